// The terminal's kind from the environment. The character set is UTF-8 only when the
// locale that LC_ALL, LC_CTYPE or LANG names says so (setlocale and nl_langinfo), and
// the name's own codeset, when it has one, is UTF-8 too: some C libraries take any
// locale name, or none at all, as UTF-8. Everything else, C and POSIX included, is code
// page 437, as a Unix BBS relays it. The locale is set back to C afterwards, so that
// nothing else the program does changes with it.
#include "platform/posix/terminal/terminal_kind.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace posix {
namespace {

bool known = false;
TerminalKind kind{};

const char* non_empty(const char* name) {
    const char* value = getenv(name);
    return value != nullptr && value[0] != 0 ? value : nullptr;
}

// The locale name that decides the character set, as setlocale(LC_CTYPE, "") takes it.
const char* ctype_locale_name() {
    const char* name = non_empty("LC_ALL");
    if (name == nullptr) name = non_empty("LC_CTYPE");
    if (name == nullptr) name = non_empty("LANG");
    return name;
}

bool names_utf8(const char* codeset, size_t length) {
    return (length == 5 && strncasecmp(codeset, "UTF-8", 5) == 0) ||
           (length == 4 && strncasecmp(codeset, "UTF8", 4) == 0);
}

// The codeset part of a name such as "de_DE.UTF-8@euro": after the dot, up to the '@'.
bool codeset_part_allows_utf8(const char* name) {
    const char* dot = name;
    while (*dot != 0 && *dot != '.') ++dot;
    if (*dot == 0) return true;  // no codeset named: the locale's own counts
    const char* codeset = dot + 1;
    size_t length = 0;
    while (codeset[length] != 0 && codeset[length] != '@') ++length;
    return names_utf8(codeset, length);
}

Charset locale_charset() {
    const char* name = ctype_locale_name();
    if (name == nullptr || !codeset_part_allows_utf8(name)) return Charset::cp437;
    bool utf8 = false;
    if (setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        size_t length = 0;
        while (codeset != nullptr && codeset[length] != 0) ++length;
        utf8 = codeset != nullptr && names_utf8(codeset, length);
    }
    setlocale(LC_CTYPE, "C");
    return utf8 ? Charset::utf8 : Charset::cp437;
}

bool term_is_dumb() {
    const char* term = getenv("TERM");
    return term != nullptr && strcmp(term, "dumb") == 0;
}

}  // namespace

const TerminalKind& terminal_kind() {
    if (!known) {
        bool escapes = !term_is_dumb();
        // NO_COLOR counts when it is set and not empty (no-color.org).
        kind = TerminalKind{locale_charset(), escapes, escapes && non_empty("NO_COLOR") == nullptr};
        known = true;
    }
    return kind;
}

void forget_terminal_kind() { known = false; }

}  // namespace posix
