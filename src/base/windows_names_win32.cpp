/*
 * Classifies one path part as a name Windows would not open as a plain file, testing for a stream
 * colon, forbidden characters, a trailing dot or space, then device names; it also turns Windows
 * error codes into trimmed UTF-8 text.
 */
#include "base/windows_names_win32.h"

#include "base/wide_text_win32.h"

#include <cstring>
#include <initializer_list>

#include <windows.h>

namespace {

const char* const k_device_kind = "a Windows device name (such as CON, NUL or COM1)";
const char* const k_stream_kind = "an alternate data stream (a name with a colon)";
const char* const k_trailing_kind = "a name ending in a dot or a space, which Windows would read as another name";
const char* const k_characters_kind = "a name with characters Windows does not allow in file names";

// Only ASCII letters are folded, so the result does not depend on the locale.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// b must already be upper case; only a's letters are folded.
bool same_ascii_letters(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != b[i]) return false;
    return true;
}

// Whether part names a device in every folder: CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9 (also with the superscript digits 1, 2 and 3), CONIN$
// and CONOUT$, in any case, alone or before an extension, spaces after the
// name included ("NUL .txt").
bool is_device_name(const std::string& part) {
    // The base is the text before the first dot, with trailing spaces dropped: "nul .txt" gives
    // "nul", and "com1.tga" gives "com1".
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (same_ascii_letters(base, device)) return true;
    if (base.size() < 4) return false;
    const std::string stem = base.substr(0, 3);
    if (!same_ascii_letters(stem, "COM") && !same_ascii_letters(stem, "LPT")) return false;
    const std::string digit = base.substr(3);
    // One ASCII digit from 1 to 9, so "COM0" and "LPT10" are plain names.
    if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
    return digit == "\xc2\xb9" || digit == "\xc2\xb2" || digit == "\xc2\xb3";  // superscript 1, 2, 3
}

}  // namespace

const char* windows_name_refusal(const std::string& part) {
    if (part.empty()) return nullptr;
    if (part.find(':') != std::string::npos) return k_stream_kind;
    // Bytes at or above 0x80 pass, so UTF-8 letters are allowed.
    for (const unsigned char c : part)
        if (c < 0x20 || std::strchr("<>\"|?*", c)) return k_characters_kind;
    // A trailing dot is found before a device name, so "NUL." is refused as a trailing name.
    if (part.back() == '.' || part.back() == ' ') return k_trailing_kind;
    if (is_device_name(part)) return k_device_kind;
    return nullptr;
}

std::string windows_error_text(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length && text ? std::wstring(text, length) : L"";
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text; it is released with
    // LocalFree whether or not a length came back.
    if (text) LocalFree(text);
    // Trailing line breaks, spaces and dots are cut so the words can sit inside a longer line.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' ||
                              words.back() == L'.'))
        words.pop_back();
    if (words.empty()) return "Windows error " + std::to_string(code);
    return utf8_from_wide(words);
}
