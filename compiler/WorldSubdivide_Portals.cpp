// Portals and occluders of the compile.
#include "compiler/WorldSubdivide.h"

#include "objects/Brush.h"

bool WorldSubdivide::CreateNewPortal(Brush* /*brush*/, int /*owner*/)
{
    return false;
}

bool WorldSubdivide::CreateNewOccluder(Brush* /*brush*/, int /*owner*/)
{
    return false;
}

int WorldSubdivide::GetPortalCell(int /*portal_number*/, int /*side*/) const
{
    return -1;
}

void WorldSubdivide::PortalVisibility(int /*index*/, int /*side*/) {}
