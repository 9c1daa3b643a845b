// A fresh temporary directory (the shared toolkit's temporary drive) to map drives on,
// with no DOS_DRIVE_ entries, no PWD and the working directory given back afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/posix/drives/dos_paths.h"
#include "support/temp_drive.h"

class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            std::string name = std::string("DOS_DRIVE_") + letter;
            if (const char* value = getenv(name.c_str())) saved_[name] = value;
            unsetenv(name.c_str());
        }
        if (const char* pwd = getenv("PWD")) saved_["PWD"] = pwd;
        unsetenv("PWD");
        base_ = drive_.root();
        posix::reload_drives();
    }

    void TearDown() override {
        std::filesystem::current_path(old_cwd_);
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            unsetenv((std::string("DOS_DRIVE_") + letter).c_str());
        unsetenv("PWD");
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
        posix::reload_drives();
    }

    // Host path of a place below the temporary directory.
    std::string host(const std::string& relative) const { return drive_.host(relative); }
    void make_dir(const std::string& relative) { drive_.make_directory(relative); }
    void make_file(const std::string& relative, const std::string& content = "",
                   mode_t mode = 0644) {
        drive_.write(relative, content);
        chmod(host(relative).c_str(), mode);
    }
    std::string contents(const std::string& relative) const { return drive_.read(relative); }
    bool present(const std::string& relative) const { return drive_.exists(relative); }
    // DOS_DRIVE_<letter> names the place; the drives are read again.
    void map_drive(char letter, const std::string& relative) {
        setenv((std::string("DOS_DRIVE_") + letter).c_str(), host(relative).c_str(), 1);
        posix::reload_drives();
    }
    // The working directory moves to the place; the drives are read again.
    void enter(const std::string& relative) {
        std::filesystem::current_path(host(relative));
        posix::reload_drives();
    }

    toolkit::TempDrive drive_{toolkit::DriveNames::exact, "tolva-posix"};
    std::string base_;

private:
    std::filesystem::path old_cwd_;
    std::map<std::string, std::string> saved_;
};
