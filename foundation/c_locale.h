#pragma once
// Numbers in the C locale, whatever the process locale is: the one C locale
// object of the engine, printf-style formatting and the number parsers that
// the keyword readers and text strings share.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <locale.h>

// The C locale, made on first use; (locale_t)0 only when it cannot be made.
locale_t cLocale();

int formatInCLocale(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int vformatInCLocale(char* out, size_t size, const char* format, va_list args);

// strtod, strtof and strtoul in the C locale; end as theirs.
double parseDouble(const char* text, char** end);
float parseFloat(const char* text, char** end);
unsigned long parseULong(const char* text, char** end);
// A decimal integer clamped to the int32 range; end as strtol's.
int32_t parseInt32(const char* text, char** end);
