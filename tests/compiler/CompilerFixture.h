#pragma once
// A scene for the world compiler's tests, with a renderer running on the software device: boxes, portals
// and eyes placed by coordinates, and the two-room level most cell tests start from.
//
// Two rooms side by side along x, each 256 wide (x -256..-8 and 8..256 inside), 128 high and 256 deep,
// closed by a floor, a ceiling and walls that both rooms share where they can; the wall between them
// (x -8..8) has a doorway (y 0..96, z -32..32) filled by a portal brush. One eye stands in the middle of each
// room. The portal's largest face is its +x face, so its side 0 faces room B and side 1 room A.

#include <gtest/gtest.h>

#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "objects/BrushTestSetup.h"
#include "renderer/GxFixture.h"
#include "scene/World.h"

#include <algorithm>
#include <vector>

namespace compiler_test {

class CompilerTest : public gxtest::GxRunningTest {
protected:
    void SetUp() override
    {
        GxRunningTest::SetUp();
        compiler.settings.subdivide_world = 1;
        compiler.settings.voxel_size = 64;
    }

    int AddBox(_D3DVECTOR lo, _D3DVECTOR hi, uint32_t type = BRUSH_BOX, uint32_t properties = 0)
    {
        auto b = brush_test::MakeBrush(type, lo, hi, (lo + hi) * 0.5f);
        b->properties = properties;
        b->GenerateNewObjectID();
        Brush* raw = b.release();
        EXPECT_TRUE(scene.AddBrush(raw));
        return scene.brush_count - 1;
    }
    int AddEntity(_D3DVECTOR at, const char* type, bool traced = false)
    {
        Entity* e = new Entity;
        e->SetStrType(type);
        e->SetPosition(at);
        e->SetTraceEntity(traced ? 1 : 0);
        EXPECT_TRUE(scene.NewEntityCreated(e, 0));
        return scene.entity_count - 1;
    }
    int AddEye(_D3DVECTOR at) { return AddEntity(at, "VISIBILITY_EYE"); }
    void Link(BaseObject& from, const BaseObject& to) { from.AddLinkedObjectID(to.GetObjectID()); }

    // The two rooms without their eyes; fills the named brush indices.
    void BuildTwoRooms(bool with_ceiling = true)
    {
        floor = AddBox({-272, -16, -144}, {272, 0, 144});
        if (with_ceiling) ceiling = AddBox({-272, 128, -144}, {272, 144, 144});
        north = AddBox({-272, 0, 128}, {272, 128, 144});
        south = AddBox({-272, 0, -144}, {272, 128, -128});
        west = AddBox({-272, 0, -128}, {-256, 128, 128});
        east = AddBox({256, 0, -128}, {272, 128, 128});
        middle[0] = AddBox({-8, 0, -128}, {8, 128, -32});
        middle[1] = AddBox({-8, 0, 32}, {8, 128, 128});
        middle[2] = AddBox({-8, 96, -32}, {8, 128, 32});
        door = AddBox({-8, 0, -32}, {8, 96, 32}, BRUSH_PORTAL);
    }
    void AddRoomEyes()
    {
        eye_a = AddEye({-128, 64, 0});
        eye_b = AddEye({128, 64, 0});
    }

    static std::vector<int32_t> Sorted(std::vector<int32_t> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    World& scene = globals.Scene();
    WorldSubdivide& compiler = globals.Subdivide();
    int floor = -1, ceiling = -1, north = -1, south = -1, west = -1, east = -1, door = -1;
    int middle[3] = {-1, -1, -1};
    int eye_a = -1, eye_b = -1;
};

}  // namespace compiler_test
