// TEMPORARY: see SfxServices.h.
#include "Sfx/SfxServices.h"

CSfxWater gSfxWater;

void CSfxWater::SetModels(int iTopHiLod, int iBottomHiLod, int iTopMidLod, int iBottomMidLod) {
    m_iWaterTopHiLodModelNumber = iTopHiLod;
    m_iWaterBottomHiLodModelNumber = iBottomHiLod;
    m_iWaterTopMidLodModelNumber = iTopMidLod;
    m_iWaterBottomMidLodModelNumber = iBottomMidLod;
}

#include <cmath>

CSfxDebris gSfxDebris;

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

// Rx(ax) . Ry(ay) . Rz(az) in the row-vector convention (a point turns about x, then y, then z),
// angles in degrees.
MAm4 SpinStep(float ax, float ay, float az) {
    const float k = 0.01745329f;
    const float cx = std::cos(ax * k), sx = std::sin(ax * k);
    const float cy = std::cos(ay * k), sy = std::sin(ay * k);
    const float cz = std::cos(az * k), sz = std::sin(az * k);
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
    MAm4 m = MAm4::CreateIdentity();
    for (int i = 0; i < 3; ++i) m[i] = MAv4(xyz[i][0], xyz[i][1], xyz[i][2], 0.0f);
    return m;
}

} // namespace

CSfxDebris::CSfxDebris() {
    static const float kAngles[6][3] = {{-5.0f, 7.7f, 2.3f},  {1.1f, -4.3f, 7.0f}, {4.4f, 8.4f, -2.3f},
                                        {-7.3f, 4.5f, 3.8f},  {6.4f, 4.0f, -4.3f}, {5.3f, -5.5f, -6.8f}};
    for (int i = 0; i < 6; ++i) m_SpinMatrixTable[i] = SpinStep(kAngles[i][0], kAngles[i][1], kAngles[i][2]);
}

// Callers pass 0-5; anything else wraps rather than reading past the table.
const MAm4& CSfxDebris::GetSpinMatrix(int i) const { return m_SpinMatrixTable[(i % 6 + 6) % 6]; }

int CSfxDebris::Spin(const MAv3* pPosition, const MAv3* pVelocity, const tCSfxDebrisCode* pCode) {
    ++m_uSpins;
    m_vLastPosition = *pPosition;
    m_vLastVelocity = *pVelocity;
    m_pLastCode = pCode;
    return 1;
}

int CSfxDebris::Smash(const MAv3* pPosition, const MAv3* pVelocity, float fAmount, const tCSfxDebrisCode* pCode) {
    ++m_uSmashes;
    m_vLastPosition = *pPosition;
    m_vLastVelocity = *pVelocity;
    m_fLastAmount = fAmount;
    m_pLastCode = pCode;
    return static_cast<int>(fAmount * 42.0f) + 6;
}

void ResetSfxRecords() {
    gSfxDebris.m_uSpins = gSfxDebris.m_uSmashes = 0;
    gSfxDebris.m_pLastCode = nullptr;
    gSfxExplosion.m_uBursts = 0;
    gSfxExplosion.m_eType = CSFXEXPLOSION_NORMAL;
}

#include "System/IStream.h"

CSfxExplosion gSfxExplosion;

bool CSfxRocketSmokeTrail::onReadSnapshot(IStream* pStream) {
    s32 flags[2];
    if (!pStream || pStream->Read(flags, sizeof flags) != sizeof flags) return false;
    m_bEmitterIsEmitting = flags[0];
    m_bEmitterIsMoving = flags[1];
    return true;
}

bool CSfxRocketSmokeTrail::onWriteSnapshot(IStream* pStream) {
    const s32 flags[2] = {m_bEmitterIsEmitting, m_bEmitterIsMoving};
    return pStream && pStream->Write(flags, sizeof flags) == sizeof flags;
}

CSfxFenceFire::CSfxFenceFire(SCompiledTsdHeader* tsc, const Vector3_32* a, const Vector3_32* b) : m_pTsc(tsc) {
    for (int k = 0; k < NUM_LINES; ++k) {
        m_vStart[k] = a[k];
        m_vEnd[k] = b[k];
    }
}

void CSfxFenceFire::Update(const Vector3_32* a, const Vector3_32* b) {
    for (int k = 0; k < NUM_LINES; ++k) {
        m_vStart[k] = a[k];
        m_vEnd[k] = b[k];
    }
    CSfxEffect::Update();
}
