// kvcheck fep: a front-end project with its companion files, loaded by the library's own
// CfeProject::LoadProject as the game loads a project it draws itself. The companions are found
// beside the project file at the paths the loader derives from its name (GRAPHICS\NAME.PST,
// FONTS\NAME.BKS, TEXT\TSTRINGS.TXT), each part matched without regard to case, as the disc is.
// The library's own diagnostics go to stderr; records to stdout.
#include "Check.h"
#include "Loaders.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "felib/Source/feProject.h"
#include "felib/Source/feScreen.h"
#include "felib/System/font/QonFont.h"
#include "felib/System/renderer/Render.h"
#include "felib/System/renderer/Texture.h"

namespace kvcheck {

namespace {

namespace fs = std::filesystem;

// The loader's file source over the caller's files, one open at a time.
class FilesSource final : public CfeFileSource {
public:
    explicit FilesSource(const FepFiles& files) : m_files(files) {}
    int Open(const char* path) override {
        m_bytes.clear();
        m_at = 0;
        if (!m_files(path, m_bytes)) return -1;
        // No file of the game heap's size could be read whole; the loader says it is missing.
        if (m_bytes.size() > kLargest) {
            if (m_tooLarge.empty()) m_tooLarge = path;
            m_bytes.clear();
            return -1;
        }
        return static_cast<int>(m_bytes.size());
    }
    int Read(void* buffer, int n) override {
        const size_t k = std::min(static_cast<size_t>(n < 0 ? 0 : n), m_bytes.size() - m_at);
        if (k) std::memcpy(buffer, m_bytes.data() + m_at, k);
        m_at += k;
        return static_cast<int>(k);
    }
    void Close() override { m_bytes.clear(); }
    const std::string& TooLarge() const { return m_tooLarge; }

private:
    static constexpr size_t kLargest = 16u << 20;
    const FepFiles& m_files;
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
    std::string m_tooLarge;
};

CfeProject* g_pProject = nullptr;
CRender* g_pRender = nullptr;

void Unload() {
    delete g_pProject;
    g_pProject = nullptr;
    delete g_pRender;
    g_pRender = nullptr;
}

} // namespace

bool LoadFep(const std::string& name, const FepFiles& files, CfeProject** project, std::string& error) {
    GameReady();
    Unload();
    *project = nullptr;
    // The header first, through the loader's own parser: on a foreign tag or version the game
    // stops the program, which a check reports instead.
    std::vector<uint8_t> fep;
    if (!files(name, fep)) {
        error = "cannot read " + name;
        return false;
    }
    FE_PROJECT_HEADER header;
    const EFepResult r = CfeProject::ParseHeader(fep.data(), static_cast<u32>(std::min<size_t>(fep.size(), UINT_MAX)), header);
    if (r != FEP_OK) {
        error = FepResultText(r);
        return false;
    }
    // As a project the game draws: a renderer that opens no display, so the loader reads neither
    // the image file nor the loading picture, which only a project owning the display reads.
    g_pRender = new CRender;
    g_pProject = new CfeProject(nullptr);
    if (!g_pRender || !g_pProject) {
        Unload();
        error = "the project does not fit the game heap";
        return false;
    }
    g_pRender->SetSize(640, 512);
    g_pProject->SetRenderer(g_pRender);
    g_pProject->SetOwnsDisplay(false);
    FilesSource source(files);
    g_pProject->LoadProject(name.c_str(), source);
    *project = g_pProject;
    if (!source.TooLarge().empty()) {
        error = source.TooLarge() + " is larger than the game heap";
        return false;
    }
    if (*g_pProject->GetLoadProblem()) {
        error = g_pProject->GetLoadProblem();
        return false;
    }
    return true;
}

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

bool SameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A game path below dir, each backslash-separated part matched without regard to case (every
// folder that matches is tried, since the PC may hold two that differ only in case).
bool FindBeside(const fs::path& dir, std::string_view gamePath, fs::path& found) {
    while (!gamePath.empty() && gamePath.front() == '\\') gamePath.remove_prefix(1);
    if (gamePath.empty()) {
        found = dir;
        return fs::is_regular_file(dir);
    }
    const size_t slash = std::min(gamePath.find('\\'), gamePath.size());
    const std::string part(gamePath.substr(0, slash));
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (SameLetters(entry.path().filename().string(), part) && FindBeside(entry.path(), gamePath.substr(slash), found))
            return true;
    return false;
}

bool CheckFep(const fs::path& file, const std::vector<uint8_t>& bytes, Report& report) {
    const std::string name = file.filename().string();
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const FepFiles files = [&](const std::string& path, std::vector<uint8_t>& out) {
        if (path == name) {
            out = bytes;
            return true;
        }
        fs::path found;
        if (!FindBeside(dir, path, found)) return false;
        std::ifstream in(found, std::ios::binary);
        if (!in) return false;
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    };
    CfeProject* project = nullptr;
    std::string error;
    bool ok;
    {
        DiagnosticsToStderr quiet;
        ok = LoadFep(name, files, &project, error);
    }
    if (!project) return report.Fail("%s", error.c_str());
    FE_PROJECT_HEADER h;
    CfeProject::ParseHeader(bytes.data(), static_cast<u32>(bytes.size()), h);
    report.Record("project: %u screens, %u textures, %u texts, %u fonts, start screen %u, %s depth order",
                  h.screenCount, h.textureCount, h.textCount, h.fontCount, h.startScreen,
                  h.depthDescending ? "descending" : "ascending");
    for (unsigned i = 0; i < project->GetTextureRecordCount(); ++i) {
        const CTexture* t = g_pRender->GetTexture(i);
        if (t->m_uCodedSize)
            report.Record("texture %u: %u x %u, %u bits, coded in %u bytes", i, t->m_uWidth, t->m_uHeight, t->m_uBpp,
                          t->m_uCodedSize);
        else
            report.Record("texture %u: %u x %u, %u bits", i, t->m_uWidth, t->m_uHeight, t->m_uBpp);
    }
    for (unsigned i = 0; i < project->GetFontCount(); ++i) {
        CQonFont* f = project->GetFont(static_cast<int>(i));
        if (f->IsLoaded())
            report.Record("font %u: %u glyphs, %u pages, line height %u", i, f->GlyphCount(), f->PageCount(),
                          f->LineHeight());
        else
            report.Record("font %u: refused: %s", i, FontLoadResultText(f->LastLoadResult()));
    }
    report.Record("texts: %u", project->GetTextCount());
    for (unsigned i = 0; i < project->GetScreenCount(); ++i) {
        CfeScreen* s = project->GetScreen(i);
        report.Record("screen %u \"%s\": background %d, %d icons, %d buttons, default %d%s", i,
                      Printable(std::string_view(s->m_acLabel, 4)).c_str(), s->m_iBackground, s->GetIconCount(),
                      s->GetButtonCount(), s->m_iDefaultButton, s->CanDropBack() ? ", can drop back" : "");
    }
    return ok ? true : report.Fail("%s", Printable(error).c_str());
}

const Register kFep({"fep", "front-end project (.FEP) with its companion .PST, .BKS and TSTRINGS.TXT", &CheckFep});

} // namespace
} // namespace kvcheck
