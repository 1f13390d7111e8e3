#pragma once
// eBaseError: the engine's exception that carries an integer code (the image
// buffer throws 101 for a channel and bit combination it cannot hold).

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
