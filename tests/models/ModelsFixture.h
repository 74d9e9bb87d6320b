// Shared set-up of the texture-set and geometry tests: a fresh game heap, the renderer's bin
// order as the front end sets it, and blocks made by the tools/ writers copied into the heap.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Renderer/CompiledTextureSet.h"
#include "tsc/TscWriter.h"

namespace kvtest {

constexpr uint32_t kBinOrder[21] = {2, 6, 8, 11, 17, 5, 7, 12, 10, 13, 18, 19, 20, 3, 4, 0, 1, 16, 15, 14, 9};

class ModelsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A heap copy (alignment 128) of bytes; freed at tear-down.
    uint8_t* Copy(const std::vector<uint8_t>& bytes);
    std::vector<void*> m_blocks;
};

// A picture of w x h texels whose colours follow (x, y) with at most `colours` distinct values.
tsc::Image Picture(uint32_t w, uint32_t h, uint32_t colours, uint32_t seed = 1);
// One texture, one substance on it, one material of that substance.
tsc::SetDesc OneTextureSet(tsc::Format format = tsc::Format::CT32, uint32_t w = 16, uint32_t h = 16);
std::vector<uint8_t> Write(const tsc::SetDesc& desc, tsc::Layout* layout = nullptr);

} // namespace kvtest
