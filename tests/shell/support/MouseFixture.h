#pragma once
// The editor with its renderer and an empty scene, driven through the views' own handlers the way the view
// widgets drive them: scripted mouse sequences in world units of each orthographic view.
//
// Every orthographic view is 316 x 236 pixels, centred by the start-up, so with zoom 1 the pixel of world
// point (h, v) of the view's plane is (158 + h, 118 - v): h and v are x and z in the top view, x and y in
// the front view, z and y in the left view.

#include "objects/Brush.h"
#include "scene/UndoAction.h"
#include "shell/support/ShellFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace shelltest {

class MouseTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        StartEditor();
        c = theInterface;
        scene = world;
    }

    COrthoView* Ortho(unsigned long view) const
    {
        return view == 0   ? static_cast<COrthoView*>(top.get())
               : view == 1 ? static_cast<COrthoView*>(front.get())
                           : static_cast<COrthoView*>(left.get());
    }
    static CPoint Pixel(float h, float v) { return CPoint(158 + int(std::lround(h)), 118 - int(std::lround(v))); }

    void Move(unsigned long view, uint32_t flags, float h, float v) { Ortho(view)->OnMouseMove(flags, Pixel(h, v)); }
    void LeftDown(unsigned long view, uint32_t flags, float h, float v)
    {
        Move(view, flags, h, v);
        Ortho(view)->OnLButtonDown(flags | MK_LBUTTON, Pixel(h, v));
    }
    void LeftUp(unsigned long view, uint32_t flags, float h, float v) { Ortho(view)->OnLButtonUp(flags, Pixel(h, v)); }
    void RightDown(unsigned long view, uint32_t flags, float h, float v)
    {
        Move(view, flags, h, v);
        Ortho(view)->OnRButtonDown(flags | MK_RBUTTON, Pixel(h, v));
    }
    void RightUp(unsigned long view, uint32_t flags, float h, float v) { Ortho(view)->OnRButtonUp(flags, Pixel(h, v)); }
    // Left drag from (h0, v0) to (h1, v1), one mouse move per `steps`.
    void LeftDrag(unsigned long view, uint32_t flags, float h0, float v0, float h1, float v1, int steps = 1)
    {
        LeftDown(view, flags, h0, v0);
        for (int i = 1; i <= steps; ++i)
            Move(view, flags | MK_LBUTTON, h0 + (h1 - h0) * float(i) / float(steps),
                 v0 + (v1 - v0) * float(i) / float(steps));
        LeftUp(view, flags, h1, v1);
    }
    void LeftClick(unsigned long view, uint32_t flags, float h, float v)
    {
        LeftDown(view, flags, h, v);
        LeftUp(view, flags, h, v);
    }

    // The eight corners of lo..hi in the corner layout.
    static void SetBox(_D3DVECTOR* b, const _D3DVECTOR& lo, const _D3DVECTOR& hi)
    {
        b[0] = {lo.x, hi.y, hi.z}, b[1] = {hi.x, hi.y, hi.z}, b[2] = {hi.x, hi.y, lo.z}, b[3] = {lo.x, hi.y, lo.z};
        b[4] = {lo.x, lo.y, hi.z}, b[5] = {hi.x, lo.y, hi.z}, b[6] = {hi.x, lo.y, lo.z}, b[7] = {lo.x, lo.y, lo.z};
    }

    // A brush of `type` filling lo..hi, made by the scene and selected as the editor selects a pick.
    Brush* AddBrush(const _D3DVECTOR& lo, const _D3DVECTOR& hi, uint32_t type = BRUSH_BOX, unsigned long view = 0,
                    uint32_t segments = 6)
    {
        _D3DVECTOR box[8];
        SetBox(box, lo, hi);
        _D3DVECTOR pivot = CInterface::BoxPivot(box);
        _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
        char custom[260] = "";
        Brush* b =
            scene->CreateBrush(type, 6, color, box, pivot, uint32_t(view), nullptr, custom, nullptr, 0, 0.0f, nullptr);
        c->editor_state = ES_SELECTED;
        c->selection_box_active = 1;
        c->UpdateSelectionBox();
        return b;
    }
    void Deselect()
    {
        scene->ClearSelection();
        c->editor_state = ES_NONE;
        c->selection_box_active = 0;
    }

    static void ExpectBox(const _D3DVECTOR* box, const _D3DVECTOR& lo, const _D3DVECTOR& hi, float tolerance = 0.0f)
    {
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(box[7][a], lo[a], tolerance) << "min of axis " << a;
            EXPECT_NEAR(box[1][a], hi[a], tolerance) << "max of axis " << a;
        }
    }
    int UndoCount() { return scene->undo_buffer.GetActionCount(); }
    CUndoAction* LastUndo() { return UndoCount() ? scene->undo_buffer.GetAction(UndoCount() - 1) : nullptr; }

    CInterface* c = nullptr;
    World* scene = nullptr;
};

}  // namespace shelltest
