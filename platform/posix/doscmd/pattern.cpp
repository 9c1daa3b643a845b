// DOS file name patterns with 8.3 meaning (see pattern.h).
#include "platform/posix/doscmd/pattern.h"

#include <string.h>

#include "platform/posix/dos_paths.h"

namespace doscmd {
namespace {

constexpr size_t name_width = 8;
constexpr size_t extension_width = 3;

// One part of the 11-byte form: upper case, '*' as '?' to the end, blank-padded.
std::string padded_part(const std::string& part, size_t width) {
    std::string result;
    for (char c : part) {
        if (result.size() == width) break;
        if (c == '*') {
            result.append(width - result.size(), '?');
            break;
        }
        result += posix::upper_ascii(c);
    }
    result.append(width - result.size(), ' ');
    return result;
}

// The part before the first '.' and the part after it; false when a second '.' follows,
// which no DOS name has.
bool split_name(const std::string& text, std::string* name, std::string* extension) {
    size_t dot = text.find('.');
    *name = text.substr(0, dot);
    extension->clear();
    if (dot == std::string::npos) return true;
    *extension = text.substr(dot + 1);
    return extension->find('.') == std::string::npos;
}

// The 11-byte form of a name or pattern as DOS reads it: over-long parts are cut to 8
// and 3 bytes, a trailing '.' leaves the extension empty. False for a text with a second
// '.', and for a wildcard pattern with a part longer than 8 or 3 bytes: what it would
// mean is unclear, so it names nothing.
bool eleven_bytes(const std::string& text, std::string* form) {
    std::string name, extension;
    if (!split_name(text, &name, &extension)) return false;
    if (has_wildcards(text) && (name.size() > name_width || extension.size() > extension_width))
        return false;
    *form = padded_part(name, name_width) + padded_part(extension, extension_width);
    return true;
}

bool short_name_byte(unsigned char c) {
    return c > ' ' && strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

bool short_name_part(const std::string& part, size_t width) {
    if (part.empty() || part.size() > width) return false;
    for (char c : part)
        if (!short_name_byte(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

bool has_wildcards(const std::string& pattern) {
    return pattern.find_first_of("*?") != std::string::npos;
}

bool is_short_name(const std::string& name) {
    size_t dot = name.find('.');
    if (dot == std::string::npos) return short_name_part(name, name_width);
    return short_name_part(name.substr(0, dot), name_width) &&
           short_name_part(name.substr(dot + 1), extension_width);
}

bool matches(const std::string& pattern, const std::string& name) {
    if (!has_wildcards(pattern) && posix::equal_ignoring_case(pattern, name)) return true;
    if (!is_short_name(name)) return false;
    std::string wanted, have;
    if (!eleven_bytes(pattern, &wanted) || !eleven_bytes(name, &have)) return false;
    for (size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i] != '?' && wanted[i] != have[i]) return false;
    return true;
}

}  // namespace doscmd
