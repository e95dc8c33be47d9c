#pragma once
// The globals of a test (a fresh scene and controller), a scripted dialog host, and helpers that put brushes and
// entities into the scene directly (no undo recorded).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"

#include <initializer_list>
#include <memory>

class SceneTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override { scene = &globals.Scene(); }

    static void Corners(const _D3DVECTOR& lo, const _D3DVECTOR& hi, _D3DVECTOR* c)
    {
        c[0] = {lo.x, hi.y, hi.z}, c[1] = {hi.x, hi.y, hi.z}, c[2] = {hi.x, hi.y, lo.z}, c[3] = {lo.x, hi.y, lo.z};
        c[4] = {lo.x, lo.y, hi.z}, c[5] = {hi.x, lo.y, hi.z}, c[6] = {hi.x, lo.y, lo.z}, c[7] = {lo.x, lo.y, lo.z};
    }

    // A brush of `type` filling lo..hi, appended with a new id.
    Brush* AddBrush(_D3DVECTOR lo, _D3DVECTOR hi, uint32_t type = BRUSH_BOX, uint32_t view = VIEW_TOP)
    {
        _D3DVECTOR box[8];
        Corners(lo, hi, box);
        _D3DVECTOR pivot = (lo + hi) * 0.5f;
        _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
        uint32_t segments = 4;
        Brush* b = new Brush(type, box, pivot, color, segments, view, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
        b->is_selected = 0;  // a new brush comes marked; this one joins no selection
        EXPECT_TRUE(scene->AddBrush(b));
        b->GenerateNewObjectID();
        return b;
    }
    Brush* AddBox(float x, float y = 0.0f, float z = 0.0f, float size = 16.0f)
    {
        return AddBrush({x, y, z}, {x + size, y + size, z + size});
    }
    Entity* AddEntity(_D3DVECTOR position)
    {
        Entity* e = new Entity;
        e->SetPosition(position);
        EXPECT_TRUE(scene->NewEntityCreated(e, 0));
        return e;
    }
    // Replaces the selection by these brushes and entities (array indices).
    void Select(std::initializer_list<int> brushes, std::initializer_list<int> entities = {})
    {
        scene->ClearSelection();
        for (int b : brushes) {
            scene->brush_selection.AddItem(b);
            scene->brush[b]->is_selected = 1;
        }
        for (int e : entities) scene->entity_selection.AddItem(e);
    }
    void MakeGroup(std::initializer_list<int> brushes, std::initializer_list<int> entities = {})
    {
        Selection* b = new Selection;
        Selection* e = new Selection;
        for (int v : brushes) b->AddItem(v);
        for (int v : entities) e->AddItem(v);
        ASSERT_TRUE(scene->AddGroup(b, e));
    }
    std::vector<int> Values(const Selection& s)
    {
        std::vector<int> v;
        for (int k = 0; k < s.GetItemCount(); k++) v.push_back(s.GetItem(k));
        return v;
    }
    std::vector<int> GroupHalf(int g, int half) { return Values(*scene->GetGroup(g, half)); }

    World* scene = nullptr;
    CInterface& controller = globals.Controller();
    ScriptedDialogHost dialogs;
};
