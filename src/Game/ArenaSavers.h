// The stunt arena's memory-card savers. ArenaSaver keeps the arena's saved layouts ("a-" + name)
// and arena replays ("r-" + name), TrainingSaver the replays of training games ("t-" + name); all
// three share the folder "ARENA" (icon "arena.ico", title "KestravaArena"). A layout is the arena's
// general layout buffer; an arena replay is the mission's replay stream with the layout after it;
// a training replay is a career replay file. Every save writes a file whole over any file of the
// same name, so a failed save leaves the previous file; an overwrite under another name saves the
// new file before it deletes the old one, and one cut short by a stop is settled at the next card
// check. Loads check the whole file (ArenaSaveFiles.h) before
// anything of the game changes.
#pragma once

#include "Game/MemCardSaver.h"

class ArenaSaver : public CMemCardSaver {
public:
    static constexpr const char* ARENA_TITLE = "KestravaArena";
    static constexpr const char* ARENA_DIRECTORY = "ARENA";
    static constexpr const char* ARENA_ICON = "arena.ico";
    static constexpr const char* LAYOUT_PREFIX = "a-";
    static constexpr const char* REPLAY_PREFIX = "r-";

    eMCStatus CreateLayout(const char* pszName);
    // Saves the layout under the new name, then deletes the old file when the names differ.
    eMCStatus OverwriteLayout(const char* pszName, const char* pszOld);
    eMCStatus LoadLayout(const char* pszName);
    // Whether the layout, or below the arena replay, of that name is on the card but refused by its
    // load's check: the lists mark it damaged.
    bool IsLayoutDamaged(const char* pszName);
    eMCStatus DeleteLayout(const char* pszName);
    unsigned CalcLayoutSpace();
    // The folder's layouts, their prefix removed; at most max of them.
    unsigned char GetLayoutListing(MUEntry* pOut, unsigned char max);

    eMCStatus CreateReplay(const char* pszName);
    // Saves the replay under the new name, then deletes the old file when the names differ.
    eMCStatus OverwriteReplay(const char* pszName, const char* pszOld);
    eMCStatus LoadReplay(const char* pszName);
    bool IsReplayDamaged(const char* pszName);
    eMCStatus DeleteReplay(const char* pszName);
    unsigned CalcReplaySpace();
    unsigned char GetReplayListing(MUEntry* pOut, unsigned char max);
    // 32 + the replay stream's length + the general buffer's layout length.
    unsigned GetReplaySize();

    // What a replacement of a file by one of another size left when the game stopped part-way
    // (SaveReplacing): each file ends as the old or the new one, whole, under its own name, and
    // nothing of the replacement stays. The card check runs it before anything is listed; it
    // returns how many files it changed.
    unsigned ResolveCutReplacements();

    // "media\\arena.ico" into the file cache for the saves to come, and out again.
    static void CacheIconFiles();
    static void ClearIconCache();

protected:
    // Applies the arena's card settings: false when the card was changed.
    bool Setup();
    unsigned char GetListing(const char* pszPrefix, MUEntry* pOut, unsigned char max);
    unsigned CalcSpace(unsigned fileSize);
    eMCStatus Delete(const char* pszPrefix, const char* pszName, const char* pszWhat);
    // SaveFile, also over a file of that name and another size, keeping one whole file under it.
    eMCStatus SaveReplacing(const char* pszFile, const char* pBuffer, unsigned size);
    // The file prefix + name written by save(file), the folder and its system files made first
    // where the card has none, or read by load(file); a failure is logged with pszWhat and the name.
    template <class Save> eMCStatus CreateNamed(const char* pszPrefix, const char* pszName, const char* pszWhat, Save save);
    template <class Load> eMCStatus LoadNamed(const char* pszPrefix, const char* pszName, const char* pszWhat, Load load);
    // Whether the file prefix + name is on the card and refused by parse (its load's check).
    template <class View>
    bool IsNamedDamaged(const char* pszPrefix, const char* pszName, unsigned maxSize,
                        eMCStatus (*parse)(const u8*, size_t, View&, const char**));

private:
    eMCStatus SaveLayoutData(const char* pszFile);
    eMCStatus LoadLayoutData(const char* pszFile);
    eMCStatus SaveReplayData(const char* pszFile);
    eMCStatus LoadReplayData(const char* pszFile);
};

class TrainingSaver : private ArenaSaver {
public:
    static constexpr const char* REPLAY_PREFIX = "t-";

    eMCStatus CreateReplay(const char* pszName);
    // Saves under the new name over any file of that name; the old file stays.
    eMCStatus OverwriteReplay(const char* pszName, const char* pszOld);
    // Also puts the replay's level and mission into the career record's place.
    eMCStatus LoadReplay(const char* pszName);
    bool IsReplayDamaged(const char* pszName);
    eMCStatus DeleteReplay(const char* pszName);
    unsigned CalcReplaySpace();
    unsigned char GetReplayListing(MUEntry* pOut, unsigned char max);
    // 32 + the replay stream's length.
    unsigned GetReplaySize();

    using ArenaSaver::CacheIconFiles;
    using ArenaSaver::ClearIconCache;
    using ArenaSaver::SetDrawFunc;

private:
    eMCStatus SaveReplayData(const char* pszFile);
    eMCStatus LoadReplayData(const char* pszFile);
};

extern ArenaSaver g_arenaSaver;
extern TrainingSaver g_trainingSaver;
