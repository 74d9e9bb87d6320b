// The ground materials' physics: restitution, friction, tangential restitution and traction per
// material, from "Media\\cmat.dat", plus a bumpiness per material. A file is taken only when its
// count is 0 to 45 and its records end with it; they are copied into a table of all 45 materials
// (those the file leaves out are zero), so every material index below 45 is valid; the car writes
// and reads its own entries through `mat`.
#pragma once

#include "Game/MaterialTypes.h"
#include "system/Types.h"

enum { CMAT_HEADER_SIZE = 16, CMAT_RECORD_SIZE = 16, MAX_PHYS_MATERIALS = 45 };

union PhysMaterial {
    float properties[4]; // e, mu, eT, traction
    u32 bits[4];
};
static_assert(sizeof(PhysMaterial) == CMAT_RECORD_SIZE, "one stored record");

enum ECmatError {
    CMAT_OK = 0,
    CMAT_NO_FILE,       // "Media\\cmat.dat" did not open
    CMAT_SHORT_HEADER,  // fewer than 16 bytes
    CMAT_BAD_COUNT,     // a count below 0 or above the 45 materials the game has
    CMAT_SIZE_MISMATCH, // the records the count claims do not end with the file
};
const char* cmatErrorText(ECmatError e);

class CPhysMaterialManager {
public:
    CPhysMaterialManager();
    CPhysMaterialManager(const CPhysMaterialManager&) = delete;
    CPhysMaterialManager& operator=(const CPhysMaterialManager&) = delete;
    // Back to no materials: every record and bumpiness zero.
    void Reset();

    float e(int i) const { return mat[Index(i)].properties[0]; }
    float mu(int i) const { return mat[Index(i)].properties[1]; }
    float eT(int i) const { return mat[Index(i)].properties[2]; }
    float traction(int i) const { return mat[Index(i)].properties[3]; }
    float bumpiness(int i) const { return m_fBumpiness[Index(i)]; }
    void Sete(int i, float v) { mat[Index(i)].properties[0] = v; }
    void Setmu(int i, float v) { mat[Index(i)].properties[1] = v; }
    void SeteT(int i, float v) { mat[Index(i)].properties[2] = v; }
    void Settraction(int i, float v) { mat[Index(i)].properties[3] = v; }
    int nmat() const { return nPhysMaterials; }

    PhysMaterial* mat;
    float m_fBumpiness[MAX_PHYS_MATERIALS];
    int nPhysMaterials;

private:
    // A material index outside the table reads and writes entry 0.
    static int Index(int i) { return i >= 0 && i < MAX_PHYS_MATERIALS ? i : 0; }
    PhysMaterial m_table[MAX_PHYS_MATERIALS];
};

extern CPhysMaterialManager* _pCPhysMaterialManager;
// The loaded file, kept for the whole run.
extern void* g_pMaterialsTable;

// The one reader of a material file: makes the manager from `length` bytes at `header` (replacing
// any earlier one) and hands its table to the physics callbacks. 0 with *pError on failure (any
// earlier manager then stays); cmatLastReason words the refusal with the file's numbers.
CPhysMaterialManager* CreatePhysMaterialManager(const void* header, unsigned length, ECmatError* pError = nullptr);
const char* cmatLastReason();
void DestroyPhysMaterialManager();
