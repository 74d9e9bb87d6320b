#include "Game/PhysMaterialManager.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "System/PhysicsSetup.h"

static_assert(sizeof(PHYSMATERIAL) == sizeof(PhysMaterial) && offsetof(PHYSMATERIAL, traction) == 12,
              "the physics callbacks read the manager's table as it lies");

CPhysMaterialManager* _pCPhysMaterialManager = nullptr;

namespace {
// The one manager of the run lives beside the program rather than on the game heap, so a heap
// that starts over (tests, tools) never leaves the physics reading a freed table.
CPhysMaterialManager gs_Manager;
// Why the last table was refused, with the file's numbers.
char gs_szReason[160] = "";
} // namespace
void* g_pMaterialsTable = nullptr;

const char* cmatErrorText(ECmatError e) {
    switch (e) {
    case CMAT_OK: return "ok";
    case CMAT_NO_FILE: return "Media\\cmat.dat could not be read";
    case CMAT_SHORT_HEADER: return "the file is shorter than its 16-byte header";
    case CMAT_BAD_COUNT: return "the material count is outside 0 to 45";
    case CMAT_SIZE_MISMATCH: return "the records do not end with the file";
    }
    return "unknown error";
}

const char* cmatLastReason() { return gs_szReason; }

CPhysMaterialManager::CPhysMaterialManager() : mat(m_table), m_fBumpiness{}, nPhysMaterials(0), m_table{} {}

void CPhysMaterialManager::Reset() {
    mat = m_table;
    std::memset(m_table, 0, sizeof m_table);
    std::memset(m_fBumpiness, 0, sizeof m_fBumpiness);
    nPhysMaterials = 0;
}

CPhysMaterialManager* CreatePhysMaterialManager(const void* header, unsigned length, ECmatError* pError) {
    ECmatError error = !header || length < CMAT_HEADER_SIZE ? CMAT_SHORT_HEADER : CMAT_OK;
    s32 stored = 0;
    if (error == CMAT_OK) std::memcpy(&stored, static_cast<const unsigned char*>(header) + 4, 4);
    // A count the game's table cannot hold, or one the file's length does not bear out, means the
    // file is damaged: none of it is trusted.
    const u64 uClaimed = CMAT_HEADER_SIZE + u64{CMAT_RECORD_SIZE} * static_cast<u64>(stored < 0 ? 0 : stored);
    if (error == CMAT_OK && (stored < 0 || stored > MAX_PHYS_MATERIALS)) {
        error = CMAT_BAD_COUNT;
        std::snprintf(gs_szReason, sizeof gs_szReason, "the file claims %d materials; the game has %d", stored,
                      MAX_PHYS_MATERIALS);
    } else if (error == CMAT_OK && uClaimed != length) {
        error = CMAT_SIZE_MISMATCH;
        std::snprintf(gs_szReason, sizeof gs_szReason, "%d materials take %llu bytes; the file has %u", stored,
                      static_cast<unsigned long long>(uClaimed), length);
    } else {
        std::snprintf(gs_szReason, sizeof gs_szReason, "%s", error == CMAT_OK ? "" : cmatErrorText(error));
    }
    if (pError) *pError = error;
    if (error != CMAT_OK) return nullptr;

    DestroyPhysMaterialManager();
    gs_Manager.Reset();
    CPhysMaterialManager* pManager = &gs_Manager;
    pManager->nPhysMaterials = stored;
    if (stored)
        std::memcpy(pManager->mat, static_cast<const unsigned char*>(header) + CMAT_HEADER_SIZE,
                    static_cast<size_t>(stored) * CMAT_RECORD_SIZE);
    pManager->m_fBumpiness[GRASS] = 0.01f;
    _pCPhysMaterialManager = pManager;
    SetPhysicsMaterialTable(reinterpret_cast<const PHYSMATERIAL*>(pManager->mat), MAX_PHYS_MATERIALS);
    return pManager;
}

void DestroyPhysMaterialManager() {
    if (!_pCPhysMaterialManager) return;
    SetPhysicsMaterialTable(nullptr, 0);
    _pCPhysMaterialManager = nullptr;
}
