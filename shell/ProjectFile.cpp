/*
 * Saves a scene and the controller's view state as a chunk file and loads them back.
 * WriteProjectFile has WriteChunks fill a temporary file and renames it over the target once that
 * has succeeded. LoadProjectFile builds a new World through a Loader and swaps it for the current
 * one only if every step of the Loader succeeds. Inside the file brushes and entities are known by
 * their chunk ids and materials by their position, so the Loader keeps tables from those numbers
 * to scene indices, and the steps that use a table run after the step that fills it.
 */
#include "shell/ProjectFile.h"

#include "entities/ActorGroup.h"
#include "entities/DecalTemplate.h"
#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "entities/WarnMessage.h"
#include "foundation/FileObject.h"
#include "foundation/Selection.h"
#include "foundation/UChunkFile.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"
#include "platform/Paths.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/Log.h"
#include "shell/ProjectBrushRecord.h"
#include "windows/TextureDlg.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Serves both as the chunk id of chunks that occur once and as the value for "no object id".
constexpr uint32_t NO_ID = 0xFFFFFFFF;
// A material record holds two names side by side, at bytes 0 and 32, each with its NUL inside its
// 32 bytes.
constexpr size_t NAME_FIELD = 32;
// The longest variable name accepted for an entity, with its NUL.
constexpr size_t ENTITY_TEXT_LIMIT = 8192;
// The views in the order "MapInfo" stores them: front, top, left, perspective.
constexpr int STORED_VIEW_ORDER[4] = {1, 0, 2, 3};

uint8_t kEmpty = 0;

void PutU32(UChunkFile& chunk, uint32_t v)
{
    uint8_t b[4];
    bh::WriteU32LE(b, v);
    chunk.WriteArray(b, 4);
}

// Copies at most size - 1 characters into a zeroed field, so the last byte stays 0 and FixedText
// finds an end when reading. A name of 40 characters in a 32-byte field keeps its first 31. size
// must be at least 1.
void PutFixedText(UChunkFile& chunk, const char* text, size_t size)
{
    std::vector<char> field(size, 0);
    if (text) std::strncpy(field.data(), text, size - 1);
    chunk.WriteArray(field.data(), uint32_t(size));
}

// Eight corners of three floats make 96 bytes, the length ReadCordon asks for.
void PutBox(UChunkFile& chunk, const _D3DVECTOR* box)
{
    bh::ByteWriter w;
    for (int k = 0; k < 8; k++) w.WriteF32(box[k].x), w.WriteF32(box[k].y), w.WriteF32(box[k].z);
    chunk.WriteArray(w.Bytes().data(), uint32_t(w.Size()));
}

// A null selection still yields an array, of length 0. ReadGroups finds the brush half at array 0
// and the entity half at array 1, so neither may be left out.
void PutIndices(UChunkFile& chunk, const Selection* s)
{
    bh::ByteWriter w;
    const int n = s ? s->GetItemCount() : 0;
    for (int k = 0; k < n; k++) w.WriteI32(int32_t(s->list[k]));
    chunk.WriteArray(w.Size() ? w.Bytes().data() : &kEmpty, uint32_t(w.Size()));
}

// Picks out the entities that WriteChunks does not store as "EntityData". The comparison is
// case-sensitive, and an entity without a name is not one of them.
bool IsPathKey(const Entity* e)
{
    const char* name = e->GetName();
    return name && (std::strcmp(name, "target_point") == 0 || std::strcmp(name, "object_point") == 0);
}

// The used materials in table order: map[scene index] = file index (0 for unused ones and entry 0).
std::vector<int32_t> UsedMaterialMap(World& scene, std::vector<int>& used)
{
    const int count = scene.material_count;
    // Has at least one entry even for a scene without materials, so that entry 0 of the map
    // exists.
    std::vector<char> in_use(size_t(count > 0 ? count : 1), 0);
    // Index 0 means no material and is never marked; an index outside the table is ignored.
    auto mark = [&](const TEX_INFO& t) {
        if (t.index > 0 && t.index < count) in_use[t.index] = 1;
    };
    for (int i = 0; i < scene.brush_count; i++) {
        const Brush* b = scene.brush[i];
        for (int s = 0; s < b->surface_count; s++) mark(b->surface_texture[s]);
        for (int s = 0; s < b->curved_surface_count; s++) mark(b->curved_surface_texture[s]);
    }
    std::vector<int32_t> map(in_use.size(), 0);
    // The scene index is pushed first, so the size after the push is the file index and numbering
    // starts at 1. With only scene materials 3 and 7 in use, used becomes {3, 7}, map[3] is 1 and
    // map[7] is 2.
    for (int i = 1; i < count; i++)
        if (in_use[i]) used.push_back(i), map[i] = int32_t(used.size());
    return map;
}

// The flag is set but never cleared here, so after one failure each later call returns false too.
// WriteChunks ignores the results and looks at the flag at the end.
bool Close(UChunkFile& file, bool& error)
{
    if (!file.CloseChunk()) error = true;
    return !error;
}

// ----- reading helpers over the current chunk, array by array -------------------------------------------

struct ChunkIn {
    // A reference to the open chunk file; a new ChunkIn belongs to a freshly opened chunk, as its
    // index starts at 0.
    UChunkFile& f;
    int index = 0;  // arrays taken through this reader; the chunk's own cursor moves with them
    int Left() const { return f.GetArraysCountInChunk() - index; }
    // Takes the next array only if its length is exactly size, so a fixed-size buffer can be
    // neither overrun nor left half filled. The index moves on after success alone.
    bool Take(void* out, size_t size)
    {
        if (Left() <= 0 || size_t(f.GetCurrentArrayLength()) != size) return false;
        if (!f.GetNextArray(size ? out : &kEmpty, size)) return false;
        index++;
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Take(b, 4)) return false;
        v = bh::ReadU32LE(b);
        return true;
    }
    // A text with its NUL, 1 .. limit bytes, no other NUL.
    bool Text(std::string& out, size_t limit)
    {
        if (Left() <= 0) return false;
        const int length = f.GetCurrentArrayLength();
        // The length is held against the limit before the buffer is allocated from it.
        if (length < 1 || size_t(length) > limit) return false;
        std::vector<char> b(static_cast<size_t>(length));
        // The last byte is tested before strlen runs, so the scan ends inside the buffer. The four
        // bytes of "abc" with its NUL pass, since strlen gives 3; a NUL in the middle gives less
        // and fails.
        if (!Take(b.data(), b.size()) || b.back() != 0 || std::strlen(b.data()) != b.size() - 1) return false;
        out.assign(b.data());
        return true;
    }
};

// A char[N] field: must hold its NUL; the text ends there.
bool FixedText(const uint8_t* field, size_t size, std::string& out)
{
    // Finding the NUL inside the field first keeps the assignment below from running past its end.
    // Bytes behind the NUL are ignored.
    const void* nul = std::memchr(field, 0, size);
    if (!nul) return false;
    out.assign(reinterpret_cast<const char*>(field));
    return true;
}

// A power of two shares no bit with the number below it: 16 & 15 is 0 and passes, 12 & 11 is 8 and
// fails. The test for z >= 1 comes first because 0 would pass the bit test.
bool ValidZoomPart(int32_t z)
{
    return z >= 1 && z <= PROJECT_MAX_ZOOM && (z & (z - 1)) == 0;
}

// Brings any number to a valid zoom part by rounding down to a power of two: 5 gives 4 and 100
// gives 64. Zero and negative numbers give 1, and anything from PROJECT_MAX_ZOOM up gives that
// limit.
int32_t NearestZoomPart(int32_t z)
{
    if (z <= 1) return 1;
    if (z >= PROJECT_MAX_ZOOM) return PROJECT_MAX_ZOOM;
    int32_t p = 1;
    while (p * 2 <= z) p *= 2;
    return p;
}

// Serves a single load, since its tables start empty and fill up as the steps run. The steps
// return false with error_ set when the file is damaged, and whatever has reached the scene by
// then is left for LoadProjectFile to destroy.
class Loader {
public:
    Loader(UChunkFile& file, const ProjectLoadContext& context, World& scene, ProjectControllerState& controller,
           std::string& error)
        : file_(file), context_(context), scene_(scene), controller_(controller), error_(error)
    {
    }
    bool Run();

private:
    // Returns false so that a step can give its reason and stop in one statement.
    bool Fail(const std::string& why)
    {
        error_ = why;
        return false;
    }
    bool ReadVersion();
    bool ReadBrushes();
    bool ReadMaterials();
    bool ReadEntities();
    void ResolveOldLinks();
    void Rebuild();
    bool ReadMapInfo();
    bool ReadGroups();
    bool ReadCordon();
    bool ReadGames();
    bool ReadDecals();

    UChunkFile& file_;
    const ProjectLoadContext& context_;
    World& scene_;
    ProjectControllerState& controller_;
    std::string& error_;
    // Selects how the links of brushes and entities are read, so it must be settled before either
    // is loaded.
    int version_ = PROJECT_VERSION_100;
    std::unordered_map<uint32_t, int> brush_of_chunk_;   // "BrushData" id -> scene index
    std::unordered_map<uint32_t, int> entity_of_chunk_;  // "EntityData" id -> scene index
    // Entry 0 is always 0, the value for no material.
    std::vector<int32_t> material_map_;                  // file index -> scene index
};

// Cannot fail: a file without a "FormatID" chunk, or with one that does not fit the buffer, is
// taken as the oldest version.
bool Loader::ReadVersion()
{
    version_ = PROJECT_VERSION_100;
    if (!file_.OpenChunk("FormatID", NO_ID, COT_One)) return true;
    ChunkIn in{file_};
    char text[64] = {};
    const int length = file_.GetCurrentArrayLength();
    // The length must stay below the 64 bytes of the zeroed buffer, so the text has a NUL behind
    // it even if the file stored none.
    if (length > 0 && size_t(length) < sizeof text && in.Take(text, size_t(length))) version_ = ProjectVersionOf(text);
    file_.CloseChunk();
    return true;
}

// The brushes keep their texture indices as file indices for now; ReadMaterials converts them once
// the material table is known.
bool Loader::ReadBrushes()
{
    for (bool ok = file_.OpenChunk("BrushData", NO_ID, COT_SameName); ok; ok = file_.OpenNextChunk()) {
        const uint32_t id = file_.GetChunkID();
        // Groups refer to brushes by chunk id, so a repeated id would make those references
        // ambiguous.
        if (brush_of_chunk_.count(id)) return Fail("two brushes are stored under one number");
        if (scene_.brush_count >= World::MAX_BRUSHES) return Fail("the project holds more brushes than a level can");
        // The unique_ptr frees the brush on each early return and lets go of it only after the
        // scene has accepted it.
        auto brush = std::make_unique<Brush>();
        std::string why;
        if (!ReadBrushRecord(file_, version_, *brush, why))
            return Fail("brush " + std::to_string(scene_.brush_count) + ": " + why);
        // Taken before AddBrush, while the count is still the index the new brush is about to get.
        brush_of_chunk_[id] = scene_.brush_count;
        if (!scene_.AddBrush(brush.get())) return Fail("the project holds more brushes than a level can");
        brush.release();
    }
    return true;
}

// The nth "MaterialData" chunk gets file index n, whatever its chunk id says. Materials that are
// not found still take up a place in the table, so the indices behind them stay right.
bool Loader::ReadMaterials()
{
    material_map_.assign(1, 0);
    for (bool ok = file_.OpenChunk("MaterialData", NO_ID, COT_SameName); ok; ok = file_.OpenNextChunk()) {
        if (material_map_.size() >= size_t(World::MAX_MATERIALS))
            return Fail("the project holds more materials than a level can");
        StoredMaterial m;
        if (!ReadMaterialRecord(file_, m)) return Fail("a material record is damaged");
        int index = 0;
        TextureDlg* page = context_.materials;
        // If the second of three materials is unknown, the table becomes 0, first, 0, third, and
        // the surfaces that used the second end up without a material. The same happens to all
        // materials when there is no material page.
        if (page && page->MaterialExist(m.material_class.c_str(), m.material_name.c_str())) {
            page->AddMaterialToUseList(m.material_class.c_str(), m.material_name.c_str());
            const int got = page->GetNewMaterial(m.material_class.c_str(), m.material_name.c_str());
            index = got > 0 ? got : 0;
        } else {
            LOG("Project: material %s\\%s is not in the library; its surfaces lose it", m.material_class.c_str(),
                m.material_name.c_str());
        }
        material_map_.push_back(index);
    }
    if (context_.materials) context_.materials->UpdateListView(0);
    // Turns a file index into a scene index, with anything outside the table becoming 0. It may
    // run only once for each surface, because afterwards the field no longer holds a file index.
    auto remap = [this](TEX_INFO& t) {
        t.index = t.index > 0 && size_t(t.index) < material_map_.size() ? material_map_[t.index] : 0;
    };
    for (int i = 0; i < scene_.brush_count; i++) {
        Brush* b = scene_.brush[i];
        for (int s = 0; s < b->surface_count; s++) remap(b->surface_texture[s]);
        for (int s = 0; s < b->curved_surface_count; s++) remap(b->curved_surface_texture[s]);
    }
    return true;
}

// An entity whose template is unknown is skipped without failing the load. Its chunk id gets no
// entry in the table, so groups that name it lose that member.
bool Loader::ReadEntities()
{
    for (bool ok = file_.OpenChunk("EntityData", NO_ID, COT_SameName); ok; ok = file_.OpenNextChunk()) {
        const uint32_t chunk_id = file_.GetChunkID();
        if (entity_of_chunk_.count(chunk_id)) return Fail("two entities are stored under one number");
        std::unique_ptr<Entity> e;
        uint32_t id = NO_ID;
        std::string template_name;
        // The continue in the unknown-template case belongs to the for loop, not the switch, and
        // goes on to the next chunk.
        switch (ReadEntityChunk(file_, version_, context_.entities, e, id, template_name)) {
            case EntityChunkResult::damaged:
                return Fail("an entity record is damaged");
            case EntityChunkResult::unknown_template:
                LOG("Project: entity template \"%s\" is unknown; the entity is left out", template_name.c_str());
                continue;
            case EntityChunkResult::read:
                break;
        }
        // A stored id with the top bit set counts as none.
        e->SetObjectID(id >= 0x80000000u ? NO_ID : id);
        if (scene_.entity_count >= World::MAX_ENTITIES) return Fail("the project holds more entities than a level can");
        entity_of_chunk_[chunk_id] = scene_.entity_count;
        if (!scene_.AddEntity(e.get())) return Fail("the project holds more entities than a level can");
        e.release();
    }
    return true;
}

// Before version 2.00 a brush stores its link as an entity index, which can become an object id
// only once the entities are loaded. An index past the last entity is dropped.
void Loader::ResolveOldLinks()
{
    if (version_ >= PROJECT_VERSION_200) return;
    for (int i = 0; i < scene_.brush_count; i++) {
        Brush* b = scene_.brush[i];
        // The new ids are collected first, because the old list must be readable until it is
        // cleared below.
        std::vector<uint32_t> ids;
        for (int k = 0; k < b->GetLinkedObjectsCount(); k++) {
            const uint32_t index = b->GetLinkedObjectID(k);
            if (index < uint32_t(scene_.entity_count)) ids.push_back(scene_.entity[index]->GetObjectID());
        }
        b->RemoveAllLinkedObjectsID();
        for (uint32_t id : ids) b->AddLinkedObjectID(id);
    }
}

// Recomputes what the record does not give back: the stored box is not read, curves arrive as
// control points only, and a flat surface has just its first normal and colour. It needs the final
// texture indices, so it runs after ReadMaterials.
void Loader::Rebuild()
{
    for (int i = 0; i < scene_.brush_count; i++) {
        Brush* b = scene_.brush[i];
        b->Initialize();
        b->TesselateCurves();
        b->RecalcBBox();
        b->ComputeNormals();
        b->SurfaceLight();
        b->GenerateTextureSpaces();
        b->RemapAllInit();
    }
    // Both calls work on the whole scene, so they wait until the loop has gone through all the
    // brushes.
    scene_.SmoothTerrainEdgeNormals();
    scene_.GenerateIDs();
}

// A file without this chunk loads as well: has_views stays false and the scene keeps the names it
// started with.
bool Loader::ReadMapInfo()
{
    if (!file_.OpenChunk("MapInfo", NO_ID, COT_One)) return true;
    ChunkIn in{file_};
    uint8_t map_file[PROJECT_MAP_NAME_SIZE], map_name[PROJECT_MAP_NAME_SIZE];
    uint8_t views[4][PROJECT_VIEW_RECORD_SIZE];
    if (!in.Take(map_file, sizeof map_file)) return Fail("the map information is damaged");
    // The four views lie between the two names, in the order WriteChunks stores them.
    for (auto& v : views)
        if (!in.Take(v, sizeof v)) return Fail("a view record is damaged");
    if (!in.Take(map_name, sizeof map_name)) return Fail("the map information is damaged");
    std::string file_text, name_text;
    if (!FixedText(map_file, sizeof map_file, file_text) || !FixedText(map_name, sizeof map_name, name_text))
        return Fail("the map name has no end");
    // The name comes from the file and is later written back as the map's file name, so absolute
    // paths and steps to a parent folder are refused.
    if (!IsSafeMapFileName(file_text.c_str()))
        return Fail("the map file name \"" + file_text + "\" is not a plain name");
    std::snprintf(scene_.map_file, sizeof scene_.map_file, "%s", file_text.c_str());
    std::snprintf(scene_.map_name, sizeof scene_.map_name, "%s", name_text.c_str());
    // Record 0 goes to view 1, record 1 to view 0, and the last two keep their places. Saving uses
    // the same table, so the order survives a round trip.
    for (int k = 0; k < 4; k++) controller_.views[STORED_VIEW_ORDER[k]] = UnpackViewState(views[k]);
    controller_.has_views = true;
    return true;
}

// A group is two arrays of chunk ids, brushes and then entities, each translated through its own
// table. An id without an entry is dropped, so a group can come back smaller than it was saved.
bool Loader::ReadGroups()
{
    for (bool ok = file_.OpenChunk("GroupInfo", NO_ID, COT_SameName); ok; ok = file_.OpenNextChunk()) {
        if (scene_.group_count >= World::MAX_GROUPS) return Fail("the project holds more groups than a level can");
        auto halves = std::make_unique<Selection>();
        auto entities = std::make_unique<Selection>();
        Selection* target[2] = {halves.get(), entities.get()};
        const std::unordered_map<uint32_t, int>* maps[2] = {&brush_of_chunk_, &entity_of_chunk_};
        for (int half = 0; half < 2; half++) {
            if (half >= file_.GetArraysCountInChunk()) return Fail("a group record is damaged");
            const int length = file_.GetArrayLength(half);
            // The ids are 4 bytes each, so a remainder means a cut or foreign array.
            if (length % 4 != 0) return Fail("a group record is damaged");
            std::vector<uint8_t> raw(static_cast<size_t>(length));
            if (!file_.GetArray(half, raw.empty() ? &kEmpty : raw.data(), raw.size()))
                return Fail("a group record is damaged");
            for (int k = 0; k < length / 4; k++) {
                const auto found = maps[half]->find(bh::ReadU32LE(&raw[4 * k]));
                if (found != maps[half]->end()) target[half]->AddItem(uint32_t(found->second));
            }
        }
        // Both selections are given up only after the group has been accepted; on failure they are
        // freed here.
        if (!scene_.AddGroup(halves.get(), entities.get()))
            return Fail("the project holds more groups than a level can");
        halves.release(), entities.release();
    }
    return true;
}

bool Loader::ReadCordon()
{
    if (!file_.OpenChunk("CordonBounds", NO_ID, COT_One)) return true;
    ChunkIn in{file_};
    uint8_t boxes[2][96];
    // Both boxes are read before the controller state is touched, so a record with only one of
    // them changes nothing.
    if (!in.Take(boxes[0], 96) || !in.Take(boxes[1], 96)) return Fail("the cordon record is damaged");
    _D3DVECTOR* target[2] = {controller_.cordon_box, controller_.clip_box};
    for (int b = 0; b < 2; b++)
        for (int k = 0; k < 8; k++)
            target[b][k] = {bh::ReadF32LE(&boxes[b][12 * k]), bh::ReadF32LE(&boxes[b][12 * k + 4]),
                            bh::ReadF32LE(&boxes[b][12 * k + 8])};
    controller_.has_cordon = true;
    return true;
}

bool Loader::ReadGames()
{
    if (!file_.OpenChunk("MPGames", NO_ID, COT_One)) return true;
    ChunkIn in{file_};
    uint32_t count = 0;
    // Each name is an array of its own, so there must be at least as many arrays left as names.
    if (!in.U32(count) || count > uint32_t(World::MAX_MP_GAMES) || int(count) > in.Left())
        return Fail("the multiplayer game list is damaged");
    std::vector<std::string> names(count);
    // The limit is the size of one row of mp_games including its NUL, so a name that passes is
    // copied below without being cut. All names are checked before the first one reaches the
    // scene.
    for (std::string& n : names)
        if (!in.Text(n, sizeof scene_.mp_games[0])) return Fail("a multiplayer game name is damaged or too long");
    for (uint32_t k = 0; k < count; k++)
        std::snprintf(scene_.mp_games[k], sizeof scene_.mp_games[k], "%s", names[k].c_str());
    scene_.mp_games_count = int(count);
    return true;
}

// Runs late because the decals are projected onto brushes, which must have been rebuilt by then.
bool Loader::ReadDecals()
{
    if (!file_.OpenChunk("Decals", NO_ID, COT_One)) return true;
    ChunkIn in{file_};
    uint32_t count = 0;
    // Unlike the game list this must match exactly: each decal is one array, with nothing behind
    // the last.
    if (!in.U32(count) || count > uint32_t(World::MAX_DECAL_TEMPLATES) || int64_t(count) != in.Left())
        return Fail("the decal list is damaged");
    LoadWarnings warnings;
    std::vector<std::unique_ptr<DecalTemplate>> loaded;
    for (uint32_t k = 0; k < count; k++) {
        auto t = std::make_unique<DecalTemplate>();
        // Load goes on from the chunk's own cursor, which stands at the first record after the
        // count has been taken through in.
        if (!t->Load(file_, &warnings)) return Fail("a decal record is damaged");
        loaded.push_back(std::move(t));
    }
    // Every record is sound: each template joins the scene and is projected onto the brushes.
    for (auto& t : loaded) scene_.AddNewDecal(t.release());
    return true;
}

// The order matters. The version governs how links are read, materials correct the brushes already
// loaded, old links need the entities, and groups need the tables of both.
bool Loader::Run()
{
    ReadVersion();
    if (!ReadBrushes() || !ReadMaterials() || !ReadEntities()) return false;
    ResolveOldLinks();
    Rebuild();
    if (!ReadMapInfo() || !ReadGroups() || !ReadCordon() || !ReadGames()) return false;
    // A negative result marks damage; zero groups is a normal outcome.
    if (CActorGroup::ReadAIGroups(file_, scene_) < 0) return Fail("the AI groups are damaged");
    if (!ReadDecals()) return false;
    scene_.OptimizeGroups();
    return true;
}

// Does not stop at an error but notes it and goes on, so the result is known only at the end. The
// caller discards the file when it is false.
bool WriteChunks(UChunkFile& file, World& scene, const ProjectControllerState& controller)
{
    bool error = false;
    file.CreateChunk("FormatID", NO_ID);
    file.WriteArray(PROJECT_FORMAT_ID, sizeof PROJECT_FORMAT_ID);
    Close(file, error);

    std::vector<int> used;
    // Built before the brushes are written, since their records already store file indices.
    const std::vector<int32_t> map = UsedMaterialMap(scene, used);
    for (int i = 0; i < scene.brush_count; i++) {
        // The chunk id is the scene index, the same number PutIndices stores for the members of a
        // group.
        file.CreateChunk("BrushData", uint32_t(i));
        WriteBrushRecord(file, *scene.brush[i], &map);
        Close(file, error);
    }
    for (size_t k = 0; k < used.size(); k++) {
        const int i = used[k];
        // k + 1 is the file index that UsedMaterialMap gave this material. The chunks must stay in
        // this order, because loading counts them and does not use the id.
        file.CreateChunk("MaterialData", uint32_t(k + 1));
        WriteMaterialRecord(file, scene, i);
        Close(file, error);
    }
    for (int i = 0; i < scene.entity_count; i++) {
        const Entity* e = scene.entity[i];
        // Skipping leaves a gap in the chunk ids. If entity 1 of three is skipped, ids 0 and 2 are
        // stored; on loading, id 2 maps to scene index 1, and a group that lists 1 loses that
        // member.
        if (IsPathKey(e)) continue;
        file.CreateChunk("EntityData", uint32_t(i));
        file.WriteString(e->GetName() ? e->GetName() : "");
        e->Save(file);
        PutU32(file, e->GetObjectID());
        const int links = e->GetLinkedObjectsCount();
        PutU32(file, uint32_t(links));
        bh::ByteWriter ids;
        for (int k = 0; k < links; k++) ids.WriteU32(e->GetLinkedObjectID(k));
        file.WriteArray(ids.Size() ? ids.Bytes().data() : &kEmpty, uint32_t(ids.Size()));
        Close(file, error);
    }
    file.CreateChunk("MapInfo", NO_ID);
    PutFixedText(file, scene.map_file, PROJECT_MAP_NAME_SIZE);
    for (int k = 0; k < 4; k++) {
        uint8_t record[PROJECT_VIEW_RECORD_SIZE];
        PackViewState(controller.views[STORED_VIEW_ORDER[k]], record);
        file.WriteArray(record, sizeof record);
    }
    PutFixedText(file, scene.map_name, PROJECT_MAP_NAME_SIZE);
    Close(file, error);
    for (int g = 0; g < scene.group_count; g++) {
        file.CreateChunk("GroupInfo", uint32_t(g));
        PutIndices(file, scene.group[g][0]);
        PutIndices(file, scene.group[g][1]);
        Close(file, error);
    }
    file.CreateChunk("CordonBounds", NO_ID);
    PutBox(file, controller.cordon_box);
    PutBox(file, controller.clip_box);
    Close(file, error);
    file.CreateChunk("MPGames", NO_ID);
    // Keeps the count between 0 and the limit above which ReadGames refuses the file.
    const int games = scene.mp_games_count < 0 ? 0 : std::min(scene.mp_games_count, World::MAX_MP_GAMES);
    PutU32(file, uint32_t(games));
    for (int k = 0; k < games; k++) file.WriteString(scene.mp_games[k]);
    Close(file, error);
    if (!CActorGroup::WriteAIGroups(file, scene.actor_groups)) error = true;
    file.CreateChunk("Decals", NO_ID);
    // The count has to equal the number of arrays the decals add, since ReadDecals compares the
    // two.
    PutU32(file, uint32_t(scene.decal_template_count));
    for (int k = 0; k < scene.decal_template_count; k++)
        if (!scene.decal_template[k]->Save(file)) error = true;
    Close(file, error);
    // Finishing the file can fail as well, and then the save counts as failed.
    if (!file.CloseChunkFile()) error = true;
    return !error;
}

}  // namespace

// Writes two arrays, first the class and name of the material, then those of its texture. index is
// a scene index and must lie inside the scene's tables.
void WriteMaterialRecord(UChunkFile& file, const World& scene, int index)
{
    char record[PROJECT_MATERIAL_RECORD_SIZE] = {};
    // At most 31 characters are copied into a 32-byte field, so the zeroed last byte always ends
    // the name.
    std::strncpy(record, scene.material_class[index], NAME_FIELD - 1);
    std::strncpy(record + NAME_FIELD, scene.material_name[index], NAME_FIELD - 1);
    file.WriteArray(record, sizeof record);
    std::memset(record, 0, sizeof record);
    std::strncpy(record, scene.texture_class[index], NAME_FIELD - 1);
    std::strncpy(record + NAME_FIELD, scene.texture_name[index], NAME_FIELD - 1);
    file.WriteArray(record, sizeof record);
}

// Stops at the first part that does not fit, so out may be partly filled when the result is false.
bool ReadMaterialRecord(UChunkFile& file, StoredMaterial& out)
{
    ChunkIn in{file};
    uint8_t material[PROJECT_MATERIAL_RECORD_SIZE], texture[PROJECT_MATERIAL_RECORD_SIZE];
    return in.Take(material, sizeof material) && in.Take(texture, sizeof texture) &&
           FixedText(material, NAME_FIELD, out.material_class) &&
           FixedText(material + NAME_FIELD, NAME_FIELD, out.material_name) &&
           FixedText(texture, NAME_FIELD, out.texture_class) &&
           FixedText(texture + NAME_FIELD, NAME_FIELD, out.texture_name);
}

// Builds the entity as a copy of its template and then lays the stored values over it. out is set
// only when the result is read; template_name is filled even for an unknown template, so the
// caller can name it in its message.
EntityChunkResult ReadEntityChunk(UChunkFile& file, int version, EntityParser* parser, std::unique_ptr<Entity>& out,
                                  uint32_t& stored_id, std::string& template_name)
{
    stored_id = NO_ID;
    std::string type_text;
    ChunkIn in{file};
    // The second text is read only to step past it; nothing below uses it.
    if (!in.Text(template_name, 256) || !in.Text(type_text, 256)) return EntityChunkResult::damaged;
    Entity* source = parser ? parser->GetTemplate(template_name.c_str(), 1) : nullptr;
    // Decided before the rest of the record is read, so a missing template is not reported as
    // damage.
    if (!source) return EntityChunkResult::unknown_template;
    auto e = std::make_unique<Entity>();
    *e = *source;
    // Position, variable name, links.
    uint8_t b[12];
    std::string variable;
    uint32_t links = 0;
    if (!in.Take(b, 12) || !in.Text(variable, ENTITY_TEXT_LIMIT) || !in.U32(links)) return EntityChunkResult::damaged;
    std::vector<uint32_t> ids;
    if (version >= PROJECT_VERSION_200) {
        if (links > 0) {
            if (links > uint32_t(in.Left()) || int64_t(file.GetCurrentArrayLength()) != int64_t(links) * 4)
                return EntityChunkResult::damaged;
            std::vector<uint8_t> raw(size_t(links) * 4);
            if (!in.Take(raw.data(), raw.size())) return EntityChunkResult::damaged;
            for (uint32_t k = 0; k < links; k++) ids.push_back(bh::ReadU32LE(&raw[4 * k]));
        }
    } else if (links != NO_ID) {
        // An old record has a single link value and no id array, and NO_ID stands for no link.
        ids.push_back(links);
    }
    // LoadParameters continues from the chunk's own cursor and does not update in.index. in.Left()
    // is out of date from here on, which is why the lines below ask the file directly.
    if (!e->LoadParameters(file)) return EntityChunkResult::damaged;
    // After the parameters: the hidden byte and the id (older files may stop before either).
    uint8_t hidden = 0;
    // The id is looked for only behind a hidden byte. If that byte is absent, the entity is shown
    // and stored_id stays NO_ID.
    if (file.GetCurrentArrayLength() == 1 && file.GetNextArray(&hidden, 1)) {
        uint8_t raw[4];
        if (file.GetCurrentArrayLength() == 4 && file.GetNextArray(raw, 4)) stored_id = bh::ReadU32LE(raw);
    }
    e->Hide(hidden ? 1 : 0);
    e->SetPosition(_D3DVECTOR(bh::ReadF32LE(b), bh::ReadF32LE(b + 4), bh::ReadF32LE(b + 8)));
    e->SetVariableName(variable.c_str());
    // The entity began as a copy of its template, so links that came along with the copy are
    // removed before the stored ones are added.
    e->RemoveAllLinkedObjectsID();
    for (uint32_t l : ids) e->AddLinkedObjectID(l);
    out = std::move(e);
    return EntityChunkResult::read;
}

// Ten 4-byte values for position, zoom and camera fill bytes 0 to 39, then two rectangles of four
// integers start at 40 and 56. That makes 72 bytes, and out must have room for them.
void PackViewState(const ProjectViewState& v, uint8_t* out)
{
    bh::WriteI32LE(out + 0, v.view_position[0]), bh::WriteI32LE(out + 4, v.view_position[1]);
    bh::WriteI32LE(out + 8, v.zoom_in), bh::WriteI32LE(out + 12, v.zoom_out);
    const _D3DVECTOR* vectors[2] = {&v.camera_position, &v.camera_rotation};
    for (int k = 0; k < 2; k++) {
        // The camera position starts at byte 16 and, with k = 1, the rotation at 28.
        bh::WriteF32LE(out + 16 + 12 * k, vectors[k]->x);
        bh::WriteF32LE(out + 20 + 12 * k, vectors[k]->y);
        bh::WriteF32LE(out + 24 + 12 * k, vectors[k]->z);
    }
    for (int k = 0; k < 4; k++) bh::WriteI32LE(out + 40 + 4 * k, v.client_rect[k]);
    for (int k = 0; k < 4; k++) bh::WriteI32LE(out + 56 + 4 * k, v.window_rect[k]);
}

ProjectViewState UnpackViewState(const uint8_t* in)
{
    ProjectViewState v;
    v.view_position[0] = bh::ReadI32LE(in + 0), v.view_position[1] = bh::ReadI32LE(in + 4);
    v.zoom_in = bh::ReadI32LE(in + 8), v.zoom_out = bh::ReadI32LE(in + 12);
    v.camera_position = {bh::ReadF32LE(in + 16), bh::ReadF32LE(in + 20), bh::ReadF32LE(in + 24)};
    v.camera_rotation = {bh::ReadF32LE(in + 28), bh::ReadF32LE(in + 32), bh::ReadF32LE(in + 36)};
    for (int k = 0; k < 4; k++) v.client_rect[k] = bh::ReadI32LE(in + 40 + 4 * k);
    for (int k = 0; k < 4; k++) v.window_rect[k] = bh::ReadI32LE(in + 56 + 4 * k);
    // One of the two is 1, the other a power of two up to 128: anything else (a 0 divides) goes to the
    // nearest of the fifteen levels.
    if (!ValidZoomPart(v.zoom_in) || !ValidZoomPart(v.zoom_out) || (v.zoom_in > 1 && v.zoom_out > 1)) {
        v.zoom_in = NearestZoomPart(v.zoom_in);
        v.zoom_out = v.zoom_in > 1 ? 1 : NearestZoomPart(v.zoom_out);
    }
    return v;
}

// The comparison ignores case. A null or unrecognised text counts as version 1.00.
int ProjectVersionOf(const char* format_id)
{
    if (!format_id) return PROJECT_VERSION_100;
    if (bh::StrICmp(format_id, "Brackenhold2000 Project v1.1") == 0) return PROJECT_VERSION_101;
    if (bh::StrICmp(format_id, PROJECT_FORMAT_ID) == 0) return PROJECT_VERSION_200;
    return PROJECT_VERSION_100;
}

// Accepts a relative name, with folders if need be, but no drive, no leading separator and no
// empty, "." or ".." part. "maps/a.map" passes, while "../a.map", "a//b" and "a/" are refused.
bool IsSafeMapFileName(const char* name)
{
    if (!name || !*name || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
    std::string part;
    for (const char* p = name;; p++) {
        // The terminating NUL is handled like a separator, so the last part is checked by the same
        // rule before the function returns true.
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (part.empty() || part == "." || part == "..") return false;
            part.clear();
            if (*p == 0) return true;
        } else {
            part += *p;
        }
    }
}

bool WriteProjectFile(const char* path, World& scene, const ProjectControllerState& controller, bool backup)
{
    const std::string target = path;
    // The new file is written beside the target, so that the final rename stays within one folder.
    const std::string temporary = target + ".~new";
    const std::string real_target = bh::ResolvePath(target);
    struct stat st;
    const bool exists = ::stat(real_target.c_str(), &st) == 0;
    // A read-only project is replaced only by way of its backup, as the backup setting moves it aside.
    if (exists && !backup && (st.st_mode & 0222) == 0) {
        LOG("Project: %s is read-only", path);
        return false;
    }
    bool ok = false;
    {
        // The inner block ends the life of the chunk file before the temporary is renamed or
        // removed.
        UChunkFile file(temporary.c_str(), CFM_Create);
        if (file.IsValid()) ok = WriteChunks(file, scene, controller);
        // A file whose writing failed is closed without the normal ending, as it is deleted just
        // below.
        if (!ok && file.IsValid()) file.HardCloseFile();
    }
    const std::string real_temporary = bh::ResolvePath(temporary);
    if (!ok) {
        // The project on disk has not been touched up to this point, so only the temporary needs
        // to go.
        bh::RemoveFile(temporary);
        return false;
    }
    if (backup && exists) {
        const std::string real_backup = bh::ResolvePath(target + ".bkp");
        // Only one backup is kept; an earlier one is removed to make room for the file about to be
        // replaced.
        std::remove(real_backup.c_str());
        std::rename(real_target.c_str(), real_backup.c_str());
    }
    if (std::rename(real_temporary.c_str(), real_target.c_str()) != 0) {
        bh::RemoveFile(temporary);
        return false;
    }
    return true;
}

bool LoadProjectFile(const char* path, const ProjectLoadContext& context, ProjectControllerState& controller,
                     std::string& error)
{
    UChunkFile file(path, CFM_Open);
    if (!file.IsValid()) {
        error = "the file cannot be opened or is not a chunk file";
        return false;
    }
    World* previous = world;
    auto fresh = std::make_unique<World>();
    world = fresh.get();  // brushes and the material library reach the scene they are built in through it
    TextureDlg* page = context.materials;
    // Empties the page's list so that the materials of the new scene are numbered from the start.
    if (page) page->Reset();
    // Filled in place of the caller's controller state, which therefore stays as it was when the
    // load fails.
    ProjectControllerState state;
    bool ok = Loader(file, context, *fresh, state, error).Run();
    if (!ok) {
        // The half-built scene is destroyed while world still points at it, since its brushes
        // reach their scene through that pointer. Only then does the previous scene come back.
        fresh.reset();
        world = previous;
        if (page) {
            // The failed load has changed the material list, so it is filled again from the
            // previous scene, in index order. Entry 0 is left out, as it stands for no material.
            page->Reset();
            if (previous)
                for (int i = 1; i < previous->material_count; i++)
                    page->AddMaterialToUseList(previous->material_class[i], previous->material_name[i]);
        }
        LOG("Project: %s was refused: %s", path, error.c_str());
        return false;
    }
    controller = state;
    delete previous;
    // The global pointer takes over the new scene from the unique_ptr, which would otherwise
    // destroy it on return.
    world = fresh.release();
    // Every loader's caller has the controller own the loaded scene when it owned the one replaced.
    if (theInterface) theInterface->WorldReplaced(previous);
    // The pages that list the AI groups show the loaded scene's, whether or not the file held any.
    if (theInterface) theInterface->RefreshAIDlg();
    return true;
}
