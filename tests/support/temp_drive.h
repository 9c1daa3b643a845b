// A temporary host directory that stands for a DOS drive: files written and read back by
// their paths on the drive, removed (read-only parts too) when the drive goes.
#pragma once
#include <string>
#include <vector>

namespace toolkit {

// How a path on the drive finds its host entry.
enum class DriveNames {
    exact,  // the path as written below the root, '/' between names (the Linux stand-in)
    dos,    // '\' or '/', any case; new names in upper case, as DOSBox shows what DOS made
};

class TempDrive {
public:
    // An empty directory /tmp/<prefix>-XXXXXX; TOLVA_KEEP_DRIVES in the environment keeps
    // it after the drive goes.
    explicit TempDrive(DriveNames names = DriveNames::exact,
                       const std::string& prefix = "tolva-drive");
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    // Host path of a path on the drive; "" is the root.
    std::string host(const std::string& dos_path) const;
    void write(const std::string& dos_path, const std::string& bytes) const;
    std::string read(const std::string& dos_path) const;     // "" when missing
    bool exists(const std::string& dos_path) const;          // a dangling link too
    void make_directory(const std::string& dos_path) const;  // with its parents
    void make_read_only(const std::string& dos_path) const;
    std::vector<std::string> list(const std::string& dos_directory) const;

    const std::string& root() const { return root_; }

private:
    DriveNames names_;
    std::string root_;
};

// The bytes of a host file, "" when it cannot be read.
std::string host_file_bytes(const std::string& path);

}  // namespace toolkit
