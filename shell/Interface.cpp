#include "shell/Interface.h"

#include "objects/Brush.h"
#include "scene/World.h"

CInterface* theInterface = nullptr;
unsigned char show_sel_wire = 0;

void CInterface::ShowPortals(unsigned char show)
{
    show_portals = show;
    if (!world) return;
    for (int i = 0; i < world->GetBrushCount(); i++) {
        Brush* b = world->GetBrush(i);
        if (b->GetType() == BRUSH_PORTAL) b->is_hidden = show ? 0 : 1;
    }
}
