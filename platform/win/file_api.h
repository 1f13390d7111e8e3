#pragma once
// Kernel file and module calls of the headless window layer, under their
// Win32 names.
//
// Implemented: FindFirstFileA, FindNextFileA, FindClose, GetFileAttributesA,
// GetModuleFileNameA and the C runtime's _splitpath.
//
// A search lists one folder, never its sub-folders, sorted by name (byte
// order). The pattern's last component may hold '*' and '?', matched without
// regard to case as on Windows; "*.*" also matches names without a dot, so
// it lists "." and "..". Symbolic links are listed by their target's kind;
// a dangling or looping link is left out. Both '/' and '\' separate folders.
// Left out: creation and access times, short names, share modes.

#include <cstddef>

#include "platform/win/win_types.h"

#define MAX_PATH 260
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)

enum : DWORD {
    FILE_ATTRIBUTE_READONLY = 0x0001,
    FILE_ATTRIBUTE_DIRECTORY = 0x0010,
    FILE_ATTRIBUTE_NORMAL = 0x0080,
};

// GetLastError codes of the file calls
enum : DWORD {
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_NO_MORE_FILES = 18,
    ERROR_INSUFFICIENT_BUFFER = 122,
};

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;  // 100 ns steps since 1601
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};

// The search's first entry, or INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND
// (nothing matches) or ERROR_PATH_NOT_FOUND (no such folder).
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* out);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* out);
BOOL FindClose(HANDLE search);
DWORD GetFileAttributesA(LPCSTR path);
// The path of the module's file (null: the program's), cut to fit and ended
// with a NUL; answers its length, or size with ERROR_INSUFFICIENT_BUFFER when
// it was cut, or 0 when the module is unknown.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Parts of a path: drive ("C:"), folder (with its last separator), name and
// extension (with its dot). Any part may be null; each is cut to its size.
#define _MAX_DRIVE 3
#define _MAX_DIR 260
#define _MAX_FNAME 260
#define _MAX_EXT 260
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
