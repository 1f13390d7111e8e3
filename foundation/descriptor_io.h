#pragma once
// Whole-buffer reads and writes on an open file descriptor, carried on after
// an interrupting signal.

#include <cstddef>

// Writes all n bytes unless the system refuses; the number written.
size_t writeFully(int fd, const void* bytes, size_t n);
// Reads n bytes unless the file ends first or the system refuses; the number read.
size_t readFully(int fd, void* buffer, size_t n);
