// World: the least of the scene's later parts that selection, editing and undo call: terrain neighbours.
#include "scene/World.h"

_D3DVECTOR* World::GetNeighbourTerrainVertex(_D3DVECTOR& origin, Brush* /*origin_ptr*/, int /*sx*/, int /*sy*/)
{
    return &origin;
}
