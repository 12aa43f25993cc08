/*
 * Walks a printf format one conversion at a time. It rebuilds each conversion's text (flags,
 * width, precision, length) as its own spec and hands it to snprintf with exactly one va_arg
 * value. Literal format text is copied as is; only the output of %c and %s passes through
 * append_escaped, so argument text alone gets its control bytes escaped.
 */
#include "core/log_text.h"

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
    // Most conversions fit in 64 bytes, so the heap is touched only for longer ones.
    char small[64];
    const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    // A negative result is an encoding or format error; nothing is appended.
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        out->append(small, static_cast<size_t>(n));
        return;
    }
    // n excludes the terminating NUL, so the second pass needs n + 1 bytes, and only n are
    // appended.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&big[0], big.size(), spec.c_str(), value);
    out->append(big.data(), static_cast<size_t>(n));
}

enum class length_modifier { none, hh, h, l, ll, z, j, t, big_l };

// Consumes a length modifier at q and copies its letters into spec, so snprintf sees the same
// modifier as the va_arg type chosen.
length_modifier read_length(const char*& q, std::string* spec) {
    const char* start = q;
    length_modifier m = length_modifier::none;
    // The two-letter forms are tested first, or "ll" would read as "l" followed by a stray l.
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

// The modifier chooses the type va_arg reads, which must be the caller's promoted type, or the
// rest of the list is read out of step.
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

// Copies printable bytes through, including UTF-8 sequences other than C1 controls, and spells the
// rest as escapes: a tab becomes \t, byte 0x1b becomes \x1b, and the pair 0xc2 0x85 becomes
// \xc2\x85.
void append_escaped(std::string* out, const char* text, std::size_t length) {
    static const char k_hex[] = "0123456789abcdef";
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = s[i];
        // A C1 control is the lead byte 0xc2 with a second byte from 0x80 to 0x9f; both must lie
        // inside length.
        const bool c1 = c == 0xc2 && i + 1 < length && s[i + 1] >= 0x80 && s[i + 1] <= 0x9f;
        if (c >= 0x20 && c != 0x7f && !c1) {
            out->push_back(static_cast<char>(c));
        } else if (c == '\n') {
            out->append("\\n");
        } else if (c == '\r') {
            out->append("\\r");
        } else if (c == '\t') {
            out->append("\\t");
        } else {
            const int bytes = c1 ? 2 : 1;
            for (int k = 0; k < bytes; ++k, ++i) {
                out->append("\\x");
                out->push_back(k_hex[s[i] >> 4]);
                out->push_back(k_hex[s[i] & 15]);
            }
            // The inner loop left i one past the bytes escaped; the outer loop's ++i would
            // otherwise skip one more.
            --i;
        }
    }
}

std::string format_log_text(const char* format, va_list args) {
    std::string out;
    if (!format) return out;
    // A copy is consumed, so the caller's args stay usable after the call.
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
        const char* q = percent + 1;
        // "%%" writes one percent sign and takes no argument.
        if (*q == '%') {
            out.push_back('%');
            p = q + 1;
            continue;
        }
        std::string spec = "%";
        while (*q && std::strchr("-+ #0'", *q)) spec.push_back(*q++);
        // A * width is taken from the arguments now, before the value, and written into spec as
        // digits: "%*d" with 5 and 42 builds "%5d" and gives "   42"; a negative width becomes a
        // leading minus, which snprintf reads as left justification.
        if (*q == '*') {
            spec += std::to_string(va_arg(rest, int));
            ++q;
        } else {
            while (std::isdigit(static_cast<unsigned char>(*q))) spec.push_back(*q++);
        }
        if (*q == '.') {
            ++q;
            if (*q == '*') {
                const int precision = va_arg(rest, int);
                if (precision >= 0) spec += "." + std::to_string(precision);  // negative: as if none was given
                ++q;
            } else {
                spec.push_back('.');
                while (std::isdigit(static_cast<unsigned char>(*q))) spec.push_back(*q++);
            }
        }
        const length_modifier m = read_length(q, &spec);
        const char conversion = *q;
        // A format ending inside a conversion is copied from the percent sign on, and nothing
        // further is read.
        if (!conversion) {
            out.append(percent);
            break;
        }
        ++q;
        spec.push_back(conversion);
        switch (conversion) {
            case 'd':
            case 'i':
                append_signed(&out, spec, m, rest);
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                append_unsigned(&out, spec, m, rest);
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                // Floats arrive promoted to double; only L reads a long double.
                if (m == length_modifier::big_l)
                    append_formatted(&out, spec, va_arg(rest, long double));
                else
                    append_formatted(&out, spec, va_arg(rest, double));
                break;
            case 'p':
                append_formatted(&out, spec, va_arg(rest, void*));
                break;
            case 'c':
            // Formatted into a temporary first, so padding and precision apply to the raw text and
            // the escapes are added after; an escaped byte makes the output longer than the width
            // asked for.
            case 's': {
                std::string text;
                if (conversion == 'c' && m == length_modifier::l)
                    append_formatted(&text, spec, va_arg(rest, wint_t));
                else if (conversion == 'c')
                    append_formatted(&text, spec, va_arg(rest, int));
                else if (m == length_modifier::l)
                    append_formatted(&text, spec, va_arg(rest, const wchar_t*));
                else
                    append_formatted(&text, spec, va_arg(rest, const char*));
                append_escaped(&out, text.data(), text.size());
                break;
            }
            default:
                // Unknown to this formatter (and refused by the compiler's
                // format check): kept as it stands, with no argument taken.
                out.append(percent, static_cast<size_t>(q - percent));
                break;
        }
        p = q;
    }
    va_end(rest);
    return out;
}
