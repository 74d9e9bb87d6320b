// TEMPORARY stand-in for the level's terrain collision grid: the face type and the face query the
// game's terrain callback asks, over a plain regular grid of one face per cell. Replaced by the
// level package's own grid (top cells, splits and branch trees) behind the same query.
#pragma once

#include "system/Maths.h"

struct TCface {
    float equation[4]; // a x + b y + c z + d = 0, (a, b, c) the unit ground normal, b > 0
    int matRef;        // terrain material; -1 is not ground
};
static_assert(sizeof(TCface) == 20);

struct TCworldGrid {
    float x0, z0;   // corner of cell (0, 0)
    float cellSize;
    int columns, rows;
    TCface* faces; // columns x rows, row after row
};

// 0 and *face set when (x, z) has a ground face; 1 when it lies outside the grid or its face is
// not ground (then *face is null).
int tcQueryFace(TCworldGrid* grid, float x, float z, TCface** face);
