/*
 * Checks UChunkFile as both writer and reader of a container of named, numbered chunks that hold
 * byte arrays. A file is built with CreateChunk, WriteArray, CloseChunk and CloseChunkFile, in
 * that order, and read back by another object opened with CFM_Open. On disk a 25-byte header is
 * followed by the array data, a directory of names and chunk records, and last the four-byte
 * offset of that directory. A reader keeps a current chunk and a current array index, which
 * OpenChunk, OpenNextChunk and GetNextArray move.
 */
#include "foundation/UChunkFile.h"

#include <gtest/gtest.h>

#include "foundation/support/ArchiveBuilder.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using bh_test::ReadBytes;
using bh_test::TempDir;
using bh_test::U32;
using bh_test::WriteBytes;

namespace {

// These 21 bytes and the four-byte number after them make up the 25-byte header, so the first
// array lies at offset 25.
const std::string MAGIC = "<Tallowin Chunk File>";

class UChunkFileTest : public bh_test::GlobalStateTest {
protected:
    // Writes chunks given as (name, id, arrays) and destroys the writer.
    struct Chunk {
        const char* name;
        uint32_t id;
        // May be empty: the chunk then has no arrays but still gets its record in the directory.
        std::vector<std::string> arrays;
    };
    // The destructor would also complete the file, but calling CloseChunkFile gives a result that
    // can be checked. A failed assertion leaves this function and not the test that called it.
    static void Write(const char* path, const std::vector<Chunk>& chunks)
    {
        UChunkFile file(path, CFM_Create);
        ASSERT_TRUE(file.IsValid());
        for (const Chunk& c : chunks) {
            ASSERT_TRUE(file.CreateChunk(c.name, c.id));
            for (const std::string& a : c.arrays) file.WriteArray(a.data(), uint32_t(a.size()));
            ASSERT_TRUE(file.CloseChunk());
        }
        ASSERT_TRUE(file.CloseChunkFile());
    }

    // GoogleTest makes a new fixture object for each test, so no two tests share this directory
    // object.
    TempDir dir;
};

std::string NextArray(UChunkFile& file)
{
    std::string bytes(size_t(file.GetCurrentArrayLength()), '\0');
    if (!file.GetNextArray(bytes.data(), bytes.size())) return "<none>";
    return bytes;
}

}  // namespace

TEST_F(UChunkFileTest, AnEmptyFileIsTheHeaderAndAnEmptyDirectory)
{
    Write("empty.bhp", {});
    // After the header come the directory's mark, the size and count of the names, the size and
    // count of the records, all four zero, and the directory's offset 25: 25 + 6 * 4 = 49 bytes.
    std::string expected = MAGIC + U32(1) + U32(0xCDD44DDC) + U32(0) + U32(0) + U32(0) + U32(0) + U32(25);
    ASSERT_EQ(expected.size(), 49u);
    EXPECT_EQ(ReadBytes("empty.bhp"), expected);
    UChunkFile file("empty.bhp", CFM_Open);
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(file.GetChunkCount(), 0);
    EXPECT_EQ(file.GetTotalSize(), 49u);
    EXPECT_FALSE(file.OpenChunk("A", CHUNK_ANY_ID, COT_One));
    // Even the widest search, any name and any id, fails when there is no chunk.
    EXPECT_FALSE(file.OpenChunk(nullptr, CHUNK_ANY_ID, COT_Any));
}

TEST_F(UChunkFileTest, OneChunkIsLaidOutByteForByte)
{
    Write("one.bhp", {{"A", 7, {"WXYZ"}}});
    // The record's seven words are name index, id, type, data offset, array count, a zero and the
    // shared length. In all: 29 bytes of header and data, 14 for the names with their mark, size
    // and count, 36 for the record block and 4 for the offset make 83. The name is built with an
    // explicit length to keep its terminator.
    std::string expected = MAGIC + U32(1) + "WXYZ"                                      // header, the one array
                           + U32(0xCDD44DDC) + U32(2) + U32(1) + std::string("A\0", 2)  // names at T = 29
                           + U32(28) + U32(1)  // header block: 28 bytes, 1 record
                           + U32(0) + U32(7) + U32(0) + U32(25) + U32(1) + U32(0) + U32(4)  // type 0, length 4
                           + U32(29);
    ASSERT_EQ(expected.size(), 83u);
    EXPECT_EQ(ReadBytes("one.bhp"), expected);
}

TEST_F(UChunkFileTest, ChunkTypeFollowsTheArrayLengths)
{
    // Equal lengths are stored once, giving a record of 28 bytes. Unequal ones are listed one by
    // one, so "Mixed" takes 24 + 2 * 4 = 32. A chunk without arrays is stored like the equal kind,
    // with length 0 and the offset 49 where the data ends.
    Write("types.bhp", {{"Same", 1, {"aaaa", "bbbb", "cccc"}}, {"Mixed", 2, {"1234", "12345678"}}, {"None", 3, {}}});
    std::string bytes = ReadBytes("types.bhp");
    // Data: 12 + 12 bytes from 25, so T = 49; names "Same", "Mixed", "None" take 16 bytes.
    std::string directory = U32(0xCDD44DDC) + U32(16) + U32(3) + std::string("Same\0Mixed\0None\0", 16) +
                            U32(28 + 32 + 28) + U32(3) + U32(0) + U32(1) + U32(0) + U32(25) + U32(3) + U32(0) + U32(4) +
                            U32(1) + U32(2) + U32(0x01000000) + U32(37) + U32(2) + U32(0) + U32(4) + U32(8) + U32(2) +
                            U32(3) + U32(0) + U32(49) + U32(0) + U32(0) + U32(0) + U32(49);
    EXPECT_EQ(bytes, MAGIC + U32(1) + "aaaabbbbcccc" + "123412345678" + directory);

    UChunkFile file("types.bhp", CFM_Open);
    ASSERT_TRUE(file.OpenChunk("Mixed", CHUNK_ANY_ID, COT_One));
    EXPECT_EQ(file.GetArraysCountInChunk(), 2);
    EXPECT_EQ(NextArray(file), "1234");
    EXPECT_EQ(NextArray(file), "12345678");
    // This chunk lies before the one just read, so OpenChunk also has to find chunks behind the
    // current one. Its third array is at 25 + 2 * 4 = 33.
    ASSERT_TRUE(file.OpenChunk("Same", CHUNK_ANY_ID, COT_One));
    char third[4];
    ASSERT_TRUE(file.GetArray(2, third, sizeof third));  // at file_offset + 2 * 4
    EXPECT_EQ(std::string(third, 4), "cccc");
    ASSERT_TRUE(file.OpenChunk("None", CHUNK_ANY_ID, COT_One));
    EXPECT_EQ(file.GetArraysCountInChunk(), 0);
    EXPECT_FALSE(file.GetNextArray(third, sizeof third));
}

TEST_F(UChunkFileTest, NamesAreSharedAndFoundOnlyInTheSpellingFirstWritten)
{
    // The writer ignores case when it looks for a name already stored, so the second chunk refers
    // to "Path" and its own spelling never reaches the file.
    Write("names.bhp", {{"Path", 1, {"first"}}, {"path", 2, {"second"}}});
    UChunkFile file("names.bhp", CFM_Open);
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(ReadBytes("names.bhp").find("path"), std::string::npos);
    ASSERT_TRUE(file.OpenChunk("Path", CHUNK_ANY_ID, COT_SameName));
    EXPECT_STREQ(file.GetChunkName(), "Path");
    EXPECT_EQ(NextArray(file), "first");
    ASSERT_TRUE(file.OpenNextChunk());
    EXPECT_EQ(NextArray(file), "second");
    EXPECT_EQ(file.GetChunkID(), 2u);
    // The reader is stricter than the writer: it also compares the sum of the name's bytes, and
    // 'p' is 32 more than 'P'. The second chunk can thus be reached only through the first
    // spelling.
    EXPECT_FALSE(file.OpenChunk("path", CHUNK_ANY_ID, COT_SameName));
    EXPECT_FALSE(file.OpenChunk("PATH", CHUNK_ANY_ID, COT_SameName));
    EXPECT_EQ(file.GetChunkTypeCount("Path", CHUNK_ANY_ID), 2);
    EXPECT_EQ(file.GetChunkTypeCount("Path", 2), 1);
    // 5 bytes of "first" and 6 of "second".
    EXPECT_EQ(file.GetChunkTypeDataSize("Path", CHUNK_ANY_ID), 11);
}

TEST_F(UChunkFileTest, ACaseChangeThatKeepsTheByteSumStillMatches)
{
    // A lookup needs the same byte sum and the same name apart from case. "Ab" gives 65 + 98 = 163
    // and "aB" gives 97 + 66 = 163, while "ab" gives 195 and is refused.
    Write("sum.bhp", {{"Ab", 1, {"x"}}});
    UChunkFile file("sum.bhp", CFM_Open);
    EXPECT_TRUE(file.OpenChunk("aB", CHUNK_ANY_ID, COT_One));  // 'a' + 'B' == 'A' + 'b'
    EXPECT_FALSE(file.OpenChunk("ab", CHUNK_ANY_ID, COT_One));
    EXPECT_FALSE(file.OpenChunk("bA", CHUNK_ANY_ID, COT_One));  // same sum, not the same name
    // As signed values the bytes are -1 and 1, which add up to 0; unsigned they would give 256.
    // Changing this would alter the sum of any name with bytes above 0x7f.
    EXPECT_EQ(UChunkFile::FastSearchID("\xff\x01"), 0);         // bytes count as signed
}

TEST_F(UChunkFileTest, OpenNextChunkFollowsTheOpenType)
{
    Write("walk.bhp", {{"A", 1, {"a1"}}, {"B", 1, {"b1"}}, {"A", 2, {"a2"}}});
    UChunkFile file("walk.bhp", CFM_Open);
    struct Step {
        const char* name;
        uint32_t id;
        ChunkOpenType type;
        std::vector<std::string> expected;  // the first array of each chunk reached, in order
    };
    // One reader runs all the steps, so OpenChunk has to search from the first chunk again each
    // time: the third step needs chunk 1 after the second ended on the last. CHUNK_ANY_ID stays a
    // wildcard while walking on. With COT_Any the name picks just the starting point, so starting
    // at B goes on to a2.
    const Step STEPS[] = {
        {"A", CHUNK_ANY_ID, COT_SameName, {"a1", "a2"}},
        {"A", 2, COT_One, {"a2"}},
        {"A", 1, COT_SameNameAndID, {"a1"}},
        {"A", CHUNK_ANY_ID, COT_SameNameAndID, {"a1", "a2"}},
        {nullptr, CHUNK_ANY_ID, COT_Any, {"a1", "b1", "a2"}},
        {"B", CHUNK_ANY_ID, COT_Any, {"b1", "a2"}},
    };
    for (const Step& s : STEPS) {
        SCOPED_TRACE(std::string(s.name ? s.name : "null") + " " + std::to_string(s.type));
        std::vector<std::string> reached;
        // Opening a chunk puts the array index back at 0, which is why NextArray gives the first
        // array each time round.
        for (bool ok = file.OpenChunk(s.name, s.id, s.type); ok; ok = file.OpenNextChunk())
            reached.push_back(NextArray(file));
        EXPECT_EQ(reached, s.expected);
        if (s.type == COT_Any) {
            EXPECT_EQ(file.GetChunkName(), nullptr);  // walked past the last: no current chunk
        } else {
            EXPECT_NE(file.GetChunkName(), nullptr);  // the name modes keep the last chunk found
        }
    }
    ASSERT_TRUE(file.OpenChunk("A", CHUNK_ANY_ID, COT_One));
    EXPECT_EQ(file.GetChunkID(), 1u);
    EXPECT_TRUE(file.CloseChunk());
    // With no chunk open the count is 0 and even index 0 is refused.
    EXPECT_EQ(file.GetArraysCountInChunk(), 0);
    EXPECT_FALSE(file.GetArray(0, nullptr, 0));
}

TEST_F(UChunkFileTest, ArrayReadsRefuseBadIndicesAndBuffersTooSmall)
{
    Write("arrays.bhp", {{"C", 0, {"12345678", "", "xy"}}});
    UChunkFile file("arrays.bhp", CFM_Open);
    ASSERT_TRUE(file.OpenChunk("C", CHUNK_ANY_ID, COT_One));
    char buffer[16] = {};
    EXPECT_FALSE(file.GetNextArray(buffer, 7));  // 8 bytes do not fit in 7
    EXPECT_EQ(file.GetCurrentArrayLength(), 8);  // the index did not move
    EXPECT_TRUE(file.GetNextArray(buffer, 8));
    EXPECT_TRUE(file.GetNextArray(nullptr, 0));  // the empty array
    EXPECT_TRUE(file.GetNextArray(buffer, sizeof buffer));
    // The index has passed the last array, so a large enough buffer no longer helps.
    EXPECT_FALSE(file.GetNextArray(buffer, sizeof buffer));
    EXPECT_FALSE(file.GetArray(-1, buffer, sizeof buffer));
    EXPECT_FALSE(file.GetArray(3, buffer, sizeof buffer));
    EXPECT_EQ(file.GetArrayLength(3), 0);
    EXPECT_EQ(file.GetArrayLength(-1), 0);
    // Starts at a value no array can have, to show whether the call writes it. A bad index leaves
    // it alone and an empty array sets it to 0; both return null, so the length is what tells them
    // apart.
    int length = -5;
    EXPECT_EQ(file.GetArrayAlloc(3, &length), nullptr);
    EXPECT_EQ(length, -5);
    EXPECT_EQ(file.GetArrayAlloc(1, &length), nullptr);
    EXPECT_EQ(length, 0);
    auto bytes = file.GetArrayAlloc(0, &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), size_t(length)), "12345678");
}

TEST_F(UChunkFileTest, ArraysReadInAnyOrderHoldWhatWasWritten)
{
    // Arrays of different lengths in two chunks; reading walks on from the array read last, so every order
    // of reads must land on the right bytes: forwards, backwards, at random and after a change of chunk.
    std::mt19937 random(7);
    std::vector<Chunk> chunks = {{"A", 1, {}}, {"B", 2, {}}};
    for (Chunk& c : chunks)
        for (int i = 0; i < 40; ++i) {
            // 0 to 8 letters follow the index and colon, so lengths vary and offsets cannot be had
            // by multiplying. The index in front makes the arrays of a chunk differ, so reading a
            // neighbour shows up.
            std::string bytes(random() % 9, '\0');
            for (char& b : bytes) b = char('a' + random() % 26);
            c.arrays.push_back(std::to_string(i) + ":" + bytes);
        }
    Write("order.bhp", chunks);
    UChunkFile file("order.bhp", CFM_Open);
    auto read = [&](int index) {
        std::string bytes(size_t(file.GetArrayLength(index)), '\0');
        // Written arrays begin with a digit, so "<failed>" cannot be mistaken for one.
        return file.GetArray(index, bytes.data(), bytes.size()) ? bytes : "<failed>";
    };
    std::vector<int> order(40);
    std::iota(order.begin(), order.end(), 0);
    std::vector<int> backwards(order.rbegin(), order.rend()), shuffled = order;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // The forward order comes twice, the second time after the shuffled walk has left the reader
    // at an arbitrary array.
    for (const std::vector<int>* sequence : {&order, &backwards, &shuffled, &order})
        for (const Chunk& c : chunks) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(file.OpenChunk(c.name, c.id, COT_One));
            for (int i : *sequence) ASSERT_EQ(read(i), c.arrays[size_t(i)]) << "array " << i;
        }
    // Reopening has to bring GetNextArray back to array 0, whatever index GetArray read last.
    ASSERT_TRUE(file.OpenChunk("A", 1, COT_One));
    for (int i = 0; i < 40; ++i) ASSERT_EQ(NextArray(file), chunks[0].arrays[size_t(i)]) << "array " << i;
    ASSERT_TRUE(file.OpenChunk("B", 2, COT_One));
    EXPECT_EQ(read(39), chunks[1].arrays[39]);
    // A position remembered for array 39 of B would lead to the wrong bytes in A, so it must not
    // outlive the change of chunk. Reading array 0 next goes back from the far end.
    ASSERT_TRUE(file.OpenChunk("A", 1, COT_One));
    EXPECT_EQ(read(39), chunks[0].arrays[39]);  // the same index in another chunk
    EXPECT_EQ(read(0), chunks[0].arrays[0]);
}

TEST_F(UChunkFileTest, DestroyingAWriterCompletesTheFileWithItsOpenChunk)
{
    {
        // Neither CloseChunk nor CloseChunkFile is called. The end of the block destroys the
        // writer, and that has to finish the file before the reader opens it.
        UChunkFile file("open.bhp", CFM_Create);
        file.CreateChunk("Open", 5);
        file.WriteString("text");
    }
    UChunkFile file("open.bhp", CFM_Open);
    ASSERT_TRUE(file.IsValid());
    ASSERT_TRUE(file.OpenChunk("Open", 5, COT_One));
    // WriteString stores the terminator too, so "text" comes back as 5 bytes.
    EXPECT_EQ(NextArray(file), std::string("text", 5));
}

TEST_F(UChunkFileTest, CloseChunkFileWritesAnOpenChunkBeforeTheDirectoryAndNothingAfterIt)
{
    // The writer is still alive when the reader opens the file, so everything must be on disk once
    // CloseChunkFile returns. After that a second close and a new chunk are refused, and the count
    // of 1 shows that "After" left no trace.
    UChunkFile writer("late.bhp", CFM_Create);
    writer.CreateChunk("Late", 1);
    writer.WriteArray("abc", 3);
    EXPECT_TRUE(writer.CloseChunkFile());
    EXPECT_FALSE(writer.CloseChunkFile());
    EXPECT_FALSE(writer.CreateChunk("After", 2));
    UChunkFile file("late.bhp", CFM_Open);
    ASSERT_TRUE(file.OpenChunk("Late", 1, COT_One));
    EXPECT_EQ(NextArray(file), "abc");
    EXPECT_EQ(file.GetChunkCount(), 1);
}

TEST_F(UChunkFileTest, AHardClosedWriterKeepsThePreviousFile)
{
    Write("keep.bhp", {{"Old", 1, {"old"}}});
    std::string before = ReadBytes("keep.bhp");
    {
        // The replacement already has a finished chunk when HardCloseFile gives it up; without
        // that call the destructor would complete it in place of the old file. The bytes are
        // compared after the block, so the destructor has run as well and must have written
        // nothing.
        UChunkFile writer("keep.bhp", CFM_Create);
        writer.CreateChunk("New", 1);
        writer.WriteArray("new", 3);
        writer.CloseChunk();
        writer.HardCloseFile();
        EXPECT_FALSE(writer.IsValid());
        EXPECT_STREQ(writer.GetFilename(), "");
    }
    EXPECT_EQ(ReadBytes("keep.bhp"), before);
}

TEST_F(UChunkFileTest, ReadsAChunkFileFromALibrary)
{
    Write("inside.bhp", {{"A", 1, {"from the library"}}});
    // No loose maps\X.bhp exists, so the chunk file has to come from the archive, under another
    // case. It is packed there, so jumping to the directory at its end has to work on packed data
    // too.
    bh_test::ArchiveBuilder().AddPacked("Maps", "x.bhp", ReadBytes("inside.bhp")).WriteTo("base.fs");
    FileObject::AddFileLibrary("base.fs", 0);
    UChunkFile file("maps\\X.bhp", CFM_Open);
    ASSERT_TRUE(file.IsValid());
    ASSERT_TRUE(file.OpenChunk("A", 1, COT_One));
    EXPECT_EQ(NextArray(file), "from the library");
}

TEST_F(UChunkFileTest, RefusesDamagedFiles)
{
    const char* FILES[] = {
        "too_short.bhp",
        "magic_wrong.bhp",
        "trailer_past_end.bhp",
        "trailer_inside_header.bhp",
        "directory_magic_wrong.bhp",
        "name_count_over_block.bhp",
        "name_block_past_end.bhp",
        "names_missing_terminator.bhp",
        "header_count_too_large.bhp",
        "header_block_past_end.bhp",
        "chunk_type_2.bhp",
        "name_index_out_of_range.bhp",
        "array_past_directory.bhp",
        "type0_count_times_length_overflows.bhp",
        "type1_lengths_past_block.bhp",
        "file_offset_inside_header.bhp",
        "type0_count_beyond_int.bhp",
    };
    for (const char* name : FILES) {
        SCOPED_TRACE(name);
        std::string path = std::string(BH_FIXTURE_DIR) + "/foundation/UChunkFile/" + name;
        // A file that does not exist is invalid as well, as the end of this test shows, so a lost
        // fixture would otherwise pass as a refused one.
        ASSERT_TRUE(std::filesystem::exists(path));
        UChunkFile file(path.c_str(), CFM_Open);
        EXPECT_FALSE(file.IsValid());
        // A refused file must leave no partly read directory behind: nothing is counted and the
        // widest search finds nothing.
        EXPECT_EQ(file.GetChunkCount(), 0);
        EXPECT_FALSE(file.OpenChunk(nullptr, CHUNK_ANY_ID, COT_Any));
    }
    UChunkFile missing("missing.bhp", CFM_Open);
    EXPECT_FALSE(missing.IsValid());
}
