#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // The editor runs with the user's locale; files must mean the same under a comma decimal point.
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
