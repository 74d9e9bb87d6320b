/*
 * Loads a bank of character skins that share one texture set, turns its file offsets into pointers
 * in place and submits posed figures to the renderer. asLoadSkinBank reads the file into one block
 * and passes it to asResolveSkinPointers, which checks the layout, resolves the texture set and
 * then resolves each geometry against its materials. asGetSkin hands out small objects that point
 * into the bank, so they must not be drawn after asReleaseSkinBank. The reason for a refused bank
 * stays in a shared text buffer until the next resolve.
 */
#include "Animation/Skin.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Level/BoundingSphere.h"
#include "Renderer/Camera.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/Geometry.h"
#include "System/File.h"
#include "System/Heap/Heap.h"

namespace {

char gs_szSkinError[160];

// Returns false so that a check can report and fail in one statement; functions that return a
// pointer add nullptr with the comma operator. Text beyond 159 characters is cut off.
bool Refuse(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(gs_szSkinError, sizeof gs_szSkinError, pszFormat, args);
    va_end(args);
    return false;
}

// Copies the bytes, so the offset need not be aligned for a u32.
u32 Word(const void* base, u64 offset) {
    u32 v;
    std::memcpy(&v, static_cast<const unsigned char*>(base) + offset, 4);
    return v;
}

// The end of the region that starts at `start`: the next offset the file names, or its end.
u32 RegionEnd(const u32* starts, unsigned count, u32 start, u32 length) {
    u32 end = length;
    // The starts may be in any order: with 64, 640 and 256 in a file of 1000 bytes, the region at
    // 256 ends at 640 and the one at 640 ends at 1000.
    for (unsigned i = 0; i < count; ++i)
        if (starts[i] > start) end = std::min(end, starts[i]);
    return end;
}

// Index of the first entry naming the same record as entry i.
unsigned FirstWithRecord(const s_ASSkinBankFile* f, unsigned i) {
    // Entries may share a record. A result equal to i marks the entry that stands for the record,
    // and callers skip the others so that each record is handled once.
    for (unsigned k = 0; k < i; ++k)
        if (f->a_ASSkinInfo[k].offset == f->a_ASSkinInfo[i].offset) return k;
    return i;
}

// Fills starts with the texture set's offset and then each distinct record offset, so the array
// needs room for AS_MAX_SKINS + 1. It changes nothing in the file, so a bank refused here still
// holds plain offsets.
bool CheckBank(const s_ASSkinBankFile* f, u32 length, u32* starts, unsigned& nStarts) {
    if (length < 8) return Refuse("the file is shorter than its 8-byte header");
    const u32 n = f->count;
    // The count is limited before anything is written to starts, which has room for no more.
    if (n > AS_MAX_SKINS) return Refuse("the bank names %u skins (at most %u)", n, AS_MAX_SKINS);
    const u32 headerEnd = 8 + 12 * n;
    if (headerEnd > length) return Refuse("the %u entries run past the end of the file", n);
    nStarts = 0;
    starts[nStarts++] = f->textureOffset;
    for (u32 i = 0; i < n; ++i)
        if (FirstWithRecord(f, i) == i) starts[nStarts++] = f->a_ASSkinInfo[i].offset;
    for (unsigned i = 0; i < nStarts; ++i) {
        const char* what = i == 0 ? "the texture set" : "a skin record";
        if (starts[i] < headerEnd || starts[i] >= length || starts[i] % 16)
            return Refuse("%s (offset %u) lies outside the file, on its header or off a 16-byte boundary", what, starts[i]);
        // Repeated record offsets were dropped while collecting, so an equal pair can only involve
        // the texture set.
        for (unsigned k = 0; k < i; ++k)
            if (starts[k] == starts[i]) return Refuse("a skin record (offset %u) is the texture set", starts[i]);
    }
    for (u32 i = 0; i < n; ++i) {
        if (FirstWithRecord(f, i) != i) continue;
        const u32 s = f->a_ASSkinInfo[i].offset, end = RegionEnd(starts, nStarts, s, length);
        // The extra 4 bytes make room for the geometry's first word, and passing this test keeps
        // the size subtraction below from wrapping.
        if (s + AS_SKIN_RECORD_HEADER + 4 > end) return Refuse("skin record %u is shorter than its header", i);
        const auto* g = reinterpret_cast<const ConvertedGeometry*>(static_cast<const unsigned char*>(
                                                                       static_cast<const void*>(f)) + s + AS_SKIN_RECORD_HEADER);
        if (!checkGeometry(g, end - s - AS_SKIN_RECORD_HEADER))
            return Refuse("skin record %u: %s", i, geometryLastError());
    }
    return true;
}

} // namespace

const char* asSkinBankLastError() { return gs_szSkinError; }

// The bank is filled in only after everything has resolved, so a failure leaves it as it was. Its
// buffer field is not set here; whoever allocated the block has to record it.
a_ASSkinBank* asResolveSkinPointers(a_ASSkinBank* bank, void* file, unsigned length) {
    gs_szSkinError[0] = 0;
    if (!bank || !file) return Refuse("no bank"), nullptr;
    auto* f = static_cast<s_ASSkinBankFile*>(file);
    auto* base = static_cast<unsigned char*>(file);
    u32 starts[AS_MAX_SKINS + 1];
    unsigned nStarts = 0;
    if (!CheckBank(f, length, starts, nStarts)) return nullptr;

    const u32 tscEnd = RegionEnd(starts, nStarts, f->textureOffset, length);
    // Comes before the geometry because resolving a record needs the material table of this set.
    auto* set = resolvePointers(reinterpret_cast<SCompiledTsdHeader*>(base + f->textureOffset), tscEnd - f->textureOffset);
    if (!set) return Refuse("the texture set: %s", tscLastError()), nullptr;
    const Tsm* materials = tsm(set);
    if (!materials || materials->numMaterials == 0) return Refuse("the texture set has no material"), nullptr;

    for (u32 i = 0; i < f->count; ++i) {
        // A shared record is patched and resolved once, so all entries that name it draw with the
        // first one's material.
        if (FirstWithRecord(f, i) != i) continue;
        const u32 s = f->a_ASSkinInfo[i].offset, end = RegionEnd(starts, nStarts, s, length);
        auto* g = reinterpret_cast<ConvertedGeometry*>(base + s + AS_SKIN_RECORD_HEADER);
        // Skin i draws with material i of the shared set: every model buffer's material word.
        for (u32 m = 0; m < g->numRendererModels; ++m) {
            // Has to run before resolvePointers, while the model words still hold offsets from the
            // geometry's start. The low half of the word at model + 16 is the buffer count.
            // Buffers take 8 bytes each from model + 20 with the material in the second word, so
            // buffer 2 has its material at model + 40.
            const u32 model = Word(g, 4 + 4ull * m), buffers = Word(g, model + 16) & 0xFFFF;
            for (u32 b = 0; b < buffers; ++b)
                std::memcpy(reinterpret_cast<unsigned char*>(g) + model + 20 + 8 * b + 4, &i, 4);
        }
        if (!resolvePointers(g, materials, end - s - AS_SKIN_RECORD_HEADER))
            return Refuse("skin record %u: %s", i, geometryLastError()), nullptr;
    }
    bank->skinCount = f->count;
    for (u32 i = 0; i < f->count; ++i) {
        s_ASSkinBankEntry& e = bank->entries[i];
        // Points at the record's header; asGetSkin adds AS_SKIN_RECORD_HEADER to reach the
        // geometry.
        e.skin = base + f->a_ASSkinInfo[i].offset;
        e.tsd = set;
        e.old_index = f->a_ASSkinInfo[i].original_index;
    }
    return bank;
}

a_ASSkinBank* asLoadSkinBank(a_ASSkinBank* bank, const char* path) {
    CFile file;
    if (!bank || !file.Open(path, CFILE_READ)) return nullptr;
    const unsigned length = file.GetLength();
    void* block = length ? HeapAllocate(length, 16, -1, "Unspecified") : nullptr;
    bool ok = block && file.Read(block, length) == length;
    file.Close();
    if (!ok) {
        HeapFree(block);
        return nullptr;
    }
    // A bank file's users ask for its skins by position.
    auto* f = static_cast<s_ASSkinBankFile*>(block);
    // Runs before the bank is checked, so it tests for itself that the entries lie inside the
    // block. A bad header is left alone for CheckBank to report. The new numbers make index 3 in
    // asGetSkin mean the fourth entry, whatever index the file stored.
    if (length >= 8 && f->count <= AS_MAX_SKINS && 8 + 12 * f->count <= length)
        for (u32 i = 0; i < f->count; ++i) f->a_ASSkinInfo[i].original_index = f->a_ASSkinInfo[i].tsc_index = i;
    // Resolving into a local copy keeps the caller's bank unchanged when the load fails.
    a_ASSkinBank resolved;
    std::memset(&resolved, 0, sizeof resolved);
    if (!asResolveSkinPointers(&resolved, block, length)) {
        std::printf("%s: %s\n", path, asSkinBankLastError());
        HeapFree(block);
        return nullptr;
    }
    *bank = resolved;
    // From here the bank owns the block, and asReleaseSkinBank frees it.
    bank->buffer = block;
    return bank;
}

void asReleaseSkinBank(a_ASSkinBank* bank) {
    if (!bank) return;
    for (u32 i = 0; i < bank->skinCount && i < AS_MAX_SKINS; ++i)
        if (bank->entries[i].tsd) releaseTsc(bank->entries[i].tsd);
    // The texture set lies inside this block, so it has to be released before the memory goes.
    HeapFree(bank->buffer);
    bank->buffer = nullptr;
    bank->skinCount = 0;
}

// An index that no entry carries falls back to the first skin, and null comes back just for a
// missing or empty bank or a failed allocation. The object is a separate heap block that
// asReleaseSkinBank does not free.
s_ASSkin* asGetSkin(a_ASSkinBank* bank, unsigned index) {
    if (!bank || bank->skinCount == 0) return nullptr;
    unsigned chosen = 0;
    for (unsigned i = 0; i < bank->skinCount && i < AS_MAX_SKINS; ++i)
        if (bank->entries[i].old_index == index) {
            chosen = i;
            break;
        }
    auto* skin = static_cast<s_ASSkin*>(HeapAllocate(sizeof(s_ASSkin), 16));
    if (!skin) return nullptr;
    std::memset(static_cast<void*>(skin), 0, sizeof *skin);
    const s_ASSkinBankEntry& e = bank->entries[chosen];
    const auto* g = reinterpret_cast<const ConvertedGeometry*>(e.skin + AS_SKIN_RECORD_HEADER);
    // Only the record's first model is used; a record without models leaves character null.
    skin->character = g->numRendererModels ? g->model[0].get() : nullptr;
    skin->tscHeader = e.tsd;
    return skin;
}

void asRenderSkin(s_ASSkin* skin, s_ASSkeleton* skeleton, const MAm4& toWorld, const MAv4& scale) {
    // The scale's fourth component is ignored, as the instance gets 1 there.
    if (!skin || !skeleton) return;
    // Figures are drawn 0.91 times as tall as the given scale.
    const MAv4 instanceScale(scale[0], 0.91f * scale[1], scale[2], 1.0f);
    CharacterInstanceData& d = skin->characterInstance;
    d.numberMatrices = static_cast<int>(std::min(skeleton->nJoints, AS_MAX_JOINTS));
    // The pointers are set up on first use. Testing one of them also catches a skeleton copied
    // from another, whose pointers would still lead to the source's joints.
    if (skeleton->instance_transforms[1] != &skeleton->joints[1].current_transform)
        for (unsigned i = 0; i < AS_MAX_JOINTS; ++i) skeleton->instance_transforms[i] = &skeleton->joints[i].current_transform;
    d.animationMatrices = skeleton->instance_transforms;
    BoundingSphere sphere;
    sphere.initialise(MAv4(0.0f, 5.0f, 0.0f, 1.0f), 2.5f);
    d.closestZ = 0.0f;
    // A clipped figure is still submitted, with the flag set for the renderer to act on.
    d.clip = isClipped_renderer(toWorld, MAv4(1.0f, 1.0f, 1.0f, 1.0f), sphere, &d.closestZ) ? 1 : 0;
    d.instanceToWorldMatrix = &toWorld;
    d.scale = &instanceScale;
    addCharacterInstance_renderer(skin->character, &d);
    // The renderer copied what it needs; nothing may point at this call's scale afterwards.
    d.scale = nullptr;
    d.instanceToWorldMatrix = nullptr;
}

void asRenderSkin(s_ASSkin* skin, s_ASSkeleton* skeleton, const MAm4& toWorld) {
    // The height factor still applies, so the figure's vertical scale comes to 0.01001.
    asRenderSkin(skin, skeleton, toWorld, MAv4(0.011f, 0.011f, 0.011f, 0.0f));
}

void asRenderSkin(s_ASSkin* skin, s_ASSkeleton* skeleton) {
    // The temporary matrix lives until this call returns, which is long enough because the pointer
    // to it is cleared before then.
    asRenderSkin(skin, skeleton, MAm4::CreateIdentity(), MAv4(1.0f, 1.0f, 1.0f, 0.0f));
}
