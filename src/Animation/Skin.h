// Skin banks and skinned figures: one file holds several skins (converted geometry whose
// vertices follow the joints of a skeleton) and the one compiled texture set they share; it is
// loaded whole, resolved in place, and hands out skins by the index the bank's users know them
// by. The design choice: the file is cut into regions at the offsets it names (the texture set
// and each distinct skin record run to the next such offset), every region is checked before
// anything is rewritten, and each is resolved only within its own region, so a damaged bank is
// refused whole and no record is ever relocated twice or through another's words.
#pragma once

#include "Animation/Motion.h"
#include "Renderer/FrontEnd.h"
#include "system/Maths.h"
#include "system/Types.h"

struct SCompiledTsdHeader;
struct RendererModel;

constexpr unsigned AS_MAX_SKINS = 24;
// Bytes before a skin record's converted geometry (not read here).
constexpr unsigned AS_SKIN_RECORD_HEADER = 16;

// The file as stored.
struct s_ASSkinInfo {
    u32 original_index;
    u32 offset;    // of the skin record, from the start of the file
    u32 tsc_index;
};
static_assert(sizeof(s_ASSkinInfo) == 12);

struct s_ASSkinBankFile {
    u32 count;
    u32 textureOffset; // of the compiled texture set, from the start of the file
    s_ASSkinInfo a_ASSkinInfo[1];
};

struct s_ASSkinBankEntry {
    unsigned char* skin;      // the skin record
    SCompiledTsdHeader* tsd;  // the bank's texture set
    u32 old_index;            // the index callers ask for
};

struct a_ASSkinBank {
    u32 skinCount;
    s_ASSkinBankEntry entries[AS_MAX_SKINS];
    void* buffer; // the file block (asLoadSkinBank only)
};

// One figure's skin. The Part's 32 bytes hold guest pointers; on the host the instance record
// carries host pointers, so the record is as large as its members make it.
struct s_ASSkin {
    RendererModel* character; // the skin's first renderer model
    CharacterInstanceData characterInstance;
    SCompiledTsdHeader* tscHeader;
};

a_ASSkinBank* asLoadSkinBank(a_ASSkinBank* bank, const char* path);
// Resolves a bank file of `length` bytes in place (also used for banks embedded in other
// files). Null, with the reason in asSkinBankLastError and the bank untouched, when the file
// names more than 24 skins or any offset, record or texture set does not fit the file.
a_ASSkinBank* asResolveSkinPointers(a_ASSkinBank* bank, void* file, unsigned length);
const char* asSkinBankLastError();
void asReleaseSkinBank(a_ASSkinBank* bank);

// A new skin (the caller frees it with HeapFree): the first entry whose old index is `index`,
// or entry 0 when none is; null for an empty bank or when the heap is full.
s_ASSkin* asGetSkin(a_ASSkinBank* bank, unsigned index);

// Draws the skin posed by the skeleton: placed by toWorld, scaled by scale with the height
// times 0.91.
void asRenderSkin(s_ASSkin* skin, s_ASSkeleton* skeleton, const MAm4& toWorld, const MAv4& scale);
void asRenderSkin(s_ASSkin* skin, s_ASSkeleton* skeleton, const MAm4& toWorld);
void asRenderSkin(s_ASSkin* skin, s_ASSkeleton* skeleton);
