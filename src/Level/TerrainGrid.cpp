// TEMPORARY: see TerrainGrid.h.
#include "Level/TerrainGrid.h"

#include <cmath>

int tcQueryFace(TCworldGrid* grid, float x, float z, TCface** face)
{
    *face = nullptr;
    if (grid == nullptr || grid->faces == nullptr || !(grid->cellSize > 0.0f))
        return 1;
    const float u = std::floor((x - grid->x0) / grid->cellSize), v = std::floor((z - grid->z0) / grid->cellSize);
    if (!(u >= 0.0f && v >= 0.0f && u < static_cast<float>(grid->columns) && v < static_cast<float>(grid->rows)))
        return 1;
    TCface* f = &grid->faces[static_cast<int>(v) * grid->columns + static_cast<int>(u)];
    if (f->matRef == -1)
        return 1;
    *face = f;
    return 0;
}
