// The scripted test platform, system side: DOS version, environment, clock, standard
// handles, Ctrl-C checking, memory, load-and-execute and the program's exit.
// fake_files, fake_screen and fake_keys script the other services.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace fake {

// Every fake back to a fresh machine: DOS 5.00, empty environment, console on both
// standard handles, clock at 12:00:00.00, no files, an 80x25 colour screen, no keys.
// Each part's reset is called from here.
void reset_machine();
void reset_system();

void set_dos_version(uint16_t major_minor);
void set_environment(const std::vector<std::string>& entries);
void set_time(pc::TimeOfDay time);
void set_device_info(uint16_t handle, uint16_t info);
void redirect_input(bool redirected);   // handle 0 a file instead of the console
void redirect_output(bool redirected);  // handle 1 a file instead of the console

// Standard output: every byte of direct console output and of writes to handle 1, in order.
std::string& standard_output();
// Every byte written to handle 2.
std::string& standard_error();
// The host the platform answers as (DOS on a fresh machine): on Linux a lone LF ends a
// text line, the host's texts end lines with LF and programs are named in lower case.
// The host's usage lines are markers ("synopsis of @", "naming", "  entry", "  option",
// "closing of @") on both; report_wrong_arguments writes "wrong argument for NAME\n" to
// standard error.
enum class Host { dos, linux_host };
void set_host(Host host);
void set_command_request(pc::CommandRequest request);
// The program's arguments (program_argument); '/' switches on DOS, long options on Linux.
// The host's lines after a wrong argument: "retry of @".
void set_arguments(const std::vector<std::string>& arguments);
// direct_host_hints records every path it is given and answers with this DOS error.
void set_host_hints_result(uint16_t dos_error);
const std::vector<std::string>& host_hint_files();
// Standard input bytes that reads of handle 0 return (when redirected).
void set_standard_input(const std::string& bytes);
// The handle side of fake_files forwards handles 0 to 2 here.
pc::DosResult standard_read(uint16_t handle, void* buffer, uint16_t count);
pc::DosResult standard_write(uint16_t handle, const void* buffer, uint16_t count);

bool break_checking_now();
bool handlers_taken();
int keys_waited_at_end();  // calls of flush_type_ahead_and_wait_key
int type_ahead_flushes();  // calls of flush_type_ahead

// Load and execute: every call recorded; the result and an action standing for the child.
struct Execution {
    std::string program;
    std::string tail;     // the command tail, count byte to CR
    bool break_checking;  // Ctrl-C checking while the child ran
    bool handlers_taken;  // the layer's handlers in place while the child ran
};
std::vector<Execution>& executions();
void set_execute_result(uint16_t dos_error);
void set_child(std::function<void()> child);
void set_memory_results(uint16_t lend_error, uint16_t take_back_error);
void set_grow_memory_result(uint16_t dos_error);  // the resize at start
// The in_use_end of every lend of memory, as offsets into the string space's memory.
std::vector<long> lent_above();
// Bytes of memory the string space is given at start (160 KiB on a fresh machine).
void set_string_space_size(uint32_t bytes);

// Runs a program body that ends through the exit service; returns the exit code, or -1
// when the body returned without exiting.
int run_program(const std::function<void()>& body);

}  // namespace fake
