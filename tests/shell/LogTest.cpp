/*
 * Checks where a LOG line ends up: in the trace log when its folder exists, otherwise on stderr or
 * in a capture list that takes the place of stderr. Echo sends a line there even when the file
 * took it. Both settings are global to the process, so the fixture switches them off before each
 * test and puts them back afterwards. The last test uses GlobalState instead, which captures lines
 * by itself.
 */
#include "shell/Log.h"

#include <gtest/gtest.h>

#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using bh_test::ReadBytes;
using bh_test::TempDir;

namespace {

// Neither echo nor capture, as the editor runs, for the length of one test.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each setter returns the value it replaces, which is what TearDown hands back.
        saved_echo = bh::LogSetEcho(false);
        saved_capture = bh::LogSetCapture(nullptr);
    }
    void TearDown() override
    {
        bh::LogSetEcho(saved_echo);
        bh::LogSetCapture(saved_capture);
    }

    bool saved_echo = false;
    std::vector<std::string>* saved_capture = nullptr;
};

}  // namespace

TEST_F(LogTest, AppendsOneLineACallIntoTheTraceLogFolderWhateverItsCase)
{
    TempDir dir;
    fs::create_directories("brackenhold");
    testing::internal::CaptureStderr();
    LOG("first %d", 1);
    LOG("second %.1f", 2.5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a written line is not repeated";
    // The line break comes before each line, so the file starts with one and has none at its end.
    // On stderr it comes after the text instead.
    EXPECT_EQ(ReadBytes("brackenhold/trace.log"), "\nfirst 1\nsecond 2.5");
    EXPECT_FALSE(fs::exists("Brackenhold")) << "no twin folder beside the existing one";
}

TEST_F(LogTest, ALineTheTraceLogCannotTakeGoesToStderr)
{
    TempDir dir;
    testing::internal::CaptureStderr();
    LOG("refused %s: %d", "walls.bhp", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "refused walls.bhp: 3\n");
    EXPECT_TRUE(fs::is_empty(dir.Path())) << "no folder or file made";

    // A folder in the way of the file: the same.
    fs::create_directories("Brackenhold/trace.log");
    testing::internal::CaptureStderr();
    LOG("again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "again\n");
}

TEST_F(LogTest, EchoRepeatsEveryLineAndACaptureTakesWhatStderrWouldGet)
{
    TempDir dir;
    fs::create_directories("Brackenhold");
    std::vector<std::string> lines;
    EXPECT_EQ(bh::LogSetCapture(&lines), nullptr);
    LOG("kept in the file only");
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(bh::LogSetEcho(true));
    testing::internal::CaptureStderr();
    LOG("both %d", 2);
    // With the folder gone the file refuses the next line. Echo is on as well, yet the line
    // reaches the capture once.
    fs::remove_all("Brackenhold");
    LOG("capture only");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the capture replaces stderr";
    EXPECT_EQ(lines, (std::vector<std::string>{"both 2", "capture only"}));
    EXPECT_EQ(bh::LogSetCapture(nullptr), &lines);
    EXPECT_TRUE(bh::LogSetEcho(false));
}

TEST(LogGlobalStateTest, EachTestReadsItsOwnLines)
{
    bh_test::GlobalState globals;
    TempDir dir;
    LOG("first");
    fs::create_directories("Brackenhold");
    LOG("second");
    EXPECT_EQ(globals.LogLines(), (std::vector<std::string>{"first", "second"}));
    // The first line came before the folder existed, so it is in the capture alone. The second is
    // in both places, which shows that the fixture captures written lines too.
    EXPECT_EQ(ReadBytes("Brackenhold/trace.log"), "\nsecond");
}
