#pragma once
// Interruptions of a host command (SIGINT, SIGTERM, SIGHUP). The first one is
// noted: the effect's progress and abort calls then answer that the user
// cancelled, the command unwinds, drops what it wrote, and the process ends
// by the same signal. A second one ends the process at once.

// Catches the three signals; call once at start-up.
void catchInterrupts();
// The signal caught, or 0.
int interruption();
// Ends the process by the signal caught (after the command has unwound).
[[noreturn]] void endByInterruption();
