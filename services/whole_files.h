// The program's own files as wholes, by full DOS path: whether one is there, NAME (a
// file takes another name in its directory, never over a file there) and KILL (a file
// removed). Names handed over by the program's caller are named_files.h's.
#pragma once

// True when a file (or directory) is at full_path; any failure to find it is false.
bool file_present(const char* full_path);
// from and to are full DOS paths in one directory. 75 Path/File access error when a
// file is at to already; 53 when from is missing.
void name_file(const char* from, const char* to);
// 53 when no file is at full_path.
void kill_file(const char* full_path);
