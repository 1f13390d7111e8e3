#pragma once
// CameraViewList: the document's stored camera placements (camera views).
// Entry 0 is the current view; the entries after it are user views read
// from scene files, written back after the scene block. This is the part the
// scene manager needs; the view commands join it later.

#include <cstdint>
#include <utility>

#include "foundation/grow_array.h"

class KeywordObject;

class CameraViewList {
public:
    CameraViewList();
    // Deletes every view.
    virtual ~CameraViewList();
    CameraViewList(const CameraViewList&) = delete;
    CameraViewList& operator=(const CameraViewList&) = delete;

    int32_t viewCount() const { return views_.count; }
    // The view's keyword block object; i below the count.
    KeywordObject* view(int32_t i) const { return views_[i]; }
    // Takes ownership.
    void appendView(KeywordObject* view) { views_.append(view); }
    void clearViews();
    // Exchanges the views of two lists (a scene kept aside keeps its views).
    void swapViews(CameraViewList& other) { std::swap(views_, other.views_); }
    // Brings the views up to date with the current scene (nothing to do
    // until the view commands join).
    void refreshViews() {}
    // Applies view index to the active camera (standard views 0 to 8, user
    // views from 10); the view commands join later.
    void selectView(int32_t index, bool withUndo) { (void)index, (void)withUndo; }

private:
    GrowArray<KeywordObject*> views_;
};
