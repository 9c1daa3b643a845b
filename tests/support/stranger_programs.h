// The built programs as another user id runs them: copies in a directory of their own that
// anyone may read and run, since the build may lie where only its owner can reach.
#pragma once
#include <sys/types.h>

#include <string>

namespace toolkit {

class StrangerPrograms {
public:
    StrangerPrograms();  // copies of tolva, tolvacfg and doscmd in /tmp/tolva-programs-XXXXXX
    ~StrangerPrograms();
    StrangerPrograms(const StrangerPrograms&) = delete;
    StrangerPrograms& operator=(const StrangerPrograms&) = delete;

    std::string path(const std::string& name) const;  // host path of a copy
    // Links the copy of doscmd as COMMAND.COM in a drive's root, in place of any link there.
    void link_interpreter(const std::string& drive_root) const;
    // "" when that user may run every copy through /usr/bin/setpriv; else why not (not
    // root, no setpriv, a copy out of reach): the test is skipped then.
    std::string unreachable_by(uid_t user) const;

private:
    std::string directory_;
};

}  // namespace toolkit
