// The terrain collision grid: for any horizontal position (x, z) the level's ground face under it.
// The world's X-Z plane is cut into top cells laid out in columns; a top cell is halved
// alternately across X or Z down to leaf cells, and a leaf names one face or holds a small tree of
// dividing lines whose leaves name faces. The grid is one section of the level package, relocated
// in place: every table offset, cell word, column and leaf word becomes a guest address.
//
// Design choice: the resolver checks the whole section (table order, every index, every branch
// tree) before it writes a byte, so a damaged section is refused untouched and a resolved one can
// be walked without checks; the walks are still bounded, as the last line of defence.
#pragma once

#include "system/Types.h"

#include <cstdint>

struct TCface {
    float equation[4]; // a x + b y + c z + d = 0, (a, b, c) the unit ground normal, b > 0
    int matRef;        // terrain material; -1 is not ground
};
static_assert(sizeof(TCface) == 20);

// Three signed bytes: the line a px + b pz + c = 0 in a top cell's unit coordinates.
struct TCplaneXY {
    signed char a, b, c;
};

struct TCtreeBranch {
    TCplaneXY cDivider;
    signed char cFront; // > 0: the next branch counted from the root; <= 0: leaf word -value
    signed char cBack;

    // +1 when (px, pz) lies on the front side or on the line, else -1.
    int checkSide(float px, float pz) const;
    // The leaf word the tree gives for (px, pz); null when the walk does not end.
    const uint32_t* find(float px, float pz, const uint32_t* pFirstLeaf) const;
};
static_assert(sizeof(TCtreeBranch) == 5);

enum : uint32_t {
    TC_KIND_MASK = 0xC0000000u,
    TC_LEAF_FACE = 0x00000000u,
    TC_LEAF_TREE = 0x40000000u,
    TC_SPLIT_X = 0x80000000u,
    TC_SPLIT_Z = 0xC0000000u,
    TC_ADDRESS_MASK = 0x3FFFFFFFu,
};

struct TCcell {
    uint32_t w0, w1;

    // The leaf (or the split whose half holding the point is empty) reached from this cell; fx
    // and fz are the point's coordinates inside this cell and come back inside the reached one.
    TCcell* findCell(float& fx, float& fz);
    // As findCell, and rect (x0, z0, x1, z1) follows the reached cell inside this one.
    TCcell* findCellAndDimensions(float& fx, float& fz, float* rect);
    // The leaf word of the face under the point: fx, fz inside this cell, px, pz inside the top
    // cell (the branch trees' coordinates); null when the descent ends in an empty half.
    const uint32_t* find(float fx, float fz, float px, float pz);
};
static_assert(sizeof(TCcell) == 8);

struct TCcolumn {
    int firstRow;
    int lastRow;
    uint32_t cells; // index of the column's first top cell; its guest address once resolved
};
static_assert(sizeof(TCcolumn) == 12);

struct TCworldGrid {
    uint32_t cellTable, columnTable, faceTable, treeBranchTable, treeLeafTable;
    int numColumns;
    float originX, originZ;
    float scaleX, scaleZ; // cells per world unit
    uint32_t ncells;
    uint32_t size;
    char version[16];
};
static_assert(sizeof(TCworldGrid) == 64);

// 0: the version matches; 1: "TC_001" but a different minor version; 2: another major version;
// 3: the grid code's own two version strings disagree.
int _tcCheckVersion(const char* version);
// Resolves the section in place and sets *grid (null unless resolved). Returns the version
// check's result; a section whose layout or indices are unsound is refused with 4 (TC_BAD_GRID).
int tcGridResolve(char* section, TCworldGrid** grid);
// As tcGridResolve, with the bytes really available at section: the stored size must fit in them.
int tcGridResolveSized(char* section, unsigned available, TCworldGrid** grid);
enum { TC_BAD_GRID = 4 };

// All return 0 for a result and 1 for none.
int tcQueryFace(TCworldGrid* grid, float x, float z, TCface** face);
int tcQueryCell(TCworldGrid* grid, int column, int row, TCcell** cell);
int tcQueryCell(TCworldGrid* grid, float x, float z, TCcell** cell);
int tcQuerySubCell(TCworldGrid* grid, float x, float z, TCcell** cell);
int tcGetCellDimensions(TCworldGrid* grid, float x, float z, TCcell** cell, float* rect);
int tcGridCellCoords(TCworldGrid* grid, float x, float z, int& column, int& row);
int tcGridCellExtents(TCworldGrid* grid, float x, float z, float* rect);

// The last leaf cell's branch-tree root and first leaf word (guest addresses).
uint32_t tcCellBranchPtr();
uint32_t tcCellLeafPtr();
