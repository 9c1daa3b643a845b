// DOS file name patterns with 8.3 meaning.
//
// A pattern and a name are each taken as an 8-byte name part and a 3-byte extension
// (upper case, blank-padded); '?' matches any byte there, blank included, and '*' fills
// the rest of its part with '?'. So "QDNOD1.*" matches "QDNOD1.CLR" and "QDNOD1" but not
// "QDNOD10.CLR", and a pattern without '.' matches only names without an extension.
// A name without wildcards is read as DOS reads it: the name part cut to 8 bytes, the
// extension to 3, a trailing '.' for no extension ("LONGNAMEXYZ.TXT" is "LONGNAME.TXT",
// "QDNOD1." is "QDNOD1"); it also matches a host name spelt as it is, letter case aside.
// A pattern with a second '.', or a wildcard pattern with a name part over 8 or an
// extension over 3 bytes, matches nothing. A host name that is not a valid 8.3 name
// ("QDNOD1.CLR.BAK", "QDNOD1.") is matched only by its own spelling, never by a wildcard.
#pragma once

namespace doscmd {

// A pattern read once for the names of a whole listing.
struct Pattern {
    const char* text;  // as given
    bool wildcards;
    bool has_form;  // form holds its 11-byte form (false: a pattern that names nothing)
    char form[11];
};

bool has_wildcards(const char* pattern);
Pattern pattern_of(const char* text);
// The host name is a valid DOS short name: 1-8 bytes, optionally '.' and 1-3 bytes,
// none of them a blank, a control byte or one of "*+,./:;<=>?[\]|.
bool is_short_name(const char* name);
bool matches(const Pattern& pattern, const char* name);

}  // namespace doscmd
