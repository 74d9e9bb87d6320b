// kvcheck fep: a front-end project file through the library's project loader (header, then the
// screen records). The library's own diagnostics go to stderr; records to stdout.
#include "Check.h"
#include "Loaders.h"

#include <cstring>
#include <unistd.h>

#include "System/Heap/Heap.h"
#include "felib/Source/feProject.h"
#include "felib/Source/feScreen.h"

namespace {

// The library prints its diagnostics on stdout; keep them off the record lines.
struct DiagnosticsToStderr {
    int saved;
    DiagnosticsToStderr() : saved((std::fflush(stdout), dup(STDOUT_FILENO))) { dup2(STDERR_FILENO, STDOUT_FILENO); }
    ~DiagnosticsToStderr() {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
};

bool CheckFep(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    // The process's one game heap: starting it over would pull it from under what other checks
    // keep alive between files; the blocks of this file are freed on the way out.
    kvcheck::GameReady();
    auto* data = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(bytes.size() + 16), 16));
    const kvcheck::HeapBlocks owned{data};
    if (!data) return report.Fail("the file does not fit the game heap");
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    FE_PROJECT_HEADER h;
    EFepResult header = CfeProject::ParseHeader(data, static_cast<u32>(bytes.size()), h);
    if (header != FEP_OK) return report.Fail("%s", FepResultText(header));
    report.Record("project: %u screens, %u textures, %u texts, %u fonts, start screen %u, %s depth order",
                  h.screenCount, h.textureCount, h.textCount, h.fontCount, h.startScreen,
                  h.depthDescending ? "descending" : "ascending");
    auto* project = new CfeProject(nullptr);
    EFepResult r;
    {
        DiagnosticsToStderr quiet;
        r = project->LoadProjectData(data, static_cast<u32>(bytes.size()));
    }
    for (unsigned i = 0; i < project->GetScreenCount(); ++i) {
        CfeScreen* s = project->GetScreen(i);
        char label[5] = {};
        for (int k = 0; k < 4; ++k) label[k] = s->m_acLabel[k] >= 32 && s->m_acLabel[k] < 127 ? s->m_acLabel[k] : '?';
        report.Record("screen %u \"%s\": background %d, %d icons, %d buttons, default %d%s", i, label,
                      s->m_iBackground, s->GetIconCount(), s->GetButtonCount(), s->m_iDefaultButton,
                      s->CanDropBack() ? ", can drop back" : "");
    }
    delete project;
    return r == FEP_OK ? true : report.Fail("%s", FepResultText(r));
}

kvcheck::Register s_register({"fep", "front-end project file (.FEP)", &CheckFep});

} // namespace
