// DOS file name patterns with 8.3 meaning.
//
// A pattern and a name are each taken as an 8-byte name part and a 3-byte extension
// (upper case, blank-padded); '?' matches any byte there, blank included, and '*' fills
// the rest of its part with '?'. So "QDNOD1.*" matches "QDNOD1.CLR" and "QDNOD1" but not
// "QDNOD10.CLR", and a pattern without '.' matches only names without an extension.
// A host name that is not a valid 8.3 name never matches a pattern with wildcards;
// a pattern without wildcards matches its own name, letter case aside.
#pragma once
#include <string>

namespace doscmd {

bool has_wildcards(const std::string& pattern);
// The host name is a valid DOS short name: 1-8 bytes, optionally '.' and 1-3 bytes,
// none of them a blank, a control byte or one of "*+,./:;<=>?[\]|.
bool is_short_name(const std::string& name);
bool matches(const std::string& pattern, const std::string& name);

}  // namespace doscmd
