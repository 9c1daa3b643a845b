// Whole files by name: NAME (a file takes another name in its directory, never over a
// file there) and KILL (a file removed).
#pragma once

// from and to are full DOS paths in one directory. 75 Path/File access error when a
// file is at to already; 53 when from is missing.
void name_file(const char* from, const char* to);
// 53 when no file is at full_path.
void kill_file(const char* full_path);
