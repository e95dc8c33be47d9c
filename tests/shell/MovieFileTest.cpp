// The movie file: its bytes against a layout written out here, the round trip through clearing and loading,
// paths of vanished objects, loading onto the one selected object, refused and damaged files leaving the
// scene as it was, and the movie commands with their dialogs and messages.

#include "foundation/UChunkFile.h"
#include "platform/FileDialog.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/MovieFile.h"
#include "shell/support/MovieFixture.h"
#include "support/ChunkList.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace shelltest {
namespace {

using bh_test::Bytes;
using bh_test::F32s;
using bh_test::U32;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string, not an error.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MovieFileTest : public MovieTest {
protected:
    // The arrays of one stored key: position, trigger id, then the ten values in their stored order.
    static std::vector<Bytes> KeyArrays(const _D3DVECTOR& p, float delay, float speed, float fov)
    {
        // Each key takes twelve arrays, two here and ten below. Tests that index into a chunk or
        // cut it short count on this number.
        std::vector<Bytes> a = {F32s({p.x, p.y, p.z}), U32(0xFFFFFFFF)};
        const float values[10] = {delay, speed, 0, 0, 0, 0, 0, 0, fov, 1.0f};
        // The float's bits are stored as they are, so the comparison is exact, with no rounding or
        // tolerance.
        for (float v : values) a.push_back(U32(std::bit_cast<uint32_t>(v)));
        return a;
    }
    // Counts keys by entity type over the whole world and not through the paths. A key that was
    // dropped from its path but not deleted still counts, which is how leftovers show up.
    size_t KeyCount() const
    {
        size_t n = 0;
        for (int i = 0; i < world->entity_count; i++) {
            const char* t = world->entity[i]->GetTypeStr();
            n += t && (std::string(t) == "PATH_POINT_POS" || std::string(t) == "PATH_POINT_TGT");
        }
        return n;
    }
    void AnswerFileDialog(const std::string& path)
    {
        // The path is captured by value because the handler runs later, when the command opens its
        // dialog. The cast requires that the dialog this answer goes to is a file dialog.
        host.QueueDialogAnswer(IDOK, [path](DialogModel& m) { static_cast<FileDialogModel&>(m).path = path; });
    }
    ScriptedDialogHost host;
};

TEST_F(MovieFileTest, SavedMovieHoldsGeneralThenOnePathChunkPerObjectWithKeys)
{
    Brush* brush = AddBoxBrush(BRUSH_BOX, 0.0f);
    Entity* plain = AddFromTemplate("light", {5, 5, 5});
    Entity* camera = AddFromTemplate("light", {9, 9, 9});
    Entity* k0 = AddKey(brush, false, {0, 0, 0});
    Entity* k1 = AddKey(brush, false, {100, 0, 0});
    // Only the second key gets values of its own. The others show what is written for untouched
    // keys: zero delay and speed, and a fov of 90.
    SetFloat(k1, "speed", 50.0f);
    SetFloat(k1, "delay", 1.5f);
    Entity* t0 = AddKey(brush, true, {0, 64, 0});
    Entity* c0 = AddKey(camera, false, {-8, 2, 4});
    (void)k0, (void)t0, (void)plain;
    ASSERT_EQ(c->SaveMovie("first.mvi"), 0);

    std::vector<bh_test::Chunk> chunks = bh_test::ReadChunks("first.mvi");
    ASSERT_EQ(chunks.size(), 3u) << "General, the brush's path, the camera's path; no chunk for the others";
    EXPECT_EQ(chunks[0].name, "General");
    EXPECT_EQ(chunks[0].id, 0xFFFFFFFFu);
    ASSERT_EQ(chunks[0].arrays.size(), 2u);
    EXPECT_EQ(chunks[0].arrays[0], (Bytes{'M', 'I', 'N', 'A'}));
    // The version is stored low byte first, so these four bytes read as 0x00010000.
    EXPECT_EQ(chunks[0].arrays[1], (Bytes{0x00, 0x00, 0x01, 0x00}));

    // The owner's ID and the number of position keys come first, then the keys, then the number of
    // target keys and those keys. For this brush that makes 2 + 2 * 12 + 1 + 12 = 39 arrays.
    std::vector<Bytes> brush_arrays = {U32(brush->GetObjectID()), U32(2)};
    for (const auto& k : {KeyArrays({0, 0, 0}, 0, 0, 90), KeyArrays({100, 0, 0}, 1.5f, 50, 90)})
        brush_arrays.insert(brush_arrays.end(), k.begin(), k.end());
    brush_arrays.push_back(U32(1));
    for (const Bytes& a : KeyArrays({0, 64, 0}, 0, 0, 90)) brush_arrays.push_back(a);
    EXPECT_EQ(chunks[1].name, "Path");
    EXPECT_EQ(chunks[1].id, 0xFFFFFFFFu);
    EXPECT_EQ(chunks[1].arrays, brush_arrays);

    std::vector<Bytes> camera_arrays = {U32(camera->GetObjectID()), U32(1)};
    for (const Bytes& a : KeyArrays(c0->GetPosition(), 0, 0, 90)) camera_arrays.push_back(a);
    // The target count is written even when it is zero, so a path without target keys still ends
    // with a count.
    camera_arrays.push_back(U32(0));
    EXPECT_EQ(chunks[2].arrays, camera_arrays);

    // A scene without keys writes "General" alone.
    c->ClearAnimation(0xFFFFFFFF);
    ASSERT_EQ(c->SaveMovie("empty.mvi"), 0);
    chunks = bh_test::ReadChunks("empty.mvi");
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].name, "General");
}

TEST_F(MovieFileTest, ClearedPathsComeBackFromTheFileAndTheirOwnersAreSelected)
{
    Brush* brush = AddBoxBrush(BRUSH_BOX, 0.0f);
    Entity* camera = AddFromTemplate("light", {9, 9, 9});
    AddKey(brush, false, {0, 0, 0});
    Entity* k1 = AddKey(brush, false, {100, 20, -30});
    SetFloat(k1, "speed", 50.0f);
    SetFloat(k1, "fov", 60.0f);
    AddKey(brush, true, {0, 64, 0});
    AddKey(camera, true, {7, 8, 9});
    ASSERT_EQ(c->SaveMovie("round.mvi"), 0);
    // Taken while the keys exist: the camera and four keys make 5. The brush is not an entity, so
    // clearing the paths leaves 1, and loading must bring the number back to 5.
    const int scene_entities = world->entity_count;

    c->ClearAnimation(0xFFFFFFFF);
    EXPECT_EQ(KeyCount(), 0u);
    EXPECT_EQ(brush->GetPath()->GetCount(), 0);
    EXPECT_EQ(world->entity_count, scene_entities - 4);

    // Reset so that ES_SELECTED further down can only have been set by the load.
    c->editor_state = ES_NONE;
    ASSERT_EQ(c->LoadMovie("round.mvi"), 0);
    EXPECT_EQ(world->entity_count, scene_entities);
    ASSERT_EQ(brush->GetPath()->GetCount(), 2);
    ASSERT_EQ(brush->GetTargetPath()->GetCount(), 1);
    // A path holds object IDs, not pointers, so each key has to be looked up in the world. The
    // lookup gives null for an ID without an entity, hence the assertion before it is used.
    Entity* loaded = world->GetEntityFromID(brush->GetPath()->Get(1));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetPosition(), _D3DVECTOR(100, 20, -30));
    EXPECT_EQ(GetFloat(loaded, "speed"), 50.0f);
    EXPECT_EQ(GetFloat(loaded, "fov"), 60.0f);
    EXPECT_EQ(loaded->GetPathParent(), brush->GetObjectID());
    EXPECT_EQ(camera->GetTargetPath()->GetCount(), 1);
    // The owners, and only they, are selected, with the selection box around them.
    EXPECT_TRUE(brush->is_selected);
    EXPECT_EQ(world->brush_selection.GetItemCount(), 1);
    ASSERT_EQ(world->entity_selection.GetItemCount(), 1);
    EXPECT_EQ(world->entity[world->entity_selection.GetItem(0)], camera);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    EXPECT_TRUE(c->selection_box_active);
    EXPECT_EQ(frame->GetPaneText(7), "Brushes: 1   Entities: " + std::to_string(world->entity_count));
    // Saved again, the file is the same.
    ASSERT_EQ(c->SaveMovie("again.mvi"), 0);
    EXPECT_EQ(FileBytes("again.mvi").size(), FileBytes("round.mvi").size());
    EXPECT_EQ(bh_test::ReadChunks("again.mvi")[1].arrays.size(), bh_test::ReadChunks("round.mvi")[1].arrays.size());
}

TEST_F(MovieFileTest, LoadingWhileSelectedKeepsTheOwnersSelectedAndReplacesTheirOldKeys)
{
    Brush* brush = AddBoxBrush(BRUSH_BOX, 0.0f);
    AddKey(brush, false, {0, 0, 0});
    AddKey(brush, false, {10, 0, 0});
    ASSERT_EQ(c->SaveMovie("two.mvi"), 0);
    // Merging the file over the path it came from: the old two keys go, two new ones come.
    world->brush_selection.AddItem(0);
    // A selection lives in several places: the world's list, the object's flag, the editor state
    // and the selection box. The test sets all of them by hand so that the load starts from a
    // consistent selection.
    brush->is_selected = 1;
    c->editor_state = ES_SELECTED;
    c->selection_box_active = 1;
    ASSERT_EQ(c->LoadMovie("two.mvi"), 0);
    // Two and not four: the new keys come in and the replaced ones must leave the world, not
    // merely the path.
    EXPECT_EQ(KeyCount(), 2u) << "the keys the loaded path replaced are deleted";
    EXPECT_EQ(brush->GetPath()->GetCount(), 2);
    EXPECT_TRUE(brush->is_selected) << "leaving the selection state must not drop the loaded owner";
    EXPECT_EQ(world->brush_selection.GetItemCount(), 1);
}

TEST_F(MovieFileTest, PathOfAVanishedObjectGoesToADummyBesideItsFirstKey)
{
    using bh_test::Chunk;
    std::vector<Chunk> chunks = {{"General", 0xFFFFFFFF, {U32(MOVIE_SIGNATURE), U32(MOVIE_VERSION)}}};
    // The chunk is written by hand because it needs an owner ID, 4242, that no object in this
    // empty scene has.
    Chunk path{"Path", 0xFFFFFFFF, {U32(4242), U32(2)}};
    for (const auto& k : {KeyArrays({10, 20, 30}, 0, 0, 90), KeyArrays({50, 20, 30}, 0, 0, 90)})
        path.arrays.insert(path.arrays.end(), k.begin(), k.end());
    path.arrays.push_back(U32(0));
    chunks.push_back(path);
    bh_test::WriteChunks("lost.mvi", chunks);

    ASSERT_EQ(c->LoadMovie("lost.mvi"), 0);
    // The dummy and its two keys. The dummy is made first, which is why it is found at index 0.
    ASSERT_EQ(world->entity_count, 3);
    Entity* dummy = world->entity[0];
    EXPECT_STREQ(dummy->GetTypeStr(), "DUMMY");
    // The dummy stands 20 units from the first key on every axis: (10, 20, 30) becomes (30, 40,
    // 50).
    EXPECT_EQ(dummy->GetPosition(), _D3DVECTOR(30, 40, 50));
    ASSERT_EQ(dummy->GetPath()->GetCount(), 2);
    EXPECT_EQ(world->GetEntityFromID(dummy->GetPath()->Get(1))->GetPosition(), _D3DVECTOR(50, 20, 30));
    ASSERT_EQ(world->entity_selection.GetItemCount(), 1);
    EXPECT_EQ(world->entity_selection.GetItem(0), 0) << "the dummy is the one selected";

    // Without a "dummy" template such a path is left out, nothing else changes.
    c->ClearAnimation(0xFFFFFFFF);
    world->DeleteEntity(0);
    // This parser lives on the stack, so the controller must get the fixture's parser back before
    // the test returns. The checks in between are EXPECTs, which do not return early, so the line
    // that restores it is reached.
    EntityParser bare;
    c->entity_parser = &bare;
    EXPECT_EQ(c->LoadMovie("lost.mvi"), 0);
    EXPECT_EQ(world->entity_count, 0);
    c->entity_parser = parser.get();
}

TEST_F(MovieFileTest, RefusedAndDamagedFilesLeaveTheSceneAsItWas)
{
    Brush* brush = AddBoxBrush(BRUSH_BOX, 0.0f);
    Entity* other = AddFromTemplate("light", {1, 1, 1});
    AddKey(brush, false, {0, 0, 0});
    AddKey(brush, false, {10, 0, 0});
    AddKey(other, false, {0, 5, 0});
    AddKey(other, false, {0, 9, 0});
    // The good file holds General, then the brush's path, then the light's path. Most of the cases
    // below damage a copy of it, so one case does not carry over into the next.
    ASSERT_EQ(c->SaveMovie("good.mvi"), 0);
    std::vector<bh_test::Chunk> good = bh_test::ReadChunks("good.mvi");
    ASSERT_EQ(good.size(), 3u);

    struct Case {
        const char* name;
        int result;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"no such file", -1, [] {}},
        {"not a chunk file", -1, [] { std::ofstream("bad.mvi") << "plain text, no chunks"; }},
        {"no General chunk", -1, [&] { bh_test::WriteChunks("bad.mvi", {good[1]}); }},
        {"another signature", -2,
         [&] {
             auto g = good;
             g[0].arrays[0] = U32(0x12345678);
             bh_test::WriteChunks("bad.mvi", g);
         }},
        {"a signature of three bytes", -2,
         [&] {
             auto g = good;
             g[0].arrays[0] = Bytes{'M', 'I', 'N'};
             bh_test::WriteChunks("bad.mvi", g);
         }},
        {"the second path cut short", -1,
         [&] {
             auto g = good;
             // This path has 2 + 2 * 12 + 1 = 27 arrays. Dropping three removes the target count
             // and the last two values of the second key, so the damage comes after one whole path
             // and one whole key.
             g[2].arrays.resize(g[2].arrays.size() - 3);
             bh_test::WriteChunks("bad.mvi", g);
         }},
        {"a key position that is not a number", -1,
         [&] {
             auto g = good;
             // Arrays 0 and 1 are the owner and the key count, so array 2 is the position of the
             // first key.
             g[2].arrays[2] = F32s({std::numeric_limits<float>::quiet_NaN(), 0, 0});
             bh_test::WriteChunks("bad.mvi", g);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Removing a file that is not there is no error. The first case makes no file, so it
        // really starts without one.
        std::filesystem::remove("bad.mvi");
        k.make();
        world->ClearSelection();
        world->entity_selection.AddItem(0);
        const int entities = world->entity_count;
        // IDs are kept and not just counts, because keys that were deleted and made again would
        // give the same count under new IDs.
        const uint32_t first_key = brush->GetPath()->Get(0), other_key = other->GetPath()->Get(1);
        EXPECT_EQ(c->LoadMovie("bad.mvi"), k.result);
        EXPECT_EQ(world->entity_count, entities);
        EXPECT_EQ(brush->GetPath()->GetCount(), 2);
        EXPECT_EQ(brush->GetPath()->Get(0), first_key) << "the first, sound chunk is taken back too";
        EXPECT_EQ(other->GetPath()->Get(1), other_key);
        EXPECT_NE(world->GetEntityFromID(first_key), nullptr);
        EXPECT_FALSE(brush->is_selected);
        ASSERT_EQ(world->entity_selection.GetItemCount(), 1);
        EXPECT_EQ(world->entity_selection.GetItem(0), 0);
    }
}

TEST_F(MovieFileTest, FailedWriteKeepsThePreviousFile)
{
    Brush* brush = AddBoxBrush(BRUSH_BOX, 0.0f);
    AddKey(brush, false, {0, 0, 0});
    EXPECT_EQ(c->SaveMovie(nullptr), -1);
    EXPECT_EQ(c->SaveMovie("no_such_folder\\movie.mvi"), -1);
    ASSERT_EQ(c->SaveMovie("kept.mvi"), 0);
    // Taken before the save that fails, so the last check can show that this file was not touched
    // by it.
    const std::string before = FileBytes("kept.mvi");
    // A folder where the file should be cannot be replaced.
    std::filesystem::create_directory("folder.mvi");
    EXPECT_EQ(c->SaveMovie("folder.mvi"), -1);
    EXPECT_TRUE(std::filesystem::is_directory("folder.mvi"));
    EXPECT_EQ(FileBytes("kept.mvi"), before);
}

TEST_F(MovieFileTest, LoadingForTheSelectionTakesTheFirstPathOntoTheOneSelectedObject)
{
    Brush* a = AddBoxBrush(BRUSH_BOX, 0.0f);
    Brush* b = AddBoxBrush(BRUSH_BOX, 50.0f);
    AddKey(a, false, {0, 0, 0});
    AddKey(a, false, {10, 0, 0});
    AddKey(b, false, {0, 0, 70});
    // The first path has two keys and the second has one, so the number of keys on the target
    // later tells which of them was loaded.
    ASSERT_EQ(c->SaveMovie("both.mvi"), 0);
    c->ClearAnimation(0xFFFFFFFF);

    // Two objects selected: the message, nothing loaded.
    world->brush_selection.AddItem(0), world->brush_selection.AddItem(1);
    a->is_selected = b->is_selected = 1;
    // The result is 0 even when the selection is refused, so only the message and the missing keys
    // show that nothing was loaded.
    EXPECT_EQ(c->LoadMovieForSelection("both.mvi"), 0);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "Exactly one object must be selected.");
    EXPECT_EQ(KeyCount(), 0u);

    world->ClearSelection();
    // Index 1 is b, while the first path in the file names a. The path must go to the selected
    // object and leave its own owner without keys.
    world->brush_selection.AddItem(1);
    b->is_selected = 1;
    c->editor_state = ES_SELECTED;
    EXPECT_EQ(c->LoadMovieForSelection("both.mvi"), 0);
    ASSERT_EQ(b->GetPath()->GetCount(), 2) << "the first path, whichever object it names";
    EXPECT_EQ(world->GetEntityFromID(b->GetPath()->Get(1))->GetPosition(), _D3DVECTOR(10, 0, 0));
    EXPECT_EQ(a->GetPath()->GetCount(), 0);
    ASSERT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(host.asked[1].text, "Movie contains paths for more than one object. Only first path was loaded.");
    EXPECT_TRUE(b->is_selected);
    EXPECT_EQ(world->brush_selection.GetItemCount(), 1);
}

TEST_F(MovieFileTest, MovieCommandsAskForFilesAndReportFailures)
{
    Brush* brush = AddBoxBrush(BRUSH_BOX, 0.0f);
    AddKey(brush, false, {0, 0, 0});
    AddKey(brush, false, {10, 0, 0});
    std::filesystem::create_directory("Anim");

    // Save Movie without a name is Save As: the dialog, then the name kept.
    AnswerFileDialog("Anim\\walk.mvi");
    ASSERT_TRUE(frame->OnCommand(32925));
    ASSERT_FALSE(host.asked.empty());
    EXPECT_EQ(host.asked.back().caption, "FileSaveDialog");
    EXPECT_STREQ(world->GetMovieName(), "Anim\\walk.mvi");
    EXPECT_TRUE(std::filesystem::exists("Anim/walk.mvi"));

    // New Movie clears every path; Load Movie brings them back and names the movie.
    ASSERT_TRUE(frame->OnCommand(32930));
    EXPECT_EQ(KeyCount(), 0u);
    AnswerFileDialog("Anim\\walk.mvi");
    ASSERT_TRUE(frame->OnCommand(32926));
    EXPECT_EQ(brush->GetPath()->GetCount(), 2);

    // Merge keeps what is there; a file that is no movie says so.
    std::ofstream("Anim/junk.mvi") << "junk";
    // The host keeps every dialog and message box in one list, so later checks compare against
    // this size. The failed merge adds two entries, the file dialog and then the error message.
    const size_t asked = host.asked.size();
    AnswerFileDialog("Anim\\junk.mvi");
    ASSERT_TRUE(frame->OnCommand(32931));
    ASSERT_EQ(host.asked.size(), asked + 2);
    EXPECT_EQ(host.asked.back().text, "File not found or error opening file.");
    EXPECT_EQ(host.asked.back().caption, "Error");
    EXPECT_EQ(brush->GetPath()->GetCount(), 2);
    EXPECT_STREQ(world->GetMovieName(), "Anim\\walk.mvi");

    // Save Movie with a name writes without asking; a write that fails says so.
    ASSERT_TRUE(frame->OnCommand(32925));
    EXPECT_EQ(host.asked.size(), asked + 2);
    std::filesystem::remove("Anim/walk.mvi");
    // A folder under the movie's name makes the write fail although the name itself is still set.
    std::filesystem::create_directory("Anim/walk.mvi");
    ASSERT_TRUE(frame->OnCommand(32925));
    EXPECT_EQ(host.asked.back().text, "Error writing to a file.");

    // Load Movie For Selection with nothing selected asks no file.
    world->ClearSelection();
    const size_t before = host.asked.size();
    ASSERT_TRUE(frame->OnCommand(33018));
    ASSERT_EQ(host.asked.size(), before + 1);
    // The single new entry is a message box and not a dialog, which shows that the selection is
    // checked before a file is asked for.
    EXPECT_FALSE(host.asked.back().is_dialog);
    EXPECT_EQ(host.asked.back().text, "Exactly one object must be selected.");
}

TEST_F(MovieFileTest, SavingTheProjectWhileMoviesAreEditedSavesTheMovieToo)
{
    Brush* brush = AddBoxBrush(BRUSH_BOX, 0.0f);
    AddKey(brush, false, {0, 0, 0});
    AddKey(brush, false, {10, 0, 0});
    world->SetMovieName("walk.mvi");
    CBrackenhold2Doc doc;
    // The project is saved once under a name first, so that OnFileSave has a file to write to.
    // Movie editing is off here, so no movie file appears.
    ASSERT_TRUE(CBrackenhold2Doc::SaveProject(".", "level.bhp", true));
    ASSERT_FALSE(std::filesystem::exists("walk.mvi"));
    movie_editing = 1;
    EXPECT_TRUE(doc.OnFileSave());
    // Cleared right after the call and before the next ASSERT. The flag is global, and a failing
    // ASSERT returns at once, which would leave it set for the tests that follow.
    movie_editing = 0;
    ASSERT_TRUE(std::filesystem::exists("walk.mvi"));
    // General and the one path of the brush.
    EXPECT_EQ(bh_test::ReadChunks("walk.mvi").size(), 2u);
    // Outside movie editing the movie is left alone.
    std::filesystem::remove("walk.mvi");
    EXPECT_TRUE(doc.OnFileSave());
    EXPECT_FALSE(std::filesystem::exists("walk.mvi"));
}

}  // namespace
}  // namespace shelltest
