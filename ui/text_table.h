#pragma once
// qvTextTable: texts by integer id. Entries keep their insertion order and
// their own copy of the text; duplicate ids are accepted and the first one
// added is the one found. The engine document fills one with the UI texts,
// and windows look their words up by id.

#include <cstdint>

#include "foundation/grow_array.h"

class qvTextTable {
public:
    static const int32_t kLookupBufferSize = 160;  // with the terminator

    qvTextTable();
    virtual ~qvTextTable();
    qvTextTable(const qvTextTable&) = delete;
    qvTextTable& operator=(const qvTextTable&) = delete;

    // Appends (id, copy of text); a null text is stored empty. Answers the new
    // entry count; throws "bad allocation" when the copy cannot be had.
    virtual int32_t add(int32_t id, const char* text);
    // The text of the first entry with the id, or null. A given buffer (of
    // kLookupBufferSize bytes) is emptied first and then receives at most 159
    // characters of the text.
    virtual const char* lookup(int32_t id, char* buffer = nullptr) const;

    // The names the document code uses.
    int32_t addText(int32_t id, const char* text) { return add(id, text); }
    const char* findText(int32_t id) const { return lookup(id, nullptr); }

    int32_t count() const { return entries_.count; }

private:
    struct Entry {
        int32_t id;
        char* text;
    };
    GrowArray<Entry> entries_;
};
