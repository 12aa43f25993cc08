#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

// Formats printf-style text for the log. The format's own characters are kept
// as they are; what the arguments bring (above all names read from files) has
// its control characters written as visible escapes, so that no file can
// start a log line of its own or send commands to a terminal. A conversion
// the formatter does not know is written as it stands in the format.
std::string format_log_text(const char* format, va_list args);

// Appends text to out with every control character written as an escape:
// "\n", "\r", "\t", and "\xHH" for the other bytes below 0x20, for 0x7F and
// for the two bytes of a UTF-8 encoded C1 control (U+0080 to U+009F).
void append_escaped(std::string* out, const char* text, std::size_t length);
