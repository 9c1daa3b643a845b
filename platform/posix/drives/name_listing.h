// Host directory listings on Linux: a name looked up in any letter case by reading the
// listing in place (getdents64, no copy of the names), and what the last listings told,
// kept so that an open and a create of the same name, or of names beside it, read the
// directory once. What is kept is forgotten whenever another process may have changed
// the directory: after the interpreter ran, or while the run lock was let go.
#pragma once

namespace posix {

// Each name in the open directory ("." and ".." left out), in directory order, handed to
// visit with context. Returns 0, or the errno that stopped the reading (EINTR is read
// again).
int for_each_listed_name(int directory, void (*visit)(const char* name, void* context),
                         void* context);

// Of the names in the open directory that match name in any letter case, the first in
// byte order into found (NAME_MAX + 1 bytes), so that the choice never depends on the
// order of the directory. Returns 0, ENOENT when none matches, or the errno of the
// reading (ENOTDIR for a directory that is gone). directory_path (nullptr: none) names the
// directory for the kept listing.
int find_listed_name(int directory, const char* directory_path, const char* name, char* found);

// A kept listing of directory_path says that no name matches name in any letter case.
bool listing_tells_absent(const char* directory_path, const char* name);
// name was created in directory_path since: a kept listing of it knows of the name.
void listing_gains(const char* directory_path, const char* name);
// Every kept listing is forgotten.
void forget_listings();

}  // namespace posix
