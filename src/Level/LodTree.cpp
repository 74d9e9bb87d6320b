#include "Level/LodTree.h"

#include "Renderer/Camera.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Geometry.h"
#include "Renderer/RelocationClaims.h"
#include "Renderer/Shadow.h"
#include "Renderer/ShadowPasses.h"
#include "System/Heap/Heap.h"
#include "hw/census.h"
#include "hw/memory.h"
#include "hw/trace.h"

#include <cstdio>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

bool drawStaticShadows_g = true;
unsigned allVisibleZones_g = 0xFFFFFFFFu;
unsigned visibleZones_g = 0xFFFFFFFFu;
float measureScale_g = 1.0f;

#ifndef PF_R
#define PF_R 4096
#define PF_N 1024
#endif
namespace {

int numZoneBoundingSpheres_g = 0;
MAv4* zoneBoundingSpheres_g = nullptr;
int* zoneNumbers_g = nullptr;

// A chain of nodes deeper than this is not a level's tree.
constexpr int kMaxTreeDepth = 256;
// Renderer models flagged so are drawn beyond the draw distance and in every zone.
constexpr uint16_t kModelEverywhere = 0x20;

float Largest(const MAv4& s) { return std::max(s[0], std::max(s[1], s[2])); }

float PlaneDistance(const MAv4& plane, const MAv4& p) { return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3]; }

bool DrawnEverywhere(const LodModel* model)
{
    const RendererModel* r = model->rendererModel();
    return r != nullptr && (r->objectFlags & kModelEverywhere) != 0;
}

// The walk's draw step for one instance whose sphere is at worldCentre with scale s.
void DrawInstance(const LodInstance* instance, const LodModel* model, const MAv4& worldCentre, float s)
{
    if ((instance->zoneBitmap & visibleZones_g) == 0)
        return;
    float distance = 0.0f;
    const bool clip = isClipped_renderer_fast(worldCentre, s, *model->volume(), &distance);
    if (!(distance <= drawDistance_g || DrawnEverywhere(model)))
        return;
    model->render(instance, clip, distance);
    // A shadow volume reaches beyond its caster's sphere: it is always drawn clipped.
    if (model->type_m == 1 && drawStaticShadows_g && distance < shadowDrawDistance_g)
        static_cast<const LodShadowInstance*>(instance)->renderShadow(distance, true);
}

// One bit per 2^kShift bytes of a body (per 32-bit word unless said otherwise), for records that
// start on such a boundary. A map made empty is allocated when first needed (Make).
template <unsigned kShift>
struct OffsetMap {
    uint32_t* bits = nullptr;
    OffsetMap() = default;
    explicit OffsetMap(uint32_t length) { Make(length); }
    bool Make(uint32_t length)
    {
        const unsigned bytes = ((length >> kShift) + 31) / 32 * 4 + 4;
        bits = static_cast<uint32_t*>(HeapAllocate(bytes, 16));
        if (bits != nullptr)
            std::memset(bits, 0, bytes);
        return bits != nullptr;
    }
    ~OffsetMap() { HeapFree(bits); }
    OffsetMap(const OffsetMap&) = delete;
    OffsetMap& operator=(const OffsetMap&) = delete;
    bool test(uint32_t offset) const { return (bits[offset >> (kShift + 5)] >> ((offset >> kShift) % 32)) & 1u; }
    void set(uint32_t offset) { bits[offset >> (kShift + 5)] |= 1u << ((offset >> kShift) % 32); }
    // Calls f(offset) for each offset set below `end`, in order, until f answers false; a word of
    // the map at a time, since a level body is megabytes of mostly unset offsets.
    template <class F>
    bool forEachSet(uint32_t end, F f) const
    {
        for (uint32_t word = 0; (word << (kShift + 5)) < end; ++word)
            for (uint32_t w = bits[word]; w != 0; w &= w - 1) {
                const uint32_t offset = (word * 32 + static_cast<uint32_t>(__builtin_ctz(w))) << kShift;
                if (offset >= end)
                    return true;
                if (!f(offset))
                    return false;
            }
        return true;
    }
};
using Bitmap = OffsetMap<2>;
// Instances start on 16-byte boundaries: a quarter of the word map to clear and to touch.
using InstanceStarts = OffsetMap<4>;

// Host pointers for guest addresses, with the arena's base taken once for a whole walk rather
// than once per pointer: null for 0 and for an address outside the arena, as hw::ToHost.
struct Arena {
    uint8_t* base = hw::MainMemoryBase();

    template <class T>
    T* At(uint32_t address) const
    {
        return address != 0 && address < hw::kMainMemorySize ? reinterpret_cast<T*>(base + address) : nullptr;
    }
};

// What the walk needs of each model, worked out once before it: the model records lie on the
// claimed model array, so no relocation of the tree changes them while it runs. A level places
// each model thousands of times. Plain: usable and casting no shadow, the only models the ordered
// walk takes, tested as one bit.
enum : uint8_t { kFlagUsable = 1, kFlagShadow = 2, kFlagEverywhere = 4, kFlagPlain = 8 };

struct ModelFlags {
    uint8_t* flags = nullptr;
    ModelFlags(uint32_t length, uint32_t base, const LodModel* models, unsigned n, const Arena& arena)
    {
        flags = static_cast<uint8_t*>(HeapAllocate(n != 0 ? n : 1, 16));
        if (flags == nullptr)
            return;
        for (unsigned i = 0; i < n; ++i) {
            const LodModel& m = models[i];
            // The model's sphere was checked when the models were resolved, but a geometry block
            // relocated after it may have rewritten the record; the walk draws with it.
            const uint32_t volume = m.volume_m - base;
            const bool usable = volume < length && length - volume >= sizeof(BoundingSphere) && volume % 16 == 0;
            const RendererModel* r = arena.At<RendererModel>(m.model_m);
            flags[i] = static_cast<uint8_t>((usable ? kFlagUsable : 0) | (m.type_m == 1 ? kFlagShadow : 0) |
                                            (r != nullptr && (r->objectFlags & kModelEverywhere) != 0 ? kFlagEverywhere : 0) |
                                            (usable && m.type_m != 1 ? kFlagPlain : 0));
        }
    }
    ~ModelFlags() { HeapFree(flags); }
    ModelFlags(const ModelFlags&) = delete;
    ModelFlags& operator=(const ModelFlags&) = delete;
};

// What the tree's walk reads for every node, held apart from TreeResolve: the walk's stores into
// the body are word and byte stores the compiler must assume may reach any member it reads
// through a pointer, and a local copy whose address never escapes stays in registers instead of
// being read again after each of them.
struct WalkValues {
    uint8_t* body;
    uint32_t base;
    uint32_t nodeLimit, instanceLimit; // see TreeResolve::Limit
    uint32_t modelsBegin, modelsSpan;  // the resolved model array, as a body offset and a length
    const uint8_t* modelFlags;         // ModelFlags, by model index
    uint32_t* instanceStarts;          // InstanceStarts' bits
    CRelocationClaims* claims;
};

// One walk checks each node and the instance it places, then relocates them before going on to
// the children. Every record the walk rewrites is claimed, and so are the model array it reads
// each instance's model from and the section relocated after it, so no record can lie on
// another: a node met twice (shared or in a cycle) or overlapping any other record is refused,
// every instance is relocated once, and what was checked stays as it was checked. The resolved
// tree therefore needs no second look.
//
// A level places tens of thousands of leaves and the walk is most of a load after the copy: the
// per-node rules are written as a few compares on precomputed limits.
struct TreeResolve {
    uint8_t* body;
    uint32_t length, base;
    uint32_t modelsBegin, modelsEnd; // the resolved model array, as body offsets
    const uint8_t* modelFlags;       // ModelFlags, by model index
    InstanceStarts& instances;
    Bitmap& shadows; // the starts of the shadow instances' shadow models (made at the first)
    CRelocationClaims& claims; // every record the tree's relocation rewrites, the models, the grid
    unsigned shadowInstances = 0;

    // A record of `size` bytes fits at offset when 1 <= offset <= length - size, that is when
    // offset - 1 (unsigned, so that 0 wraps) is below length - size; nothing fits below 0.
    uint32_t Limit(uint32_t size) const { return length >= size ? length - size : 0; }

    bool Fits(uint64_t offset, uint64_t size, uint32_t align) const
    {
        return offset != 0 && offset % align == 0 && offset + size <= length;
    }

    // Depth first from the root, each node's instance before its children, each child pointer
    // relocated just before its subtree: the order of the recursive form, with a stack of the
    // child tables being walked instead of a call per node. A table's children are taken in a
    // loop of their own until one has children too, as most nodes of a level are leaves.
    bool Tree(uint32_t root)
    {
        const WalkValues v{body, base, Limit(sizeof(LodNode)), Limit(sizeof(LodInstance)), modelsBegin,
                           modelsEnd - modelsBegin, modelFlags, instances.bits, &claims};
        struct Table {
            uint32_t* slot;
            unsigned next, count;
        } stack[kMaxTreeDepth];
        uint32_t* slot = nullptr;
        unsigned count = 0;
        if (!Node(v, root, &slot, &count))
            return false;
        if (count == 0)
            return true;
        stack[0] = {slot, 0, count};
        int depth = 1; // the tables on the stack; their children lie this deep
        while (depth > 0) {
            Table& t = stack[depth - 1];
            uint32_t* const children = t.slot;
            const unsigned n = t.count;
            unsigned i = t.next;
            for (;;) {
                if (i == n) {
                    --depth;
                    break;
                }
                const uint32_t offset = children[i];
                children[i++] = offset + v.base;
                count = 0;
                if (!Node(v, offset, &slot, &count))
                    return false;
                if (count != 0) {
                    // The new table's children would lie deeper than a level's tree goes.
                    if (depth >= kMaxTreeDepth)
                        return false;
                    t.next = i;
                    stack[depth++] = {slot, 0, count};
                    break;
                }
            }
        }
        return true;
    }

    // Checks, claims and relocates the node at offset and its instance; its child table, when it
    // has children, is checked and claimed and handed back with their count.
    [[gnu::always_inline]] bool Node(const WalkValues& v, uint32_t offset, uint32_t** children, unsigned* count)
    {
        const bool fits = (offset - 1u < v.nodeLimit) & ((offset & 3u) == 0);
        if (!fits || !v.claims->ClaimWords<sizeof(LodNode) / 4>(offset))
            return false;
        // The instance's words are claimed apart from the node's, so resolving it leaves the
        // node as it was read here.
        LodNode* n = reinterpret_cast<LodNode*>(v.body + offset);
        const uint32_t instance = n->model_m;
        const uint32_t table = n->child_m;
        const unsigned number = n->numChildren_m;
        if (instance != 0) {
            if (!Instance(v, instance))
                return false;
            n->model_m = instance + v.base;
        }
        if (table != 0)
            n->child_m = table + v.base;
        if (number == 0)
            return true;
        if (!Fits(table, 4ull * number, 4) || !claims.Claim(table, 4ull * number))
            return false;
        *children = reinterpret_cast<uint32_t*>(v.body + table);
        *count = number;
        return true;
    }

    [[gnu::always_inline]] bool Instance(const WalkValues& v, uint32_t offset)
    {
        const bool fits = (offset - 1u < v.instanceLimit) & ((offset & 15u) == 0);
        if (!fits)
            return false;
        // Words claimed already are either an instance placed by an earlier node, which is
        // resolved once, or another record.
        if (!v.claims->ClaimWords<sizeof(LodInstance) / 4>(offset))
            return instances.test(offset);
        static_assert(sizeof(LodModel) == 16);
        LodInstance* inst = reinterpret_cast<LodInstance*>(v.body + offset);
        // Unsigned, so that a model before the array wraps past its end.
        const uint32_t model = inst->model_m - v.modelsBegin;
        if (model >= v.modelsSpan || (model & 15u) != 0)
            return false;
        const uint8_t flags = v.modelFlags[model / sizeof(LodModel)];
        if ((flags & kFlagUsable) == 0)
            return false;
        if ((flags & kFlagShadow) != 0 && !ShadowInstance(offset))
            return false;
        v.instanceStarts[offset >> 9] |= 1u << ((offset >> 4) % 32); // InstanceStarts::set
        inst->model_m += v.base;
        const uint32_t zones = inst->zoneBitmap;
        const bool everywhere = ((flags & kFlagEverywhere) != 0) | (zones == 0) | (zones == 0xCCCCCCCCu);
        inst->zoneBitmap = everywhere ? 0xFFFFFFFFu : zones;
        return true;
    }

    // The words a shadow instance has beyond a plain one, and its shadow model's start, checked
    // and claimed; its shadow word relocated.
    [[gnu::noinline]] bool ShadowInstance(uint32_t offset)
    {
        constexpr unsigned kMore = (sizeof(LodShadowInstance) - sizeof(LodInstance)) / 4;
        if (!Fits(offset, sizeof(LodShadowInstance), 16) || !claims.ClaimWords<kMore>(offset + sizeof(LodInstance)))
            return false;
        uint32_t at = 0;
        std::memcpy(&at, body + offset + kLodShadowModelWord, 4);
        if (at != 0 && !Fits(at, sizeof(ShadowModel), 4))
            return false;
        if (at != 0) {
            if (shadows.bits == nullptr && !shadows.Make(length))
                return false;
            shadows.set(at);
        }
        ++shadowInstances;
        reinterpret_cast<LodShadowInstance*>(body + offset)->resolveShadow(base);
        return true;
    }
};

// A tree written the usual way, its node records in one run below its instances and child tables
// and each run in the order the walk meets it, is checked without a map of claimed words: each
// run only rises, the node run ends where the other begins, and neither crosses the model array
// or the later section. That rules out every overlap the claims would find. A tree that breaks
// the order anywhere, places an instance twice or places a shadow instance (whose shadow model
// is claimed after the walk) is handed back with what was relocated undone, for TreeResolve.
// The walk rewrites nothing of a node until the node has passed every check.
struct OrderedTreeResolve {
    uint8_t* body;
    uint32_t length, base;
    uint32_t modelsBegin, modelsSpan;
    const uint8_t* modelFlags;
    uint32_t fixed[2][2]; // the model array and the later section, [begin, end); either may be empty
    unsigned done = 0;    // nodes resolved, in walk order
    bool ordered = true;
    // The node run rises from the root up to a limit; the other run (instances and child tables)
    // from its first record up to its own limit.

    // The end of a run that starts at `from`: the body's end or the first fixed section above;
    // a section around `from` leaves no room at all.
    uint32_t LimitFrom(uint32_t from)
    {
        uint32_t limit = length;
        for (const auto& f : fixed) {
            if (f[0] >= f[1])
                continue;
            if (f[0] >= from)
                limit = std::min(limit, f[0]);
            else if (f[1] > from)
                ordered = false;
        }
        return limit;
    }

    // The walk keeps every value it reads or advances in locals: its stores into the body are
    // word stores the compiler must assume may reach any member, which it would then read again
    // after each one. Only `done` is written back, for Undo.
    //
    // Both runs rise, so the walk asks for the memory some twenty records and forty nodes ahead
    // of where it is: a body just copied in is megabytes, mostly out of the nearer caches, and
    // each node otherwise waits for its lines. (A prefetch never faults, past the body or not.)
    static constexpr uint32_t kRecordsAhead = 2048, kNodesAhead = 512;
    bool Tree(uint32_t root)
    {
        if (root == 0)
            return false;
        uint8_t* const b = body;
        const uint32_t rebase = base, mBegin = modelsBegin, nModels = modelsSpan / sizeof(LodModel);
        const uint8_t* const mFlags = modelFlags;
        uint32_t nNext = root;
        uint32_t nLimit = LimitFrom(root);
        if (!ordered)
            return false;
        // No record yet: the first one fails the quick test below and starts the record run.
        uint32_t rNext = 0, rLimit = 0;
        bool started = false;
        unsigned nDone = 0;

        auto record = [&](uint32_t offset, uint64_t size, uint32_t alignMask) __attribute__((always_inline)) {
            const uint64_t end = offset + size;
            if (((offset & alignMask) == 0) & (offset >= rNext) & (end <= rLimit)) [[likely]] {
                rNext = static_cast<uint32_t>(end);
                __builtin_prefetch(b + rNext + kRecordsAhead, 1);
                return true;
            }
            if (started || offset < nNext)
                return false;
            // The first instance or table: its run begins here, above every node so far, and the
            // node run may not reach it.
            started = true;
            rLimit = LimitFrom(offset);
            nLimit = std::min(nLimit, offset);
            if (!ordered || (offset & alignMask) != 0 || end > rLimit)
                return false;
            rNext = static_cast<uint32_t>(end);
            return true;
        };

        // Checks the node at offset and what it places; only then relocates it, whole. Its child
        // table and count are handed back.
        auto node = [&](uint32_t offset, uint32_t** children, unsigned* count) __attribute__((always_inline)) {
            if (((offset & 3u) != 0) | (offset < nNext) | (uint64_t{offset} + sizeof(LodNode) > nLimit))
                return false;
            nNext = offset + sizeof(LodNode);
            __builtin_prefetch(b + nNext + kNodesAhead, 1);
            LodNode* n = reinterpret_cast<LodNode*>(b + offset);
            const uint32_t instance = n->model_m;
            const uint32_t table = n->child_m;
            const unsigned number = n->numChildren_m;
            LodInstance* inst = nullptr;
            uint8_t flags = 0;
            if (instance != 0) {
                if (!record(instance, sizeof(LodInstance), 15))
                    return false;
                inst = reinterpret_cast<LodInstance*>(b + instance);
                // Rotated, a model offset off a record boundary moves its low bits to the top
                // and fails the one bound test with those outside the array.
                const uint32_t model = std::rotr(inst->model_m - mBegin, 4);
                if (model >= nModels)
                    return false;
                flags = mFlags[model];
                if ((flags & kFlagPlain) == 0)
                    return false;
            }
            if (number != 0 && !record(table, 4ull * number, 3))
                return false;
            if (inst != nullptr) {
                n->model_m = instance + rebase;
                inst->model_m += rebase;
                const uint32_t zones = inst->zoneBitmap;
                const bool everywhere = ((flags & kFlagEverywhere) != 0) | (zones == 0) | (zones == 0xCCCCCCCCu);
                inst->zoneBitmap = everywhere ? 0xFFFFFFFFu : zones;
            }
            if (table != 0)
                n->child_m = table + rebase;
            ++nDone;
            *children = reinterpret_cast<uint32_t*>(b + table);
            *count = number;
            return true;
        };

        const bool walked = [&]() __attribute__((always_inline)) {
            // The child tables being walked, each as its next slot and its end.
            struct Table {
                uint32_t *next, *end;
            } stack[kMaxTreeDepth];
            uint32_t* slot = nullptr;
            unsigned count = 0;
            if (!node(root, &slot, &count))
                return false;
            if (count == 0)
                return true;
            stack[0] = {slot, slot + count};
            int depth = 1;
            while (depth > 0) {
                Table& t = stack[depth - 1];
                uint32_t* child = t.next;
                uint32_t* const end = t.end;
                for (;;) {
                    if (child == end) {
                        --depth;
                        break;
                    }
                    if (started) {
                        uint32_t* const from = child;
                        child = Leaves(child, end, nNext, rNext, nLimit, rLimit);
                        nDone += static_cast<unsigned>(child - from);
                        if (child == end)
                            continue;
                    }
                    const uint32_t offset = *child;
                    if (!node(offset, &slot, &count))
                        return false;
                    *child++ = offset + rebase;
                    if (count != 0) {
                        if (depth >= kMaxTreeDepth)
                            return false;
                        t.next = child;
                        stack[depth++] = {slot, slot + count};
                        break;
                    }
                }
            }
            return true;
        }();
        done = nDone;
        return walked;
    }

    // Most nodes of a level are leaves written one after the other: each the next node of the
    // node run, placing the next record of the other run (an instance on its boundary), with no
    // children. A run of such leaves in one child table is resolved here with the rules of
    // Tree's `node` narrowed to that case: the bounds of both runs are checked once for the
    // whole run, so that each leaf needs only its offsets and its model. A node that is not such
    // a leaf, or fails a check, is left as read for `node`, which resolves it or gives the
    // failure. The leaves resolved are the children from `child` to the slot handed back.
    [[gnu::noinline]] uint32_t* Leaves(uint32_t* child, uint32_t* const end, uint32_t& nNextRef, uint32_t& rNextRef,
                                       uint32_t nLimit, uint32_t rLimit) const
    {
        uint32_t nNext = nNextRef, rNext = rNextRef;
        if ((nNext & 3u) != 0 || (rNext & 15u) != 0 || nNext > nLimit || rNext > rLimit)
            return child;
        const size_t fit = std::min<size_t>({static_cast<size_t>(end - child), (nLimit - nNext) / sizeof(LodNode),
                                             (rLimit - rNext) / sizeof(LodInstance)});
        uint8_t* const b = body;
        const uint32_t rebase = base, mBegin = modelsBegin, nModels = modelsSpan / sizeof(LodModel);
        const uint8_t* const mFlags = modelFlags;
        uint32_t* const stop = child + fit;
        for (; child != stop; ++child) {
            const uint32_t offset = *child;
            LodNode* n = reinterpret_cast<LodNode*>(b + offset);
            if (offset != nNext)
                break;
            const uint32_t instance = n->model_m;
            if ((instance != rNext) | (n->numChildren_m != 0))
                break;
            LodInstance* inst = reinterpret_cast<LodInstance*>(b + instance);
            const uint32_t stored = inst->model_m;
            const uint32_t model = std::rotr(stored - mBegin, 4);
            if (model >= nModels)
                break;
            const uint8_t flags = mFlags[model];
            if ((flags & kFlagPlain) == 0)
                break;
            nNext += sizeof(LodNode);
            rNext += sizeof(LodInstance);
            // The records just checked are where the runs go on from.
            __builtin_prefetch(reinterpret_cast<uint8_t*>(n) + sizeof(LodNode) + kNodesAhead, 1);
            __builtin_prefetch(reinterpret_cast<uint8_t*>(inst) + sizeof(LodInstance) + kRecordsAhead, 1);
            n->model_m = instance + rebase;
            // A leaf's table word is relocated when set, as any; it seldom is.
            if (const uint32_t table = n->child_m; table != 0)
                n->child_m = table + rebase;
            inst->model_m = stored + rebase;
            const uint32_t zones = inst->zoneBitmap;
            const bool everywhere = ((flags & kFlagEverywhere) != 0) | (zones == 0) | (zones == 0xCCCCCCCCu);
            inst->zoneBitmap = everywhere ? 0xFFFFFFFFu : zones;
            *child = offset + rebase;
        }
        nNextRef = nNext;
        rNextRef = rNext;
        return child;
    }

    // Gives the first `done` nodes in walk order their stored offsets back. A zone word set to
    // all ones stays so: TreeResolve sets it again for the same instance and model.
    void Undo(uint32_t root)
    {
        unsigned left = done;
        UndoNode(root, left);
        done = 0;
    }

    void UndoNode(uint32_t offset, unsigned& left)
    {
        if (left == 0)
            return;
        --left;
        LodNode* n = reinterpret_cast<LodNode*>(body + offset);
        if (n->model_m != 0) {
            n->model_m -= base;
            reinterpret_cast<LodInstance*>(body + n->model_m)->model_m -= base;
        }
        if (n->child_m != 0)
            n->child_m -= base;
        uint32_t* const children = reinterpret_cast<uint32_t*>(body + n->child_m);
        for (unsigned i = 0; i < n->numChildren_m && left != 0; ++i) {
            children[i] -= base;
            UndoNode(children[i], left);
        }
    }
};

// Relocates each shadow instance's shadow model once. Every header is claimed first, so each
// model's tables must end before the next record the tree or another model claims: no
// relocation of the tree can rewrite a table that was checked before it.
bool ResolveShadowModels(uint8_t* body, uint32_t length, Bitmap& shadows, CRelocationClaims& claims)
{
    if (length < sizeof(ShadowModel))
        return true;
    const uint32_t last = length - static_cast<uint32_t>(sizeof(ShadowModel)) + 1; // the first start that does not fit
    if (!shadows.forEachSet(last, [&](uint32_t at) { return claims.Claim(at, sizeof(ShadowModel)); }))
        return false;
    return shadows.forEachSet(last, [&](uint32_t at) {
        const uint32_t end = static_cast<uint32_t>(claims.NextClaimed(at + sizeof(ShadowModel), length));
        if (!resolvePointers(reinterpret_cast<ShadowModel*>(body + at), end - at)) {
            std::printf("LodShadowInstance: shadow model at %u refused: %s\n", at, shadowLastError());
            return false;
        }
        return true;
    });
}

} // namespace

// --- BoundingSphere ---

void BoundingSphere::initialise(const MAv4& centre, float radius)
{
    position_m[0] = centre[0];
    position_m[1] = centre[1];
    position_m[2] = centre[2];
    radius_m = radius;
}

void BoundingSphere::StartInitialisationFromVertices(const MAv3& v) { m_minPosition = m_maxPosition = v; }

void BoundingSphere::AddInitialisationVertex(const MAv3& v)
{
    for (int i = 0; i < 3; ++i) {
        m_minPosition[i] = std::min(m_minPosition[i], v[i]);
        m_maxPosition[i] = std::max(m_maxPosition[i], v[i]);
    }
}

void BoundingSphere::EndInitialisationFromVertices()
{
    const MAv3 diagonal = m_maxPosition - m_minPosition;
    for (int i = 0; i < 3; ++i)
        position_m[i] = (m_minPosition[i] + m_maxPosition[i]) * 0.5f;
    radius_m = std::sqrt(diagonal.dot(diagonal)) * 0.5f;
}

MAv4 BoundingSphere::worldPosition_m(const MAm4& m, float scale) const
{
    return m * MAv4(position_m[0] * scale, position_m[1] * scale, position_m[2] * scale, 1.0f);
}

bool BoundingSphere::isBehind_m(const MAv4& centre, float radius, const MAv4& plane)
{
    return PlaneDistance(plane, centre) + radius < 0.0f;
}

bool BoundingSphere::isIntersecting(const MAm4& m, const MAv4& scale, const Frustrum& frustum) const
{
    const float s = Largest(scale);
    const MAv4 centre = worldPosition_m(m, s);
    for (const MAv4& plane : frustum.plane_m)
        if (isBehind_m(centre, radius_m * s, plane))
            return false;
    return true;
}

float BoundingSphere::measure(const MAv4& worldCentre, float scale) const
{
    const float r = radius_m * scale, r2 = r * r;
    const MAv4& camera = renderer_m().frameData.cameraPosition;
    const float dx = worldCentre[0] - camera[0], dy = worldCentre[1] - camera[1], dz = worldCentre[2] - camera[2];
    float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < 1.5f * r2)
        d2 = 1.5f * r2;
    const float t = renderer_m().tanHalfFieldOfView;
    return r2 / ((d2 - r2) * t * t) * measureScale_g;
}

// --- records ---

BoundingSphere* LodModel::volume() const { return hw::ToHost<BoundingSphere>(volume_m); }
RendererModel* LodModel::rendererModel() const { return hw::ToHost<RendererModel>(model_m); }

void LodModel::render(const LodInstance* instance, bool clip, float distance) const
{
    if (hw::trace::Enabled()) {
        char entry[48];
        std::snprintf(entry, sizeof entry, "LodModel::render %08x", hw::ToGuest(instance));
        hw::trace::Record(entry);
    }
    RendererModel* model = rendererModel();
    if (model == nullptr)
        return;
    NormalInstanceData data;
    data.instanceToWorld = &instance->instanceToWorld_m;
    data.scale = &instance->scale_m;
    data.closestZ = distance;
    data.clip = clip ? 1 : 0;
    addNormalInstance_renderer(model, &data);
}
LodModel* LodInstance::model() const { return hw::ToHost<LodModel>(model_m); }
LodInstance* LodNode::instance() const { return hw::ToHost<LodInstance>(model_m); }
LodNode* LodNode::child(unsigned i) const
{
    // A node without a child table has no children, whatever its count says.
    if (child_m == 0)
        return nullptr;
    return hw::ToHost<LodNode>(hw::ToHost<uint32_t>(child_m)[i]);
}

void LodInstance::initialise(const MAm4* placement, const MAv4& scale, LodModel* model)
{
    instanceToWorld_m = *placement;
    scale_m = scale;
    model_m = hw::ToGuest(model);
}

// A damaged package can leave an instance's model or its bounding sphere null or misaligned:
// such an instance draws nothing.
static const BoundingSphere* DrawableSphere(const LodModel* m)
{
    if (m == nullptr || reinterpret_cast<uintptr_t>(m) % alignof(LodModel) != 0)
        return nullptr;
    const BoundingSphere* sphere = m->volume();
    if (sphere == nullptr || reinterpret_cast<uintptr_t>(sphere) % alignof(BoundingSphere) != 0)
        return nullptr;
    return sphere;
}

void LodInstance::render()
{
    if ((zoneBitmap & visibleZones_g) == 0)
        return;
    const float s = Largest(scale_m);
    const LodModel* m = model();
    const BoundingSphere* sphere = DrawableSphere(m);
    if (sphere == nullptr)
        return;
    DrawInstance(this, m, sphere->worldPosition_m(instanceToWorld_m, s), s);
}

void LodInstance::buildStaticShadow(const MAv4& lightDirection)
{
    const LodModel* m = model();
    if (m != nullptr && m->type_m == 1)
        static_cast<LodShadowInstance*>(this)->buildShadow(lightDirection);
}

void LodShadowInstance::resolveShadow(uint32_t base)
{
    volumeModel_m = 0;
    if (shadowModel_m != 0)
        shadowModel_m += base;
}

ModifiableModel* LodShadowInstance::volume() const { return hw::ToHost<ModifiableModel>(volumeModel_m); }
const ShadowModel* LodShadowInstance::shadowModel() const { return hw::ToHost<ShadowModel>(shadowModel_m); }

void LodShadowInstance::buildShadow(const MAv4& lightDirection)
{
    const ShadowModel* m = shadowModel();
    // An instance placed by two nodes is met twice by the walk; its volume is built once.
    if (m == nullptr || volumeModel_m != 0)
        return;
    ShadowInstanceData in{instanceToWorld_m, MAv4(1.0f, 1.0f, 1.0f, 0.0f)};
    ModifiableModel* v = createShadowVolumeModel(static_cast<unsigned>(batchesRequired(m, &in, lightDirection)));
    if (v == nullptr)
        return;
    makeShadow(v, m, &in, lightDirection, &shadowScale_m, &translate_m);
    volumeModel_m = hw::ToGuest(v);
}

void LodShadowInstance::renderShadow(float, bool clip) const
{
    ModifiableModel* v = volume();
    if (v == nullptr)
        return;
    ShadowVolumeInstanceData data{&shadowScale_m, &translate_m, static_cast<char>(clip ? 1 : 0)};
    addShadowVolumeInstance_renderer(v, &data);
}

void LodShadowInstance::releaseShadow()
{
    deleteShadowVolumeModel(volume());
    volumeModel_m = 0;
}

// The load-time walks over the whole tree translate their pointers with one arena base.
namespace {

LodNode* ChildAt(const Arena& arena, const LodNode* n, unsigned i)
{
    // A node without a child table has no children, whatever its count says.
    const uint32_t* children = arena.At<uint32_t>(n->child_m);
    return children != nullptr ? arena.At<LodNode>(children[i]) : nullptr;
}

void BuildShadows(const Arena& arena, LodNode* n, const MAv4& lightDirection)
{
    if (LodInstance* i = arena.At<LodInstance>(n->model_m))
        i->buildStaticShadow(lightDirection);
    for (unsigned i = 0; i < n->numChildren_m; ++i)
        if (LodNode* c = ChildAt(arena, n, i))
            BuildShadows(arena, c, lightDirection);
}

void ReleaseShadows(const Arena& arena, LodNode* n)
{
    LodInstance* i = arena.At<LodInstance>(n->model_m);
    const LodModel* m = i != nullptr ? arena.At<LodModel>(i->model_m) : nullptr;
    if (m != nullptr && m->type_m == 1)
        static_cast<LodShadowInstance*>(i)->releaseShadow();
    for (unsigned k = 0; k < n->numChildren_m; ++k)
        if (LodNode* c = ChildAt(arena, n, k))
            ReleaseShadows(arena, c);
}

} // namespace

void LodNode::buildStaticShadows(const MAv4& lightDirection) { BuildShadows(Arena{}, this, lightDirection); }
void LodNode::releaseStaticShadows() { ReleaseShadows(Arena{}, this); }

void LodTree::buildStaticShadows(const MAv4& lightDirection) { root.buildStaticShadows(lightDirection); }
void LodTree::releaseStaticShadows() { root.releaseStaticShadows(); }

void LodNode::renderChildren_m() const
{
    for (unsigned i = 0; i < numChildren_m; ++i)
        if (const LodNode* c = child(i))
            c->render();
}

void LodNode::render() const
{
    const LodInstance* inst = instance();
    if (inst == nullptr) {
        renderChildren_m();
        return;
    }
    if (visibleZones_g == 0 && (inst->zoneBitmap & 1u) != 0)
        return;
    const LodModel* model = inst->model();
    const BoundingSphere* sphere = DrawableSphere(model);
    if (sphere == nullptr)
        return;
    const float s = Largest(inst->scale_m);
    const MAv4 centre = sphere->worldPosition_m(inst->instanceToWorld_m, s);
    const float r = sphere->radius_m * s;
    for (const MAv4& plane : renderer_m().frameData.frustra[0].plane_m)
        if (PlaneDistance(plane, centre) < -r)
            return;
    if (numChildren_m > 0 && sphere->measure(centre, s) > model->threshold_m) {
        renderChildren_m();
        return;
    }
    DrawInstance(inst, model, centre, s);
}

void LodTree::render() const
{
    visibleZones_g = findVisibleZones(allVisibleZones_g);
    if (drawWorld_g)
        root.render();
}

// --- resolution ---

bool lodResolveModels(uint32_t base, uint32_t length, LodModel* models, unsigned nModels,
                      const SCompiledTsdHeader* textures)
{
    for (unsigned i = 0; i < nModels; ++i) {
        const LodModel& m = models[i];
        if (m.model_m == 0 || m.model_m >= length || m.volume_m == 0 || m.volume_m % 16 != 0 ||
            static_cast<uint64_t>(m.volume_m) + sizeof(BoundingSphere) > length)
            return false;
    }
    uint8_t* body = hw::ToHost<uint8_t>(base);
    // Blocks resolved already: two models may name one geometry block, which is relocated once.
    // Without a texture set no block is resolved and no map is needed.
    Bitmap resolved;
    if (textures != nullptr && !resolved.Make(length))
        return false;
    for (unsigned i = 0; i < nModels; ++i) {
        const uint32_t at = models[i].model_m;
        uint32_t first = 0;
        if (textures != nullptr) {
            if (at % 4 != 0)
                return false;
            auto* g = reinterpret_cast<ConvertedGeometry*>(body + at);
            if (!resolved.test(at)) {
                if (!resolvePointers(g, textures, length - at)) {
                    std::printf("LodModel %u: geometry refused: %s\n", i, geometryLastError());
                    return false;
                }
                resolved.set(at);
            }
            first = g->numRendererModels != 0 ? g->model[0].guest() : 0;
        }
        models[i].model_m = first;
        models[i].volume_m += base;
    }
    return true;
}

bool lodResolveTree(uint32_t base, uint32_t length, uint32_t rootOffset, uint32_t modelsOffset, unsigned nModels,
                    LodTree** tree, unsigned* shadowInstances, uint32_t laterBegin, uint32_t laterEnd)
{
    *tree = nullptr;
    if (shadowInstances != nullptr)
        *shadowInstances = 0;
    uint8_t* body = hw::ToHost<uint8_t>(base);
    if (body == nullptr)
        return false;
    const uint64_t modelsEnd = modelsOffset + static_cast<uint64_t>(nModels) * sizeof(LodModel);
    if (modelsEnd > length)
        return false;
    const ModelFlags flags(length, base, reinterpret_cast<const LodModel*>(body + modelsOffset), nModels, Arena{});
    if (flags.flags == nullptr)
        return false;
    // The later section's relocation would rewrite any tree record inside it after the walk.
    const bool later = laterBegin < laterEnd && laterEnd <= length;
    OrderedTreeResolve ordered{body, length, base, modelsOffset, static_cast<uint32_t>(modelsEnd) - modelsOffset, flags.flags,
                               {{modelsOffset, static_cast<uint32_t>(modelsEnd)}, {later ? laterBegin : 0, later ? laterEnd : 0}}};
    if (ordered.Tree(rootOffset)) {
        *tree = reinterpret_cast<LodTree*>(body + rootOffset);
        return true;
    }
    ordered.Undo(rootOffset);

    InstanceStarts instances(length);
    Bitmap shadows;
    CRelocationClaims claims(length);
    if (instances.bits == nullptr || !claims.Ready())
        return false;
    if (nModels > 0)
        claims.Claim(modelsOffset, modelsEnd - modelsOffset);
    if (later)
        claims.Claim(laterBegin, laterEnd - laterBegin);
    TreeResolve resolve{body, length, base, modelsOffset, static_cast<uint32_t>(modelsEnd), flags.flags, instances, shadows, claims};
    if (!resolve.Tree(rootOffset) || (shadows.bits != nullptr && !ResolveShadowModels(body, length, shadows, claims)))
        return false;
    *tree = reinterpret_cast<LodTree*>(body + rootOffset);
    if (shadowInstances != nullptr)
        *shadowInstances = resolve.shadowInstances;
    return true;
}

// --- zones ---

void setVisibleZones(unsigned mask) { allVisibleZones_g = mask; }
unsigned getVisibleZones() { return allVisibleZones_g; }

void setZoneBoundingSpheres(int n, MAv4* spheres, int* zoneBits)
{
    numZoneBoundingSpheres_g = n;
    zoneBoundingSpheres_g = spheres;
    zoneNumbers_g = zoneBits;
}

unsigned findVisibleZones(unsigned mask)
{
    if (zoneBoundingSpheres_g == nullptr || zoneNumbers_g == nullptr)
        return mask;
    unsigned visible = 0, uncovered = 0xFFFFFFFFu;
    const MAm4 identity = MAm4::CreateIdentity();
    const MAv4 unit(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < numZoneBoundingSpheres_g; ++i) {
        const unsigned bits = static_cast<unsigned>(zoneNumbers_g[i]);
        uncovered &= ~bits;
        BoundingSphere sphere{};
        sphere.initialise(zoneBoundingSpheres_g[i], zoneBoundingSpheres_g[i][3]);
        if (!isCulled_renderer(identity, unit, sphere))
            visible |= bits;
    }
    if (hw::census::g_bOn) [[unlikely]]
        for (unsigned hidden = mask & ~(visible | uncovered); hidden; hidden &= hidden - 1)
            hw::census::Keep("zone-culled", std::countr_zero(hidden));
    return mask & (visible | uncovered);
}

unsigned encodeNormal(const MAv3& n)
{
    auto field = [](float f) { return static_cast<unsigned>(static_cast<int>(f * 511.0f)) & 0x3FFu; };
    return field(n[0]) << 20 | field(n[1]) << 10 | field(n[2]);
}

