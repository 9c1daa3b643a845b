// Host hints (see host_hints.h). A hint reads
//   <program>: <DOS path> (<host path>): <cause>; <fix>
// (the host path left out where the lookup could not tell it) and is written with an LF,
// as Linux text is, to standard error, or appended to the file the program was told.
#include "platform/posix/hints/host_hints.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/drives/drive_writes.h"
#include "platform/posix/drives/host_directory.h"
#include "platform/posix/fixed_text.h"
#include "platform/posix/hints/host_causes.h"
#include "platform/posix/hints/host_errors.h"
#include "platform/posix/process/command_line.h"
#include "platform/posix/write_all.h"

namespace posix {
namespace {

// One line of text; a hint longer than it holds is left out. Control bytes of host
// names show as '?'.
using Line = FixedText<3 * PATH_MAX>;

Line hint{zero_filled};  // the pending hint; empty: none
// The names of files written in the current drive's root, ", " between.
Line written_names{zero_filled};
bool ended = false;  // the line of this run has been written
int hint_fd = 2;     // where the line goes: standard error, or the hints file

void add(Line& line, const char* text) {
    for (; *text != '\0'; ++text) {
        unsigned char byte = static_cast<unsigned char>(*text);
        line.append(byte < 0x20 || byte == 0x7F ? '?' : *text);
    }
}

void add_number(Line& line, unsigned long value, unsigned base = 10, int min_digits = 1) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % base);
        value /= base;
    } while (value != 0 || count < min_digits);
    char text[25];
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    text[count] = '\0';
    add(line, text);
}

// The fields of a looked-up entry that hints name.
const char* host_of(const HostPath& entry) { return entry.host; }
const char* parent_of(const HostPath& entry) { return entry.parent; }
const char* name_of(const HostPath& entry) { return entry.name; }

// "text (NAME)", or "error N" for an errno the table lacks.
void add_cause(Line& line, int error) {
    const HostCause* cause = host_cause(error);
    if (cause == nullptr) {
        add(line, "error ");
        add_number(line, static_cast<unsigned long>(error));
        return;
    }
    add(line, cause->text);
    add(line, " (");
    add(line, cause->name);
    add(line, ")");
}

void add_fix_of(Line& line, int error) {
    const HostCause* cause = host_cause(error);
    if (cause == nullptr || cause->fix == nullptr) return;
    add(line, "; ");
    add(line, cause->fix);
}

// "NAME (uid N)", or "uid N" when the password file has no name for it.
void add_user(Line& line, uid_t uid) {
    char name[64];
    if (user_name(uid, name, sizeof name)) {
        add(line, name);
        add(line, " (uid ");
        add_number(line, uid);
        add(line, ")");
        return;
    }
    add(line, "uid ");
    add_number(line, uid);
}

// "mode 0644"; "owner NAME (uid N)".
void add_mode(Line& line, const struct stat& status) {
    add(line, "mode ");
    add_number(line, status.st_mode & 07777, 8, 4);
}
void add_owner(Line& line, const struct stat& status) {
    add(line, "owner ");
    add_user(line, status.st_uid);
}

uint8_t drive_of(const char* dos_path) {
    if (dos_path[0] != '\0' && dos_path[1] == ':') {
        char letter = upper_ascii(dos_path[0]);
        if (letter >= 'A' && letter <= 'Z') return static_cast<uint8_t>(letter - 'A');
    }
    return current_drive_index();
}

void add_drive_letter(Line& line, uint8_t drive) {
    char letter[] = "?";
    letter[0] = static_cast<char>('A' + drive);
    add(line, letter);
}

void add_drive_entry(Line& line, uint8_t drive) {
    add(line, drive_entry_prefix);
    add_drive_letter(line, drive);
}

// "<program>: <what>"; what is the DOS path, or "command interpreter <DOS path>".
void start(Line& line, const char* what, const char* dos_path) {
    line.clear();
    add(line, program_name());
    add(line, ": ");
    add(line, what);
    add(line, dos_path);
}

// " (<host>): " or ": " when the host path is not known.
void add_host(Line& line, const char* host) {
    if (host[0] == '\0') {
        add(line, ": ");
        return;
    }
    add(line, " (");
    add(line, host);
    add(line, "): ");
}

void add_not_mapped(Line& line, uint8_t drive) {
    add(line, "not mapped to a host directory; set ");
    add_drive_entry(line, drive);
    add(line, " to the directory that is its root");
}

void note_unmapped(const char* what, const char* dos_path, uint8_t drive) {
    start(hint, what, dos_path);
    add(hint, ": drive ");
    add_drive_letter(hint, drive);
    add(hint, " is ");
    add_not_mapped(hint, drive);
}

// The errno that keeps a drive's root from being a directory to walk, or 0.
int root_problem(uint8_t drive) {
    struct stat status;
    if (int error = status_at(AT_FDCWD, drive_root(drive), &status)) return error;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

void note_root(const char* what, const char* dos_path, uint8_t drive, int problem) {
    start(hint, what, dos_path);
    add(hint, ": drive ");
    add_drive_letter(hint, drive);
    add(hint, "'s root ");
    add(hint, drive_root(drive));
    add(hint, " (");
    add_drive_entry(hint, drive);
    add(hint, ") ");
    if (problem == ENOENT) {
        add(hint, "does not exist");
    } else if (problem == ENOTDIR) {
        add(hint, "is not a directory");
    } else {
        add(hint, "cannot be opened: ");
        add_cause(hint, problem);
    }
    add(hint, "; set ");
    add_drive_entry(hint, drive);
    add(hint, " to the directory that is drive ");
    add_drive_letter(hint, drive);
    add(hint, "'s root");
}

// A directory on the way that the lookup found missing (the resolver names it).
bool directory_missing(const HostPath& entry) {
    return entry.error == ENOENT && name_of(entry)[0] != '\0';
}

void add_missing_directory(Line& line, const HostPath& entry) {
    add(line, "no directory ");
    add(line, name_of(entry));
    add(line, " in ");
    add(line, parent_of(entry));
}

void add_working_directory(Line& line) {
    char buffer[PATH_MAX];
    add(line, getcwd(buffer, sizeof buffer) != nullptr ? buffer : "?");
}

// A walk that failed for another reason than a missing name: the errno, on the drive.
void note_walk(const char* what, const char* dos_path, uint8_t drive, int error) {
    start(hint, what, dos_path);
    if (error == current_directory_unknown) {
        add(hint,
            ": the working directory was removed, so no current directory can be told; "
            "start the program in a directory that exists");
        return;
    }
    add(hint, ": cannot look it up on drive ");
    add_drive_letter(hint, drive);
    add(hint, " (");
    add(hint, drive_root(drive));
    add(hint, "): ");
    add_cause(hint, error);
    add_fix_of(hint, error);
}

// A failed walk: true when a hint for it was noted.
bool noted_walk_failure(const char* what, const char* dos_path, const HostPath& entry) {
    uint8_t drive = drive_of(dos_path);
    if (drive_root(drive) == nullptr) {
        note_unmapped(what, dos_path, drive);
        return true;
    }
    if (entry.error == 0) return false;
    if (int problem = root_problem(drive)) {
        note_root(what, dos_path, drive, problem);
        return true;
    }
    if (directory_missing(entry)) return false;
    note_walk(what, dos_path, drive, entry.error);
    return true;
}

// Where the stand-in interpreter is: beside this program, as installed.
void add_doscmd_path(Line& line) {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    char* slash = length > 0 ? static_cast<char*>(memrchr(self, '/', size_t(length))) : nullptr;
    const char name[] = "doscmd";
    if (slash == nullptr || size_t(slash + 1 - self) + sizeof name > sizeof self) {
        add(line, name);
        return;
    }
    memcpy(slash + 1, name, sizeof name);
    add(line, access(self, X_OK) == 0 ? self : name);
}

void add_link_fix(Line& line, const HostPath& entry) {
    add(line, "link doscmd there (ln -s ");
    add_doscmd_path(line);
    add(line, " ");
    add(line, host_of(entry));
    add(line, ")");
}

// A permission the host refused: who asked, and the owner and mode of what refused it
// (the file, or for a create of a new file the directory that was to hold it).
void note_permission(const char* dos_path, const HostPath& entry, Opening opening, int error) {
    struct stat status;
    bool of_file = entry.exists && entry.has_status;
    bool known = of_file;
    if (of_file) status = entry.status;
    if (!of_file && opening == Opening::create)
        known = status_of_descriptor(entry.directory.fd(), &status) == 0;
    start(hint, "", dos_path);
    add_host(hint, host_of(entry));
    add_cause(hint, error);
    add(hint, " to user ");
    add_user(hint, geteuid());
    if (!of_file) {
        add(hint, " in ");
        add(hint, parent_of(entry));
    }
    if (!known) return;
    add(hint, ": ");
    add_owner(hint, status);
    add(hint, ", ");
    add_mode(hint, status);
    add(hint, "; run the program as that owner, or change the owner or mode");
}

}  // namespace

void note_lookup(const char* dos_path, const HostPath& entry, Lookup lookup) {
    hint.clear();
    if (noted_walk_failure("", dos_path, entry)) return;
    uint8_t drive = drive_of(dos_path);
    if (directory_missing(entry)) {
        start(hint, "", dos_path);
        add_host(hint, host_of(entry));
        add_missing_directory(hint, entry);
        add(hint, "; create it, or set ");
        add_drive_entry(hint, drive);
        add(hint, " to the directory that holds it");
        return;
    }
    if (entry.exists || lookup == Lookup::may_be_missing) return;
    start(hint, "", dos_path);
    add_host(hint, host_of(entry));
    add(hint, "no file ");
    add(hint, name_of(entry));
    add(hint, " in ");
    add(hint, parent_of(entry));
    if (working_directory_outside_drives()) {
        add(hint, "; the working directory ");
        add_working_directory(hint);
        add(hint,
            " lies outside every mapped drive, so drive C stands at its root: run the "
            "program in a directory under a drive's root");
        return;
    }
    add(hint, "; run the program in the directory that holds it");
}

void note_unmapped_drive(uint8_t drive) {
    start(hint, "drive ", "");
    add_drive_letter(hint, drive);
    add(hint, ": ");
    add_not_mapped(hint, drive);
}

void note_unspellable_directory(uint8_t drive, bool too_long) {
    char here[PATH_MAX];
    start(hint, "the current directory of drive ", "");
    add_drive_letter(hint, drive);
    if (getcwd(here, sizeof here) != nullptr) add_host(hint, here);
    if (hint.back() != ' ') add(hint, ": ");
    add(hint, too_long ? "it is too long for the DOS paths of the files in it"
                       : "a name in it holds a '\\', which DOS reads as a separator");
    add(hint,
        ", so it has no DOS path and nothing was done in it; run in a directory that DOS can "
        "name (short names, no '\\')");
}

void note_interpreter(const char* dos_path, const HostPath& entry, int error) {
    hint.clear();
    if (error == 0) return;
    const char what[] = "command interpreter ";
    char target[PATH_MAX];
    // After a failed walk the directory is not open: the link is read by its host path.
    Line named;
    add(named, parent_of(entry));
    if (named.back() != '/') named.append('/');
    add(named, name_of(entry));
    ssize_t link_length = entry.error == 0 ? readlinkat(entry.directory.fd(), name_of(entry),
                                                        target, sizeof target - 1)
                                           : readlink(named.c_str(), target, sizeof target - 1);
    if (link_length > 0) target[link_length] = '\0';
    bool unreachable = entry.error == EACCES || error == EACCES || error == EPERM;
    if (link_length <= 0 || !unreachable) {
        if (noted_walk_failure(what, dos_path, entry)) return;
    }
    bool from_comspec = getenv("COMSPEC") != nullptr;
    start(hint, what, dos_path);
    add(hint, " (");
    if (host_of(entry)[0] != '\0') {
        add(hint, host_of(entry));
        add(hint, ", ");
    }
    add(hint, from_comspec ? "from COMSPEC" : "the default when COMSPEC is not set");
    add(hint, "): ");
    const char set_comspec[] = "set COMSPEC to the DOS path of doscmd";
    // A link needs the directory it goes in; COMSPEC can always name doscmd instead.
    if (directory_missing(entry)) {
        add_missing_directory(hint, entry);
        add(hint, "; ");
        add(hint, set_comspec);
        return;
    }
    if (link_length > 0 && unreachable) {
        add(hint, "a symbolic link to ");
        add(hint, target);
        add(hint, ", which this user may not reach: permission denied (EACCES); ");
    } else if (link_length > 0 && !entry.has_status) {
        add(hint, "a symbolic link to ");
        add(hint, target);
        add(hint, ", which is missing; ");
    } else {
        add(hint, entry.exists ? "not an executable file; " : "no such file; ");
    }
    // With no mapping at all drive C is the host's "/": the mapping is what is missing.
    if (getenv("DOS_DRIVE_C") == nullptr && drive_root(2) != nullptr &&
        strcmp(drive_root(2), "/") == 0) {
        add(hint,
            "set DOS_DRIVE_C to the directory that holds QD/DISPLAY and COMMAND.COM, "
            "or ");
        add(hint, set_comspec);
        return;
    }
    if (from_comspec) {
        add(hint, set_comspec);
        add(hint, ", or ");
        add_link_fix(hint, entry);
    } else {
        add_link_fix(hint, entry);
        add(hint, ", or ");
        add(hint, set_comspec);
    }
}

void note_not_a_file(const char* dos_path, const HostPath& entry, mode_t mode) {
    start(hint, "", dos_path);
    add_host(hint, host_of(entry));
    if (S_ISFIFO(mode))
        add(hint, "a FIFO");
    else if (S_ISCHR(mode))
        add(hint, "a character device");
    else if (S_ISBLK(mode))
        add(hint, "a block device");
    else if (S_ISSOCK(mode))
        add(hint, "a socket");
    else if (S_ISDIR(mode))
        add(hint, "a directory");
    else
        add(hint, "a special file");
    add(hint, ", not a regular file; put the file itself there");
}

void note_read_only(const char* dos_path, const HostPath& entry) {
    start(hint, "", dos_path);
    add_host(hint, host_of(entry));
    add(hint, "read-only (");
    add_mode(hint, entry.status);
    add(hint, ", ");
    add_owner(hint, entry.status);
    add(hint, "); make it writable: chmod u+w ");
    add(hint, host_of(entry));
}

void note_open_failure(const char* dos_path, const HostPath& entry, Opening opening, int error) {
    if (error == EACCES || error == EPERM) {
        note_permission(dos_path, entry, opening, error);
        return;
    }
    start(hint, "", dos_path);
    add_host(hint, host_of(entry));
    add(hint, opening == Opening::create ? "cannot create it: " : "cannot open it: ");
    add_cause(hint, error);
    add_fix_of(hint, error);
}

void note_named_failure(const char* host_name, int error) {
    start(hint, "", host_name);
    add(hint, ": ");
    if (error == ENOENT) {
        add(hint,
            "no such file; name the drop file, or the directory that holds it, as the "
            "BBS writes it");
        return;
    }
    add(hint, "cannot open it: ");
    add_cause(hint, error);
    add_fix_of(hint, error);
}

void note_written(const HostPath& entry) {
    if (!working_directory_outside_drives()) return;
    const char* root = drive_root(current_drive_index());
    if (root == nullptr || strcmp(parent_of(entry), root) != 0) return;
    const char* name = name_of(entry);
    // Each name once: a file opened again is not listed again.
    const char* listed = written_names.c_str();
    size_t name_length = strlen(name);
    for (const char* at = listed; (at = strstr(at, name)) != nullptr; at += name_length) {
        bool starts = at == listed || at[-1] == ' ';
        bool ends = at[name_length] == '\0' || at[name_length] == ',';
        if (starts && ends) return;
    }
    if (!written_names.empty()) add(written_names, ", ");
    add(written_names, name);
}

void note_refused_link(const char* dos_path, const HostPath& entry, bool appeared) {
    char target[PATH_MAX];
    ssize_t length = readlinkat(entry.directory.fd(), name_of(entry), target, sizeof target - 1);
    if (length > 0) target[length] = '\0';
    start(hint, "", dos_path);
    add_host(hint, host_of(entry));
    if (length > 0) {
        add(hint, "the symbolic link ");
        add(hint, host_of(entry));
        add(hint, " -> ");
        add(hint, target);
        add(hint,
            appeared ? " appeared where a new file was made" : " leads outside the mapped drives");
    } else {
        add(hint, "a symbolic link on the way to ");
        add(hint, host_of(entry));
        add(hint, " leads outside the mapped drives");
    }
    add(hint,
        "; nothing is written through it: remove the link, or make it point inside a "
        "drive");
}

void note_name_appeared(const char* dos_path, const HostPath& entry) {
    char target[2];
    if (readlinkat(entry.directory.fd(), name_of(entry), target, sizeof target) > 0) {
        note_refused_link(dos_path, entry, true);
        return;
    }
    start(hint, "", dos_path);
    add_host(hint, host_of(entry));
    add(hint,
        "a file appeared here after the erase (another user put it there); nothing was "
        "written through it: look at who may write ");
    add(hint, parent_of(entry));
    add(hint, ", remove the name and run again");
}

namespace {

const char* signal_name(int signal_number) {
    switch (signal_number) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGKILL: return "SIGKILL";
    case SIGTERM: return "SIGTERM";
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    default: return "";
    }
}

// How the last interpreter ended, when not with exit code 0: "" otherwise.
Line interpreter_end{zero_filled};

}  // namespace

void note_interpreter_end(int signal_number, int exit_code) {
    interpreter_end.clear();
    if (signal_number != 0) {
        add(interpreter_end, "the command interpreter was ended by signal ");
        add_number(interpreter_end, static_cast<unsigned long>(signal_number));
        const char* name = signal_name(signal_number);
        if (*name != '\0') {
            add(interpreter_end, " (");
            add(interpreter_end, name);
            add(interpreter_end, ")");
        }
    } else if (exit_code != 0) {
        add(interpreter_end, "the command interpreter ended with exit code ");
        add_number(interpreter_end, static_cast<unsigned long>(exit_code));
        add(interpreter_end, " (is COMSPEC a DOS command interpreter such as doscmd?)");
    }
}

namespace {

// Below the handles DOS gives a program (FILES=20): the interpreter, which inherits the
// limit and the open handles, may have found no free descriptor.
bool open_file_limit_low() {
    struct rlimit limit;
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 20;
}

}  // namespace

void note_left_file(const char* dos_path, const HostPath& entry) {
    start(hint, "", dos_path);
    add_host(hint, host_of(entry));
    add(hint, "still there after the erase, so no record is added to it: ");
    if (!interpreter_end.empty()) {
        add(hint, interpreter_end.c_str());
    } else if (is_read_only(entry.status)) {
        add(hint, "it is read-only (its owner write bit is clear)");
    } else if (directory_inside_drives(entry.directory.fd()) == EXDEV) {
        add(hint,
            "its directory lies outside every mapped drive (a link on the way leads "
            "out), where the interpreter erases nothing");
    } else if (faccessat(entry.directory.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0 &&
               errno == EROFS) {
        add(hint, parent_of(entry));
        add(hint, " lies on a read-only file system (EROFS); mount it for writing");
    } else if (faccessat(entry.directory.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        add(hint, "this user, ");
        add_user(hint, geteuid());
        add(hint, ", may not write ");
        add(hint, parent_of(entry));
    } else if (open_file_limit_low()) {
        add(hint,
            "the command interpreter did not erase it under this low limit of open "
            "files: too many open files (EMFILE); raise the limit of open files "
            "(ulimit -n)");
    } else {
        add(hint, "the command interpreter did not erase it");
    }
}

void write_host_hint(bool failed) {
    if (ended) return;
    ended = true;
    Line line;
    if (failed && !hint.empty()) {
        line = hint;
    } else if (!written_names.empty()) {
        uint8_t drive = current_drive_index();
        start(line, "wrote ", "");
        add(line, written_names.c_str());
        add(line, " in ");
        add(line, drive_root(drive));
        add(line, ", the root of drive ");
        add_drive_letter(line, drive);
        add(line, ": the working directory ");
        add_working_directory(line);
        add(line,
            " lies outside every mapped drive; run the program in the directory under a "
            "drive's root that is to hold them");
    } else {
        return;
    }
    hint.clear();
    line.append('\n');
    if (line.fits()) write_all(hint_fd, line.c_str(), line.size());
}

}  // namespace posix

// Opened without waiting (a FIFO without a reader fails at once), then held to a regular
// file, so that the one line can only land in a file.
pc::DosResult pc::direct_host_hints(const char* host_path) {
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = open(host_path, flags, 0600);
    if (fd < 0) return posix::failure_from_errno(errno);
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return posix::failure(dos_access_denied);
    }
    if (posix::hint_fd != 2) close(posix::hint_fd);
    posix::hint_fd = fd;
    return posix::success(0);
}
