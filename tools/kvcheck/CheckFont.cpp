// kvcheck font: a front-end font file (.BKS) through the project loader's font reader: one line
// per font block, or the reason the block was refused.
#include "Check.h"
#include "Loaders.h"

#include <cstring>
#include <unistd.h>

#include "System/Heap/Heap.h"
#include "felib/Source/feProject.h"
#include "felib/System/font/QonFont.h"

namespace {

bool CheckFont(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    // The process's one game heap: starting it over would pull it from under what other checks
    // keep alive between files; the blocks of this file are freed on the way out.
    kvcheck::GameReady();
    auto* data = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(bytes.size() + 16), 16));
    const kvcheck::HeapBlocks owned{data};
    if (!data) return report.Fail("the file does not fit the game heap");
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    if (bytes.size() < 20) return report.Fail("shorter than the 16-byte head and one size word");
    auto* project = new CfeProject(nullptr);
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    project->ReadFonts(data, static_cast<u32>(bytes.size()), 0xFFFF, 0);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    bool ok = project->GetFontCount() > 0;
    for (unsigned i = 0; i < project->GetFontCount(); ++i) {
        CQonFont* f = project->GetFont(static_cast<int>(i));
        if (f->IsLoaded())
            report.Record("font %u: %u glyphs, %u pages, line height %u", i, f->GlyphCount(), f->PageCount(),
                          f->LineHeight());
        else {
            report.Record("font %u: refused: %s", i, FontLoadResultText(f->LastLoadResult()));
            ok = false;
        }
    }
    delete project;
    return ok ? true : report.Fail("a font block was refused");
}

kvcheck::Register s_register({"font", "front-end font file (.BKS)", &CheckFont});

} // namespace
