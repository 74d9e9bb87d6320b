// Arbitrary bytes as a terrain grid section: the game's resolver checks and relocates them in a
// heap block, then face and cell queries run at points spread over and around the grid. Each
// input is tried as the section itself and XORed over a valid section from the writer.
#include "FuzzSupport.h"
#include "Level/TerrainGrid.h"
#include "System/Heap/Heap.h"
#include "grid/GridWriter.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Load(const uint8_t* data, size_t size)
{
    char* section = static_cast<char*>(HeapAllocate(static_cast<unsigned>(size), 16));
    if (section == nullptr)
        return;
    std::memcpy(section, data, size);
    TCworldGrid* grid = nullptr;
    tcGridResolveSized(section, static_cast<unsigned>(size), &grid);
    if (grid != nullptr) {
        const float span = grid->numColumns > 0 && grid->scaleX > 0.0f ? grid->numColumns / grid->scaleX : 16.0f;
        for (int i = 0; i <= 24; ++i)
            for (int j = 0; j <= 24; ++j) {
                const float x = grid->originX + span * (i - 2) / 20.0f, z = grid->originZ + span * (j - 2) / 20.0f;
                TCface* f = nullptr;
                TCcell* c = nullptr;
                float rect[4];
                if (tcQueryFace(grid, x, z, &f) == 0 && f->matRef == -1)
                    __builtin_trap();
                tcQuerySubCell(grid, x, z, &c);
                tcGetCellDimensions(grid, x, z, &c, rect);
                tcGridCellExtents(grid, x, z, rect);
            }
    }
    HeapFree(section);
}

const std::vector<uint8_t>& Template()
{
    static const std::vector<uint8_t> section = [] {
        std::vector<kvgrid::Triangle> t;
        kvgrid::Quad(t, 0, 0, 8, 8, 0, 1, 2, 3, 1);
        kvgrid::Quad(t, 8, 0, 16, 8, 1, 0, 3, 1, 2);
        t.push_back({{{{2, 0, 2}, {14, 0, 3}, {6, 0, 7}}}, -1, std::nullopt});
        kvgrid::Layout l;
        l.cellSize = 4.0f;
        l.columns = 4;
        l.rows = 2;
        l.maxDepth = 1;
        return kvgrid::Write(t, l);
    }();
    return section;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kvfuzz::RawAndOverTemplate(data, size, Template(), Load);
}
