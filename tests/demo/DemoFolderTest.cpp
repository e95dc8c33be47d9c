// The demo game folder, loaded the way the editor's start-up loads it: a copy of demo/ is the working
// directory, the archives of Data and then of Addons are mounted, and every definition file, script syntax,
// actor definition, material script, mesh and texture is read through the system's own readers on the
// software device. Nothing may be refused and nothing may reach the trace log.

#include "renderer/GxFixture.h"

#include "entities/ActorDefGroup.h"
#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "entities/Mesh.h"
#include "entities/ScriptSyntax.h"
#include "foundation/DefFileObject.h"
#include "foundation/FileFindObject.h"
#include "foundation/FileObject.h"
#include "foundation/StringListClass.h"
#include "foundation/TGAClass.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s)
{
    // The cast to unsigned char is needed because std::tolower takes an int and is undefined for
    // negative values other than EOF, which a plain char above 127 can become.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWithIgnoreCase(const std::string& s, const char* ext)
{
    const size_t n = std::strlen(ext);
    // The length test has to come first: for a name shorter than the extension the subtraction
    // would wrap and substr would throw. "a.c" with ".tga" stops at 3 >= 4.
    return s.size() >= n && bh::EqualsIgnoreCase(std::string_view(s).substr(s.size() - n), ext);
}

// Every file below `directory` as the system lists it (disk and mounted archives), as system paths.
void ListFiles(const std::string& directory, std::vector<std::string>& out)
{
    // Each directory adds its own files before those of its children, and the recursion appends to
    // the same `out`, so one vector collects the whole tree.
    FileFindObject files(directory.c_str(), "*", FFO_FileFind, true);
    while (files.FindNext()) out.push_back(directory + "\\" + files.GetName());
    FileFindObject dirs(directory.c_str(), "*", FFO_DirectoryFind, true);
    // The child names are gathered first and visited afterwards, so the scan of this directory is
    // finished before a deeper one starts.
    std::vector<std::string> children;
    while (dirs.FindNext()) children.push_back(directory + "\\" + dirs.GetName());
    for (const std::string& child : children) ListFiles(child, out);
}

// Each returned path begins with `directory` exactly as passed in. Callers rely on that when they
// test for a prefix or cut off "Textures\" by its length.
std::vector<std::string> ListFiles(const std::string& directory)
{
    std::vector<std::string> out;
    ListFiles(directory, out);
    return out;
}

// The whole file through the file layer; "" when it cannot be opened.
std::string ReadThroughFileLayer(const std::string& path)
{
    // A short read gives "" just as a failed open does, so a caller can't tell either from an
    // empty file. Tests that compare contents therefore check that the result is not empty first.
    FileObject file(path.c_str(), FO_Open);
    if (!file.IsValid()) return "";
    std::string bytes(file.GetFileSize(), '\0');
    if (!bytes.empty() && file.Read(bytes.data(), int(bytes.size())) != int(bytes.size())) return "";
    return bytes;
}

// The first parameter of the first command `command` (any case) of section `section`; "" when none.
std::string CommandParam(DefFileObject& def, const char* section, const char* command, int index = 0)
{
    // The section is opened again on each call instead of going on from the last command read.
    // That lets callers ask for several commands of one section in any order.
    if (!def.OpenSection(section)) return "";
    while (def.OpenNextCommand()) {
        // The first command with a matching name decides the result. If it lacks the parameter at
        // `index`, the answer is "" and later commands of the same name are not tried. Indices
        // count from 0, so 1 asks for the second parameter.
        if (!bh::EqualsIgnoreCase(def.GetCommandName(), command)) continue;
        char text[4096] = {};
        return def.GetCommandParam(DFO_String, index, text, sizeof text) ? text : "";
    }
    return "";
}

// Mounts the archives as start-up does: those of "Data" in listing order, then those of "Addons" sorted by
// name ignoring case; a later archive wins for a path that several hold.
void MountLikeStartUp()
{
    FileFindObject data("Data", "*.fs", FFO_FileFind, false);
    while (data.FindNext()) FileObject::AddFileLibrary(("Data\\" + std::string(data.GetName())).c_str(), 0);
    // The add-ons are collected before any is mounted because their order decides which archive
    // wins, and the listing order can't be relied on for that.
    std::vector<std::string> addons;
    FileFindObject addon("Addons", "*.fs", FFO_FileFind, false);
    while (addon.FindNext()) addons.push_back("Addons\\" + std::string(addon.GetName()));
    // Names that differ only in case compare as equal, and the stable sort leaves those in listing
    // order.
    std::stable_sort(addons.begin(), addons.end(),
                     [](const std::string& a, const std::string& b) { return bh::StrICmp(a.c_str(), b.c_str()) < 0; });
    for (const std::string& path : addons) FileObject::AddFileLibrary(path.c_str(), 0);
}

// Every test here runs on a private copy of the game folder and uses relative paths into it, so a
// test may write files without touching the source tree. The log checks in TearDown apply to each
// test, including those that say nothing about logging.
class DemoFolderTest : public gxtest::GxRunningTest {
protected:
    void SetUp() override
    {
        // The copy must come first, since MountLikeStartUp looks for "Data" and "Addons" inside
        // it. The base set-up follows with the archives already mounted.
        fs::copy(fs::path(BH_SOURCE_DIR) / "demo", fs::path(dir.Path()), fs::copy_options::recursive);
        MountLikeStartUp();
        GxRunningTest::SetUp();
    }
    void TearDown() override
    {
        // The base class is torn down before the log is examined, so a message logged during its
        // tear-down fails the test as well.
        GxRunningTest::TearDown();
        EXPECT_EQ(globals.LogLines(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists("Brackenhold/trace.log"));
    }
    // Joins the logged lines into one text for a failure message, so that a parse that stops early
    // shows its reason beside the wrong count.
    std::string ReadLog() const
    {
        std::string text;
        for (const std::string& line : globals.LogLines()) text += line + "\n";
        return text;
    }

    // Members are destroyed in reverse order of declaration, so with `dir` declared first the
    // folder still exists while `globals` is being destroyed.
    bh_test::TempDir dir;  // the game folder: a copy of demo/
    bh_test::GlobalState globals;
};

// The plate is read three times: with everything mounted, with the data archive alone and with the
// add-on archive alone. The mounted result must equal the add-on's bytes, which shows the override
// without knowing what the image holds.
TEST_F(DemoFolderTest, TheAddonArchiveOverridesTheDataArchive)
{
    const char* PLATE = "Textures\\metal\\plate.tga";
    // fs::exists sees the disk alone, while FileExists goes through the mounted archives too. A
    // loose copy on the disk would make the comparison below say nothing about the order of the
    // archives.
    ASSERT_FALSE(fs::exists("Textures/metal/plate.tga")) << "the plate must live only in the archives";
    ASSERT_TRUE(FileObject::FileExists(PLATE));
    const std::string mounted = ReadThroughFileLayer(PLATE);
    ASSERT_FALSE(mounted.empty());
    EXPECT_FALSE(ReadThroughFileLayer("Textures\\metal\\rust.dds").empty());  // only in the data archive
    EXPECT_TRUE(FileObject::FileExists("Scripts\\Weapons\\rifle.def"));

    // The reset drops the archives mounted by the fixture, so the next read can be answered by
    // base.fs alone. The same is done again before the add-on is read.
    FileObject::ResetFileLibrary();
    FileObject::AddFileLibrary("Data\\base.fs", 0);
    const std::string base = ReadThroughFileLayer(PLATE);
    FileObject::ResetFileLibrary();
    FileObject::AddFileLibrary("Addons\\metal_update.fs", 0);
    const std::string update = ReadThroughFileLayer(PLATE);
    EXPECT_FALSE(base.empty());
    // The two plates have to differ. With equal contents the next check would hold whichever
    // archive had won.
    EXPECT_NE(base, update);
    EXPECT_EQ(mounted, update);
    // The full mount is restored here because GetImageInfo below must look up the plate among all
    // the archives again.
    FileObject::ResetFileLibrary();
    MountLikeStartUp();

    // The packed archive entries span several 16 KB blocks, and the loader sees the newer, larger plate.
    TGAInfoStruct info;
    ASSERT_EQ(TGAClass::GetImageInfo(PLATE, &info), 0);
    EXPECT_EQ(info.width, 256);
    // The limit is 3 x 16384 = 49152 bytes, so the plate needs at least four blocks of 16384 and
    // the reads above had to cross from one block to the next.
    EXPECT_GT(mounted.size(), 3u * 16384u);
}

TEST_F(DemoFolderTest, EntityDefinitionsGiveEveryTemplateTheEditorNames)
{
    const std::string text = bh_test::ReadBytes("Brackenhold/entities.def");
    // A header is a "#" at the start of a line, then letters, a backslash and a name, as in
    // "#Lights\spot_light". Counting these in the raw text gives a number that doesn't depend on
    // the parser, so a parse that ends early shows up as a smaller template count.
    const std::regex header(R"((^|\n)#[A-Za-z]+\\[A-Za-z_]+)");
    const auto headers = std::distance(std::sregex_iterator(text.begin(), text.end(), header), std::sregex_iterator());
    EntityParser parser("Brackenhold\\entities.def");
    ASSERT_EQ(parser.GetTemplateCount(), headers) << "a definition stopped the parse:\n" << ReadLog();

    std::set<std::string> types;
    // Both sides are lowered because the list below spells "pivot" in small letters while the
    // template's type is "PIVOT". The set also merges templates that share a type, so a count of 1
    // means present, not unique.
    for (int t = 0; t < parser.GetTemplateCount(); ++t) types.insert(Lower(parser.GetTemplate(t, 0)->GetTypeStr()));
    for (const char* type : {"POINT_LIGHT",    "TARGET_POSITION",
                             "CORONA",         "VISIBILITY_EYE",
                             "PARTICLE",       "BOX_TRIGGER",
                             "RADIAL_TRIGGER", "KEY_TRIGGER",
                             "ENVIRONMENT",    "BASIC_DOOR",
                             "AMBIENT_LIGHT",  "SOUND_EFFECTOR",
                             "CABLE",          "CAMERA",
                             "PATH_POINT_TGT", "PATH_POINT_POS",
                             "ACTOR",          "SENTRYGUN",
                             "RESPAWN_POINT",  "DEAD_BODY",
                             "COUNTER",        "ITEM",
                             "SPOTLIGHT_RAY",  "WEATHER_EFFECT",
                             "AMBIENT_SOUND",  "GLOBAL_AMBIENT_SOUND",
                             "RANDOM_SOUND",   "MOVE_SOUND",
                             "SENTRY_CAMERA",  "MUSIC",
                             "FIGHT_POINT",    "PHYSICS_PLAYBACK",
                             "pivot"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(types.count(Lower(type)), 1u);
    }

    // One row of expectations for a template. The parameters are looked up by name, so a template
    // may hold more than its row lists, and their order is not checked here.
    struct Wanted {
        const char* template_name;
        const char* type;  // exact where the editor compares exactly
        std::vector<std::pair<const char*, EntityParameterType>> parameters;
    };
    const std::vector<std::pair<const char*, EntityParameterType>> LIGHT = {
        {"color", EPT_COLOR},          {"intensity", EPT_FLOAT},       {"range", EPT_FLOAT},
        {"dynamic", EPT_BOOL},         {"dynamic_lightmap", EPT_BOOL}, {"spotlight_enable", EPT_BOOL},
        {"spotlight_angle", EPT_FLOAT}};
    // The point light and the spot light share this longer list. The ambient light is checked
    // against LIGHT alone, without orientation and falloff.
    std::vector<std::pair<const char*, EntityParameterType>> point_light = LIGHT;
    point_light.push_back({"orientation", EPT_FLOAT});
    point_light.push_back({"falloff", EPT_FLOAT});
    const std::vector<std::pair<const char*, EntityParameterType>> KEY = {
        {"trigger", EPT_STRING},   {"delay", EPT_FLOAT}, {"speed", EPT_FLOAT},     {"tension", EPT_FLOAT},
        {"continuity", EPT_FLOAT}, {"bias", EPT_FLOAT},  {"ease_to", EPT_FLOAT},   {"ease_from", EPT_FLOAT},
        {"rotation", EPT_FLOAT},   {"fov", EPT_FLOAT},   {"time_scale", EPT_FLOAT}};
    // The parameter names are lookup keys, so their spelling, "noise_strenght" included, has to
    // agree with entities.def. An empty list means that only the template's presence and type are
    // checked.
    const Wanted WANTED[] = {
        {"point_light", "POINT_LIGHT", point_light},
        {"spot_light", "POINT_LIGHT", point_light},
        {"ambient_light", "AMBIENT_LIGHT", LIGHT},
        {"object_point", "PATH_POINT_POS", KEY},
        {"target_point", "PATH_POINT_TGT", KEY},
        {"target_position", "TARGET_POSITION", {}},
        {"pivot", "PIVOT", {}},
        {"dummy", "DUMMY", {}},
        {"camera", "CAMERA", {}},
        {"visibility_eye", "VISIBILITY_EYE", {}},
        {"environment", "ENVIRONMENT", {}},
        {"sound_effector", "SOUND_EFFECTOR", {}},
        {"cable",
         "CABLE",
         {{"rigidity", EPT_FLOAT},
          {"elasticity", EPT_FLOAT},
          {"dampening", EPT_FLOAT},
          {"gravity", EPT_FLOAT},
          {"length", EPT_FLOAT},
          {"size", EPT_FLOAT},
          {"granularity", EPT_INT},
          {"texture_repeat_count", EPT_INT},
          {"min_lod", EPT_INT},
          {"max_lod", EPT_INT},
          {"noise_period", EPT_FLOAT},
          {"noise_strenght", EPT_FLOAT},
          {"noise_randomness", EPT_FLOAT}}},
        {"soldier",
         "ACTOR",
         {{"class", EPT_CONSTANT},
          {"model_script", EPT_CONSTANT},
          {"watch_enemy_type", EPT_CONSTANT},
          {"weapon", EPT_CONSTANT},
          {"orientation", EPT_FLOAT},
          {"script", EPT_STRING}}},
        {"box_trigger", "BOX_TRIGGER", {{"commands", EPT_STRING}, {"conditions", EPT_STRING}}},
        {"respawn_point", "RESPAWN_POINT", {{"class", EPT_CONSTANT}, {"model_script", EPT_CONSTANT}}},
        {"medkit", "ITEM", {{"class", EPT_STRING}, {"type", EPT_STRING}}},
    };
    for (const Wanted& w : WANTED) {
        SCOPED_TRACE(w.template_name);
        Entity* entity = parser.GetTemplate(w.template_name, 0);
        ASSERT_NE(entity, nullptr);
        EXPECT_STREQ(entity->GetTypeStr(), w.type);
        for (const auto& [name, type] : w.parameters) {
            SCOPED_TRACE(name);
            const int index = entity->GetParameterIndex(name);
            // This has to be an ASSERT, because the index is used for the access on the next line
            // and a missing parameter must end the test before that.
            ASSERT_GE(index, 0);
            EXPECT_EQ(entity->GetParameter(index)->type, type);
        }
    }

    // The extending template keeps the base's parameters in their places and redeclares the cone's defaults.
    Entity* point = parser.GetTemplate("point_light", 0);
    Entity* spot = parser.GetTemplate("spot_light", 0);
    // Equal counts together with an equal index for "spotlight_enable" show that redeclaring a
    // parameter replaces the inherited one in place instead of appending a second. The default
    // then differs: 0 for the point light, 1 for the spot light.
    ASSERT_EQ(spot->GetParameterCount(), point->GetParameterCount());
    const int cone = point->GetParameterIndex("spotlight_enable");
    EXPECT_EQ(spot->GetParameterIndex("spotlight_enable"), cone);
    EXPECT_EQ(point->GetParameter(cone)->p_bool, 0);
    EXPECT_EQ(spot->GetParameter(cone)->p_bool, 1);
    EXPECT_STREQ(spot->GetDirectory(), "Lights");

    // The watch list holds the five words the entity record converts the old attack type into.
    const EntityParameter* watch =
        parser.GetTemplate("soldier", 0)
            ->GetParameter(parser.GetTemplate("soldier", 0)->GetParameterIndex("watch_enemy_type"));
    // The count is asserted first so that the loop below reads no entry beyond the list.
    ASSERT_EQ(watch->constant_count, 5);
    // The words are compared by position, so their order matters as much as their spelling.
    const char* WORDS[] = {"ignore", "look", "attack", "look_until_hit", "ingore_until_hit"};
    for (int k = 0; k < 5; ++k) EXPECT_STREQ(watch->constant[k], WORDS[k]);

    // Previews and bitmaps: the files the editor image names exist, and the bitmaps loaded on the device.
    Entity* medkit = parser.GetTemplate("medkit", 0);
    EXPECT_EQ(medkit->GetModel(), EM_MESH);
    EXPECT_STREQ(medkit->GetMeshFile(), "entities_meshes\\medkit.msh");
    EXPECT_TRUE(FileObject::FileExists(medkit->GetMeshFile()));
    Entity* soldier = parser.GetTemplate("soldier", 0);
    EXPECT_EQ(soldier->GetModel(), EM_MESH);
    EXPECT_STREQ(soldier->GetActorFile(), "Scripts\\Actors\\soldier.def");
    EXPECT_TRUE(FileObject::FileExists(soldier->GetActorFile()));
    for (const char* name : {"point_light", "spot_light", "corona", "camera", "visibility_eye", "particle",
                             "ambient_sound", "sound_effector"}) {
        SCOPED_TRACE(name);
        // The second argument is 0, so no preview is asked for, yet the bitmap must already be
        // loaded. Meshes are different: the preview test passes 1 to get them.
        EXPECT_NE(parser.GetTemplate(name, 0)->GetBitmap(), GX_NO_TEXTURE);
    }
}

TEST_F(DemoFolderTest, EntityTemplateFilesListTheParametersOfTheirType)
{
    EntityParser parser("Brackenhold\\entities.def");
    std::vector<std::string> types;
    FileFindObject type_dirs("Brackenhold\\Templates", "*", FFO_DirectoryFind, true);
    while (type_dirs.FindNext()) types.push_back(type_dirs.GetName());
    // The exact number of folders, and the total of files at the end, keep the test from passing
    // with loops that found nothing to check.
    EXPECT_EQ(types.size(), 2u);
    int files = 0;
    for (const std::string& type : types) {
        // The first template of the type is the one the entity window shows them with.
        Entity* owner = nullptr;
        // The condition on `owner` stops the loop at the first match. The comparison is exact, so
        // a folder must be spelled like the type, case included.
        for (int t = 0; t < parser.GetTemplateCount() && !owner; ++t)
            if (type == parser.GetTemplate(t, 0)->GetTypeStr()) owner = parser.GetTemplate(t, 0);
        ASSERT_NE(owner, nullptr) << type;
        FileFindObject names(("Brackenhold\\Templates\\" + type).c_str(), "*", FFO_FileFind, true);
        while (names.FindNext()) {
            ++files;
            const std::string path = "Brackenhold\\Templates\\" + type + "\\" + names.GetName();
            SCOPED_TRACE(path);
            // As the editor writes them: one "name = value" line per parameter, in the template's order.
            const std::string text = ReadThroughFileLayer(path);
            std::vector<std::string> lines;
            // `end` is set in the body before the step uses it, and the step skips the two bytes
            // of CR LF. For "a = 1\r\nb = 2\r\n" the lines start at 0 and 7, and the next start,
            // 14, equals the size and ends the loop. A last line without CR LF fails the
            // assertion.
            for (size_t start = 0, end; start < text.size(); start = end + 2) {
                end = text.find("\r\n", start);
                ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
                lines.push_back(text.substr(start, end - start));
            }
            // Equal counts are required before the loop, which uses the parameter's number as an
            // index into `lines`.
            ASSERT_EQ(int(lines.size()), owner->GetParameterCount());
            // Only the part before " = " is compared, so the values are free. A line without that
            // separator is compared whole, because substr takes everything when find gives npos.
            for (int p = 0; p < owner->GetParameterCount(); ++p)
                EXPECT_EQ(lines[size_t(p)].substr(0, lines[size_t(p)].find(" = ")), owner->GetParameter(p)->name);
        }
    }
    EXPECT_EQ(files, 3);
}

TEST_F(DemoFolderTest, ScriptSyntaxFilesKeepEveryTerm)
{
    for (const char* path : {"Scripts\\ScriptSyntax\\commands.def", "Scripts\\ScriptSyntax\\conditions.def"}) {
        SCOPED_TRACE(path);
        DefFileObject def(path);
        ASSERT_TRUE(def.IsValid());
        CScriptSyntax syntax(path);
        // The plain definition reader counts the sections and the syntax reader counts the terms
        // it kept, so a section that the syntax reader rejects makes the two numbers differ.
        ASSERT_EQ(syntax.GetCount(), def.GetSectionCount()) << "a term was dropped";
        // The lower bound is needed because a file without sections would satisfy the comparison
        // above with 0 on both sides.
        EXPECT_GE(syntax.GetCount(), 10);
        for (int t = 0; t < syntax.GetCount(); ++t) {
            const SScriptTerm* term = syntax.Get(t);
            SCOPED_TRACE(term->name);
            EXPECT_NE(term->desc, nullptr);
            EXPECT_EQ(std::strchr(term->name, '_'), nullptr) << "old scripts are converted by removing '_'";
            // The parameter's name goes into the failure message, since the traces around it tell
            // only the file and the term.
            for (int p = 0; p < term->params.GetCount(); ++p)
                EXPECT_NE(term->params.Get(p)->type, SSPT_INVALID) << term->params.Get(p)->name;
        }
    }
    CScriptSyntax commands("Scripts\\ScriptSyntax\\commands.def");
    EXPECT_GE(commands.IndexOf("opendoor"), 0);
    EXPECT_GE(commands.IndexOf("StartMovie"), 0);
}

TEST_F(DemoFolderTest, DefinitionFilesHoldWhatTheirReadersLookFor)
{
    std::vector<std::string> defs;
    for (const char* root : {"Brackenhold", "Scripts"})
        for (const std::string& path : ListFiles(root))
            if (EndsWithIgnoreCase(path, ".def") || EndsWithIgnoreCase(path, ".mtl")) defs.push_back(path);
    // The lower bound makes sure that the search found the files. An empty list would let the loop
    // below pass without opening anything.
    EXPECT_GE(defs.size(), 30u);
    for (const std::string& path : defs) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(DefFileObject(path.c_str()).IsValid());
    }

    DefFileObject groups("Brackenhold\\dir_groups.def");
    EXPECT_EQ(CommandParam(groups, "Groups", "AddGroups", 1), "metal");
    EXPECT_EQ(CommandParam(groups, "Groups", "CreateMiscGroup"), "Yes");

    DefFileObject games("Brackenhold\\mpgames.def");
    ASSERT_TRUE(games.OpenSection("Multiplayer Games"));
    // The names of the games are the command names themselves, some with spaces in them. They are
    // kept in a vector because their order in the file is checked too.
    std::vector<std::string> names;
    while (games.OpenNextCommand()) names.push_back(games.GetCommandName());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Deathmatch", "Team Deathmatch", "Capture The Flag", "Last Man Standing"}));

    // Weapons are listed by file name, from the disk and from the archives alike.
    std::set<std::string> weapons;
    FileFindObject weapon_files("Scripts\\Weapons", "*.def", FFO_FileFind, true);
    while (weapon_files.FindNext()) weapons.insert(weapon_files.GetName());
    // Comparing sets makes the check independent of the order in which the disk and the archives
    // are listed.
    EXPECT_EQ(weapons, (std::set<std::string>{"rifle.def", "sig.def"}));
}

TEST_F(DemoFolderTest, ActorDefinitionsNameTheirModelAndSkins)
{
    std::set<std::string> groups;
    FileFindObject actors("Scripts\\Actors", "*.def", FFO_FileFind, true);
    int count = 0;
    while (actors.FindNext()) {
        ++count;
        const std::string path = std::string("Scripts\\Actors\\") + actors.GetName();
        SCOPED_TRACE(path);
        DefFileObject def(path.c_str());
        ASSERT_TRUE(def.IsValid());
        // A set is enough here: if every actor names the same group it ends with one entry, and a
        // definition without the command would add "" and fail the comparison at the end.
        groups.insert(CommandParam(def, "General", "BrackenGroup"));
        std::string model_path = CommandParam(def, "General", "ModelPath");
        // The separator is added only to a path that is present and doesn't end in one. "soldier"
        // and "soldier.msh" give "Models\soldier\soldier.msh", while an empty path puts the model
        // directly under "Models\".
        if (!model_path.empty() && model_path.back() != '\\') model_path += '\\';
        const std::string model = "Models\\" + model_path + CommandParam(def, "General", "Model");
        EXPECT_TRUE(FileObject::FileExists(model.c_str())) << model;
        for (const char* part : {"Head", "Body", "Legs"}) {
            // Each skin entry is itself the path of a material script. The check follows the chain
            // from the actor to the script and from there to the texture.
            const std::string material = CommandParam(def, "Skin", part);
            SCOPED_TRACE(material);
            DefFileObject script(material.c_str());
            ASSERT_TRUE(script.IsValid());
            const std::string texture = "Textures\\" + CommandParam(script, "Basic Material Properties", "diffuse_map");
            // The script names its texture without an extension, so either file type satisfies the
            // check.
            EXPECT_TRUE(FileObject::FileExists((texture + ".tga").c_str()) ||
                        FileObject::FileExists((texture + ".dds").c_str()));
        }
    }
    EXPECT_EQ(count, 2);
    EXPECT_EQ(groups, (std::set<std::string>{"Soldiers"}));
}

// One surface chunk of a mesh file, checked as the preview and custom-brush readers need it.
struct SurfaceCheck {
    std::string name;
    // The first number of the chunk's info array. The bit with value 4 marks a surface that the
    // actor preview shows.
    int32_t flags = 0;
};

// The checks are EXPECTs because ASSERT macros can't be used in a function that returns a value.
// Where a later step depends on a check, the condition is therefore tested again with an ordinary
// `if`.
std::vector<SurfaceCheck> CheckMeshFile(const std::string& path)
{
    std::vector<SurfaceCheck> surfaces;
    UChunkFile file(path.c_str(), CFM_Open);
    EXPECT_TRUE(file.IsValid());
    if (!file.IsValid()) return surfaces;
    // The first chunk is opened in the loop's initialiser and the next one in its step, so each
    // `continue` below still moves on to the following chunk.
    for (bool more = file.OpenChunk(nullptr, 0xFFFFFFFF, COT_Any); more; more = file.OpenNextChunk()) {
        const std::string name = file.GetChunkName();
        if (bh::EqualsIgnoreCase(name, "system")) continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(file.GetArraysCountInChunk(), 6);
        // Of the four numbers the check uses the first three: the flags, the vertex count and the
        // triangle count.
        int32_t info[4] = {};
        EXPECT_TRUE(file.GetArray(0, info, sizeof info));
        const int n = info[1], t = info[2];
        EXPECT_GT(n, 0);
        EXPECT_GT(t, 0);
        int material_length = 0;
        auto material = file.GetArrayAlloc(1, &material_length);
        // The length includes the terminating zero that is checked next, so 2 is the smallest that
        // leaves room for a name of one character.
        EXPECT_TRUE(material && material_length >= 2 && material_length <= 260);
        if (material) {
            EXPECT_EQ(material[size_t(material_length - 1)], 0);
        }
        // The lengths are in bytes: arrays 2 and 4 take 12 per vertex, array 3 takes 8, and array
        // 5 takes 6 per triangle for three 16-bit indices. A surface with 24 vertices and 12
        // triangles needs 288, 192, 288 and 72.
        EXPECT_EQ(file.GetArrayLength(2), n * 12);
        EXPECT_EQ(file.GetArrayLength(3), n * 8);
        EXPECT_EQ(file.GetArrayLength(4), n * 12);
        EXPECT_EQ(file.GetArrayLength(5), t * 6);
        // The buffer below is sized from `t`, and a negative count would turn into a huge size. A
        // surface skipped here has already failed an expectation above and is left out of the
        // result.
        if (t <= 0 || file.GetArrayLength(5) != t * 6) continue;
        std::vector<uint16_t> indices(size_t(t) * 3);
        EXPECT_TRUE(file.GetArray(5, indices.data(), indices.size() * 2));
        // Indices count from 0 within the surface's own vertices, so with 24 vertices the largest
        // valid one is 23.
        for (uint16_t i : indices) EXPECT_LT(int(i), n);
        surfaces.push_back({name, info[0]});
    }
    return surfaces;
}

// The box around every vertex of a preview.
void PreviewBox(const Mesh& mesh, _D3DVECTOR& lo, _D3DVECTOR& hi)
{
    // The box starts inside out so that the first vertex replaces both corners. A mesh without
    // vertices keeps `lo` above `hi`, which the exact comparisons in the tests reject.
    lo = _D3DVECTOR(1e10f), hi = _D3DVECTOR(-1e10f);
    for (const std::vector<_D3DVECTOR>& surface : mesh.vertices)
        for (const _D3DVECTOR& v : surface)
            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
}

TEST_F(DemoFolderTest, PreviewsLoadWithEverySurfaceTextured)
{
    // The medkit's preview mesh keeps the model's own coordinates: its case stands on y = 0.
    std::unique_ptr<Mesh> medkit(EntityParser::LoadMesh("entities_meshes\\medkit.msh"));
    ASSERT_NE(medkit, nullptr);
    ASSERT_EQ(medkit->surface_count, 2);
    for (uint32_t texture : medkit->texture) EXPECT_NE(texture, GX_NO_TEXTURE);
    _D3DVECTOR lo, hi;
    PreviewBox(*medkit, lo, hi);
    EXPECT_EQ(lo, _D3DVECTOR(-16.0f, 0.0f, -10.0f));
    EXPECT_EQ(hi, _D3DVECTOR(16.0f, 28.0f, 10.0f));

    // Both actor definitions show the model's head, body and legs in their skins, centred on the origin;
    // the hull (without the shown flag) is left out.
    for (const char* definition : {"Scripts\\Actors\\soldier.def", "Scripts\\Actors\\officer.def"}) {
        SCOPED_TRACE(definition);
        // LoadActor hands over a mesh that the caller owns, as LoadMesh does, so the unique_ptr
        // takes it at once.
        std::unique_ptr<Mesh> actor(EntityParser::LoadActor(definition));
        ASSERT_NE(actor, nullptr);
        // The model file holds four surfaces, the hull among them, so 3 shows that the hull was
        // dropped.
        ASSERT_EQ(actor->surface_count, 3);
        for (uint32_t texture : actor->texture) EXPECT_NE(texture, GX_NO_TEXTURE);
        PreviewBox(*actor, lo, hi);
        // The corners mirror each other, which is what centring means here: 72 units of height run
        // from -36 to 36. The medkit above is not moved and starts at y = 0.
        EXPECT_EQ(lo, _D3DVECTOR(-17.0f, -36.0f, -6.0f));
        EXPECT_EQ(hi, _D3DVECTOR(17.0f, 36.0f, 6.0f));
    }

    // The templates fetch their previews when asked to load them.
    EntityParser parser("Brackenhold\\entities.def");
    for (const char* name : {"medkit", "soldier"}) {
        SCOPED_TRACE(name);
        Entity* entity = parser.GetTemplate(name, 1);
        ASSERT_NE(entity, nullptr);
        ASSERT_NE(entity->GetMesh(), nullptr);
        EXPECT_GT(entity->GetMesh()->surface_count, 0);
    }
}

TEST_F(DemoFolderTest, ActorDefinitionsFormOneGroup)
{
    std::vector<std::unique_ptr<ActorDefGroup>> groups;
    // ParseActorDefinitions calls this to get the group for a name, and the group is created on
    // first use. The returned pointer stays good while `groups` grows, because the vector moves
    // its unique_ptrs and not the groups they own.
    auto group_named = [&](const char* name) {
        for (auto& group : groups)
            if (bh::EqualsIgnoreCase(group->GetName(), name)) return group.get();
        groups.push_back(std::make_unique<ActorDefGroup>());
        groups.back()->SetName(name);
        return groups.back().get();
    };
    EXPECT_EQ(ActorDefGroup::ParseActorDefinitions("Scripts\\Actors", group_named), 2);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_STREQ(groups[0]->GetName(), "Soldiers");
    StringListClass& names = groups[0]->GetDefNamesList();
    ASSERT_EQ(names.GetStringCount(), 2);
    // The default definition is the first one listed. Which of the two comes first is left open,
    // so the names are compared as a set below.
    EXPECT_STREQ(names.GetString(0), groups[0]->GetDefaultDefFile());
    std::set<std::string> files{names.GetString(0), names.GetString(1)};
    EXPECT_EQ(files, (std::set<std::string>{"officer", "soldier"}));
}

TEST_F(DemoFolderTest, MeshFilesHoldWholeSurfaces)
{
    std::vector<std::string> meshes;
    for (const char* root : {"Brackenhold\\Brushes", "entities_meshes", "Models"})
        for (const std::string& path : ListFiles(root))
            if (EndsWithIgnoreCase(path, ".msh")) meshes.push_back(path);
    // The exact count covers the crate and the pillar brushes, the medkit and the soldier. A new
    // mesh in one of these folders means changing this number.
    EXPECT_EQ(meshes.size(), 4u);
    for (const std::string& path : meshes) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(CheckMeshFile(path).empty());
        // rfind with position 0 tests for a prefix without searching the rest of the path. The
        // thumbnail's name drops the four characters of ".msh", so "crate.msh" leads to
        // "crate_th.tga".
        if (path.rfind("Brackenhold\\Brushes\\", 0) == 0) {
            // A custom brush shows its thumbnail beside it in the prefab window.
            const std::string thumbnail = path.substr(0, path.size() - 4) + "_th.tga";
            TGAClass image;
            EXPECT_EQ(image.LoadImageA(thumbnail.c_str()), TGA_OK) << thumbnail;
        }
    }

    // The actor model shows its head, body and legs (flag value 4) and keeps a hull that is not shown.
    std::set<std::string> shown, hidden;
    // The conditional expression picks the set that the name goes into: flags of 5 have the bit
    // for 4 and count as shown, flags of 1 don't.
    for (const SurfaceCheck& s : CheckMeshFile("Models\\soldier\\soldier.msh"))
        ((s.flags & 4) ? shown : hidden).insert(s.name);
    EXPECT_EQ(shown, (std::set<std::string>{"head", "body", "legs"}));
    EXPECT_EQ(hidden, (std::set<std::string>{"hull"}));
}

// A custom brush placed from `file` in the front view with its box centre on `pivot`.
std::unique_ptr<Brush> PlaceCustomBrush(const char* file, _D3DVECTOR pivot)
{
    // All eight corners lie on the pivot, so the box has no extent and gives just the place. The
    // sizes that the tests measure must therefore come from the mesh file.
    _D3DVECTOR box[8];
    for (int k = 0; k < 8; ++k) box[k] = pivot;
    _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t segments = 0;
    // The copied range is one longer than strlen so that the terminating zero comes along. The
    // buffer is writable and lasts until this function returns.
    std::vector<char> path(file, file + std::strlen(file) + 1);
    return std::make_unique<Brush>(BRUSH_CUSTOM, box, pivot, color, segments, VIEW_FRONT, nullptr, path.data(), nullptr,
                                   0, 0.0f, nullptr);
}

// How far each triangle of surface s faces away from `inside` (the dot product of (b - a) x (c - a) with the
// triangle's centre seen from `inside`, y ignored when `flat`); the smallest of them.
float LeastOutwardness(const Brush& b, int s, _D3DVECTOR inside, bool flat)
{
    // The start value lies above any real result, so the first triangle replaces it. A surface
    // without triangles returns 1e30.
    float least = 1e30f;
    const std::vector<_D3DVECTOR>& v = b.curved_surface_vertices[size_t(s)];
    for (const TRIANGLE& t : b.curved_surface_tri_indices[size_t(s)]) {
        // The normal is not scaled to unit length, so only the sign of the result has a meaning.
        // With `inside` at the origin, the triangle (1,0,0), (1,1,0), (1,0,1) has the normal
        // (1,0,0) and gives 1. Swapping the last two corners gives -1.
        const _D3DVECTOR a = v[t.i[0]], e1 = v[t.i[1]] - a, e2 = v[t.i[2]] - a;
        const _D3DVECTOR n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        _D3DVECTOR out = (a + v[t.i[1]] + v[t.i[2]]) * (1.0f / 3.0f) - inside;
        // Without y the direction is measured from the vertical line through `inside` and not from
        // the point, which is what a shaft around an axis needs.
        if (flat) out.y = 0.0f;
        least = std::min(least, n.x * out.x + n.y * out.y + n.z * out.z);
    }
    return least;
}

TEST_F(DemoFolderTest, CustomBrushesFaceOutwards)
{
    // The pivot is away from the origin and different on each axis, so a brush left at the origin
    // or moved along the wrong axis would fail the checks below.
    const _D3DVECTOR pivot(100.0f, 50.0f, -20.0f);
    auto crate = PlaceCustomBrush("Brackenhold\\Brushes\\props\\crate.msh", pivot);
    ASSERT_EQ(crate->curved_surface_count, 1);
    // 24 vertices and 12 triangles fit a box of six faces that share no corners: four vertices and
    // two triangles for each face.
    EXPECT_EQ(crate->curved_surface_vertex_count[0], 24);
    EXPECT_EQ(crate->curved_surface_tri_count[0], 12);
    // The smallest value being above zero means that every triangle faces outwards, so a single
    // one with reversed winding is enough to fail.
    EXPECT_GT(LeastOutwardness(*crate, 0, pivot, false), 0.0f);

    // The pillar's shaft (surface 0) faces away from its axis; its 192 units stand centred on the pivot.
    auto pillar = PlaceCustomBrush("Brackenhold\\Brushes\\architecture\\pillar.msh", pivot);
    ASSERT_EQ(pillar->curved_surface_count, 2);
    EXPECT_GT(LeastOutwardness(*pillar, 0, pivot, true), 0.0f);
    float lo = 1e30f, hi = -1e30f;
    for (int s = 0; s < 2; ++s)
        for (const _D3DVECTOR& v : pillar->curved_surface_vertices[size_t(s)])
            lo = std::min(lo, v.y), hi = std::max(hi, v.y);
    // With the pivot at y = 50 the ends are -46 and 146. Both are exact as floats, so plain
    // equality is enough.
    EXPECT_EQ(lo, pivot.y - 96.0f);
    EXPECT_EQ(hi, pivot.y + 96.0f);
}

// The texture a material script's DIFFUSE_MAP names, following a layered terrain or procedural shader to the
// section after its own, as the material window does.
std::string DiffuseTexture(DefFileObject& script)
{
    std::string diffuse = CommandParam(script, "Basic Material Properties", "DIFFUSE_MAP");
    // The two special words are compared exactly, case included. Anything else is taken as the
    // texture's own name and returned as it stands.
    const char* section = diffuse == "LAYERED_TERRAIN"     ? "Layered Terrain"
                          : diffuse == "PROCEDURAL_SHADER" ? "Procedural Shader"
                                                           : nullptr;
    if (!section) return diffuse;
    // The named section serves only to find the place: the commands are read from the one that
    // follows it. A script that lacks either section yields "".
    if (!script.OpenSection(section) || !script.OpenNextSection()) return "";
    while (script.OpenNextCommand()) {
        char text[4096] = {};
        const std::string command = script.GetCommandName();
        // The first texture command in the section decides. The plain forms name the texture in
        // their first parameter, the animated and random forms in their second.
        if (command == "Texture" || command == "SelectTexture")
            return script.GetCommandParam(DFO_String, 0, text, sizeof text) ? text : "";
        if (command == "AnimTexture" || command == "RndTexture")
            return script.GetCommandParam(DFO_String, 1, text, sizeof text) ? text : "";
    }
    return "";
}

// The argument is "class\name" without an extension. An empty one leads to "Textures\.tga" and
// "Textures\.dds", so a script whose texture wasn't found fails here.
bool TextureExists(const std::string& class_and_name)
{
    const std::string base = "Textures\\" + class_and_name;
    return FileObject::FileExists((base + ".tga").c_str()) || FileObject::FileExists((base + ".dds").c_str());
}

TEST_F(DemoFolderTest, EveryMaterialNamesATextureAndEveryTextureHasAMaterial)
{
    int scripts = 0;
    for (const std::string& path : ListFiles("Scripts\\Materials")) {
        if (!EndsWithIgnoreCase(path, ".mtl")) continue;
        ++scripts;
        SCOPED_TRACE(path);
        DefFileObject script(path.c_str());
        ASSERT_TRUE(script.OpenSection("Basic Material Properties"));
        const std::string texture = DiffuseTexture(script);
        EXPECT_LT(texture.size(), 64u);
        EXPECT_TRUE(TextureExists(texture)) << texture;
    }
    EXPECT_GE(scripts, 20);

    // The material window writes a default script for a texture without one (8-bit images and cube strips
    // excepted); the demo ships a script for every other texture, so a first scan writes nothing.
    for (const std::string& path : ListFiles("Textures")) {
        SCOPED_TRACE(path);
        TGAInfoStruct info;
        // The list takes in every file below "Textures", .dds images included, so each of them
        // must have a header that GetImageInfo can read. It returns 0 on success.
        ASSERT_EQ(TGAClass::GetImageInfo(path.c_str(), &info), 0);
        // A cube strip stacks its six faces, so an image 64 wide and 384 high counts as one.
        if (info.pixel_size == 8 || info.height == 6 * info.width) continue;
        // The script's path mirrors the texture's: "Textures\metal\plate.tga" loses its prefix and
        // its four-character extension and becomes "Scripts\Materials\metal\plate.mtl".
        const std::string relative = path.substr(std::strlen("Textures\\"));
        const std::string script = "Scripts\\Materials\\" + relative.substr(0, relative.size() - 4) + ".mtl";
        EXPECT_TRUE(FileObject::FileExists(script.c_str())) << script;
    }
}

TEST_F(DemoFolderTest, TheMaterialLibraryReadsEveryScriptAndWritesNone)
{
    // The walk uses std::filesystem on purpose, so it sees the disk alone. A script written by the
    // library appears there, while the scripts in the archives stay out of both lists.
    auto scripts_on_disk = [] {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator("Scripts/Materials"))
            if (entry.is_regular_file()) files.insert(entry.path().generic_string());
        return files;
    };
    const std::set<std::string> before = scripts_on_disk();
    TextureDlg page;
    // The controller has to know the page while the brushes are placed further down, as they look
    // up their materials through the library. The pointer is cleared at the end because `page` is
    // local to this test and `globals` outlives it.
    globals.Controller().texture_dlg = &page;
    page.ParseTextures();
    page.UpdateTreeView();
    EXPECT_EQ(scripts_on_disk(), before) << "every texture that gets a script has one";

    std::vector<std::string> classes;
    for (const MaterialClass& c : page.classes) classes.push_back(c.material_class);
    // A vector comparison checks the order as well, so the classes must come out sorted by name.
    EXPECT_EQ(classes, (std::vector<std::string>{"common", "decals", "glass", "metal", "metal_grate", "nature",
                                                 "soldier", "wall_bricks", "wall_concrete", "wood"}));
    int materials = 0;
    for (const MaterialClass& c : page.classes)
        for (const LibraryMaterial& m : c.materials) {
            ++materials;
            SCOPED_TRACE(c.material_class + "\\" + m.material_name);
            EXPECT_TRUE(TextureExists(m.texture_class + "\\" + m.texture_name));
        }
    // The total is fixed, so adding or removing a demo material means changing this number.
    EXPECT_EQ(materials, 25);

    // Properties from the scripts and the texture headers; the add-on's plate script is the one read.
    EXPECT_TRUE(page.IsTransparent("glass", "window"));
    EXPECT_TRUE(page.IsTransparent("metal_grate", "floor_grate"));
    EXPECT_TRUE(page.IsTransparent("decals", "scorch"));
    EXPECT_FALSE(page.IsTransparent("wall_bricks", "red_bricks"));
    EXPECT_TRUE(page.IsDoubleSided("glass", "window"));
    EXPECT_FALSE(page.IsDoubleSided("wood", "crate"));
    EXPECT_TRUE(page.IsLightIllumination("metal", "light_panel"));
    EXPECT_TRUE(page.IsVolumetricFog("common", "fog"));
    EXPECT_FLOAT_EQ(page.GetAmbientIntensity("metal", "plate"), 1.2f);
    EXPECT_FLOAT_EQ(page.GetAmbientIntensity("metal", "rust"), 0.8f);
    EXPECT_FLOAT_EQ(page.GetSelfIllumination("metal", "light_panel").r, 1.0f);

    // The class tree: the three groups of dir_groups.def, then "miscellaneous" for the classes no group
    // name begins; "wall" is expanded.
    std::map<std::string, std::string> parent_of;
    // Only items that stand for a class are recorded, so the group "metal" doesn't collide with
    // the class "metal" inside it. A class at the top level gets "", and so does a name that isn't
    // in the tree, because operator[] creates it empty.
    for (const ClassTreeItem& item : page.class_tree)
        if (item.material_class >= 0)
            parent_of[item.text] = item.parent >= 0 ? page.class_tree[size_t(item.parent)].text : "";
    EXPECT_EQ(parent_of["wall_bricks"], "wall");
    EXPECT_EQ(parent_of["wall_concrete"], "wall");
    EXPECT_EQ(parent_of["metal"], "metal");
    EXPECT_EQ(parent_of["metal_grate"], "metal");
    EXPECT_EQ(parent_of["nature"], "nature");
    EXPECT_EQ(parent_of["glass"], "miscellaneous");

    // Custom brushes find their materials in whatever class holds them.
    const _D3DVECTOR pivot(0.0f, 0.0f, 0.0f);
    auto crate = PlaceCustomBrush("Brackenhold\\Brushes\\props\\crate.msh", pivot);
    auto pillar = PlaceCustomBrush("Brackenhold\\Brushes\\architecture\\pillar.msh", pivot);
    World& scene = globals.Scene();
    // The pillar appears twice because its two surfaces use different materials. The entries match
    // WANTED by position.
    const std::pair<const Brush*, int> SURFACES[] = {{crate.get(), 0}, {pillar.get(), 0}, {pillar.get(), 1}};
    const char* WANTED[] = {"wood\\crate", "wall_concrete\\wall", "wall_concrete\\floor"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(WANTED[k]);
        const int index = SURFACES[k].first->curved_surface_texture[size_t(SURFACES[k].second)].index;
        // Index 0 doesn't count as a found material, and the assertion also keeps a negative index
        // away from the two array accesses below.
        ASSERT_GT(index, 0);
        EXPECT_EQ(std::string(scene.material_class[index]) + "\\" + scene.material_name[index], WANTED[k]);
    }
    globals.Controller().texture_dlg = nullptr;
}

TEST_F(DemoFolderTest, EveryTextureLoadsThroughTheTextureManager)
{
    std::vector<std::string> images;
    for (const char* root : {"Textures", "entities_textures", "Brackenhold"})
        for (const std::string& path : ListFiles(root))
            if (EndsWithIgnoreCase(path, ".tga") || EndsWithIgnoreCase(path, ".dds")) images.push_back(path);
    int materials = 0, dxt1 = 0, dxt5 = 0, with_alpha = 0;
    for (const std::string& path : images) {
        SCOPED_TRACE(path);
        // The last backslash splits the path into the directory and the file name, which gxTGet
        // takes separately. One is present in every path because ListFiles puts it in front of
        // each name.
        const size_t slash = path.rfind('\\');
        const uint32_t handle = gxTGet(path.substr(0, slash).c_str(), path.substr(slash + 1).c_str(), 4);
        // The handle is used as an index into the texture table next, so a failed load has to end
        // the test here.
        ASSERT_NE(handle, GX_NO_TEXTURE);
        const GXTexture* texture = gxvTTable[handle];
        EXPECT_GE(std::min(texture->width, texture->height), 32u);
        EXPECT_LE(std::max(texture->width, texture->height), 384u);
        // Images outside "Textures" are checked for loading and size only. The counts below are
        // about the textures that materials use.
        if (path.rfind("Textures\\", 0) != 0) continue;
        ++materials;
        // The low byte of `type` holds the kind of texture, so the other bits are masked off
        // before comparing.
        if ((texture->type & 0xFF) == GX_TT_COLOR_ALPHA) ++with_alpha;
        const std::string bytes = ReadThroughFileLayer(path);
        if (EndsWithIgnoreCase(path, ".dds")) {
            // A DDS file starts with a 4-byte mark and a 124-byte header, 128 bytes together, and
            // the compression code stands at offset 84. The check keeps substr from throwing on a
            // shorter file.
            ASSERT_GE(bytes.size(), 128u);
            const std::string four_cc = bytes.substr(84, 4);
            // A comparison adds 1 when it holds and 0 otherwise. A file in another format is
            // counted in neither total.
            dxt1 += four_cc == "DXT1";
            dxt5 += four_cc == "DXT5";
        }
    }
    // The lower bounds make sure that the demo covers each kind: both compressed formats and
    // textures with alpha.
    EXPECT_GE(materials, 12);
    EXPECT_GE(dxt1, 2);
    EXPECT_GE(dxt5, 2);
    EXPECT_GE(with_alpha, 4);

    // The window glass is see-through: its texels are neither clear nor opaque.
    TGAClass glass;
    ASSERT_EQ(glass.LoadImageA("Textures\\glass\\window.tga"), TGA_OK);
    const TGAHeaderStruct& h = glass.TGA_header;
    // The offset below counts four bytes for each texel, which is right only for a 32-bit image.
    ASSERT_EQ(h.pixel_size, 32);
    // This skips half the rows and then half a row. For a 64 x 64 image that is (32 x 64 + 32) x 4
    // = 8320 bytes. Byte 3 of the texel is its alpha, which must lie between 17 and 239.
    const unsigned char* centre = glass.imgDataPtr + (size_t(h.height / 2) * h.width + h.width / 2) * 4;
    EXPECT_GT(centre[3], 16);
    EXPECT_LT(centre[3], 240);
}

}  // namespace
