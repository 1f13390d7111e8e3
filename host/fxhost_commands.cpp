/*
 * Reports how a command ended, with the reason on standard error and the exit status handed back
 * for the caller to return, and resolves paths.
 */
#include "host/fxhost_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int usageError(const std::string& problem, const std::string& usageLines)
{
    std::fprintf(stderr, "fxhost: %s\n%s", problem.c_str(), usageLines.c_str());
    return 2;
}

int usage(const std::string& problem, const Arguments& args)
{
    return usageError(problem, "usage: " + commandUsage(args.command));
}

int failed(const std::string& text)
{
    std::fprintf(stderr, "fxhost: %s\n", text.c_str());
    return 1;
}

bool standardOutputWritten()
{
    // Buffered text may fail only when flushed, while ferror still remembers a write that failed
    // earlier and left nothing to flush.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "fxhost: cannot write to standard output: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

std::string absolutePath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string out = resolved;
    std::free(resolved);
    return out;
}
