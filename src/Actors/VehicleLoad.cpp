#include "Actors/VehicleLoad.h"

#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Geometry.h"
#include "Renderer/RelocationClaims.h"
#include "Renderer/Shadow.h"
#include "System/BlockView.h"
#include "System/Heap/Heap.h"
#include "System/IStream.h"
#include "physics/model/mmMass.h"
#include "physics/model/mmModels.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

char gs_szVehicleError[160];

bool Refuse(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(gs_szVehicleError, sizeof gs_szVehicleError, fmt, args);
    va_end(args);
    return false;
}

bool PositiveNumber(float f) { return f > 0.0f && std::isfinite(f); }

bool UsableMass(float mass, const float moments[4])
{
    return PositiveNumber(mass) && PositiveNumber(moments[0]) && PositiveNumber(moments[1]) && PositiveNumber(moments[2]);
}

// One relocation of one body, in two passes. The survey walks the part tree by its stored
// offsets and claims the key words of every record (the offsets it relocates, the words it
// rewrites, a part's type) and the start of every sub-block (texture set, collision, geometry,
// shadow) before anything is written; the relocation then gives each sub-block only the bytes up
// to the next claimed word, so that relocating one can never rewrite a key word or another block,
// whatever the offsets say. Records may otherwise share bytes: what one writes over another's
// plain values (a float, a flag) leaves a strange car, never a read outside the block.
class CVehicleRelocation {
public:
    CVehicleRelocation(VEHICLE* v, u32 uSize)
        : m_view(v, uSize), m_pVehicle(v), m_records(uSize), m_starts(uSize), m_geometry(uSize), m_shadows(uSize),
          m_parts(uSize), m_panels(uSize), m_wheelRecords(uSize), m_relocated(uSize), m_weighed(uSize)
    {
    }

    bool Run();

private:
    bool Ready() const
    {
        return m_records.Ready() && m_starts.Ready() && m_geometry.Ready() && m_shadows.Ready() && m_parts.Ready() &&
               m_panels.Ready() && m_wheelRecords.Ready() && m_relocated.Ready() &&
               m_weighed.Ready();
    }
    // A record of uBytes at uOff, inside the body and word-aligned (records are read a word at a
    // time), whose key words (offsets from uOff) no other record claims.
    bool ClaimRecord(u32 uOff, u32 uBytes, std::initializer_list<u32> keys, const char* what);
    // A record whose mass and moments are to be weighed again: they are rewritten, so they are
    // claimed, unless another record holds one of those words (that record's value is kept, and
    // the part is weighed when its body is made instead).
    void ClaimWeighing(u32 uOff, u32 uMass, u32 uMoments)
    {
        const u32 words[4] = {uOff + uMass, uOff + uMoments, uOff + uMoments + 4, uOff + uMoments + 8};
        for (u32 w : words)
            if (m_records.IsClaimed(w))
                return;
        for (u32 w : words)
            m_records.Claim(w, 4);
        m_weighed.Claim(uOff, 4);
    }
    // Notes the words of a sub-block's start (those read before it is relocated).
    void NoteBlock(u32 uOff, u32 uBytes = 4);
    void NoteShadow(u32 uOff);
    // The bytes from uOff to the next record or sub-block.
    u32 Room(u32 uOff) const;
    // A sub-block must not start inside a record of the tree.
    bool SubBlockStart(u32 uOff, const char* what);
    bool Collision(hw::GPtr<PHcollisionModel>* pField, bool bRequired, const char* what);
    bool Geometry(hw::GPtr<ConvertedGeometry>* pField, const char* what);
    bool Shadow(hw::GPtr<ShadowModel>* pField, const char* what);
    // A part still to visit, with the part whose child or sibling it is.
    struct SPending {
        u32 uOff, uParent;
    };
    // Visits the tree depth first: the part, its child subtree, then its sibling chain.
    template <class Visit> bool WalkParts(Visit visit);
    bool SurveyPart(const SPending& at, SPending* pPending, u32& nPending);
    bool ParentLinks();
    bool RelocatePart(u32 uOff);
    // bFirst: the first part to name this record, which relocates it.
    bool Wheel(VEHICLE_PART* part, VEHICLE_WHEEL* w, bool bFirst);
    void Symmetry();

    BlockView m_view;
    VEHICLE* m_pVehicle;
    CRelocationClaims m_records, m_starts, m_geometry, m_shadows;
    // The first word of each part record walked, of each panel and wheel record surveyed, and of
    // each panel and wheel record relocated (a record two parts share is relocated once).
    CRelocationClaims m_parts, m_panels, m_wheelRecords, m_relocated;
    CRelocationClaims m_weighed; // records whose mass and moments are weighed again (rewritten)
    SCompiledTsdHeader* m_pTextures = nullptr;
    VEHICLE_WHEEL* m_wheels[kMaxVehicleWheels] = {};
    u32 m_nWheels = 0;
};

bool CVehicleRelocation::ClaimRecord(u32 uOff, u32 uBytes, std::initializer_list<u32> keys, const char* what)
{
    if (!m_view.Contains(uOff, uBytes) || uOff % 4 != 0)
        return Refuse("the %s at 0x%x lies outside the %u-byte body or is misaligned", what, uOff, m_view.Size());
    // A key word of two records would be relocated twice, or rewritten after it was checked: it
    // would then name a place outside the block.
    for (u32 k : keys)
        if (m_records.IsClaimed(uOff + k))
            return Refuse("the %s at 0x%x overlaps another record's offsets", what, uOff);
    for (u32 k : keys)
        m_records.Claim(uOff + k, 4);
    return true;
}

void CVehicleRelocation::NoteBlock(u32 uOff, u32 uBytes)
{
    for (u32 w = uOff & ~3u; uOff != 0 && w < uOff + uBytes && m_view.Contains(w, 4); w += 4)
        m_starts.Claim(w, 4); // a block shared by two owners is noted twice
}

void CVehicleRelocation::NoteShadow(u32 uOff)
{
    if (uOff == 0 || !m_view.Contains(uOff, 12))
        return;
    NoteBlock(uOff, 12);
    u32 uModel;
    std::memcpy(&uModel, m_view.Base() + uOff + 8, 4);
    if (static_cast<u64>(uOff) + uModel <= 0xFFFFFFFFull)
        NoteBlock(uOff + uModel);
}

u32 CVehicleRelocation::Room(u32 uOff) const
{
    const u64 uEnd = m_view.Size();
    const u64 uNext = std::min(m_records.NextClaimed(uOff + 4ull, uEnd), m_starts.NextClaimed(uOff + 4ull, uEnd));
    return static_cast<u32>(uNext - uOff);
}

bool CVehicleRelocation::SubBlockStart(u32 uOff, const char* what)
{
    if (uOff == 0 || uOff % 4 != 0 || !m_view.Contains(uOff, 4))
        return Refuse("the %s at 0x%x lies outside the body or is misaligned", what, uOff);
    if (m_records.IsClaimed(uOff))
        return Refuse("the %s at 0x%x starts inside a vehicle record", what, uOff);
    return true;
}

bool CVehicleRelocation::Collision(hw::GPtr<PHcollisionModel>* pField, bool bRequired, const char* what)
{
    const u32 uOff = pField->guest();
    if (uOff == 0) {
        if (bRequired)
            return Refuse("the %s has no collision block", what);
        return true;
    }
    if (!SubBlockStart(uOff, what) || !m_view.Contains(uOff, sizeof(MMmodelList)))
        return Refuse("the %s's collision block at 0x%x lies outside the body", what, uOff);
    MMmodelList* list = nullptr;
    const unsigned uResult = mmResolveModelsSized(reinterpret_cast<char*>(m_view.Base() + uOff), Room(uOff), &list);
    PHcollisionModel* model = list && mmModelsCount(list) > 0 ? mmGetModel(list, 0) : nullptr;
    if (model == nullptr || phCMGetCount(model) < 1)
        return Refuse("the %s's collision block at 0x%x does not resolve (%s)", what, uOff, mmErrorString(uResult));
    *pField = model;
    return true;
}

bool CVehicleRelocation::Geometry(hw::GPtr<ConvertedGeometry>* pField, const char* what)
{
    const u32 uOff = pField->guest();
    if (!SubBlockStart(uOff, what))
        return false;
    if (uOff % 16 != 0)
        return Refuse("the %s's geometry at 0x%x is not 16-byte aligned", what, uOff); // see the texture set
    auto* g = reinterpret_cast<ConvertedGeometry*>(m_view.Base() + uOff);
    // Geometry shared by two parts is relocated once.
    if (!m_geometry.IsClaimed(uOff)) {
        // The two would relocate each other's words twice, sending them outside the block.
        if (m_shadows.IsClaimed(uOff))
            return Refuse("the %s's geometry at 0x%x is also a shadow block", what, uOff);
        if (!resolvePointers(g, m_pTextures, Room(uOff)))
            return Refuse("the %s's geometry at 0x%x: %s", what, uOff, geometryLastError());
        m_geometry.Claim(uOff, 4);
    }
    *pField = g;
    return true;
}

bool CVehicleRelocation::Shadow(hw::GPtr<ShadowModel>* pField, const char* what)
{
    const u32 uOff = pField->guest();
    if (uOff == 0)
        return true;
    if (!SubBlockStart(uOff, what) || !m_view.Contains(uOff, 12))
        return Refuse("the %s's shadow block at 0x%x lies outside the body", what, uOff);
    const u64 uModel = static_cast<u64>(uOff) + *m_view.at<u32>(uOff + 8);
    if (uModel > 0xFFFFFFFFull || uModel % 4 != 0 || !m_view.Contains(static_cast<u32>(uModel), sizeof(ShadowModel)))
        return Refuse("the %s's shadow model lies outside the body", what);
    const u32 uAt = static_cast<u32>(uModel);
    if (m_records.IsClaimed(uAt))
        return Refuse("the %s's shadow model starts inside a vehicle record", what);
    auto* m = reinterpret_cast<ShadowModel*>(m_view.Base() + uAt);
    if (!m_shadows.IsClaimed(uAt)) {
        if (m_geometry.IsClaimed(uAt))
            return Refuse("the %s's shadow model is also a geometry block", what);
        if (!resolvePointers(m, Room(uAt)))
            return Refuse("the %s's shadow model: %s", what, shadowLastError());
        m_shadows.Claim(uAt, 4);
    }
    *pField = m;
    return true;
}

bool CVehicleRelocation::Wheel(VEHICLE_PART* part, VEHICLE_WHEEL* w, bool bFirst)
{
    if (part->max * part->max + part->min * part->min < 0.0002f) {
        part->max = kWheelMaxExtension;
        part->min = kWheelMaxExtension - kWheelCompressionRange;
    }
    if (!bFirst)
        return true;
    m_relocated.Claim(reinterpret_cast<u8*>(w) - m_view.Base(), 4);
    // The symmetry pass lines up the first 18 wheels; those after them are relocated alike.
    if (m_nWheels < kMaxVehicleWheels)
        m_wheels[m_nWheels++] = w;
    // A wheel without geometry or a collision model (its tyre) would be read from whatever the
    // block holds at its start, taken for a model: both are required.
    if (!Geometry(&w->model, "wheel") || !Collision(&w->collision, true, "wheel") || !Shadow(&w->shadow, "wheel"))
        return false;
    PHprimitive* tyre = phCMGetPrimitive(w->collision.get(), 0);
    const float r = phCMPrimitiveGetCylinderRadius(tyre);
    // The wheel's height would be no number, and with it the car's ground probes, whose grid
    // cells (a float made an int) would then index no table.
    if (!std::isfinite(r))
        return Refuse("a wheel's radius is not a number");
    w->transform[13] -= kWheelHeightBase - r;
    if (m_weighed.IsClaimed(reinterpret_cast<u8*>(w) - m_view.Base()))
        vehicleWeighLoosePart(w->mass, w->moments_of_inertia, w->collision.get());
    return true;
}

bool CVehicleRelocation::SurveyPart(const SPending& at, SPending* pPending, u32& nPending)
{
    const u32 uOff = at.uOff;
    // A part's type, links and data, and its kind (an engine point rewrites its parent's); a
    // wheel's travel limits too, which may be written.
    const auto* part = m_view.at<VEHICLE_PART>(uOff);
    const bool bWheel = part != nullptr && part->type == VPART_WHEEL;
    if (bWheel ? !ClaimRecord(uOff, sizeof(VEHICLE_PART), {0, 4, 8, 12, 16, 24, 28, 44}, "part")
               : !ClaimRecord(uOff, sizeof(VEHICLE_PART), {0, 4, 8, 12, 16, 44}, "part"))
        return false;
    m_parts.Claim(uOff, 4);
    const s32 type = part->type;
    const bool bPanel = type == VPART_PANEL || type == VPART_PANEL24;
    const u32 uData = part->data;
    if (uData == 0)
        return Refuse("the part at 0x%x has no data (\"part->data != 0\")", uOff);
    // Types 3 and 4 were pieces the game no longer builds; every other type that is neither a
    // panel nor a wheel is a point (ids outside 5..27 have no slot in the car's table).
    if (type == 3 || type == 4)
        return Refuse("the part at 0x%x has type %d (\"0\")", uOff, type);
    if (bPanel) {
        const auto* p = m_view.at<VEHICLE_PANEL>(uData);
        if (p == nullptr || !m_panels.IsClaimed(uData)) {
            if (!ClaimRecord(uData, sizeof(VEHICLE_PANEL),
                             {offsetof(VEHICLE_PANEL, model), offsetof(VEHICLE_PANEL, collision), offsetof(VEHICLE_PANEL, shadow)},
                             "panel record"))
                return false;
            if (!UsableMass(p->mass, p->moments_of_inertia))
                m_weighed.Claim(uData, 4);
            m_panels.Claim(uData, 4);
            p = m_view.at<VEHICLE_PANEL>(uData);
            if (!UsableMass(p->mass, p->moments_of_inertia))
                ClaimWeighing(uData, offsetof(VEHICLE_PANEL, mass), offsetof(VEHICLE_PANEL, moments_of_inertia));
            if (p->model.guest() == 0)
                return Refuse("the panel record at 0x%x has no geometry (\"panel->model != 0\")", uData);
            NoteBlock(p->model.guest());
            NoteBlock(p->collision.guest());
            NoteShadow(p->shadow.guest());
        }
    } else if (bWheel) {
        const auto* w = m_view.at<VEHICLE_WHEEL>(uData);
        if (w == nullptr || !m_wheelRecords.IsClaimed(uData)) {
            // Its position is rewritten (the height, and the symmetry pass) as well as its
            // offsets relocated.
            if (!ClaimRecord(uData, sizeof(VEHICLE_WHEEL),
                             {offsetof(VEHICLE_WHEEL, model), offsetof(VEHICLE_WHEEL, collision),
                              offsetof(VEHICLE_WHEEL, transform) + 12 * 4, offsetof(VEHICLE_WHEEL, transform) + 13 * 4,
                              offsetof(VEHICLE_WHEEL, transform) + 14 * 4, offsetof(VEHICLE_WHEEL, shadow)},
                             "wheel record"))
                return false;
            if (!UsableMass(w->mass, w->moments_of_inertia))
                m_weighed.Claim(uData, 4);
            m_wheelRecords.Claim(uData, 4);
            w = m_view.at<VEHICLE_WHEEL>(uData);
            if (!UsableMass(w->mass, w->moments_of_inertia))
                ClaimWeighing(uData, offsetof(VEHICLE_WHEEL, mass), offsetof(VEHICLE_WHEEL, moments_of_inertia));
            NoteBlock(w->model.guest());
            NoteBlock(w->collision.guest());
            NoteShadow(w->shadow.guest());
        }
    } else if (!ClaimRecord(uData, sizeof(VEHICLE_COSMETIC), {}, "point record")) {
        return false;
    }
    // The sibling chain is walked after the child subtree: pushed first, popped last.
    for (const SPending next : {SPending{part->sibling.guest(), at.uParent}, SPending{part->child.guest(), uOff}}) {
        const u32 uNext = next.uOff;
        if (uNext == 0)
            continue;
        if (!m_view.Contains(uNext, sizeof(VEHICLE_PART)) || uNext % 4 != 0)
            return Refuse("the part at 0x%x links to 0x%x, outside the body", uOff, uNext);
        // A second visit would walk the tree without end, or relocate the part's links twice.
        if (m_parts.IsClaimed(uNext))
            return Refuse("the part at 0x%x links back to a part already visited (0x%x)", uOff, uNext);
        pPending[nPending++] = next;
    }
    return true;
}

bool CVehicleRelocation::ParentLinks()
{
    // An engine point sets its parent record's kind word, so a parent link must name a part
    // record of the tree (which part is the file's business): naming any other word would let
    // that write land on an offset or inside another block.
    return WalkParts([this](const SPending& at, SPending* pPending, u32& nPending) {
        const auto* part = m_view.at<VEHICLE_PART>(at.uOff);
        const u32 uParent = part->parent.guest();
        if (uParent != 0 && !(uParent % 4 == 0 && m_view.Contains(uParent, sizeof(VEHICLE_PART)) && m_parts.IsClaimed(uParent)))
            return Refuse("the part at 0x%x names 0x%x as its parent, which is no part of the tree", at.uOff, uParent);
        for (u32 uNext : {part->sibling.guest(), part->child.guest()})
            if (uNext != 0)
                pPending[nPending++] = {uNext, 0};
        return true;
    });
}

bool CVehicleRelocation::RelocatePart(u32 uOff)
{
    auto* part = m_view.at<VEHICLE_PART>(uOff);
    const bool bPanel = part->type == VPART_PANEL || part->type == VPART_PANEL24, bWheel = part->type == VPART_WHEEL;
    const u32 uData = part->data;
    part->data = m_view.GuestOf(uData);
    // A record two parts share is relocated by the first; a wheel's travel is its part's own.
    const bool bFirst = !m_relocated.IsClaimed(uData);
    if (bPanel && bFirst) {
        m_relocated.Claim(uData, 4);
        auto* p = m_view.at<VEHICLE_PANEL>(uData);
        if (!Geometry(&p->model, "panel") || !Collision(&p->collision, false, "panel") || !Shadow(&p->shadow, "panel"))
            return false;
        if (m_weighed.IsClaimed(uData))
            vehicleWeighLoosePart(p->mass, p->moments_of_inertia, p->collision.get());
    }
    if (bWheel && !Wheel(part, m_view.at<VEHICLE_WHEEL>(uData), bFirst))
        return false;
    u32 uParent = part->parent.guest();
    if (uParent != 0)
        m_view.Relocate(&uParent, sizeof(VEHICLE_PART)); // checked by ParentLinks
    part->parent = hw::GPtr<VEHICLE_PART>::FromGuest(uParent);
    if (const u32 uChild = part->child.guest())
        part->child = m_view.at<VEHICLE_PART>(uChild);
    if (const u32 uSibling = part->sibling.guest())
        part->sibling = m_view.at<VEHICLE_PART>(uSibling);
    return true;
}

template <class Visit> bool CVehicleRelocation::WalkParts(Visit visit)
{
    // Each record is claimed once by the survey, so a tree that links back to a record is
    // refused and the walk always ends.
    const u32 uMax = m_view.Size() / sizeof(VEHICLE_PART) + 2;
    auto* pPending = static_cast<SPending*>(HeapAllocate(uMax * sizeof(SPending), 16, __LINE__, "Unspecified"));
    if (!pPending)
        return Refuse("no memory to walk the part tree");
    u32 nPending = 0;
    pPending[nPending++] = {m_pVehicle->parts.guest(), 0};
    bool bOk = true;
    while (bOk && nPending > 0) {
        const SPending at = pPending[--nPending];
        bOk = nPending + 2 <= uMax ? visit(at, pPending, nPending) : Refuse("the part tree is too deep");
    }
    HeapFree(pPending);
    return bOk;
}

void CVehicleRelocation::Symmetry()
{
    for (u32 i = 0; i < m_nWheels; ++i) {
        const float* pi = &m_wheels[i]->transform[12];
        for (u32 j = i; j < m_nWheels; ++j) {
            float* pj = &m_wheels[j]->transform[12];
            if (std::fabs(pj[0] + pi[0]) < 0.01f)
                pj[0] = -pi[0];
            if (std::fabs(pj[0] - pi[0]) < 0.01f)
                pj[0] = pi[0];
            if (std::fabs(pj[1] - pi[1]) < 0.01f)
                pj[1] = pi[1];
            if (std::fabs(pj[2] - pi[2]) < 0.01f)
                pj[2] = pi[2];
        }
    }
}

bool CVehicleRelocation::Run()
{
    if (!Ready())
        return Refuse("no memory to check the body");
    if (!m_view.Contains(0, sizeof(VEHICLE)))
        return Refuse("the %u-byte body is shorter than its 160-byte vehicle record", m_view.Size());
    if (!hw::InMainMemory(m_view.Base(), m_view.Size()))
        return Refuse("the body is not in main memory");
    for (u32 k : {offsetof(VEHICLE, textures), offsetof(VEHICLE, collision), offsetof(VEHICLE, parts), offsetof(VEHICLE, shadow)})
        m_records.Claim(k, 4);
    VEHICLE* v = m_pVehicle;
    if (v->parts.guest() == 0)
        return Refuse("the vehicle has no parts (\"vehicle->parts != 0\")");
    if (v->textures.guest() == 0)
        return Refuse("the vehicle has no texture set (\"vehicle->textures != 0\")");
    if (v->collision.guest() == 0)
        return Refuse("the vehicle has no collision block (\"vehicle->collision != 0\")");

    const u32 uTextures = v->textures.guest(), uRoot = v->parts.guest();
    NoteBlock(uTextures);
    NoteBlock(v->collision.guest());
    NoteShadow(v->shadow.guest());
    if (!WalkParts([this](const SPending& at, SPending* pPending, u32& nPending) { return SurveyPart(at, pPending, nPending); }) ||
        !ParentLinks())
        return false;

    // The texture set and the geometry hold the quadwords the GS chain sends, read from their
    // 16-byte-aligned addresses: a misaligned block would be read from before its start.
    if (!SubBlockStart(uTextures, "texture set") || uTextures % 16 != 0 || !m_view.Contains(uTextures, sizeof(SCompiledTsdHeader)))
        return Refuse("the texture set at 0x%x lies outside the body or is misaligned", uTextures);
    m_pTextures = resolvePointers(m_view.at<SCompiledTsdHeader>(uTextures), Room(uTextures));
    if (m_pTextures == nullptr)
        return Refuse("the texture set: %s", tscLastError());
    v->textures = m_pTextures;
    if (!Collision(&v->collision, true, "body"))
        return false;
    // The links are still the stored offsets here: no relocation can reach a record.
    if (!WalkParts([this](const SPending& at, SPending* pPending, u32& nPending) {
            const auto* part = m_view.at<VEHICLE_PART>(at.uOff);
            for (u32 uNext : {part->sibling.guest(), part->child.guest()})
                if (uNext != 0)
                    pPending[nPending++] = {uNext, 0};
            return RelocatePart(at.uOff);
        }))
        return false;
    v->parts = m_view.at<VEHICLE_PART>(uRoot);
    Symmetry();
    return Shadow(&v->shadow, "vehicle");
}

} // namespace

MAm4 VehicleMatrix(const float m[16])
{
    MAm4 r;
    std::memcpy(&r, m, 64);
    return r;
}

bool vehicleCheckHeader(const u8 header[16], u32 uFileLength, int* pVer, u32* pBodySize)
{
    gs_szVehicleError[0] = 0;
    int ver;
    if (std::memcmp(header, "VAN*", 4) == 0)
        ver = 0;
    else if (std::memcmp(header, "GUNV", 4) == 0)
        ver = 1;
    else
        return Refuse("the magic is not \"VAN*\" or \"GUNV\"");
    u32 uVersion, uSize;
    std::memcpy(&uVersion, header + 4, 4);
    std::memcpy(&uSize, header + 8, 4);
    if (uVersion != kVanVersion)
        return Refuse("version %u is not %u", uVersion, kVanVersion);
    if (uSize < sizeof(VEHICLE))
        return Refuse("the body of %u bytes is shorter than the vehicle record", uSize);
    // A body relocated where it lies would otherwise be rewritten past its block's end.
    if (uFileLength != 0 && (uFileLength < kVanHeaderBytes || uSize > uFileLength - kVanHeaderBytes))
        return Refuse("the body of %u bytes is larger than the file (%u bytes)", uSize, uFileLength);
    *pVer = ver;
    *pBodySize = uSize;
    return true;
}

bool vehicleResolvePointers(VEHICLE* vehicle, u32 uSize, int)
{
    gs_szVehicleError[0] = 0;
    if (vehicle == nullptr)
        return Refuse("no vehicle (\"vehicle != 0\")");
    CVehicleRelocation pass(vehicle, uSize);
    return pass.Run();
}

VEHICLE* vehicleLoadFromStream(IStream* pStream, int* pVer)
{
    gs_szVehicleError[0] = 0;
    u8 header[kVanHeaderBytes];
    if (pStream == nullptr)
        return Refuse("no file"), nullptr;
    if (pStream->Read(header, kVanHeaderBytes) != kVanHeaderBytes)
        return Refuse("the file is shorter than its 16-byte header"), nullptr;
    int ver = 0;
    u32 uSize = 0;
    // The body gets a block of its own size, so a file that ends before it is read as far as it
    // goes (the rest of the block zero) and checked like any other: what its records need and
    // the file lacks is refused by those checks.
    if (!vehicleCheckHeader(header, 0, &ver, &uSize))
        return nullptr;
    void* block = HeapAllocate(uSize, 16, __LINE__, "Unspecified");
    if (block == nullptr)
        return Refuse("no room for a body of %u bytes", uSize), nullptr;
    auto* v = static_cast<VEHICLE*>(block);
    const u32 uRead = std::min(pStream->Read(block, uSize), uSize);
    std::memset(static_cast<u8*>(block) + uRead, 0, uSize - uRead);
    if (!vehicleResolvePointers(v, uSize, ver)) {
        HeapFree(block);
        return nullptr;
    }
    if (pVer)
        *pVer = ver;
    return v;
}

void vehicleFree(VEHICLE* vehicle)
{
    if (vehicle == nullptr)
        return;
    releaseTsc(vehicle->textures.get());
    HeapFree(vehicle);
}

const char* vehicleLastError() { return gs_szVehicleError; }

// A part that breaks off becomes a body of its record's mass and diagonal tensor. Where those are
// not positive numbers (a writer that never set them stores zeros) the body would turn by no
// number from its first step and fall through the world: such a part is weighed from the solids
// of its own collision model instead, a missing mass at the density of water (at least the
// collision builder's least mass, 5 kg); solids without volume weigh as a ball of the model's
// bounding radius.
void vehicleWeighLoosePart(float& mass, float moments[4], PHcollisionModel* model)
{
    if (!model)
        return;
    if (!PositiveNumber(mass)) {
        float volume = 0.0f;
        for (int i = 0; i < phCMGetCount(model); ++i)
            if (!mmPrimitiveDisabled(phCMGetPrimitive(model, i)))
                volume += mmPrimitiveVolume(phCMGetPrimitive(model, i));
        mass = PositiveNumber(volume) ? std::clamp(volume * 1000.0f, 5.0f, 1.0e6f) : 5.0f;
    }
    if (PositiveNumber(moments[0]) && PositiveNumber(moments[1]) && PositiveNumber(moments[2]))
        return;
    // Past a thousand tonnes (no car part) the moments are taken as the thousand tonnes', which stay numbers.
    const float m = std::min(mass, 1.0e6f);
    MAv3 t;
    if (!mmModelMassTensor(model, m, &t)) {
        const float r = PositiveNumber(model->boundingRadius) ? std::clamp(model->boundingRadius, 0.05f, 100.0f) : 0.5f;
        t = MAv3(0.4f * m * r * r, 0.4f * m * r * r, 0.4f * m * r * r);
    }
    moments[0] = t[0], moments[1] = t[1], moments[2] = t[2];
}
