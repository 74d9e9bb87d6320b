// Subtitle files (.SBN): the version (float 2.21), the record count, then line groups, each the
// marker "SL", a line number and that line's 148-byte records in time order. One scan of a whole
// file serves the subtitles, the fuzz target and kvcheck.
#pragma once

#include "system/Types.h"

constexpr u16 SUBTITLE_MARKER = 0x4C53; // "SL"
constexpr int SUBTITLE_LINES = 12;
constexpr u32 SUBTITLE_RECORD_BYTES = 148;
constexpr int SUBTITLE_TEXT_UNITS = 64;

struct SUBTITLE {
    float begin, end; // seconds from the start
    u16 style;        // bits 0-1 alignment, bit 4 italic, bit 7 shown with subtitles off
    u8 line;          // vertical slot, modulo 6
    u8 unused1;
    u8 colour[4];     // text r, g, b, a
    u8 bgcolour[4];   // box r, g, b, a
    u16 text[SUBTITLE_TEXT_UNITS];
};
static_assert(sizeof(SUBTITLE) == SUBTITLE_RECORD_BYTES);

// Null when the bytes are a subtitle file; then firstRecord[n] is the offset of line n's first
// record, or 0 when the line has none (no group, an empty group, or a record cut short by the end
// of the file). Groups of lines past 11 are passed over.
const char* SubtitleScan(const void* pData, u32 uSize, u32 firstRecord[SUBTITLE_LINES]);

// The record after the one at offset, or 0 when the line ends there: a marker stands there, or
// too little of the file is left for a whole record.
u32 SubtitleNext(const void* pData, u32 uSize, u32 offset);

// A line's record for the time: the one at offset, or the next when the one at offset ended
// before the time (at most one step); 0 when the line has finished.
u32 SubtitleAdvance(const void* pData, u32 uSize, u32 offset, float time);

// A record read from offset, its text ended within its 64 code units.
SUBTITLE SubtitleRecord(const void* pData, u32 offset);
