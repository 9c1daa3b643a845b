// DOS file name patterns with 8.3 meaning (see pattern.h).
#include "platform/posix/doscmd/pattern.h"

#include <stddef.h>
#include <string.h>

#include "platform/posix/drives/dos_paths.h"

namespace doscmd {
namespace {

constexpr size_t name_width = 8;
constexpr size_t extension_width = 3;
constexpr size_t form_width = name_width + extension_width;

// One part of the 11-byte form into form: upper case, '*' as '?' to the end,
// blank-padded.
void padded_part(const char* part, size_t length, size_t width, char* form) {
    size_t used = 0;
    for (size_t i = 0; i < length && used < width; ++i) {
        if (part[i] == '*') {
            while (used < width) form[used++] = '?';
            break;
        }
        form[used++] = posix::upper_ascii(part[i]);
    }
    while (used < width) form[used++] = ' ';
}

// The 11-byte form of a name or pattern as DOS reads it: over-long parts are cut to 8
// and 3 bytes, a trailing '.' leaves the extension empty. False for a text with a second
// '.', and for a wildcard pattern with a part longer than 8 or 3 bytes: what it would
// mean is unclear, so it names nothing.
bool eleven_bytes(const char* text, char* form) {
    const char* dot = strchr(text, '.');
    size_t name_length = dot != nullptr ? static_cast<size_t>(dot - text) : strlen(text);
    const char* extension = dot != nullptr ? dot + 1 : "";
    if (strchr(extension, '.') != nullptr) return false;
    size_t extension_length = strlen(extension);
    if (has_wildcards(text) && (name_length > name_width || extension_length > extension_width))
        return false;
    padded_part(text, name_length, name_width, form);
    padded_part(extension, extension_length, extension_width, form + name_width);
    return true;
}

bool short_name_byte(unsigned char c) {
    return c > ' ' && strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

bool short_name_part(const char* part, size_t length, size_t width) {
    if (length == 0 || length > width) return false;
    for (size_t i = 0; i < length; ++i)
        if (!short_name_byte(static_cast<unsigned char>(part[i]))) return false;
    return true;
}

}  // namespace

bool has_wildcards(const char* pattern) { return strpbrk(pattern, "*?") != nullptr; }

bool is_short_name(const char* name) {
    const char* dot = strchr(name, '.');
    if (dot == nullptr) return short_name_part(name, strlen(name), name_width);
    return short_name_part(name, static_cast<size_t>(dot - name), name_width) &&
           short_name_part(dot + 1, strlen(dot + 1), extension_width);
}

Pattern pattern_of(const char* text) {
    Pattern pattern{text, has_wildcards(text), false, {}};
    pattern.has_form = eleven_bytes(text, pattern.form);
    return pattern;
}

bool matches(const Pattern& pattern, const char* name) {
    if (!pattern.wildcards && posix::equal_ignoring_case(pattern.text, name)) return true;
    if (!pattern.has_form) return false;
    // Most names of a large directory differ at once: a short name's form starts with
    // its first byte.
    if (pattern.form[0] != '?' && posix::upper_ascii(name[0]) != pattern.form[0]) return false;
    if (!is_short_name(name)) return false;
    char have[form_width];
    if (!eleven_bytes(name, have)) return false;
    for (size_t i = 0; i < form_width; ++i)
        if (pattern.form[i] != '?' && pattern.form[i] != have[i]) return false;
    return true;
}

}  // namespace doscmd
