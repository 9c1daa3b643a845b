// ERASE (and DEL): deletes every file in one directory that a DOS pattern names.
// Directories never match. A read-only file (owner write bit clear) is skipped with a
// message, also for root. "File not found" when nothing matches, "Path not found" when
// the directory is missing. Nothing is asked: "*.*" deletes without a question.
// The matching names are taken in byte order, a batch at a time: the listing is read
// again for the names after the last batch when more matched than a batch holds.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/doscmd/commands.h"
#include "platform/posix/doscmd/messages.h"
#include "platform/posix/doscmd/pattern.h"
#include "platform/posix/drives/dos_paths.h"
#include "platform/posix/drives/drive_writes.h"
#include "platform/posix/drives/host_directory.h"
#include "platform/posix/drives/name_listing.h"
#include "platform/posix/fixed_text.h"

namespace doscmd {
namespace {

constexpr size_t batch_size = 512;

// The pattern's directory part as a DOS path ("." stands for the current one) and its
// last component; false when they do not fit.
bool split_pattern(const char* pattern, posix::FixedText<PATH_MAX>* directory,
                   posix::FixedText<PATH_MAX>* name) {
    size_t length = strlen(pattern);
    size_t cut = length;  // none
    for (size_t i = 0; i < length; ++i)
        if (posix::is_separator(pattern[i])) cut = i;
    if (cut == length && length >= 2 && pattern[1] == ':') cut = 1;
    if (cut == length) {
        directory->append('.');
        name->append(pattern);
        return name->fits();
    }
    directory->append(pattern, cut + 1);
    name->append(pattern + cut + 1);
    if (!posix::is_separator(directory->back())) directory->append('.');  // "C:" = C's current one
    return directory->fits() && name->fits();
}

// The entry's kind by its status, links followed; one that has none (a link whose target
// is missing) is neither a directory nor read-only.
struct EntryKind {
    bool directory = false;
    bool read_only = false;
};

EntryKind kind_of(int directory, const char* name) {
    struct stat status;
    bool dangling_link;
    if (posix::entry_status(directory, name, &status, &dangling_link) != 0) return EntryKind();
    return EntryKind{S_ISDIR(status.st_mode), posix::is_read_only(status)};
}

// The first names in byte order that match, after the last batch's names.
struct Batch {
    Pattern wanted;
    const char* after;  // nullptr for the first batch
    char names[batch_size][NAME_MAX + 1];
    size_t count;
    bool more;  // a name that matched did not fit this batch
};

void gather(const char* name, void* context) {
    Batch* batch = static_cast<Batch*>(context);
    if (batch->after != nullptr && strcmp(name, batch->after) <= 0) return;
    if (!matches(batch->wanted, name)) return;
    size_t at = batch->count;
    while (at > 0 && strcmp(name, batch->names[at - 1]) < 0) --at;
    if (at == batch_size) {
        batch->more = true;
        return;
    }
    if (batch->count == batch_size) {
        batch->more = true;
        --batch->count;  // the last one goes: it comes in a later batch
    }
    memmove(batch->names[at + 1], batch->names[at], (batch->count - at) * sizeof batch->names[0]);
    strcpy(batch->names[at], name);
    ++batch->count;
}

Batch batch;
char last_done[NAME_MAX + 1];

// Deletes the batch's files; true when one of them was a file.
bool erase_batch(int directory) {
    bool matched = false;
    for (size_t i = 0; i < batch.count; ++i) {
        const char* name = batch.names[i];
        EntryKind kind = kind_of(directory, name);
        if (kind.directory) continue;
        matched = true;
        if (kind.read_only || unlinkat(directory, name, 0) != 0) say(Message::access_denied, name);
    }
    return matched;
}

// The pattern's directory opened for its listing; false when it is not there. Apart,
// so that the path is made in place and its frame is gone before the erasing.
enum class PatternDirectory : uint8_t { opened, missing, refused };

// Opens the pattern's directory for its listing, with its host path in a frame of its
// own. Deletes stay inside the drives as writes do: a directory reached through a link that
// leads out, or one whose place cannot be told, is not erased in, and says so here.
[[gnu::noinline]] PatternDirectory open_pattern_directory(const char* directory,
                                                          posix::DirectoryHandle* listing) {
    posix::HostPath place = posix::resolve_dos_directory(directory);
    if (place.error != 0 || !place.exists || posix::open_named_directory(place, listing) != 0)
        return PatternDirectory::missing;
    int inside = posix::directory_inside_drives(listing->fd());
    if (inside == 0) return PatternDirectory::opened;
    say(Message::path_not_found);
    if (inside == EXDEV)
        tell(directory, " (", place.host,
             "): the directory lies outside every mapped drive (a link on the way leads "
             "out); nothing was erased");
    return PatternDirectory::refused;
}

// Deletes the files in the pattern's directory that its last component matches.
void erase_files(const char* pattern) {
    posix::FixedText<PATH_MAX> directory, wanted;
    posix::DirectoryHandle listing;
    PatternDirectory opened = split_pattern(pattern, &directory, &wanted)
                                  ? open_pattern_directory(directory.c_str(), &listing)
                                  : PatternDirectory::missing;
    if (opened == PatternDirectory::refused) return;
    bool found = opened == PatternDirectory::opened;
    bool matched = false;
    batch.wanted = pattern_of(wanted.c_str());
    batch.after = nullptr;
    do {
        batch.count = 0;
        batch.more = false;
        if (found && !wanted.empty())
            found = posix::for_each_listed_name(listing.fd(), gather, &batch) == 0;
        if (!found) {
            say(Message::path_not_found);
            return;
        }
        if (erase_batch(listing.fd())) matched = true;
        if (batch.count > 0) strcpy(last_done, batch.names[batch.count - 1]);
        batch.after = last_done;
    } while (batch.more);
    if (!matched) say(Message::file_not_found);
}

}  // namespace

void erase_command(const char* const* parameters, size_t count) {
    const char* pattern = nullptr;
    const char* extra = nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (parameters[i][0] == '/') {
            say(Message::invalid_switch, parameters[i]);
            return;
        }
        if (pattern == nullptr)
            pattern = parameters[i];
        else if (extra == nullptr)
            extra = parameters[i];
    }
    if (pattern == nullptr) {
        say(Message::required_parameter_missing);
        return;
    }
    if (extra != nullptr) {
        say(Message::too_many_parameters, extra);
        return;
    }
    if (strlen(pattern) >= 2 && pattern[1] == ':' &&
        (!isalpha(static_cast<unsigned char>(pattern[0])) ||
         posix::drive_root(static_cast<uint8_t>(posix::upper_ascii(pattern[0]) - 'A')) ==
             nullptr)) {
        say(Message::invalid_drive);
        return;
    }

    erase_files(pattern);
}

}  // namespace doscmd
