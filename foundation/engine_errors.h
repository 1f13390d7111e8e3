#pragma once
// The engine's exceptions that carry an integer code: eBaseError (the image
// buffer throws 101 for a channel and bit combination it cannot hold) and
// eLumoError (a failure of the engine's own operations, with an engine error
// code that the effects and the document report).

#include <cstdio>
#include <exception>

class eBaseError : public std::exception {
public:
    explicit eBaseError(int errorCode) : code(errorCode)
    {
        std::snprintf(text, sizeof text, "engine error %d", errorCode);
    }
    const char* what() const noexcept override { return text; }

    int code;

private:
    char text[32];
};

class eLumoError : public std::exception {
public:
    explicit eLumoError(int errorCode) : code(errorCode)
    {
        std::snprintf(text, sizeof text, "engine failure %d", errorCode);
    }
    const char* what() const noexcept override { return text; }

    int code;

private:
    char text[32];
};
