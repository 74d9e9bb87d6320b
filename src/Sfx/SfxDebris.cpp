/*
 * Keeps a fixed ring of flat debris pieces and moves them by hand each update. Smash, Spin and
 * Explode turn their arguments into a speed and a count for spawnDebris, which fills the next ring
 * slots with a random turn, a velocity, a spin step and a model kind. Update then moves, bounces
 * and tumbles the live pieces against the terrain grid given to Initialise, and Render submits
 * each with the shared model of its kind. The models and the spin table are built once in the
 * constructor.
 */
#include "Sfx/SfxDebris.h"

#include <cmath>
#include <cstring>

#include "Level/TerrainGrid.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "Renderer/ModifiableModel.h"
#include "Sfx/SfxLog.h"
#include "Sfx/SfxRand.h"
#include "System/Heap/Heap.h"

CSfxDebris* gSfxDebris = nullptr;
unsigned int CSfxDebris::currentDebrisTag = 0;

// Every row throws the big and the small fragment, then the car's paint.
tCSfxDebrisCode gSfxCarDebrisCode[kNumCarDebrisCodes] = {
    {4, {13, 14, 1, 10}}, {3, {13, 14, 2}},     {3, {13, 14, 12}},    {3, {13, 14, 4}},  {3, {13, 14, 11}},
    {3, {13, 14, 5}},     {3, {13, 14, 12}},    {3, {13, 14, 1}},     {4, {13, 14, 7, 3}}, {3, {13, 14, 5}},
    {3, {13, 14, 9}},     {3, {13, 14, 7}},     {3, {13, 14, 2}},     {3, {13, 14, 2}},  {3, {13, 14, 2}},
    {3, {13, 14, 1}},     {3, {13, 14, 7}},     {3, {13, 14, 12}},    {3, {13, 14, 1}},  {3, {13, 14, 4}},
    {3, {13, 14, 11}},    {3, {13, 14, 3}},     {3, {13, 14, 1}},     {3, {13, 14, 9}},  {3, {13, 14, 6}},
    {3, {13, 14, 7}},     {4, {13, 14, 7, 3}},  {4, {13, 14, 10, 1}}, {3, {13, 14, 8}},  {4, {13, 14, 1, 7}},
    {3, {13, 14, 2}},     {3, {13, 14, 0}},     {3, {13, 14, 12}},    {3, {13, 14, 7}},  {3, {13, 14, 12}},
    {3, {13, 14, 5}},     {3, {13, 14, 6}},     {3, {13, 14, 0}},     {3, {13, 14, 2}},  {3, {13, 14, 5}},
    {3, {13, 14, 1}},
};

namespace {

constexpr float kGroundLift = 0.04f;
constexpr float kGravity = 0.003f;
constexpr float kRestSpeed = -0.0175f;
constexpr float kBounce = -0.55f;

// One vertex of a shape: stored position (biased by 32768), texture s, t (4096 spans the
// texture) and whether no triangle ends there.
struct SDebrisVertex {
    u16 x, y;
    u16 s, t;
    bool adc;
};

// clang-format off
const SDebrisVertex kQuad[4] = {
    {23768, 23768, 0, 0, true}, {41768, 23768, 4096, 0, true}, {23768, 41768, 0, 4096, false}, {41768, 41768, 4096, 4096, false}};
// With the 32768 bias removed the corners lie at +-4000, against +-9000 for the full quad.
const SDebrisVertex kQuadSmall[4] = {
    {28768, 28768, 0, 0, true}, {36768, 28768, 4096, 0, true}, {28768, 36768, 0, 4096, false}, {36768, 36768, 4096, 4096, false}};
// A sliver: x runs from -32767 to 32767, while the blunt end spans only -5000 to 5000 in y and the
// other end is a point.
const SDebrisVertex kTriThin[3] = {
    {1, 27768, 0, 0, true}, {65535, 32768, 4096, 0, true}, {1, 37768, 4096, 4096, false}};
// clang-format on

constexpr u32 Up4(u32 x) { return (x + 3) & ~3u; }

// The Gps2 batch's streams: positions (three u16) from byte 40, then after one unpack code the
// colour-and-flag bytes, then after a row and an unpack the texture coordinates (two u16).
void WriteShape(GeometryBatch* b, const SDebrisVertex* v, u32 n) {
    // The stream offsets follow from the batch's capacity k, not from n, so a shape with fewer
    // vertices keeps the same layout. With k = 4 the positions start at 40, the colours at 68 and
    // the texture coordinates at 108.
    const u32 k = b->softMaxEntries();
    unsigned char* pos = b->batch_m + 40;
    unsigned char* nrm = b->batch_m + 44 + Up4(6 * k);
    unsigned char* st = b->batch_m + 68 + Up4(6 * k) + 4 * k;
    for (u32 i = 0; i < n && i < k; ++i) {
        const u16 p[3] = {v[i].x, v[i].y, 32768};
        std::memcpy(pos + 6 * i, p, sizeof p);
        // The console read these bytes as the normal (+z, 128 128 255); this renderer reads them as
        // the vertex colour that multiplies the texture, so they are neutral: a piece shows its
        // paint, where 255 would double its blue.
        const unsigned char nf[4] = {128, 128, 128, static_cast<unsigned char>(v[i].adc ? 128 : 0)};
        std::memcpy(nrm + 4 * i, nf, sizeof nf);
        const u16 uv[2] = {v[i].s, v[i].t};
        std::memcpy(st + 4 * i, uv, sizeof uv);
    }
    b->setNumEntries(n < k ? n : k);
}

MAv4 Row(const MAm4& m, int i) { return m[i]; }

} // namespace

// The buffer description lives only for the newModel call and is freed straight after it. A failed
// allocation returns null, and a null tsc gives a model without a material.
RendererModel* CSfxDebrisBase::CreateNewRenderModel(unsigned int material, SCompiledTsdHeader* tsc) {
    static const MAv4 s_scale(5e-06f, 5e-06f, 5e-06f, 0.0f);
    auto* pBuffer = static_cast<ModelBufferDescription*>(HeapAllocate(sizeof(ModelBufferDescription), 16));
    if (!pBuffer) return nullptr;
    *pBuffer = ModelBufferDescription{tsc ? materialFromTsc(tsc, material) : nullptr, {4, GPS2_FORMAT}};
    const ModelDescription d{&s_scale, 1, pBuffer};
    RendererModel* pModel = newModel(&d);
    HeapFree(pBuffer);
    return pModel;
}

// Any step that fails returns early and leaves the remaining pointers at their null defaults.
// Render tests the model pointer, so a kind without a model is simply not drawn.
CSfxDebrisBase::CSfxDebrisBase(SCompiledTsdHeader* tsc, unsigned int material, int type) {
    m_pRendererModel = CreateNewRenderModel(material, tsc);
    if (!m_pRendererModel) return;
    m_pModifiableModel = newModifiableModel(m_pRendererModel);
    if (!m_pModifiableModel || m_pModifiableModel->numBuffers_m == 0) return;
    ModifiableGeometry* g = m_pModifiableModel->buffer_m[0]->geometry_m;
    if (!g || g->numBatches_m == 0) return;
    switch (type) {
    case CSFXDEBRISBASE_QUAD: WriteShape(g->batch_m[0], kQuad, 4); break;
    case CSFXDEBRISBASE_QUAD_SMALL: WriteShape(g->batch_m[0], kQuadSmall, 4); break;
    case CSFXDEBRISBASE_TRI_THIN: WriteShape(g->batch_m[0], kTriThin, 3); break;
    default: break;
    }
}

CSfxDebrisBase::~CSfxDebrisBase() {
    // The modifiable view goes first, since it was made from the renderer model deleted after it.
    delete m_pModifiableModel;
    if (m_pRendererModel) deleteModel(m_pRendererModel);
}

// Angles are in degrees. The rows hold X turn times Y turn times Z turn, so with fAx = 90 alone
// row 1 becomes (0, 0, 1) and row 2 (0, -1, 0). Row 3 is reset to the origin, so a caller has to
// write the position afterwards, as spawnDebris does.
void CSfxDebris::SetSpinMatrix(MAm4* pM, float fAx, float fAy, float fAz) {
    const float k = 0.01745329f;
    const float cx = std::cos(fAx * k), sx = std::sin(fAx * k);
    const float cy = std::cos(fAy * k), sy = std::sin(fAy * k);
    const float cz = std::cos(fAz * k), sz = std::sin(fAz * k);
    const float rx[3][3] = {{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}};
    const float ry[3][3] = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
    const float rz[3][3] = {{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}};
    float xy[3][3] = {}, xyz[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int n = 0; n < 3; ++n) xy[i][j] += rx[i][n] * ry[n][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int n = 0; n < 3; ++n) xyz[i][j] += xy[i][n] * rz[n][j];
    for (int i = 0; i < 3; ++i) (*pM)[i] = MAv4(xyz[i][0], xyz[i][1], xyz[i][2], 0.0f);
    (*pM)[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
}

CSfxDebris::CSfxDebris(SCompiledTsdHeader* tsc, const tCSfxDebrisMaterials* pMaterials) {
    static const float kAngles[NUM_SPIN_STEPS][3] = {{-5.0f, 7.7f, 2.3f},  {1.1f, -4.3f, 7.0f}, {4.4f, 8.4f, -2.3f},
                                                     {-7.3f, 4.5f, 3.8f},  {6.4f, 4.0f, -4.3f}, {5.3f, -5.5f, -6.8f}};
    for (int i = 0; i < NUM_SPIN_STEPS; ++i) SetSpinMatrix(&m_SpinMatrixTable[i], kAngles[i][0], kAngles[i][1], kAngles[i][2]);
    for (int kind = 0; kind < CSFXDEBRIS_FRAGMENT_LAST; ++kind) {
        // Paint kinds 0 to 12 become panel squares, kind 13 the sliver and kind 14 the small
        // square. The kind is also the index into the material table and m_DebrisBase.
        const int shape = kind < CSFXDEBRIS_PAINT_LAST        ? CSFXDEBRISBASE_QUAD
                          : kind == CSFXDEBRIS_FRAGMENT_BIG ? CSFXDEBRISBASE_TRI_THIN
                                                            : CSFXDEBRISBASE_QUAD_SMALL;
        m_DebrisBase[kind] = new CSfxDebrisBase(tsc, pMaterials ? pMaterials->DebrisMaterial[kind] : 0, shape);
    }
    for (tCSfxDebrisInstance& p : m_DebrisInstance) {
        p.matrix.setId();
        p.velocity = MAv3(0.0f, 0.0f, 0.0f);
        p.life = -1;
        p.scale = 1.0f;
        p.spinIndex = 0;
        p.debrisType = 0;
    }
}

CSfxDebris::~CSfxDebris() {
    for (CSfxDebrisBase*& b : m_DebrisBase) {
        delete b;
        b = nullptr;
    }
}

void CSfxDebris::Reset() {
    // Marking the slots free is enough, because spawnDebris rewrites every field. The tag cursor
    // and cvRandomCounter carry on from where they were.
    for (tCSfxDebrisInstance& p : m_DebrisInstance) p.life = -1;
    m_DebrisInstanceFreeIndex = 0;
}

// Callers pass 0-5; anything else wraps rather than reading past the table.
const MAm4& CSfxDebris::GetSpinMatrix(int i) const { return m_SpinMatrixTable[(i % 6 + 6) % 6]; }

int CSfxDebris::Smash(const MAv3* pPosition, const MAv3* pVelocity, float fForce, const tCSfxDebrisCode* pCode) {
    if (pPosition) SfxLogEffect("debris", pPosition->x(), pPosition->y(), pPosition->z());
    // Force 0.5 gives 21 + 6 = 27 pieces at speed 0.007. Force 0 still gives six, which have no
    // velocity and just drop.
    return spawnDebris(pPosition, pVelocity, fForce * 0.014f, static_cast<int>(fForce * 42.0f) + 6, pCode, true);
}

int CSfxDebris::Spin(const MAv3* pPosition, const MAv3* pVelocity, const tCSfxDebrisCode* pCode) {
    // Each piece a spinning car sheds is a start of its own: it flies off alone.
    if (pPosition) SfxLogEffect("spin debris", pPosition->x(), pPosition->y(), pPosition->z());
    // The 0.1 is multiplied by 5 in spawnDebris, so the piece leaves at half of pVelocity, with no
    // spray added.
    return spawnDebris(pPosition, pVelocity, 0.1f, 1, pCode, false);
}

int CSfxDebris::Explode(const MAv3* pPosition, const MAv3* pVelocity, int iCount, const tCSfxDebrisCode* pCode) {
    return spawnDebris(pPosition, pVelocity, 0.015f, iCount, pCode, true);
}

int CSfxDebris::spawnDebris(const MAv3* pPosition, const MAv3* pVelocity, float fSpeed, int iCount,
                            const tCSfxDebrisCode* pCode, bool bSpray) {
    for (int n = 0; n < iCount; ++n) {
        // The slot is taken even if its piece is still flying. A count above NUM_PIECES would
        // overwrite the call's own first pieces.
        if (m_DebrisInstanceFreeIndex >= NUM_PIECES) m_DebrisInstanceFreeIndex = 0;
        tCSfxDebrisInstance& p = m_DebrisInstance[m_DebrisInstanceFreeIndex++];
        // The mask leaves 0 to 4095, which the factor maps to 0 to about 359.9 degrees.
        const float ax = static_cast<float>(SfxRand() & 0xfff) * 0.08788767f;
        const float ay = static_cast<float>(SfxRand() & 0xfff) * 0.08788767f;
        const float az = static_cast<float>(SfxRand() & 0xfff) * 0.08788767f;
        SetSpinMatrix(&p.matrix, ax, ay, az);
        p.matrix[3] = MAv4((*pPosition)[0], (*pPosition)[1], (*pPosition)[2], 1.0f);
        MAv3 v = *pVelocity;
        if (bSpray) {
            const float rx = static_cast<float>(SfxRand() & 0xfff) * 0.0004151404f;
            const float ry = static_cast<float>(SfxRand() & 0xfff) * 0.0002197802f;
            const float rz = static_cast<float>(SfxRand() & 0xfff) * 0.0004151404f;
            // The spray adds -0.85 to 0.85 sideways and 0.7 to 1.6 upwards. It goes in before the
            // scaling below, so it grows with fSpeed as the car's own velocity does.
            v = MAv3(v[0] - 0.85f + rx, v[1] + 0.7f + ry, v[2] - 0.85f + rz);
        }
        const float k = fSpeed * 5.0f;
        p.velocity = MAv3(v[0] * k, v[1] * k, v[2] * k);
        // The counter just counts up, so spin steps cycle by 6 and scales by 4, and the pairing
        // repeats after 12 pieces. At counter 5 a piece gets spin step 5 and scale 0.65.
        p.spinIndex = static_cast<u8>(cvRandomCounter % NUM_SPIN_STEPS);
        // A code of no tags (never in the table) throws small fragments rather than reading past it.
        if (pCode && pCode->nTags) {
            // The cursor is shared by codes of different lengths, so it can arrive past the end of
            // this one. Left at 3 by a four-tag row, it restarts at 0 for a three-tag row.
            if (currentDebrisTag >= pCode->nTags) currentDebrisTag = 0;
            const u8 tag = pCode->tag[currentDebrisTag < 4 ? currentDebrisTag : 3];
            // The tag later indexes m_DebrisBase, so a value outside the known kinds falls back to
            // the small fragment.
            p.debrisType = tag < CSFXDEBRIS_FRAGMENT_LAST ? tag : static_cast<u8>(CSFXDEBRIS_FRAGMENT_SMALL);
            ++currentDebrisTag;
        } else {
            p.debrisType = static_cast<u8>(CSFXDEBRIS_FRAGMENT_SMALL);
        }
        static const float kScales[4] = {1.8f, 0.65f, 1.0f, 1.4f};
        p.scale = kScales[cvRandomCounter & 3];
        ++cvRandomCounter;
        // This is a state and not a countdown: Update never lowers it, and a piece ends only on
        // landing slowly, on Reset or when its slot is reused.
        p.life = 2;
    }
    return iCount;
}

float SfxGroundHeight(TCworldGrid* pGrid, float fX, float fZ) {
    if (!pGrid) return kSfxNoGround;
    TCface* pFace = nullptr;
    if (tcQueryFace(pGrid, fX, fZ, &pFace) != 0 || !pFace) return kSfxNoGround;
    const float* e = pFace->equation;
    if (e[1] == 0.0f) return kSfxNoGround;
    // Solves the face's plane a x + b y + c z + d = 0 for y. With (0, 2, 0, -6) the height is 3
    // everywhere on the face.
    return -(e[0] * fX + e[2] * fZ + e[3]) / e[1];
}

// Where there is no ground the piece falls on.
float CSfxDebris::GetHeightOfGround(float fX, float fZ) const { return SfxGroundHeight(cvhTerrainGrid, fX, fZ); }

void CSfxDebris::Update() {
    for (tCSfxDebrisInstance& piece : m_DebrisInstance) {
        if (piece.life <= 0) continue;
        const MAv4 at = piece.matrix[3];
        MAv3 p(at[0] + piece.velocity[0], at[1] + piece.velocity[1], at[2] + piece.velocity[2]);
        // Looked up under the new position, not the old one. Without ground the height is near
        // -999999, so the piece goes on falling.
        const float g = GetHeightOfGround(p[0], p[2]) + kGroundLift;
        if (p[1] <= g) {
            // Any vertical speed above -0.0175 ends the piece, and that includes an upward one, so
            // a piece that starts below the ground and rises is removed at once.
            if (piece.velocity[1] > kRestSpeed) {
                piece.life = -1;
                continue;
            }
            p[1] = g;
            // Landing at -0.1 sends it back up at 0.055. Gravity is skipped on this update, and x
            // and z speeds are kept, so there is no friction.
            piece.velocity[1] *= kBounce;
        } else {
            piece.velocity[1] -= kGravity;
        }
        // The spin step turns the piece in its own frame: new row i = sum over j of S[i][j] row j.
        const MAm4& s = m_SpinMatrixTable[piece.spinIndex];
        // The old rows are copied first because the loop overwrites the matrix while later rows
        // still need them.
        const MAv4 r0 = Row(piece.matrix, 0), r1 = Row(piece.matrix, 1), r2 = Row(piece.matrix, 2);
        for (int i = 0; i < 3; ++i) {
            const MAv4 si = s[i];
            piece.matrix[i] = MAv4(si[0] * r0[0] + si[1] * r1[0] + si[2] * r2[0], si[0] * r0[1] + si[1] * r1[1] + si[2] * r2[1],
                                   si[0] * r0[2] + si[1] * r1[2] + si[2] * r2[2], 0.0f);
        }
        piece.matrix[3] = MAv4(p[0], p[1], p[2], 1.0f);
    }
}

void CSfxDebris::Render() {
    for (tCSfxDebrisInstance& piece : m_DebrisInstance) {
        if (piece.life == -1) continue;
        CSfxDebrisBase* pBase = m_DebrisBase[piece.debrisType];
        // A piece whose model is missing stays in the pool and keeps moving, but is not drawn.
        if (!pBase || !pBase->m_pRendererModel) continue;
        const MAv4 scale(piece.scale, piece.scale, piece.scale, 0.0f);
        const NormalInstanceData data{&piece.matrix, &scale, 0.0f, 1};
        addNormalInstance_renderer(pBase->m_pRendererModel, &data);
    }
}
