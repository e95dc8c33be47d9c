#pragma once
// The editor with its renderer, an empty scene and an entity parser of its own that has the templates movie
// paths and placement ask for: "object_point" and "target_point" (with the ten key parameters),
// "dummy", a light and a cable. The test's game folder is the working directory.

#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "shell/support/MouseFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace shelltest {

class MovieTest : public MouseTest {
protected:
    void SetUp() override
    {
        MouseTest::SetUp();
        std::ofstream("movie.def")
            << "%define $key {\n"
               "    STRING trigger = \"\";\n    FLOAT delay = 0.0;\n    FLOAT speed = 0.0;\n    FLOAT tension = 0.0;\n"
               "    FLOAT continuity = 0.0;\n    FLOAT bias = 0.0;\n    FLOAT ease_to = 0.0;\n"
               "    FLOAT ease_from = 0.0;\n    FLOAT rotation = 0.0;\n    FLOAT fov = 90.0;\n"
               "    FLOAT time_scale = 1.0;\n}\n"
               "%define $image {\n    MODEL BOX\n    COLOR 255 0 255\n    SIZE 8 8 8\n}\n"
               "#Movie\\object_point\n#Type <PATH_POINT_POS>\n#TraceType <NoTrace>\n#EntityLocation <AnyCell>\n"
               "#EditorImage $image\n#Parameters $key\n\n"
               "#Movie\\target_point\n#Type <PATH_POINT_TGT>\n#TraceType <NoTrace>\n#EntityLocation <AnyCell>\n"
               "#EditorImage $image\n#Parameters $key\n\n"
               "#Movie\\dummy\n#Type <DUMMY>\n#TraceType <NoTrace>\n#EntityLocation <AnyCell>\n"
               "#EditorImage $image\n#Parameters\n{\n}\n\n"
               "#Lights\\light\n#Type <POINT_LIGHT>\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n"
               "#EditorImage $image\n#Parameters\n{\n    FLOAT range = 100.0;\n}\n\n"
               "#Misc\\cable\n#Type <CABLE>\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n"
               "#EditorImage $image\n#Parameters\n{\n    INT granularity = 3;\n    FLOAT size = 10.0;\n"
               "    FLOAT rigidity = 100.0;\n}\n\n";
        parser = std::make_unique<EntityParser>("movie.def");
        ASSERT_EQ(parser->GetTemplateCount(), 5);
        own_parser = c->entity_parser;
        c->entity_parser = parser.get();
    }
    void TearDown() override
    {
        c->entity_parser = own_parser;
        MouseTest::TearDown();
    }

    // The parser index of a template name, -1 when there is none.
    int TemplateIndex(const char* name) const
    {
        for (int t = 0; t < parser->GetTemplateCount(); t++) {
            Entity* e = parser->GetTemplate(t, 0);
            if (e && e->GetName() && std::string(e->GetName()) == name) return t;
        }
        return -1;
    }
    // A new scene entity from template `name` at `p`, unselected.
    Entity* AddFromTemplate(const char* name, const _D3DVECTOR& p)
    {
        Entity* t = parser->GetTemplate(name, 1);
        EXPECT_NE(t, nullptr) << name;
        auto* e = new Entity;
        *e = *t;
        e->SetPosition(p);
        EXPECT_TRUE(world->NewEntityCreated(e, 0));
        return e;
    }
    // A key of `owner`'s path (or target path) at `p`.
    Entity* AddKey(BaseObject* owner, bool target, const _D3DVECTOR& p)
    {
        Entity* key = AddFromTemplate(target ? "target_point" : "object_point", p);
        key->SetPathParent(owner->GetObjectID());
        (target ? owner->GetTargetPath() : owner->GetPath())->Add(key->GetObjectID());
        return key;
    }
    static void SetFloat(Entity* e, const char* name, float v)
    {
        EntityParameter* p = e->GetParameterStr(name);
        ASSERT_NE(p, nullptr) << name;
        ASSERT_EQ(p->type, EPT_FLOAT);
        p->p_float = v;
    }
    static float GetFloat(Entity* e, const char* name)
    {
        EntityParameter* p = e->GetParameterStr(name);
        return p && p->type == EPT_FLOAT ? p->p_float : -12345.0f;
    }

    std::unique_ptr<EntityParser> parser;
    EntityParser* own_parser = nullptr;
};

}  // namespace shelltest
