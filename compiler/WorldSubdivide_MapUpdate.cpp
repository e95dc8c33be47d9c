// The entity-only map update: the previous map is copied chunk by chunk with the entities, the brushes'
// properties and physics coefficients and, on request, the cells' entity and occluder lists refreshed.
//
// The previous map is outside input (it may be from another project, damaged, or older than deleted
// brushes), so it is checked whole before anything is written: every array the update reads or rewrites
// must have the length its record and counts give, every "BrushInfo" must name the brush that still holds
// its object id at its index, and with the cells' lists refreshed the map must have exactly this run's
// cells. A refused map is left as it was (the update writes through a temporary file); the ".bkp" copy
// beside it holds the same bytes.
#include "compiler/MapBrushRecord.h"
#include "compiler/MapFile.h"
#include "compiler/MapSceneRecords.h"
#include "compiler/ProgressDlg.h"
#include "compiler/WorldSubdivide.h"
#include "foundation/FileObject.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"
#include "scene/World.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char UPDATE_CAPTION[] = "Compile entity error";
constexpr char NO_OLD_MAP_TEXT[] = "!!!! Error !!!! Older map wasn't found so data cannot be copied from it.";
constexpr char DELETED_BRUSHES_TEXT[] =
    "Critical error! Some brushes which are in saved map were deleted.\nPlease, recompile whole project.";
constexpr int CELL_ARRAYS = 7;  // the record, brushes, entities, portals, portal sides, occluders, groups
// The last arrays of a "BrushData" chunk: the physics header, then its points, edges and faces.
constexpr int PHYSICS_ARRAYS = 4;

// Ignores case and treats a null name as no match.
bool NameIs(const char* name, const char* wanted)
{
    return name && bh::StrICmp(name, wanted) == 0;
}

// Why the previous map cannot be updated; `deleted_brushes` when a brush record names no brush of the scene.
struct Refusal {
    // An empty reason means that nothing was refused, so each refusal has to give some text.
    std::string reason;
    // Selects the message box text about deleted brushes; the progress dialog shows `reason` in
    // both cases.
    bool deleted_brushes = false;
};

// The arrays of the previous map that the update reads, checked against their records.
class OldMapCheck {
public:
    OldMapCheck(UChunkFile& map, const World& scene, const WorldSubdivide& state, bool update_cells)
        : map_(map), scene_(scene), ws_(state), update_cells_(update_cells)
    {
    }

    // True when the map may be updated; otherwise `refusal` says why.
    bool Run(Refusal& refusal)
    {
        // The tables are sized by the scene, not by the map, so an id from a chunk must be checked
        // against the scene's counts before it is used as an index.
        brush_info_.assign(size_t(scene_.brush_count), false);
        brush_data_.assign(size_t(scene_.brush_count), false);
        surfaces_.assign(size_t(scene_.brush_count), {});
        cells_.assign(ws_.cell.size(), false);
        // A pass of its own, because "BrushData" can only be measured with the surfaces read here,
        // and the old map is not relied on to have its chunks in that order. Both passes stop at
        // the first refusal.
        for (bool ok = map_.OpenChunk(nullptr, CHUNK_ANY_ID, COT_Any); ok && Fine(); ok = map_.OpenNextChunk())
            if (NameIs(map_.GetChunkName(), "BrushInfo")) BrushInfo();
        for (bool ok = map_.OpenChunk(nullptr, CHUNK_ANY_ID, COT_Any); ok && Fine(); ok = map_.OpenNextChunk()) {
            if (NameIs(map_.GetChunkName(), "BrushData")) BrushData();
            if (update_cells_ && NameIs(map_.GetChunkName(), "CellData")) Cell();
        }
        // Cell() has already refused ids out of range and ids met twice, so equal numbers mean
        // that each cell of this run is there exactly once. With 12 cells in the project, a map
        // holding 11 is refused here.
        if (Fine() && update_cells_ && cell_chunks_ != ws_.cell.size())
            Refuse("the map has " + std::to_string(cell_chunks_) + " cells, the project " +
                   std::to_string(ws_.cell.size()));
        refusal = refusal_;
        return Fine();
    }

private:
    // What "BrushData" holds per surface, from the surface's "BrushInfo" record.
    struct Surface {
        NEW_SURFACE_INFO info;
        // Tells which layout the surface has in "BrushData": with control points it has no vertex
        // and triangle arrays there.
        bool has_control_points = false;
    };

    bool Fine() const { return refusal_.reason.empty(); }
    // Only the first reason is kept, as later ones may merely follow from it.
    void Refuse(const std::string& reason, bool deleted = false)
    {
        if (Fine()) refusal_ = {reason, deleted};
    }
    // Names the chunk being read for a message, such as "BrushInfo 12".
    std::string Where() const { return std::string(map_.GetChunkName()) + " " + std::to_string(map_.GetChunkID()); }

    // Widened to 64 bits so that it compares with products such as count * 12, which could
    // overflow 32 bits when a damaged record holds a huge count.
    int64_t Length(int index) const { return map_.GetArrayLength(index); }

    // Walks the chunk with `at`: the record, then links, name and death particle where their
    // counts are above zero, then for each surface its info and, if curved, its control points.
    // With links, a name, no particle, one flat and one curved surface that is 1 + 1 + 1 + 1 + 2 =
    // 6 arrays, and `at` must end at exactly 6.
    void BrushInfo()
    {
        const uint32_t id = map_.GetChunkID();
        // The unsigned comparison also turns away ids such as 0xFFFFFFFF. It has to come before
        // the tables and the scene's brushes are indexed.
        if (id >= uint32_t(scene_.brush_count)) return Refuse("brush " + std::to_string(id) + " is gone", true);
        if (brush_info_[id]) return Refuse(Where() + " is there twice");
        uint8_t head_bytes[MAP_BRUSH_SAVE_STRUCT_SIZE];
        if (!map_.GetArray(0, head_bytes, sizeof head_bytes) || Length(0) != int64_t(sizeof head_bytes))
            return Refuse(Where() + ": the brush record is damaged");
        const NEW_BRUSH_SAVE_STRUCT head = UnpackBrushSaveStruct(head_bytes);
        // Another brush at this index means brushes before it were deleted (or the map is another project's).
        if (head.id != scene_.brush[id]->GetObjectID())
            return Refuse("brush " + std::to_string(id) + " holds another object", true);
        const int arrays = map_.GetArraysCountInChunk();
        int at = 1;
        if (head.linked_object_count < 0 || head.surface_count < 0) return Refuse(Where() + ": a negative count");
        // `at` moves on only when the array is expected, since a count of zero means that the
        // array was left out and not that it is empty.
        if (head.linked_object_count > 0 && Length(at++) != int64_t(head.linked_object_count) * 4)
            return Refuse(Where() + ": the links are damaged");
        if (head.name_len > 0 && Length(at++) != int64_t(head.name_len))
            return Refuse(Where() + ": the name is damaged");
        if (head.death_particle_len > 0 && Length(at++) != int64_t(head.death_particle_len))
            return Refuse(Where() + ": the death particle is damaged");
        // Grows one surface at a time and is not sized from the record: a false count of a billion
        // ends at the first missing array and not in a huge allocation.
        std::vector<Surface> surfaces;
        for (int32_t s = 0; s < head.surface_count; s++) {
            uint8_t info_bytes[MAP_SURFACE_INFO_SIZE];
            if (at >= arrays || Length(at) != int64_t(sizeof info_bytes) ||
                !map_.GetArray(at, info_bytes, sizeof info_bytes))
                return Refuse(Where() + ": surface " + std::to_string(s) + " is damaged");
            at++;
            Surface surface{UnpackSurfaceInfo(info_bytes), false};
            const NEW_SURFACE_INFO& i = surface.info;
            // Negative counts would spoil the length sums later on, and a custom brush may hold
            // only flat surfaces.
            if (i.vertex_count < 0 || i.cp_count < 0 || i.triangle_count < 0 || i.dynamic_lightmap_count < 0 ||
                i.type > MAP_SURFACE_TERRAIN || (head.type == BRUSH_CUSTOM && i.type != MAP_SURFACE_FLAT))
                return Refuse(Where() + ": surface " + std::to_string(s) + " is damaged");
            surface.has_control_points = i.type != MAP_SURFACE_FLAT && i.type != MAP_SURFACE_TERRAIN;
            // A control point takes 12 bytes, so 9 of them need an array of 108.
            if (surface.has_control_points && (at >= arrays || Length(at++) != int64_t(i.cp_count) * 12))
                return Refuse(Where() + ": the control points of surface " + std::to_string(s) + " are damaged");
            surfaces.push_back(surface);
        }
        // Leftover arrays are refused because the copy carries over everything behind the texts
        // without looking at it again.
        if (at != arrays) return Refuse(Where() + ": arrays after the last surface");
        // Set only after the whole chunk has passed, so BrushData() can take the mark as proof
        // that `surfaces_` is filled for this brush.
        brush_info_[id] = true;
        surfaces_[id] = std::move(surfaces);
    }

    // The arrays of one surface from `at` on: a flat surface or (in a custom mesh) a mesh, or the records of
    // a curved surface; false when they do not fit.
    bool SurfaceArrays(const Surface& s, bool custom, int& at) const
    {
        // Taken as 64-bit values so that the products below cannot overflow.
        const int64_t v = s.info.vertex_count, t = s.info.triangle_count;
        if (!s.has_control_points) {
            // With 4 vertices and 2 triangles the flat layout is 48, 32, 32 and 12 bytes, and the
            // mesh layout 48, 32, 12 and 16. No field names the layout, so for a custom brush
            // either one is accepted by its lengths.
            const std::vector<int64_t> flat = {v * 12, v * 8, v * 8, t * 6};
            const std::vector<int64_t> mesh = {v * 12, v * 8, t * 6, v * 4};
            if (!Lengths(flat, at) && !(custom && Lengths(mesh, at))) return false;
            // Both layouts have four arrays, so the step is the same whichever one matched.
            at += 4;
        }
        std::vector<int64_t> tail = {int64_t(TEX_INFO_FILE_SIZE), int64_t(MAP_LIGHTMAP_INFO_SIZE)};
        // The dynamic lightmap count comes from the map, but BrushData() has by now matched the
        // sum of these counts to the number of arrays, so this vector cannot outgrow the chunk.
        tail.insert(tail.end(), size_t(s.info.dynamic_lightmap_count), int64_t(MAP_LIGHTMAP_INFO_SIZE));
        if (!Lengths(tail, at)) return false;
        at += int(tail.size());
        return true;
    }

    // Leaves the caller's position alone, so two layouts can be tried at the same place; the
    // caller moves on after a match. Running past the last array counts as a mismatch.
    bool Lengths(const std::vector<int64_t>& expected, int at) const
    {
        if (int64_t(at) + int64_t(expected.size()) > map_.GetArraysCountInChunk()) return false;
        for (size_t k = 0; k < expected.size(); k++)
            if (Length(at + int(k)) != expected[k]) return false;
        return true;
    }

    void BrushData()
    {
        const uint32_t id = map_.GetChunkID();
        // Also refuses data whose "BrushInfo" was not there, because its surfaces would be
        // unknown.
        if (id >= uint32_t(scene_.brush_count) || !brush_info_[id])
            return Refuse("brush " + std::to_string(id) + " is gone", true);
        if (brush_data_[id]) return Refuse(Where() + " is there twice");
        brush_data_[id] = true;
        const int arrays = map_.GetArraysCountInChunk();
        int64_t wanted = PHYSICS_ARRAYS;
        // A curved surface has 2 fixed arrays, any other has 4 more for its geometry, and each
        // dynamic lightmap adds one. A flat surface without dynamic lightmaps and a curved one
        // with a single one give 4 + 6 + 3 = 13 arrays.
        for (const Surface& s : surfaces_[id])
            wanted += (s.has_control_points ? 2 : 6) + int64_t(s.info.dynamic_lightmap_count);
        if (wanted != arrays) return Refuse(Where() + ": the surfaces are damaged");
        int at = 0;
        const bool custom = scene_.brush[id]->type == BRUSH_CUSTOM;
        for (const Surface& s : surfaces_[id])
            if (!SurfaceArrays(s, custom, at)) return Refuse(Where() + ": the surfaces are damaged");
        uint8_t header[MAP_PHYSICS_HEADER_SIZE];
        // The surfaces have moved `at` to the physics header. MapCopy finds the same header by
        // counting back from the end, which works because the total was matched above.
        if (Length(at) != int64_t(sizeof header) || !map_.GetArray(at, header, sizeof header))
            return Refuse(Where() + ": the physics header is damaged");
        const DummyData h = UnpackPhysicsHeader(header);
        // The signs are tested first; then the three arrays behind the header must fit its counts
        // at 12, 8 and 24 bytes per item. 8 points, for example, need 96 bytes.
        if (h.point_count < 0 || h.edge_count < 0 || h.face_count < 0 ||
            !Lengths({int64_t(h.point_count) * 12, int64_t(h.edge_count) * 8, int64_t(h.face_count) * 24}, at + 1))
            return Refuse(Where() + ": the physics mesh is damaged");
    }

    void Cell()
    {
        const uint32_t id = map_.GetChunkID();
        // Counted before the checks; a chunk that fails them ends the run with a refusal anyway,
        // so the total is compared only when each one passed.
        cell_chunks_++;
        if (id >= ws_.cell.size()) return Refuse("the map has a cell " + std::to_string(id) + " the project does not");
        if (cells_[id]) return Refuse(Where() + " is there twice");
        cells_[id] = true;
        uint8_t record[MAP_CELL_SIZE];
        if (map_.GetArraysCountInChunk() != CELL_ARRAYS || Length(0) != int64_t(sizeof record) ||
            !map_.GetArray(0, record, sizeof record))
            return Refuse(Where() + ": the cell record is damaged");
        const MapCellCounts c = UnpackCell(record);
        // Listed in the order of arrays 1 to 6. The portal count stands twice because the portal
        // sides run parallel to the portals.
        const int32_t counts[CELL_ARRAYS - 1] = {c.objectcount, c.entitycount,   c.portalcount,
                                                 c.portalcount, c.occludercount, c.render_group_count};
        for (int k = 0; k < CELL_ARRAYS - 1; k++)
            if (counts[k] < 0 || Length(k + 1) != int64_t(counts[k]) * 4)
                return Refuse(Where() + ": a list is damaged");
    }

    UChunkFile& map_;
    const World& scene_;
    const WorldSubdivide& ws_;
    bool update_cells_;
    Refusal refusal_;
    // One flag per index, set when its chunk has been met, which is how a second chunk with the
    // same id is noticed.
    std::vector<bool> brush_info_, brush_data_, cells_;
    std::vector<std::vector<Surface>> surfaces_;
    size_t cell_chunks_ = 0;
};

// Copies the checked previous map into the new one, refreshing what the update is for.
class MapCopy {
public:
    MapCopy(UChunkFile& from, UChunkFile& to, const World& scene, const WorldSubdivide& state, bool update_cells)
        : from_(from), to_(to), scene_(scene), ws_(state), update_cells_(update_cells)
    {
    }

    // False when a chunk could not be written.
    bool Run()
    {
        // Relies on OldMapCheck having passed: ids index the scene and the cells here without
        // another check.
        for (bool ok = from_.OpenChunk(nullptr, CHUNK_ANY_ID, COT_Any); ok; ok = from_.OpenNextChunk()) {
            const char* name = from_.GetChunkName();
            // These chunks are dropped here and written anew after the loop, so in an updated map
            // they come behind the copied ones. Chunks with no case of their own, such as
            // "Decals", are copied as they are.
            if (NameIs(name, "EntityData") || NameIs(name, "MPGames")) continue;
            to_.CreateChunk(name, from_.GetChunkID());
            if (NameIs(name, "BrushInfo"))
                BrushInfo();
            else if (NameIs(name, "BrushData"))
                BrushData();
            else if (NameIs(name, "CellData") && update_cells_)
                Cell();
            else
                Copy(0, from_.GetArraysCountInChunk());
            ok_ = to_.CloseChunk() && ok_;
        }
        ok_ = WriteMapEntities(to_, scene_) && ok_;
        ok_ = WriteMapGames(to_, scene_) && ok_;
        return ok_;
    }

private:
    // Copies the arrays from `first` up to but not including `end`.
    void Copy(int first, int end)
    {
        for (int k = first; k < end; k++) {
            int length = 0;
            std::unique_ptr<uint8_t[]> data = from_.GetArrayAlloc(k, &length);
            // A short read of a checked array: the file changed under the update, so it must not be trusted.
            if (!data && length != 0) ok_ = false;
            // An empty array is written too, so that the arrays after it keep their numbers.
            to_.WriteArray(data.get(), uint32_t(data ? length : 0));
        }
    }

    void Indices(const std::vector<int32_t>& list)
    {
        bh::ByteWriter w;
        for (int32_t v : list) w.WriteI32(v);
        to_.WriteArray(w.Bytes().data(), uint32_t(w.Size()));
    }

    void BrushInfo()
    {
        const Brush& brush = *scene_.brush[from_.GetChunkID()];
        uint8_t bytes[MAP_BRUSH_SAVE_STRUCT_SIZE];
        ok_ = from_.GetArray(0, bytes, sizeof bytes) && ok_;
        const NEW_BRUSH_SAVE_STRUCT old = UnpackBrushSaveStruct(bytes);
        // The surfaces are copied and not compiled again, so the old surface count has to stay
        // while the rest of the record is made from the brush.
        PackBrushSaveStruct(MakeBrushSaveStruct(brush, old.surface_count), bytes);
        to_.WriteArray(bytes, sizeof bytes);
        WriteBrushTexts(to_, brush);
        // Counts the optional arrays of the old chunk, by the old record, as the brush may have
        // gained or lost a name since. With an old name but no links or particle it is 1, and
        // copying starts at array 2, the first surface.
        const int skipped = (old.linked_object_count > 0) + (old.name_len > 0) + (old.death_particle_len > 0);
        Copy(1 + skipped, from_.GetArraysCountInChunk());
    }

    void BrushData()
    {
        const Brush& brush = *scene_.brush[from_.GetChunkID()];
        // Counted from the end, because the number of surface arrays varies. In a chunk of 13 the
        // header is array 9: 0 to 8 are copied, 9 is rewritten and 10 to 12 are copied.
        const int header_at = from_.GetArraysCountInChunk() - PHYSICS_ARRAYS;
        Copy(0, header_at);
        uint8_t header[MAP_PHYSICS_HEADER_SIZE];
        ok_ = from_.GetArray(header_at, header, sizeof header) && ok_;
        DummyData h = UnpackPhysicsHeader(header);
        // Only these four coefficients change. The counts in the header must stay, as they
        // describe the points, edges and faces copied below.
        h.static_friction_coef = brush.static_friction;
        h.dynamic_friction_coef = brush.dynamic_friction;
        h.elasticity = brush.elasticity;
        h.time_scale = brush.time_scale;
        PackPhysicsHeader(h, header);
        to_.WriteArray(header, sizeof header);
        Copy(header_at + 1, header_at + PHYSICS_ARRAYS);
    }

    void Cell()
    {
        const CELL& cell = ws_.cell[from_.GetChunkID()];
        uint8_t record[MAP_CELL_SIZE];
        ok_ = from_.GetArray(0, record, sizeof record) && ok_;
        MapCellCounts counts = UnpackCell(record);
        // Count and list both come from this run's cell, so they agree; the other counts stay with
        // the lists that are copied.
        counts.entitycount = int32_t(cell.entities.size());
        counts.occludercount = int32_t(cell.occluders.size());
        PackCell(counts, record);
        to_.WriteArray(record, sizeof record);
        // Array 1 is the brushes. Then 2 is replaced, 3 and 4 (portals and their sides) are
        // copied, 5 is replaced and 6, the render groups, is copied.
        Copy(1, 2);
        Indices(cell.entities);
        Copy(3, 5);
        Indices(cell.occluders);
        Copy(6, 7);
    }

    UChunkFile& from_;
    UChunkFile& to_;
    const World& scene_;
    const WorldSubdivide& ws_;
    bool update_cells_;
    bool ok_ = true;
};

// Writes to the dialog the caller passed in, which may be null.
void Report(CProgressDlg* dlg, const std::string& line)
{
    if (dlg) dlg->AddText(line.c_str());
}

// The previous map's bytes into the backup, replacing the backup only when the copy is complete.
bool CopyToBackup(const std::string& map_path, const std::string& backup_path)
{
    FileObject in(map_path.c_str(), FO_Open);
    if (!in.IsValid()) return false;
    std::vector<uint8_t> bytes(in.GetFileSize());
    // An empty map is not read at all and gives an empty backup; a short read fails before the old
    // backup is touched.
    if (!bytes.empty() && in.Read(bytes.data(), int(bytes.size())) != int(bytes.size())) return false;
    return bh::WriteFileAtomically(backup_path, bytes.data(), bytes.size());
}

}  // namespace

bool WorldSubdivide::SaveFinalMapEntitiesUpdate(CProgressDlg* dlg, unsigned char update_ent_visibility)
{
    if (!world) return false;
    const World& scene = *world;
    const std::string map_path = MapFilePath(scene.map_file), backup_path = MapBackupPath(scene.map_file);
    // Only the value 1 refreshes the cells' lists; with any other value the cells are copied
    // unchanged and not checked.
    const bool update_cells = update_ent_visibility == 1;

    if (!FileObject::FileExists(map_path.c_str())) {
        MapErrorBox(NO_OLD_MAP_TEXT, UPDATE_CAPTION);
        Report(dlg, std::string(NO_OLD_MAP_TEXT) + "\r\n");
        return false;
    }
    // Must come before the old map is opened, since the update reads from this copy while the
    // map's own path is being replaced.
    if (!CopyToBackup(map_path, backup_path)) {
        Report(dlg, "!!!! Error !!!! " + backup_path + " could not be written.\r\n");
        MapErrorBox(MAP_WRITE_ERROR_TEXT, "Error");
        return false;
    }
    // The backup stays open as the source for both the check and the copy.
    UChunkFile old_map(backup_path.c_str(), CFM_Open);
    if (!old_map.IsValid()) {
        MapErrorBox(NO_OLD_MAP_TEXT, UPDATE_CAPTION);
        Report(dlg, std::string(NO_OLD_MAP_TEXT) + "\r\n");
        return false;
    }
    Refusal refusal;
    if (!OldMapCheck(old_map, scene, *this, update_cells).Run(refusal)) {
        Report(dlg, "!!!! Error !!!! " + map_path + " cannot be updated: " + refusal.reason + ".\r\n");
        // The joined text is a temporary that lives until the end of this statement, so its
        // characters stay valid during the call.
        MapErrorBox(refusal.deleted_brushes ? DELETED_BRUSHES_TEXT
                                            : ("The map " + map_path + " cannot be updated: " + refusal.reason +
                                               ".\nPlease, recompile whole project.")
                                                  .c_str(),
                    "Error");
        return false;
    }
    bool ok = false;
    {
        // Created only after the check has passed, so a refusal never gets as far as opening the
        // target.
        UChunkFile new_map(map_path.c_str(), CFM_Create);
        if (!new_map.IsValid()) {
            MapErrorBox(MAP_TARGET_ERROR_TEXT, UPDATE_CAPTION);
            Report(dlg, MAP_TARGET_ERROR_LINE);
            return false;
        }
        ok = MapCopy(old_map, new_map, scene, *this, update_cells).Run();
        // The new map is closed properly only if the copy succeeded; otherwise it is given up and
        // the old map stays.
        if (ok)
            ok = new_map.CloseChunkFile();
        else
            new_map.HardCloseFile();
    }
    if (!ok) {
        Report(dlg, "!!!! Error !!!! " + map_path + " could not be written.\r\n");
        MapErrorBox(MAP_WRITE_ERROR_TEXT, "Error");
    }
    return ok;
}
