#include "base/log_text.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// Appends one conversion, formatted by the C library from spec (a single
// complete conversion such as "%-8.3s").
template <class T>
void append_formatted(std::string* out, const std::string& spec, T value) {
    char small[64];
    const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        out->append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&big[0], big.size(), spec.c_str(), value);
    out->append(big.data(), static_cast<size_t>(n));
}

enum class length_modifier { none, hh, h, l, ll, z, j, t, big_l };

length_modifier read_length(const char*& q, std::string* spec) {
    const char* start = q;
    length_modifier m = length_modifier::none;
    if (q[0] == 'h' && q[1] == 'h') {
        m = length_modifier::hh;
        q += 2;
    } else if (q[0] == 'l' && q[1] == 'l') {
        m = length_modifier::ll;
        q += 2;
    } else if (*q == 'h' || *q == 'l' || *q == 'z' || *q == 'j' || *q == 't' || *q == 'L') {
        const char c = *q++;
        m = c == 'h' ? length_modifier::h
            : c == 'l' ? length_modifier::l
            : c == 'z' ? length_modifier::z
            : c == 'j' ? length_modifier::j
            : c == 't' ? length_modifier::t
                       : length_modifier::big_l;
    }
    spec->append(start, static_cast<size_t>(q - start));
    return m;
}

void append_signed(std::string* out, const std::string& spec, length_modifier m, va_list& args) {
    switch (m) {
        case length_modifier::l: append_formatted(out, spec, va_arg(args, long)); break;
        case length_modifier::ll: append_formatted(out, spec, va_arg(args, long long)); break;
        case length_modifier::z: append_formatted(out, spec, va_arg(args, std::ptrdiff_t)); break;
        case length_modifier::j: append_formatted(out, spec, va_arg(args, std::intmax_t)); break;
        case length_modifier::t: append_formatted(out, spec, va_arg(args, std::ptrdiff_t)); break;
        default: append_formatted(out, spec, va_arg(args, int)); break;  // char and short arrive as int
    }
}

void append_unsigned(std::string* out, const std::string& spec, length_modifier m, va_list& args) {
    switch (m) {
        case length_modifier::l: append_formatted(out, spec, va_arg(args, unsigned long)); break;
        case length_modifier::ll: append_formatted(out, spec, va_arg(args, unsigned long long)); break;
        case length_modifier::z: append_formatted(out, spec, va_arg(args, size_t)); break;
        case length_modifier::j: append_formatted(out, spec, va_arg(args, std::uintmax_t)); break;
        case length_modifier::t: append_formatted(out, spec, va_arg(args, size_t)); break;
        default: append_formatted(out, spec, va_arg(args, unsigned int)); break;
    }
}

}  // namespace

namespace {

// Characters that change how the text around them is shown without being
// seen themselves: the line and paragraph separators and the format
// characters (bidirectional controls above all, which can make a name read
// backwards, zero-width characters, the byte order mark, tags).
const struct {
    uint32_t first, last;
} k_invisible[] = {
    {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},
    {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},
    {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
    {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
    {0xe0020, 0xe007f},
};

bool is_shown(uint32_t c) {
    if (c < 0xa0) return false;  // the C1 controls
    for (const auto& r : k_invisible)
        if (c >= r.first && c <= r.last) return false;
    return true;
}

// The length of the well-formed UTF-8 character at s (at most n bytes) whose
// code point is shown as itself, or 0: a stray or overlong byte sequence, a
// surrogate, a code point past U+10FFFF or one of the characters above.
std::size_t shown_character(const unsigned char* s, std::size_t n) {
    std::size_t length;
    uint32_t c;
    if (s[0] >= 0xc2 && s[0] <= 0xdf) {
        length = 2;
        c = s[0] & 0x1f;
    } else if (s[0] >= 0xe0 && s[0] <= 0xef) {
        length = 3;
        c = s[0] & 0x0f;
    } else if (s[0] >= 0xf0 && s[0] <= 0xf4) {
        length = 4;
        c = s[0] & 0x07;
    } else {
        return 0;
    }
    if (n < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((s[k] & 0xc0) != 0x80) return 0;
        c = (c << 6) | (s[k] & 0x3f);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
    return is_shown(c) ? length : 0;
}

}  // namespace

void append_escaped(std::string* out, const char* text, std::size_t length) {
    static const char k_hex[] = "0123456789abcdef";
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length;) {
        const unsigned char c = s[i];
        if (c == '\\') {
            out->append("\\\\");
        } else if (c >= 0x20 && c < 0x7f) {
            out->push_back(static_cast<char>(c));
        } else if (c == '\n') {
            out->append("\\n");
        } else if (c == '\r') {
            out->append("\\r");
        } else if (c == '\t') {
            out->append("\\t");
        } else if (const std::size_t n = c >= 0x80 ? shown_character(s + i, length - i) : 0) {
            out->append(text + i, n);
            i += n;
            continue;
        } else {
            out->append("\\x");
            out->push_back(k_hex[c >> 4]);
            out->push_back(k_hex[c & 15]);
        }
        ++i;
    }
}

namespace {

// One conversion of a format: its text for the C library ("%-8.3s", a '*'
// width or precision replaced by the argument's value), its length modifier
// and its conversion character (0 when the format ends inside it).
struct conversion {
    std::string spec = "%";
    length_modifier length = length_modifier::none;
    char kind = 0;
};

// Reads the conversion whose '%' is just before q and moves q past it,
// taking a '*' width or precision from args.
conversion read_conversion(const char*& q, va_list& args) {
    conversion c;
    while (*q && std::strchr("-+ #0'", *q)) c.spec.push_back(*q++);
    if (*q == '*') {
        c.spec += std::to_string(va_arg(args, int));
        ++q;
    } else {
        while (std::isdigit(static_cast<unsigned char>(*q))) c.spec.push_back(*q++);
    }
    if (*q == '.') {
        ++q;
        if (*q == '*') {
            const int precision = va_arg(args, int);
            if (precision >= 0) c.spec += "." + std::to_string(precision);  // negative: as if none was given
            ++q;
        } else {
            c.spec.push_back('.');
            while (std::isdigit(static_cast<unsigned char>(*q))) c.spec.push_back(*q++);
        }
    }
    c.length = read_length(q, &c.spec);
    c.kind = *q;
    if (c.kind) {
        ++q;
        c.spec.push_back(c.kind);
    }
    return c;
}

// Appends text brought by a %c or %s argument, escaped.
void append_text_argument(std::string* out, const conversion& c, va_list& args) {
    std::string text;
    const bool wide = c.length == length_modifier::l;
    if (c.kind == 'c' && wide)
        // wint_t arrives promoted (to int where it is narrower, as on Windows).
        append_formatted(&text, c.spec, static_cast<wint_t>(va_arg(args, decltype(+wint_t()))));
    else if (c.kind == 'c')
        append_formatted(&text, c.spec, va_arg(args, int));
    else if (wide)
        append_formatted(&text, c.spec, va_arg(args, const wchar_t*));
    else
        append_formatted(&text, c.spec, va_arg(args, const char*));
    append_escaped(out, text.data(), text.size());
}

// Appends the argument of c; false, taking no argument, for a conversion
// this formatter does not know.
bool append_argument(std::string* out, const conversion& c, va_list& args) {
    const auto is = [&c](const char* kinds) { return std::strchr(kinds, c.kind) != nullptr; };
    if (is("di"))
        append_signed(out, c.spec, c.length, args);
    else if (is("uxXo"))
        append_unsigned(out, c.spec, c.length, args);
    else if (is("fFeEgGaA") && c.length == length_modifier::big_l)
        append_formatted(out, c.spec, va_arg(args, long double));
    else if (is("fFeEgGaA"))
        append_formatted(out, c.spec, va_arg(args, double));
    else if (c.kind == 'p')
        append_formatted(out, c.spec, va_arg(args, void*));
    else if (is("cs"))
        append_text_argument(out, c, args);
    else
        return false;
    return true;
}

}  // namespace

std::string format_log_text(const char* format, va_list args) {
    std::string out;
    if (!format) return out;
    va_list rest;
    va_copy(rest, args);
    const char* p = format;
    while (*p) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            out.append(p);
            break;
        }
        out.append(p, static_cast<size_t>(percent - p));
        if (percent[1] == '%') {
            out.push_back('%');
            p = percent + 2;
            continue;
        }
        const char* q = percent + 1;
        const conversion c = read_conversion(q, rest);
        if (!c.kind) {
            out.append(percent);
            break;
        }
        // Unknown to this formatter (and refused by the compiler's format
        // check): kept as it stands.
        if (!append_argument(&out, c, rest)) out.append(percent, static_cast<size_t>(q - percent));
        p = q;
    }
    va_end(rest);
    return out;
}

std::string escape_text(const std::string& text) {
    std::string out;
    append_escaped(&out, text.data(), text.size());
    return out;
}
