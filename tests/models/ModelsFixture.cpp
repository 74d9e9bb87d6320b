/*
 * Puts each test on a fresh heap with the renderer's bin order set, and builds the texture sets
 * the tests resolve. OneTextureSet describes a set around a generated Picture, Write turns the
 * description into file bytes, and Copy moves them to the heap, where m_blocks keeps the pointer
 * until TearDown frees it.
 */
#include "ModelsFixture.h"

#include <cstring>

#include "Renderer/FrontEnd.h"
#include "System/Heap/Heap.h"

namespace kvtest {

void ModelsTest::SetUp() {
    HeapInit();
    std::memcpy(renderer_m().binOrder, kBinOrder, sizeof kBinOrder);
}

void ModelsTest::TearDown() {
    for (void* p : m_blocks) HeapFree(p);
}

uint8_t* ModelsTest::Copy(const std::vector<uint8_t>& bytes) {
    // An empty vector still asks for one byte, so the heap is never asked for a block of size 0.
    auto* p = static_cast<uint8_t*>(HeapAllocate(static_cast<unsigned>(bytes.size() ? bytes.size() : 1), 128));
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    m_blocks.push_back(p);
    return p;
}

tsc::Image Picture(uint32_t w, uint32_t h, uint32_t colours, uint32_t seed) {
    tsc::Image img;
    img.width = w;
    img.height = h;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t k = (x * 7 + y * 13 + seed * 5 + (x / 4) * (y / 3)) % colours;
            // With k = 1 and seed 1 the bytes are 38, 101 and 60, giving 0x803C6526.
            img.pixels.push_back(0x80000000u | (k * 37 + seed) % 256 | ((k * 101) % 256) << 8 | ((k * 53 + 7) % 256) << 16);
        }
    return img;
}

tsc::SetDesc OneTextureSet(tsc::Format format, uint32_t w, uint32_t h) {
    tsc::SetDesc s;
    s.textures.push_back({Picture(w, h, format == tsc::Format::T4 ? 16 : format == tsc::Format::Compressed ? 3 : 64), format});
    s.substances.push_back({});
    s.substances[0].texture = 0;
    s.materials.push_back({0, 0, {0}});
    return s;
}

std::vector<uint8_t> Write(const tsc::SetDesc& desc, tsc::Layout* layout) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(tsc::WriteTsc(desc, out, error, layout)) << error;
    return out;
}

} // namespace kvtest
