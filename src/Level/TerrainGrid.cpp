/*
 * Takes a stored terrain section, turns its offsets into guest addresses in place, and then
 * answers which cell or face lies at a world x, z. Resolution checks the version, measures the
 * regions and tests the indexes before it writes anything, so a refused section is left as it was.
 * A query turns the point into a column and row, picks the top cell, halves its way down the split
 * cells and, at a tree leaf, follows dividing lines to a leaf word holding a face's address.
 * Queries need a resolved grid, and resolving replaces the offsets, so it is done once per
 * section.
 */
#include "Level/TerrainGrid.h"

#include "hw/memory.h"

#include <climits>
#include <cstring>

namespace {

const char TChVersion[] = "TC_001.000.001c";
const char TCcppVersion[] = "TC_001.000.001c";

// A stored branch tree names at most 128 branches (children are signed bytes), so a walk longer
// than this has met a cycle; a split descent deeper than a float's precision has met one too.
constexpr int kMaxBranchSteps = 256;
constexpr int kMaxDescent = 32;

// Set by TCcell::find when it reaches a leaf cell and left alone when its descent fails, so they
// describe the last leaf reached by any query on any grid.
uint32_t CellBranchPtr = 0;
uint32_t CellLeafPtr = 0;

// The section's regions as counts of records, from the stored offsets.
struct Regions {
    // nLeafWords includes the word just before treeLeafTable. nBranches and nFaces are upper
    // limits, because those regions are measured to the end of the section.
    uint32_t nCells, nColumns, nLeafWords, nBranches, nFaces;
};

bool Aligned4(uint32_t v) { return (v & 3u) == 0; }

// Sizes come from the distance between neighbouring offsets. With cellTable 100, columnTable 180,
// treeLeafTable 208 and treeBranchTable 212 there are 80 / 8 = 10 cells, (204 - 180) / 12 = 2
// columns and (212 - 204) / 4 = 2 leaf words.
bool MeasureRegions(const TCworldGrid& g, Regions& r)
{
    const uint32_t size = g.size;
    // Leaf index -1 sits four bytes before treeLeafTable; this test keeps the subtraction below
    // from wrapping.
    if (g.treeLeafTable < 4)
        return false;
    const uint32_t leaves = g.treeLeafTable - 4;
    // The resolver walks cells, then columns, then leaf words, each region up to the next.
    if (!(g.cellTable >= sizeof(TCworldGrid) && g.cellTable <= g.columnTable && g.columnTable <= leaves &&
          leaves <= g.treeBranchTable && g.treeBranchTable <= size && g.faceTable <= size))
        return false;
    if (!Aligned4(g.cellTable) || !Aligned4(g.columnTable) || !Aligned4(g.treeLeafTable) || !Aligned4(g.faceTable))
        return false;
    // Whole records only, so that Resolve, which rewrites every counted record, stops exactly
    // where the next region starts.
    if ((g.columnTable - g.cellTable) % 8 != 0 || (leaves - g.columnTable) % 12 != 0 ||
        (g.treeBranchTable - leaves) % 4 != 0)
        return false;
    r.nCells = (g.columnTable - g.cellTable) / 8;
    r.nColumns = (leaves - g.columnTable) / 12;
    r.nLeafWords = (g.treeBranchTable - leaves) / 4;
    r.nBranches = (size - g.treeBranchTable) / 5;
    r.nFaces = (size - g.faceTable) / 20;
    // The column region may hold more records than the grid uses but never fewer, since queries
    // index it by numColumns.
    return g.numColumns >= 0 && static_cast<uint32_t>(g.numColumns) <= r.nColumns;
}

// Leaf index i names leaf word i + 1 of the region (word 0 is the one at index -1).
bool LeafIndexOk(const Regions& r, int64_t index) { return index >= -1 && index + 1 < static_cast<int64_t>(r.nLeafWords); }

// Every branch reachable from the root lies in the section, every leaf it names too, and no walk
// comes back to a branch it is still below.
bool TreeOk(const char* s, const TCworldGrid& g, const Regions& r, uint32_t root, uint32_t firstLeaf)
{
    if (root >= r.nBranches || !LeafIndexOk(r, firstLeaf))
        return false;
    // Indexed by branch number relative to the root, which a signed byte limits to 127. A branch
    // is pushed only while unseen, so the stack cannot outgrow its array either.
    unsigned char state[128] = {}; // 0 unseen, 1 on the current path, 2 done
    struct Frame {
        int branch;
        int next; // 0: front to visit, 1: back to visit, 2: both visited
    } stack[129];
    int depth = 0;
    stack[depth++] = {0, 0};
    state[0] = 1;
    while (depth > 0) {
        Frame& f = stack[depth - 1];
        if (f.next == 2) {
            state[f.branch] = 2;
            --depth;
            continue;
        }
        TCtreeBranch b;
        std::memcpy(&b, s + g.treeBranchTable + 5u * (root + static_cast<uint32_t>(f.branch)), sizeof b);
        const int v = f.next == 0 ? b.cFront : b.cBack;
        // Advanced before a child is pushed, so the walk resumes with the other side when it
        // returns to this frame.
        ++f.next;
        // Zero or a negative value names a leaf: with firstLeaf 10, -3 means leaf 13 and 0 means
        // leaf 10. Zero can therefore never mean the root branch.
        if (v <= 0) {
            if (!LeafIndexOk(r, static_cast<int64_t>(firstLeaf) - v))
                return false;
            continue;
        }
        // Children count from the root, not from the current branch, as in TCtreeBranch::find.
        // State 1 means a loop; state 2 is a branch shared by two parents, which is allowed and
        // not walked again.
        if (root + static_cast<uint32_t>(v) >= r.nBranches || state[v] == 1)
            return false;
        if (state[v] == 0) {
            state[v] = 1;
            stack[depth++] = {v, 0};
        }
    }
    return true;
}

bool CellsOk(const char* s, const TCworldGrid& g, const Regions& r)
{
    const TCcell* cells = reinterpret_cast<const TCcell*>(s + g.cellTable);
    for (uint32_t i = 0; i < r.nCells; ++i) {
        const uint32_t kind = cells[i].w0 & TC_KIND_MASK;
        const uint32_t a = cells[i].w0 & TC_ADDRESS_MASK, b = cells[i].w1 & TC_ADDRESS_MASK;
        // A face leaf uses only w1, its leaf index. A tree leaf has its root branch in w0 and its
        // first leaf in w1. Anything else is a split, whose words are the cell indexes of its
        // lower and upper halves.
        if (kind == TC_LEAF_FACE) {
            if (!LeafIndexOk(r, b))
                return false;
        } else if (kind == TC_LEAF_TREE) {
            if (!TreeOk(s, g, r, a, b))
                return false;
        } else if (a >= r.nCells || b >= r.nCells) {
            return false;
        }
    }
    const TCcolumn* columns = reinterpret_cast<const TCcolumn*>(s + g.columnTable);
    for (uint32_t c = 0; c < r.nColumns; ++c) {
        const TCcolumn& col = columns[c];
        // An empty column: its cell index goes unchecked because no row can pass the queries'
        // range test.
        if (col.firstRow > col.lastRow)
            continue;
        // Summed in 64 bits so it cannot wrap. Cells starting at 10 for rows 3 to 7 end at cell
        // 14, so at least 15 cells are needed.
        const int64_t last = static_cast<int64_t>(col.cells) + (static_cast<int64_t>(col.lastRow) - col.firstRow);
        if (col.firstRow < 0 || last >= static_cast<int64_t>(r.nCells))
            return false;
    }
    const uint32_t* words = reinterpret_cast<const uint32_t*>(s + g.treeLeafTable - 4);
    for (uint32_t i = 0; i < r.nLeafWords; ++i)
        if (words[i] >= r.nFaces)
            return false;
    return true;
}

void Resolve(char* s, TCworldGrid& g, const Regions& r)
{
    const uint32_t base = hw::ToGuest(s);
    // The tables move first, because the record addresses below are built from the relocated
    // values.
    g.cellTable += base;
    g.columnTable += base;
    g.faceTable += base;
    g.treeBranchTable += base;
    g.treeLeafTable += base;
    TCcell* cells = hw::ToHost<TCcell>(g.cellTable);
    for (uint32_t i = 0; i < r.nCells; ++i) {
        TCcell& c = cells[i];
        const uint32_t kind = c.w0 & TC_KIND_MASK;
        const uint32_t a = c.w0 & TC_ADDRESS_MASK, b = c.w1 & TC_ADDRESS_MASK;
        if (kind == TC_LEAF_FACE || kind == TC_LEAF_TREE) {
            // The kind is kept in the address words, so readers mask with TC_ADDRESS_MASK. A face
            // leaf has no branch, and its w0 becomes zero.
            c.w1 = kind | (g.treeLeafTable + 4u * b);
            c.w0 = kind == TC_LEAF_TREE ? kind | (g.treeBranchTable + 5u * a) : 0u;
        } else {
            // Index 0 stands for an empty half: the word keeps its kind but gets no address, which
            // Step turns into null. Index 5 becomes cellTable + 40.
            c.w1 = b != 0 ? kind | (g.cellTable + 8u * b) : kind;
            c.w0 = a != 0 ? kind | (g.cellTable + 8u * a) : kind;
        }
    }
    TCcolumn* columns = hw::ToHost<TCcolumn>(g.columnTable);
    for (uint32_t c = 0; c < r.nColumns; ++c)
        columns[c].cells = g.cellTable + 8u * columns[c].cells;
    uint32_t* words = hw::ToHost<uint32_t>(g.treeLeafTable - 4);
    // From face number to face address, so number 3 becomes faceTable + 60 and a query needs just
    // one load.
    for (uint32_t i = 0; i < r.nLeafWords; ++i)
        words[i] = g.faceTable + 20u * words[i];
}

// Column and row of a world point, tested as floats before any conversion; 1 outside the grid.
int Locate(TCworldGrid* g, float x, float z, TCcolumn*& col, int& column, int& row, float& fx, float& fz)
{
    if (g == nullptr)
        return 1;
    const float u = (x - g->originX) * g->scaleX, v = (z - g->originZ) * g->scaleZ;
    // Written as a negated range so that NaN is refused as well.
    if (!(u >= 0.0f && u < static_cast<float>(g->numColumns)))
        return 1;
    column = static_cast<int>(u);
    if (column >= g->numColumns) // rounding of numColumns as a float
        return 1;
    col = hw::ToHost<TCcolumn>(g->columnTable) + column;
    // Compared as doubles because lastRow + 1 could overflow an int and a float could round a
    // large row. Passing also means the conversion to int below is in range.
    if (!(v >= 0.0f && static_cast<double>(v) >= col->firstRow && static_cast<double>(v) < col->lastRow + 1.0))
        return 1;
    row = static_cast<int>(v);
    if (row < col->firstRow || row > col->lastRow)
        return 1;
    // The position inside the top cell, from 0 up to 1: u = 3.75 gives column 3 and fx = 0.75.
    fx = u - static_cast<float>(column);
    fz = v - static_cast<float>(row);
    return 0;
}

// A column stores only rows firstRow to lastRow, so the row must already be in that range. With
// firstRow 3, row 5 is the third cell.
TCcell* TopCell(TCcolumn* col, int row) { return hw::ToHost<TCcell>(col->cells) + (row - col->firstRow); }

// One step of the halving descent; null when the half holding the point is empty.
TCcell* Step(const TCcell* c, float& fx, float& fz, float* rect)
{
    const bool acrossX = (c->w0 & TC_KIND_MASK) == TC_SPLIT_X;
    float& f = acrossX ? fx : fz;
    const bool upper = f >= 0.5f;
    // Rescales the chosen half to 0..1 so the next step can compare with 0.5 again: 0.75 takes the
    // upper half and becomes 0.5.
    f = upper ? 2.0f * (f - 0.5f) : 2.0f * f;
    // rect holds low x, low z, high x, high z; only the split axis is narrowed.
    if (rect != nullptr) {
        float* lo = acrossX ? &rect[0] : &rect[1];
        float* hi = acrossX ? &rect[2] : &rect[3];
        const float mid = (*lo + *hi) * 0.5f;
        (upper ? *lo : *hi) = mid;
    }
    return hw::ToHost<TCcell>((upper ? c->w1 : c->w0) & TC_ADDRESS_MASK);
}

// The test reads w0 alone, which is why Resolve leaves the kind there even when the lower half is
// empty.
bool IsSplit(const TCcell* c) { return (c->w0 & 0x80000000u) != 0; }

} // namespace

int TCtreeBranch::checkSide(float px, float pz) const
{
    // A point exactly on the dividing line gives 0 and counts as front.
    const float value = static_cast<float>(cDivider.a) * px + static_cast<float>(cDivider.b) * pz + static_cast<float>(cDivider.c);
    return value >= 0.0f ? 1 : -1;
}

const uint32_t* TCtreeBranch::find(float px, float pz, const uint32_t* pFirstLeaf) const
{
    const TCtreeBranch* b = this;
    for (int step = 0; step < kMaxBranchSteps; ++step) {
        const int v = b->checkSide(px, pz) > 0 ? b->cFront : b->cBack;
        if (v <= 0)
            return pFirstLeaf + (-v);
        // Steps from the root, since child numbers are relative to it; b + v would reach the wrong
        // branch.
        b = this + v;
    }
    return nullptr;
}

// Stops at the split itself when the half holding the point is empty, so the result is never null
// but may still be a split.
TCcell* TCcell::findCell(float& fx, float& fz)
{
    TCcell* c = this;
    for (int depth = 0; depth < kMaxDescent && IsSplit(c); ++depth) {
        TCcell* next = Step(c, fx, fz, nullptr);
        if (next == nullptr)
            return c;
        c = next;
    }
    return c;
}

// rect comes back in fractions of the top cell: upper half in x, then lower half in z, gives 0.5,
// 0, 1, 0.5.
TCcell* TCcell::findCellAndDimensions(float& fx, float& fz, float* rect)
{
    rect[0] = rect[1] = 0.0f;
    rect[2] = rect[3] = 1.0f;
    TCcell* c = this;
    for (int depth = 0; depth < kMaxDescent && IsSplit(c); ++depth) {
        float keep[4];
        // Step narrows rect before it is known whether that half holds a cell, so the old bounds
        // are saved first.
        std::memcpy(keep, rect, sizeof keep);
        TCcell* next = Step(c, fx, fz, rect);
        if (next == nullptr) {
            std::memcpy(rect, keep, sizeof keep); // the reached cell is the split itself
            return c;
        }
        c = next;
    }
    return c;
}

// Unlike findCell, an empty half gives null here, as there is no face to name. fx and fz are
// consumed by the halving, while px and pz stay unscaled for the branch tests.
const uint32_t* TCcell::find(float fx, float fz, float px, float pz)
{
    TCcell* c = this;
    for (int depth = 0; IsSplit(c); ++depth) {
        if (depth == kMaxDescent)
            return nullptr;
        c = Step(c, fx, fz, nullptr);
        if (c == nullptr)
            return nullptr;
    }
    CellBranchPtr = c->w0 & TC_ADDRESS_MASK;
    CellLeafPtr = c->w1 & TC_ADDRESS_MASK;
    const uint32_t* leaf = hw::ToHost<uint32_t>(CellLeafPtr);
    if ((c->w0 & TC_KIND_MASK) == TC_LEAF_FACE)
        return leaf;
    return hw::ToHost<TCtreeBranch>(CellBranchPtr)->find(px, pz, leaf);
}

// 0 is an exact match, 1 differs only after the first six characters, 2 differs within them, and 3
// means the two constants above disagree.
int _tcCheckVersion(const char* version)
{
    if (std::strcmp(TChVersion, TCcppVersion) != 0)
        return 3;
    if (std::strncmp(version, TChVersion, 6) != 0)
        return 2;
    return std::strncmp(version, TChVersion, sizeof TChVersion) != 0 ? 1 : 0;
}

int tcGridResolveSized(char* section, unsigned available, TCworldGrid** grid)
{
    *grid = nullptr;
    if (section == nullptr || available < sizeof(TCworldGrid) || (reinterpret_cast<uintptr_t>(section) & 3u) != 0)
        return TC_BAD_GRID;
    TCworldGrid* g = reinterpret_cast<TCworldGrid*>(section);
    // One byte longer than the stored field, so the copy is terminated even if the field is full.
    char version[sizeof g->version + 1] = {};
    std::memcpy(version, g->version, sizeof g->version);
    const int result = _tcCheckVersion(version);
    // Result 1 is not a refusal: resolution goes on and returns 1 with a usable grid, so callers
    // cannot take every nonzero value as failure.
    if (result >= 2)
        return result;
    Regions r{};
    // The order matters: the size is bounded before the regions are measured, and the regions
    // before any record is read.
    if (g->size < sizeof(TCworldGrid) || g->size > available || !hw::InMainMemory(section, g->size) ||
        !MeasureRegions(*g, r) || !CellsOk(section, *g, r))
        return TC_BAD_GRID;
    Resolve(section, *g, r);
    *grid = g;
    return result;
}

int tcGridResolve(char* section, TCworldGrid** grid)
{
    *grid = nullptr;
    if (section == nullptr)
        return TC_BAD_GRID;
    uint32_t size = 0;
    // Copied out because the section's alignment is only checked later. The length comes from the
    // section itself, so the caller must have all of it in memory.
    std::memcpy(&size, section + offsetof(TCworldGrid, size), sizeof size);
    return tcGridResolveSized(section, size, grid);
}

int tcQueryFace(TCworldGrid* grid, float x, float z, TCface** face)
{
    TCcolumn* col = nullptr;
    int column = 0, row = 0;
    float fx = 0.0f, fz = 0.0f;
    if (Locate(grid, x, z, col, column, row, fx, fz) != 0)
        return 1;
    // The pair is passed twice: one copy is rescaled by the splits, the other stays relative to
    // the whole top cell for the dividing lines.
    const uint32_t* leaf = TopCell(col, row)->find(fx, fz, fx, fz);
    const uint32_t address = leaf != nullptr ? *leaf : 0u;
    if (address >= hw::kMainMemorySize)
        return 1;
    TCface* f = hw::ToHost<TCface>(address);
    // A matRef of -1 marks a face that counts as no ground, reported like a point outside the
    // grid.
    if (f == nullptr || f->matRef == -1) {
        *face = nullptr;
        return 1;
    }
    *face = f;
    return 0;
}

int tcQueryCell(TCworldGrid* grid, int column, int row, TCcell** cell)
{
    if (grid == nullptr || column < 0 || column >= grid->numColumns)
        return 1;
    TCcolumn* col = hw::ToHost<TCcolumn>(grid->columnTable) + column;
    if (row < col->firstRow || row > col->lastRow)
        return 1;
    *cell = TopCell(col, row);
    return 0;
}

int tcQueryCell(TCworldGrid* grid, float x, float z, TCcell** cell)
{
    TCcolumn* col = nullptr;
    int column = 0, row = 0;
    float fx = 0.0f, fz = 0.0f;
    if (Locate(grid, x, z, col, column, row, fx, fz) != 0)
        return 1;
    *cell = TopCell(col, row);
    return 0;
}

int tcQuerySubCell(TCworldGrid* grid, float x, float z, TCcell** cell)
{
    TCcolumn* col = nullptr;
    int column = 0, row = 0;
    float fx = 0.0f, fz = 0.0f;
    if (Locate(grid, x, z, col, column, row, fx, fz) != 0)
        return 1;
    *cell = TopCell(col, row)->findCell(fx, fz);
    return 0;
}

// rect is in fractions of the top cell, whereas tcGridCellExtents gives world units.
int tcGetCellDimensions(TCworldGrid* grid, float x, float z, TCcell** cell, float* rect)
{
    TCcolumn* col = nullptr;
    int column = 0, row = 0;
    float fx = 0.0f, fz = 0.0f;
    if (Locate(grid, x, z, col, column, row, fx, fz) != 0)
        return 1;
    *cell = TopCell(col, row)->findCellAndDimensions(fx, fz, rect);
    return 0;
}

namespace {
int CellCoordinate(float f)
{
    // Negative values and NaN become -1, so -0.2 does not truncate to cell 0. Values too large for
    // an int become INT_MAX.
    if (!(f >= 0.0f))
        return -1;
    return f >= 2147483520.0f ? INT_MAX : static_cast<int>(f);
}
} // namespace

// The results are not limited to the grid; 0 only means that there was one. The integer
// tcQueryCell does the range check.
int tcGridCellCoords(TCworldGrid* grid, float x, float z, int& column, int& row)
{
    if (grid == nullptr)
        return 1;
    column = CellCoordinate((x - grid->originX) * grid->scaleX);
    row = CellCoordinate((z - grid->originZ) * grid->scaleZ);
    return 0;
}

int tcGridCellExtents(TCworldGrid* grid, float x, float z, float* rect)
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    if (grid == nullptr)
        return 1;
    // Unlike the face query, the cell coordinate is truncated toward zero: a point just left of
    // or before the grid (between -1 and 0) lies in column or row 0.
    const float u = (x - grid->originX) * grid->scaleX, v = (z - grid->originZ) * grid->scaleZ;
    if (!(u > -1.0f && u < static_cast<float>(grid->numColumns)) || !(v > -1.0f && v < 2147483520.0f))
        return 1;
    const int column = static_cast<int>(u), row = static_cast<int>(v);
    if (column >= grid->numColumns)
        return 1;
    const TCcolumn* col = hw::ToHost<TCcolumn>(grid->columnTable) + column;
    if (row < col->firstRow || row > col->lastRow)
        return 1;
    // World bounds of the top cell: with origin 100 and scale 0.5, column 3 runs from 3 / 0.5 +
    // 100 = 106 to 108.
    rect[0] = static_cast<float>(column) / grid->scaleX + grid->originX;
    rect[1] = static_cast<float>(row) / grid->scaleZ + grid->originZ;
    rect[2] = rect[0] + 1.0f / grid->scaleX;
    rect[3] = rect[1] + 1.0f / grid->scaleZ;
    return 0;
}

uint32_t tcCellBranchPtr() { return CellBranchPtr; }
uint32_t tcCellLeafPtr() { return CellLeafPtr; }
