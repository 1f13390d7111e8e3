#pragma once
// The engine's one channel for the lines it prints along the way.
//
// Diagnostics ("26 duplicate vertices.", "getting tile 3") say what the
// engine noticed while working; they go to standard error only when the
// variable LUMO_VERBOSE is set to something other than "" or "0" (the host's
// --verbose), and are dropped otherwise. Warnings (a damaged preset passed
// over) are meant for the user and always go to standard error. Nothing of
// either reaches standard output, which belongs to the program's results.
//
// The variable, not a setting in memory, carries the choice, so that a
// plug-in holding its own copy of the engine follows the host that loaded it.

#include <cstdarg>

extern const char kVerboseVariable[];  // "LUMO_VERBOSE"

// printf-style, one line each (the line end is added).
void engineDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
void engineWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True when diagnostics are shown.
bool engineDiagnosticsShown();
