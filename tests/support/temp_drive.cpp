// A temporary host directory that stands for a DOS drive (see temp_drive.h).
#include "support/temp_drive.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace toolkit {

namespace {

// Compares without regard to case, byte by byte. The casts are needed because toupper accepts only
// unsigned char values and EOF, and a plain char can be negative.
bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// One name of a DOS path below at: the entry of that name in any case, else the name
// in upper case.
fs::path dos_step(const fs::path& at, const std::string& name) {
    // With an error code the directory calls don't throw, so a directory that is missing or can't
    // be opened falls through to the upper-case name.
    std::error_code error;
    if (fs::is_directory(at, error))
        for (const auto& entry : fs::directory_iterator(at, error))
            if (same_name(entry.path().filename().string(), name)) return entry.path();
    return at / upper(name);
}

std::string dos_host_path(const std::string& root, const std::string& dos_path) {
    fs::path at = root;
    std::string name;
    // The added backslash ends the last name, so it is resolved like the others. Empty names are
    // skipped, so leading and doubled separators don't matter: with a directory Sub and no a.txt
    // in it, "\sub\\a.txt" gives Sub/A.TXT below the root.
    for (char c : dos_path + '\\') {
        if (c != '\\' && c != '/') {
            name += c;
        } else if (!name.empty()) {
            at = dos_step(at, name);
            name.clear();
        }
    }
    return at.string();
}

// Directories get their owner's rights back, so that everything below can be removed.
void make_removable(const fs::path& path) {
    std::error_code error;
    // Looks at the link itself, so a symbolic link to a directory is not followed and nothing
    // outside the drive has its rights changed.
    if (!fs::is_directory(fs::symlink_status(path, error))) return;
    // Before the listing, which needs these rights itself.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    for (const auto& entry : fs::directory_iterator(path, error)) make_removable(entry.path());
}

}  // namespace

std::string host_file_bytes(const std::string& path) {
    // A file that can't be opened gives an empty string, the same as an empty file.
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TempDrive::TempDrive(DriveNames names, const std::string& prefix) : names_(names) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    root_ = pattern;
}

TempDrive::~TempDrive() {
    // Being set is enough, even to an empty value, to leave the directory for inspection.
    if (getenv("TOLVA_KEEP_DRIVES") != nullptr) return;
    std::error_code ignored;
    make_removable(root_);
    fs::remove_all(root_, ignored);
}

std::string TempDrive::host(const std::string& dos_path) const {
    if (names_ == DriveNames::dos) return dos_host_path(root_, dos_path);
    return dos_path.empty() ? root_ : root_ + "/" + dos_path;
}

void TempDrive::write(const std::string& dos_path, const std::string& bytes) const {
    // Replaces earlier contents. The directory must already exist, as only make_directory creates
    // any.
    std::ofstream file(host(dos_path), std::ios::binary | std::ios::trunc);
    file << bytes;
}

std::string TempDrive::read(const std::string& dos_path) const {
    return host_file_bytes(host(dos_path));
}

bool TempDrive::exists(const std::string& dos_path) const {
    struct stat info;
    // lstat doesn't follow links, so a link whose target is gone still counts as existing.
    return lstat(host(dos_path).c_str(), &info) == 0;
}

void TempDrive::make_directory(const std::string& dos_path) const {
    fs::create_directories(host(dos_path));
}

void TempDrive::make_read_only(const std::string& dos_path) const {
    chmod(host(dos_path).c_str(), 0444);
}

std::vector<std::string> TempDrive::list(const std::string& dos_directory) const {
    std::vector<std::string> names;
    std::error_code error;
    // Host names in the order the file system gives them, which is not sorted; a missing directory
    // gives an empty list.
    for (const auto& entry : fs::directory_iterator(host(dos_directory), error))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace toolkit
