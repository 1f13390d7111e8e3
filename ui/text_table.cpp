/*
 * Keeps an unsorted list of ids with heap copies of their texts: add allocates each copy, lookup
 * scans from the front and answers the stored pointer, and the destructor frees the copies.
 */
#include "ui/text_table.h"

#include <cstring>

#include "foundation/allocate.h"

qvTextTable::qvTextTable() {}

qvTextTable::~qvTextTable()
{
    for (Entry& e : entries_)
        freeBlock(e.text);
}

int32_t qvTextTable::add(int32_t id, const char* text)
{
    size_t n = text != nullptr ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(allocateOrThrow(n + 1));
    if (n > 0)
        std::memcpy(copy, text, n);
    copy[n] = 0;
    // Until append succeeds no entry owns the copy, so it is freed here before the exception goes
    // on.
    try {
        entries_.append(Entry{id, copy});
    } catch (...) {
        freeBlock(copy);
        throw;
    }
    return entries_.count;
}

const char* qvTextTable::lookup(int32_t id, char* buffer) const
{
    if (buffer != nullptr)
        buffer[0] = 0;
    for (const Entry& e : entries_) {
        if (e.id != id)
            continue;
        if (buffer != nullptr) {
            size_t n = std::strlen(e.text);
            if (n > size_t(kLookupBufferSize - 1))
                n = kLookupBufferSize - 1;
            std::memcpy(buffer, e.text, n);
            buffer[n] = 0;
        }
        return e.text;
    }
    return nullptr;
}
