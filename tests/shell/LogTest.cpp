#include "shell/Log.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

TEST(LogTest, AppendsOneLineACallIntoTheTraceLogFolderWhateverItsCase)
{
    const fs::path previous = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("bh_log_test_" + std::to_string(::getpid()));
    fs::create_directories(folder / "brackenhold");
    fs::current_path(folder);
    LOG("first %d", 1);
    LOG("second %.1f", 2.5);
    fs::current_path(previous);

    std::ifstream file(folder / "brackenhold" / "trace.log", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "\nfirst 1\nsecond 2.5");
    EXPECT_FALSE(fs::exists(folder / "Brackenhold")) << "no twin folder beside the existing one";
    fs::remove_all(folder);
}

TEST(LogTest, WritesNothingWhereThereIsNoBrackenholdFolder)
{
    const fs::path previous = fs::current_path();
    const fs::path folder = fs::temp_directory_path() / ("bh_log_none_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
    LOG("lost %d", 3);
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove_all(folder);
}
