#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

// Formats printf-style text for the log. The format's own characters are kept
// as they are; what the arguments bring (above all names read from files and
// paths) is escaped (see append_escaped), so that no file can start a log
// line of its own, make text read as something else or send commands to a
// terminal. A conversion the formatter does not know is written as it stands
// in the format.
std::string format_log_text(const char* format, va_list args);

// Appends text to out as unambiguous plain text: printable ASCII and
// well-formed UTF-8 characters that are shown as themselves stay; the
// backslash becomes "\\", line end, carriage return and tab "\n", "\r", "\t",
// and every other byte "\xHH": control characters, bytes that are not
// well-formed UTF-8, and each byte of the C1 controls (U+0080 to U+009F), the
// line and paragraph separators (U+2028, U+2029) and the invisible format
// characters, the bidirectional controls (U+202A to U+202E, U+2066 to
// U+2069) among them.
void append_escaped(std::string* out, const char* text, std::size_t length);

// The same as a new string.
std::string escape_text(const std::string& text);
