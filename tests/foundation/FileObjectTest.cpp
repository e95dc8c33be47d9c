/*
 * Exercises FileObject on real files: reading by line and by block, writing, seeking, file times,
 * and lookup in archives registered as file libraries. The tests write their input with WriteBytes
 * or ArchiveBuilder, open it through FileObject under a name that often differs in case or slash,
 * and compare what comes back. ReadAll and Lines drain a whole file into values, so a test can
 * state its expectation as one comparison. AddFileLibrary is static and must run before the open
 * that is to find an entry, because the registration belongs to no single FileObject.
 */
#include "foundation/FileObject.h"

#include <gtest/gtest.h>

#include "foundation/support/ArchiveBuilder.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

using bh_test::ArchiveBuilder;
using bh_test::ReadBytes;
using bh_test::TempDir;
using bh_test::WriteBytes;

namespace {

class FileObjectTest : public bh_test::GlobalStateTest {
protected:
    // Failures come back as marker strings rather than as assertions, so the comparison in the
    // calling test prints which step failed: the open or a read shorter than GetFileSize.
    static std::string ReadAll(const char* path)
    {
        FileObject file(path, FO_Open);
        if (!file.IsValid()) return "<invalid>";
        std::string bytes(file.GetFileSize(), '\0');
        if (file.Read(bytes.data(), int(bytes.size())) != int(bytes.size())) return "<short>";
        return bytes;
    }

    // Every line of a file by ReadLine, each as returned with its length.
    static std::vector<std::pair<std::string, int>> Lines(const char* path, RLTruncateFlags flags, int maximum)
    {
        FileObject file(path, FO_Open);
        std::vector<std::pair<std::string, int>> lines;
        // The maximum counts characters without the closing zero, hence the extra byte. With a
        // maximum of 0 or less the buffer takes the class's own line size instead.
        std::vector<char> buffer(size_t(maximum > 0 ? maximum : FO_LINE_BUFFER_SIZE) + 1);
        // A length of 0 is an empty line and must keep the loop going; only a negative length ends
        // it. The text is built up to its first zero byte while the length is kept apart, so a
        // line holding a zero byte shows a length greater than its text.
        for (int length; (length = file.ReadLine(buffer.data(), flags, maximum)) >= 0;)
            lines.emplace_back(buffer.data(), length);
        return lines;
    }

    TempDir dir;
};

}  // namespace

TEST_F(FileObjectTest, ReadLineTruncatesAsItsFlagsSay)
{
    WriteBytes("t.txt", "  \t key = 1 \r\n");
    using Lines_ = std::vector<std::pair<std::string, int>>;
    // The line has 4 characters of leading white space, 7 of text and 3 at the end counting \r\n.
    // Cutting both sides leaves 7, cutting the end leaves 4 + 7 = 11, and cutting nothing leaves
    // all 14.
    EXPECT_EQ(Lines("t.txt", RLTF_TruncateAll, 100), (Lines_{{"key = 1", 7}}));
    EXPECT_EQ(Lines("t.txt", RLTF_TruncateEnd, 100), (Lines_{{"  \t key = 1", 11}}));
    EXPECT_EQ(Lines("t.txt", RLTF_TruncateNothing, 100), (Lines_{{"  \t key = 1 \r\n", 14}}));
    // A zero byte is no white space: it stays at the end of the line and counts in the length.
    WriteBytes("zero.txt", std::string("ab\0 \r\n", 6));
    EXPECT_EQ(Lines("zero.txt", RLTF_TruncateEnd, 100), (Lines_{{"ab", 3}}));
}

TEST_F(FileObjectTest, ReadLineReturnsALongLineInPiecesOfTheMaximum)
{
    WriteBytes("t.txt", "abcdefg\n");
    using Lines_ = std::vector<std::pair<std::string, int>>;
    // The first call stops after 4 characters and the next goes on at "efg\n". The line break
    // still fits into that second piece, so no extra empty line follows; with truncation it is cut
    // and the length drops from 4 to 3.
    EXPECT_EQ(Lines("t.txt", RLTF_TruncateEnd, 4), (Lines_{{"abcd", 4}, {"efg", 3}}));
    EXPECT_EQ(Lines("t.txt", RLTF_TruncateNothing, 4), (Lines_{{"abcd", 4}, {"efg\n", 4}}));
}

TEST_F(FileObjectTest, ReadLineGivesZeroForAnEmptyLineAndMinusOneOnlyAtTheEnd)
{
    // Covers an empty line, a line of only spaces that truncation empties, and a last line without
    // a line break, which must still be returned.
    WriteBytes("t.txt", "one\n\n  \nlast");
    using Lines_ = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(Lines("t.txt", RLTF_TruncateAll, 100), (Lines_{{"one", 3}, {"", 0}, {"", 0}, {"last", 4}}));
    WriteBytes("empty.txt", "");
    EXPECT_TRUE(Lines("empty.txt", RLTF_TruncateAll, 100).empty());
}

TEST_F(FileObjectTest, ReadLineCarriesLinesAcrossItsBufferRefills)
{
    std::string text;
    std::vector<std::pair<std::string, int>> expected;
    // Lengths vary with i % 97, so line ends fall at shifting offsets against the buffer size over
    // at least three buffers of text. The longest line, 5 letters, the digits and 96 fillers,
    // stays below the maximum of 200, so none is split.
    for (int i = 0; text.size() < 3 * size_t(FO_LINE_BUFFER_SIZE); ++i) {
        std::string line = "line " + std::to_string(i) + std::string(size_t(i % 97), 'x');
        text += line + "\r\n";
        expected.emplace_back(line, int(line.size()));
    }
    WriteBytes("long.txt", text);
    EXPECT_EQ(Lines("long.txt", RLTF_TruncateEnd, 200), expected);
}

TEST_F(FileObjectTest, EachOperationWorksOnlyForItsOpenMethod)
{
    WriteBytes("data.bin", "0123456789");
    FileObject reader("DATA.BIN", FO_Open);
    ASSERT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.Write("x", 1), 0);
    EXPECT_EQ(reader.GetFileSize(), 10u);
    // Four bytes before the end of 10 is position 6. The following read asks for 8 and gets the 4
    // that are left; a further read at the end gives 0, not an error value.
    EXPECT_EQ(reader.Seek(-4, FOPM_End), 6u);
    char buffer[8] = {};
    EXPECT_EQ(reader.Read(buffer, 8), 4);
    EXPECT_STREQ(buffer, "6789");
    EXPECT_EQ(reader.Read(buffer, 8), 0);
    // On a valid reader an unknown position method gives 0xFFFFFFFF, which differs from the 0 that
    // a writer or an invalid object answers.
    EXPECT_EQ(reader.Seek(0, FOPositionMethod(3)), 0xFFFFFFFFu);
    EXPECT_EQ(ReadBytes("data.bin"), "0123456789");

    FileObject writer("out.bin", FO_Create);
    ASSERT_TRUE(writer.IsValid());
    EXPECT_EQ(writer.Read(buffer, 4), 0);
    EXPECT_EQ(writer.Seek(0, FOPM_Start), 0u);
    char line[8];
    EXPECT_EQ(writer.ReadLine(line, RLTF_TruncateAll, 7), -1);
    EXPECT_EQ(writer.Write("abc", 3), 3);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadBytes("out.bin"), "abc");
}

TEST_F(FileObjectTest, AnInvalidObjectAnswersZeroToEverything)
{
    std::filesystem::create_directories("Maps");
    struct Case {
        const char* name;
        std::string path;
        FOOpenMethod method;
    };
    // Each case fails to open in another way. The 260 characters are the first length over the
    // limit, and "maps" reaches the folder although its case differs.
    const Case CASES[] = {
        {"missing file", "missing.bin", FO_Open},
        {"a folder opened as a file", "maps", FO_Open},
        {"created in a missing folder", "nowhere\\x.bin", FO_Create},
        {"a folder replaced by a file", "Maps", FO_Create},
        {"a path over 259 characters", std::string(260, 'a'), FO_Open},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        FileObject file(c.path.c_str(), c.method);
        char buffer[4];
        EXPECT_FALSE(file.IsValid());
        EXPECT_EQ(file.Read(buffer, 4), 0);
        EXPECT_EQ(file.Write("ab", 2), 0);
        EXPECT_EQ(file.Seek(1, FOPM_Start), 0u);
        EXPECT_EQ(file.GetFileSize(), 0u);
        // ReadLine is the exception among these answers: 0 would mean an empty line, and a loop
        // reading until a negative length would never end.
        EXPECT_EQ(file.ReadLine(buffer, RLTF_TruncateAll, 3), -1);
    }
    EXPECT_TRUE(std::filesystem::is_directory("Maps"));
}

TEST_F(FileObjectTest, CreatingWritesInsideAnExistingFolderAndKeepsTheOldFileUntilClosed)
{
    WriteBytes("Maps/Level.hxm", "old");
    {
        // The name must resolve to the existing Maps/Level.hxm despite its case. Until the object
        // is destroyed at the end of this block, the new bytes count in GetFileSize but the old
        // content stays under the real name.
        FileObject file("maps\\level.hxm", FO_Create);
        ASSERT_TRUE(file.IsValid());
        file.Write("newer", 5);
        EXPECT_EQ(file.GetFileSize(), 5u);
        EXPECT_EQ(ReadBytes("Maps/Level.hxm"), "old");
    }
    EXPECT_EQ(ReadBytes("Maps/Level.hxm"), "newer");
    std::vector<std::string> expected = {"Level.hxm"};
    // Exactly one name may remain: no second file in the other case and no leftover from the
    // writing.
    EXPECT_EQ(bh_test::FolderNames("Maps"), expected);
}

TEST_F(FileObjectTest, ALibraryCopyIsReadOnlyWhenPreferredOrWhenTheDiskHasNone)
{
    ArchiveBuilder()
        .Add("Textures", "plain.tga", "library plain")
        .Add("Textures", "preferred.tga", "library preferred", FLF_PREFER_LIBRARY)
        .WriteTo("Data/base.fs");
    WriteBytes("Textures/plain.tga", "disk plain");
    WriteBytes("Textures/preferred.tga", "disk preferred");
    FileObject::AddFileLibrary("Data\\base.fs", 0);
    EXPECT_EQ(ReadAll("Textures\\plain.tga"), "disk plain");
    EXPECT_EQ(ReadAll("Textures\\preferred.tga"), "library preferred");
    // With the disk copy gone, the same entry is now found in the library, here by a path with
    // another slash and another case.
    std::filesystem::remove("Textures/plain.tga");
    EXPECT_EQ(ReadAll("textures/PLAIN.tga"), "library plain");
    EXPECT_TRUE(FileObject::FileExists("TEXTURES\\plain.tga"));
    EXPECT_FALSE(FileObject::FileExists("Textures\\none.tga"));
}

TEST_F(FileObjectTest, ReadLineReadsLibraryFilesToo)
{
    std::string text = "#Section\n{\n\tCOMMAND = 1;\n}\n";
    ArchiveBuilder().AddPacked("Scripts", "a.mtl", text).WriteTo("Data/base.fs");
    FileObject::AddFileLibrary("Data\\base.fs", 0);
    using Lines_ = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(Lines("scripts\\a.mtl", RLTF_TruncateAll, 100),
              (Lines_{{"#Section", 8}, {"{", 1}, {"COMMAND = 1;", 12}, {"}", 1}}));
}

TEST_F(FileObjectTest, LibraryFilesHaveOneFixedWriteTimeAndDiskFilesTheirOwn)
{
    ArchiveBuilder().Add("", "a.txt", "abc").WriteTo("base.fs");
    WriteBytes("b.txt", "disk");
    std::filesystem::last_write_time("b.txt", std::filesystem::file_time_type::clock::now());
    FileObject::AddFileLibrary("base.fs", 0);
    for (int round = 0; round < 2; ++round) {
        FileObject file("a.txt", FO_Open);
        // Starting values of 1 prove that the zeros checked below were written by the call. The
        // second round shows that opening the entry again gives the same times.
        bh::FileTime created{1, 1}, accessed{1, 1}, written;
        file.GetFileTime(&created, &accessed, &written);
        EXPECT_EQ(created, bh::FileTime{});
        EXPECT_EQ(accessed, bh::FileTime{});
        EXPECT_EQ(written, (bh::FileTime{0x4444, 0x4444}));
    }
    FileObject disk("b.txt", FO_Open);
    bh::FileTime written;
    disk.GetFileTime(nullptr, nullptr, &written);
    EXPECT_GT(written.Value(), 116444736000000000ull);  // after 1970
}

TEST_F(FileObjectTest, UniqueHandleOfALibraryEntryStartsAtItsStoredBytes)
{
    // The four bytes of the first entry lie in the same archive, so a handle left at the start of
    // the archive or of its data would not yield BCDEFG.
    ArchiveBuilder().Add("", "first.bin", "AAAA").Add("", "second.bin", "BCDEFG").WriteTo("base.fs");
    FileObject::AddFileLibrary("base.fs", 0);
    FileObject file("second.bin", FO_OpenWithUniqueHandle);
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(file.GetFileSize(), 6u);
    char buffer[7] = {};
    EXPECT_EQ(file.Read(buffer, 6), 0);  // not FO_Open: the caller reads the handle itself
    ASSERT_NE(file.GetFileHandle(), nullptr);
    EXPECT_EQ(file.GetFileHandle()->Read(buffer, 6), 6);
    EXPECT_STREQ(buffer, "BCDEFG");
}

TEST_F(FileObjectTest, FileSoundExistsTriesTheOtherSoundEnding)
{
    WriteBytes("Sounds/door.mp3", "");
    WriteBytes("Sounds/bell.wav", "");
    struct Case {
        const char* path;
        bool exists;
        const char* after;
    };
    const Case CASES[] = {
        {"Sounds\\door.WAV", true, "Sounds\\door.mp3"},
        {"Sounds\\bell.mp3", true, "Sounds\\bell.wav"},
        {"Sounds\\bell.wav", true, "Sounds\\bell.wav"},
        {"Sounds\\none.wav", false, "Sounds\\none.mp3"},
        {"abc", false, "abc"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.path);
        char path[64];
        // FileSoundExists rewrites the ending in the caller's buffer, so it needs a writable copy.
        // The new ending stays even when neither file exists, as none.wav shows, while a path
        // without a sound ending is left alone.
        std::snprintf(path, sizeof path, "%s", c.path);
        EXPECT_EQ(FileObject::FileSoundExists(path), c.exists);
        EXPECT_STREQ(path, c.after);
    }
}
