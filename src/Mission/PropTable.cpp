#include "Mission/PropTable.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "Renderer/RelocationClaims.h"
#include "System/Heap/Heap.h"
#include "System/Heap/Relocated.h"

namespace {

char gs_szPropError[160] = "";

BOOL Refuse(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(gs_szPropError, sizeof gs_szPropError, pszFormat, args);
    va_end(args);
    return 0;
}

constexpr u32 kMaxPartDepth = 256;
// Smallest bytes each kind of sub-block needs for its header.
constexpr u32 kTscHeader = sizeof(SCompiledTsdHeader), kCollisionHeader = sizeof(MMmodelList),
              kShadowHeader = kShadowFileHeader, kGeometryHeader = 8, kRenderModTable = 4;

// The check pass: walks the table with stored offsets only, and claims every word of every
// record and the first word of every sub-block it meets, so that nothing is named twice and no
// record overlaps another. The resolve pass then gives each sub-block only the bytes up to the
// next claimed word: relocating a sub-block can never rewrite a record or another block.
class CPropTableCheck {
public:
    CPropTableCheck(const unsigned char* pTable, u32 uBytes, CRelocationClaims& claims) : m_pTable(pTable), m_uBytes(uBytes), m_claims(claims) {}

    BOOL CheckTable() {
        s32 nProps = Word<s32>(12);
        if (nProps < 0 || PROPTABLE_HEADER + 4ull * static_cast<u32>(nProps) > m_uBytes)
            return Refuse("%d prop slots run past the block", nProps);
        m_uHeaderEnd = PROPTABLE_HEADER + 4u * static_cast<u32>(nProps);
        u32 uTsc = Word<u32>(8);
        if (uTsc && !Block(uTsc, kTscHeader, "the shared texture set")) return 0;
        for (s32 i = 0; i < nProps; ++i) {
            u32 o = Word<u32>(PROPTABLE_HEADER + 4u * i);
            if (o && !CheckProp(o, i, uTsc != 0)) return 0;
        }
        return 1;
    }

private:
    template <class T> T Word(u64 at) const {
        T v;
        std::memcpy(&v, m_pTable + at, sizeof v);
        return v;
    }

    // A record or sub-block of at least uSize bytes at uAt, past the table's header, inside the
    // block and not met before, on the boundary its contents are read on in place: 16 bytes for
    // the records holding matrices (the prop and the panel, whose 4 x 4 matrices are loaded as
    // quadwords, which fault off a 16-byte boundary) and for texture sets, collision blocks and
    // geometry (their own relocators' alignment), 4 for part records, shadow blocks and render
    // modifiers (32-bit words). The boundary is the address's, wherever the table itself lies. A
    // record claims all its words, a sub-block its first.
    BOOL Block(u64 uAt, u32 uSize, const char* pszWhat, u32 uAlign = 16, bool bRecord = false) {
        if ((reinterpret_cast<uintptr_t>(m_pTable) + uAt) % uAlign || uAt < m_uHeaderEnd || uAt + uSize > m_uBytes)
            return Refuse("%s at table offset %llu lies outside its block", pszWhat, static_cast<unsigned long long>(uAt));
        for (u64 w = uAt; w < uAt + (bRecord ? uSize : 4); w += 4)
            if (m_claims.IsClaimed(w))
                return Refuse("%s at table offset %llu is named twice or overlaps another", pszWhat, static_cast<unsigned long long>(uAt));
        m_claims.Claim(uAt, bRecord ? uSize : 4);
        return 1;
    }
    BOOL Record(u64 uAt, u32 uSize, const char* pszWhat, u32 uAlign = 16) { return Block(uAt, uSize, pszWhat, uAlign, true); }
    // An offset from the prop record (0 = none).
    BOOL Optional(u64 uProp, u32 uOffset, u32 uSize, const char* pszWhat, u32 uAlign = 16) {
        return !uOffset || Block(uProp + uOffset, uSize, pszWhat, uAlign);
    }

    BOOL CheckProp(u32 o, s32 i, bool bShared) {
        if (!Record(o, sizeof(_tagPROP), "a prop record")) return 0;
        if (!bShared && !Optional(o, Word<u32>(o + 48), kTscHeader, "a prop's texture set")) return 0;
        if (!Optional(o, Word<u32>(o + 52), kCollisionHeader, "a prop's collision block") ||
            !Optional(o, Word<u32>(o + 60), kShadowHeader, "a prop's shadow block", 4) ||
            (Word<u32>(o + 144) &&
             !Block(o + static_cast<u64>(Word<u32>(o + 144)), kRenderModTable, "a prop's render modifiers", 4)))
            return 0;
        m_bTextures = bShared || Word<u32>(o + 48) != 0;
        u32 uParts = Word<u32>(o + 56);
        return !uParts || CheckPart(o, o + static_cast<u64>(uParts), 0);
    }

    BOOL CheckPart(u64 uProp, u64 uPart, u32 uDepth) {
        // Siblings iteratively, children by recursion with a bounded depth.
        for (; uPart; ) {
            if (uDepth >= kMaxPartDepth) return Refuse("a part tree is deeper than %u", kMaxPartDepth);
            if (!Record(uPart, sizeof(_tagPART), "a part record", 4)) return 0;
            u32 uParent = Word<u32>(uPart + 12);
            if (uParent && ((uProp + uParent) % 4 || uProp + uParent + sizeof(_tagPART) > m_uBytes))
                return Refuse("a part's parent lies outside its block");
            s32 type = Word<s32>(uPart);
            u32 uData = Word<u32>(uPart + 16);
            if (uData && (type == Part_Panel || type == Part_Fragment)) {
                u64 uPanel = uProp + uData;
                if (!Record(uPanel, sizeof(_tagPART_PANEL), "a panel record")) return 0;
                u32 uGeometry = Word<u32>(uPanel + 4);
                // Geometry takes each material from the prop's texture set by its index modulo the
                // set's material count: without a set there is nothing to take it from (nor to
                // divide by).
                if (uGeometry && !m_bTextures) return Refuse("a panel has geometry but its prop has no texture set");
                if (!Optional(uProp, uGeometry, kGeometryHeader, "a panel's geometry") ||
                    !Optional(uProp, Word<u32>(uPanel + 8), kCollisionHeader, "a panel's collision block") ||
                    !Optional(uProp, Word<u32>(uPanel + 176), kShadowHeader, "a panel's shadow block", 4))
                    return 0;
            }
            // Other parts' data is only rebased, never read: it is not checked.
            u32 uChild = Word<u32>(uPart + 4);
            if (uChild && !CheckPart(uProp, uProp + uChild, uDepth + 1)) return 0;
            u32 uSibling = Word<u32>(uPart + 8);
            uPart = uSibling ? uProp + uSibling : 0;
        }
        return 1;
    }

    const unsigned char* m_pTable;
    u32 m_uBytes;
    CRelocationClaims& m_claims;
    u32 m_uHeaderEnd = PROPTABLE_HEADER;
    bool m_bTextures = false;
};

unsigned char* At(void* pBase, u32 uOffset) { return static_cast<unsigned char*>(pBase) + uOffset; }

// The relocation pass, after the check: every offset below is known to fit.
class CPropTableResolve {
public:
    CPropTableResolve(unsigned char* pTable, u32 uBytes, const CRelocationClaims& claims) : m_pTable(pTable), m_uBytes(uBytes), m_claims(claims) {}

    u32 Left(const void* p) const { return m_uBytes - Offset(p); }
    // A sub-block's bytes: up to the next record or sub-block the check pass claimed.
    u32 Room(const void* p) const { return static_cast<u32>(m_claims.NextClaimed(Offset(p) + 4ull, m_uBytes)) - Offset(p); }

    BOOL Textures(u32 uOffset, void* pBase, hw::GPtr<SCompiledTsdHeader>& out) {
        auto* h = reinterpret_cast<SCompiledTsdHeader*>(At(pBase, uOffset));
        if (reinterpret_cast<uintptr_t>(h) % 16 != 0) return Refuse("a texture set is not 16-byte aligned");
        SCompiledTsdHeader* r = resolvePointers(h, Room(h));
        if (!r) return Refuse("a texture set is refused: %s", tscLastError());
        out = r;
        return 1;
    }

    BOOL Collision(hw::GPtr<PHcollisionModel>& field, void* pBase) {
        u32 uOffset = field.guest();
        if (!uOffset) return 1;
        char* p = reinterpret_cast<char*>(At(pBase, uOffset));
        if (reinterpret_cast<uintptr_t>(p) % 16 != 0) return Refuse("a collision block is not 16-byte aligned");
        MMmodelList* pList = nullptr;
        unsigned r = mmResolveModelsSized(p, Room(p), &pList);
        if (!pList || mmModelsCount(pList) < 1) return Refuse("a collision block is refused: %s", pList ? "it holds no model" : mmErrorString(r));
        field = mmGetModel(pList, 0);
        return 1;
    }

    BOOL Shadow(hw::GPtr<ShadowModel>& field, void* pBase) {
        u32 uOffset = field.guest();
        if (!uOffset) return 1;
        auto* f = reinterpret_cast<ShadowFile*>(At(pBase, uOffset));
        if (reinterpret_cast<uintptr_t>(f) % 4 != 0) return Refuse("a shadow block is not 4-byte aligned");
        if (!resolvePointers(f, Room(f))) return Refuse("a shadow block is refused: %s", shadowLastError());
        field = hw::ToHost<ShadowModel>(f->model);
        return 1;
    }

    BOOL Part(_tagPART* pPart, _tagPROP* pProp) {
        for (; pPart; pPart = pPart->pSibling.get()) {
            // A link rebased onto the prop must still land on a whole, aligned record.
            if (reinterpret_cast<uintptr_t>(pPart) % 4 != 0) return Refuse("a part is not 4-byte aligned");
            auto rebase = [pProp](auto& field) {
                if (field.guest()) field = std::remove_reference_t<decltype(field)>::FromGuest(hw::ToGuest(pProp) + field.guest());
            };
            rebase(pPart->pChild);
            rebase(pPart->pSibling);
            rebase(pPart->pParent);
            rebase(pPart->pData);
            for (u32 uLink : {pPart->pChild.guest(), pPart->pSibling.guest(), pPart->pParent.guest()})
                if (uLink % 4 != 0) return Refuse("a part's link is not 4-byte aligned");
            if ((pPart->type == Part_Panel || pPart->type == Part_Fragment) && pPart->pData.guest()) {
                _tagPART_PANEL* pPanel = pPart->pData.get();
                if (!Collision(pPanel->pCollision, pProp) || !Shadow(pPanel->pShadowModel, pProp)) return 0;
                if (u32 uGeometry = pPanel->pRendererModel.guest()) {
                    auto* g = reinterpret_cast<ConvertedGeometry*>(At(pProp, uGeometry));
                    if (!resolvePointers(g, pProp->pTextures.get(), Room(g)))
                        return Refuse("a panel's geometry is refused: %s", geometryLastError());
                    pPanel->pRendererModel = g;
                }
            }
            if (!Part(pPart->pChild.get(), pProp)) return 0;
        }
        return 1;
    }

    BOOL Prop(_tagPROP* pProp, SCompiledTsdHeader* pShared) {
        if (pShared)
            pProp->pTextures = pShared;
        else if (u32 uOffset = pProp->pTextures.guest(); uOffset && !Textures(uOffset, pProp, pProp->pTextures))
            return 0;
        if (u32 uOffset = pProp->pRenderModTable.guest()) {
            if (uOffset >= Left(pProp) || uOffset % 4 != 0) return Refuse("a prop's render table lies outside the table");
            pProp->pRenderModTable = reinterpret_cast<u32*>(At(pProp, uOffset));
        }
        if (!Collision(pProp->pCollision, pProp) || !Shadow(pProp->pShadowModel, pProp)) return 0;
        if (u32 uOffset = pProp->pParts.guest()) {
            if (uOffset >= Left(pProp) || uOffset % 4 != 0) return Refuse("a prop's parts lie outside the table");
            pProp->pParts = reinterpret_cast<_tagPART*>(At(pProp, uOffset));
            if (!Part(pProp->pParts.get(), pProp)) return 0;
        }
        return 1;
    }

private:
    u32 Offset(const void* p) const { return static_cast<u32>(static_cast<const unsigned char*>(p) - m_pTable); }

    unsigned char* m_pTable;
    u32 m_uBytes;
    const CRelocationClaims& m_claims;
};

} // namespace

const char* PropTableLastError() { return gs_szPropError; }

namespace {
// The table's own words stay as stored (its ident and version included): it counts as relocated
// while it is listed among the blocks this program relocated itself, which no stored byte can
// claim. Relocated offsets are guest addresses, which no check of a table takes for offsets, so a
// relocated table that is no longer listed is refused rather than relocated twice.
bool IsResolved(const _tagPROPTABLE* pTable) {
    return pTable->ident == PROPTABLE_IDENT && pTable->iVersion == PROPTABLE_VERSION && RelocatedIsListed(pTable);
}
} // namespace

void PropTableForget(const _tagPROPTABLE* pTable, u32 uBytes) { RelocatedForget(pTable, uBytes > 0 ? uBytes : 1); }

BOOL PropTableResolve(_tagPROPTABLE* pTable, u32 uBytes, BOOL bGuessShadows) {
    gs_szPropError[0] = 0;
    if (!pTable || uBytes < PROPTABLE_HEADER) return Refuse("the prop table is shorter than its header");
    // Its words are read in place.
    if (reinterpret_cast<uintptr_t>(pTable) % 4) return Refuse("the prop table is not on a 4-byte boundary");
    if (IsResolved(pTable)) return 1;
    if (pTable->ident != PROPTABLE_IDENT) return Refuse("the prop table does not start with \"PROP\"");
    if (pTable->iVersion != PROPTABLE_VERSION)
        return Refuse("the prop table's version is %d, not 3", pTable->iVersion);

    auto* pBytes = reinterpret_cast<unsigned char*>(pTable);
    CRelocationClaims claims(uBytes);
    if (!claims.Ready()) return Refuse("no memory to check the prop table");
    BOOL bOk = CPropTableCheck(pBytes, uBytes, claims).CheckTable();
    if (!bOk) return 0;

    CPropTableResolve resolve(pBytes, uBytes, claims);
    SCompiledTsdHeader* pShared = nullptr;
    if (u32 uTsc = pTable->pTsc.guest()) {
        hw::GPtr<SCompiledTsdHeader> tsc;
        bOk = resolve.Textures(uTsc, pTable, tsc);
        pShared = tsc.get();
        if (bOk) pTable->pTsc = pShared;
    }
    for (s32 i = 0; bOk && i < pTable->nProps; ++i) {
        u32 o = pTable->pProps[i].guest();
        if (!o) continue;
        auto* pProp = reinterpret_cast<_tagPROP*>(pBytes + o);
        pTable->pProps[i] = pProp;
        bOk = resolve.Prop(pProp, pShared);
        if (bOk && bGuessShadows) GuessPropShadowSizes(pProp);
    }
    if (bOk) RelocatedList(pTable);
    return bOk;
}

int PropTableCount(const _tagPROPTABLE* pTable) {
    return pTable && IsResolved(pTable) ? pTable->nProps : 0;
}

_tagPROP* PropTableGetProp(const _tagPROPTABLE* pTable, int i) {
    if (i < 0 || i >= PropTableCount(pTable)) return nullptr;
    return pTable->pProps[i].get();
}

MAm4* GetPartTransform(_tagPART* pPart) {
    if (!pPart || (pPart->type != Part_Panel && pPart->type != Part_Fragment) || !pPart->pData.get()) return nullptr;
    return &pPart->pData->matTransform;
}

int GuessShadowSize(const ShadowModel* pModel, const ShadowInstanceData* pInstance) {
    static const float s_afDirections[10][3] = {
        {0.0f, 0.0f, 1.0f},           {0.0f, 1.0f, 0.0f},           {1.0f, 0.0f, 0.0f},
        {0.70711f, 0.70711f, 0.0f},   {0.70711f, 0.0f, 0.70711f},   {0.0f, 0.70711f, 0.70711f},
        {0.57735f, 0.57735f, 0.57735f}, {0.57735f, 0.57735f, -0.57735f}, {0.57735f, -0.57735f, 0.57735f},
        {-0.57735f, 0.57735f, 0.57735f}};
    int iMax = 0;
    for (const auto& d : s_afDirections) {
        int n = batchesRequired(pModel, pInstance, MAv4(d[0], d[1], d[2], 0.0f));
        if (n > iMax) iMax = n;
    }
    return iMax + 2;
}

void GuessPartShadowSizes(_tagPART* pPart) {
    // Siblings, then children, then the part itself; iterative over the sibling chain. A link off
    // a record's alignment ends the walk (relocation refuses such tables; this guards the rest).
    for (; pPart && reinterpret_cast<uintptr_t>(pPart) % 4 == 0; pPart = pPart->pSibling.get()) {
        GuessPartShadowSizes(pPart->pChild.get());
        _tagPART_PANEL* pPanel = (pPart->type == Part_Panel || pPart->type == Part_Fragment) ? pPart->pData.get() : nullptr;
        if (pPanel && pPanel->pShadowModel.get()) {
            ShadowInstanceData instance;
            instance.instanceToWorld.setId();
            instance.scale = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
            pPart->iShadowSizeGuess = GuessShadowSize(pPanel->pShadowModel.get(), &instance);
        } else {
            pPart->iShadowSizeGuess = -1;
        }
    }
}

void GuessPropShadowSizes(_tagPROP* pProp) {
    if (pProp) GuessPartShadowSizes(pProp->pParts.get());
}
