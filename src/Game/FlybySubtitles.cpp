/*
 * Loads the briefing subtitles for the current stunt and steps them from the moment the briefing
 * is activated. Construction resets the shared start state and picks the file from the stunt
 * number; Activate then records the starting frame, and Update draws relative to it. Activate must
 * therefore follow construction, or its mark is lost.
 */
#include "Game/FlybySubtitles.h"

#include <cstdio>

#include "Frontend/UserOptions.h"
#include "Mission/Base.h"
#include "System/System.h"
#include "hw/trace.h"

// Indexed by full stunt number: stunt 5 holds 26, giving FLYBY26.SBN.
const u8 CFlybySubtitles::missionLookup[NUM_LOOKUPS] = {1,  2,  3,  4,  5,  26, 6,  7,  8,  27, 9,  10, 11, 12, 28,
                                                        13, 14, 16, 29, 17, 18, 19, 20, 30, 21, 22, 23, 24, 25};
bool CFlybySubtitles::bActive = false;
u32 CFlybySubtitles::frameAdjust = 0;

bool CFlybySubtitles::FileName(int iFullStunt, char* pszOut, unsigned uSize) {
    // Only the career's stunts have a briefing file; any other level with a fly-by (the tests,
    // for one) would read past the table.
    if (iFullStunt < 0 || iFullStunt >= NUM_LOOKUPS) return false;
    std::snprintf(pszOut, uSize, "MOVIES\\FLYBYS\\FLYBY%02d.SBN", missionLookup[iFullStunt]);
    return true;
}

CFlybySubtitles::CFlybySubtitles() : pSubtitles(nullptr) {
    bActive = false;
    frameAdjust = 0;
    if (!SubtitlesEnabled()) return;
    char szName[64];
    if (!FileName(g_pSystem->GetFullStuntNum() & 255, szName, sizeof szName)) {
        hw::trace::Report("CFlybySubtitles: stunt %d has no briefing subtitles\n", g_pSystem->GetFullStuntNum());
        return;
    }
    pSubtitles = new CSubtitles(true, 25);
    if (!pSubtitles) return;
    CGameSubtitles::PlaceOnScreen(*pSubtitles);
    if (pSubtitles->LoadSubtitles(szName)) {
        pSubtitles->Enable(true);
        pSubtitles->LoadFont("MEDIA\\SUBS.BNK");
        hw::trace::Report("CFlybySubtitles: %s loaded\n", szName);
        return;
    }
    std::printf("CFlybySubtitles: %s does not load; the fly-by has no subtitles\n", szName);
    // Back to null, so Update does nothing for this fly-by.
    delete pSubtitles;
    pSubtitles = nullptr;
}

CFlybySubtitles::~CFlybySubtitles() { delete pSubtitles; }

void CFlybySubtitles::Activate() {
    bActive = true;
    frameAdjust = CBase::GetGameFrame();
}

void CFlybySubtitles::Update() {
    if (!bActive || !pSubtitles) return;
    pSubtitles->SetRenderer(&gameSubtitles);
    // Two game frames make one subtitle step: activated at frame 300, frame 351 gives 51 / 2 =
    // step 25.
    pSubtitles->Update((CBase::GetGameFrame() - frameAdjust) / 2);
    // The renderer is attached only for the length of the update.
    pSubtitles->SetRenderer(nullptr);
}
