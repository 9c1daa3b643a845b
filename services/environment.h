// The program's environment block: entries "NAME=value", each ended by a NUL.
#pragma once

struct EnvironmentValue {
    const char* bytes;  // the value after the '='; nullptr when there is no such entry
    int length;
};

// The first entry that begins with prefix ("COMSPEC=", byte for byte, capitals and all).
EnvironmentValue find_environment_entry(const char* prefix);
