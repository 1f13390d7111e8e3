// Preloaded into fxhost by the tests that hold it to one process: a fork
// says so and ends the process at once.

#include <unistd.h>

pid_t fork() noexcept
{
    static const char line[] = "fxhost started a child process\n";
    if (::write(STDERR_FILENO, line, sizeof line - 1) < 0) {
        // Ending says enough.
    }
    ::_exit(125);
}
