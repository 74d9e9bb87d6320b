// kvcheck grid FILE: a terrain collision grid section ("TC_001.000.001c") resolved by the game's
// own resolver in a heap block; one line for the grid, then one per column.
#include "Check.h"
#include "Loaders.h"

#include "Level/TerrainGrid.h"
#include "System/Heap/Heap.h"
#include "hw/memory.h"

#include <cstring>

namespace {

// Copies the file into a block of the game heap, has tcGridResolveSized check and resolve that
// copy, and prints the header fields and the row range of each column. The block is freed on the
// refused path and again only after the last column line, because the column table is read until
// then. The registration at the end offers the check under the name grid.
bool CheckGrid(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report)
{
    kvcheck::GameReady(); // the process's one game heap
    // The upper bound keeps the size within 31 bits, so the casts to unsigned below cannot cut it
    // short.
    if (bytes.size() < sizeof(TCworldGrid) || bytes.size() > 0x7FFFFFFFu)
        return report.Fail("%zu bytes: shorter than the 64-byte grid header", bytes.size());
    char* section = static_cast<char*>(HeapAllocate(static_cast<unsigned>(bytes.size()), 16));
    if (section == nullptr)
        return report.Fail("%zu bytes: no room in main memory", bytes.size());
    std::memcpy(section, bytes.data(), bytes.size());
    TCworldGrid* grid = nullptr;
    const int result = tcGridResolveSized(section, static_cast<unsigned>(bytes.size()), &grid);
    // The grid pointer decides, not the result code: a result of 1 still comes with a grid and is
    // printed as a differing minor version.
    if (grid == nullptr) {
        HeapFree(section);
        return report.Fail("refused: %d (%s)", result,
                           result == TC_BAD_GRID ? "tables out of order or an index outside the section"
                                                 : "incompatible version");
    }
    // The 17th byte stays zero, so a version that fills all 16 bytes still ends.
    char version[17] = {};
    std::memcpy(version, grid->version, 16);
    report.Record("grid: version \"%s\"%s, %d columns, %u cells, origin (%g, %g), scale (%g, %g)",
                  kvcheck::Printable(version).c_str(), result == 1 ? " (minor version differs)" : "", grid->numColumns,
                  grid->ncells, static_cast<double>(grid->originX), static_cast<double>(grid->originZ),
                  static_cast<double>(grid->scaleX), static_cast<double>(grid->scaleZ));
    // columnTable holds a guest address, which must be turned into a host pointer before it can be
    // indexed.
    const TCcolumn* columns = hw::ToHost<TCcolumn>(grid->columnTable);
    for (int c = 0; c < grid->numColumns; ++c)
        report.Record("column %d: rows %d to %d", c, columns[c].firstRow, columns[c].lastRow);
    HeapFree(section);
    return true;
}

const kvcheck::Register kRegister({"grid", "terrain collision grid (\"TC_001.000.001c\")", CheckGrid});

} // namespace
