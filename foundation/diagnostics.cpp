/*
 * Formats one line at a time and writes it to standard error, with diagnostics gated by an
 * environment variable and warnings not. The variable is read again at each diagnostic, so a
 * change takes effect at once.
 */
#include "foundation/diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char kVerboseVariable[] = "LUMO_VERBOSE";

namespace {

void printLine(const char* format, va_list arguments)
{
    // One write for the whole line, so that lines of two sources never mix.
    char line[1024];
    const int n = std::vsnprintf(line, sizeof line - 1, format, arguments);
    if (n < 0)
        return;
    // Text beyond 1022 characters has been cut. The newline overwrites the terminating null, so
    // the write goes by length.
    size_t length = std::strlen(line);
    line[length++] = '\n';
    std::fwrite(line, 1, length, stderr);
    std::fflush(stderr);
}

}  // namespace

bool engineDiagnosticsShown()
{
    const char* value = std::getenv(kVerboseVariable);
    return value != nullptr && value[0] != 0 && std::strcmp(value, "0") != 0;
}

void engineDiagnostic(const char* format, ...)
{
    if (!engineDiagnosticsShown())
        return;
    va_list arguments;
    va_start(arguments, format);
    printLine(format, arguments);
    va_end(arguments);
}

void engineWarning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    printLine(format, arguments);
    va_end(arguments);
}
