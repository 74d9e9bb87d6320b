// kvcheck cmat: the ground materials' physics table through the game's reader, one line per
// material, or why the game refuses the table.
#include "Check.h"

#include "Game/PhysMaterialManager.h"

namespace {

bool CheckCmat(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    const CPhysMaterialManager* m = CreatePhysMaterialManager(bytes.data(), static_cast<unsigned>(bytes.size()));
    if (!m) return report.Fail("%s", cmatLastReason());
    for (int i = 0; i < m->nmat(); ++i)
        report.Record("material %d: e %g, mu %g, eT %g, traction %g, bumpiness %g", i, double(m->e(i)), double(m->mu(i)),
                      double(m->eT(i)), double(m->traction(i)), double(m->bumpiness(i)));
    DestroyPhysMaterialManager();
    return true;
}

kvcheck::Register s_register({"cmat", "ground materials' physics table (Media\\cmat.dat)", &CheckCmat});

} // namespace
