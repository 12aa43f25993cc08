#pragma once
// UTF-8, the program's text, to and from UTF-16, the text of Windows' wide
// API: names are always opened through the wide API, so that a folder whose
// path holds letters outside the ANSI code page works.
#include <string>

// The UTF-16 text of utf8; false when utf8 is not well-formed UTF-8.
bool wide_from_utf8(const std::string& utf8, std::wstring* wide);

// The UTF-8 text of wide (an unpaired surrogate becomes U+FFFD).
std::string utf8_from_wide(const std::wstring& wide);
