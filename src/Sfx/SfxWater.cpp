#include "Sfx/SfxWater.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Level/Level.h"
#include "Level/LodTree.h"
#include "Renderer/Geometry.h"
#include "Renderer/ModifiableModel.h"
#include "Sfx/SfxRand.h"
#include "System/Heap/Heap.h"
#include "System/System.h"

CSfxWater* gSfxWater = nullptr;

namespace {

alignas(CSfxWater) unsigned char s_waterStorage[sizeof(CSfxWater)];

// Gps2 batch data for slot e of a batch laid out for M entries (its capacity, not the count of
// vertices in use, which the generated surface sets below it).
u32 Up4(u32 n) { return (n + 3) & ~3u; }
unsigned char* PositionAt(const GeometryBatch* b, u32 e) { return b->batch_m + 40 + 6 * e; }
unsigned char* NormalAt(const GeometryBatch* b, u32 e) { return b->batch_m + 44 + Up4(6 * b->maxEntries_m) + 4 * e; }
unsigned char* StAt(const GeometryBatch* b, u32 e) {
    return b->batch_m + 68 + Up4(6 * b->maxEntries_m) + Up4(4 * b->maxEntries_m) + 4 * e;
}

// The first buffer's geometry when it is in Gps2, the only layout the water reads and writes.
const ModifiableGeometry* Gps2Geometry(const ModifiableModel* m) {
    if (!m || m->numBuffers_m == 0 || !m->buffer_m[0]) return nullptr;
    const ModifiableGeometry* g = m->buffer_m[0]->geometry_m;
    return g && g->buffer_m && g->buffer_m->encodingFormat == GPS2_FORMAT ? g : nullptr;
}

// The batch holding vertex i and the entry in it, or null when the model has no such slot.
const GeometryBatch* Slot(const ModifiableModel* m, u32 i, u32* pEntry) {
    const ModifiableGeometry* g = Gps2Geometry(m);
    const u32 b = i / CSfxWater::kBatchEntries, e = i % CSfxWater::kBatchEntries;
    if (!g || b >= g->numBatches_m || e >= g->batch_m[b]->maxEntries_m) return nullptr;
    *pEntry = e;
    return g->batch_m[b];
}

u16 GetU16(const unsigned char* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
void PutU16(unsigned char* p, u16 v) { std::memcpy(p, &v, 2); }

// The console's vector unit computed the cosines four lanes at a time; single-precision cosines
// give the same values here.
void Cos4(const float* in, float* out) {
    for (int l = 0; l < 4; ++l) out[l] = std::cos(in[l]);
}

// Grid point (row, column) of the generated surface as stored: x from 65535 down to 0 over the
// columns, z from 0 up to 65535 over the rows.
u16 GridX(u32 column) { return static_cast<u16>(65535.0f - 6553.5f * static_cast<float>(column)); }
u16 GridZ(u32 row) { return static_cast<u16>(3276.75f * static_cast<float>(row)); }

// The entries of a batch the shimmer reaches: those in use, as far as the counters go (level data
// may have longer batches than the counters).
u32 ShimmerEntries(const GeometryBatch* b, u32 numCounters) {
    u32 n = b->numEntries();
    if (n > b->maxEntries_m) n = b->maxEntries_m;
    return n < numCounters ? n : numCounters;
}

void Delete(ModifiableModel*& m) {
    delete m;
    m = nullptr;
}

} // namespace

u8 CSfxWater::WaveNormalY(int height) { return static_cast<u8>((height - 32768) / 16 - 31); }

u8 CSfxWater::ShimmerNormalY(float k) { return static_cast<u8>(static_cast<int>(12.5f * std::cos(k)) - 31); }

Vector3_8 CSfxWater::Lit(const u8* colour, u8 n) {
    const float light = static_cast<float>(static_cast<int>(n) - 128) / 127.0f;
    auto part = [light](u8 c) {
        const int v = static_cast<int>(static_cast<float>(c) * light);
        return static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    return {part(colour[0]), part(colour[1]), part(colour[2])};
}

float CSfxWater::RandomNumber() { return static_cast<float>(SfxRand() - 1073741824) * 9.313226e-10f; }

CSfxWater::CSfxWater() {
    for (float& k : m_fWaterTopHiLodCounter) k = 10.0f + 10.0f * RandomNumber();
    for (float& k : m_fWaterTopMidLodCounter) k = 10.0f + 10.0f * RandomNumber();
    for (float& k : m_fWaterBottomMidLodCounter) k = 10.0f + 10.0f * RandomNumber();
    std::memset(m_achLevelModelSavingBuffer, 0, sizeof m_achLevelModelSavingBuffer);
}

// Releasing rather than only deleting: the level's model must not be left pointing at geometry
// that is gone.
CSfxWater::~CSfxWater() { Release(); }

void CSfxWater::SetModels(int iTopHiLod, int iBottomHiLod, int iTopMidLod, int iBottomMidLod) {
    m_iWaterTopHiLodModelNumber = iTopHiLod;
    m_iWaterBottomHiLodModelNumber = iBottomHiLod;
    m_iWaterTopMidLodModelNumber = iTopMidLod;
    m_iWaterBottomMidLodModelNumber = iBottomMidLod;
}

void CSfxWater::Initialise() { Initialise(g_pSystem ? &g_pSystem->m_GameWorld : nullptr); }

void CSfxWater::Initialise(const CLevel* pLevel) {
    // Initialised twice without a release, the second save would keep the generated header and
    // the release would restore a pointer to deleted geometry.
    Release();
    if (!pLevel) return;
    auto model = [pLevel](int n) -> RendererModel* {
        const LodModel* m = n < 0 ? nullptr : pLevel->GetModel(n);
        return m ? m->rendererModel() : nullptr;
    };
    if (RendererModel* pTop = model(m_iWaterTopHiLodModelNumber)) {
        m_pWaterTopHiLodModifiableModel = newModifiableModel(pTop);
        // The generated surface takes the level model's scale and first material; a model with no
        // buffer has no material to draw it with and is left as it is.
        if (pTop->numBuffers > 0) {
            const float s = pTop->scale.x;
            const MAv4 scale(s, s, s, 0.0f);
            m_pRendererModel = CreateRendererModel(kVertices, &scale, pTop->buffer[0].material.get());
        }
        if (m_pRendererModel) m_pModifiableModel = newModifiableModel(m_pRendererModel);
        if (m_pModifiableModel) {
            u32 e = 0;
            if (Slot(m_pWaterTopHiLodModifiableModel, 0, &e)) {
                const Vector3_8 c = GetNormal(m_pWaterTopHiLodModifiableModel, 0);
                m_auWaterColour[0] = c.x, m_auWaterColour[1] = c.y, m_auWaterColour[2] = c.z;
            } else {
                m_auWaterColour[0] = m_auWaterColour[1] = m_auWaterColour[2] = 128; // no Gps2 vertex to take it from
            }
            CreateWaterSurfaceGeometry(m_pModifiableModel);
            std::memcpy(m_achLevelModelSavingBuffer, pTop, kSavedHeaderBytes);
            std::memcpy(static_cast<void*>(pTop), m_pRendererModel, kSavedHeaderBytes);
        } else if (m_pRendererModel) {
            deleteModel(m_pRendererModel);
            m_pRendererModel = nullptr;
        }
    }
    if (RendererModel* p = model(m_iWaterBottomHiLodModelNumber)) m_pWaterBottomHiLodModifiableModel = newModifiableModel(p);
    if (RendererModel* p = model(m_iWaterTopMidLodModelNumber)) m_pWaterTopMidLodModifiableModel = newModifiableModel(p);
    if (RendererModel* p = model(m_iWaterBottomMidLodModelNumber))
        m_pWaterBottomMidLodModifiableModel = newModifiableModel(p);
    m_pTopMidLodColours = SaveColours(m_pWaterTopMidLodModifiableModel, kTopMidCounters);
    m_pBottomMidLodColours = SaveColours(m_pWaterBottomMidLodModifiableModel, kBottomMidCounters);
}

u8* CSfxWater::SaveColours(const ModifiableModel* m, u32 numCounters) {
    const ModifiableGeometry* g = Gps2Geometry(m);
    if (!g || g->numBatches_m == 0) return nullptr;
    u8* colours = static_cast<u8*>(HeapAllocate(3 * numCounters * g->numBatches_m, 16, __LINE__, "Sfx"));
    if (!colours) return nullptr;
    for (u32 b = 0; b < g->numBatches_m; ++b)
        for (u32 e = 0; e < ShimmerEntries(g->batch_m[b], numCounters); ++e)
            std::memcpy(colours + 3 * (b * numCounters + e), NormalAt(g->batch_m[b], e), 3);
    return colours;
}

void CSfxWater::RestoreColours(ModifiableModel* m, u8*& colours, u32 numCounters) {
    const ModifiableGeometry* g = Gps2Geometry(m);
    if (g && colours)
        for (u32 b = 0; b < g->numBatches_m; ++b)
            for (u32 e = 0; e < ShimmerEntries(g->batch_m[b], numCounters); ++e)
                std::memcpy(NormalAt(g->batch_m[b], e), colours + 3 * (b * numCounters + e), 3);
    HeapFree(colours);
    colours = nullptr;
}

void CSfxWater::Release() {
    // The wrappers over level models first: a level may name one model twice, so a middle-detail
    // wrapper may be over the generated geometry.
    RestoreColours(m_pWaterTopMidLodModifiableModel, m_pTopMidLodColours, kTopMidCounters);
    RestoreColours(m_pWaterBottomMidLodModifiableModel, m_pBottomMidLodColours, kBottomMidCounters);
    Delete(m_pWaterTopMidLodModifiableModel);
    Delete(m_pWaterBottomMidLodModifiableModel);
    Delete(m_pWaterBottomHiLodModifiableModel);
    // The header goes back before the geometry it names goes.
    if (m_pWaterTopHiLodModifiableModel) {
        if (m_pModifiableModel)
            std::memcpy(static_cast<void*>(m_pWaterTopHiLodModifiableModel->model_m), m_achLevelModelSavingBuffer,
                        kSavedHeaderBytes);
        Delete(m_pWaterTopHiLodModifiableModel);
    }
    Delete(m_pModifiableModel);
    if (m_pRendererModel) deleteModel(m_pRendererModel);
    m_pRendererModel = nullptr;
}

RendererModel* CSfxWater::CreateRendererModel(unsigned int numEntries, const MAv4* scale, Material* material) {
    const ModelBufferDescription buffer{material, {numEntries, GPS2_FORMAT}};
    const ModelDescription d{scale, 1, &buffer};
    return newModel(&d);
}

void CSfxWater::CreateWaterSurfaceGeometry(ModifiableModel* m) const {
    const ModifiableGeometry* g = Gps2Geometry(m);
    if (!g) return;
    for (u32 r = 0; r < kRows && r < g->numBatches_m; ++r) g->batch_m[r]->setNumEntries(kUsedEntries);
    // Quad c of row r: (c, r), (c, r + 1), (c + 1, r), (c + 1, r + 1), its own two-triangle strip.
    static const u32 kCorner[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}}; // column, row offsets
    for (u32 r = 0; r < kRows; ++r)
        for (u32 c = 0; c < kColumns; ++c)
            for (u32 k = 0; k < 4; ++k) {
                const u32 i = r * kBatchEntries + 4 * c + k;
                const u32 dc = kCorner[k][0], dr = kCorner[k][1];
                SetPosition(m, i, {GridX(c + dc), 32768, GridZ(r + dr)});
                SetNormal(m, i, Lit(m_auWaterColour, 255));
                SetSt(m, i, {static_cast<u16>(4096 * dc), static_cast<u16>(4096 * dr)});
                if (k < 2) SetAdc(m, i);
                else ClearAdc(m, i);
            }
}

void CSfxWater::SetWaterSurfaceVertexHeight(ModifiableModel* m, unsigned int row, unsigned int column,
                                            unsigned short height) const {
    if (row > kRows || column > kColumns) return;
    // The point is a corner of up to four quads: of row r or r - 1 and of column c or c - 1.
    for (u32 dr = 0; dr < 2; ++dr)
        for (u32 dc = 0; dc < 2; ++dc) {
            if (row < dr || column < dc || row - dr >= kRows || column - dc >= kColumns) continue;
            const u32 i = (row - dr) * kBatchEntries + 4 * (column - dc) + 2 * dc + dr;
            Vector3_16 p = GetPosition(m, i);
            p.y = height;
            SetPosition(m, i, p);
            SetNormal(m, i, Lit(m_auWaterColour, WaveNormalY(height)));
        }
}

void CSfxWater::Update() {
    if (m_pWaterTopHiLodModifiableModel && m_pModifiableModel) {
        UpdateWaves();
        ScrollTexture();
    }
    Shimmer(m_pWaterTopMidLodModifiableModel, m_pTopMidLodColours, m_fWaterTopMidLodCounter, kTopMidCounters);
    Shimmer(m_pWaterBottomMidLodModifiableModel, m_pBottomMidLodColours, m_fWaterBottomMidLodCounter,
            kBottomMidCounters);
}

// Each column's heights run along the rows as cos(k + row); row 20 and column 10 repeat row 0
// and column 0, so that the surface tiles.
void CSfxWater::UpdateWaves() {
    for (u32 c = 0; c < kColumns; ++c) {
        const float k = m_fWaterTopHiLodCounter[c];
        float w[kRows];
        for (u32 i = 0; i < kRows; i += 4) {
            const float angle[4] = {k + static_cast<float>(i), k + static_cast<float>(i + 1),
                                    k + static_cast<float>(i + 2), k + static_cast<float>(i + 3)};
            Cos4(angle, w + i);
        }
        for (u32 i = 0; i < kRows; ++i) {
            const u16 h = static_cast<u16>(static_cast<int>(200.0f * w[i] + 32768.0f));
            SetWaterSurfaceVertexHeight(m_pModifiableModel, i, c, h);
            if (i == 0) SetWaterSurfaceVertexHeight(m_pModifiableModel, kRows, c, h);
            if (c == 0) SetWaterSurfaceVertexHeight(m_pModifiableModel, i, kColumns, h);
            if (i == 0 && c == 0) SetWaterSurfaceVertexHeight(m_pModifiableModel, kRows, kColumns, h);
        }
        m_fWaterTopHiLodCounter[c] = k + 0.04f + 0.02f * RandomNumber();
    }
}

// 1/512 of the texture a frame, diagonally; each quad's corners stay one texture width apart.
void CSfxWater::ScrollTexture() {
    for (u32 r = 0; r < kRows; ++r)
        for (u32 e = 0; e < kUsedEntries; ++e) {
            const u32 i = r * kBatchEntries + e;
            Vector2_16 st = GetSt(m_pModifiableModel, i);
            for (u16* v : {&st.s, &st.t}) {
                *v = static_cast<u16>(*v + 8);
                if (*v == 4096) *v = 0;
                else if (*v == 8192) *v = 4096;
            }
            SetSt(m_pModifiableModel, i, st);
        }
}

// The counters go by entry within a batch, so successive batches see phases 0.02 apart. Entries
// beyond the counters (level data may have longer batches) keep their colours.
void CSfxWater::Shimmer(ModifiableModel* m, const u8* colours, float* counters, u32 numCounters) {
    const ModifiableGeometry* g = Gps2Geometry(m);
    if (!g || !colours) return;
    for (u32 b = 0; b < g->numBatches_m; ++b) {
        const GeometryBatch* batch = g->batch_m[b];
        for (u32 e = 0; e < ShimmerEntries(batch, numCounters); ++e) {
            const float k = counters[e];
            const Vector3_8 c = Lit(colours + 3 * (b * numCounters + e), ShimmerNormalY(k));
            unsigned char* nrm = NormalAt(batch, e);
            nrm[0] = c.x, nrm[1] = c.y, nrm[2] = c.z;
            counters[e] = k + 0.02f;
        }
    }
}

Vector3_16 CSfxWater::GetPosition(const ModifiableModel* m, u32 i) {
    u32 e = 0;
    const GeometryBatch* b = Slot(m, i, &e);
    if (!b) return {0, 0, 0};
    const unsigned char* p = PositionAt(b, e);
    return {GetU16(p), GetU16(p + 2), GetU16(p + 4)};
}

Vector3_8 CSfxWater::GetNormal(const ModifiableModel* m, u32 i) {
    u32 e = 0;
    const GeometryBatch* b = Slot(m, i, &e);
    if (!b) return {0, 0, 0};
    const unsigned char* n = NormalAt(b, e);
    return {n[0], n[1], n[2]};
}

u8 CSfxWater::GetAdc(const ModifiableModel* m, u32 i) {
    u32 e = 0;
    const GeometryBatch* b = Slot(m, i, &e);
    return b ? NormalAt(b, e)[3] : 0;
}

Vector2_16 CSfxWater::GetSt(const ModifiableModel* m, u32 i) {
    u32 e = 0;
    const GeometryBatch* b = Slot(m, i, &e);
    if (!b) return {0, 0};
    const unsigned char* st = StAt(b, e);
    return {GetU16(st), GetU16(st + 2)};
}

void CSfxWater::SetPosition(ModifiableModel* m, u32 i, Vector3_16 p) {
    u32 e = 0;
    if (const GeometryBatch* b = Slot(m, i, &e)) {
        unsigned char* q = PositionAt(b, e);
        PutU16(q, p.x), PutU16(q + 2, p.y), PutU16(q + 4, p.z);
    }
}

void CSfxWater::SetNormal(ModifiableModel* m, u32 i, Vector3_8 n) {
    u32 e = 0;
    if (const GeometryBatch* b = Slot(m, i, &e)) {
        unsigned char* q = NormalAt(b, e);
        q[0] = n.x, q[1] = n.y, q[2] = n.z;
    }
}

void CSfxWater::SetAdc(ModifiableModel* m, u32 i) {
    u32 e = 0;
    if (const GeometryBatch* b = Slot(m, i, &e)) NormalAt(b, e)[3] = 128;
}

void CSfxWater::ClearAdc(ModifiableModel* m, u32 i) {
    u32 e = 0;
    if (const GeometryBatch* b = Slot(m, i, &e)) NormalAt(b, e)[3] = 0;
}

void CSfxWater::SetSt(ModifiableModel* m, u32 i, Vector2_16 st) {
    u32 e = 0;
    if (const GeometryBatch* b = Slot(m, i, &e)) {
        unsigned char* q = StAt(b, e);
        PutU16(q, st.s), PutU16(q + 2, st.t);
    }
}

// A second start-up comes with a fresh heap: the first water's models went with the old one.
void SfxCreateWater() { gSfxWater = ::new (s_waterStorage) CSfxWater; }

void SfxDeleteWater() {
    if (gSfxWater) gSfxWater->~CSfxWater();
    gSfxWater = nullptr;
}
