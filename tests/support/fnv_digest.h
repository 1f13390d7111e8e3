#pragma once
// A digest of answers (FNV-1a over their bytes), to hold a run against the
// answers recorded before a change.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class FnvDigest {
public:
    template <class T>
    void add(const T& value)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&value);
        for (size_t i = 0; i < sizeof(T); ++i) {
            hash_ ^= p[i];
            hash_ *= 1099511628211ull;
        }
    }
    // A name's characters and a separator (none for a null name).
    void addName(const char* name)
    {
        for (const char* c = name ? name : ""; *c; ++c)
            add(*c);
        add('|');
    }
    uint64_t value() const { return hash_; }
    std::string hex() const
    {
        char text[24];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
        return text;
    }

private:
    uint64_t hash_ = 14695981039346656037ull;
};
