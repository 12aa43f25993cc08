/*
 * Converts between UTF-8 and UTF-16 with the Windows code-page functions, each called twice: once
 * with no buffer to learn the length, then into a buffer of exactly that size.
 */
#include "base/wide_text_win32.h"

#include <climits>

#include <windows.h>

bool wide_from_utf8(const std::string& utf8, std::wstring* wide) {
    wide->clear();
    if (utf8.empty()) return true;
    // The functions take an int length, so longer text cannot be passed.
    if (utf8.size() > static_cast<size_t>(INT_MAX)) return false;
    const int length = static_cast<int>(utf8.size());
    // MB_ERR_INVALID_CHARS makes ill-formed input yield 0 instead of replacement characters.
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (count <= 0) return false;
    wide->resize(static_cast<size_t>(count));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, &(*wide)[0], count) == count;
}

std::string utf8_from_wide(const std::wstring& wide) {
    if (wide.empty() || wide.size() > static_cast<size_t>(INT_MAX)) return "";
    const int length = static_cast<int>(wide.size());
    const int count = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return "";
    std::string utf8(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &utf8[0], count, nullptr, nullptr);
    return utf8;
}
