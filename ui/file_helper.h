#pragma once
// qvFileHelper: one file path split into folder and file name, and the file
// dialogs that fill it: the open dialog and the save dialog over a table of
// known file types, the "Locate file" dialog with Skip and Skip All, the
// vector artwork open dialog with import options and a live thumbnail
// preview, and the object export dialog with scope, quality, transform baking
// and scale. It also walks a folder's files.
//
// Paths are joined with '/'; a split also takes '\' as a separator, so
// Windows paths from stored files work. Every dialog answers whether it was
// confirmed: then path, file name and folder hold the choice; after a cancel
// they are empty.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/file_api.h"
#include "platform/win/win_types.h"

class qvBitmap;

class qvFileHelper {
public:
    static const int32_t kPathSize = 260;  // with the terminator
    static const int32_t kTypeCount = 26;
    static const int32_t kExportRowCount = 7;

    // Indexes of the file-type table.
    enum FileType : int32_t {
        kArtworkFiles = 0,
        kImageFiles = 1,
        kTargaFiles = 3,
        kJpegFiles = 4,
        kMaterialLibraries = 6,
        kObjectStyleLibraries = 7,
        kProjectFiles = 10,
        kObjectFiles = 18,
        kAllFiles = 25,
    };

    qvFileHelper();
    // Starting from the plug-in's own file, split into folder and name.
    explicit qvFileHelper(bool startFromModule);
    explicit qvFileHelper(const char* path);
    virtual ~qvFileHelper();
    qvFileHelper(const qvFileHelper&) = delete;
    qvFileHelper& operator=(const qvFileHelper&) = delete;

    // The vector artwork open dialog. The options go in and, unless keepOptions
    // is set, come back out; owner null: the foreground window; title null:
    // the dialog's own.
    virtual bool openIllustratorFile(bool keepOptions, bool showLayerCycle, bool* openAsLayers, bool* layerCycle,
                                 bool* useArtworkColors, bool* dismantleGroups, bool* moveToCenter, HWND owner,
                                 const char* title = nullptr);
    // The open dialog over the listed types with the prompt above the file
    // list. An empty list answers true at once and changes nothing.
    virtual bool openFile(int32_t count, const int32_t* types, const char* prompt);
    virtual bool chooseFile(int32_t count, const int32_t* types, const char* prompt);
    // The "Locate file" dialog titled with the prompt: its Cancel button reads
    // "Skip", and its "Skip All" box starts from *skipAll and leaves its
    // state there.
    virtual bool locateFile(int32_t count, const int32_t* types, int32_t* skipAll, const char* prompt);
    // The save dialog: the initial filter is *position + 1 (none given: the
    // first), the proposed extension the last listed type's; an existing file
    // is replaced only when the user agrees. Confirmed: *chosenType the type
    // of the chosen filter and *position its index from 0; cancelled: the
    // first type and 0.
    virtual bool saveFile(int32_t count, const int32_t* types, const char* prompt, const char* initialName,
                          int32_t* chosenType, int32_t* position);
    // folder + name + '/', then joinPath.
    virtual void appendFolder(const char* name);
    virtual void setFileName(const char* name);
    virtual bool exists() const;
    virtual const char* path() const { return path_; }
    virtual const char* fileName() const { return fileName_; }
    virtual const char* folder() const { return folder_; }
    // The folder's first file of the type (its default extension, else its
    // own pattern); false when there is none.
    virtual bool findFirst(int32_t type);
    // The search's next entry into the file name and path; false at its end.
    virtual bool findNext();
    virtual void clear();
    virtual void endFind();
    // folder = the path up to and including its last separator, file name =
    // the rest; nothing when the path has no separator.
    virtual void splitPath();
    // path = folder (with its separator) + file name.
    virtual void joinPath();
    virtual void ensureFolderSeparator();
    // 0 ".ai", 1 ".bmp", 25 ".*"; any other type leaves the buffer as it was.
    virtual void defaultExtension(int32_t type, char* buffer);

    // The object export dialog over the export types. The scope (0 all, 1
    // selected, 2 visible), quality (0, 1), bake flag and scale go in and come
    // out; the chosen name gets the extension of the chosen type.
    bool exportDialog(const char* prompt, int32_t currentTypeCode, int32_t* scope, int32_t* quality, bool* bake,
                      double* scale, bool qualityLabels);

    // The type's description and pattern; null for an index outside the table.
    static const char* typeDescription(int32_t type);
    static const char* typePattern(int32_t type);
    // Export row 1 to 7: description, pattern and object file type code.
    static const char* exportDescription(int32_t position);
    static const char* exportPattern(int32_t position);
    static int32_t exportTypeCode(int32_t position);

private:
    // One file dialog with the filter (description, NUL, pattern, NUL, ...,
    // a further NUL), an item template and its hook; the chosen filter
    // comes back in *filterIndex (from 1). Confirmed: the choice is taken;
    // cancelled: everything is cleared.
    bool runDialog(bool save, const std::string& filter, const char* title, int templateId, void* hook,
                   void* hookData, const char* initialName, const char* defaultExt, uint32_t* filterIndex,
                   HWND owner = nullptr);
    void takeChosen(const char* chosen);

    char path_[kPathSize];
    char fileName_[kPathSize];
    char folder_[kPathSize];
    HANDLE search_ = nullptr;
    WIN32_FIND_DATAA searchData_{};
    bool firstEntryReturned_ = false;
};

// The picture in the "%AI7_Thumbnail" block of a vector artwork file, or null
// (no block, sides outside 1 to 1,024, a depth other than 8, fewer data than
// the picture and its 768-byte palette need).
qvBitmap* readIllustratorThumbnail(const char* path);
// The same from the file's bytes, already read.
qvBitmap* readIllustratorThumbnailData(const char* data, size_t size);
