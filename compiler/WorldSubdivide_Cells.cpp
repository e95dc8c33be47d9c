// Cells: the eye groups, the index renders of a cell and the one cell of a compile without subdivision.
#include "compiler/WorldSubdivide.h"

void WorldSubdivide::PrepareCellEyes()
{
    cell.clear();
    cell_eye.clear();
}

bool WorldSubdivide::CreateCell(int /*c*/)
{
    return true;
}

void WorldSubdivide::CreateWorldCell()
{
    cell.assign(1, CELL{});
}

int WorldSubdivide::GetBrushCell(int /*brush_index*/) const
{
    return -1;
}
