// CFlybySubtitles: the subtitles of a fly-by's spoken briefing. They start when the mission's
// first spoken prompt starts (Activate) and run on subtitle time, 25 steps a second, from there.
// A fly-by without its subtitle file, a stunt with none, or the options' subtitles off: nothing.
#pragma once

#include "Game/GameSubtitles.h"
#include "Subtitles/Subtitles.h"
#include "System/Heap/HeapNew.h"
#include "system/Types.h"

class CFlybySubtitles {
    KV_HEAP_NEW
    CFlybySubtitles();
    ~CFlybySubtitles();
    CFlybySubtitles(const CFlybySubtitles&) = delete;
    CFlybySubtitles& operator=(const CFlybySubtitles&) = delete;

    static void Activate();
    void Update();

    // The subtitle file of a stunt by its full stunt number: "MOVIES\\FLYBYS\\FLYBYnn.SBN"; false
    // for a number past the table (a stunt outside the career's films has no fly-by subtitles).
    static bool FileName(int iFullStunt, char* pszOut, unsigned uSize);

    enum { NUM_LOOKUPS = 29 };
    static const u8 missionLookup[NUM_LOOKUPS];
    static bool bActive;
    static u32 frameAdjust;

    CGameSubtitles gameSubtitles;
    CSubtitles* pSubtitles;
};
