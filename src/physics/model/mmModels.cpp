/*
 * Validates collision-model blocks, rewrites their stored offsets as guest addresses in place, and
 * reads or edits the models that result. A block passes the version check, then the layout check,
 * and only then are its words changed and its version field stamped. That stamp tells a later call
 * not to add the base a second time. The phCM accessors check no ranges themselves and rely on
 * addresses that have already been relocated.
 */
#include "physics/model/mmModels.h"

#include "hw/memory.h"

#include <cstring>

namespace {

// Where a block's tables lie, as byte offsets from its start, once they are known to fit.
struct Layout {
    uint64_t table;
    uint64_t primitives;
};

// Copies the bytes instead of casting the pointer, so the read needs no alignment. The caller must
// already know that four bytes exist at the offset.
uint32_t Word(const char* block, unsigned offset)
{
    uint32_t v;
    std::memcpy(&v, block + offset, 4);
    return v;
}

// Checks every offset, index and count of a block against its size. A stored block holds offsets
// (the model's from its own entry); a resolved one holds guest addresses, taken back to offsets
// from the block's own address so that the same rules apply.
bool CheckLayout(const char* block, uint64_t size, bool resolved, Layout* out)
{
    if (size < sizeof(MMmodelList))
        return false;
    // Widened to 64 bits so the products below cannot wrap: a count of 0x10000000 would make 16 *
    // n zero in 32 bits and pass the size test.
    const uint64_t n = Word(block, 0), p = Word(block, 4);
    const uint64_t base = resolved ? hw::ToGuest(block) : 0;
    const uint64_t w2 = Word(block, 8), w3 = Word(block, 12);
    // An address below the block would turn into a huge unsigned offset, so it is refused before
    // the subtraction. For a stored block base is 0 and this cannot fail.
    if (w2 < base || w3 < base)
        return false;
    const uint64_t table = w2 - base, prims = w3 - base;
    if (table < sizeof(MMmodelList) || table % 4 != 0 || table + 16 * n > size)
        return false;
    if (prims < sizeof(MMmodelList) || prims % 16 != 0 || prims + 96 * p > size)
        return false;
    // Each run must start on a whole primitive and end inside the area. With 2 models and 3
    // primitives the table is at 32 and the area at 64; entry 1, at 48 with link 112, starts at
    // 160, which is primitive 1, so its count may be at most 2.
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t entry = table + 16 * i;
        const uint64_t count = Word(block, static_cast<unsigned>(entry));
        const uint64_t link = Word(block, static_cast<unsigned>(entry + 4));
        uint64_t first;
        if (resolved) {
            if (link < base)
                return false;
            first = link - base;
        } else {
            first = entry + link;
        }
        if (first < prims || (first - prims) % 96 != 0 || (first - prims) / 96 + count > p)
            return false;
    }
    out->table = table;
    out->primitives = prims;
    return true;
}

// The block's extent as its own header describes it, for callers that do not know its size.
uint64_t ClaimedSize(const char* block)
{
    const uint64_t n = Word(block, 0), p = Word(block, 4);
    const uint64_t w2 = Word(block, 8), w3 = Word(block, 12);
    // Takes the furthest of three ends: 2 models at 32 end at 64, 3 primitives at 64 end at 352,
    // so the claim is 352.
    uint64_t end = sizeof(MMmodelList);
    if (w2 + 16 * n > end)
        end = w2 + 16 * n;
    if (w3 + 96 * p > end)
        end = w3 + 96 * p;
    return end;
}

} // namespace

unsigned mmCheckVersion(const char field[16])
{
    char copy[16];
    std::memcpy(copy, field, sizeof copy);
    bool dev = false;
    if (std::memcmp(copy, "PDL", 3) != 0) {
        if (std::memcmp(copy, "Dev", 3) != 0)
            return MM_NOT_PHYSICS_DATA;
        // With the prefix replaced the numbers compare as usual, but dev keeps the result from
        // being MM_NO_ERROR: "Dev001.002.003a" is out of date, "Dev002.002.003a" incompatible.
        std::memcpy(copy, "PDL", 3);
        dev = true;
    }
    if (std::memcmp(copy, MM_VERSION, 6) != 0)
        return MM_INCOMPATIBLE_VERSION;
    // From the eighth character to the terminator; the point between is not compared. A field
    // without a terminator differs at its last byte.
    if (std::strncmp(copy + 7, MM_VERSION + 7, sizeof copy - 7) != 0 || dev)
        return MM_OUT_OF_DATE_VERSION;
    return MM_NO_ERROR;
}

unsigned mmResolveModelsSized(char* block, unsigned size, MMmodelList** out)
{
    *out = nullptr;
    if (block == nullptr || size < sizeof(MMmodelList) || !hw::InMainMemory(block, size))
        return MM_OUT_OF_MEMORY;
    MMmodelList* list = reinterpret_cast<MMmodelList*>(block);
    Layout layout;
    if (std::memcmp(list->version, MM_RESOLVED, sizeof MM_RESOLVED) == 0) {
        // Already relocated: handed back as it is, once its addresses are seen to be its own.
        if (!CheckLayout(block, size, true, &layout))
            return MM_NOT_PHYSICS_DATA;
        *out = list;
        // *out is set here although the code is not MM_NO_ERROR, as it also is for an out-of-date
        // block, so callers should judge success by *out.
        return MM_WARNING;
    }
    const unsigned check = mmCheckVersion(list->version);
    if (check != MM_NO_ERROR && check != MM_OUT_OF_DATE_VERSION)
        return check;
    if (!CheckLayout(block, size, false, &layout))
        return MM_NOT_PHYSICS_DATA;
    const uint32_t base = hw::ToGuest(block);
    list->models += base;
    list->primitives += base;
    // Each link counts from its own entry, so the entry's address is added, not the block's. With
    // the block at 0x1000, entry 1 at 0x1030 and link 0x70 give 0x10A0. The entries are found
    // through layout.table because list->models no longer holds an offset.
    for (int i = static_cast<int>(list->modelCount) - 1; i >= 0; --i) {
        PHcollisionModel* entry = reinterpret_cast<PHcollisionModel*>(block + layout.table + 16u * static_cast<unsigned>(i));
        entry->primitives += hw::ToGuest(entry);
    }
    std::memcpy(list->version, MM_RESOLVED, sizeof MM_RESOLVED);
    *out = list;
    return check;
}

unsigned mmCheckModelsSized(const char* block, unsigned size)
{
    if (block == nullptr || size < sizeof(MMmodelList))
        return MM_OUT_OF_MEMORY;
    const MMmodelList* list = reinterpret_cast<const MMmodelList*>(block);
    if (std::memcmp(list->version, MM_RESOLVED, sizeof MM_RESOLVED) == 0)
        return MM_NOT_PHYSICS_DATA;
    const unsigned check = mmCheckVersion(list->version);
    if (check != MM_NO_ERROR && check != MM_OUT_OF_DATE_VERSION)
        return check;
    Layout layout;
    return CheckLayout(block, size, false, &layout) ? check : MM_NOT_PHYSICS_DATA;
}

unsigned mmResolveModels(char* block, MMmodelList** out)
{
    *out = nullptr;
    if (block == nullptr || !hw::InMainMemory(block, sizeof(MMmodelList)))
        return MM_OUT_OF_MEMORY;
    // The header is known to be readable by now. The claim stays in 64 bits until it is compared
    // with main memory, since narrowing it first could make an oversized claim look small.
    const uint64_t claimed = ClaimedSize(block);
    if (claimed > hw::kMainMemorySize || !hw::InMainMemory(block, static_cast<size_t>(claimed)))
        return MM_NOT_PHYSICS_DATA;
    return mmResolveModelsSized(block, static_cast<unsigned>(claimed), out);
}

PHcollisionModel* mmGetModel(MMmodelList* list, int i)
{
    if (list == nullptr || i < 0 || static_cast<uint32_t>(i) >= list->modelCount)
        return nullptr;
    return hw::ToHost<PHcollisionModel>(list->models) + i;
}

int mmModelsCount(MMmodelList* list) { return static_cast<int>(list->modelCount); }
int mmSizeOfPHcollisionModel() { return static_cast<int>(sizeof(PHcollisionModel)); }

const char* mmErrorString(unsigned code)
{
    // Indexed by code minus 4096, so the order must follow MMresult: 4106 picks entry 10.
    static const char* const kMessages[] = {
        "no error",
        "enumerated argument out of range",
        "numeric argument out of range",
        "illegal operation performed in current state",
        "command causes a stack overflow",
        "command causes a stack underflow",
        "unable to perform memory operation",
        "non-fatal but inadvisable operation",
        "data and library versions are incompatible",
        "data has an out-of-date version number",
        "data is not recognisable as physics data",
        "library and header file versions do not match",
    };
    if (code < MM_NO_ERROR || code > MM_HEADER_MISMATCH)
        return "unknown error";
    return kMessages[code - MM_NO_ERROR];
}

int phCMGetCount(PHcollisionModel* model) { return static_cast<int>(model->count); }
int phCMSizeof() { return static_cast<int>(sizeof(PHcollisionModel)); }
int phCMSizeofPrimitive() { return static_cast<int>(sizeof(PHprimitive)); }
// Copies the 16-byte entry only; both models then share the same primitives.
void phCMCopy(PHcollisionModel* dst, PHcollisionModel* src) { std::memcpy(dst, src, sizeof *dst); }

// Points the model at the memory right behind it, so the caller must provide 16 + 96 bytes there
// and fill in the primitive.
void phCMSetSinglePrimitive(PHcollisionModel* model)
{
    model->count = 1;
    model->primitives = hw::ToGuest(model + 1);
}

// i is not checked against the count.
PHprimitive* phCMGetPrimitive(PHcollisionModel* model, int i)
{
    return reinterpret_cast<PHprimitive*>(hw::MainMemoryBase() + model->primitives) + i;
}

void phCMCopyPrimitive(PHprimitive* dst, PHprimitive* src) { std::memcpy(static_cast<void*>(dst), src, sizeof *dst); }
void phCMPrimitiveGetTransform(PHprimitive* p, MAm4* out) { *out = p->transform; }
void phCMPrimitiveGetBox(PHprimitive* p, MAv3* out) { *out = p->dimensions; }
float phCMPrimitiveGetCylinderRadius(PHprimitive* p) { return p->dimensions[0]; }
// This is the half-height, measured from the centre.
float phCMPrimitiveGetCylinderHeight(PHprimitive* p) { return p->dimensions[1]; }
int phCMPrimitiveGetMaterial(PHprimitive* p) { return static_cast<int>((p->flags >> 8) & 0xFFu); }

void phCMPrimitiveSetMaterial(PHprimitive* p, unsigned char material)
{
    // Type and disabled bit survive: flags 0x80000001 with material 0x12 become 0x80001201.
    p->flags = (p->flags & ~0xFF00u) | (static_cast<uint32_t>(material) << 8);
}
