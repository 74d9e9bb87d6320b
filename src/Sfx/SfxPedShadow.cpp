/*
 * Writes each shadow quad straight into the vertex batches of one model per pool, so a whole pool
 * is queued as a single instance. A quad gets there through a slot reserved with requestIndex or
 * through AddShadow, which takes slots in order from the counter; both ways end in the corner
 * overload of SetShadow, which marks a shown slot as used. Render hides the slots without a mark,
 * queues the model and clears the marks, so a quad must be set again for the next drawn frame.
 * Hiding changes only ADC bytes; positions stay as last written.
 */
#include "Sfx/SfxPedShadow.h"

#include <cmath>

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "Sfx/SfxModelVertices.h"
#include "System/Heap/Heap.h"

float pedShadowOverlap_g = 0.3f;
bool enablePedShadows_g = true;
CSfxPedShadow* gSfxPedShadow[2] = {nullptr, nullptr};
CSfxPedShadow* gSfxCarShadow = nullptr;
int currentPedShadow = 0;

namespace {

// A batch has 42 entries and a quad takes four, so ten quads fill 40; the last two entries of each
// batch never draw.
constexpr u32 kQuadsPerBatch = 10;
constexpr float kUnitsPerWorld = 1000.0f; // drawn with scale 0.001

} // namespace

RendererModel* CSfxPedShadow::CreateNewRenderModel(unsigned int uiNumberOfVertices, unsigned int uiMaterial,
                                                   SCompiledTsdHeader* pTsc) {
    const MAv4 scale(1.0f, 1.0f, 1.0f, 0.0f);
    // Before the set is read (start-up) the model has no material: nothing to look up or report.
    Material* material = pTsc ? materialFromTsc(pTsc, uiMaterial) : nullptr;
    const ModelBufferDescription buffer{material, {uiNumberOfVertices, HIGPS2_FORMAT}};
    const ModelDescription d{&scale, 1, &buffer};
    return newModel(&d);
}

CSfxPedShadow::CSfxPedShadow(SCompiledTsdHeader* pTsc, unsigned int uiMaterial, int maxNumber)
    : maxNumberShadows(maxNumber > 0 ? maxNumber : 0), m_pTsc(pTsc) {
    const unsigned n = static_cast<unsigned>(maxNumberShadows);
    allocatedIndices = static_cast<s32*>(HeapAllocateZeroed(4 * (n ? n : 1), 16, __LINE__, "Sfx"));
    usedThisFrame = static_cast<s32*>(HeapAllocateZeroed(4 * (n ? n : 1), 16, __LINE__, "Sfx"));
    // Ten quads of four vertices to a batch of 42; a pool that is not a multiple of ten still
    // gets a batch for its last quads.
    const unsigned batches = (n + kQuadsPerBatch - 1) / kQuadsPerBatch;
    if (batches) m_pRendererModel = CreateNewRenderModel(batches * sfxv::kBatchEntries, uiMaterial, pTsc);
    if (m_pRendererModel) m_pModifiableModel = newModifiableModel(m_pRendererModel);
    // Every entry, the two spare ones of a batch included, starts with its ADC byte set, so
    // nothing draws until SetShadow clears it.
    for (unsigned v = 0; v < batches * sfxv::kBatchEntries; ++v) {
        unsigned char* raw = sfxv::Batch(m_pModifiableModel, v);
        if (!raw) break;
        const u32 e = v % sfxv::kBatchEntries;
        sfxv::PutFloats(sfxv::HiGps2::Position(raw, e), 0.0f, 1.0f, 0.0f);
        unsigned char* nrm = sfxv::HiGps2::Normal(raw, e);
        nrm[0] = sfxv::kNeutral[0], nrm[1] = sfxv::kNeutral[1], nrm[2] = sfxv::kNeutral[2], nrm[3] = sfxv::kAdcSet;
        sfxv::PutU16(sfxv::HiGps2::St(raw, e), 0, 0);
    }
}

CSfxPedShadow::~CSfxPedShadow() {
    delete m_pModifiableModel;
    deleteModel(m_pRendererModel);
    HeapFree(allocatedIndices);
    HeapFree(usedThisFrame);
}

// Quad i is quad i mod 10 of batch i / 10: the batch holding corner k of a slot, or null.
unsigned char* CSfxPedShadow::Vertex(int slot, int k, unsigned char** ppBatch) const {
    const u32 s = static_cast<u32>(slot);
    // Slot 13, corner 2 gives 1 * 42 + 4 * 3 + 2 = 56, which is entry 14 of batch 1; callers work
    // out that entry themselves from slot mod 10.
    const u32 index = (s / kQuadsPerBatch) * sfxv::kBatchEntries + 4 * (s % kQuadsPerBatch) + static_cast<u32>(k);
    *ppBatch = sfxv::Batch(m_pModifiableModel, index);
    return *ppBatch;
}

void CSfxPedShadow::Hide(int slot) {
    for (int k = 0; k < 4; ++k) {
        unsigned char* raw = nullptr;
        if (!Vertex(slot, k, &raw)) return;
        const u32 e = 4 * (static_cast<u32>(slot) % kQuadsPerBatch) + static_cast<u32>(k);
        sfxv::HiGps2::Normal(raw, e)[3] = sfxv::kAdcSet;
    }
}

// AddShadow counts up from slot 0 without looking at allocatedIndices, so a pool must be filled
// either by reserved slots or by AddShadow, not both.
int CSfxPedShadow::requestIndex() {
    for (int i = 0; i < maxNumberShadows; ++i)
        if (!allocatedIndices[i]) {
            allocatedIndices[i] = 1;
            return i;
        }
    return -1;
}

void CSfxPedShadow::freeIndex(int i) {
    // Slots outside the pool are ignored as -1 is: a car's index is only ever one of ours.
    if (i < 0 || i >= maxNumberShadows) return;
    // Without this, a quad set earlier in the frame would still draw after its slot was freed,
    // since its usedThisFrame mark stays set.
    Hide(i);
    allocatedIndices[i] = 0;
}

void CSfxPedShadow::SetShadow(int pedIndex, const MAv3& v_a, const MAv3& v_b, const MAv3& v_c, const MAv3& v_d,
                              bool show) {
    if (pedIndex < 0 || pedIndex >= maxNumberShadows) return;
    usedThisFrame[pedIndex] = show ? 1 : 0;
    const MAv3* corner[4] = {&v_a, &v_b, &v_c, &v_d};
    static const u16 kSt[4][2] = {{0, 0}, {4096, 0}, {0, 4096}, {4096, 4096}};
    for (int k = 0; k < 4; ++k) {
        unsigned char* raw = nullptr;
        if (!Vertex(pedIndex, k, &raw)) return;
        const u32 e = 4 * (static_cast<u32>(pedIndex) % kQuadsPerBatch) + static_cast<u32>(k);
        const MAv3& v = *corner[k];
        // A coordinate of 2.5 becomes 2500 and is stored as 8423876; a float of that size has no
        // fraction bits, so it is kept to the nearest 0.001.
        sfxv::PutFloats(sfxv::HiGps2::Position(raw, e), v[0] * kUnitsPerWorld, v[1] * kUnitsPerWorld,
                        v[2] * kUnitsPerWorld);
        sfxv::PutU16(sfxv::HiGps2::St(raw, e), kSt[k][0], kSt[k][1]);
        unsigned char* nrm = sfxv::HiGps2::Normal(raw, e);
        nrm[0] = sfxv::kNeutral[0], nrm[1] = sfxv::kNeutral[1], nrm[2] = sfxv::kNeutral[2];
        // Corners 0 and 1 only open the strip; clearing the byte on corners 2 and 3 completes the
        // triangles 0-1-2 and 1-2-3.
        nrm[3] = (k < 2 || !show) ? sfxv::kAdcSet : sfxv::kAdcClear;
    }
}

void CSfxPedShadow::SetShadow(int pedIndex, const MAv3& position, const MAv3& groundNormal, float height, float width,
                              const MAv3& lightDirection, bool show) {
    if (pedIndex == -1) return;
    MAv3 n(0.0f, 1.0f, 0.0f);
    if (groundNormal.dot(groundNormal) > 0.0001f) {
        n = groundNormal;
        n.Normalize();
    }
    const MAv3 c = position + n * 0.06f;
    const MAv3& d = lightDirection;
    const float dn = d.dot(n);
    MAv3 f = c, s(n[2], 0.0f, -n[0]);
    // A light along the ground casts no length: the quad is a line and draws nothing.
    if (std::fabs(dn) > 0.001f) {
        // Follows the light from height above c down to the plane through c. With n (0, 1, 0), d
        // (0.6, -0.8, 0) and height 1.6, height / dn is -2, so f is c + (0, 1.6, 0) + (1.2, -1.6,
        // 0) = c + (1.2, 0, 0).
        f = c + n * height - d * (height / dn);
        // The cross product is not normalised: for a unit d its length is the sine of the angle
        // between light and normal, so the quad narrows as the light nears the normal.
        s = n.cross(d);
    }
    const MAv3 l = f - c;
    const float w = 0.5f * width;
    // With a length of 1.2 and an overlap of 0.3 the back edge lies 0.36 behind c.
    SetShadow(pedIndex, c - s * w - l * pedShadowOverlap_g, c + s * w - l * pedShadowOverlap_g, f - s * w, f + s * w,
              show);
}

void CSfxPedShadow::AddShadow(const MAv3& position, const MAv3& groundNormal, float height, float width,
                              const MAv3& lightDirection) {
    if (shadowCounter >= maxNumberShadows) return;
    SetShadow(shadowCounter, position, groundNormal, height, width, lightDirection, true);
    ++shadowCounter;
}

void CSfxPedShadow::FinishAdding() {
    for (int i = shadowCounter; i < maxNumberShadows; ++i) Hide(i);
}

void CSfxPedShadow::Render() {
    if (!enablePedShadows_g) return;
    for (int i = 0; i < maxNumberShadows; ++i)
        if (!usedThisFrame[i]) Hide(i);
    if (m_pRendererModel) {
        // Static, so the pointers in the instance data stay valid after this call returns.
        static const MAm4 s_identity = MAm4::CreateIdentity();
        static const MAv4 s_scale(0.001f, 0.001f, 0.001f, 0.0f);
        const NormalInstanceData data{&s_identity, &s_scale, 0.0f, 1};
        addNormalInstance_renderer(m_pRendererModel, &data);
    }
    for (int i = 0; i < maxNumberShadows; ++i) usedThisFrame[i] = 0;
}

MAv3 CSfxPedShadow::GetCorner(int slot, int k) const {
    unsigned char* raw = nullptr;
    if (slot < 0 || slot >= maxNumberShadows || !Vertex(slot, k, &raw)) return MAv3(0.0f, 0.0f, 0.0f);
    float p[3];
    sfxv::GetFloats(sfxv::HiGps2::Position(raw, 4 * (static_cast<u32>(slot) % kQuadsPerBatch) + static_cast<u32>(k)), p);
    return MAv3(p[0] / kUnitsPerWorld, p[1] / kUnitsPerWorld, p[2] / kUnitsPerWorld);
}

// Tests only corners 2 and 3, because 0 and 1 keep the ADC byte set even in a shown quad. A quad
// flattened to a line still counts as drawn.
bool CSfxPedShadow::IsDrawn(int slot) const {
    unsigned char* raw = nullptr;
    if (slot < 0 || slot >= maxNumberShadows) return false;
    for (int k = 2; k < 4; ++k) {
        if (!Vertex(slot, k, &raw)) return false;
        if (sfxv::HiGps2::Normal(raw, 4 * (static_cast<u32>(slot) % kQuadsPerBatch) + static_cast<u32>(k))[3] != 0)
            return false;
    }
    return true;
}
