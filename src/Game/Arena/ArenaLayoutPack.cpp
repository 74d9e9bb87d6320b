/*
 * Turns the placed toy groups into a checksummed byte image and back. Writing walks the arena's
 * groups through their shared reader; reading either checks an image without side effects or
 * replaces the placed toys with its records. Bytes from outside enter the general buffer and are
 * verified there, then are copied to the play buffer as they stand, so the verification has to
 * come before the copy and the build. The last functions map the drive's car type to a vehicle and
 * back.
 */
#include "Game/Arena/ArenaLayoutPack.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Game/Arena/ArenaCars.h"
#include "Game/Arena/ArenaObjects.h"
#include "Game/Arena/ArenaUtils.h"

namespace {
CArenaLayoutPack s_layoutPack;

constexpr u8 kMagic[4] = {'J', 'R', 'A', 'L'};
enum { kTypeAt = 0, kPosAt = 16, kOrientAt = 32 };

// Reads little-endian whatever the host's byte order. The top byte is widened to unsigned first,
// so that a value of 128 or more is not shifted into an int's sign bit.
u32 Get32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
void Put32(u8* p, u32 v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<u8>(v >> (8 * k));
}
float GetF(const u8* p) { return std::bit_cast<float>(Get32(p)); }
void PutF(u8* p, float f) { Put32(p, std::bit_cast<u32>(f)); }

// With i equal to the group count this is the address just past the last record, where the
// checksum lies.
const u8* Record(const u8* pImage, unsigned i) { return pImage + CArenaLayoutPack::kHeaderSize + i * CArenaLayoutPack::kRecordSize; }

// The bounds are inclusive; a NaN or an infinity is never a place or a heading (the comparisons
// alone would let a NaN through). A negative heading is accepted: the groups wrap it.
bool RecordValuesValid(const SArenaLayoutRecord& r) {
    for (float f : {r.x, r.y, r.z, r.w, r.orientY})
        if (!std::isfinite(f)) return false;
    // The fourth lane w has no range of its own: being finite is enough.
    return r.type < SA_ETG__Final_Group_Variety && !(r.orientY > 1.0f) && r.x >= -300.0f && r.x <= 300.0f &&
           r.y >= -20.0f && r.y <= 100.0f && r.z >= -150.0f && r.z <= 150.0f;
}
} // namespace

CArenaLayoutPack* g_pArenaLayoutPack = &s_layoutPack;
int saArenaCarType = 0;
int MemcardVehicleId = -1;

unsigned saLayoutGroupCount(const u8* pImage) { return Get32(pImage + 4); }

SArenaLayoutRecord saLayoutRecord(const u8* pImage, unsigned i) {
    const u8* p = Record(pImage, i);
    SArenaLayoutRecord r;
    r.type = Get32(p + kTypeAt);
    r.x = GetF(p + kPosAt);
    r.y = GetF(p + kPosAt + 4);
    r.z = GetF(p + kPosAt + 8);
    r.w = GetF(p + kPosAt + 12);
    r.orientY = GetF(p + kOrientAt);
    return r;
}

// The order of the checks matters: the header must fit before its magic and count are read, and
// the exact size must match the count before a record is touched.
bool saVerifyLayoutImage(const u8* pImage, unsigned size) {
    if (size == 0 || size > CArenaLayoutPack::kMaxSize || !pImage) return false;
    if (size < CArenaLayoutPack::kHeaderSize || std::memcmp(pImage, kMagic, 4) != 0) return false;
    const unsigned n = saLayoutGroupCount(pImage);
    if (n == 0 || n > CArenaLayoutPack::kMaxGroups) return false;
    // One group takes 48 + 8 + 4 = 60 bytes, and 40 groups take 1932, which is exactly kMaxSize.
    if (size != n * CArenaLayoutPack::kRecordSize + CArenaLayoutPack::kHeaderSize + 4) return false;
    // The sum is unsigned and may wrap; objectsToBuffer adds up the same pieces from the same
    // seed, so the two must change together.
    u32 sum = CArenaLayoutPack::kChecksumSeed + saChecksumCount(pImage, CArenaLayoutPack::kHeaderSize);
    for (unsigned i = 0; i < n; ++i) {
        sum += saChecksumCount(Record(pImage, i), CArenaLayoutPack::kRecordSize);
        if (!RecordValuesValid(saLayoutRecord(pImage, i))) return false;
    }
    return Get32(Record(pImage, n)) == sum;
}

void CArenaLayoutPack::objectsToBuffer(EBuffer b) {
    // Without an arena open there are no placed toys to write: the buffer keeps its image.
    if (!g_pArenaObjects) return;
    CArenaObjects& objects = *g_pArenaObjects;
    const unsigned n = objects.GetGroupCount();
    u8* pImage = m_layoutBuffer[b];
    m_sizeofBuffer[b] = n * kRecordSize + kHeaderSize + 4;
    std::memcpy(pImage, kMagic, 4);
    Put32(pImage + 4, n);
    u32 sum = kChecksumSeed + saChecksumCount(pImage, kHeaderSize);
    // The groups come through the arena's one shared read cursor, so a walk already under way
    // elsewhere loses its place.
    objects.RewindReader();
    for (unsigned i = 0; i < n; ++i) {
        const CArenaActorGroup* g = objects.ReadNext();
        u8* p = const_cast<u8*>(Record(pImage, i));
        // The reserved bytes are written as zeros rather than left as the buffer's last image.
        std::memset(p, 0, kRecordSize);
        Put32(p + kTypeAt, static_cast<u32>(g->getToyGroupType()));
        const MAv3& pos = g->GetPosition();
        for (int k = 0; k < 4; ++k) PutF(p + kPosAt + 4 * k, pos[k]);
        PutF(p + kOrientAt, g->GetOrientY());
        sum += saChecksumCount(p, kRecordSize);
    }
    Put32(pImage + kHeaderSize + n * kRecordSize, sum);
}

bool CArenaLayoutPack::readLayout(EReadMode mode, EBuffer b) {
    const u8* pImage = m_layoutBuffer[b];
    if (mode == EReadMode_Verify) return saVerifyLayoutImage(pImage, m_sizeofBuffer[b]);
    // Refused before anything is deleted, so that a failed call leaves the placed toys standing.
    if (!g_pArenaObjects || m_sizeofBuffer[b] < kHeaderSize || m_sizeofBuffer[b] > kMaxSize) return false;
    CArenaObjects& objects = *g_pArenaObjects;
    objects.deleteAllToyGroups();
    // Callers verify first; the count is still held to the records the buffer can hold.
    const unsigned n = std::min(saLayoutGroupCount(pImage), (m_sizeofBuffer[b] - kHeaderSize) / kRecordSize);
    for (unsigned i = 0; i < n; ++i) {
        const SArenaLayoutRecord r = saLayoutRecord(pImage, i);
        if (r.type >= SA_ETG__Final_Group_Variety) continue;
        MAv3 pos(r.x, r.y, r.z);
        pos[3] = r.w;
        // A group beyond the arena's limits is left out.
        objects.createToyGroup(static_cast<SAETGtoyGroupTypeId>(r.type), pos, r.orientY, mode == EReadMode_Play ? 1u : 0u);
    }
    // True means that the build ran, even if single records were skipped or refused.
    return true;
}

bool CArenaLayoutPack::GeneralBufferToPlayBuffer() {
    const unsigned size = m_sizeofBuffer[EBuffer_General];
    // setBufferDataSize records a size unchecked, so it is held to the buffer here before the
    // copy.
    if (size > kMaxSize) {
        std::printf("CArenaLayoutPack: a layout of %u bytes is more than the %u a layout holds; none is played\n", size, kMaxSize);
        m_sizeofBuffer[EBuffer_Play] = 0;
        return false;
    }
    std::memcpy(m_layoutBuffer[EBuffer_Play], m_layoutBuffer[EBuffer_General], size);
    m_sizeofBuffer[EBuffer_Play] = size;
    return true;
}

// Refused input leaves the general buffer as it was. Input that fits but fails verification stays
// in it, and so does an empty one, which records size 0 and returns false.
bool CArenaLayoutPack::LoadGeneralBuffer(const u8* pBytes, unsigned size) {
    if (size > kMaxSize || (!pBytes && size)) return false;
    if (size) std::memcpy(m_layoutBuffer[EBuffer_General], pBytes, size);
    m_sizeofBuffer[EBuffer_General] = size;
    return VerifyGeneralBuffer();
}

u32 saArenaCarVehicle() {
    // An index outside the car table falls back to its first car.
    const int type = saArenaCarType >= 0 && saArenaCarType < SA_ECT__Final ? saArenaCarType : 0;
    return static_cast<u32>(saCars[type]);
}

bool saIsArenaCarVehicle(u32 vehicle) {
    // A larger number would turn negative in the cast to int, so it is ruled out first.
    return vehicle <= 0x7FFFFFFF && saGetCarTypeIdFromVEHICLEID(nullptr, static_cast<int>(vehicle));
}
