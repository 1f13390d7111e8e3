#pragma once
// Engine allocation: every block comes through allocateOrThrow, and a failed
// allocation throws BadAllocation ("bad allocation").

#include <cstddef>
#include <new>

class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

[[noreturn]] void throwBadAllocation();

// Allocates size bytes (at least one); throws BadAllocation when nothing is had.
void* allocateOrThrow(size_t size);
void freeBlock(void* block);
