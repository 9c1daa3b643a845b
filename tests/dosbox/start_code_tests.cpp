// The start-up code of the DOS programs, read from their bytes: the processor check comes
// first and it and the start-up failure report use only 8086 instructions, so that an
// 8086 or 80286 gets "Requires a 386 or later" instead of hanging (DOSBox cannot emulate
// such a processor, so objdump reads the code).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dosbox.h"

namespace {

constexpr unsigned load_offset = 0x100;  // a .COM's first byte

// Addresses of the start-up code's symbols, from the program's link map.
std::map<std::string, unsigned> start_symbols(const std::string& program) {
    std::ifstream map(std::string(BUILD_DIR) + "/dos/obj/" + program + ".map");
    std::map<std::string, unsigned> symbols;
    std::string line;
    std::smatch found;
    const std::regex symbol(
        " +0x([0-9a-f]+) +(_start|cpu_check|cpu_checked|start_failure|start_failure_end)$");
    while (std::getline(map, line))
        if (std::regex_search(line, found, symbol))
            symbols[found[2]] = static_cast<unsigned>(std::stoul(found[1], nullptr, 16));
    return symbols;
}

struct Instruction {
    unsigned address;  // as loaded
    std::vector<unsigned> bytes;
    std::string text;  // objdump's mnemonic and operands
};

// objdump's 8086 reading of the program's bytes from first up to end (load addresses).
std::vector<Instruction> disassemble(const std::string& program, unsigned first, unsigned end) {
    char command[512];
    snprintf(command, sizeof command,
             "objdump -D -b binary -m i8086 --adjust-vma=0x%x --start-address=0x%x "
             "--stop-address=0x%x '%s' 2>&1",
             load_offset, first, end, dosbox::program_path(program).c_str());
    std::vector<Instruction> code;
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr) return code;
    char buffer[512];
    const std::regex line("^ *([0-9a-f]+):\t([0-9a-f ]+)\t?(.*)$");
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string text(buffer);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        std::smatch found;
        if (!std::regex_match(text, found, line)) continue;
        unsigned address = static_cast<unsigned>(std::stoul(found[1], nullptr, 16));
        std::vector<unsigned> bytes;
        std::istringstream hex_bytes(found[2].str());
        unsigned byte;
        while (hex_bytes >> std::hex >> byte) bytes.push_back(byte);
        if (found[3].length() == 0 && !code.empty()) {  // a long instruction's second line
            for (unsigned byte : bytes) code.back().bytes.push_back(byte);
            continue;
        }
        code.push_back({address, bytes, found[3]});
    }
    pclose(pipe);
    return code;
}

// Why the instruction is not one of the 8086's, or "" when it is.
std::string not_8086(const Instruction& instruction) {
    size_t at = 0;
    const std::vector<unsigned>& bytes = instruction.bytes;
    // Segment, lock and repeat prefixes are the 8086's; 66h and 67h (operand and address
    // size) came with the 386, 64h and 65h (FS, GS) too.
    while (at < bytes.size() &&
           (bytes[at] == 0x26 || bytes[at] == 0x2E || bytes[at] == 0x36 || bytes[at] == 0x3E ||
            bytes[at] == 0xF0 || bytes[at] == 0xF2 || bytes[at] == 0xF3))
        ++at;
    if (at == bytes.size()) return "prefix without an instruction";
    unsigned opcode = bytes[at];
    if (opcode == 0x66 || opcode == 0x67) return "operand or address size prefix (386)";
    if (opcode == 0x64 || opcode == 0x65) return "FS or GS (386)";
    if (opcode == 0x0F) return "two-byte opcode (80286 and later)";
    if (opcode >= 0x60 && opcode <= 0x6F)
        return "PUSHA, BOUND, PUSH immediate, IMUL, INS, OUTS (80186)";
    if (opcode == 0xC0 || opcode == 0xC1) return "shift by an immediate count (80186)";
    if (opcode == 0xC8 || opcode == 0xC9) return "ENTER, LEAVE (80186)";
    if (instruction.text.find("(bad)") != std::string::npos) return "no instruction";
    return "";
}

// The target of a jump or call with an immediate target, or 0.
unsigned branch_target(const Instruction& instruction) {
    std::smatch found;
    static const std::regex branch("^(j[a-z]+|call|loop[a-z]*)\\s+0x([0-9a-f]+)");
    if (std::regex_search(instruction.text, found, branch))
        return static_cast<unsigned>(std::stoul(found[2], nullptr, 16));
    return 0;
}

class StartCode : public ::testing::TestWithParam<const char*> {};

TEST_P(StartCode, ChecksTheProcessorFirstInEightySixCode) {
    std::string log;
    ASSERT_TRUE(dosbox::programs_built(&log)) << log;
    std::map<std::string, unsigned> symbols = start_symbols(GetParam());
    for (const char* name :
         {"_start", "cpu_check", "cpu_checked", "start_failure", "start_failure_end"})
        ASSERT_EQ(symbols.count(name), 1u) << name << " missing from the link map";
    EXPECT_EQ(symbols["_start"], load_offset) << "the program starts at the start-up code";
    EXPECT_EQ(symbols["cpu_check"], load_offset) << "the check is the very first code";
    unsigned end = symbols["start_failure_end"];
    ASSERT_LT(symbols["start_failure"], end);
    ASSERT_LE(end, symbols["cpu_checked"]);

    std::vector<Instruction> code = disassemble(GetParam(), load_offset, end);
    ASSERT_GT(code.size(), 20u) << "objdump read no code";
    EXPECT_EQ(code.front().address, load_offset);
    bool reaches_the_386_code = false, reaches_the_failure = false;
    for (const Instruction& instruction : code) {
        EXPECT_EQ(not_8086(instruction), "")
            << std::hex << instruction.address << ": " << instruction.text;
        unsigned target = branch_target(instruction);
        if (target == 0) continue;
        reaches_the_386_code |= target == symbols["cpu_checked"];
        reaches_the_failure |= target == symbols["start_failure"];
        EXPECT_TRUE(target == symbols["cpu_checked"] || (target >= load_offset && target < end))
            << std::hex << instruction.address << ": " << instruction.text
            << " leaves the 8086 code before the check has passed";
    }
    EXPECT_TRUE(reaches_the_386_code) << "no branch on to the 386 code";
    EXPECT_TRUE(reaches_the_failure) << "no branch to the start-up failure";
    EXPECT_TRUE(code.back().text.rfind("ret", 0) == 0 || code.back().text.rfind("int", 0) == 0)
        << "the 8086 code ends with " << code.back().text;
}

INSTANTIATE_TEST_SUITE_P(Dos, StartCode, ::testing::Values("TOLVA.COM", "TOLVACFG.COM"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
