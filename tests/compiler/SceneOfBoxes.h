#pragma once
// A scene of box brushes and entities for the compiler's tests, built through the scene's own operations.

#include <gtest/gtest.h>

#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "objects/BrushTestSetup.h"

class SceneOfBoxesTest : public BrushTest {
protected:
    WorldSubdivide& compiler = globals.Subdivide();

    // A box brush lo..hi (type BRUSH_BOX unless given) with `properties`, registered under a new id.
    Brush* AddBox(_D3DVECTOR lo, _D3DVECTOR hi, uint32_t properties = 0, uint32_t type = BRUSH_BOX)
    {
        Brush* raw = brush_test::MakeBrush(type, lo, hi, brush_test::Centre(lo, hi)).release();
        EXPECT_TRUE(scene.AddBrush(raw));
        raw->GenerateNewObjectID();
        raw->SetProperties(properties);
        return raw;
    }
    Entity* AddEntity(_D3DVECTOR at, const char* type = "ITEM", const char* variable_name = nullptr)
    {
        Entity* e = new Entity;
        e->SetStrType(type);
        e->SetVariableName(variable_name);
        e->SetPosition(at);
        EXPECT_TRUE(scene.NewEntityCreated(e, 0));
        return e;
    }
    static void Link(BaseObject& from, BaseObject& to) { from.AddLinkedObjectID(to.GetObjectID()); }
};
