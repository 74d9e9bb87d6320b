#include "Game/PhysMaterialManager.h"

#include <cstddef>
#include <cstring>

#include "System/PhysicsSetup.h"

static_assert(sizeof(PHYSMATERIAL) == sizeof(PhysMaterial) && offsetof(PHYSMATERIAL, traction) == 12,
              "the physics callbacks read the manager's table as it lies");

CPhysMaterialManager* _pCPhysMaterialManager = nullptr;

namespace {
// The one manager of the run lives beside the program rather than on the game heap, so a heap
// that starts over (tests, tools) never leaves the physics reading a freed table.
CPhysMaterialManager gs_Manager;
} // namespace
void* g_pMaterialsTable = nullptr;

const char* cmatErrorText(ECmatError e) {
    switch (e) {
    case CMAT_OK: return "ok";
    case CMAT_NO_FILE: return "Media\\cmat.dat could not be read";
    case CMAT_SHORT_HEADER: return "the file is shorter than its 16-byte header";
    }
    return "unknown error";
}

CPhysMaterialManager::CPhysMaterialManager() : mat(m_table), m_fBumpiness{}, nPhysMaterials(0), m_iStoredCount(0), m_table{} {}

void CPhysMaterialManager::Reset() {
    mat = m_table;
    std::memset(m_table, 0, sizeof m_table);
    std::memset(m_fBumpiness, 0, sizeof m_fBumpiness);
    nPhysMaterials = 0;
    m_iStoredCount = 0;
}

CPhysMaterialManager* CreatePhysMaterialManager(const void* header, unsigned length, ECmatError* pError) {
    ECmatError error = !header || length < CMAT_HEADER_SIZE ? CMAT_SHORT_HEADER : CMAT_OK;
    if (pError) *pError = error;
    if (error != CMAT_OK) return nullptr;

    DestroyPhysMaterialManager();
    gs_Manager.Reset();
    CPhysMaterialManager* pManager = &gs_Manager;
    const unsigned char* bytes = static_cast<const unsigned char*>(header);
    s32 stored;
    std::memcpy(&stored, bytes + 4, 4);
    // The count may claim more than the table holds or the file carries: take what both allow.
    int n = stored < 0 ? 0 : stored;
    const int inFile = static_cast<int>((length - CMAT_HEADER_SIZE) / CMAT_RECORD_SIZE);
    if (n > MAX_PHYS_MATERIALS) n = MAX_PHYS_MATERIALS;
    if (n > inFile) n = inFile;
    pManager->m_iStoredCount = stored;
    pManager->nPhysMaterials = n;
    if (n) std::memcpy(pManager->mat, bytes + CMAT_HEADER_SIZE, static_cast<size_t>(n) * CMAT_RECORD_SIZE);
    for (int i = 0; i < n; ++i) pManager->m_fBumpiness[i] = 0.0f;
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
