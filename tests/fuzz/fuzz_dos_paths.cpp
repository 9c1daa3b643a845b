// DOS names on the host over arbitrary path bytes: resolve_dos_path on a small tree of
// two mapped drives, C and D, inside a temporary directory that also holds a file
// outside both.
//
// Properties: whatever the bytes ('..' at the root, long runs of '..', mixed separators,
// drive letters, blanks, high bytes), a resolved path and its parent lie inside the root
// of a mapped drive, hold no "." or ".." component, and an existing entry's real path
// is inside that root as well (the tree holds no symbolic link).
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/posix/drives/dos_paths.h"

namespace {

std::string base;
std::string roots[2];

void run(const std::string& command) {
    if (system(command.c_str()) != 0) abort();
}

void remove_tree() { run("rm -rf '" + base + "'"); }

bool inside(const std::string& root, const std::string& path) {
    return path == root || (path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

bool inside_a_root(const std::string& path) {
    return inside(roots[0], path) || inside(roots[1], path);
}

bool has_dot_component(const std::string& root, const std::string& path) {
    std::string rest = path.substr(root.size());
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        std::string component = rest.substr(start, end - start);
        if (component == "." || component == "..") return true;
        start = end + 1;
    }
    return false;
}

void check_inside(const std::string& path) {
    FUZZ_CHECK(inside_a_root(path));
    const std::string& root = inside(roots[0], path) ? roots[0] : roots[1];
    FUZZ_CHECK(!has_dot_component(root, path));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tolva-fuzz-paths-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    char real[PATH_MAX];
    if (realpath(pattern, real) == nullptr) abort();
    base = real;
    roots[0] = base + "/c";
    roots[1] = base + "/d";
    run("mkdir -p '" + roots[0] + "/NODE1/SUB' '" + roots[0] + "/QD/DISPLAY' '" + roots[1] +
        "/DATA'");
    run("touch '" + roots[0] + "/NODE1/DOOR.SYS' '" + roots[0] + "/QD/DISPLAY/QDNOD1.BBS' '" +
        roots[1] + "/DATA/FILE.TXT' '" + base + "/SECRET'");
    atexit(remove_tree);
    setenv("DOS_DRIVE_C", roots[0].c_str(), 1);
    setenv("DOS_DRIVE_D", roots[1].c_str(), 1);
    unsetenv("PWD");
    if (chdir((roots[0] + "/NODE1/SUB").c_str()) != 0) abort();
    posix::reload_drives();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string dos_path(reinterpret_cast<const char*>(data), size);
    dos_path = dos_path.c_str();  // the platform is handed NUL-terminated paths
    posix::HostPath path = posix::resolve_dos_path(dos_path.c_str());
    if (path.error != 0) return 0;
    check_inside(path.host);
    check_inside(path.parent);
    if (path.exists) {
        char real[PATH_MAX];
        FUZZ_CHECK(realpath(path.host, real) != nullptr);
        FUZZ_CHECK(inside_a_root(real));
    }
    return 0;
}
