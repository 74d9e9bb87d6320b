// What a long carve fetches ahead: the lines below it that the next carves of a run will take,
// each once, never below the free block it was carved from, and nothing again when a block is
// carved where the last one was. A fault here changes no result, only how long the heap waits,
// so the lines are checked, not the time.
#include "System/Heap/Fill.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr u32 kFloor = 0x100020;  // data of the free block carved from (its header on a line)
constexpr u32 kTop = 0x1F00000;    // where its end lay before the first carve

u32 Line(u32 a) { return a & ~63u; }

struct Case {
    const char* what;
    u32 uHeader;
    u32 uFetchedTo;
    u32 uLow;   // expected
    u32 uHigh;  // expected
};

TEST(HeapFetchAhead, EachCarveFetchesTheLinesBelowItNotYetFetched) {
    const u32 h = 0x1000000;  // a header on a line
    const Case cases[] = {
        {"nothing fetched: the nearest burst below the header", h, 0, h - kFetchAheadBurst, h},
        {"a header inside a line: from that line down", h + 48, 0, h - kFetchAheadBurst, h},
        {"caught up: only the lines between the mark and the span", h, h - kFetchAheadSpan + 3584,
         h - kFetchAheadSpan, h - kFetchAheadSpan + 3584},
        {"the same place again (the mark the last carve there left): nothing", h, h - kFetchAheadSpan,
         h - kFetchAheadSpan, h - kFetchAheadSpan},
        {"behind: a burst from the mark down", h, h - 4096, h - 4096 - kFetchAheadBurst, h - 4096},
        {"mark below the span (a carve far lower before): from the header", h, h - kFetchAheadSpan - 64,
         h - kFetchAheadBurst, h},
        {"mark above the header (the run started over higher up): from the header", h, h + 4096,
         h - kFetchAheadBurst, h},
        {"near the floor: down to the floor's line", kFloor + 1000, 0, Line(kFloor), Line(kFloor + 1000)},
        {"the span reaches past the floor: it stops at the floor's line", kFloor + kFetchAheadSpan - 100,
         kFloor + 4096, Line(kFloor), kFloor + 4096},
    };
    for (const Case& c : cases) {
        const FetchLines lines = FetchAheadLines(kFloor, c.uHeader, c.uFetchedTo);
        EXPECT_EQ(lines.uLow, c.uLow) << c.what;
        EXPECT_EQ(lines.uHigh, c.uHigh) << c.what;
    }
}

// A run of carves of the 3 to 4 KB blocks the heap benchmark takes, one below the other down to
// the floor: no line is fetched twice, nothing below the floor's line or at the first header,
// and once the fetching has caught up every block carved lies wholly in lines fetched by
// earlier carves.
TEST(HeapFetchAhead, ARunOfCarvesFetchesEveryLineOnceAheadOfItsBlock) {
    std::vector<u8> fetched((kTop - kFloor) / 64 + 1, 0);
    u32 uEnd = kTop, uMark = 0, uCarves = 0, uCaughtUpAt = 0;
    for (u32 k = 0;; ++k) {
        const u32 need = 3072 + (k * 1013) % 1024 / 16 * 16;
        if (uEnd - kFloor < need + 32 + 2) break;
        const u32 uHeader = uEnd - need - 32;
        // Carved from lines fetched before this carve?
        bool bAhead = true;
        for (u32 a = Line(uHeader); a < uEnd; a += 64) bAhead = bAhead && fetched[(a - Line(kFloor)) / 64];
        if (uCaughtUpAt != 0 && uCarves >= uCaughtUpAt) EXPECT_TRUE(bAhead) << "carve " << k;
        const FetchLines lines = FetchAheadLines(kFloor, uHeader, uMark);
        ASSERT_LE(lines.uLow, lines.uHigh);
        ASSERT_GE(lines.uLow, Line(kFloor));
        ASSERT_LE(lines.uHigh, uHeader);
        ASSERT_LE(lines.uHigh - lines.uLow, kFetchAheadBurst);
        for (u32 a = lines.uLow; a < lines.uHigh; a += 64) {
            u8& f = fetched[(a - Line(kFloor)) / 64];
            ASSERT_EQ(f, 0) << "line " << std::hex << a << " fetched twice, carve " << std::dec << k;
            f = 1;
        }
        if (uCaughtUpAt == 0 && lines.uLow == Line(uHeader - kFetchAheadSpan)) uCaughtUpAt = uCarves + 1;
        uMark = lines.uLow;
        uEnd = uHeader;
        ++uCarves;
    }
    EXPECT_GT(uCaughtUpAt, 0u) << "the fetching never caught up with the span";
    EXPECT_LT(uCaughtUpAt, 8u);
    EXPECT_GT(uCarves, 1000u);
    // The run reached the floor: every line from there to the last header is fetched.
    for (u32 a = Line(kFloor); a < Line(uEnd); a += 64) ASSERT_EQ(fetched[(a - Line(kFloor)) / 64], 1) << std::hex << a;
}

} // namespace
