#pragma once
// Captures the lines the engine's diagnostic channel prints (they go to
// standard error, and only when diagnostics are shown) while it lives.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "foundation/diagnostics.h"

// Starts and ends a capture by hand (one at a time).
inline void captureDiagnostics()
{
    ::setenv(kVerboseVariable, "1", 1);
    testing::internal::CaptureStderr();
}

inline std::string capturedDiagnostics()
{
    std::string printed = testing::internal::GetCapturedStderr();
    ::unsetenv(kVerboseVariable);
    return printed;
}

class DiagnosticsCapture {
public:
    DiagnosticsCapture() { captureDiagnostics(); }
    ~DiagnosticsCapture()
    {
        if (!taken_)
            text();
    }
    DiagnosticsCapture(const DiagnosticsCapture&) = delete;
    DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;

    // What was printed; ends the capture.
    std::string text()
    {
        taken_ = true;
        return capturedDiagnostics();
    }

private:
    bool taken_ = false;
};
