// Prefab files (".bhk" under "Brackenhold\Prefabs\"): the selection of a level stored relative to the
// selection pivot, in the chunk layout of the project file:
//   "FormatID"      "Brackenhold2000 Prefab v2.0" with its NUL
//   "Description"   the description text with its NUL
//   "BrushData"     one chunk per selected brush, id its selection position: the project's brush record of a
//                   detached copy moved by minus the pivot, material indices as prefab material positions,
//                   only the links that name a selected object, the source brush's id
//   "MaterialData"  ids 1 .. n-1: the prefab's material positions (0 is no material)
//   "EntityData"    one chunk per selected entity: template name, the entity record, the source entity's id
//   "GroupInfo"     one chunk per selected group: i32 brush selection positions, i32 entity selection
//                   positions (-1 for a member that was not selected)
//
// Placing reads the whole file into detached objects before the scene changes: a damaged record or a prefab
// that does not fit the scene's arrays is refused as a whole and the scene stays as it was. Saving writes a
// temporary file beside the target and renames it into place, so a failed write keeps the previous prefab.
#include "entities/Entity.h"
#include "foundation/Selection.h"
#include "foundation/UChunkFile.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"
#include "platform/DialogHost.h"
#include "platform/Paths.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/Log.h"
#include "shell/ProjectBrushRecord.h"
#include "shell/ProjectFile.h"
#include "windows/TextureDlg.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t NO_ID = 0xFFFFFFFF;
constexpr char PREFAB_FORMAT_ID[] = "Brackenhold2000 Prefab v2.0";
constexpr char PREFAB_WRITE_ERROR[] =
    "There was an error writing the file, please\ncheck if you have enough disk space.";
uint8_t kEmpty = 0;

int PrefabVersionOf(const char* format_id)
{
    if (bh::StrICmp(format_id, "Brackenhold2000 Prefab") == 0) return PROJECT_VERSION_101;
    if (bh::StrICmp(format_id, PREFAB_FORMAT_ID) == 0) return PROJECT_VERSION_200;
    return PROJECT_VERSION_100;
}

// The controller's texture lock is on while a prefab is written or placed (moving the copies carries their
// mapping along) and comes back on every way out.
class TextureLockOn {
public:
    TextureLockOn() : was_(theInterface ? theInterface->IsTextureLock() : true)
    {
        if (theInterface) theInterface->SetTextureLock(true);
    }
    ~TextureLockOn()
    {
        if (theInterface) theInterface->SetTextureLock(was_);
    }
    TextureLockOn(const TextureLockOn&) = delete;
    TextureLockOn& operator=(const TextureLockOn&) = delete;

private:
    bool was_;
};

_D3DVECTOR SelectionPivot()
{
    return theInterface ? theInterface->GetSelectionPivot() : _D3DVECTOR(0.0f, 0.0f, 0.0f);
}

// The ids of `source`'s links that name a selected brush or entity, in link order.
std::vector<uint32_t> LinksWithinSelection(World& scene, const BaseObject& source)
{
    std::vector<uint32_t> kept;
    for (int k = 0; k < source.GetLinkedObjectsCount(); k++) {
        const uint32_t id = source.GetLinkedObjectID(k);
        const Brush* b = scene.GetBrushFromID(id);
        const Entity* e = b ? nullptr : scene.GetEntityFromID(id);
        if ((b && scene.brush_selection.TestItem(scene.GetBrushIndex(b)) >= 0) ||
            (e && scene.entity_selection.TestItem(scene.GetEntityIndex(e)) >= 0))
            kept.push_back(id);
    }
    return kept;
}

void PutI32s(UChunkFile& file, const std::vector<int32_t>& values)
{
    bh::ByteWriter w;
    for (int32_t v : values) w.WriteI32(v);
    file.WriteArray(w.Size() ? w.Bytes().data() : &kEmpty, uint32_t(w.Size()));
}

bool WritePrefabChunks(UChunkFile& file, World& scene, const char* description)
{
    bool error = false;
    auto close = [&] {
        if (!file.CloseChunk()) error = true;
    };
    const _D3DVECTOR pivot = SelectionPivot();

    // The prefab's materials: position 0 is no material, then each material of the selected brushes' flat
    // and then curved surfaces in selection order, once.
    std::vector<int> used = {0};
    std::vector<int32_t> map(size_t(scene.material_count > 0 ? scene.material_count : 1), 0);
    auto use = [&](const TEX_INFO& t) {
        if (t.index > 0 && t.index < scene.material_count && map[size_t(t.index)] == 0) {
            map[size_t(t.index)] = int32_t(used.size());
            used.push_back(t.index);
        }
    };
    const int brushes = scene.brush_selection.GetItemCount();
    for (int p = 0; p < brushes; p++) {
        const Brush* b = scene.brush[scene.brush_selection.list[p]];
        for (int s = 0; s < b->surface_count; s++) use(b->surface_texture[s]);
        for (int s = 0; s < b->curved_surface_count; s++) use(b->curved_surface_texture[s]);
    }

    file.CreateChunk("FormatID", NO_ID);
    file.WriteArray(PREFAB_FORMAT_ID, sizeof PREFAB_FORMAT_ID);
    close();
    file.CreateChunk("Description", NO_ID);
    file.WriteString(description ? description : "");
    close();

    for (int p = 0; p < brushes; p++) {
        const Brush* source = scene.brush[scene.brush_selection.list[p]];
        Brush copy;  // detached: no id, links or paths
        copy = *source;
        for (uint32_t id : LinksWithinSelection(scene, *source)) copy.AddLinkedObjectID(id);
        copy.Move(_D3DVECTOR(-pivot.x, -pivot.y, -pivot.z));
        const uint32_t source_id = source->GetObjectID();
        file.CreateChunk("BrushData", uint32_t(p));
        WriteBrushRecord(file, copy, &map, &source_id);
        close();
    }
    for (size_t k = 1; k < used.size(); k++) {
        file.CreateChunk("MaterialData", uint32_t(k));
        WriteMaterialRecord(file, scene, used[k]);
        close();
    }
    const int entities = scene.entity_selection.GetItemCount();
    for (int p = 0; p < entities; p++) {
        const Entity* source = scene.entity[scene.entity_selection.list[p]];
        Entity copy;
        copy = *source;
        for (uint32_t id : LinksWithinSelection(scene, *source)) copy.AddLinkedObjectID(id);
        const _D3DVECTOR& at = source->GetPosition();
        copy.SetPosition(_D3DVECTOR(at.x - pivot.x, at.y - pivot.y, at.z - pivot.z));
        file.CreateChunk("EntityData", uint32_t(p));
        file.WriteString(source->GetName() ? source->GetName() : "");
        copy.Save(file);
        uint8_t id[4];
        bh::WriteU32LE(id, source->GetObjectID());
        file.WriteArray(id, 4);
        close();
    }
    const int groups = scene.group_selection.GetItemCount();
    for (int k = 0; k < groups; k++) {
        const int g = scene.group_selection.list[k];
        if (g < 0 || g >= scene.group_count) continue;
        file.CreateChunk("GroupInfo", uint32_t(k));
        Selection* selections[2] = {&scene.brush_selection, &scene.entity_selection};
        for (int half = 0; half < 2; half++) {
            std::vector<int32_t> positions;
            const Selection* members = scene.group[g][half];
            for (int m = 0; members && m < members->GetItemCount(); m++)
                positions.push_back(int32_t(selections[half]->TestItem(members->list[m])));
            PutI32s(file, positions);
        }
        close();
    }
    if (!file.CloseChunkFile()) error = true;
    return !error;
}

// ----- placing ------------------------------------------------------------------------------------------

struct StagedEntity {
    std::unique_ptr<Entity> entity;
    uint32_t stored_id = NO_ID;
};

struct StagedPrefab {
    int version = PROJECT_VERSION_100;
    std::vector<std::unique_ptr<Brush>> brushes;
    std::vector<uint32_t> brush_ids;  // stored ids, NO_ID for none
    std::vector<StoredMaterial> materials;
    std::vector<StagedEntity> entities;
    std::vector<int> entity_of_stored;  // stored entity position -> index in `entities`, -1 when left out
    std::vector<std::vector<int32_t>> group_brushes, group_entities;
};

bool ReadI32s(UChunkFile& file, int array, std::vector<int32_t>& out)
{
    const int length = file.GetArrayLength(array);
    if (length < 0 || length % 4 != 0) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(length));
    if (!file.GetArray(array, raw.empty() ? &kEmpty : raw.data(), raw.size())) return false;
    out.clear();
    for (int k = 0; k < length / 4; k++) out.push_back(bh::ReadI32LE(&raw[4 * size_t(k)]));
    return true;
}

// Reads every record of the open prefab into `staged`; false, with `error`, for a damaged one.
bool ReadPrefab(UChunkFile& file, StagedPrefab& staged, std::string& error)
{
    if (file.OpenChunk("FormatID", NO_ID, COT_One)) {
        char text[100] = {};
        const int length = file.GetCurrentArrayLength();
        if (length > 0 && size_t(length) < sizeof text && file.GetNextArray(text, size_t(length)))
            staged.version = PrefabVersionOf(text);
        file.CloseChunk();
    }
    for (bool ok = file.OpenChunk("BrushData", NO_ID, COT_SameName); ok; ok = file.OpenNextChunk()) {
        if (staged.brushes.size() >= size_t(World::MAX_BRUSHES)) {
            error = "it holds more brushes than a level can";
            return false;
        }
        auto brush = std::make_unique<Brush>();
        uint32_t stored = NO_ID;
        std::string why;
        if (!ReadBrushRecord(file, staged.version, *brush, why, &stored)) {
            error = "brush " + std::to_string(staged.brushes.size()) + ": " + why;
            return false;
        }
        staged.brushes.push_back(std::move(brush));
        staged.brush_ids.push_back(stored);
    }
    for (bool ok = file.OpenChunk("MaterialData", NO_ID, COT_SameName); ok; ok = file.OpenNextChunk()) {
        StoredMaterial m;
        if (staged.materials.size() + 1 >= size_t(World::MAX_MATERIALS) || !ReadMaterialRecord(file, m)) {
            error = "a material record is damaged";
            return false;
        }
        staged.materials.push_back(std::move(m));
    }
    EntityParser* parser = theInterface ? theInterface->GetEntityParser() : nullptr;
    for (bool ok = file.OpenChunk("EntityData", NO_ID, COT_SameName); ok; ok = file.OpenNextChunk()) {
        if (staged.entities.size() >= size_t(World::MAX_ENTITIES)) {
            error = "it holds more entities than a level can";
            return false;
        }
        StagedEntity e;
        std::string template_name;
        staged.entity_of_stored.push_back(-1);
        switch (ReadEntityChunk(file, staged.version, parser, e.entity, e.stored_id, template_name)) {
            case EntityChunkResult::damaged:
                error = "an entity record is damaged";
                return false;
            case EntityChunkResult::unknown_template:
                LOG("Prefab: entity template \"%s\" is unknown; the entity is left out", template_name.c_str());
                continue;
            case EntityChunkResult::read:
                break;
        }
        staged.entity_of_stored.back() = int(staged.entities.size());
        staged.entities.push_back(std::move(e));
    }
    for (bool ok = file.OpenChunk("GroupInfo", NO_ID, COT_SameName); ok; ok = file.OpenNextChunk()) {
        std::vector<int32_t> b, e;
        if (file.GetArraysCountInChunk() < 2 || !ReadI32s(file, 0, b) || !ReadI32s(file, 1, e)) {
            error = "a group record is damaged";
            return false;
        }
        staged.group_brushes.push_back(std::move(b));
        staged.group_entities.push_back(std::move(e));
    }
    return true;
}

// The scene material of each stored material position (0 for none or a material the scene refuses).
std::vector<int> MapMaterials(World& scene, const std::vector<StoredMaterial>& materials)
{
    std::vector<int> map = {0};
    TextureDlg* page = theInterface ? theInterface->GetTextureWindow() : nullptr;
    for (const StoredMaterial& m : materials) {
        if (page) {
            page->AddMaterialToUseList(m.material_class.c_str(), m.material_name.c_str());
            page->GetNewMaterial(m.material_class.c_str(), m.material_name.c_str());
        }
        const int index = scene.AddMaterial(m.material_class.c_str(), m.material_name.c_str(), m.texture_class.c_str(),
                                            m.texture_name.c_str());
        map.push_back(index > 0 ? index : 0);
    }
    return map;
}

// The links of `object` after placing: stored ids of placed objects become their new ids (before version
// 0x200 a stored value is the index of an entity of the scene); links that name no live object go.
void RenewLinks(BaseObject& object, int version, const std::unordered_map<uint32_t, uint32_t>& ids, World& scene)
{
    std::vector<uint32_t> renewed;
    for (int k = 0; k < object.GetLinkedObjectsCount(); k++) {
        uint32_t v = object.GetLinkedObjectID(k);
        if (version < PROJECT_VERSION_200) {
            if (v >= uint32_t(scene.entity_count)) continue;
            v = scene.entity[v]->GetObjectID();
        } else if (auto found = ids.find(v); found != ids.end()) {
            v = found->second;
        }
        if (BaseObject::GetObjectFromID(v)) renewed.push_back(v);
    }
    object.RemoveAllLinkedObjectsID();
    for (uint32_t id : renewed) object.AddLinkedObjectID(id);
}

}  // namespace

void World::SavePrefab(const char* name, const char* description)
{
    if (!name || (brush_selection.GetItemCount() == 0 && entity_selection.GetItemCount() == 0)) return;
    TextureLockOn lock;
    const std::string target = name;
    const std::string temporary = target + ".~new";
    bool ok = false;
    bool created = false;
    {
        UChunkFile file(temporary.c_str(), CFM_Create);
        created = file.IsValid();
        if (created) ok = WritePrefabChunks(file, *this, description);
        if (created && !ok) file.HardCloseFile();
    }
    if (!created) {
        LOG("Prefab: %s cannot be created", name);
        return;
    }
    if (ok && std::rename(bh::ResolvePath(temporary).c_str(), bh::ResolvePath(target).c_str()) != 0) ok = false;
    if (!ok) {
        bh::RemoveFile(temporary);
        LOG("Prefab: writing %s failed; the file that was there is kept", name);
        ShowMessageBox(PREFAB_WRITE_ERROR, "Error", MB_OK | MB_ICONERROR);
    }
}

void World::PlacePrefab(const char* name, _D3DVECTOR position)
{
    if (!name) return;
    TextureLockOn lock;
    UChunkFile file(name, CFM_Open);
    if (!file.IsValid()) {
        LOG("Prefab: %s cannot be opened", name);
        return;
    }
    StagedPrefab staged;
    std::string error;
    if (!ReadPrefab(file, staged, error)) {
        LOG("Prefab: %s was refused: %s", name, error.c_str());
        const std::string text =
            std::string("The prefab \"") + name + "\" is damaged (" + error + ") and was not placed.";
        ShowMessageBox(text.c_str(), "Error", MB_OK | MB_ICONERROR);
        return;
    }
    const int new_brushes = int(staged.brushes.size());
    const int new_entities = int(staged.entities.size());
    const int new_groups = int(staged.group_brushes.size());
    if (!HasRoom(new_brushes, new_entities, new_groups)) return;

    const std::vector<int> materials = MapMaterials(*this, staged.materials);
    std::unordered_map<uint32_t, uint32_t> ids;  // stored id -> id of the placed object
    const int old_brush_count = brush_count;
    brush_selection.ClearList();
    for (int k = 0; k < new_brushes; k++) {
        Brush* b = staged.brushes[size_t(k)].release();
        b->is_selected = 1;
        auto remap = [&](TEX_INFO& t) {
            t.index = t.index > 0 && size_t(t.index) < materials.size() ? materials[size_t(t.index)] : 0;
        };
        for (int s = 0; s < b->surface_count; s++) remap(b->surface_texture[s]);
        for (int s = 0; s < b->curved_surface_count; s++) remap(b->curved_surface_texture[s]);
        b->GenerateNewObjectID();  // every placed object is registered, also one stored without id
        if (staged.brush_ids[size_t(k)] != NO_ID) ids[staged.brush_ids[size_t(k)]] = b->GetObjectID();
        b->Initialize();
        b->TesselateCurves();
        b->RecalcBBox();
        b->ComputeNormals();
        b->SurfaceLight();
        b->GenerateTextureSpaces();
        b->RemapAllInit();
        b->Move(position);
        AddBrush(b);  // room was checked for the whole prefab
        brush_selection.AddItem(brush_count - 1);
    }
    const int old_entity_count = entity_count;
    entity_selection.ClearList();
    for (StagedEntity& staged_entity : staged.entities) {
        Entity* e = staged_entity.entity.release();
        e->GenerateNewObjectID();
        if (staged_entity.stored_id != NO_ID) ids[staged_entity.stored_id] = e->GetObjectID();
        const _D3DVECTOR& at = e->GetPosition();
        e->SetPosition(_D3DVECTOR(at.x + position.x, at.y + position.y, at.z + position.z));
        AddEntity(e);
        entity_selection.AddItem(entity_count - 1);
    }
    for (int i = old_brush_count; i < brush_count; i++) RenewLinks(*brush[i], staged.version, ids, *this);
    for (int i = old_entity_count; i < entity_count; i++) RenewLinks(*entity[i], staged.version, ids, *this);

    for (int g = 0; g < new_groups; g++) {
        auto halves = std::make_unique<Selection>();
        auto entities = std::make_unique<Selection>();
        for (int32_t p : staged.group_brushes[size_t(g)])
            if (p >= 0 && p < new_brushes) halves->AddItem(old_brush_count + p);
        for (int32_t p : staged.group_entities[size_t(g)])
            if (p >= 0 && size_t(p) < staged.entity_of_stored.size() && staged.entity_of_stored[size_t(p)] >= 0)
                entities->AddItem(old_entity_count + staged.entity_of_stored[size_t(p)]);
        if (halves->GetItemCount() + entities->GetItemCount() == 0) continue;
        if (AddGroup(halves.get(), entities.get())) halves.release(), entities.release();
    }
}
