// The career's menu services of the film list and the career score screen.
#include "Frontend/FECareerServices.h"

#include <cstdio>
#include <cstring>

#include "Frontend/FECommands.h"
#include "Frontend/FEReply.h"
#include "Frontend/FEStateLinks.h"
#include "Frontend/FEViewerState.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/Arena/ArenaAccessStatus.h"
#include "Game/Career.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/SaveGameFiles.h"

namespace {

// Rows of the front end's film launcher: six films, then the arena's shows.
constexpr int kArenaRow = 6;

// Only elements 0 and 2 are written, so pData needs room for at least three values.
int ReplyState(bool bOpen, unsigned short* pData) {
    const int state = bOpen ? 4 : 2;
    if (pData) {
        pData[0] = 0xFFFC;
        pData[2] = static_cast<unsigned short>(state);
    }
    return state;
}

// Row 6, the arena, passes as valid; anything outside 0 to 6 becomes -1, which callers test for or
// pass on as "no film".
int ValidFilm(int film) { return film >= 0 && film <= kArenaRow ? film : -1; }

// The career has a scored result in the film (any of its stunts, or any arena show).
bool FilmScored(int film) {
    // Films 0 to 5 are looked up by their own number, while the arena row stands for the whole
    // range of arena shows. One percentage above 0 is enough. The film must already be valid, as
    // -1 would be looked up like a film.
    const int first = film == kArenaRow ? ARENASTUNT1 : film, last = film == kArenaRow ? ARENASTUNT5 : film;
    for (int f = first; f <= last; ++f) {
        int count = 0;
        const int* p = CareerFilmPercentages(Career, f, &count);
        for (int i = 0; p && i < count; ++i)
            if (p[i] > 0) return true;
    }
    return false;
}

// The one gate to the table for all the row texts: a bad film, a bad row and a film without a
// table all end as null, which the getters turn into an empty text.
const HighScoreNode* ScoreRow(int iRow) {
    const int film = ValidFilm(filmoLevel);
    if (film < 0 || iRow < 0 || iRow >= HIGHSCORE_ENTRIES) return nullptr;
    const HighScoreNode* pTable = SaveGameFiles.FilmTable(film);
    return pTable ? &pTable[iRow] : nullptr;
}

// A stored string field of the table, cut at its size when the card's bytes hold no terminator.
const char* FieldText(const char* pField, size_t size, char* pOut, size_t outSize) {
    // strnlen stops at the field's size, and m leaves room for the terminator. Callers pass a
    // buffer one byte longer than the field, so a completely filled field is not shortened.
    // outSize must not be 0, or outSize - 1 would wrap.
    const size_t n = strnlen(pField, size);
    const size_t m = n < outSize - 1 ? n : outSize - 1;
    std::memcpy(pOut, pField, m);
    pOut[m] = '\0';
    return pOut;
}

} // namespace

// The return value follows the second button's state whichever button is asked about. A button
// other than 0 or 1 gets no reply written. An unlocked game counts as the cheat, but an invalid
// film keeps both closed even then, and the film >= 0 test also keeps -1 away from FilmScored.
int GetFilmographyLockStatus(int iButton, unsigned short* pData) {
    const int film = ValidFilm(lastFilmoLevel);
    const bool bCheat = IsCheatOn() || !IsGameLocked();
    const bool bReached = film >= 0 && (bCheat || felink::IsStuntOpen(film, 0));
    const bool bScored = film >= 0 && (bCheat || FilmScored(film));
    if (iButton == 0) ReplyState(bReached, pData);
    else if (iButton == 1) ReplyState(bScored, pData);
    return bScored ? 1 : 2;
}

bool GetCareerCarWonStatus(unsigned short* pData) {
    const int car = GetStuntPrizeCar(ValidFilm(filmoLevel), iFEMissionNumber);
    // The range test must come before the lookup, since the prize may be no arena car. Any status
    // other than locked counts as won.
    const bool bWon = car >= 0 && car < NUM_ARENA_CARS && Career.m_aCarLockStatus[car] != SA_ELS_Locked;
    ReplyState(bWon, pData);
    return bWon;
}

// A stunt without toy prizes counts as not won, and a single locked toy is enough to refuse. The
// array holds two toys, so GetStuntPrizeToys must not report more.
bool GetCareerToyWonStatus(unsigned short* pData) {
    int toys[2];
    const int n = GetStuntPrizeToys(ValidFilm(filmoLevel), iFEMissionNumber, toys);
    bool bWon = n > 0;
    for (int i = 0; i < n; ++i)
        if (Career.m_aToyLockStatus[toys[i]] == SA_ELS_Locked) bWon = false;
    ReplyState(bWon, pData);
    return bWon;
}

// The text lives in a static buffer that the next call overwrites, so a caller must use or copy it
// before asking for another row. The other row getters work the same way, each with its own
// buffer.
const char* GetCareerScoreName(int iRow) {
    static char s_text[sizeof(HighScoreNode::Name) + 1];
    const HighScoreNode* p = ScoreRow(iRow);
    return p ? FieldText(p->Name, sizeof p->Name, s_text, sizeof s_text) : "";
}

const char* GetCareerScoreRank(int iRow) {
    static char s_text[sizeof(HighScoreNode::Rank) + 1];
    const HighScoreNode* p = ScoreRow(iRow);
    if (!p) return "";
    FieldText(p->Rank, sizeof p->Rank, s_text, sizeof s_text);
    // The longest title does not fit the row's column.
    return std::strcmp(s_text, "Assistant Coordinator") == 0 ? "Asst. Coord." : s_text;
}

const char* GetCareerScoreEarnings(int iRow) {
    static char s_text[16];
    const HighScoreNode* p = ScoreRow(iRow);
    // Zero earnings show as a blank, not as "$0". The longest int with its sign, the "$" and the
    // terminator takes 13 bytes, so 16 is enough.
    if (!p || p->Earnings == 0) return "";
    std::snprintf(s_text, sizeof s_text, "$%d", static_cast<int>(p->Earnings));
    return s_text;
}

const char* GetCareerScoreInternetCode(int iRow) {
    static char s_text[17];
    const HighScoreNode* p = ScoreRow(iRow);
    if (!p) return "";
    // HighScoreCodeText is given no size, so its text and terminator must fit the 17 bytes.
    HighScoreCodeText(*p, s_text);
    return s_text;
}

// Unlike a closed item, which is answered with state 2, an unknown id or message returns false and
// leaves pData alone.
bool HandleCareerServiceItem(unsigned short message, unsigned short id, unsigned short* pData) {
    if (message == 130) {
        if (id == FEI_FILMO_BUTTON_0 || id == FEI_FILMO_BUTTON_1) GetFilmographyLockStatus(id - FEI_FILMO_BUTTON_0, pData);
        else if (id == FEI_CAREER_CAR_WON) GetCareerCarWonStatus(pData);
        else if (id == FEI_CAREER_TOY_WON) GetCareerToyWonStatus(pData);
        else return false;
        return true;
    }
    if (message != 128) return false;
    const int rows = FEI_TEXT_SCORE_ROWS;
    // This list and first[] are matched by position and must keep the same order. Id 177 falls in
    // the block starting at 175, so the rank getter is called with row 2.
    const char* (*const pfnRow[4])(int) = {&GetCareerScoreName, &GetCareerScoreRank, &GetCareerScoreEarnings,
                                           &GetCareerScoreInternetCode};
    const int first[4] = {FEI_TEXT_SCORE_NAME_0, FEI_TEXT_SCORE_RANK_0, FEI_TEXT_SCORE_EARNINGS_0, FEI_TEXT_SCORE_CODE_0};
    for (int k = 0; k < 4; ++k)
        if (id >= first[k] && id < first[k] + rows) {
            if (pData) ConstructFEReturnData(pfnRow[k](id - first[k]), pData);
            return true;
        }
    return false;
}
