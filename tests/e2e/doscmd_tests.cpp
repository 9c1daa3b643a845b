// doscmd, the stand-in command interpreter, run as "doscmd /C <command line>" on a
// temporary drive C: what ERASE and DEL delete, what they print, and that every run ends
// with exit code 0.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

// Runs doscmd as a child process on a small tree laid out under a temporary directory, then
// compares its output, its exit code and what is left on disk. The cases are rows of two tables:
// one varies the erase pattern and the files it meets, the other the way the command line is split
// over the arguments. Both suites share one fixture, which must create drive C's root before
// entries are laid out in it; the listing of survivors only means something after the run. A
// sentinel file beside the root shows whether a deletion went beyond the drive.
enum class Kind { file, read_only, directory, link_to_keep };

// Parents need no entry of their own, because lay_out creates them; they still show up in left().
// A lone X/SUB/C.TXT, for example, is listed afterwards as X/, X/SUB/ and X/SUB/C.TXT.
struct Entry {
    const char* path;  // below drive C's root
    Kind kind;
};

struct DoscmdRun {
    std::string output;
    int exit_code;  // -1 when it did not exit normally
    std::string errors;
};

// Runs doscmd with the arguments in the working directory, drive C mapped to root.
DoscmdRun run_doscmd(const std::vector<std::string>& arguments, const std::string& root,
                     const std::string& working_directory) {
    toolkit::ProgramStart start;
    start.program = toolkit::build_path("doscmd");
    start.arguments = arguments;
    start.drive_c = root;
    start.working_directory = working_directory;
    toolkit::ProgramRun run = toolkit::run_program(start);
    return {run.output, run.exit_code, run.errors};
}

// GoogleTest builds a new fixture object for each test, so every table row gets its own drive and
// no row sees another's leftovers.
class Doscmd : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = base_drive_.root();
        // The root lies one level below the temporary directory, which leaves room for keep.txt
        // outside drive C yet inside the directory of this test.
        root_ = base_ + "/c";
        fs::create_directories(root_);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // it, so the file is complete before anything links to it.
        std::ofstream(base_ + "/keep.txt") << "kept";
    }

    void lay_out(const std::vector<Entry>& entries) {
        for (const Entry& entry : entries) {
            fs::path place = fs::path(root_) / entry.path;
            // Does nothing when the directory exists already, so entries may share parents and
            // come in any order.
            fs::create_directories(place.parent_path());
            switch (entry.kind) {
            case Kind::directory: fs::create_directories(place); break;
            // The target is an absolute path outside drive C, so deleting through the link instead
            // of deleting the link would remove keep.txt.
            case Kind::link_to_keep: fs::create_symlink(base_ + "/keep.txt", place); break;
            case Kind::file:
            case Kind::read_only:
                std::ofstream(place) << entry.path;
                // The mode changes only after the stream above has closed; a file made read-only
                // first could not be opened for writing by an ordinary user.
                if (entry.kind == Kind::read_only) chmod(place.c_str(), 0444);
                break;
            }
        }
    }

    // Every entry below drive C's root, directories with a trailing '/'.
    std::set<std::string> left() const {
        // Directory iteration has no fixed order; a set makes the comparison with the expected
        // names independent of it.
        std::set<std::string> names;
        for (const auto& item : fs::recursive_directory_iterator(root_)) {
            // fs::relative resolves links before it compares, so a surviving link to keep.txt is
            // listed as ../keep.txt and not under its own name. That still differs from an
            // expected empty set.
            std::string name = fs::relative(item.path(), root_).string();
            // is_directory follows links, hence the second test: only a real directory gets the
            // slash.
            if (item.is_directory() && !item.is_symlink()) name += "/";
            names.insert(name);
        }
        return names;
    }

    toolkit::TempDrive base_drive_{toolkit::DriveNames::exact, "tolva-doscmd"};
    std::string base_, root_;  // drive C is c/ below the base
};

// The set in left is the complete listing after the run, not just the files of interest, so parent
// directories must be in it with their slash. The output is compared byte for byte, including the
// final \r\n.
struct EraseCase {
    const char* name;
    std::vector<Entry> entries;
    const char* working_directory;  // below drive C's root
    const char* command_line;
    const char* output;
    std::set<std::string> left;
};

// GoogleTest finds this by argument-dependent lookup and shows the command line in its messages;
// without it a row would be printed as raw bytes.
void PrintTo(const EraseCase& row, std::ostream* os) { *os << row.command_line; }

// Three names that QDNOD1.* must take, in mixed case and with or without an extension, and three
// near misses: two longer names and a directory. This and the two sets below must stay above
// erase_cases, whose rows copy them during start-up in order of definition.
const std::vector<Entry> display_files = {
    {"QD/DISPLAY/QDNOD1.CLR", Kind::file},  {"QD/DISPLAY/qdnod1.bbs", Kind::file},
    {"QD/DISPLAY/Qdnod1", Kind::file},      {"QD/DISPLAY/QDNOD10.CLR", Kind::file},
    {"QD/DISPLAY/QDNOD1X.BBS", Kind::file}, {"QD/DISPLAY/QDNOD1.D", Kind::directory},
};
// The six entries less the three matched files, plus the two parent directories: five names.
const std::set<std::string> display_survivors = {"QD/", "QD/DISPLAY/", "QD/DISPLAY/QDNOD10.CLR",
                                                 "QD/DISPLAY/QDNOD1X.BBS", "QD/DISPLAY/QDNOD1.D/"};
// All six entries and their two parents, for a pattern that matches nothing.
const std::set<std::string> display_untouched = {"QD/",
                                                 "QD/DISPLAY/",
                                                 "QD/DISPLAY/QDNOD1.CLR",
                                                 "QD/DISPLAY/qdnod1.bbs",
                                                 "QD/DISPLAY/Qdnod1",
                                                 "QD/DISPLAY/QDNOD10.CLR",
                                                 "QD/DISPLAY/QDNOD1X.BBS",
                                                 "QD/DISPLAY/QDNOD1.D/"};

const EraseCase erase_cases[] = {
    {"any_extension_and_none_in_any_case", display_files, "", "ERASE C:\\QD\\DISPLAY\\QDNOD1.*", "",
     display_survivors},
    {"del_is_the_twin_in_lower_case", display_files, "", "del c:\\qd\\display\\qdnod1.*", "",
     display_survivors},
    {"relative_path_with_forward_slashes", display_files, "QD", "Erase DISPLAY/QDNOD1.*", "",
     display_survivors},
    {"no_file_matches", display_files, "", "ERASE C:\\QD\\DISPLAY\\QDNOD2.*", "File not found\r\n",
     display_untouched},
    {"missing_directory", {}, "", "ERASE C:\\QD\\DISPLAY\\QDNOD1.*", "Path not found\r\n", {}},
    {"unmapped_drive", {}, "", "ERASE Q:\\QDNOD1.*", "Invalid drive\r\n", {}},
    {"read_only_file_skipped",
     {{"QD/QDNOD1.CLR", Kind::read_only}, {"QD/QDNOD1.BBS", Kind::file}},
     "",
     "ERASE C:\\QD\\QDNOD1.*",
     "Access denied - QDNOD1.CLR\r\n",
     {"QD/", "QD/QDNOD1.CLR"}},
    {"exact_name_in_another_case",
     {{"WORK/SYSOP.DAT", Kind::file}, {"WORK/OTHER.DAT", Kind::file}},
     "WORK",
     "ERASE sysop.dat",
     "",
     {"WORK/", "WORK/OTHER.DAT"}},
    {"exact_name_every_spelling",
     {{"sysop.dat", Kind::file}, {"SYSOP.DAT", Kind::file}},
     "",
     "ERASE sysop.dat",
     "",
     {}},
    {"exact_name_missing",
     {{"OTHER.DAT", Kind::file}},
     "",
     "ERASE sysop.dat",
     "File not found\r\n",
     {"OTHER.DAT"}},
    {"exact_long_host_name",
     {{"Long-File-Name.Text", Kind::file}},
     "",
     "ERASE LONG-FILE-NAME.TEXT",
     "",
     {}},
    {"exact_name_of_a_directory",
     {{"QD", Kind::directory}},
     "",
     "ERASE C:\\QD",
     "File not found\r\n",
     {"QD/"}},
    {"question_mark_matches_one_byte_or_the_blank",
     {{"QDNOD1.CLR", Kind::file},
      {"QDNOD2.CLR", Kind::file},
      {"QDNOD.CLR", Kind::file},
      {"QDNOD10.CLR", Kind::file},
      {"QDNOD1.BBS", Kind::file}},
     "",
     "DEL QDNOD?.CLR",
     "",
     {"QDNOD10.CLR", "QDNOD1.BBS"}},
    {"without_a_dot_only_names_without_extension",
     {{"QDNOD1", Kind::file}, {"QDNOD10", Kind::file}, {"QDNOD1.CLR", Kind::file}},
     "",
     "ERASE C:\\QDNOD1*",
     "",
     {"QDNOD1.CLR"}},
    {"star_fills_its_part_only",
     {{"AB.TXT", Kind::file},
      {"ABCDEFGH.TXT", Kind::file},
      {"AB.TX", Kind::file},
      {"XAB.TXT", Kind::file}},
     "",
     "ERASE A*Z.TXT",
     "",
     {"AB.TX", "XAB.TXT"}},
    {"long_host_names_never_match_a_wildcard",
     {{"QDNOD1.CLRX", Kind::file},
      {"QDNOD1.CLR.BAK", Kind::file},
      {"QDNOD1.TXT", Kind::file},
      {"qdnod1 .clr", Kind::file},
      {"QDNOD1.", Kind::file}},
     "",
     "ERASE QDNOD1.*",
     "",
     {"QDNOD1.CLRX", "QDNOD1.CLR.BAK", "qdnod1 .clr", "QDNOD1."}},
    {"a_second_dot_makes_a_wildcard_pattern_name_nothing",
     {{"QDNOD1.CLR", Kind::file},
      {"QDNOD1.BBS", Kind::file},
      {"QDNOD1", Kind::file},
      {"qdnod1.txt", Kind::file},
      {"QDNOD1.X", Kind::file}},
     "",
     "ERASE QDNOD1.*.X",
     "File not found\r\n",
     {"QDNOD1.CLR", "QDNOD1.BBS", "QDNOD1", "qdnod1.txt", "QDNOD1.X"}},
    {"wildcard_pattern_with_a_name_part_over_eight",
     {{"QDNOD1XY.CLR", Kind::file}, {"QDNOD1.CLR", Kind::file}},
     "",
     "ERASE QDNOD1XYZ?.CLR",
     "File not found\r\n",
     {"QDNOD1XY.CLR", "QDNOD1.CLR"}},
    {"wildcard_pattern_with_an_extension_over_three",
     {{"QDNOD1.CLR", Kind::file}, {"QDNOD1", Kind::file}},
     "",
     "ERASE QDNOD1.CLR*",
     "File not found\r\n",
     {"QDNOD1.CLR", "QDNOD1"}},
    {"trailing_dot_means_no_extension",
     {{"Qdnod1", Kind::file}, {"QDNOD1.CLR", Kind::file}, {"QDNOD10", Kind::file}},
     "",
     "ERASE QDNOD1.",
     "",
     {"QDNOD1.CLR", "QDNOD10"}},
    {"trailing_dot_takes_its_own_host_spelling_too",
     {{"QDNOD1.", Kind::file}, {"QDNOD1", Kind::file}, {"QDNOD1.CLR", Kind::file}},
     "",
     "ERASE QDNOD1.",
     "",
     {"QDNOD1.CLR"}},
    {"name_part_cut_to_eight",
     {{"longname.txt", Kind::file}, {"LONGNAMX.TXT", Kind::file}, {"LONGNAM.TXT", Kind::file}},
     "",
     "ERASE LONGNAMEXYZ.TXT",
     "",
     {"LONGNAMX.TXT", "LONGNAM.TXT"}},
    {"extension_cut_to_three",
     {{"QDNOD1.CLR", Kind::file}, {"QDNOD1.CL", Kind::file}, {"QDNOD1.CLRX", Kind::file}},
     "",
     "ERASE QDNOD1.CLRXYZ",
     "",
     {"QDNOD1.CL", "QDNOD1.CLRX"}},
    {"plain_name_with_a_second_dot_takes_only_its_own_spelling",
     {{"A.B", Kind::file}, {"A.B.C", Kind::file}, {"A", Kind::file}},
     "",
     "ERASE a.b.c",
     "",
     {"A.B", "A"}},
    {"plain_name_with_a_second_dot_and_no_such_host_name",
     {{"A.B", Kind::file}, {"A", Kind::file}},
     "",
     "ERASE A.B.C",
     "File not found\r\n",
     {"A.B", "A"}},
    {"star_dot_star_takes_files_not_directories",
     {{"X/A.TXT", Kind::file},
      {"X/B", Kind::file},
      {"X/SUB", Kind::directory},
      {"X/SUB/C.TXT", Kind::file}},
     "",
     "ERASE C:\\X\\*.*",
     "",
     {"X/", "X/SUB/", "X/SUB/C.TXT"}},
    {"a_link_goes_its_target_stays",
     {{"QDNOD1.LNK", Kind::link_to_keep}},
     "",
     "ERASE QDNOD1.*",
     "",
     {}},
    {"dot_dot_stops_at_the_root",
     {{"QDNOD1.CLR", Kind::file}},
     "",
     "ERASE C:\\..\\..\\QDNOD1.*",
     "",
     {}},
    {"blanks_around_the_words", {{"SYSOP.DAT", Kind::file}}, "", "   ERASE \t sysop.dat  ", "", {}},
    {"no_parameter",
     {{"SYSOP.DAT", Kind::file}},
     "",
     "ERASE",
     "Required parameter missing\r\n",
     {"SYSOP.DAT"}},
    {"two_patterns",
     {{"A.DAT", Kind::file}, {"B.DAT", Kind::file}},
     "",
     "ERASE A.DAT B.DAT",
     "Too many parameters - B.DAT\r\n",
     {"A.DAT", "B.DAT"}},
    {"a_switch", {{"A.DAT", Kind::file}}, "", "DEL /P A.DAT", "Invalid switch - /P\r\n", {"A.DAT"}},
    {"shell_characters_are_plain_text",
     {{"A.DAT", Kind::file}},
     "",
     "ERASE $(touch${IFS}PWNED);touch${IFS}PWNED2",
     "File not found\r\n",
     {"A.DAT"}},
    {"another_command",
     {{"A.DAT", Kind::file}},
     "",
     "DIR",
     "Bad command or file name\r\n",
     {"A.DAT"}},
    {"a_command_word_that_only_starts_like_erase",
     {{"A.DAT", Kind::file}},
     "",
     "ERASER A.DAT",
     "Bad command or file name\r\n",
     {"A.DAT"}},
    {"an_empty_command_line", {{"A.DAT", Kind::file}}, "", "", "", {"A.DAT"}},
};

// Doscmd is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class DoscmdErase : public Doscmd, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(DoscmdErase, DeletesWhatThePatternNames) {
    const EraseCase& c = GetParam();
    lay_out(c.entries);

    // The whole command line travels as one argument, blanks included. The working directory is
    // not created here, so a row that names one needs an entry below it, as WORK/SYSOP.DAT does
    // for WORK.
    DoscmdRun run = run_doscmd({"/C", c.command_line}, root_, root_ + "/" + c.working_directory);

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(left(), c.left);
    // left() looks only below the root, so the link's target needs this check of its own.
    EXPECT_TRUE(fs::exists(base_ + "/keep.txt"));
    // A shell given that row's text would run touch in the working directory, there the root, and
    // leave these files; ${IFS} stands in for the blank.
    EXPECT_FALSE(fs::exists(root_ + "/PWNED"));
    EXPECT_FALSE(fs::exists(root_ + "/PWNED2"));
}

// The row's name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Doscmd, DoscmdErase, ::testing::ValuesIn(erase_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A directory reached through a link that leads out of the drive is never erased in, as
// it is never written in: "Path not found" on standard output, why on standard error.
// A link that stays inside the drive is followed.
TEST_F(Doscmd, EraseDeletesNothingInADirectoryOutsideTheDrive) {
    struct Case {
        const char* name;
        std::string link_target;  // what C:\QD\DISPLAY links to
        std::string pattern;
        bool erased;
    };
    fs::create_directories(base_ + "/outside");
    fs::create_directories(root_ + "/INSIDE");
    const Case cases[] = {
        {"every file, link out", base_ + "/outside", "C:\\QD\\DISPLAY\\*.*", false},
        {"the display files, link out", base_ + "/outside", "C:\\QD\\DISPLAY\\QDNOD1.*", false},
        {"relative link out", "../../outside", "C:\\QD\\DISPLAY\\*.*", false},
        {"a link inside the drive", "../INSIDE", "C:\\QD\\DISPLAY\\*.*", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown = c.erased ? root_ + "/INSIDE" : base_ + "/outside";
        std::ofstream(shown + "/QDNOD1.CLR") << "record";
        std::ofstream(shown + "/OTHER.TXT") << "other";
        fs::create_directories(root_ + "/QD");
        fs::remove(root_ + "/QD/DISPLAY");
        fs::create_symlink(c.link_target, root_ + "/QD/DISPLAY");

        DoscmdRun run = run_doscmd({"/C", "ERASE " + c.pattern}, root_, root_);

        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(fs::exists(shown + "/QDNOD1.CLR"), !c.erased);
        if (c.erased) {
            EXPECT_EQ(run.output, "");
            EXPECT_EQ(run.errors, "");
            continue;
        }
        EXPECT_TRUE(fs::exists(shown + "/OTHER.TXT"));
        EXPECT_EQ(run.output, "Path not found\r\n");
        EXPECT_NE(run.errors.find("doscmd: C:\\QD\\DISPLAY\\ (" + root_ +
                                  "/QD/DISPLAY): the directory lies outside every mapped drive"),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("nothing was erased\n"), std::string::npos) << run.errors;
    }
}

struct InvocationCase {
    const char* name;
    std::vector<std::string> arguments;
    bool deletes;
};

// What follows /C is joined into one line, so /CERASE and SYSOP.DAT give ERASE SYSOP.DAT. Without
// the switch nothing runs, even if the arguments spell a valid command.
const InvocationCase invocation_cases[] = {
    {"slash_c_and_one_line", {"/C", "ERASE SYSOP.DAT"}, true},
    {"lower_case_switch", {"/c", "ERASE SYSOP.DAT"}, true},
    {"line_in_several_arguments", {"/C", "ERASE", "SYSOP.DAT"}, true},
    {"line_run_on_to_the_switch", {"/CERASE", "SYSOP.DAT"}, true},
    {"no_arguments", {}, false},
    {"no_switch", {"ERASE", "SYSOP.DAT"}, false},
};

class DoscmdInvocation : public Doscmd, public ::testing::WithParamInterface<InvocationCase> {};

TEST_P(DoscmdInvocation, TakesTheLineAfterSlashC) {
    lay_out({{"SYSOP.DAT", Kind::file}});
    DoscmdRun run = run_doscmd(GetParam().arguments, root_, root_);
    EXPECT_EQ(run.exit_code, 0);
    // Empty for the rows without a switch as well: they are ignored silently, with no message.
    EXPECT_EQ(run.output, "");
    // The file must exist exactly when the row does not delete, hence the negation.
    EXPECT_EQ(fs::exists(root_ + "/SYSOP.DAT"), !GetParam().deletes);
}

// The prefix Doscmd may be used again because it is combined with a different suite name.
INSTANTIATE_TEST_SUITE_P(Doscmd, DoscmdInvocation, ::testing::ValuesIn(invocation_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
