// kvcheck bmp: a Windows bitmap through the front-end renderer's bitmap reader (the loading
// picture FLOAD.BMP).
#include "Check.h"
#include "Loaders.h"

#include <cstring>
#include <unistd.h>

#include "System/Heap/Heap.h"
#include "felib/System/renderer/Render.h"

namespace {

bool CheckBmp(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    // The process's one game heap: starting it over would pull it from under what other checks
    // keep alive between files; the blocks of this file are freed on the way out.
    kvcheck::GameReady();
    auto* data = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(bytes.size() + 16), 16));
    const kvcheck::HeapBlocks owned{data};
    if (!data) return report.Fail("the file does not fit the game heap");
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    auto* texture = new CTexture;
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    bool ok = CRender::ReadBMPData(data, static_cast<unsigned>(bytes.size()), *texture);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    if (ok)
        report.Record("bitmap: %u x %u, %u bits, stored %u x %u, storage mode %u", texture->m_uWidth,
                      texture->m_uHeight, texture->m_uBpp, texture->m_uStoredWidth, texture->m_uStoredHeight,
                      texture->m_uPsm);
    delete texture;
    return ok ? true : report.Fail("the bitmap reader refused the file");
}

kvcheck::Register s_register({"bmp", "Windows bitmap read as a front-end texture (FLOAD.BMP)", &CheckBmp});

} // namespace
