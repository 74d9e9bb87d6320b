// The gallery's floor as a mirror. The prize's mirror image lies below the floor plane, so an
// opaque floor hides it, and so does any floor drawn before it (its depth then turns the image
// away). While the gallery holds the floor, the floor's textures draw in the blended pictures'
// bin, after the models of the prize and its reflection, and every pass of its materials is laid
// over what lies under it at a fixed weight: the reflection shows through. The floor's own bins
// and registers are put back when the gallery lets go of it, as its material group lives for the
// whole run.
#pragma once

#include "system/Types.h"

struct RendererModel;
struct Substance;
struct TexturePartition;

// How much of the floor covers the reflection (of 128): the rest is the mirror image.
constexpr u32 gs_uWinFloorCover = 0x50;

class CWinFloorMirror {
public:
    ~CWinFloorMirror() { Release(); }
    // Makes the floor blend over the reflection; a floor already held is put back first.
    void Hold(RendererModel* pFloor);
    // Puts the held floor's registers back as they were.
    void Release();
    RendererModel* GetFloor() const { return m_pFloor; }

private:
    static constexpr int kMaxPasses = 8, kMaxPartitions = 8;
    struct Saved {
        u64* pPrim;
        u64 uPrim;
        u64* pAlpha;
        u64 uAlpha;
    };
    struct SavedBin {
        TexturePartition* pPartition;
        u8 uBin;
    };
    void MoveToBlendedBin(const Substance* pSubstance);

    RendererModel* m_pFloor = nullptr;
    Saved m_Saved[kMaxPasses] = {};
    int m_iSaved = 0;
    SavedBin m_SavedBins[kMaxPartitions] = {};
    int m_iSavedBins = 0;
};
