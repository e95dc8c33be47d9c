#include <gtest/gtest.h>

#include "shell/Log.h"
#include "support/TempDir.h"

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    // The editor runs with the user's locale; files must mean the same under a comma decimal point.
    std::setlocale(LC_ALL, "");
    // No test reads or writes the user's settings, whatever it sets up itself.
    bh_test::TempDir config(false);
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    // A refused input is seen in the test output even where no trace log folder exists.
    bh::LogSetEcho(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
