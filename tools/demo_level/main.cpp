// bh_demo_level: builds the demo level through the scene's own code and saves it as a project, or the demo
// prefab of a furnished room through the prefab writer.
//   bh_demo_level <output.bhp>
//   bh_demo_level --prefab <output.bhk>
// Run in a copy of the demo game folder (the material scan writes its cache there): it reads the entity
// definitions (Brackenhold\entities.def) and the material library (Scripts\Materials, Textures), builds three
// rooms joined by portals, lights, entities of the main kinds, curved brushes, a terrain patch, decals and groups,
// and writes the project. The intro camera's movie path (its keys are not part of a project) is written beside it
// as the movie file "Anim\intro.mvi" that the camera names, by the editor's movie writer. The same folder gives
// the same bytes on every run.
#include "entities/DecalTemplate.h"
#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "foundation/CommonUtility.h"
#include "foundation/Selection.h"
#include "objects/Brush.h"
#include "platform/Paths.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Brackenhold2App.h"
#include "shell/Interface.h"
#include "shell/ProjectFile.h"
#include "windows/TextureDlg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Level {
    World& scene;
    TextureDlg& page;
    EntityParser& parser;
    bool ok = true;

    int Material(const char* mc, const char* mn)
    {
        const int index = page.GetNewMaterial(mc, mn);
        if (index <= 0) {
            std::fprintf(stderr, "bh_demo_level: material %s\\%s is not in the library\n", mc, mn);
            ok = false;
            return 0;
        }
        return index;
    }

    UVVector TextureSize(int material) const
    {
        const uint32_t handle = material > 0 ? scene.texture_index[material] : GX_NO_TEXTURE;
        if (handle >= GX_TEXTURE_COUNT || gxvTTable[handle] == nullptr) return {0.0f, 0.0f};
        return {float(gxvTTable[handle]->width), float(gxvTTable[handle]->height)};
    }

    Brush* Add(uint32_t type, _D3DVECTOR lo, _D3DVECTOR hi, int material, uint32_t segments = 8,
               uint32_t view = VIEW_TOP)
    {
        _D3DVECTOR box[8] = {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                             {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
        _D3DVECTOR pivot = (lo + hi) * 0.5f;
        _D3DCOLORVALUE color = {0.8f, 0.8f, 0.8f, 1.0f};
        Brush* b = new Brush(type, box, pivot, color, segments, view, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
        b->is_selected = 0;
        if (!scene.AddBrush(b)) {
            delete b;
            ok = false;
            return nullptr;
        }
        b->GenerateNewObjectID();
        if (type != BRUSH_PORTAL && type != BRUSH_OCCLUDER) {
            // The mapping is scaled by the texture's size in texels, as putting a material on in the editor
            // does: without it every coordinate would be 0 and a surface one texel's colour.
            const UVVector size = TextureSize(material);
            for (int s = 0; s < b->surface_count; s++) b->surface_texture[s].index = material;
            for (int s = 0; s < b->surface_count; s++) b->surface_texture[s].size = size;
            for (int s = 0; s < b->curved_surface_count; s++) b->curved_surface_texture[s].index = material;
            for (int s = 0; s < b->curved_surface_count; s++) b->curved_surface_texture[s].size = size;
            b->RemapAllInit();
        }
        return b;
    }

    Entity* Place(const char* template_name, _D3DVECTOR at, const char* variable = nullptr)
    {
        Entity* source = parser.GetTemplate(template_name, 0);
        if (!source) {
            std::fprintf(stderr, "bh_demo_level: no entity template \"%s\"\n", template_name);
            ok = false;
            return nullptr;
        }
        Entity* e = new Entity;
        *e = *source;
        e->SetPosition(at);
        if (variable) e->SetVariableName(variable);
        if (!scene.NewEntityCreated(e, 0)) {
            delete e;
            ok = false;
            return nullptr;
        }
        return e;
    }

    void SetFloat(Entity* e, const char* name, float value)
    {
        EntityParameter* p = e ? e->GetParameterStr(name) : nullptr;
        if (p && p->type == EPT_FLOAT) p->p_float = value;
    }

    void SetText(Entity* e, const char* name, const char* value)
    {
        EntityParameter* p = e ? e->GetParameterStr(name) : nullptr;
        if (!p || !p->IsText()) return;
        delete[] p->p_string;
        p->p_string = CopyString(value);
    }

    // A decal of "Textures\decals\<name>" at `at` on the surface facing along `normal`, at its texture's
    // size in texels scaled by `scale`, laid onto the brushes by the scene as a loaded decal is.
    void Decal(const char* name, _D3DVECTOR at, _D3DVECTOR normal, float scale, float rotation = 0.0f)
    {
        const uint32_t texture = gxTGet("Textures\\decals", name, 4);
        if (texture >= GX_TEXTURE_COUNT || gxvTTable[texture] == nullptr) {
            std::fprintf(stderr, "bh_demo_level: no decal texture %s\n", name);
            ok = false;
            return;
        }
        const float xs = float(gxvTTable[texture]->width) * 0.5f * scale;
        const float ys = float(gxvTTable[texture]->height) * 0.5f * scale;
        const COLOR white = {0xFFFFFFFFu, 1.0f, 1.0f, 1.0f, 1.0f};
        auto* dt = new DecalTemplate(texture, white, at, normal, xs, ys, rotation);
        dt->SetID(scene.last_decal_id + 1);
        const int before = scene.decal_template_count;
        scene.AddNewDecal(dt);
        if (scene.decal_template_count == before) {
            std::fprintf(stderr, "bh_demo_level: the decal %s was not placed\n", name);
            ok = false;
        }
    }

    // A key of `owner`'s movie path ("object_point") or target path ("target_point") at `at`.
    Entity* Key(Entity* owner, bool target, _D3DVECTOR at, float delay = 0.0f)
    {
        Entity* key = owner ? Place(target ? "target_point" : "object_point", at) : nullptr;
        if (!key) return nullptr;
        SetFloat(key, "delay", delay);
        key->SetPathParent(owner->GetObjectID());
        (target ? owner->GetTargetPath() : owner->GetPath())->Add(key->GetObjectID());
        return key;
    }

    // A room of floor, ceiling and four walls around [x0, x1] x [z0, z1], 256 high; the wall at x1 keeps a
    // doorway of 96 x 160 in its middle when `door_east` is set, and the wall at x0 when `door_west` is. With
    // `east_shared` the room east of this one (starting at x1 + 16) builds the wall between them, and this
    // room's floor and ceiling stop at x1 where that room's begin: no space is filled by two brushes.
    std::vector<int> Room(float x0, float x1, float z0, float z1, bool door_west, bool door_east, int floor_mat,
                          int wall_mat, int ceiling_mat, bool east_shared = false)
    {
        const float t = 16.0f, h = 256.0f;
        const float east = east_shared ? x1 : x1 + t;
        std::vector<int> made;
        auto add = [&](uint32_t type, _D3DVECTOR lo, _D3DVECTOR hi, int m) {
            if (Brush* b = Add(type, lo, hi, m)) made.push_back(scene.GetBrushIndex(b));
        };
        add(BRUSH_BOX, {x0 - t, -t, z0 - t}, {east, 0.0f, z1 + t}, floor_mat);
        add(BRUSH_BOX, {x0 - t, h, z0 - t}, {east, h + t, z1 + t}, ceiling_mat);
        add(BRUSH_BOX, {x0, 0.0f, z0 - t}, {x1, h, z0}, wall_mat);
        add(BRUSH_BOX, {x0, 0.0f, z1}, {x1, h, z1 + t}, wall_mat);
        const float zm = (z0 + z1) * 0.5f, half = 48.0f, top = 160.0f;
        for (int side = 0; side < 2; side++) {
            if (side == 1 && east_shared) continue;
            const bool door = side == 0 ? door_west : door_east;
            const float a = side == 0 ? x0 - t : x1, b = side == 0 ? x0 : x1 + t;
            if (!door) {
                add(BRUSH_BOX, {a, 0.0f, z0}, {b, h, z1}, wall_mat);
                continue;
            }
            add(BRUSH_BOX, {a, 0.0f, z0}, {b, h, zm - half}, wall_mat);
            add(BRUSH_BOX, {a, 0.0f, zm + half}, {b, h, z1}, wall_mat);
            add(BRUSH_BOX, {a, top, zm - half}, {b, h, zm + half}, wall_mat);
        }
        return made;
    }
};

}  // namespace

// A store room of 256 x 256 with a doorway, furnished: a table with a medkit on it, shelves along a wall,
// stacked crates and a ceiling light; the table's five boxes are one group. Saved with the room's floor
// centre as the prefab's pivot.
int MakePrefab(const char* path)
{
    World* scene = new World;
    world = scene;
    CInterface controller;
    theInterface = &controller;
    TextureDlg page;
    controller.texture_dlg = &page;
    page.ParseTextures();
    EntityParser parser("Brackenhold\\entities.def");
    controller.entity_parser = &parser;
    Level level{*scene, page, parser};
    const int planks = level.Material("wood", "planks");
    const int bricks = level.Material("wall_bricks", "red_bricks");
    const int concrete = level.Material("wall_concrete", "floor");
    const int crate = level.Material("wood", "crate");
    const int panel = level.Material("metal", "light_panel");

    level.Room(-128.0f, 128.0f, -128.0f, 128.0f, false, true, planks, bricks, concrete);
    std::vector<int> table;
    auto keep = [&](Brush* b) {
        if (b) table.push_back(scene->GetBrushIndex(b));
    };
    keep(level.Add(BRUSH_BOX, {-48.0f, 48.0f, -32.0f}, {48.0f, 56.0f, 32.0f}, planks));
    for (float x : {-44.0f, 36.0f})
        for (float z : {-28.0f, 20.0f}) keep(level.Add(BRUSH_BOX, {x, 0.0f, z}, {x + 8.0f, 48.0f, z + 8.0f}, planks));
    for (float y : {40.0f, 96.0f, 152.0f}) level.Add(BRUSH_BOX, {-120.0f, y, 80.0f}, {40.0f, y + 6.0f, 128.0f}, planks);
    for (int k = 0; k < 3; k++) {
        const _D3DVECTOR lo =
            k < 2 ? _D3DVECTOR(40.0f + 52.0f * float(k), 0.0f, -120.0f) : _D3DVECTOR(66.0f, 48.0f, -120.0f);
        if (Brush* b = level.Add(BRUSH_BOX, lo, lo + _D3DVECTOR(48.0f, 48.0f, 48.0f), crate)) {
            b->properties = BRUSH_PROP_DYNAMIC | BRUSH_PROP_DESTROYABLE;
            b->mass = 40.0f, b->energy = 100;
        }
    }
    level.Add(BRUSH_CYLINDER, {-16.0f, 240.0f, -16.0f}, {16.0f, 256.0f, 16.0f}, panel, 8, VIEW_TOP);
    Entity* light = level.Place("point_light", {0.0f, 224.0f, 0.0f});
    level.SetFloat(light, "range", 320.0f);
    level.Place("medkit", {0.0f, 56.0f, 0.0f});
    level.Place("ammo_box", {90.0f, 96.0f, -96.0f});
    {
        Selection* b = new Selection;
        Selection* e = new Selection;
        for (int i : table) b->AddItem(i);
        if (!scene->AddGroup(b, e)) delete b, delete e;
    }

    bool written = false;
    if (level.ok) {
        for (int i = 0; i < scene->brush_count; i++)
            scene->brush_selection.AddItem(i), scene->brush[i]->is_selected = 1;
        for (int i = 0; i < scene->entity_count; i++) scene->entity_selection.AddItem(i);
        for (int g = 0; g < scene->group_count; g++) scene->group_selection.AddItem(g);
        controller.selection_pivot = {0.0f, 0.0f, 0.0f};
        const std::string real = bh::ResolvePath(path);
        std::remove(real.c_str());
        scene->SavePrefab(path, "A furnished store room: a table with a medkit, shelves, crates and a light");
        FILE* made = std::fopen(real.c_str(), "rb");
        written = made != nullptr;
        if (made) std::fclose(made);
    }
    if (!written) std::fprintf(stderr, "bh_demo_level: the prefab was not written\n");
    delete scene;
    world = nullptr;
    controller.entity_parser = nullptr;
    theInterface = nullptr;
    return written ? 0 : 1;
}

int main(int argc, char** argv)
{
    const bool prefab = argc == 3 && std::strcmp(argv[1], "--prefab") == 0;
    if (argc != 2 && !prefab) {
        std::fprintf(stderr, "usage: bh_demo_level <output.bhp> | --prefab <output.bhk>\n");
        return 2;
    }
    // The software renderer loads the textures, so the mapping knows their sizes.
    if (CBrackenhold2App::InitRenderer(1, 640, 480) != RENDERER_STARTED) {
        std::fprintf(stderr, "bh_demo_level: no renderer\n");
        return 1;
    }
    if (prefab) {
        const int made = MakePrefab(argv[2]);
        gxRelease();
        return made;
    }
    World* scene = new World;
    world = scene;
    CInterface controller;
    theInterface = &controller;
    TextureDlg page;
    controller.texture_dlg = &page;
    page.ParseTextures();
    EntityParser parser("Brackenhold\\entities.def");
    Level level{*scene, page, parser};

    const int concrete_floor = level.Material("wall_concrete", "floor");
    const int concrete = level.Material("wall_concrete", "wall");
    const int bricks = level.Material("wall_bricks", "red_bricks");
    const int old_bricks = level.Material("wall_bricks", "old_bricks");
    const int planks = level.Material("wood", "planks");
    const int crate = level.Material("wood", "crate");
    const int grate = level.Material("metal_grate", "floor_grate");
    const int panel = level.Material("metal", "light_panel");
    const int glass = level.Material("glass", "window");
    const int grass = level.Material("nature", "grass");

    // Three rooms in a row along x, joined by doorways at x = 512 and x = 1024, each doorway closed by a portal.
    // Each doorway wall is the brick wall of the room east of it.
    std::vector<int> hall = level.Room(0.0f, 512.0f, 0.0f, 512.0f, false, true, concrete_floor, concrete, panel, true);
    std::vector<int> store = level.Room(528.0f, 1024.0f, 0.0f, 512.0f, true, true, planks, bricks, concrete, true);
    std::vector<int> yard = level.Room(1040.0f, 1552.0f, 0.0f, 512.0f, true, false, grate, old_bricks, concrete);
    level.Add(BRUSH_PORTAL, {512.0f, 0.0f, 208.0f}, {528.0f, 160.0f, 304.0f}, 0);
    level.Add(BRUSH_PORTAL, {1024.0f, 0.0f, 208.0f}, {1040.0f, 160.0f, 304.0f}, 0);

    // Curved brushes: pillars, a cone and an arch patch in the hall, a glass pane.
    level.Add(BRUSH_CYLINDER, {96.0f, 0.0f, 96.0f}, {160.0f, 256.0f, 160.0f}, concrete, 8, VIEW_FRONT);
    level.Add(BRUSH_CYLINDER, {352.0f, 0.0f, 96.0f}, {416.0f, 256.0f, 160.0f}, concrete, 8, VIEW_FRONT);
    level.Add(BRUSH_CONE, {224.0f, 0.0f, 384.0f}, {288.0f, 96.0f, 448.0f}, panel, 8, VIEW_FRONT);
    level.Add(BRUSH_PATCH, {128.0f, 200.0f, 240.0f}, {384.0f, 256.0f, 272.0f}, bricks, 4, VIEW_FRONT);
    level.Add(BRUSH_BOX, {700.0f, 96.0f, 0.0f}, {860.0f, 200.0f, 4.0f}, glass);
    // Crates in the store room.
    std::vector<int> crates;
    for (int k = 0; k < 3; k++) {
        const float x = 640.0f + 72.0f * float(k);
        if (Brush* b = level.Add(BRUSH_BOX, {x, 0.0f, 380.0f}, {x + 64.0f, 64.0f, 444.0f}, crate)) {
            b->properties = BRUSH_PROP_DYNAMIC | BRUSH_PROP_DESTROYABLE;
            b->mass = 40.0f, b->energy = 100;
            crates.push_back(scene->GetBrushIndex(b));
        }
    }
    // A terrain patch by the yard: a gentle hill from a generated height map, south of the yard's wall (a segment
    // runs from its start towards +x and -z).
    {
        std::vector<unsigned char> hmap(32 * 32);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                const int dx = x - 16, dy = y - 16;
                const int d = dx * dx + dy * dy;
                hmap[size_t(y * 32 + x)] = static_cast<unsigned char>(d >= 256 ? 0 : 255 - d);
            }
        Brush* terrain = new Brush;
        _D3DVECTOR origin = {1040.0f, 0.0f, 0.0f}, start = {1104.0f, 0.0f, 64.0f};
        if (terrain->GenerateTerrainSegment(hmap.data(), 32, 32, 16.0f, 16.0f, origin, start, 384.0f, 384.0f, 48.0f,
                                            12) &&
            scene->AddBrush(terrain)) {
            terrain->GenerateNewObjectID();
            for (int s = 0; s < terrain->surface_count; s++) terrain->surface_texture[s].index = grass;
            for (int s = 0; s < terrain->surface_count; s++)
                terrain->surface_texture[s].size = level.TextureSize(grass);
            terrain->RemapAllInit();
        } else {
            delete terrain;
            std::fprintf(stderr, "bh_demo_level: the terrain patch could not be made\n");
            level.ok = false;
        }
    }

    // Lights: a point light in each room, a spot light aimed at a target, the level's ambient light.
    Entity* hall_light = level.Place("point_light", {256.0f, 224.0f, 256.0f});
    level.SetFloat(hall_light, "range", 600.0f);
    level.Place("point_light", {776.0f, 224.0f, 256.0f});
    Entity* spot = level.Place("spot_light", {1300.0f, 240.0f, 64.0f});
    Entity* target = level.Place("target_position", {1300.0f, 0.0f, 256.0f});
    if (spot && target) spot->AddLinkedObjectID(target->GetObjectID());
    level.Place("ambient_light", {64.0f, 128.0f, 64.0f}, "world");
    level.Place("environment", {64.0f, 160.0f, 64.0f}, "world");
    // Actors, items, triggers, a door, sounds, effects, a camera. Whatever stands on a floor stands a unit above
    // it and the trigger and the door stand beside their doorway's portal, not in it: a line of sight from an eye
    // that ends on a surface or inside a portal counts as blocked, and an entity no eye sees stops a compile
    // with world subdivision.
    level.Place("respawn_point", {128.0f, 1.0f, 448.0f});
    level.Place("soldier", {1200.0f, 0.0f, 400.0f}, "guard_1");
    level.Place("sentrygun", {1480.0f, 0.0f, 96.0f});
    level.Place("medkit", {600.0f, 1.0f, 96.0f});
    level.Place("ammo_box", {680.0f, 1.0f, 96.0f});
    Entity* trigger = level.Place("box_trigger", {496.0f, 64.0f, 256.0f}, "door_trigger");
    Entity* door = level.Place("basic_door", {1016.0f, 80.0f, 256.0f}, "yard_door");
    if (trigger && door) trigger->AddLinkedObjectID(door->GetObjectID());
    level.Place("ambient_sound", {800.0f, 64.0f, 256.0f});
    level.Place("particle", {1300.0f, 16.0f, 256.0f});
    // One visibility eye in each room, so a compile with world subdivision makes a cell of each room and sees
    // every portal from both sides.
    level.Place("visibility_eye", {256.0f, 128.0f, 256.0f});
    level.Place("visibility_eye", {776.0f, 128.0f, 256.0f});
    level.Place("visibility_eye", {1296.0f, 128.0f, 256.0f});
    Entity* camera = level.Place("camera", {64.0f, 160.0f, 448.0f}, "intro_camera");
    level.SetText(camera, "movie", "intro");
    // The crates hang together: a crate links to the light above them.
    if (!crates.empty() && hall_light) scene->brush[crates[0]]->AddLinkedObjectID(hall_light->GetObjectID());

    // Groups: each room's shell, the crates with the store's light.
    for (const std::vector<int>* room : {&hall, &store, &yard}) {
        Selection* b = new Selection;
        Selection* e = new Selection;
        for (int i : *room) b->AddItem(uint32_t(i));
        if (!scene->AddGroup(b, e)) delete b, delete e;
    }
    {
        Selection* b = new Selection;
        Selection* e = new Selection;
        for (int i : crates) b->AddItem(uint32_t(i));
        e->AddItem(1);  // the store's point light
        if (!scene->AddGroup(b, e)) delete b, delete e;
    }

    // Decals: a scorch mark on the hall floor, a sign by the hall's west wall, bullet holes in the store.
    level.Decal("scorch", {200.0f, 0.0f, 360.0f}, {0.0f, 1.0f, 0.0f}, 1.0f);
    level.Decal("arrow_sign", {0.0f, 120.0f, 256.0f}, {1.0f, 0.0f, 0.0f}, 1.0f);
    level.Decal("bullet_hole", {600.0f, 110.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.5f, 0.5f);
    level.Decal("bullet_hole", {620.0f, 96.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.5f, 1.2f);

    // The intro movie: the camera flies from the hall's south-west corner through both doorways into the yard,
    // looking at the hall's pillars first and at the yard's hill at the end.
    level.Key(camera, false, {64.0f, 160.0f, 448.0f}, 1.0f);
    level.Key(camera, false, {256.0f, 128.0f, 256.0f});
    level.Key(camera, false, {520.0f, 96.0f, 256.0f});
    level.Key(camera, false, {776.0f, 96.0f, 256.0f});
    level.Key(camera, false, {1200.0f, 160.0f, 160.0f}, 2.0f);
    level.Key(camera, true, {256.0f, 96.0f, 128.0f});
    level.Key(camera, true, {1296.0f, 32.0f, 256.0f});

    std::snprintf(scene->map_file, sizeof scene->map_file, "%s", "demo");
    std::snprintf(scene->map_name, sizeof scene->map_name, "%s", "Brackenhold Demo");
    scene->mp_games_count = 2;
    std::snprintf(scene->mp_games[0], sizeof scene->mp_games[0], "%s", "Deathmatch");
    std::snprintf(scene->mp_games[1], sizeof scene->mp_games[1], "%s", "Team Deathmatch");

    ProjectControllerState views;
    // The whole level at 1:4 in the middle of panes of about 636 x 370 (a maximised window on a 1280 x 800
    // screen); the perspective camera inside the hall by its west wall, looking east through the doorways.
    views.views[VIEW_TOP].zoom_out = 4;
    views.views[VIEW_FRONT].zoom_out = 4;
    views.views[VIEW_LEFT].zoom_out = 4;
    const int32_t pane_w = 636, pane_h = 370;
    auto centre = [&](ProjectViewState& v, int32_t a, int32_t b) {
        v.view_position[0] = a / 4 - pane_w / 2;
        v.view_position[1] = -b / 4 - pane_h / 2;
    };
    centre(views.views[VIEW_TOP], 776, 256);
    centre(views.views[VIEW_FRONT], 776, 128);
    centre(views.views[VIEW_LEFT], 256, 128);
    views.views[VIEW_PERSPECTIVE].camera_position = {40.0f, 128.0f, 256.0f};
    views.views[VIEW_PERSPECTIVE].camera_rotation = {0.0f, -1.5707964f, 0.0f};
    const bool written =
        level.ok && WriteProjectFile(argv[1], *scene, views, false) && controller.SaveMovie("Anim\\intro.mvi") == 0;
    if (!written) std::fprintf(stderr, "bh_demo_level: the level was not written\n");
    delete scene;
    world = nullptr;
    theInterface = nullptr;
    gxRelease();
    return written ? 0 : 1;
}
