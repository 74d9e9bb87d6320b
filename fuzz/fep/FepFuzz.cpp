// The front-end project loader (header and screen records) on arbitrary project files, and the
// companion readers (texture records, texts) on the same bytes.
#include <cstdio>
#include <cstring>

#include "System/Heap/Heap.h"
#include "felib/Source/feProject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = [] { return std::freopen("/dev/null", "w", stdout) ? 1 : 0; }();
    (void)quiet;
    if (size > (1u << 20)) return 0;
    HeapInit();
    auto* copy = static_cast<u8*>(HeapAllocate(static_cast<unsigned>(size + 16), 16));
    if (size) std::memcpy(copy, data, size);
    auto* project = new CfeProject(nullptr);
    project->LoadProjectData(copy, static_cast<u32>(size));
    project->ReadTexts(copy, static_cast<u32>(size), 300);
    project->ReadTextureRecords(copy, static_cast<u32>(size), 300);
    delete project;
    HeapFree(copy);
    return 0;
}
