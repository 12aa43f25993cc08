#pragma once
// Marks a function that formats like printf, so the compiler checks its
// callers' formats and arguments. The program formats with the C99
// conversions everywhere (%zu, %lld); GCC for Windows takes plain "printf"
// for the Microsoft C runtime's, which lack them, and is told "gnu_printf"
// (mingw-w64's own printf family, which formats as glibc does, is what the
// Windows build runs).
#if defined(__MINGW32__)
#define FOREST_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#else
#define FOREST_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))
#endif
