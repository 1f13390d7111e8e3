/*
 * Formats and parses numbers through one shared C locale object, so that the decimal point stays
 * "." under any process locale. Parsers fall back to the process locale if that object could not
 * be made.
 */
#include "foundation/c_locale.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>

locale_t cLocale()
{
    static locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

int vformatInCLocale(char* out, size_t size, const char* format, va_list args)
{
    // uselocale switches the calling thread alone; given a null locale it changes nothing. The
    // previous one must be put back before returning.
    locale_t previous = ::uselocale(cLocale());
    int n = std::vsnprintf(out, size, format, args);
    ::uselocale(previous);
    return n;
}

int formatInCLocale(char* out, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vformatInCLocale(out, size, format, args);
    va_end(args);
    return n;
}

double parseDouble(const char* text, char** end)
{
    locale_t c = cLocale();
    return c ? ::strtod_l(text, end, c) : std::strtod(text, end);
}

float parseFloat(const char* text, char** end)
{
    locale_t c = cLocale();
    return c ? ::strtof_l(text, end, c) : std::strtof(text, end);
}

unsigned long parseULong(const char* text, char** end)
{
    locale_t c = cLocale();
    return c ? ::strtoul_l(text, end, 10, c) : std::strtoul(text, end, 10);
}

int32_t parseInt32(const char* text, char** end)
{
    locale_t c = cLocale();
    // Parsed in 64 bits and then clamped: "3000000000" gives 2147483647.
    long long value = c ? ::strtoll_l(text, end, 10, c) : std::strtoll(text, end, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
