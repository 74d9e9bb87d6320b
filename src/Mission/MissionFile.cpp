#include "Mission/MissionFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Actors/CameraPath.h"
#include "Actors/VehicleLoad.h"
#include "Animation/Skin.h"
#include "Mission/PropTable.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Geometry.h"
#include "System/StringTable.h"
#include "hw/memory.h"
#include "physics/model/mmModels.h"

namespace {

// A geometry or collision block an actor object names: checked within its extent (from its start
// to the next block's start or the next record, whichever comes first) and relocated there.
struct SubBlock {
    enum Kind : u8 { GEOMETRY, COLLISION } kind;
    u32 off;
    u32 bytes;
};

constexpr unsigned kHeader = sizeof(_tagMISSION_HEADER);
constexpr unsigned kSettings = kHeader;
constexpr int kMaxVehicleType = 124;
constexpr int kMaxRecordingName = 64;
constexpr s32 kStreamAIPath = 1, kStreamDisc = 3, kStreamInline = 4;
constexpr u8 kClassCameraPath = 11;

// A bounds-checked view of the block: every read names its offset and width and fails outside.
struct View {
    const u8* p;
    u64 n;
    bool Fits(u64 off, u64 len) const { return off <= n && len <= n - off; }
    // Out of the block the value reads as 0, so a caller that checked the record's extent
    // before reading its fields never works on an unset value.
    bool I32(u64 off, s32* v) const {
        *v = 0;
        if (!Fits(off, 4)) return false;
        std::memcpy(v, p + off, 4);
        return true;
    }
    bool U32(u64 off, u32* v) const { return I32(off, reinterpret_cast<s32*>(v)); }
    // A zero-terminated text starting at off that ends inside the block.
    bool Str(u64 off) const { return off < n && std::memchr(p + off, 0, n - off) != nullptr; }
};

// What relocation may do to a byte of the file.
enum : u8 {
    FREE = 0,
    REWRITTEN = 1, // relocation rewrites it (a relocated word, a handle slot, a block relocated in place)
    KEPT = 2,      // the header, settings and info records: read after relocation, so never rewritten
};

struct Checker {
    View v;
    MissionLayout* L;
    const char* pszWhy = nullptr;
    std::vector<u8> claimed; // per byte: FREE, REWRITTEN or KEPT
    std::vector<u8> read;    // per byte: part of a checked record that loading only reads
    std::vector<SubBlock> subs; // the geometry and collision blocks of the actor objects
    std::vector<u64> subStarts; // where they and the objects' shadow blocks start

    bool Fail(const char* why) {
        if (!pszWhy) pszWhy = why;
        return false;
    }
    // A word relocation will rewrite; each may be claimed once (records must not share them).
    bool Claim(u64 off) {
        if (off % 4 != 0 || !v.Fits(off, 4)) return Fail("a relocated word lies outside the file or unaligned");
        for (u64 b = off; b < off + 4; ++b) {
            if (claimed[b] == KEPT) return Fail("a relocated word lies on the header, settings or info record");
            if (claimed[b]) return Fail("two records share a relocated word");
        }
        std::fill(claimed.begin() + static_cast<std::ptrdiff_t>(off), claimed.begin() + static_cast<std::ptrdiff_t>(off + 4), REWRITTEN);
        return true;
    }
    // The bytes of a record checked here and read as checked: no block relocated in place may
    // lie over them, or its relocation would change what was checked.
    void Read(u64 off, u64 len) {
        const u64 end = std::min<u64>(off + len, v.n);
        for (u64 b = off; b < end; ++b) read[b] = 1;
    }
    void Keep(u64 off, u64 len) {
        const u64 end = std::min<u64>(off + len, v.n);
        for (u64 b = off; b < end; ++b)
            if (claimed[b] == FREE) claimed[b] = KEPT;
    }
    // An optional offset (0 none) of a block of at least len bytes.
    bool Optional(u64 base, u32 off, u64 len) { return off == 0 || v.Fits(base + off, len); }
    bool Count(u64 at, s32* n, u64 each, u64 after, const char* why) {
        if (!v.I32(at, n) || *n < 0 || !v.Fits(at + after, each * static_cast<u64>(*n))) return Fail(why);
        return true;
    }
    // The block may start anywhere; its records start on the file's 4-byte boundaries (the block
    // is read where it lies, in a block that starts on a 16-byte boundary).
    bool PropertyBlock(u64 off) {
        s32 n;
        if (!v.I32(off, &n) || n < 0) return Fail("a property block's count is missing or negative");
        u64 cur = off + 4;
        for (s32 i = 0; i < n; ++i) {
            cur = (cur + 3) & ~u64{3};
            s32 len;
            if (!v.I32(cur + 4, &len) || len < 0 || !v.Fits(cur + 8, static_cast<u64>(len)))
                return Fail("a property record runs past the end of the file");
            cur += 8 + static_cast<u64>(len);
        }
        Read(off, cur - off);
        return true;
    }

    bool Header(_tagMISSION_HEADER* h, _tagMISSION_SETTINGS* s, _tagMISSION_INFO* info, u64* chain);
    bool Chain(u64 cur);
    bool Streams();
    bool NPCs();
    bool Objects();
    bool Instances();
    bool Nodes();
    bool Members(u64 off, s32 n, s32 limit, const char* why);
    bool StringTable(const _tagMISSION_HEADER& h);
    bool VehicleImages();
    void NoteSub(u64 off, SubBlock::Kind kind) {
        subs.push_back({kind, static_cast<u32>(off), 0});
        subStarts.push_back(off);
    }
    std::vector<u64> Starts(const _tagMISSION_HEADER& h) const;
    bool SubBlocks(const _tagMISSION_HEADER& h);
    bool Blocks(const _tagMISSION_HEADER& h);
};

bool Checker::Header(_tagMISSION_HEADER* h, _tagMISSION_SETTINGS* s, _tagMISSION_INFO* info, u64* chain) {
    if (!v.Fits(0, kHeader)) return Fail("the file is shorter than its header");
    std::memcpy(h, v.p, kHeader);
    if (h->iVersion != MISSION_VERSION) return Fail("the version is not 21");
    if (!v.Fits(kSettings, sizeof *s)) return Fail("the settings record is cut short");
    std::memcpy(s, v.p + kSettings, sizeof *s);
    // The 36 bytes of settings are read whatever their stored size says; the info record follows
    // that size, and the chain the info's, wherever that puts them, as long as it is in the file.
    const s64 iInfo = 32 + static_cast<s64>(s->iSize);
    if (iInfo < 0 || !v.Fits(static_cast<u64>(iInfo), sizeof *info)) return Fail("the info record lies outside the file");
    std::memcpy(info, v.p + iInfo, sizeof *info);
    const s64 iChain = iInfo + info->iSize;
    if (iChain < 0 || static_cast<u64>(iChain) > v.n) return Fail("the section chain starts outside the file");
    *chain = static_cast<u64>(iChain);
    // The chain's records are read where they lie as 32-bit words and 16-byte records; off a
    // 4-byte boundary each such load is an unaligned one, which the console's processor faults on.
    if (*chain % 4 != 0) return Fail("the section chain is not on a 4-byte boundary");
    // Loading reads these three after relocation and rewrites the settings' size word: nothing
    // else may rewrite them.
    Keep(0, kHeader + sizeof *s);
    Keep(static_cast<u64>(iInfo), sizeof *info);
    std::fill(claimed.begin() + kSettings, claimed.begin() + kSettings + 4, REWRITTEN);
    return true;
}

bool Checker::Members(u64 off, s32 n, s32 limit, const char* why) {
    for (s32 i = 0; i < n; ++i) {
        s32 m;
        if (!v.I32(off + 4 * static_cast<u64>(i), &m) || m < 0 || m >= limit) return Fail(why);
    }
    return true;
}

bool Checker::Streams() {
    for (s32 i = 0; i < L->nStreams; ++i) {
        const u64 rec = L->uStreams + 32 * static_cast<u64>(i);
        s32 actor, type, data;
        v.I32(rec, &actor);
        v.I32(rec + 4, &type);
        v.I32(rec + 12, &data);
        if (!Claim(rec + 8)) return false;
        if (type == kStreamAIPath && (actor < 0 || actor >= L->nInstances))
            return Fail("an AI stream's iActorID is not an actor instance");
        if (type == kStreamDisc) {
            s32 count;
            if (data <= 0 || !v.I32(static_cast<u32>(data), &count) || count < 0)
                return Fail("a disc recording's data lies outside the file");
            const u64 name = static_cast<u64>(static_cast<u32>(data)) + 4;
            if (!v.Str(name)) return Fail("a disc recording's name has no terminator");
            Read(static_cast<u32>(data), 4 + std::strlen(reinterpret_cast<const char*>(v.p + name)) + 1);
        } else if (type == kStreamInline) {
            u32 len;
            if (data <= 0 || !v.U32(static_cast<u32>(data), &len) || !v.Fits(static_cast<u64>(static_cast<u32>(data)) + 4, len))
                return Fail("an inline recording lies outside the file");
            Read(static_cast<u32>(data), 4 + u64{len});
        }
    }
    return true;
}

bool Checker::NPCs() {
    const u64 types = L->uNPC + 4, offs = types + 4 * static_cast<u64>(L->nNPC);
    for (s32 i = 0; i < L->nNPC; ++i) {
        s32 type;
        u32 off;
        v.I32(types + 4 * i, &type);
        v.U32(offs + 4 * i, &off);
        if (type < 0 || type > kMaxVehicleType) return Fail("a non-player car's vehicle type is above 124");
        if (!Claim(offs + 4 * i)) return false;
        if (off == 0) continue;
        // The body is relocated where it lies, so its header must sit on a 16-byte boundary.
        if (off % 16 != 0 || !v.Fits(off, kVanHeaderBytes)) return Fail("a non-player car's image lies outside the file");
        int ver;
        u32 body;
        if (!vehicleCheckHeader(v.p + off, static_cast<u32>(v.n - off), &ver, &body))
            return Fail("a non-player car's image has a bad header or runs past the end of the file");
    }
    return true;
}

// Run after every other relocated word is claimed: the vehicle loader rewrites words all over its
// body, so no word the mission relocates, and no other car's image, may lie inside it.
bool Checker::VehicleImages() {
    const u64 offs = L->uNPC + 4 + 4 * static_cast<u64>(L->nNPC);
    for (s32 i = 0; i < L->nNPC; ++i) {
        u32 off, body;
        int ver;
        v.U32(offs + 4 * i, &off);
        if (off == 0) continue;
        vehicleCheckHeader(v.p + off, static_cast<u32>(v.n - off), &ver, &body);
        const u64 end = std::min<u64>(off + u64{kVanHeaderBytes} + body, v.n);
        for (u64 b = off; b < end; ++b) {
            if (claimed[b] || read[b]) return Fail("a non-player car's image overlaps another record");
            claimed[b] = REWRITTEN;
        }
        // The blocks the header names are relocated too: none may start inside a car.
        for (u64 at = 8; at <= 20; at += 4) {
            u32 block;
            v.U32(at, &block);
            if (block != 0 && block >= off && block < end) return Fail("a non-player car's image overlaps another record");
        }
    }
    return true;
}

bool Checker::Objects() {
    for (s32 i = 0; i < L->nObjects; ++i) {
        const u64 slot = L->uObjects + 4 * static_cast<u64>(i);
        u32 off;
        v.U32(slot, &off);
        if (!Claim(slot)) return false;
        if (off == 0 || !v.Fits(off, sizeof(_tagACTOR_OBJECT))) return Fail("an actor object lies outside the file");
        s32 type;
        v.I32(off, &type);
        if (type == 1) {
            const u64 data = off + 16u, base = data + 16;
            if (!v.Fits(data, sizeof(_tagACTOR_OBJECT_DATA))) return Fail("a geometry actor's data is cut short");
            _tagACTOR_OBJECT_DATA d;
            std::memcpy(&d, v.p + data, sizeof d);
            if (d.nFragments < 0 || !v.Fits(data + 32, 80 * static_cast<u64>(d.nFragments)))
                return Fail("a geometry actor's fragments run past the end of the file");
            if (!Optional(base, d.clean, 4) || !Optional(data, d.collision, 4) || !Optional(base, d.shadow_model, 4) ||
                !Optional(base, d.damaged, 4))
                return Fail("a geometry actor's offset lies outside the file");
            for (u64 w : {data + 4, data + 8, data + 12, data + 16})
                if (!Claim(w)) return false;
            if (d.clean != 0) NoteSub(base + d.clean, SubBlock::GEOMETRY);
            if (d.collision != 0) NoteSub(data + d.collision, SubBlock::COLLISION);
            if (d.shadow_model != 0) subStarts.push_back(base + d.shadow_model);
            if (d.damaged != 0) NoteSub(base + d.damaged, SubBlock::GEOMETRY);
            for (s32 f = 0; f < d.nFragments; ++f) {
                const u64 frag = data + 32 + 80 * static_cast<u64>(f);
                for (int k = 0; k < 3; ++k) {
                    u32 o;
                    v.U32(frag + 64 + 4 * k, &o);
                    if (!Optional(base, o, 4)) return Fail("a fragment's offset lies outside the file");
                    if (!Claim(frag + 64 + 4 * k)) return false;
                    if (o == 0) continue;
                    if (k == 2) subStarts.push_back(base + o);
                    else NoteSub(base + o, k == 0 ? SubBlock::GEOMETRY : SubBlock::COLLISION);
                }
            }
            Read(off, 48 + 80 * static_cast<u64>(d.nFragments));
        } else if (type == 2) {
            if (!v.Fits(off + 32u, 4)) return Fail("a geometry object's block lies outside the file");
            Read(off, 32);
            NoteSub(off + 32u, SubBlock::GEOMETRY);
        } else {
            Read(off, sizeof(_tagACTOR_OBJECT));
        }
    }
    return true;
}

bool Checker::Instances() {
    for (s32 i = 0; i < L->nInstances; ++i) {
        const u64 slot = L->uInstances + 4 * static_cast<u64>(i);
        u32 off;
        v.U32(slot, &off);
        if (!Claim(slot) || !Claim(slot + 4 * static_cast<u64>(L->nInstances))) return false;
        if (off == 0 || off % 4 != 0 || !v.Fits(off, sizeof(_tagACTOR_INSTANCE))) return Fail("an actor instance lies outside the file");
        s32 size;
        v.I32(off + 92u, &size);
        if (size < 0 || !v.Fits(off + 96u, static_cast<u64>(size))) return Fail("an instance's creation data runs past the end of the file");
        Read(off, 96 + static_cast<u64>(size));
        const char* pszPath = nullptr;
        if (v.p[off + 64u] == kClassCameraPath && !CameraPathCheckBlock(v.p + off + 96u, static_cast<u64>(size), &pszPath)) return Fail(pszPath);
        if (!PropertyBlock(off + 96u + static_cast<u64>(size))) return false;
    }
    return true;
}

bool Checker::Nodes() {
    for (s32 i = 0; i < L->nNodes; ++i) {
        const u64 slot = L->uNodes + 4 * static_cast<u64>(i);
        u32 off;
        v.U32(slot, &off);
        if (!Claim(slot) || !Claim(slot + 4 * static_cast<u64>(L->nNodes))) return false;
        if (off == 0 || off % 4 != 0 || !v.Fits(off, sizeof(_tagLOGIC_NODE))) return Fail("a logic node lies outside the file");
        u32 wires;
        v.U32(off + 16u, &wires);
        const u64 first = off + 20u;
        // A wire's target is looked up through the node table with its bounds: one that names no
        // node reaches nothing.
        if (!v.Fits(first, 8 * static_cast<u64>(wires))) return Fail("a logic node's wires run past the end of the file");
        const u64 sizeAt = first + 8 * static_cast<u64>(wires);
        u32 size;
        if (!v.U32(sizeAt, &size) || !v.Fits(sizeAt + 4, size)) return Fail("a logic node's creation data runs past the end of the file");
        Read(off, sizeAt + 4 + size - off);
        if (!PropertyBlock(sizeAt + 4 + size)) return false;
    }
    return true;
}

bool Checker::Chain(u64 cur) {
    L->uChain = static_cast<u32>(cur);
    if (!v.Fits(cur, 32)) return Fail("the sound bank requests run past the end of the file");
    cur += 32;
    L->uScore = static_cast<u32>(cur);
    if (!Count(cur, &L->nScore, 16, 16, "the score block count is negative or too large")) return false;
    cur += 16 + 16 * static_cast<u64>(L->nScore);
    if (!Count(cur, &L->nStreams, 32, 4, "the input stream count is negative or too large")) return false;
    L->uStreams = static_cast<u32>(cur + 4);
    cur += 4 + 32 * static_cast<u64>(L->nStreams);
    L->uNPC = static_cast<u32>(cur);
    // Any number: a car's id keeps eight bits of its index (GetNonPlayerCar masks them), so cars
    // from 256 on share the first cars' ids but never reach past the table.
    if (!Count(cur, &L->nNPC, 8, 4, "the non-player car count is negative or too large")) return false;
    cur += 4 + 8 * static_cast<u64>(L->nNPC);
    if (!Count(cur, &L->nObjects, 8, 4, "the actor object count is negative or too large")) return false;
    L->uObjects = static_cast<u32>(cur + 4);
    cur += 4 + 8 * static_cast<u64>(L->nObjects);
    if (!Count(cur, &L->nInstances, 8, 4, "the actor instance count is negative or too large")) return false;
    L->uInstances = static_cast<u32>(cur + 4);
    cur += 4 + 8 * static_cast<u64>(L->nInstances);
    if (!Count(cur, &L->nNodes, 8, 4, "the logic node count is negative or too large")) return false;
    L->uNodes = static_cast<u32>(cur + 4);
    cur += 4 + 8 * static_cast<u64>(L->nNodes);
    if (!Count(cur, &L->nSets, 4, 4, "the actor set count is negative or too large")) return false;
    L->uSets = static_cast<u32>(cur + 4);
    cur += 4 + 4 * static_cast<u64>(L->nSets);
    if (!Count(cur, &L->nClips, 4, 4, "the trailer clip count is negative or too large")) return false;
    L->uClips = static_cast<u32>(cur + 4);
    cur += 4 + 4 * static_cast<u64>(L->nClips);
    L->uTrailerWord = static_cast<u32>(cur);
    L->uVehicleWords = static_cast<u32>(cur + 4);
    if (!v.Fits(cur, 12)) return Fail("the trailer slots and vehicle tables run past the end of the file");

    if (!Streams() || !NPCs() || !Objects() || !Instances() || !Nodes()) return false;
    for (s32 i = 0; i < L->nSets; ++i) {
        u32 off;
        s32 n;
        v.U32(L->uSets + 4 * static_cast<u64>(i), &off);
        if (!Claim(L->uSets + 4 * static_cast<u64>(i))) return false;
        if (off == 0 || off % 4 != 0 || !Count(off, &n, 4, 4, "an actor set lies outside the file"))
            return Fail("an actor set lies outside the file");
        if (!Members(off + 4u, n, L->nInstances, "an actor set's member is not an actor instance")) return false;
        Read(off, 4 + 4 * static_cast<u64>(n));
    }
    for (s32 i = 0; i < L->nClips; ++i) {
        u32 off;
        s32 nA, nL;
        v.U32(L->uClips + 4 * static_cast<u64>(i), &off);
        if (!Claim(L->uClips + 4 * static_cast<u64>(i))) return false;
        if (off == 0 || off % 4 != 0 || !v.I32(off + 4u, &nA) || !v.I32(off + 8u, &nL) || nA < 0 || nL < 0 ||
            !v.Fits(off + 12u, 4 * (static_cast<u64>(nA) + static_cast<u64>(nL))))
            return Fail("a trailer clip lies outside the file");
        if (!Members(off + 12u, nA, L->nInstances, "a trailer clip's actor is not an actor instance") ||
            !Members(off + 12u + 4 * static_cast<u64>(nA), nL, L->nNodes, "a trailer clip's node is not a logic node"))
            return false;
        Read(off, 12 + 4 * (static_cast<u64>(nA) + static_cast<u64>(nL)));
    }
    u32 trailer;
    v.U32(L->uTrailerWord, &trailer);
    if (!Claim(L->uTrailerWord)) return false;
    if (trailer != 0) {
        s32 nSlots, nClips;
        if (trailer % 4 != 0 || !v.I32(trailer, &nSlots) || !v.I32(trailer + 4u, &nClips) || nSlots < 0 || nClips < 0 ||
            !v.Fits(trailer + 8u, 8 * static_cast<u64>(nSlots) + 4 * static_cast<u64>(nClips)))
            return Fail("the trailer slots lie outside the file");
        for (s32 s = 0; s < nSlots; ++s) {
            s32 n, base;
            v.I32(trailer + 8u + 8 * static_cast<u64>(s), &n);
            v.I32(trailer + 12u + 8 * static_cast<u64>(s), &base);
            if (n < 0 || base < 0 || static_cast<s64>(base) + n > nClips) return Fail("a trailer slot's clips lie outside its table");
        }
        Read(trailer, 8 + 8 * static_cast<u64>(nSlots) + 4 * static_cast<u64>(nClips));
    }
    for (int k = 0; k < 2; ++k) {
        u32 off;
        s32 n;
        v.U32(L->uVehicleWords + 4u * k, &off);
        if (!Claim(L->uVehicleWords + 4u * k)) return false;
        if (off != 0 && (off % 4 != 0 || !Count(off, &n, 4, 4, "a vehicle id table lies outside the file")))
            return Fail("a vehicle id table lies outside the file");
        if (off != 0) Read(off, 4 + 4 * static_cast<u64>(n));
    }
    // The header, the settings, the info record and the chain's tables.
    Read(0, L->uVehicleWords + 8u);
    return true;
}

// Where every block of the file starts: the blocks the header names, the embedded cars' images and
// the actor objects' geometry, collision and shadow blocks. The format stores no sizes, so each
// block may claim at most the bytes up to the next start.
std::vector<u64> Checker::Starts(const _tagMISSION_HEADER& h) const {
    std::vector<u64> starts;
    for (u32 off : {h.uiStringTable, h.uiTSD, h.uiSkins, h.uiProps})
        if (off != 0) starts.push_back(off);
    const u64 images = L->uNPC + 4 + 4 * static_cast<u64>(L->nNPC);
    for (s32 i = 0; i < L->nNPC; ++i) {
        u32 off;
        v.U32(images + 4 * static_cast<u64>(i), &off);
        if (off != 0) starts.push_back(off);
    }
    starts.insert(starts.end(), subStarts.begin(), subStarts.end());
    return starts;
}

// Run once every record of the chain is marked: each geometry or collision block runs from its
// start to the next block's start or the next record, whichever is first, and is checked by its
// own relocator's checks within that extent, changing nothing. Two owners may name one block of
// one kind (it is relocated once); a block of two kinds is refused. Geometry is drawn with the
// mission's texture set, so a file with geometry and no texture set is refused.
bool Checker::SubBlocks(const _tagMISSION_HEADER& h) {
    if (subs.empty()) return true;
    std::vector<u64> starts = Starts(h);
    std::sort(starts.begin(), starts.end());
    std::sort(subs.begin(), subs.end(), [](const SubBlock& a, const SubBlock& b) {
        return a.off != b.off ? a.off < b.off : a.kind < b.kind;
    });
    std::vector<SubBlock> unique;
    for (const SubBlock& s : subs) {
        if (!unique.empty() && unique.back().off == s.off) {
            if (unique.back().kind != s.kind) return Fail("a geometry block is also a collision block");
            continue;
        }
        if (claimed[s.off] || read[s.off]) return Fail("an actor object's geometry or collision block starts inside another record");
        if (s.off % 16 != 0) return Fail("an actor object's geometry or collision block is not on a 16-byte boundary");
        // Geometry takes each material from the mission's texture set by its index modulo the set's
        // material count: without a set there is nothing to take it from (nor to divide by).
        if (s.kind == SubBlock::GEOMETRY && h.uiTSD == 0) return Fail("an actor object has geometry but the mission has no texture set");
        const auto next = std::upper_bound(starts.begin(), starts.end(), u64{s.off});
        // The header's own offsets are checked later: one past the end stops nothing.
        const u64 limit = next == starts.end() ? v.n : std::min(*next, v.n);
        u64 end = s.off + 1;
        while (end < limit && !claimed[end] && !read[end]) ++end;
        SubBlock b = s;
        b.bytes = static_cast<u32>(end - s.off);
        if (b.kind == SubBlock::GEOMETRY) {
            if (!checkGeometry(reinterpret_cast<const ConvertedGeometry*>(v.p + b.off), b.bytes))
                return Fail("an actor object's geometry is damaged or runs past its extent");
        } else {
            const unsigned uResult = mmCheckModelsSized(reinterpret_cast<const char*>(v.p + b.off), b.bytes);
            if (uResult != MM_NO_ERROR && uResult != MM_OUT_OF_DATE_VERSION)
                return Fail("an actor object's collision block is damaged or runs past its extent");
        }
        std::fill(claimed.begin() + static_cast<std::ptrdiff_t>(b.off), claimed.begin() + static_cast<std::ptrdiff_t>(end), REWRITTEN);
        unique.push_back(b);
    }
    subs = std::move(unique);
    return true;
}

// Each block the header names but the string table runs from its start to the next block's start
// (another of them or an embedded car's image) or the file's end: the format stores no sizes, and
// this is the most any block may claim. Each is checked and relocated within that extent only, and no extent may
// hold a record of the mission, so relocating a block can never rewrite another block or a
// checked record, whatever its own offsets say.
bool Checker::Blocks(const _tagMISSION_HEADER& h) {
    if (h.uiTSD != 0 && (h.uiTSD % 16 != 0 || !v.Fits(h.uiTSD, 16))) return Fail("the texture set lies outside the file");
    if (h.uiSkins != 0 && (h.uiSkins % 16 != 0 || !v.Fits(h.uiSkins, 8))) return Fail("the skin bank lies outside the file");
    if (h.uiProps != 0 && (h.uiProps % 4 != 0 || !v.Fits(h.uiProps, 16))) return Fail("the prop table lies outside the file");
    const std::vector<u64> starts = Starts(h);
    struct Block {
        u32 off;
        u32* pBytes;
        const char* pszOverlap;
    };
    const Block blocks[] = {
        {h.uiTSD, &L->uTsdBytes, "the texture set lies over another record of the file"},
        {h.uiSkins, &L->uSkinBytes, "the skin bank lies over another record of the file"},
        {h.uiProps, &L->uPropBytes, "the prop table lies over another record of the file"},
    };
    for (const Block& b : blocks) {
        if (b.off == 0) continue;
        u64 end = v.n;
        int nSame = 0;
        for (u64 s : starts) {
            if (s == b.off) ++nSame;
            if (s > b.off) end = std::min(end, s);
        }
        if (nSame > 1) return Fail("two blocks of the file start at the same offset");
        *b.pBytes = static_cast<u32>(end - b.off);
        for (u64 w = b.off; w < end; ++w) {
            if (claimed[w] || read[w]) return Fail(b.pszOverlap);
            claimed[w] = REWRITTEN;
        }
    }
    // A table with another magic or version is not ours to relocate: the mission has no props.
    s32 iVersion = 0;
    L->iPropTable = h.uiProps != 0 && std::memcmp(v.p + h.uiProps, "PROP", 4) == 0 && v.I32(h.uiProps + 4u, &iVersion) &&
                            iVersion == 3
                        ? 1
                        : 0;
    return true;
}

// The string table stores no size either, but it rewrites only its own offset words (the entries'
// offsets and each entry's text offsets) and reads its entries' counts and texts, which may lie
// anywhere from its start to the file's end: those words are claimed and those bytes read, so any
// record may follow it. Run once the chain's records are marked, before the blocks take extents.
bool Checker::StringTable(const _tagMISSION_HEADER& h) {
    const u64 t = h.uiStringTable;
    if (t == 0) return true;
    // Its count is read in place as a 32-bit word.
    if (t % 4 != 0 || !v.Fits(t, 4)) return Fail("the string table lies outside the file");
    int nSame = 0;
    for (u64 start : Starts(h)) nSame += start == t;
    if (nSame > 1) return Fail("two blocks of the file start at the same offset");
    L->uStringBytes = static_cast<u32>(v.n - t);
    s32 n;
    v.I32(t, &n);
    if (n < 0 || !v.Fits(t + 4, 4 * static_cast<u64>(n))) return Fail("the string table's entries run past the end of the file");
    std::vector<u64> entries;
    for (s32 i = 0; i < n; ++i) {
        u32 e;
        v.U32(t + 4 + 4 * static_cast<u64>(i), &e);
        const u64 entry = t + e;
        if (!v.Fits(entry, 4) || !v.Fits(entry + 4, 4 * u64{v.p[entry]})) return Fail("a string entry lies outside the file");
        entries.push_back(entry);
    }
    // Strings may share an entry, which is relocated once.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    auto rewrite = [&](u64 off, u64 len) {
        for (u64 b = off; b < off + len; ++b)
            if (claimed[b] || read[b]) return false;
        std::fill(claimed.begin() + static_cast<std::ptrdiff_t>(off), claimed.begin() + static_cast<std::ptrdiff_t>(off + len), REWRITTEN);
        return true;
    };
    auto readOnly = [&](u64 off, u64 len) {
        for (u64 b = off; b < off + len; ++b)
            if (claimed[b] == REWRITTEN) return false;
        Read(off, len);
        return true;
    };
    if (!rewrite(t + 4, 4 * static_cast<u64>(n)) || !readOnly(t, 4)) return Fail("the string table lies over another record of the file");
    for (u64 e : entries)
        if (!rewrite(e + 4, 4 * u64{v.p[e]})) return Fail("a string entry lies over another record of the file");
    for (u64 e : entries) {
        if (!readOnly(e, 4)) return Fail("a string entry lies over another record of the file");
        for (u64 j = 0; j < v.p[e]; ++j) {
            u32 o;
            v.U32(e + 4 + 4 * j, &o);
            const u64 text = t + o;
            if (!v.Str(text)) return Fail("a string's text lies outside the file or has no terminator");
            if (!readOnly(text, std::strlen(reinterpret_cast<const char*>(v.p + text)) + 1))
                return Fail("a string's text lies on a word that loading rewrites");
        }
    }
    return true;
}

// The whole check; *pSubs (when given) receives the actor objects' geometry and collision blocks
// with their extents, each once.
bool CheckImage(const u8* pBlock, unsigned uSize, MissionLayout* pLayout, const char** ppszWhy, std::vector<SubBlock>* pSubs) {
    MissionLayout layout{};
    Checker c{View{pBlock, pBlock ? uSize : 0u}, pLayout ? pLayout : &layout, nullptr, {}, {}, {}, {}};
    *c.L = MissionLayout{};
    c.L->uSize = uSize;
    c.claimed.assign(uSize + 1, FREE);
    c.read.assign(uSize + 1, 0);
    _tagMISSION_HEADER h;
    _tagMISSION_SETTINGS s;
    _tagMISSION_INFO info;
    u64 chain = 0;
    const bool ok = c.Header(&h, &s, &info, &chain) && c.Chain(chain) && c.StringTable(h) && c.SubBlocks(h) && c.Blocks(h) &&
                    c.VehicleImages();
    if (ppszWhy) *ppszWhy = ok ? "" : c.pszWhy;
    if (ok && pSubs) *pSubs = std::move(c.subs);
    return ok;
}

} // namespace

BOOL MissionCheckImage(const u8* pBlock, unsigned uSize, MissionLayout* pLayout, const char** ppszWhy) {
    return CheckImage(pBlock, uSize, pLayout, ppszWhy, nullptr) ? 1 : 0;
}

namespace {

void Rel(u8* p, u64 off, u32 base) {
    u32 w;
    std::memcpy(&w, p + off, 4);
    if (w != 0) w += base;
    std::memcpy(p + off, &w, 4);
}
void Zero(u8* p, u64 off) { std::memset(p + off, 0, 4); }

} // namespace

BOOL MissionLoadImage(u8* pBlock, unsigned uSize, MissionLayout* pLayout, const char** ppszWhy, a_ASSkinBank* pSkins) {
    MissionLayout L;
    const char* pszWhy = "";
    std::vector<SubBlock> subs;
    if (!CheckImage(pBlock, uSize, &L, &pszWhy, &subs)) {
        if (ppszWhy) *ppszWhy = pszWhy;
        return 0;
    }
    if (!hw::InMainMemory(pBlock, uSize)) {
        if (ppszWhy) *ppszWhy = "the mission block is not in main memory";
        return 0;
    }
    _tagMISSION_HEADER h;
    std::memcpy(&h, pBlock, sizeof h);
    const u32 base = hw::ToGuest(pBlock);
    // The parts that check themselves go first, each within its own extent: a refusal there leaves
    // the sections untouched. Embedded cars go first, then the blocks the header names in the
    // game's order; a refusal by any of them leaves the block fit only to be freed (the string
    // table, the texture set and a skin bank check all of themselves before writing, so a file
    // without cars is then left as it was read).
    static char s_szWhy[200];
    auto refuse = [&](const char* pszWhat, const char* pszDetail) {
        std::snprintf(s_szWhy, sizeof s_szWhy, "%s: %s", pszWhat, pszDetail);
        if (ppszWhy) *ppszWhy = s_szWhy;
        return 0;
    };
    // Embedded cars go through every check of the vehicle loader.
    for (s32 i = 0; i < L.nNPC; ++i) {
        u32 off, body;
        int ver;
        std::memcpy(&off, pBlock + L.uNPC + 4u + 4u * L.nNPC + 4u * i, 4);
        if (off == 0) continue;
        vehicleCheckHeader(pBlock + off, uSize - off, &ver, &body);
        if (!vehicleResolvePointers(reinterpret_cast<VEHICLE*>(pBlock + off + kVanHeaderBytes), body, ver)) {
            char szWhat[40];
            std::snprintf(szWhat, sizeof szWhat, "non-player car %d is refused", static_cast<int>(i));
            return refuse(szWhat, vehicleLastError());
        }
    }
    if (h.uiStringTable != 0) {
        CStringTable probe;
        if (!probe.Initialize(reinterpret_cast<_tagSTRINGTABLE*>(pBlock + h.uiStringTable), L.uStringBytes))
            return refuse("the string table is refused", CStringTable::GetLastRefusal());
        probe.Shutdown();
    }
    if (h.uiTSD != 0 && !resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(pBlock + h.uiTSD), L.uTsdBytes))
        return refuse("the texture set is refused", tscLastError());
    if (h.uiSkins != 0) {
        a_ASSkinBank bank{};
        if (!asResolveSkinPointers(&bank, pBlock + h.uiSkins, L.uSkinBytes))
            return refuse("the skin bank is refused", asSkinBankLastError());
        if (pSkins) *pSkins = bank;
    }
    // A table that says it is a version-3 prop table but whose slots, records or texture set do
    // not lie in its extent is a damaged mission, not one without props.
    if (L.iPropTable == 1 && !PropTableResolve(reinterpret_cast<_tagPROPTABLE*>(pBlock + h.uiProps), L.uPropBytes, enableShadows))
        return refuse("the prop table is refused", PropTableLastError());
    // The actor objects' collision blocks and geometry, the geometry against the mission's texture
    // set (a material index past the set's end wraps round it, as the geometry resolver does).
    // Each block passed its own checks within its extent above, so only a texture set without
    // materials can refuse geometry now.
    const SCompiledTsdHeader* pTextures = h.uiTSD != 0 ? reinterpret_cast<SCompiledTsdHeader*>(pBlock + h.uiTSD) : nullptr;
    for (const SubBlock& b : subs) {
        char* pSub = reinterpret_cast<char*>(pBlock + b.off);
        if (b.kind == SubBlock::COLLISION) {
            MMmodelList* pList = nullptr;
            const unsigned uResult = mmResolveModelsSized(pSub, b.bytes, &pList);
            if (!pList) return refuse("an actor object's collision block is refused", mmErrorString(uResult));
        } else if (!resolvePointers(reinterpret_cast<ConvertedGeometry*>(pSub), pTextures, b.bytes)) {
            return refuse("an actor object's geometry is refused", geometryLastError());
        }
    }
    s32 iSize;
    std::memcpy(&iSize, pBlock + kSettings, 4);
    iSize += 4;
    std::memcpy(pBlock + kSettings, &iSize, 4);

    for (s32 i = 0; i < L.nStreams; ++i) Zero(pBlock, L.uStreams + 32u * i + 8);
    for (s32 i = 0; i < L.nNPC; ++i) Rel(pBlock, L.uNPC + 4u + 4u * L.nNPC + 4u * i, base);
    for (s32 i = 0; i < L.nObjects; ++i) {
        const u64 slot = L.uObjects + 4u * i;
        u32 off;
        std::memcpy(&off, pBlock + slot, 4);
        s32 type;
        std::memcpy(&type, pBlock + off, 4);
        if (type == 1) {
            const u64 data = off + 16u;
            _tagACTOR_OBJECT_DATA d;
            std::memcpy(&d, pBlock + data, sizeof d);
            const u32 dataBase = base + static_cast<u32>(data), fromBase = dataBase + 16;
            Rel(pBlock, data + 4, fromBase);
            Rel(pBlock, data + 8, dataBase);
            Rel(pBlock, data + 12, fromBase);
            Rel(pBlock, data + 16, fromBase);
            for (s32 f = 0; f < d.nFragments; ++f)
                for (int k = 0; k < 3; ++k) Rel(pBlock, data + 32 + 80u * f + 64 + 4u * k, fromBase);
        }
        Rel(pBlock, slot, base);
    }
    for (s32 i = 0; i < L.nInstances; ++i) {
        Rel(pBlock, L.uInstances + 4u * i, base);
        Zero(pBlock, L.uInstances + 4u * (L.nInstances + i));
    }
    for (s32 i = 0; i < L.nNodes; ++i) {
        Rel(pBlock, L.uNodes + 4u * i, base);
        Zero(pBlock, L.uNodes + 4u * (L.nNodes + i));
    }
    for (s32 i = 0; i < L.nSets; ++i) Rel(pBlock, L.uSets + 4u * i, base);
    for (s32 i = 0; i < L.nClips; ++i) Rel(pBlock, L.uClips + 4u * i, base);
    Rel(pBlock, L.uTrailerWord, base);
    Rel(pBlock, L.uVehicleWords, base);
    Rel(pBlock, L.uVehicleWords + 4, base);
    if (pLayout) *pLayout = L;
    if (ppszWhy) *ppszWhy = "";
    return 1;
}

BOOL MissionRecordingName(const char* pszName, int nCount, int iVariant, char* pBuffer, unsigned uBuffer) {
    if (!pszName || !pBuffer || uBuffer == 0) return 0;
    char szVariant[kMaxRecordingName + 1];
    const char* pszFile = pszName;
    if (nCount > 0) {
        // Exactly one integer conversion (flags and width allowed), "%%" allowed, nothing else.
        int nConversions = 0;
        for (const char* p = pszName; *p; ++p) {
            if (*p != '%') continue;
            ++p;
            if (*p == '%') continue;
            while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#') ++p;
            int width = 0;
            while (*p >= '0' && *p <= '9') {
                if (++width > 2) return 0;
                ++p;
            }
            if (*p != 'd' && *p != 'i' && *p != 'u') return 0;
            ++nConversions;
        }
        if (nConversions != 1) return 0;
        const int n = std::snprintf(szVariant, sizeof szVariant, pszName, iVariant);
        if (n < 0 || n >= static_cast<int>(sizeof szVariant)) return 0;
        pszFile = szVariant;
    }
    const int n = std::snprintf(pBuffer, uBuffer, "Recorded\\%s", pszFile);
    return n >= 0 && n < static_cast<int>(uBuffer);
}
