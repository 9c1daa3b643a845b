// How the installed programs are linked: static executables that need no dynamic loader
// or shared library, unless the build asks for dynamic ones (TOLVA_STATIC=OFF); on musl
// unless the build asks for the system's C library (TOLVA_MUSL=OFF); never with a C++
// library.
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/drive.h"

namespace {

// The types of the program headers of a 64-bit ELF file; empty when it is none.
std::vector<uint32_t> segment_types(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    std::vector<uint32_t> types;
    if (!file || header.e_ident[EI_CLASS] != ELFCLASS64) return types;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        file.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
        file.read(reinterpret_cast<char*>(&segment), sizeof segment);
        if (file) types.push_back(segment.p_type);
    }
    return types;
}

bool has(const std::vector<uint32_t>& types, uint32_t type) {
    for (uint32_t each : types)
        if (each == type) return true;
    return false;
}

class Linking : public ::testing::TestWithParam<const char*> {};

TEST_P(Linking, TheProgramNeedsNoLoaderWhenStatic) {
    std::vector<uint32_t> types = segment_types(toolkit::build_path(GetParam()));
    ASSERT_TRUE(has(types, PT_LOAD));
    EXPECT_EQ(has(types, PT_INTERP), !TOLVA_STATIC_PROGRAMS);
    EXPECT_EQ(has(types, PT_DYNAMIC), !TOLVA_STATIC_PROGRAMS);
}

// The bytes of a file; empty when it cannot be read.
std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_P(Linking, TheProgramCarriesNoCppLibrary) {
    std::string bytes = file_bytes(toolkit::build_path(GetParam()));
    ASSERT_FALSE(bytes.empty());
    // Names that the C++ library's code or a link against it leaves in a program: its
    // shared library, the exception personality, the std namespace's mangled names.
    for (const char* trace : {"libstdc++", "__gxx_personality", "_ZNSt", "_ZSt", "__cxa_throw"})
        EXPECT_EQ(bytes.find(trace), std::string::npos) << trace;
}

TEST_P(Linking, TheProgramIsOnTheCLibraryTheBuildNames) {
    std::string bytes = file_bytes(toolkit::build_path(GetParam()));
    ASSERT_FALSE(bytes.empty());
    // glibc names itself in its version strings and tunables; musl leaves no such name.
    bool on_glibc =
        bytes.find("GLIBC") != std::string::npos || bytes.find("glibc") != std::string::npos;
    EXPECT_EQ(on_glibc, !TOLVA_MUSL_PROGRAMS);
}

INSTANTIATE_TEST_SUITE_P(Programs, Linking, ::testing::Values("tolva", "tolvacfg", "doscmd"));

}  // namespace
