/*
 * Loads compiled texture sets, whose partition, texture, substance and material tables refer to
 * each other by offsets and indices, and turns those into pointers in place. Each resolve function
 * first checks the stored words through CTscBlock, then rewrites them, so refused data is left as
 * it was read. Tables are handled in the order partitions, textures, substances, materials, as
 * each one's indices are checked and resolved against the table before it. The same checks and
 * relocations serve a whole set and a table in its own file. A failure returns null and leaves its
 * reason in tscLastError().
 */
#include "Renderer/CompiledTextureSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "Renderer/RelocationClaims.h"
#include "Renderer/Substance.h"
#include "System/File.h"
#include "System/Heap/Heap.h"
#include "System/Heap/Relocated.h"

namespace {

// One buffer for all loads: the next resolve clears it, so the reason must be read before then.
char gs_szTscError[160] = "";

// The stored words of a set, read before anything is changed. Offsets are from the header.
class CTscBlock {
public:
    CTscBlock(const u8* pBase, u32 uLength) : m_pBase(pBase), m_uLength(uLength), m_Claims(uLength) {}
    bool Ready() const { return m_Claims.Ready(); }
    // Marks bytes as belonging to one record; callers take a false result as an overlap and refuse
    // the set.
    bool Claim(u64 uOffset, u64 uSize) { return m_Claims.Claim(uOffset, uSize); }

    // True when [uOffset, uOffset + uSize) lies in the block and uOffset is a multiple of uAlign.
    bool Fits(u64 uOffset, u64 uSize, u32 uAlign = 4) const {
        // The offset is tested before the subtraction, which therefore cannot wrap. In a block of
        // 100 bytes, offset 96 with size 8 fails because only 4 remain.
        return uOffset <= m_uLength && uSize <= m_uLength - uOffset && uOffset % uAlign == 0;
    }
    u32 U32(u32 uOffset) const {
        // Copied bytewise, so the offset need not be aligned. No range is tested here: Fits has to
        // pass first.
        u32 v;
        std::memcpy(&v, m_pBase + uOffset, 4);
        return v;
    }
    u64 U64(u32 uOffset) const {
        u64 v;
        std::memcpy(&v, m_pBase + uOffset, 8);
        return v;
    }
    u8 U8(u32 uOffset) const { return m_pBase[uOffset]; }
    u32 Length() const { return m_uLength; }

private:
    const u8* m_pBase;
    u32 m_uLength;
    CRelocationClaims m_Claims;
};

// Returns false so that a check can refuse and leave in one statement. Both arguments are widened
// to fit %llu, the only conversion the messages use.
bool Refuse(const char* pszFormat, u64 a = 0, u64 b = 0) {
    std::snprintf(gs_szTscError, sizeof gs_szTscError, pszFormat, static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return false;
}

// A table: a count word, then uEntryBytes per entry (after uSkip bytes).
bool CheckTable(CTscBlock& b, u32 uStart, u32 uEntryBytes, u32 uSkip, u32 uAlign, const char* pszName,
                u32& uCount) {
    // pszName is the complete message, not just a name.
    if (!b.Fits(uStart, 4 + uSkip, uAlign)) return Refuse(pszName), false;
    uCount = b.U32(uStart);
    // Widened before multiplying: 0x40000000 entries of 4 bytes would wrap to 0 in 32 bits and
    // seem to fit.
    if (!b.Fits(uStart + 4 + uSkip, static_cast<u64>(uCount) * uEntryBytes, 1))
        return Refuse("%llu entries run past the block", uCount), false;
    if (!b.Claim(uStart, 4 + uSkip + static_cast<u64>(uCount) * uEntryBytes))
        return Refuse("a table overlaps another record"), false;
    return true;
}

// Walks the clump entries and checks that each partition record is followed directly by its own
// clumps. uIndexInPartition counts within the current partition; when its clumps are used up, the
// next entry must open a new one.
bool CheckPartitions(CTscBlock& b, u32 uTsp, u32& uNumClumps) {
    if (!CheckTable(b, uTsp, 4, 0, 4, "the partition table lies outside the block", uNumClumps)) return false;
    u64 uPreviousClump = 0, uPartitionEnd = 0;
    u32 uIndexInPartition = 0, uPartitionClumps = 0;
    for (u32 i = 0; i < uNumClumps; ++i) {
        // Added in 64 bits, so a huge stored offset fails Fits instead of wrapping back into the
        // block.
        u64 uClump = static_cast<u64>(uTsp) + b.U32(uTsp + 4 + 4 * i);
        if (!b.Fits(uClump, kTextureClumpBytes)) return Refuse("clump %llu lies outside the block", i);
        // The word 12 bytes into a clump holds its partition's offset. Only that word is claimed,
        // as it is the one relocation rewrites in the clump.
        u64 uPartition = static_cast<u64>(uTsp) + b.U32(static_cast<u32>(uClump) + 12);
        if (!b.Claim(uClump + 12, 4)) return Refuse("clump %llu overlaps another record", i);
        // Clumps are listed in block order, each partition's clumps together and in their order,
        // so no record is relocated twice and a partition's bin is remapped once per clump.
        if (i > 0 && uIndexInPartition + 1 < uPartitionClumps) {
            // A following clump must lie right after the previous one and name the same partition:
            // for index 2 the clump has to start two clump sizes past the end of the partition
            // record.
            ++uIndexInPartition;
            if (uClump != uPreviousClump + kTextureClumpBytes || uPartition + kTexturePartitionBytes +
                                                                      kTextureClumpBytes * uIndexInPartition != uClump)
                return Refuse("clump %llu is not the next clump of its partition", i);
        } else {
            if (!b.Fits(uPartition, kTexturePartitionBytes))
                return Refuse("the partition of clump %llu lies outside the block", i);
            // The clump count; 0 is refused, since the entry being read is itself a clump of this
            // partition.
            uPartitionClumps = b.U32(static_cast<u32>(uPartition) + 16);
            if (uPartitionClumps == 0 ||
                !b.Fits(uPartition, kTexturePartitionBytes + static_cast<u64>(kTextureClumpBytes) * uPartitionClumps))
                return Refuse("the partition of clump %llu runs past the block", i);
            if (uPartition + kTexturePartitionBytes != uClump)
                return Refuse("clump %llu is not the first clump of its partition", i);
            if (!b.Claim(uPartition + 8, 4)) return Refuse("the partition of clump %llu overlaps another record", i);
            // Partitions must ascend without overlapping, which the end of the previous one is
            // kept for.
            if (i > 0 && uPartition < uPartitionEnd) return Refuse("the partition of clump %llu overlaps another", i);
            uIndexInPartition = 0;
            uPartitionEnd = uPartition + kTexturePartitionBytes + kTextureClumpBytes * uPartitionClumps;
        }
        uPreviousClump = uClump;
    }
    return true;
}

bool CheckTextures(CTscBlock& b, u32 uTst, u32 uNumClumps, u32& uNumTextures) {
    if (!CheckTable(b, uTst, kTextureBytes, 4, 8, "the texture table lies outside the block", uNumTextures))
        return false;
    for (u32 i = 0; i < uNumTextures; ++i) {
        // Entries start 8 bytes in: the count word and the 4 bytes skipped in CheckTable.
        u32 t = uTst + 8 + kTextureBytes * i;
        u64 tex0 = b.U64(t);
        u32 uRaw = b.U32(t + 8), uClump = b.U32(t + 12);
        // Relocation uses this number as an index into the clump table without another test.
        if (uClump >= uNumClumps) return Refuse("texture %llu names clump %llu, past the table", i, uClump);
        // TEX0 holds the base-2 logarithms of width and height, so 10 stands for 1024.
        if (((tex0 >> 26) & 0xF) > 10 || ((tex0 >> 30) & 0xF) > 10)
            return Refuse("texture %llu is larger than 1024 texels", i);
        // A zero offset means no texels and stays null after relocation.
        if (uRaw && !b.Fits(static_cast<u64>(uTst) + uRaw, textureDataBytes(tex0, b.U8(t + 22)), 16))
            return Refuse("the texels of texture %llu lie outside the block", i);
    }
    return true;
}

bool CheckReference(CTscBlock& b, u32 uTss, u32 uReference, u32 uNumTextures, u32 uSubstance, u64 uPacket,
                    u64 uPacketBytes) {
    // The texture field holds an index until it is relocated. All ones means no texture, and the
    // other words then go unchecked because ResolveReference leaves them alone.
    u32 uTexture = b.U32(uReference + 16);
    if (uTexture == 0xFFFFFFFFu) return true;
    if (uTexture >= uNumTextures) return Refuse("substance %llu names texture %llu, past the table", uSubstance, uTexture);
    // The patched word is in the packet, except for a reference that patches nothing.
    u64 uWord = static_cast<u64>(uTss) + b.U32(uReference + 8);
    // A reference whose first 8 bytes are zero patches nothing, but its address is relocated all
    // the same and so must still lie in the block.
    bool bPatches = b.U64(uReference) != 0;
    bool bInPacket = uWord >= uPacket && uWord + 8 <= uPacket + uPacketBytes && uWord % 8 == 0;
    if ((bPatches && !bInPacket) || (!bPatches && !b.Fits(uWord, 8, 8)) || b.U8(uReference + 12) > 63)
        return Refuse("a texture address of substance %llu lies outside its packet", uSubstance);
    return true;
}

bool CheckSubstances(CTscBlock& b, u32 uTss, u32 uNumTextures, u32& uNumSubstances) {
    if (!CheckTable(b, uTss, 4, 0, 4, "the substance table lies outside the block", uNumSubstances)) return false;
    u64 uEnd = 0;
    for (u32 i = 0; i < uNumSubstances; ++i) {
        u64 s = static_cast<u64>(uTss) + b.U32(uTss + 4 + 4 * i);
        if (!b.Fits(s, kSubstanceBytes, 8)) return Refuse("substance %llu lies outside the block", i);
        // The count of texture references that follow the fixed part, which decides the size of
        // the record.
        u32 uRefs = b.U8(static_cast<u32>(s) + 8);
        u64 uBytes = kSubstanceBytes + static_cast<u64>(kTextureReferenceBytes) * uRefs;
        if (!b.Fits(s, uBytes, 8)) return Refuse("substance %llu runs past the block", i);
        // Records must come in ascending order, each starting no earlier than the end of the one
        // before.
        if (i > 0 && s < uEnd) return Refuse("substance %llu overlaps the one before it", i);
        uEnd = s + uBytes;
        u32 uS = static_cast<u32>(s);
        // The packet size is stored in quadwords of 16 bytes.
        u64 uPacketBytes = 16ull * b.U32(uS), uPacket = static_cast<u64>(uTss) + b.U32(uS + 4);
        if (!b.Fits(uPacket, uPacketBytes, 16))
            return Refuse("the GIF packet of substance %llu lies outside the block", i);
        // Claiming the packet as well keeps two substances from sharing one, since relocation
        // edits registers inside it.
        if (!b.Claim(s, uBytes) || !b.Claim(uPacket, uPacketBytes))
            return Refuse("substance %llu or its packet overlaps another record", i);
        // The words read and patched at draw time lie in the substance's own packet.
        auto inPacket = [&](u64 uWord) { return uWord >= uPacket && uWord + 8 <= uPacket + uPacketBytes && uWord % 8 == 0; };
        // Three reserved values mean that there is no TEX1 word; anything else is an offset from
        // the table.
        u32 uTex1 = b.U32(uS + 12);
        if (uTex1 != kTex1None1 && uTex1 != kTex1None2 && uTex1 != kTex1None3 && !inPacket(static_cast<u64>(uTss) + uTex1))
            return Refuse("the TEX1 word of substance %llu lies outside its packet", i);
        // The compressed CLUT reference sits in the fixed part at 16; the counted ones follow the
        // fixed part.
        if (!CheckReference(b, uTss, uS + 16, uNumTextures, i, uPacket, uPacketBytes)) return false;
        for (u32 r = 0; r < uRefs; ++r)
            if (!CheckReference(b, uTss, uS + kSubstanceBytes + kTextureReferenceBytes * r, uNumTextures, i, uPacket,
                                uPacketBytes))
                return false;
    }
    return true;
}

bool CheckMaterials(CTscBlock& b, u32 uTsm, u32 uNumSubstances) {
    u32 uNumMaterials;
    if (!CheckTable(b, uTsm, 4, 0, 4, "the material table lies outside the block", uNumMaterials)) return false;
    u64 uEnd = 0;
    for (u32 i = 0; i < uNumMaterials; ++i) {
        u64 m = static_cast<u64>(uTsm) + b.U32(uTsm + 4 + 4 * i);
        if (!b.Fits(m, kMaterialBytes)) return Refuse("material %llu lies outside the block", i);
        // The low half of the first word is the substance count: 0x00020003 means 3 substances.
        u32 uCount = b.U32(static_cast<u32>(m)) & 0xFFFF;
        u64 uBytes = kMaterialBytes + 4ull * uCount;
        if (!b.Fits(m, uBytes)) return Refuse("material %llu runs past the block", i);
        // Claimed because each index in the record is overwritten by a pointer.
        if ((i > 0 && m < uEnd) || !b.Claim(m, uBytes)) return Refuse("material %llu overlaps another record", i);
        uEnd = m + uBytes;
        for (u32 k = 0; k < uCount; ++k)
            if (b.U32(static_cast<u32>(m) + 4 + 4 * k) >= uNumSubstances)
                return Refuse("material %llu names substance %llu, past the table", i, b.U32(static_cast<u32>(m) + 4 + 4 * k));
    }
    return true;
}

template <class T> T* At(SCompiledTsdHeader* h, u64 uOffset) {
    return reinterpret_cast<T*>(reinterpret_cast<u8*>(h) + uOffset);
}

void ResolveReference(TextureReference& r, u32 uTss, Tst* pTst) {
    // The index has to be read first, since the same field receives the pointer.
    u32 uIndex = r.texture.guest();
    if (uIndex == 0xFFFFFFFFu) {
        r.texture = nullptr;
        return;
    }
    r.textureAddressDestination.destination =
        hw::GPtr<u64>::FromGuest(r.textureAddressDestination.destination.guest() + uTss);
    r.texture = &pTst->texture[uIndex];
}


// The relocation of each table, once its checks passed. Every offset is from the table's own
// start, so a table relocates the same inside a set's block and alone in a file of its own.
void RelocatePartitions(Tsp* pTsp) {
    const u32 uTsp = hw::ToGuest(pTsp);
    for (u32 i = 0; i < pTsp->numClumps; ++i) {
        // The entry is still an offset here and becomes a pointer on the next line. A second run
        // would add the table's address again, so a table must be relocated only once.
        TextureClump* c = hw::ToHost<TextureClump>(uTsp + pTsp->clump[i].guest());
        pTsp->clump[i] = c;
        c->partition = hw::GPtr<TexturePartition>::FromGuest(c->partition.guest() + uTsp);
        // Each clump entry remaps its partition's bin, as stored sets expect: a partition of two
        // clumps goes through the bin order twice.
        TexturePartition* p = c->partition.get();
        // The bin is used as an index into binOrder, so a value outside it falls back to bin 0.
        p->bin.bin = p->bin.bin < kNumBins ? static_cast<u8>(renderer_m().binOrder[p->bin.bin]) : 0;
    }
}

void RelocateTextures(Tst* pTst, const Tsp* pTsp) {
    const u32 uTst = hw::ToGuest(pTst);
    for (u32 i = 0; i < pTst->numTextures; ++i) {
        Texture& t = pTst->texture[i];
        if (t.rawTexture) t.rawTexture = hw::GPtr<unsigned char>::FromGuest(t.rawTexture.guest() + uTst);
        // The index is replaced by the clump's pointer, which is why the partition table has to be
        // relocated before the textures.
        t.clump = pTsp->clump[t.clump.guest()];
    }
}

void RelocateSubstances(Tss* pTss, Tst* pTst) {
    const u32 uTss = hw::ToGuest(pTss);
    for (u32 i = 0; i < pTss->numSubstances; ++i) {
        Substance* s = hw::ToHost<Substance>(uTss + pTss->substance[i].guest());
        pTss->substance[i] = s;
        s->gifPacket.packet = hw::GPtr<unsigned char>::FromGuest(s->gifPacket.packet.guest() + uTss);
        // The reserved values are compared before the table's address is added, as they would no
        // longer be recognisable afterwards.
        u32 uTex1 = s->gifPacketTEX1.guest();
        s->gifPacketTEX1 = (uTex1 == kTex1None1 || uTex1 == kTex1None2 || uTex1 == kTex1None3)
                               ? hw::GPtr<u64>()
                               : hw::GPtr<u64>::FromGuest(uTex1 + uTss);
        // Needs the packet pointer relocated above, because the registers are searched in the
        // packet itself.
        u64* regs = reinterpret_cast<u64*>(s->gifPacket.packet.get());
        int at = findRegister(regs, static_cast<int>(s->gifPacket.sizeInQuadWords), GS_TEX0_1);
        s->alwaysLit = 0;
        // Bits 35 and 36 of TEX0 select the texture function. A value of 1, decal, is remembered
        // in alwaysLit and cleared to 0, modulate, so the packet no longer carries it and the flag
        // is the only record.
        if (at >= 0 && ((regs[2 * at] >> 35) & 3) == 1) {
            s->alwaysLit = 1;
            regs[2 * at] &= ~(3ull << 35);
        }
        ResolveReference(s->compressedClut, uTss, pTst);
        s->compressedClut.pad = 0;
        saveAuthoredTex1(s);
        for (u32 r = 0; r < s->numTextureReferences; ++r) ResolveReference(s->texture[r], uTss, pTst);
    }
}

void RelocateMaterials(Tsm* pTsm, const Tss* pTss) {
    const u32 uTsm = hw::ToGuest(pTsm);
    for (u32 i = 0; i < pTsm->numMaterials; ++i) {
        Material* m = hw::ToHost<Material>(uTsm + pTsm->material[i].guest());
        pTsm->material[i] = m;
        if (m->materialType == 2 && (m->numSubstances & 1)) {
            std::printf("WARNING: Crunched damage material with odd number of substances\n");
            // Any odd count in a type 2 material drops to 1, so 3 becomes 1. This precedes the
            // loop below, so the entries beyond the first stay unresolved indices.
            m->numSubstances = 1;
        }
        for (u32 k = 0; k < m->numSubstances; ++k) m->substance[k] = pTss->substance[m->substance[k].guest()];
    }
}

} // namespace

const char* tscLastError() { return gs_szTscError; }

u32 textureDataBytes(u64 tex0, u8 transferFormat) {
    // Pixel format and the logarithms of width and height, at their places in TEX0.
    u32 psm = (tex0 >> 20) & 0x3F, tw = (tex0 >> 26) & 0xF, th = (tex0 >> 30) & 0xF;
    u64 texels = (1ull << (tw > 10 ? 10 : tw)) << (th > 10 ? 10 : th);
    // The low three bits of the format give 8, 6, 4 or 2 for 32, 24, 16 and 8 bits per texel, and
    // 1 for 4 bits. A 256 x 128 texture of 8 bits takes 32768 * 2 / 2 = 32768 bytes.
    u32 eighths = (psm & 7) < 4 ? 8 - 2 * (psm & 7) : 1; // bytes per texel x 2
    u64 bytes = texels * eighths / 2;
    // This flag means that a quarter of the size is stored: 32768 becomes 8192.
    if (transferFormat & 0x40) bytes /= 4;
    return static_cast<u32>(bytes);
}

// Checks a whole set and relocates it in place, returning the same address or null. Calling it
// again on a set that it has relocated returns that set unchanged.
SCompiledTsdHeader* resolvePointers(SCompiledTsdHeader* h, unsigned int uLength) {
    gs_szTscError[0] = 0;
    if (!h || uLength < sizeof(SCompiledTsdHeader)) return Refuse("the set is shorter than its header"), nullptr;
    if (h->lengthPartitions == -1) {
        // Relocated already, when this program relocated it and its tables are where that
        // relocation put them. A stored set never holds -1 there, but a file that knows where it
        // will be loaded could, so the list of relocated blocks has the last word.
        u32 uBase = hw::ToGuest(h);
        // The lower bound is tested first, so the subtraction cannot wrap.
        auto inside = [&](u32 uStart) { return uStart >= uBase && uStart - uBase < uLength; };
        if (h->lengthTextures == -1 && RelocatedIsListed(h) && inside(h->startPartitions) &&
            inside(h->startTextures) && inside(h->startSubstances) && inside(h->startMaterials))
            return h;
        return Refuse("the set claims to be relocated, but its tables are not in the block"), nullptr;
    }
    // An old version is only reported; the set still goes through the checks.
    if (h->versionNumber < kTscVersion) std::printf("Warning: Old TSC version\n");

    CTscBlock b(reinterpret_cast<const u8*>(h), uLength);
    if (!b.Ready()) return Refuse("no memory to check the set"), nullptr;
    // The header is claimed first, so any table or record placed over it is refused.
    b.Claim(0, sizeof(SCompiledTsdHeader));
    u32 uNumClumps, uNumTextures, uNumSubstances;
    // Each check supplies the count that limits the next one's indices. Nothing in the block has
    // been written yet, so returning null here leaves it as stored.
    if (!CheckPartitions(b, h->startPartitions, uNumClumps) ||
        !CheckTextures(b, h->startTextures, uNumClumps, uNumTextures) ||
        !CheckSubstances(b, h->startSubstances, uNumTextures, uNumSubstances) ||
        !CheckMaterials(b, h->startMaterials, uNumSubstances))
        return nullptr;

    Tsp* pTsp = At<Tsp>(h, h->startPartitions);
    RelocatePartitions(pTsp);
    // The start words change from offsets to addresses, which is what tsp(), tst(), tss() and
    // tsm() expect.
    h->startPartitions = hw::ToGuest(pTsp);
    h->lengthPartitions = -1;

    Tst* pTst = At<Tst>(h, h->startTextures);
    RelocateTextures(pTst, pTsp);
    h->startTextures = hw::ToGuest(pTst);
    h->lengthTextures = -1;

    Tss* pTss = At<Tss>(h, h->startSubstances);
    RelocateSubstances(pTss, pTst);

    Tsm* pTsm = At<Tsm>(h, h->startMaterials);
    RelocateMaterials(pTsm, pTss);
    h->startSubstances = hw::ToGuest(pTss);
    h->startMaterials = hw::ToGuest(pTsm);
    // Listed only once every table is done; a later call depends on this entry to recognise the
    // set.
    RelocatedList(h);
    return h;
}

// Reads a whole file into an aligned heap block that the caller must release with HeapFree. An
// empty file, a failed allocation and a short read all give null and a length of 0. If the file
// does not open, pLength is not written, so callers set it to 0 beforehand.
void* loadAligned(const char* pszPath, unsigned int uAlignment, unsigned int* pLength) {
    CFile file;
    if (!file.Open(pszPath, CFILE_READ)) return nullptr;
    unsigned uLength = file.GetLength();
    void* p = uLength ? HeapAllocate(uLength, static_cast<int>(uAlignment)) : nullptr;
    if (p && file.Read(p, uLength) != uLength) {
        HeapFree(p);
        p = nullptr;
    }
    file.Close();
    if (pLength) *pLength = p ? uLength : 0;
    return p;
}

SCompiledTsdHeader* loadTsc(const char* pszPath) {
    unsigned uLength = 0;
    void* p = loadAligned(pszPath, kTscBlockAlignment, &uLength);
    if (!p) return nullptr;
    SCompiledTsdHeader* h = resolvePointers(static_cast<SCompiledTsdHeader*>(p), uLength);
    // The set lives in the loaded block itself, so the block is freed only on refusal; on success
    // it passes to the caller.
    if (!h) {
        std::printf("%s: %s\n", pszPath, tscLastError());
        HeapFree(p);
    }
    return h;
}

// Releases nothing: the block stays allocated and on the list of relocated sets.
void releaseTsc(SCompiledTsdHeader*) {}

// These four work only on a resolved set, because the start words are plain offsets before that.
Tsp* tsp(const SCompiledTsdHeader* h) { return hw::ToHost<Tsp>(h->startPartitions); }
Tst* tst(const SCompiledTsdHeader* h) { return hw::ToHost<Tst>(h->startTextures); }
Tss* tss(const SCompiledTsdHeader* h) { return hw::ToHost<Tss>(h->startSubstances); }
Tsm* tsm(const SCompiledTsdHeader* h) { return hw::ToHost<Tsm>(h->startMaterials); }

Material* material(const Tsm* t, unsigned int uIndex) {
    if (!t || uIndex >= t->numMaterials) {
        std::printf("WARNING: missing material\n ");
        return nullptr;
    }
    return t->material[uIndex].get();
}

// A group whose texture set is not loaded has no header: its materials are missing, not a crash.
Material* materialFromTsc(const SCompiledTsdHeader* h, unsigned int uIndex) { return material(h ? tsm(h) : nullptr, uIndex); }

// Takes the clump from the first substance alone; a missing or empty material gives null.
TextureClump* textureClump(const Material* m) {
    if (!m || m->numSubstances == 0) return nullptr;
    const Substance* s = m->substance[0].get();
    return s ? textureClump(s) : nullptr;
}

// ---- Tables in files of their own ---------------------------------------------------------------
// Each table file holds one table at its start, with the offsets a set's table holds; its
// references to the table before it are indices, resolved against that table already loaded.
// The checks are the set's own, on a block of the one table.

namespace {

// Shared by all table loaders. The earlier table travels as const void*, so one function type fits
// them all, and the lambdas passed in cast it back; they capture nothing, which lets them convert
// to plain function pointers.
template <class T> T* LoadTable(const char* pszPath, unsigned uAlignment, T* (*relocate)(T*, unsigned, const void*),
                                const void* pBefore) {
    unsigned uLength = 0;
    void* p = loadAligned(pszPath, uAlignment, &uLength);
    if (!p) return nullptr;
    T* t = relocate(static_cast<T*>(p), uLength, pBefore);
    if (!t) {
        std::printf("%s: %s\n", pszPath, tscLastError());
        HeapFree(p);
    }
    return t;
}

// A table file holds at least its count.
bool OpenTable(const void* p, unsigned uLength) {
    gs_szTscError[0] = 0;
    if (!p || uLength < 4) return Refuse("the table is shorter than its count");
    return true;
}

} // namespace

Tsp* resolvePointers(Tsp* t, unsigned int uLength) {
    if (!OpenTable(t, uLength)) return nullptr;
    CTscBlock b(reinterpret_cast<const u8*>(t), uLength);
    u32 uNumClumps;
    if (!b.Ready()) return Refuse("no memory to check the table"), nullptr;
    // The table starts at offset 0 of its own block, and with no set header there is nothing else
    // to claim.
    if (!CheckPartitions(b, 0, uNumClumps)) return nullptr;
    RelocatePartitions(t);
    return t;
}

Tst* resolvePointers(Tst* t, unsigned int uLength, const Tsp* pTsp) {
    if (!OpenTable(t, uLength)) return nullptr;
    CTscBlock b(reinterpret_cast<const u8*>(t), uLength);
    u32 uNumTextures;
    if (!b.Ready()) return Refuse("no memory to check the table"), nullptr;
    // Without a partition table the limit is 0, so any texture is refused and only an empty table
    // passes. RelocateTextures therefore does not reach through the null pointer.
    if (!CheckTextures(b, 0, pTsp ? pTsp->numClumps : 0, uNumTextures)) return nullptr;
    RelocateTextures(t, pTsp);
    return t;
}

Tss* resolvePointers(Tss* t, unsigned int uLength, const Tst* pTst) {
    if (!OpenTable(t, uLength)) return nullptr;
    CTscBlock b(reinterpret_cast<const u8*>(t), uLength);
    u32 uNumSubstances;
    if (!b.Ready()) return Refuse("no memory to check the table"), nullptr;
    // Without a texture table only references marked as having no texture pass, and those never
    // touch pTst.
    if (!CheckSubstances(b, 0, pTst ? pTst->numTextures : 0, uNumSubstances)) return nullptr;
    // Substances point at their textures, which the loaded texture table lends them.
    RelocateSubstances(t, const_cast<Tst*>(pTst));
    return t;
}

Tsm* resolvePointers(Tsm* t, unsigned int uLength, const Tss* pTss) {
    if (!OpenTable(t, uLength)) return nullptr;
    CTscBlock b(reinterpret_cast<const u8*>(t), uLength);
    if (!b.Ready()) return Refuse("no memory to check the table"), nullptr;
    if (!CheckMaterials(b, 0, pTss ? pTss->numSubstances : 0)) return nullptr;
    RelocateMaterials(t, pTss);
    return t;
}

// Reads a plainer material table, in which each entry leads to a count word followed by 32-bit
// substance indices, and builds a Material on the heap for each list. The materials are separate
// allocations, so freeing the table's block does not free them.
Tsm* resolveMaterialLists(Tsm* t, unsigned int uLength, const Tss* pTss) {
    if (!OpenTable(t, uLength)) return nullptr;
    CTscBlock b(reinterpret_cast<const u8*>(t), uLength);
    // Reading the count is covered by OpenTable, which requires at least 4 bytes.
    const u32 uNumMaterials = b.U32(0), uNumSubstances = pTss ? pTss->numSubstances : 0;
    if (!b.Fits(4, 4ull * uNumMaterials)) return Refuse("%llu entries run past the block", uNumMaterials), nullptr;
    for (u32 i = 0; i < uNumMaterials; ++i) {
        const u64 m = b.U32(4 + 4 * i);
        if (!b.Fits(m, 4)) return Refuse("material %llu lies outside the block", i), nullptr;
        const u32 uCount = b.U32(static_cast<u32>(m));
        // A built material counts its substances in 16 bits.
        if (uCount > 0xFFFF || !b.Fits(m + 4, 4ull * uCount))
            return Refuse("material %llu runs past the block", i), nullptr;
        // Tested for every list before building starts. It also covers a null pTss, whose limit of
        // 0 refuses any list that is not empty.
        for (u32 k = 0; k < uCount; ++k)
            if (b.U32(static_cast<u32>(m) + 4 + 4 * k) >= uNumSubstances)
                return Refuse("material %llu names substance %llu, past the table", i,
                              b.U32(static_cast<u32>(m) + 4 + 4 * k)),
                       nullptr;
    }
    // Every material is built before an entry of the table is rewritten: a list may share its
    // words with the table, and a heap that runs out leaves the table as it was read.
    const u32 uTsm = hw::ToGuest(t);
    std::vector<Material*> built(uNumMaterials, nullptr);
    for (u32 i = 0; i < uNumMaterials; ++i) {
        // The entries are still offsets in this loop; they become pointers only in the last one.
        const u32 m = uTsm + t->material[i].guest(), uCount = *hw::ToHost<u32>(m);
        // Room for at least one substance even when the list is empty; 3 substances add 12 bytes
        // to the fixed part.
        Material* p = static_cast<Material*>(HeapAllocate(kMaterialBytes + 4 * std::max(uCount, 1u), 16));
        if (!p) {
            // Gives back what was built so far; the table has not been changed yet.
            for (Material* q : built) HeapFree(q);
            return Refuse("no memory for material %llu", i), nullptr;
        }
        p->numSubstances = static_cast<u16>(uCount);
        p->materialType = 0;
        p->numFramesPerSubstance = 0;
        for (u32 k = 0; k < uCount; ++k) p->substance[k] = pTss->substance[hw::ToHost<u32>(m + 4)[k]];
        built[i] = p;
    }
    for (u32 i = 0; i < uNumMaterials; ++i) t->material[i] = built[i];
    return t;
}

// An alignment of 4 is enough here, as the partition checks ask for no more; the other tables use
// the alignment of a set.
Tsp* loadTsp(const char* pszPath) {
    return LoadTable<Tsp>(
        pszPath, 4, [](Tsp* t, unsigned n, const void*) { return resolvePointers(t, n); }, nullptr);
}
Tst* loadTst(const char* pszPath, const Tsp* pTsp) {
    return LoadTable<Tst>(
        pszPath, kTscBlockAlignment,
        [](Tst* t, unsigned n, const void* p) { return resolvePointers(t, n, static_cast<const Tsp*>(p)); }, pTsp);
}
Tss* loadTss(const char* pszPath, const Tst* pTst) {
    return LoadTable<Tss>(
        pszPath, kTscBlockAlignment,
        [](Tss* t, unsigned n, const void* p) { return resolvePointers(t, n, static_cast<const Tst*>(p)); }, pTst);
}
Tsm* loadTsm(const char* pszPath, const Tss* pTss) {
    return LoadTable<Tsm>(
        pszPath, kTscBlockAlignment,
        [](Tsm* t, unsigned n, const void* p) { return resolvePointers(t, n, static_cast<const Tss*>(p)); }, pTss);
}
// Differs from loadTsm in the stored form: this one expects plain lists and builds materials from
// them, whereas loadTsm expects finished records to relocate.
Tsm* _loadTsm(const char* pszPath, const Tss* pTss) {
    return LoadTable<Tsm>(
        pszPath, kTscBlockAlignment,
        [](Tsm* t, unsigned n, const void* p) { return resolveMaterialLists(t, n, static_cast<const Tss*>(p)); }, pTss);
}
