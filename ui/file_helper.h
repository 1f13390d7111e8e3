#pragma once
// qvFileHelper: one file path split into folder and file name, and the file
// dialogs that fill it. Built so far: the open dialog with a prompt and the
// "Locate file" dialog with Skip and Skip All, over the file types the
// document asks for (3 Targa, 4 JPEG, 10 projects, 25 all files).
//
// Paths are joined with '/'; a split also takes '\' as a separator, so
// Windows paths from stored files work.

#include <cstdint>

class qvFileHelper {
public:
    static const int32_t kPathSize = 260;  // with the terminator

    enum FileType : int32_t {
        kTargaFiles = 3,
        kJpegFiles = 4,
        kProjectFiles = 10,
        kAllFiles = 25,
    };

    qvFileHelper();
    explicit qvFileHelper(const char* path);
    virtual ~qvFileHelper();
    qvFileHelper(const qvFileHelper&) = delete;
    qvFileHelper& operator=(const qvFileHelper&) = delete;

    // The open dialog over the listed types with the prompt above the file
    // list. An empty list answers true at once and changes nothing. True when
    // a file was chosen (path, file name and folder hold it); after a cancel
    // everything is empty.
    virtual bool openFile(int32_t count, const int32_t* types, const char* prompt);
    virtual bool chooseFile(int32_t count, const int32_t* types, const char* prompt);
    // The "Locate file" dialog titled with the prompt: its Cancel button reads
    // "Skip", and its "Skip All" box starts from *skipAll and leaves its
    // state there. True when a file was chosen.
    virtual bool locateFile(int32_t count, const int32_t* types, int32_t* skipAll, const char* prompt);
    // folder + name + '/', then joinPath.
    virtual void appendFolder(const char* name);
    virtual void setFileName(const char* name);
    virtual bool exists() const;
    virtual const char* path() const { return path_; }
    virtual const char* fileName() const { return fileName_; }
    virtual const char* folder() const { return folder_; }
    virtual void clear();
    // folder = the path up to and including its last separator, file name =
    // the rest; nothing when the path has no separator.
    virtual void splitPath();
    // path = folder (with its separator) + file name.
    virtual void joinPath();
    virtual void ensureFolderSeparator();

private:
    bool runOpenDialog(int32_t count, const int32_t* types, const char* title, int templateId, void* hookData,
                       bool locate);
    void takeChosen(const char* chosen);

    char path_[kPathSize];
    char fileName_[kPathSize];
    char folder_[kPathSize];
};
