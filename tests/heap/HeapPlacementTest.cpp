// Where blocks land is part of the heap's contract: first fit from the first free block, carved
// from the end of the block found, whole blocks reused only on an exact fit with a wide enough
// alignment, neighbours merged on free. A plain model of exactly that walk, kept here apart from
// the heap's own code, replays long mixed sequences next to the heap; every address handed out,
// every block and the search start must agree, so a faster search or fill cannot move a block.
#include "HeapWalk.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <vector>

using namespace heaptest;

namespace {

// The block list as a map from header address to what the walk reads.
class FirstFitModel {
public:
    FirstFitModel() {
        m_Blocks[hw::kHeapBase] = {kAreaLength - 32, 15, true};
        m_uFirstFree = hw::kHeapBase;
    }

    // The data address handed out, or 0.
    u32 Allocate(unsigned size, int alignment) {
        uint64_t need = (uint64_t(size) + 15) & ~uint64_t(15);
        const int64_t mask = alignment - 1;
        auto b = FindSpace(m_uFirstFree ? m_Blocks.find(*m_uFirstFree) : m_Blocks.end(), need);
        while (b != m_Blocks.end()) {
            const u32 pointer = b->first + 32;
            if (b->second.actualSize == need && b->second.align >= mask) {
                b->second.free = false;
                if (m_uFirstFree && *m_uFirstFree == b->first) {
                    auto next = FindSpace(b, 1);
                    m_uFirstFree = next == m_Blocks.end() ? std::nullopt : std::optional<u32>(next->first);
                }
                return pointer;
            }
            const int64_t end = int64_t(pointer) + b->second.actualSize;
            const int64_t data = (end - int64_t(need)) & ~mask;
            const int64_t remainder = data - 32 - int64_t(pointer);
            if (remainder < 2) {
                need = uint64_t(end - data);
                b = FindSpace(std::next(b), need);
                continue;
            }
            b->second.actualSize = u32(remainder);
            m_Blocks[u32(data - 32)] = {u32(end - data), s16(mask), false};
            return u32(data);
        }
        return 0;
    }

    void Free(u32 pointer) {
        auto h = m_Blocks.find(pointer - 32);
        h->second.free = true;
        if (h != m_Blocks.begin() && std::prev(h)->second.free) {
            h = std::prev(m_Blocks.erase(h));
        }
        if (auto next = std::next(h); next != m_Blocks.end() && next->second.free) m_Blocks.erase(next);
        auto after = std::next(h);
        h->second.actualSize = (after == m_Blocks.end() ? hw::kHeapTop : after->first) - (h->first + 32);
        if (!m_uFirstFree || h->first < *m_uFirstFree) m_uFirstFree = h->first;
    }

    struct Blk {
        u32 actualSize;
        s16 align;
        bool free;
    };
    const std::map<u32, Blk>& Blocks() const { return m_Blocks; }
    u32 FirstFree() const { return m_uFirstFree.value_or(0); }

private:
    std::map<u32, Blk>::iterator FindSpace(std::map<u32, Blk>::iterator from, uint64_t need) {
        for (auto b = from; b != m_Blocks.end(); ++b)
            if (b->second.free && b->second.actualSize >= need) return b;
        return m_Blocks.end();
    }

    std::map<u32, Blk> m_Blocks;
    std::optional<u32> m_uFirstFree;
};

testing::AssertionResult SameBlocks(const FirstFitModel& model) {
    auto m = model.Blocks().begin();
    for (Block* b = heap; b; b = b->Next(), ++m) {
        if (m == model.Blocks().end()) return testing::AssertionFailure() << "the heap has more blocks than the model";
        if (b->Guest() != m->first || b->actualSize != m->second.actualSize ||
            (b->state == BLOCK_FREE) != m->second.free || (!m->second.free && b->align != m->second.align))
            return testing::AssertionFailure() << std::hex << "block at " << b->Guest() << " (size " << b->actualSize
                                               << ") where the model has " << m->first << " (size "
                                               << m->second.actualSize << ")";
    }
    if (m != model.Blocks().end()) return testing::AssertionFailure() << "the model has more blocks than the heap";
    const u32 first = pFirstFreeBlock ? pFirstFreeBlock->Guest() : 0;
    if (first != model.FirstFree())
        return testing::AssertionFailure() << std::hex << "search starts at " << first << ", model at " << model.FirstFree();
    return testing::AssertionSuccess();
}

struct Sequence {
    const char* name;
    unsigned minSize, maxSize;           // request sizes, drawn evenly
    std::vector<int> alignments;         // drawn evenly
    std::vector<unsigned> exactSizes;    // drawn half the time when not empty: holes refilled exactly
    size_t window;                       // live blocks kept; the oldest or a random one goes
    bool freeOldest;
};

// None of these requests is a pool candidate (pool slots are placed by their bitmaps alone).
const Sequence kSequences[] = {
    {"eight-byte window, as the benchmark", 1, 8, {16}, {}, 256, true},
    {"four-kilobyte window, as the benchmark", 3072, 4096, {16}, {}, 256, true},
    {"random frees, wide alignments", 65, 6000, {16, 32, 128, 256, 4096}, {}, 400, false},
    {"exact refills and empty requests", 0, 8, {16, 64}, {96, 160, 512, 2048}, 300, false},
    {"large blocks that run the heap out", 1u << 18, 3u << 20, {16, 128}, {}, 12, false},
    {"holes of every size across the whole heap", 65, 20000, {16, 4096}, {}, 2400, false},
    {"odd, tiny and very wide alignments", 65, 3000, {0, 1, 8, 24, 48, 1 << 17}, {}, 200, false},
    {"negative and unplaceable alignments among usual ones", 65, 3000, {-16, 16, 1 << 30, 64}, {}, 200, false},
    // The oldest block goes into the free run above it again and again while the heap runs out
    // and wraps round every few hundred steps: searches, exact fits and carves meet that run
    // between frees, while the index has not yet been told where it starts.
    {"oldest freed into the run above while the heap wraps round", 20000, 90000, {16, 4096}, {65536}, 200, true},
};

void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class HeapPlacement : public testing::TestWithParam<Sequence> {};

TEST_P(HeapPlacement, EveryBlockLandsWhereThePlainFirstFitWalkPutsIt) {
    const Sequence& s = GetParam();
    HeapInit();
    FirstFitModel model;
    std::mt19937 rng(1234);
    // With freeOldest the live blocks are a ring, each new block taking the slot of the oldest
    // one, freed just before; otherwise a random live block goes once the window is full.
    std::vector<u8*> live;
    for (int step = 0; step < 12000; ++step) {
        size_t slot = live.size();
        if (s.freeOldest && live.size() == s.window) {
            slot = step % s.window;
        } else if (!s.freeOldest && live.size() >= s.window) {
            slot = std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng);
        }
        if (slot < live.size() && live[slot]) {
            HeapFree(live[slot]);
            model.Free(Guest(live[slot]));
        }
        unsigned size = std::uniform_int_distribution<unsigned>(s.minSize, s.maxSize)(rng);
        if (!s.exactSizes.empty() && rng() % 2)
            size = s.exactSizes[rng() % s.exactSizes.size()];
        const int alignment = s.alignments[rng() % s.alignments.size()];
        const bool zeroed = rng() % 2;
        u8* p = static_cast<u8*>(zeroed ? HeapAllocateZeroed(size, alignment) : HeapAllocate(size, alignment));
        const u32 expected = model.Allocate(size, alignment);
        ASSERT_EQ(p ? Guest(p) : 0u, expected) << s.name << ", step " << step << ": " << size << " bytes aligned "
                                               << alignment;
        if (slot < live.size()) live[slot] = p;
        else live.push_back(p);
        if (step % 997 == 0) {
            ASSERT_TRUE(SameBlocks(model)) << s.name << ", step " << step;
        }
    }
    ASSERT_TRUE(SameBlocks(model)) << s.name;
    ASSERT_TRUE(WalkHeap());
}

INSTANTIATE_TEST_SUITE_P(Sequences, HeapPlacement, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence>& info) { return "Sequence" + std::to_string(info.index); });

} // namespace
