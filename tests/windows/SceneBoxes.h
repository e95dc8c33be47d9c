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

// Adds brush i of the scene to the selection.
inline void SelectBrush(int i)
{
    world->brush_selection.AddItem(i);
    world->brush[i]->is_selected = 1;
}

}  // namespace windows_test
