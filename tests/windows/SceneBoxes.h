#pragma once
// Box brushes put into the scene for the tool-window tests.

#include "objects/Brush.h"
#include "scene/World.h"
#include "support/BoxBrush.h"

#include <gtest/gtest.h>

namespace windows_test {

// A 16-unit box at x, in the scene with an id, not selected.
inline Brush* AddBox(float x)
{
    return AddBoxBrush(BRUSH_BOX, x);
}

// The eight corners of the box from lo to hi in the order the scene's boxes keep them.
inline void SetBox(_D3DVECTOR* box, _D3DVECTOR lo, _D3DVECTOR hi)
{
    const _D3DVECTOR corners[8] = {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                   {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
    for (int k = 0; k < 8; k++) box[k] = corners[k];
}

// Adds brush i of the scene to the selection.
inline void SelectBrush(int i)
{
    world->brush_selection.AddItem(i);
    world->brush[i]->is_selected = 1;
}

}  // namespace windows_test
