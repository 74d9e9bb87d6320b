// Arbitrary prop tables (kvcheck::LoadPropTable, as the mission resolves its own): an accepted
// table is then walked through every prop's part tree and transforms, and resolved a second time.
#include <cstdint>
#include <string>

#include "Loaders.h"
#include "Mission/PropTable.h"

namespace {
int Walk(_tagPART* p, int depth) {
    int n = 0;
    for (; p && depth < 300; p = p->pSibling.get()) {
        if (MAm4* m = GetPartTransform(p)) n += (*m)[3][0] > 0.0f;
        n += 1 + Walk(p->pChild.get(), depth + 1);
    }
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    _tagPROPTABLE* t = nullptr;
    std::string error;
    if (!kvcheck::LoadPropTable(data, size, &t, error)) return 0;
    int n = 0;
    for (int i = 0; i < PropTableCount(t); ++i)
        if (_tagPROP* p = PropTableGetProp(t, i)) n += Walk(p->pParts.get(), 0) + (p->pCollision.get() ? phCMGetCount(p->pCollision.get()) : 0);
    PropTableResolve(t, static_cast<u32>(size), 1);
    return n < 0;
}
