#pragma once
// Interruptions of a host command (SIGINT, SIGTERM, SIGHUP). The first one is
// noted: the effect's progress and abort calls then answer that the user
// cancelled, the command unwinds, drops what it wrote, and the process ends
// by the same signal. Where the time goes into something that asks nothing
// (reading a big picture or movie, one big allocation, a render between its
// progress calls), a deadline shortly after the signal ends the process by
// it at once, removing the temporary files of its outputs first; a second
// signal does so at once. Any other signal that ends a process (SIGQUIT,
// SIGXFSZ, SIGUSR1, ...) removes them and ends it at once; SIGPIPE is
// ignored, so that a write to a reader that went away fails as a write, and
// a SIGALRM that is not the deadline's is let go.

// Catches the signals and sets up the deadline; call once at start-up on
// the thread that runs the command.
void catchInterrupts();
// The signal caught, or 0.
int interruption();
// Ends the process by the signal caught (after the command has unwound).
[[noreturn]] void endByInterruption();
