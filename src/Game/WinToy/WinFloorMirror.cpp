#include "Game/WinToy/WinFloorMirror.h"

#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "Renderer/Model.h"
#include "Renderer/TextureSet.h"

namespace {

// PRIM's alpha-blending bit, and ALPHA_1 = (floor - under) x cover / 128 + under.
constexpr u64 kPrimBlend = 0x40;
constexpr u64 kAlphaCover = 0x0ull << 0 | 0x1ull << 2 | 0x2ull << 4 | 0x1ull << 6 | u64(gs_uWinFloorCover) << 32;

} // namespace

void CWinFloorMirror::Hold(RendererModel* pFloor) {
    Release();
    m_pFloor = pFloor;
    if (!pFloor) return;
    for (int b = 0; b < getNumberMaterials(pFloor); ++b) {
        Material* pMaterial = getMaterialFromModel(pFloor, b);
        if (!pMaterial) continue;
        for (u32 i = 0; i < pMaterial->numSubstances; ++i) {
            Substance* pSubstance = pMaterial->substance[i].get();
            u64* regs = pSubstance ? reinterpret_cast<u64*>(pSubstance->gifPacket.packet.get()) : nullptr;
            if (!regs) continue;
            const int n = static_cast<int>(pSubstance->gifPacket.sizeInQuadWords);
            const int prim = findRegister(regs, n, GS_PRIM), alpha = findRegister(regs, n, GS_ALPHA_1);
            // A pass without both registers cannot blend by itself: it stays as it is. So does
            // every pass past the last one that can be put back.
            if (prim < 0 || alpha < 0 || m_iSaved == kMaxPasses) continue;
            MoveToBlendedBin(pSubstance);
            Saved& s = m_Saved[m_iSaved++];
            s = {&regs[2 * prim], regs[2 * prim], &regs[2 * alpha], regs[2 * alpha]};
            *s.pPrim |= kPrimBlend;
            *s.pAlpha = kAlphaCover;
        }
    }
}

void CWinFloorMirror::MoveToBlendedBin(const Substance* pSubstance) {
    // The bin the stored bin 1 of blended pictures draws in, after the stored bin 0 of models.
    const u8 uBlended = static_cast<u8>(renderer_m().binOrder[1]);
    for (u32 t = 0; t < pSubstance->numTextureReferences; ++t) {
        const Texture* pTexture = (&pSubstance->texture[0])[t].texture.get();
        TextureClump* pClump = pTexture ? pTexture->clump.get() : nullptr;
        TexturePartition* pPartition = pClump ? pClump->partition.get() : nullptr;
        if (!pPartition) continue;
        bool bHeld = false;
        for (int i = 0; i < m_iSavedBins; ++i) bHeld = bHeld || m_SavedBins[i].pPartition == pPartition;
        if (bHeld || m_iSavedBins == kMaxPartitions) continue;
        m_SavedBins[m_iSavedBins++] = {pPartition, pPartition->bin.bin};
        pPartition->bin.bin = uBlended;
    }
}

void CWinFloorMirror::Release() {
    for (int i = 0; i < m_iSaved; ++i) {
        *m_Saved[i].pPrim = m_Saved[i].uPrim;
        *m_Saved[i].pAlpha = m_Saved[i].uAlpha;
    }
    m_iSaved = 0;
    for (int i = 0; i < m_iSavedBins; ++i) m_SavedBins[i].pPartition->bin.bin = m_SavedBins[i].uBin;
    m_iSavedBins = 0;
    m_pFloor = nullptr;
}
