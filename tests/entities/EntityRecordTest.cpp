/*
 * Checks the stored form of an Entity in both directions. Saving is tested by comparing the arrays
 * of an "EntityData" chunk with bytes built by small local helpers. Loading is tested with records
 * written on the spot or taken from the fixture directory, read over an entity copied from a
 * template. The arrays have no tags, so their order is the format: type, position, variable name,
 * link count, ids if there are links, parameter count, four arrays per parameter, hidden flag.
 * Entity::Load starts after the type and replaces the parameter list, while LoadParameters merges
 * stored values into the template's parameters.
 */
#include "entities/Entity.h"

#include <gtest/gtest.h>

#include "foundation/CommonUtility.h"
#include "foundation/UChunkFile.h"
#include "shell/Interface.h"
#include "support/EntityParameters.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using bh_test::MakeParameter;
using Bytes = std::vector<uint8_t>;

// Little-endian pieces written out plainly, not through the code under test.
Bytes U32(uint32_t v)
{
    // Each cast keeps the low eight bits, so 0xFFFFFFFE becomes FE FF FF FF whatever the byte
    // order of the host.
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
Bytes F32(float f)
{
    uint32_t bits;
    // Copies the bit pattern. A plain conversion to uint32_t would turn 0.25f into 0 instead of
    // 0x3E800000.
    std::memcpy(&bits, &f, 4);
    return U32(bits);
}
Bytes Text(const char* s)
{
    Bytes b(s, s + std::strlen(s));
    // strlen leaves the terminator out, but the record stores it: "on" is an array of three bytes.
    b.push_back(0);
    return b;
}
// Glues pieces into one array. Two U32 values listed side by side would stand for two arrays, and
// the boundaries between arrays are compared too.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The light template the fixtures were written for: enabled BOOL, intensity FLOAT, mode CONSTANT, color COLOR.
std::unique_ptr<Entity> LightTemplate()
{
    auto e = std::make_unique<Entity>();
    e->SetName("omni");
    e->SetStrType("POINT_LIGHT");
    EntityParameter enabled = MakeParameter("enabled", EPT_BOOL);
    // The defaults here (0, 1.0, "slow") differ from what the lamp record holds (1, 0.75, "fast"),
    // so a value that was not loaded shows up in the checks.
    enabled.p_bool = 0;
    e->AddParameter(enabled, "switch");
    EntityParameter intensity = MakeParameter("intensity", EPT_FLOAT);
    intensity.p_float = 1.0f;
    e->AddParameter(intensity, "brightness");
    EntityParameter mode = MakeParameter("mode", EPT_CONSTANT, "slow", {"slow", "fast", "off"});
    e->AddParameter(mode, "pulse");
    EntityParameter color = MakeParameter("color", EPT_COLOR);
    color.p_color = COLOR{0xFFFFFFFFu, 1.0f, 1.0f, 1.0f, 1.0f};
    e->AddParameter(color, nullptr);
    // A fifth parameter that the lamp record does not contain. It shows that a template default
    // survives loading, and its INT type is what the stored FLOAT of the same name clashes with.
    EntityParameter level = MakeParameter("level", EPT_INT);
    level.p_int = 3;
    e->AddParameter(level, nullptr);
    return e;
}

class EntityRecordTest : public bh_test::GlobalStateTest {
protected:
    // Writes e's record as the only chunk of a new file.
    std::string SaveRecord(const Entity& e)
    {
        // The name is fixed and the file is opened with CFM_Create, so a second save in the same
        // test replaces the first. Read a record before saving the next one.
        const std::string path = "record.bhe";
        UChunkFile out(path.c_str(), CFM_Create);
        EXPECT_TRUE(out.CreateChunk("EntityData", 0));
        // Save adds its arrays to the chunk that is open, so the chunk has to be created first.
        // Closing comes before the return because callers reopen the path for reading at once.
        e.Save(out);
        EXPECT_TRUE(out.CloseChunkFile());
        return path;
    }

    // Returns the arrays in stored order, each with its exact length, so that a wrong size is
    // noticed as well as a wrong byte.
    std::vector<Bytes> Arrays(const std::string& path)
    {
        UChunkFile in(path.c_str(), CFM_Open);
        std::vector<Bytes> arrays;
        // A chunk that cannot be opened gives an empty list, which the callers' ASSERT on the
        // array count turns into a test failure before any element is indexed.
        if (!in.OpenChunk("EntityData", CHUNK_ANY_ID, COT_One)) return arrays;
        for (int k = 0; k < in.GetArraysCountInChunk(); k++) {
            int length = 0;
            // The buffer belongs to data and lasts for one pass of the loop, hence the copy into
            // arrays.
            auto data = in.GetArrayAlloc(k, &length);
            arrays.emplace_back(data.get(), data.get() + length);
        }
        return arrays;
    }

    bh_test::TempDir dir;
};

// As the project loader does it: the type dropped, position, name, links, then the parameters.
bool ReadPlaced(UChunkFile& in, Entity& e)
{
    // The chunk must be open with none of its arrays read yet. The type, position, name and links
    // are read only to move forward to the parameters, so e keeps its own values for them.
    uint8_t skip[256];
    uint8_t pos[12], links[4], hidden = 0;
    char name[256];
    if (!in.GetNextArray(skip, sizeof skip) || !in.GetNextArray(pos, 12) || !in.GetNextArray(name, sizeof name) ||
        !in.GetNextArray(links, 4))
        return false;
    uint8_t ids[64];
    // The id array exists only when the count is not zero. Reading it regardless would swallow the
    // parameter count and shift every later array by one.
    if (links[0] != 0 && !in.GetNextArray(ids, sizeof ids)) return false;
    // The hidden flag follows the last parameter, so it can be read only after LoadParameters has
    // consumed the whole list. It is applied to e only if both reads succeed.
    if (!e.LoadParameters(in) || !in.GetNextArray(&hidden, 1)) return false;
    e.Hide(hidden);
    return true;
}

bool ReadPlacedFile(const std::string& path, Entity& e)
{
    UChunkFile in(path.c_str(), CFM_Open);
    return in.OpenChunk("EntityData", CHUNK_ANY_ID, COT_One) && ReadPlaced(in, e);
}

}  // namespace

TEST_F(EntityRecordTest, TheRecordHasTheDocumentedArraysAndBytes)
{
    Entity e;
    e.SetStrType("POINT_LIGHT");
    e.SetPosition(_D3DVECTOR(1.0f, -2.0f, 0.5f));
    e.SetVariableName("lamp1");
    e.AddLinkedObjectID(7);
    e.AddLinkedObjectID(9);
    // The stored type numbers are part of the format: BOOL 0, INT 1, FLOAT 2, VECTOR2 3, VECTOR3
    // 4, COLOR 5, FILENAME 6, CONSTANT 8. Renumbering the enum would make existing records
    // unreadable and fail this test.
    EntityParameter b = MakeParameter("on", EPT_BOOL);
    b.p_bool = 1;
    // 111 + 110 = 221, which is the 0xDD expected below. The other parameters leave the checksum
    // at 0.
    b.name_checksum = 'o' + 'n';
    e.AddParameter(b, "comments are not stored");
    EntityParameter i = MakeParameter("n", EPT_INT);
    // In two's complement -2 is 0xFFFFFFFE, the value expected in the record.
    i.p_int = -2;
    e.AddParameter(i, nullptr);
    EntityParameter f = MakeParameter("f", EPT_FLOAT);
    f.p_float = 0.25f;
    e.AddParameter(f, nullptr);
    EntityParameter v2 = MakeParameter("uv", EPT_VECTOR2);
    v2.p_vector2 = UVVector{3.0f, 4.0f};
    e.AddParameter(v2, nullptr);
    EntityParameter v3 = MakeParameter("dir", EPT_VECTOR3);
    v3.p_vector3 = _D3DVECTOR(5.0f, 6.0f, 7.0f);
    e.AddParameter(v3, nullptr);
    EntityParameter c = MakeParameter("color", EPT_COLOR);
    // Stored as one array of 20 bytes: the packed colour word followed by four floats.
    c.p_color = COLOR{0xFF8000FFu, 0.5f, 0.0f, 1.0f, 1.0f};
    e.AddParameter(c, nullptr);
    EntityParameter fn = MakeParameter("file", EPT_FILENAME);
    fn.p_filename = CopyString("a.wav");
    e.AddParameter(fn, nullptr);
    EntityParameter k = MakeParameter("mode", EPT_CONSTANT, "fast", {"slow", "fast"});
    e.AddParameter(k, nullptr);
    e.Hide(1);

    // clang-format off
    const std::vector<Bytes> expected = {
        Text("POINT_LIGHT"), Join({F32(1.0f), F32(-2.0f), F32(0.5f)}), Text("lamp1"),
        U32(2), Join({U32(7), U32(9)}),
        U32(8),
        Text("on"), U32(0xDD), U32(0), Bytes{1},
        Text("n"), U32(0), U32(1), U32(0xFFFFFFFEu),
        Text("f"), U32(0), U32(2), F32(0.25f),
        Text("uv"), U32(0), U32(3), Join({F32(3.0f), F32(4.0f)}),
        Text("dir"), U32(0), U32(4), Join({F32(5.0f), F32(6.0f), F32(7.0f)}),
        Text("color"), U32(0), U32(5), Join({U32(0xFF8000FFu), F32(0.5f), F32(0.0f), F32(1.0f), F32(1.0f)}),
        Text("file"), U32(0), U32(6), Text("a.wav"),
        Text("mode"), U32(0), U32(8), Text("fast"),  // the constant list is not stored
        Bytes{1},
    };
    // clang-format on
    const std::vector<Bytes> arrays = Arrays(SaveRecord(e));
    // 39 arrays: type, position and name, two for the links, the parameter count, 8 x 4 for the
    // parameters and the hidden flag. The size is asserted first because the loop indexes both
    // lists.
    ASSERT_EQ(arrays.size(), expected.size());
    for (size_t n = 0; n < expected.size(); n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(arrays[n], expected[n]);
    }
}

TEST_F(EntityRecordTest, AnEntityWithoutLinksWritesACountOfZeroAndNoIdArray)
{
    Entity e;
    const std::vector<Bytes> arrays = Arrays(SaveRecord(e));
    // type "" (no type yet), position, "none", count 0, parameter count 0, hidden flag
    ASSERT_EQ(arrays.size(), 6u);
    // One array holding a single zero byte, not an empty array: a type that was never set is
    // written as just a terminator.
    EXPECT_EQ(arrays[0], Bytes{0});
    EXPECT_EQ(arrays[2], Text("none"));
    EXPECT_EQ(arrays[3], U32(0));
    EXPECT_EQ(arrays[4], U32(0));
    EXPECT_EQ(arrays[5], Bytes{0});
}

TEST_F(EntityRecordTest, AStoredEntityIsRebuiltFromItsTemplateAndTheRecord)
{
    auto temp = LightTemplate();
    UChunkFile in(BH_FIXTURE_DIR "/entities/Entity/lamp.bhe", CFM_Open);
    ASSERT_TRUE(in.OpenChunk("EntityData", CHUNK_ANY_ID, COT_One));
    Entity e;
    // Takes the parameters from the template by assignment, where the other tests use the copy
    // constructor. Assignment does not carry the hidden flag over, so the hidden state checked
    // below comes from the record.
    e = *temp;
    ASSERT_TRUE(ReadPlaced(in, e));
    EXPECT_TRUE(e.IsHidden());
    ASSERT_EQ(e.GetParameterCount(), 5);
    EXPECT_EQ(e.GetParameterStr("enabled")->p_bool, 1);
    EXPECT_EQ(e.GetParameterStr("intensity")->p_float, 0.75f);
    const EntityParameter* mode = e.GetParameterStr("mode");
    EXPECT_STREQ(mode->p_constant, "fast");
    ASSERT_EQ(mode->constant_count, 3);  // the template's list
    EXPECT_STREQ(mode->constant[1], "fast");
    EXPECT_STREQ(e.GetParameterCommentStr("mode"), "pulse");
    const COLOR& color = e.GetParameterStr("color")->p_color;
    EXPECT_EQ(color.dw_color, 0xFF102030u);
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(e.GetParameterStr("level")->p_int, 3);  // not in the record: the template's default
    EXPECT_EQ(e.GetParameterIndex("enabled"), 0);     // order stays the template's
}

TEST_F(EntityRecordTest, AStoredParameterOfAnotherTypeOrUnknownNameIsDropped)
{
    Entity stored;
    // The template's level is an INT. The types differ, so the stored 9.5 is dropped rather than
    // converted to 9, and the default 3 stays.
    EntityParameter level = MakeParameter("level", EPT_FLOAT);
    level.p_float = 9.5f;
    stored.AddParameter(level, nullptr);
    EntityParameter gone = MakeParameter("gone", EPT_STRING);
    gone.p_string = CopyString("x");
    stored.AddParameter(gone, nullptr);
    // Stored last on purpose. It is reached only if the reader also consumes the value arrays of
    // the two parameters it drops.
    EntityParameter intensity = MakeParameter("intensity", EPT_FLOAT);
    intensity.p_float = 2.0f;
    stored.AddParameter(intensity, nullptr);
    const std::string path = SaveRecord(stored);

    auto temp = LightTemplate();
    Entity e(*temp);
    ASSERT_TRUE(ReadPlacedFile(path, e));
    EXPECT_EQ(e.GetParameterCount(), 5);
    EXPECT_EQ(e.GetParameterStr("level")->type, EPT_INT);
    EXPECT_EQ(e.GetParameterStr("level")->p_int, 3);
    EXPECT_EQ(e.GetParameterStr("intensity")->p_float, 2.0f);  // the one after the dropped ones still applies
    EXPECT_EQ(e.GetParameterStr("gone"), nullptr);
}

TEST_F(EntityRecordTest, OldParameterNamesAreConverted)
{
    struct Case {
        const char* name;
        const char* old_value;
        bool template_has_it;
        const char* expected;
    };
    // Old values are matched without regard to case, and a word that is not recognised becomes
    // "attack". The third column chooses between appending the new parameter and replacing one the
    // template already has.
    const Case CASES[] = {
        {"capitals", "MOVE&LOOK", false, "look"},   {"move only", "move_only", false, "ignore"},
        {"attack", "move&attack", true, "attack"},  {"attack when hit", "Move&Attack_When_Hit", true, "look_until_hit"},
        {"unknown word", "dance", false, "attack"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Entity stored;
        // The name is in mixed case because it too is matched without regard to case. Unlike other
        // names missing from the template, this one is converted instead of dropped.
        EntityParameter old = MakeParameter("Attack_Type", EPT_CONSTANT, c.old_value, {});
        stored.AddParameter(old, nullptr);
        const std::string path = SaveRecord(stored);

        auto temp = LightTemplate();
        if (c.template_has_it) {
            // The one-word list and the old comment must both be gone after loading, which shows
            // that the whole parameter is replaced and not just its value.
            EntityParameter watch = MakeParameter("watch_enemy_type", EPT_CONSTANT, "ignore", {"ignore"});
            temp->AddParameter(watch, "old help");
        }
        Entity e(*temp);
        ASSERT_TRUE(ReadPlacedFile(path, e));
        // Six either way: five from the template plus the converted one, or five plus the
        // template's own watch_enemy_type replaced in place.
        EXPECT_EQ(e.GetParameterCount(), 6);
        EXPECT_EQ(e.GetParameterIndex("watch_enemy_type"), 5);  // appended, or replaced where it stood
        const EntityParameter* watch = e.GetParameterStr("watch_enemy_type");
        ASSERT_NE(watch, nullptr);
        EXPECT_EQ(watch->type, EPT_CONSTANT);
        EXPECT_STREQ(watch->p_constant, c.expected);
        ASSERT_EQ(watch->constant_count, 5);
        // The words are compared byte for byte, so the spelling of the last one must match the
        // list that the conversion builds.
        const char* const words[5] = {"ignore", "look", "attack", "look_until_hit", "ingore_until_hit"};
        for (int k = 0; k < 5; k++) EXPECT_STREQ(watch->constant[k], words[k]);
        EXPECT_STREQ(e.GetParameterCommentStr("watch_enemy_type"), "Converted from attack_type");
        EXPECT_EQ(e.GetParameterStr("Attack_Type"), nullptr);
    }
}

TEST_F(EntityRecordTest, AnInitialOrientationBecomesTheOrientation)
{
    Entity stored;
    EntityParameter old = MakeParameter("initial_orientation", EPT_FLOAT);
    old.p_float = 90.0f;
    stored.AddParameter(old, nullptr);
    EntityParameter wrong = MakeParameter("INITIAL_ORIENTATION", EPT_INT);  // only a FLOAT converts
    wrong.p_int = 5;
    stored.AddParameter(wrong, nullptr);
    const std::string path = SaveRecord(stored);

    auto temp = LightTemplate();
    Entity e(*temp);
    ASSERT_TRUE(ReadPlacedFile(path, e));
    // Five template parameters plus one. If the INT converted too, it would replace the first
    // result in place and the count would still be 6, so the type and value checks below are what
    // catch it.
    ASSERT_EQ(e.GetParameterCount(), 6);
    const EntityParameter* orientation = e.GetParameterStr("orientation");
    ASSERT_NE(orientation, nullptr);
    EXPECT_EQ(orientation->type, EPT_FLOAT);
    EXPECT_EQ(orientation->p_float, 90.0f);
    EXPECT_EQ(orientation->name_checksum, 0);
    EXPECT_STREQ(e.GetParameterCommentStr("orientation"), "Actor orientation");
}

TEST_F(EntityRecordTest, LoadReadsLinksByTheContainersVersion)
{
    struct Case {
        const char* name;
        int version;
        Bytes links;
        std::vector<uint32_t> expected;
    };
    // In version 0x101 the four-byte array is itself the one link id, with 0xFFFFFFFF for none. In
    // version 0x200 it is a count, followed by an array of ids.
    const Case CASES[] = {
        {"old, none", 0x101, U32(0xFFFFFFFFu), {}},
        {"old, one", 0x101, U32(42), {42}},
        {"new, two", 0x200, Join({U32(2)}), {7, 9}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        {
            // The braces end the writer's life before the same file is opened for reading. No type
            // array is written, because Load begins at the position.
            UChunkFile out("links.bhe", CFM_Create);
            out.CreateChunk("EntityData", 0);
            const Bytes pos = Join({F32(1), F32(2), F32(3)}), name = Text("e1"), count = U32(1);
            out.WriteArray(pos.data(), 12);
            out.WriteArray(name.data(), uint32_t(name.size()));
            out.WriteArray(c.links.data(), 4);
            if (c.version >= 0x200) {
                const Bytes ids = Join({U32(7), U32(9)});
                out.WriteArray(ids.data(), 8);
            }
            // Type 2 is FLOAT, so the value has to be exactly four bytes.
            const Bytes par = Text("speed"), zero = U32(0), type = U32(2), value = F32(4.0f);
            out.WriteArray(count.data(), 4);
            for (const Bytes* b : {&par, &zero, &type, &value}) out.WriteArray(b->data(), uint32_t(b->size()));
            ASSERT_TRUE(out.CloseChunkFile());
        }
        UChunkFile in("links.bhe", CFM_Open);
        ASSERT_TRUE(in.OpenChunk("EntityData", CHUNK_ANY_ID, COT_One));
        auto e = LightTemplate();
        // Link 100 and the five template parameters are there to be replaced. Any of them left
        // after Load would change the counts checked below.
        e->AddLinkedObjectID(100);
        ASSERT_TRUE(e->Load(in, c.version));
        ASSERT_EQ(e->GetLinkedObjectsCount(), int(c.expected.size()));
        for (size_t k = 0; k < c.expected.size(); k++) EXPECT_EQ(e->GetLinkedObjectID(int(k)), c.expected[k]);
        EXPECT_STREQ(e->GetVariableName(), "e1");
        EXPECT_EQ(e->GetPosition().z, 3.0f);
        ASSERT_EQ(e->GetParameterCount(), 1);  // the record alone
        EXPECT_EQ(e->GetParameter(0)->p_float, 4.0f);
        EXPECT_EQ(e->GetParameterComment(0), nullptr);
    }
}

TEST_F(EntityRecordTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    // Each name is a fixture file with the kind of damage it is named after. Some of it comes
    // late, as in the second parameter, so a reader that stored values as it went would already
    // have altered the entity.
    const char* const DAMAGED[] = {
        "parameter_count_negative",
        "parameter_count_huge",
        "parameter_count_past_arrays",
        "name_unterminated",
        "name_too_long",
        "name_empty_array",
        "type_short",
        "bool_value_long",
        "color_value_short",
        "text_value_too_long",
        "text_value_unterminated",
        "float_not_finite",
        "value_missing",
        "second_parameter_damaged",
        "position_short",
        "position_not_finite",
        "link_ids_short",
        "link_count_huge",
    };
    for (const char* name : DAMAGED) {
        SCOPED_TRACE(name);
        const std::string path = std::string(BH_FIXTURE_DIR "/entities/Entity/") + name + ".bhe";
        auto temp = LightTemplate();
        // Load over a full entity: refused, the entity keeps everything.
        {
            UChunkFile in(path.c_str(), CFM_Open);
            ASSERT_TRUE(in.OpenChunk("EntityData", CHUNK_ANY_ID, COT_One));
            char type[64];
            // Load expects the type to have been consumed, so without this read it would take the
            // type text for the position.
            ASSERT_TRUE(in.GetNextArray(type, sizeof type));
            Entity e(*temp);
            // Position 8 and link 100 are values that only this entity has, so a partial load
            // would be visible.
            e.SetPosition(_D3DVECTOR(8.0f, 8.0f, 8.0f));
            e.AddLinkedObjectID(100);
            EXPECT_FALSE(e.Load(in, 0x200));
            EXPECT_STREQ(e.GetVariableName(), "none");
            EXPECT_EQ(e.GetPosition().x, 8.0f);
            EXPECT_EQ(e.GetLinkedObjectsCount(), 1);
            EXPECT_EQ(e.GetParameterCount(), 5);
            EXPECT_EQ(e.GetParameterStr("intensity")->p_float, 1.0f);
        }
        // The placed-entity reader: a damaged parameter list changes no parameter.
        if (std::strncmp(name, "position", 8) != 0 && std::strncmp(name, "link", 4) != 0) {
            // Records with a damaged position or links are left out here, since ReadPlaced
            // discards those arrays without looking at their content.
            UChunkFile in(path.c_str(), CFM_Open);
            ASSERT_TRUE(in.OpenChunk("EntityData", CHUNK_ANY_ID, COT_One));
            Entity e(*temp);
            EXPECT_FALSE(ReadPlaced(in, e));
            EXPECT_EQ(e.GetParameterCount(), 5);
            EXPECT_EQ(e.GetParameterStr("intensity")->p_float, 1.0f);
            EXPECT_EQ(e.GetParameterStr("enabled")->p_bool, 0);
            EXPECT_STREQ(e.GetParameterStr("mode")->p_constant, "slow");
        }
    }
}

TEST_F(EntityRecordTest, LoadTypeReplacesTheValueAndKeepsTheConstantList)
{
    Entity stored;
    EntityParameter s = MakeParameter("mode", EPT_CONSTANT);
    s.p_constant = CopyString("fast");
    stored.AddParameter(s, nullptr);
    const std::string path = SaveRecord(stored);
    UChunkFile in(path.c_str(), CFM_Open);
    ASSERT_TRUE(in.OpenChunk("EntityData", CHUNK_ANY_ID, COT_One));
    uint8_t skip[64];
    // Eight arrays: type, position, name, link count, parameter count, then the parameter's name,
    // checksum and type. There is no id array because stored has no links.
    for (int k = 0; k < 8; k++) ASSERT_TRUE(in.GetNextArray(skip, sizeof skip));  // up to the value array

    EntityParameter par = MakeParameter("mode", EPT_CONSTANT, "slow", {"slow", "off"});
    // A refused call also leaves the array unread: the next call still gets "fast" from it.
    EXPECT_FALSE(Entity::LoadType(EPT_INT, par, in));  // a 5-byte text is no INT: nothing changes
    EXPECT_EQ(par.type, EPT_CONSTANT);
    EXPECT_STREQ(par.p_constant, "slow");
    ASSERT_TRUE(Entity::LoadType(EPT_CONSTANT, par, in));
    EXPECT_STREQ(par.p_constant, "fast");
    // The record has no list, so the two entries are the ones par started with, although "fast" is
    // not among them.
    EXPECT_EQ(par.constant_count, 2);
    EXPECT_TRUE(Entity::LoadType(42, par, in));  // no value array for an unknown type
    EXPECT_EQ(par.type, 42);
    EXPECT_EQ(par.p_constant, nullptr);  // the text was released when the type changed
    // par was never added to an entity, so the test has to release its remaining texts itself.
    FreeParameterTexts(par);
}
