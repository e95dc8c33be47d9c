#pragma once
// A reader of compiled maps (".hxm") for the tests, written from the record layouts alone and sharing no
// code with the writer: every chunk is decoded field by field, every array's length is checked against the
// layout and the counts before it, and every index inside a record is checked against the chunk it names.
// What does not fit is listed in `problems`; a test asserts that list empty and then inspects the contents.

#include <cstdint>
#include <string>
#include <vector>

namespace bh_test {

struct MapLightmapRecord {
    uint32_t lightmap = 0;
    float u_start = 0, v_start = 0, u_size = 0, v_size = 0;
    int32_t light_index = 0;
};

struct MapTexRecord {
    float shift[2] = {}, scale[2] = {}, size[2] = {}, rotation = 0;
    uint8_t flip_u = 0, flip_v = 0, locked = 0;
    int32_t index = 0;
    uint8_t fitted = 0;
};

struct MapSurface {
    // From "BrushInfo".
    int32_t vertex_count = 0, cp_count = 0, triangle_count = 0, dynamic_count = 0;
    uint32_t type = 0;
    bool curved = false;
    std::vector<float> control_points;  // 3 per point
    // From "BrushData".
    std::vector<float> positions;     // 3 per vertex
    std::vector<float> uvs;           // 2 per vertex
    std::vector<float> lightmap_uvs;  // 2 per vertex (flat surfaces)
    std::vector<uint16_t> triangles;  // 3 per triangle
    std::vector<uint32_t> colours;    // custom meshes
    MapTexRecord tex;
    MapLightmapRecord lightmap;
    std::vector<MapLightmapRecord> dynamic;
};

struct MapBrush {
    uint32_t type = 0, properties = 0, color = 0;
    float color_vector[4] = {};
    int32_t surface_count = 0, linked_object_count = 0;
    uint32_t id = 0, energy = 0;
    float mass = 0, collision_damage = 0, touch_damage = 0;
    int32_t terrain_vertex_size[2] = {};
    uint32_t name_len = 0, death_particle_len = 0;
    uint8_t link_action = 0;
    std::vector<uint32_t> links;
    std::string name, death_particle;
    std::vector<MapSurface> surfaces;
    // The physics header and mesh.
    float physics_mass = 0, center[3] = {}, static_friction = 0, dynamic_friction = 0, elasticity = 0, time_scale = 0,
          inertia[16] = {};
    int32_t point_count = 0, edge_count = 0, face_count = 0;
    std::vector<float> points;   // 3 per point
    std::vector<int32_t> edges;  // 2 per edge
    std::vector<int32_t> faces;  // 6 per face
};

struct MapEntity {
    std::string type, variable_name;
    float position[3] = {};
    std::vector<uint32_t> links;
    uint32_t parameter_count = 0;
    uint8_t hidden = 0;
    uint32_t object_id = 0;
    std::vector<std::vector<uint8_t>> arrays;  // the record as written, object id excluded
};

struct MapPortalLeaf {
    int32_t portal = 0, parent = 0, cell = 0, depth = 0;
};

struct MapPortal {
    float bounds[12] = {}, pivot[3] = {};
    uint16_t partindices[12] = {};
    float normal[6] = {};
    uint32_t pvp_address[2] = {};
    int32_t pvp_count[2] = {}, portalowner = 0, cell[2] = {};
    std::vector<MapPortalLeaf> visible[2];
};

struct MapCell {
    int32_t objectcount = 0, entitycount = 0, portalcount = 0, occludercount = 0, render_group_count = 0;
    uint32_t addresses[6] = {};  // objects, entities, portals, portalside, occluders, render_group_list
    uint8_t can_see_outside = 0;
    std::vector<int32_t> objects, entities, portals, portal_sides, occluders, render_groups;
};

struct MapOccluder {
    float bounds[12] = {}, normal[3] = {}, d = 0;
    int32_t owner = 0;
};

struct MapOctalLeaf {
    uint32_t type = 0;
    float min[3] = {}, max[3] = {}, half[3] = {}, size = 0;
    int32_t parent = 0, child[8] = {}, brush_count = 0;
    uint32_t brush_list_address = 0;
    std::vector<int32_t> brushes;
};

struct MapSoundEntry {
    uint16_t distance = 0;
    uint8_t portal_start = 0, portal_end = 0;
};

struct MapRelation {
    int32_t type = 0;
    uint8_t turn_to_enemy = 0;
    uint8_t padding[3] = {};
};

struct MapAIGroup {
    std::string name;
    std::vector<MapRelation> relations;
};

struct MapContents {
    std::vector<std::string> chunk_names;  // in file order
    std::vector<uint32_t> chunk_ids;
    std::string file_id;
    std::vector<MapBrush> brushes;
    uint32_t initial_surfaces = 0, initial_control_points = 0;
    std::vector<std::vector<uint8_t>> lightmap_pages;
    std::vector<std::pair<std::string, std::string>> materials;  // class, name of ids 1, 2, ...
    std::vector<MapEntity> entities;
    std::vector<MapPortal> portals;
    std::vector<MapCell> cells;
    std::vector<std::vector<int32_t>> render_groups;
    std::vector<MapOccluder> occluders;
    std::vector<MapOctalLeaf> octal_tree;
    bool has_octal_tree = false;
    std::vector<MapSoundEntry> sound;
    bool has_sound = false;
    std::string map_name;
    std::vector<std::string> mp_games;
    std::vector<std::vector<uint8_t>> decals;
    std::vector<MapAIGroup> ai_groups;
    std::vector<std::string> problems;
};

// Reads and checks the map at `path` (a path of the test's file system). The chunks may stand in the full
// compile's order or in the entity-only update's (which moves "EntityData" and "MPGames" to the end);
// MapChunkOrderProblems tells which.
MapContents ReadMap(const std::string& path);

// The order of a full compile: "FileID", "BrushInfo" x n, "BrushInitialCount", "BrushData" x n, then the
// scene chunks. Empty when the chunk names stand in that order.
std::vector<std::string> MapChunkOrderProblems(const MapContents& map, bool entity_update);

}  // namespace bh_test
