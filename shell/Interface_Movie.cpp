// Movies: the animation clock of playback, the movie file (".mvi") that holds the paths of every object, and
// clearing the paths.
//
// The movie file is a chunk file: "General" (id 0xFFFFFFFF) with the signature "MINA" and the format
// version 0x00010000, then one "Path" chunk per object with keys (BaseObject::SavePath). A file is outside
// input: a load that meets a damaged chunk takes back everything it did, so the scene is as it was.

#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "platform/ByteOrder.h"
#include "platform/DialogHost.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/Log.h"
#include "shell/MovieFile.h"

#include <unordered_set>
#include <vector>

void CInterface::ProcessAnimation()
{
    if (!playing) return;
    const uint32_t now = gxvTickCount();
    anim_time += float(uint32_t(now - last_tick)) * 0.001f;
    last_tick = now;
}

namespace {

std::vector<uint32_t> Ids(const SimpleList<uint32_t>& list)
{
    return std::vector<uint32_t>(list.GetListPtr(), list.GetListPtr() + list.GetCount());
}

void SetIds(SimpleList<uint32_t>& list, const std::vector<uint32_t>& ids)
{
    list.Reset();
    for (uint32_t id : ids) list.Add(id);
}

// Deletes the scene's entities named by `ids`, in one pass.
void DeleteEntities(World& w, const std::unordered_set<uint32_t>& ids)
{
    if (ids.empty()) return;
    std::vector<char> brushes(size_t(w.brush_count), 0), entities(size_t(w.entity_count), 0);
    bool any = false;
    for (int i = 0; i < w.entity_count; i++)
        if (ids.count(w.entity[i]->GetObjectID())) entities[size_t(i)] = 1, any = true;
    if (any) w.RemoveObjects(brushes, entities);
}

// What a movie load did to the scene, so that a load meeting a damaged chunk can take it all back, and a
// good load can delete the keys the loaded paths replaced.
class MovieLoad {
public:
    explicit MovieLoad(World& scene) : w(scene)
    {
        brush_selection = w.brush_selection;
        entity_selection = w.entity_selection;
        for (int i = 0; i < w.brush_count; i++)
            if (w.brush[i]->is_selected) selected_brush_ids.push_back(w.brush[i]->GetObjectID());
    }

    // Loads the rest of an opened "Path" chunk onto `owner`; false for a damaged chunk.
    bool LoadOnto(BaseObject* owner, UChunkFile& file, Entity* object_point, Entity* target_point, uint32_t version)
    {
        const uint32_t id = owner->GetObjectID();
        if (touched.insert(id).second) old_lists.push_back({id, Ids(*owner->GetPath()), Ids(*owner->GetTargetPath())});
        for (uint32_t key : Ids(*owner->GetPath())) replaced.insert(key);
        for (uint32_t key : Ids(*owner->GetTargetPath())) replaced.insert(key);
        if (owner->LoadPath(&file, object_point, target_point, version) != 0) return false;
        for (uint32_t key : Ids(*owner->GetPath())) created_keys.insert(key);
        for (uint32_t key : Ids(*owner->GetTargetPath())) created_keys.insert(key);
        return true;
    }

    void CreatedHolder(Entity* e) { created_holders.insert(e->GetObjectID()); }

    // Every key and dummy made goes again, the paths and the selection are as before.
    void TakeBack()
    {
        std::unordered_set<uint32_t> made = created_keys;
        made.insert(created_holders.begin(), created_holders.end());
        DeleteEntities(w, made);
        for (const Lists& l : old_lists) {
            BaseObject* owner = BaseObject::GetObjectFromID(l.owner);
            if (owner == nullptr) continue;
            SetIds(*owner->GetPath(), l.path);
            SetIds(*owner->GetTargetPath(), l.target);
        }
        w.ClearSelection();
        w.brush_selection = brush_selection;
        w.entity_selection = entity_selection;
        for (uint32_t id : selected_brush_ids)
            if (Brush* b = w.GetBrushFromID(id)) b->is_selected = 1;
    }

    // The keys of the paths the load replaced (also those of a path loaded twice onto one object) leave the
    // scene, unless a loaded path holds them.
    void DropReplacedKeys()
    {
        std::unordered_set<uint32_t> gone = replaced;
        gone.insert(created_keys.begin(), created_keys.end());
        for (uint32_t owner_id : touched)
            if (BaseObject* owner = BaseObject::GetObjectFromID(owner_id)) {
                for (uint32_t key : Ids(*owner->GetPath())) gone.erase(key);
                for (uint32_t key : Ids(*owner->GetTargetPath())) gone.erase(key);
            }
        for (uint32_t holder : created_holders) gone.erase(holder);
        DeleteEntities(w, gone);
    }

private:
    struct Lists {
        uint32_t owner;
        std::vector<uint32_t> path, target;
    };
    World& w;
    Selection brush_selection, entity_selection;
    std::vector<uint32_t> selected_brush_ids;
    std::unordered_set<uint32_t> touched, created_keys, created_holders, replaced;
    std::vector<Lists> old_lists;
};

// The object id of an opened "Path" chunk; 0xFFFFFFFF when its first array is not one.
uint32_t ReadPathOwnerID(UChunkFile& file)
{
    uint8_t bytes[4];
    if (file.GetCurrentArrayLength() != 4 || !file.GetNextArray(bytes, sizeof bytes)) return BH_NONE;
    return bh::ReadU32LE(bytes);
}

// A template of the entity definitions by name, loaded; null when there is none.
Entity* Template(EntityParser* parser, const char* name)
{
    return parser ? parser->GetTemplate(name, 1) : nullptr;
}

void AddToSelection(World& w, BaseObject* object)
{
    if (Brush* b = object->GetBrush()) {
        const int i = w.GetBrushIndex(b);
        if (i < 0) return;
        if (w.brush_selection.TestItem(i) < 0) w.brush_selection.AddItem(i);
        b->is_selected = 1;
    } else if (Entity* e = object->GetEntity()) {
        const int i = w.GetEntityIndex(e);
        if (i >= 0 && w.entity_selection.TestItem(i) < 0) w.entity_selection.AddItem(i);
    }
}

}  // namespace

int MovieFileHeader(UChunkFile& file, uint32_t& version)
{
    if (!file.IsValid() || !file.OpenChunk(MOVIE_GENERAL_CHUNK, CHUNK_ANY_ID, COT_One)) return -1;
    uint8_t bytes[4];
    if (file.GetCurrentArrayLength() != 4 || !file.GetNextArray(bytes, sizeof bytes)) return -2;
    if (bh::ReadU32LE(bytes) != MOVIE_SIGNATURE) return -2;
    version = 0;
    if (file.GetCurrentArrayLength() == 4 && file.GetNextArray(bytes, sizeof bytes)) version = bh::ReadU32LE(bytes);
    return 0;
}

int CInterface::SaveMovie(const char* filename)
{
    if (filename == nullptr || world == nullptr) return -1;
    UChunkFile file(filename, CFM_Create);
    if (!file.IsValid() || !file.CreateChunk(MOVIE_GENERAL_CHUNK, CHUNK_ANY_ID)) {
        file.HardCloseFile();
        return -1;
    }
    uint8_t bytes[4];
    bh::WriteU32LE(bytes, MOVIE_SIGNATURE);
    file.WriteArray(bytes, sizeof bytes);
    bh::WriteU32LE(bytes, MOVIE_VERSION);
    file.WriteArray(bytes, sizeof bytes);
    bool ok = file.CloseChunk();
    for (int i = 0; ok && i < world->brush_count; i++) ok = world->brush[i]->SavePath(&file) == 0;
    for (int i = 0; ok && i < world->entity_count; i++) ok = world->entity[i]->SavePath(&file) == 0;
    // A write that failed anywhere, the closing one included, keeps the file that was there.
    if (!ok) {
        file.HardCloseFile();
        return -1;
    }
    return file.CloseChunkFile() ? 0 : -1;
}

void CInterface::FinishMovieLoad()
{
    selection_box_active = 1;
    editor_state = ES_SELECTED;
    world->ComputeSelectionBox(selection_box);
    selection_pivot = BoxPivot(selection_box);
    SetSizeText();
    SetCountText();
    RedrawAllViews();
}

int CInterface::LoadMovie(const char* filename)
{
    if (filename == nullptr || world == nullptr) return -1;
    World& w = *world;
    UChunkFile file(filename, CFM_Open);
    uint32_t version = 0;
    const int header = MovieFileHeader(file, version);
    if (header != 0) return header;
    Entity* object_point = Template(entity_parser, "object_point");
    Entity* target_point = Template(entity_parser, "target_point");
    Entity* dummy = Template(entity_parser, "dummy");
    // Leaving the current state first: leaving a selection state clears the selection, which is to hold
    // the objects that received paths.
    if (editor_state != ES_NONE) Cancel();
    MovieLoad load(w);
    w.ClearSelection();
    bool ok = true;
    for (bool more = file.OpenChunk(MOVIE_PATH_CHUNK, CHUNK_ANY_ID, COT_SameName); more && ok;
         more = file.OpenNextChunk()) {
        const uint32_t id = ReadPathOwnerID(file);
        if (BaseObject* owner = BaseObject::GetObjectFromID(id)) {
            ok = load.LoadOnto(owner, file, object_point, target_point, version);
            if (ok) AddToSelection(w, owner);
            continue;
        }
        // A path of an object that is gone is kept on a new "dummy" entity.
        if (dummy == nullptr) {
            LOG("Movie %s: no \"dummy\" template for the path of object %u; path not loaded", filename, id);
            continue;
        }
        auto* holder = new Entity;
        *holder = *dummy;
        if (!w.NewEntityCreated(holder, 1)) {
            delete holder;
            ok = false;
            break;
        }
        load.CreatedHolder(holder);
        ok = load.LoadOnto(holder, file, object_point, target_point, version);
        if (!ok) break;
        BaseObject* first = BaseObject::GetObjectFromID(holder->GetPath()->Get(0));
        Entity* first_key = holder->GetPath()->GetCount() > 0 && first ? first->GetEntity() : nullptr;
        holder->SetPosition(first_key ? first_key->GetPosition() + _D3DVECTOR(20.0f, 20.0f, 20.0f)
                                      : _D3DVECTOR(0.0f, 0.0f, 0.0f));
    }
    if (!ok) {
        load.TakeBack();
        RedrawAllViews();
        return -1;
    }
    load.DropReplacedKeys();
    FinishMovieLoad();
    return 0;
}

int CInterface::LoadMovieForSelection(const char* filename)
{
    if (filename == nullptr || world == nullptr) return -1;
    World& w = *world;
    UChunkFile file(filename, CFM_Open);
    uint32_t version = 0;
    const int header = MovieFileHeader(file, version);
    if (header != 0) return header;
    const int brushes = w.brush_selection.GetItemCount(), entities = w.entity_selection.GetItemCount();
    if (brushes + entities != 1) {
        ShowMessageBox("Exactly one object must be selected.", "Brackenhold2", MB_OK);
        return 0;
    }
    BaseObject* target = brushes == 1 ? static_cast<BaseObject*>(w.brush[w.brush_selection.GetItem(0)])
                                      : static_cast<BaseObject*>(w.entity[w.entity_selection.GetItem(0)]);
    Entity* object_point = Template(entity_parser, "object_point");
    Entity* target_point = Template(entity_parser, "target_point");
    if (file.OpenChunk(MOVIE_PATH_CHUNK, CHUNK_ANY_ID, COT_SameName)) {
        const uint32_t target_id = target->GetObjectID();
        MovieLoad load(w);
        ReadPathOwnerID(file);  // whichever object it names, the path goes onto the selected one
        if (!load.LoadOnto(target, file, object_point, target_point, version)) {
            load.TakeBack();
            RedrawAllViews();
            return -1;
        }
        load.DropReplacedKeys();
        if (file.OpenNextChunk())
            ShowMessageBox("Movie contains paths for more than one object. Only first path was loaded.", "Brackenhold2",
                           MB_OK);
        // Leaving the state keeps the one object selected.
        if (editor_state != ES_NONE) Cancel();
        w.ClearSelection();
        if (BaseObject* kept = BaseObject::GetObjectFromID(target_id)) AddToSelection(w, kept);
    }
    FinishMovieLoad();
    return 0;
}

void CInterface::ClearAnimation(unsigned long dont_delete_id)
{
    if (world == nullptr) return;
    World& w = *world;
    std::unordered_set<uint32_t> keys;
    auto clear = [&](BaseObject* object) {
        if (object->GetObjectID() == uint32_t(dont_delete_id)) return;
        for (SimpleList<uint32_t>* list : {object->GetPath(), object->GetTargetPath()}) {
            for (int k = 0; k < list->GetCount(); k++)
                if (w.GetEntityFromID(list->Get(k)) != nullptr) keys.insert(list->Get(k));
            list->Reset();
        }
    };
    for (int i = 0; i < w.brush_count; i++) clear(w.brush[i]);
    for (int i = 0; i < w.entity_count; i++) clear(w.entity[i]);
    DeleteEntities(w, keys);
}
