#pragma once
// The project file (".bhp"): the editor's own lossless store of a level, one chunk file with, in order,
//   "FormatID"      the text "Brackenhold2000 Project v2.0" with its NUL
//   "BrushData"     one chunk per brush, id its scene index (shell/ProjectBrushRecord.h)
//   "MaterialData"  one chunk per used material, ids 1, 2, ...: material class/name, texture class/name
//                   (64 bytes each: two char[32])
//   "EntityData"    one chunk per entity but movie path keys, id its scene index: template name, the entity
//                   record, u32 id, u32 link count, the link ids
//   "MapInfo"       map file char[260], the front, top, left and perspective view records (72 bytes each),
//                   map name char[260]
//   "GroupInfo"     one chunk per group: i32 brush indices, i32 entity indices
//   "CordonBounds"  cordon box, clip box (96 bytes each)
//   "MPGames"       u32 count, then one name with NUL per game
//   "AIGroups"      the AI groups record (entities/ActorGroup.h)
//   "Decals"        u32 count, then one 124-byte record per template (entities/DecalTemplate.h)
//
// Reading is outside input. The file is read into a fresh scene; only when every record is sound does that
// scene replace the open one (the global `world`), so a refused file leaves the open level as it was.
// Saving writes a temporary file beside the target and renames it into place only when every byte was
// written, so a failed save keeps the previous file.
//
// Qt-free: the controller's part (views, cordon and clip boxes) is handed in and out as ProjectControllerState,
// the material library and the entity definitions as pointers.

#include "foundation/SpecialMath.h"

#include <cstdint>
#include <memory>
#include <string>

class Entity;
class EntityParser;
class TextureDlg;
class UChunkFile;
class World;

constexpr char PROJECT_FORMAT_ID[] = "Brackenhold2000 Project v2.0";
constexpr int PROJECT_VERSION_100 = 0x100;
constexpr int PROJECT_VERSION_101 = 0x101;
constexpr int PROJECT_VERSION_200 = 0x200;
constexpr size_t PROJECT_VIEW_RECORD_SIZE = 72;
constexpr size_t PROJECT_MAP_NAME_SIZE = 260;
constexpr size_t PROJECT_MATERIAL_RECORD_SIZE = 64;
constexpr int PROJECT_MAX_ZOOM = 128;

// One view's stored state: pan offset, zoom (one of zoom_in and zoom_out is 1, the other 1, 2, ... 128),
// perspective camera, and the client and window rectangles it had when saved.
struct ProjectViewState {
    int32_t view_position[2] = {0, 0};
    int32_t zoom_in = 1;
    int32_t zoom_out = 1;
    _D3DVECTOR camera_position = {0.0f, 0.0f, -500.0f};
    _D3DVECTOR camera_rotation = {0.0f, 0.0f, 0.0f};
    int32_t client_rect[4] = {0, 0, 0, 0};
    int32_t window_rect[4] = {0, 0, 0, 0};
};

// What a project stores of the controller. Views by view number: 0 top, 1 front, 2 left, 3 perspective.
struct ProjectControllerState {
    ProjectViewState views[4];
    _D3DVECTOR cordon_box[8] = {};
    _D3DVECTOR clip_box[8] = {};
    bool has_views = false;   // set by a load whose file held "MapInfo"
    bool has_cordon = false;  // ... "CordonBounds"
};

// The 72-byte stored form of a view; Unpack brings a zoom outside the fifteen levels to the nearest one.
void PackViewState(const ProjectViewState& view, uint8_t* out);
ProjectViewState UnpackViewState(const uint8_t* in);

// Writes `scene` to `path` (a system path). Only materials some surface uses are written, numbered from 1 in
// table order (the scene itself is not changed). With `backup` the file that was there is kept as
// path + ".bkp" (an older ".bkp" is replaced). False when the file could not be written completely; the
// previous file then stays untouched.
bool WriteProjectFile(const char* path, World& scene, const ProjectControllerState& controller, bool backup);

struct ProjectLoadContext {
    TextureDlg* materials = nullptr;   // the material library; null: every material counts as missing
    EntityParser* entities = nullptr;  // the entity definitions; null: no entity can be restored
};

// Reads `path` into a fresh scene. On success that scene becomes `world` (the old one is deleted), the
// material library's used list mirrors its table, `controller` holds the stored views and boxes and true is
// returned. On failure `world` and the used list are as before and `error` says why.
bool LoadProjectFile(const char* path, const ProjectLoadContext& context, ProjectControllerState& controller,
                     std::string& error);

// The project version of a "FormatID" text (ignoring case): 0x101 for v1.1, 0x200 for v2.0, else 0x100.
int ProjectVersionOf(const char* format_id);

// True when a map file name read from a project may be used in "Maps\<name>.hxm": not empty, relative, no
// drive, no "." or ".." component.
bool IsSafeMapFileName(const char* name);

// ----- records shared with prefab files ---------------------------------------------------------------

// The two 64-byte records of a "MaterialData" chunk: material class and name, texture class and name
// (char[32] each, NUL-terminated, zero-filled after the NUL), from the scene's table entry `index`.
void WriteMaterialRecord(UChunkFile& file, const World& scene, int index);
struct StoredMaterial {
    std::string material_class, material_name, texture_class, texture_name;
};
// False for records of another size or a field without its NUL.
bool ReadMaterialRecord(UChunkFile& file, StoredMaterial& out);

enum class EntityChunkResult { read, unknown_template, damaged };
// Reads the open "EntityData" chunk: the template name, then the entity record (type text, position,
// variable name, links by `version`, parameters, hidden flag) and the stored id when present
// (0xFFFFFFFF when not). The entity is a copy of its template from `parser` with the stored values; it has
// no id and is not registered. Links keep the stored values (ids, or before version 0x200 an entity index).
EntityChunkResult ReadEntityChunk(UChunkFile& file, int version, EntityParser* parser, std::unique_ptr<Entity>& out,
                                  uint32_t& stored_id, std::string& template_name);
