// The ground materials' physics table: the reader, then every accessor over the whole table and
// beyond it, and the writes the car makes.
#include <cstddef>
#include <cstdint>

#include "Game/PhysMaterialManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    CPhysMaterialManager* m = CreatePhysMaterialManager(data, static_cast<unsigned>(size));
    if (!m) return 0;
    float sum = 0.0f;
    for (int i = -1; i <= MAX_PHYS_MATERIALS; ++i) sum += m->e(i) + m->mu(i) + m->eT(i) + m->traction(i) + m->bumpiness(i);
    // The car halves and restores its own friction around car-to-car contacts.
    m->Setmu(33, m->mu(11) * 0.5f);
    m->Setmu(33, m->mu(33) * 2.0f);
    volatile float keep = sum;
    (void)keep;
    DestroyPhysMaterialManager();
    return 0;
}
