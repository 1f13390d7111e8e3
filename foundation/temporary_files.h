#pragma once
// Temporary files that nothing may leave behind, not even a process that a
// signal ends at once. Each is made by makeTemporaryFile, which notes it,
// and forgotten once it was renamed or removed; removeTemporaryFiles, from
// a signal handler, removes what is still noted.
//
// Every copy of the engine in a process (the host's, each plug-in's) keeps
// its own notes. The copy whose notes the process's handler removes is
// watched; the others hold signals while one of their temporary files
// exists, so that no handler ends the process in between.

#include <signal.h>

// Makes a file from a mkstemp pattern (its Xs replaced in place) and notes
// it; the open descriptor, or -1 with errno. No signal is taken between the
// two.
int makeTemporaryFile(char* pattern);
// The file was renamed or removed: it is no longer noted.
void forgetTemporaryFile(const char* path);
// Removes every noted file; async-signal-safe.
void removeTemporaryFiles();

// The process removes this copy's notes when a signal ends it.
void watchTemporaryFiles();
bool temporaryFilesWatched();

// Holds the signals that can be caught (not the faults of the code itself)
// on this thread while it lives; holds nest.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};
