// The font reader of the project loader on arbitrary font files; every font it loads then
// measures and draws a string with markup through a renderer without a display.
#include <cstdio>
#include <cstring>

#include "System/Heap/Heap.h"
#include "felib/Source/feProject.h"
#include "felib/System/font/QonFont.h"
#include "felib/System/renderer/Render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = [] { return std::freopen("/dev/null", "w", stdout) ? 1 : 0; }();
    (void)quiet;
    if (size > (1u << 20)) return 0;
    HeapInit();
    auto* copy = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(size + 16), 16));
    if (size) std::memcpy(copy, data, size);
    auto* render = new CRender;
    auto* project = new CfeProject(nullptr);
    project->SetRenderer(render);
    project->ReadFonts(copy, static_cast<u32>(size), 4, 0);
    u16 text[] = {'A', 'V', 0xE603, 'x', '\r', '\n', 0xE600, 1, 2, 3, 4, 0xE601, 'Q', 0xE60B, 3, 0xE700, 9, 9, 9, 9, 1, 1, 1, 1, 'Z', 0};
    for (unsigned i = 0; i < project->GetFontCount(); ++i) {
        CQonFont* f = project->GetFont(static_cast<int>(i));
        float w, h;
        f->GetDimensions(text, &w, &h);
        f->DrawString(text, 10, 10);
    }
    delete project;
    delete render;
    HeapFree(copy);
    return 0;
}
