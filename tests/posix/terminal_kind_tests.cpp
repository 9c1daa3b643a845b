// The terminal's kind from the environment: the character set from the locale (on the C
// library of this build), escape sequences unless TERM=dumb, colours unless NO_COLOR.
#include <gtest/gtest.h>

#include <locale.h>

#include <map>
#include <optional>
#include <string>

#include "platform/posix/terminal/terminal_kind.h"
#include "posix/terminal_environment.h"

namespace {

using Entries = std::map<std::string, std::optional<std::string>>;

TEST(TerminalKindTest, TheLocaleChoosesUtf8OrCodePage437) {
    struct Case {
        const char* name;
        Entries entries;
        posix::Charset charset;
    };
    const Case cases[] = {
        {"no locale at all: C, as a BBS service has it", {}, posix::Charset::cp437},
        {"LANG=C", {{"LANG", "C"}}, posix::Charset::cp437},
        {"LANG=POSIX", {{"LANG", "POSIX"}}, posix::Charset::cp437},
        {"LANG empty", {{"LANG", ""}}, posix::Charset::cp437},
        {"LANG=C.UTF-8", {{"LANG", "C.UTF-8"}}, posix::Charset::utf8},
        {"LANG=C.utf8", {{"LANG", "C.utf8"}}, posix::Charset::utf8},
        {"LC_ALL wins over LANG", {{"LANG", "C.UTF-8"}, {"LC_ALL", "C"}}, posix::Charset::cp437},
        {"LC_CTYPE wins over LANG", {{"LANG", "C"}, {"LC_CTYPE", "C.UTF-8"}}, posix::Charset::utf8},
        {"an empty LC_ALL counts as unset",
         {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}},
         posix::Charset::utf8},
        {"a locale named with another codeset",
         {{"LANG", "en_US.ISO-8859-1"}},
         posix::Charset::cp437},
        {"a locale that does not exist here",
         {{"LANG", "xx_XX.UTF-8@nowhere"}},
         posix::Charset::cp437},
    };
    for (const Case& c : cases) {
        posix_test::TerminalEnvironment environment(c.entries);
        EXPECT_EQ(posix::terminal_kind().charset, c.charset) << c.name;
    }
}

TEST(TerminalKindTest, TermDumbAndNoColor) {
    struct Case {
        const char* name;
        Entries entries;
        bool escapes, colours;
    };
    const Case cases[] = {
        {"xterm", {{"TERM", "xterm"}}, true, true},
        {"no TERM", {}, true, true},
        {"TERM=dumb: no escape sequences, so no colours", {{"TERM", "dumb"}}, false, false},
        {"NO_COLOR=1", {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, true, false},
        {"NO_COLOR empty counts as unset", {{"TERM", "xterm"}, {"NO_COLOR", ""}}, true, true},
    };
    for (const Case& c : cases) {
        posix_test::TerminalEnvironment environment(c.entries);
        EXPECT_EQ(posix::terminal_kind().escapes, c.escapes) << c.name;
        EXPECT_EQ(posix::terminal_kind().colours, c.colours) << c.name;
    }
}

TEST(TerminalKindTest, TheProgramsLocaleStaysC) {
    posix_test::TerminalEnvironment environment(Entries{{"LANG", "C.UTF-8"}});
    ASSERT_EQ(posix::terminal_kind().charset, posix::Charset::utf8);
    const char* now = setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(now, "C");
}

}  // namespace
