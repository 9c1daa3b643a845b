// A node's display files (node_files.h) replaced so that a
// run stopped at any point loses no caller: each new file is written whole under a side
// name (QDNEWn.CLR, QDNEWn.BBS, which the erase of QDNODn.* leaves), and takes its place
// by a rename that never goes over a file, after the erase.
#pragma once
#include <stdint.h>

#include "door/caller.h"
#include "door/node_files.h"

// The node's files with the caller first and at most keep callers in all, the others
// from the list in the node's present files (or in the side files a stopped run left).
// With keep 1 the files hold the caller alone, written as ever: erased, then written in
// place (no side files).
void replace_display_files(const Caller& caller, const NodeFiles& files, int16_t keep);
