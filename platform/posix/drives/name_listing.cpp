// Host directory listings (see name_listing.h). A kept listing is a bit per hash of the
// upper-cased names: a clear bit proves that no name matches in any letter case; a set
// one sends the lookup to the listing again.
#include "platform/posix/drives/name_listing.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix/drives/dos_paths.h"
#include "platform/posix/drives/host_directory.h"

namespace posix {
namespace {

// The kernel's records (linux_dirent64): inode (8 bytes), offset (8), record length (2),
// type (1), the name with its NUL.
constexpr size_t record_length_at = 16;
constexpr size_t name_at = 19;

constexpr size_t kept_bits = 1u << 16;
constexpr size_t kept_listings = 2;

struct KeptListing {
    char directory[PATH_MAX];
    uint64_t seen[kept_bits / 64];  // hashes of the upper-cased names listed
};

KeptListing kept[kept_listings];
bool kept_valid[kept_listings];  // apart, so that forgetting touches no listing
bool kept_used[kept_listings];   // false: the listing is still zero-filled, as loaded
size_t next_to_replace = 0;

bool valid(const KeptListing* listing) { return kept_valid[listing - kept]; }
void set_valid(const KeptListing* listing, bool is_valid) { kept_valid[listing - kept] = is_valid; }

uint32_t name_hash(const char* name) {
    uint32_t hash = 2166136261u;
    for (; *name != '\0'; ++name) {
        hash ^= static_cast<uint8_t>(upper_ascii(*name));
        hash *= 16777619u;
    }
    return hash % kept_bits;
}

void mark(KeptListing* listing, const char* name) {
    uint32_t bit = name_hash(name);
    listing->seen[bit / 64] |= uint64_t{1} << (bit % 64);
}

KeptListing* kept_for(const char* directory_path) {
    for (KeptListing& listing : kept)
        if (valid(&listing) && strcmp(listing.directory, directory_path) == 0) return &listing;
    return nullptr;
}

// A fresh kept listing for directory_path, or nullptr when its path does not fit.
KeptListing* start_keeping(const char* directory_path) {
    KeptListing* listing = kept_for(directory_path);
    if (listing == nullptr) {
        listing = &kept[next_to_replace];
        next_to_replace = (next_to_replace + 1) % kept_listings;
    }
    set_valid(listing, false);
    if (strlen(directory_path) >= sizeof listing->directory) return nullptr;
    strcpy(listing->directory, directory_path);
    bool& used = kept_used[listing - kept];
    if (used) memset(listing->seen, 0, sizeof listing->seen);
    used = true;
    return listing;
}

struct Search {
    const char* wanted;
    char* found;
    bool matched;
    KeptListing* keeping;
};

void consider(const char* candidate, void* context) {
    Search* search = static_cast<Search*>(context);
    if (search->keeping != nullptr) mark(search->keeping, candidate);
    if (!equal_ignoring_case(candidate, search->wanted)) return;
    if (search->matched && strcmp(candidate, search->found) >= 0) return;
    strcpy(search->found, candidate);  // a listed name fits NAME_MAX
    search->matched = true;
}

}  // namespace

int for_each_listed_name(int directory, void (*visit)(const char* name, void* context),
                         void* context) {
    int fd;
    if (int error = open_at(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, &fd)) return error;
    DirectoryHandle listing = DirectoryHandle::owned(fd);
    alignas(8) static char buffer[32768];
    for (;;) {
        long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        for (long at = 0; at < got;) {
            uint16_t record_length;
            memcpy(&record_length, buffer + at + record_length_at, sizeof record_length);
            const char* name = buffer + at + name_at;
            at += record_length;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            visit(name, context);
        }
    }
}

int find_listed_name(int directory, const char* directory_path, const char* name, char* found) {
    Search search{name, found, false, nullptr};
    if (directory_path != nullptr) search.keeping = start_keeping(directory_path);
    if (int error = for_each_listed_name(directory, consider, &search)) {
        if (search.keeping != nullptr) set_valid(search.keeping, false);
        return error == ENOENT ? ENOTDIR : error;  // a directory gone: never a missing name
    }
    if (search.keeping != nullptr) set_valid(search.keeping, true);
    return search.matched ? 0 : ENOENT;
}

bool listing_tells_absent(const char* directory_path, const char* name) {
    const KeptListing* listing = kept_for(directory_path);
    if (listing == nullptr) return false;
    uint32_t bit = name_hash(name);
    return (listing->seen[bit / 64] & (uint64_t{1} << (bit % 64))) == 0;
}

void listing_gains(const char* directory_path, const char* name) {
    if (KeptListing* listing = kept_for(directory_path)) mark(listing, name);
}

void forget_listings() {
    for (bool& each : kept_valid) each = false;
}

}  // namespace posix
