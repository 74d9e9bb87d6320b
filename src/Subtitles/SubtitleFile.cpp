/*
 * Finds and steps through the records of a subtitle file held in memory. SubtitleScan gives each
 * line's first offset, SubtitleAdvance and SubtitleNext move on from there, and SubtitleRecord
 * copies a record out. Offset 0 can stand for "none" because the header lies there.
 */
#include "Subtitles/SubtitleFile.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr float VERSION = 2.21f;

u16 Get16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
bool IsMarker(const u8* p, u32 size, u32 at) { return at + 2 <= size && Get16(p + at) == SUBTITLE_MARKER; }
bool HasRecord(const u8* p, u32 size, u32 at) { return at + SUBTITLE_RECORD_BYTES <= size && !IsMarker(p, size, at); }
} // namespace

const char* SubtitleScan(const void* pData, u32 uSize, u32 firstRecord[SUBTITLE_LINES]) {
    static char s_szWhy[96];
    const u8* p = static_cast<const u8*>(pData);
    for (int n = 0; n < SUBTITLE_LINES; ++n) firstRecord[n] = 0;
    if (!p || uSize < 8) return "shorter than its 8-byte header";
    float fVersion;
    std::memcpy(&fVersion, p, 4);
    if (fVersion != VERSION) {
        std::snprintf(s_szWhy, sizeof s_szWhy, "version %g, not %g", static_cast<double>(fVersion),
                      static_cast<double>(VERSION));
        return s_szWhy;
    }
    u32 at = 8;
    while (at + 2 <= uSize) {
        if (!IsMarker(p, uSize, at)) {
            at += SUBTITLE_RECORD_BYTES;
            continue;
        }
        // A marker cut off before its line number counts as an unknown line and is ignored.
        const u32 line = at + 4 <= uSize ? Get16(p + at + 2) : SUBTITLE_LINES;
        at += 4;
        // With a group at 8, its first record is at 12 and the next at 160. If a line has several
        // groups, the last one decides, even when it is empty.
        if (line < SUBTITLE_LINES) firstRecord[line] = HasRecord(p, uSize, at) ? at : 0;
    }
    return nullptr;
}

u32 SubtitleNext(const void* pData, u32 uSize, u32 offset) {
    const u32 next = offset + SUBTITLE_RECORD_BYTES;
    return HasRecord(static_cast<const u8*>(pData), uSize, next) ? next : 0;
}

// The result may be a record that has not begun yet; the caller compares the begin time.
u32 SubtitleAdvance(const void* pData, u32 uSize, u32 offset, float time) {
    if (offset + SUBTITLE_RECORD_BYTES > uSize) return 0;
    float end;
    std::memcpy(&end, static_cast<const u8*>(pData) + offset + 4, 4);
    // The last group ends at the end of the file, not at a marker.
    return end < time ? SubtitleNext(pData, uSize, offset) : offset;
}

// Checks no bounds, so the offset must come from the functions above. The text is copied as it
// stands, without an added terminator.
SUBTITLE SubtitleRecord(const void* pData, u32 offset) {
    SUBTITLE s;
    std::memcpy(&s, static_cast<const u8*>(pData) + offset, sizeof s);
    return s;
}
