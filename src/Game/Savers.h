// The memory-card savers of the career and the options: CareerSaver keeps one career on the card
// (the career file, one trailer file per city film) and the autosave switch; ConfigSaver keeps
// "Config" (options, high-score tables, course locks, arena high scores). Both save each file over
// the old one, so a failed or interrupted save leaves the previous file as it was.
#pragma once

#include "Game/MemCardSaver.h"
#include "Game/SaveFiles.h"

class CTrailer;

class CareerSaver : public CMemCardSaver {
public:
    static constexpr const char* CAREER_TITLE = "Kestrava Career";
    static constexpr const char* FILE_CAREER = "Career";
    static constexpr const char* PREFIX_REPLAY_LON = "rLondon - ";
    static constexpr const char* PREFIX_REPLAY_LOU = "rLouisiana - ";
    static constexpr const char* PREFIX_REPLAY_BAN = "rBangkok - ";
    static constexpr const char* PREFIX_REPLAY_EGY = "rEgypt - ";
    static constexpr const char* PREFIX_REPLAY_SWI = "rSwitzerland - ";
    static constexpr const char* PREFIX_REPLAY_MON = "rMonaco - ";
    static constexpr const char* PREFIX_REPLAY_ARN = "rArena - ";

    unsigned char GetCareerListing(MUDirectory* pOut, unsigned char max);
    // Removes, with a log line each, the career folders a creation left unfinished (the game
    // stopped part-way): those that still carry the creation's unfinished mark. A folder without
    // it is never removed, whatever its files. Returns how many.
    unsigned RemoveUnfinishedCareers();
    enum EFileState { FILE_SOUND, FILE_DAMAGED, FILE_UNKNOWN };
    // Whether the career's main file can be loaded: FILE_DAMAGED when it is missing, of another
    // size or fails its checks; FILE_UNKNOWN when the card could not be read.
    EFileState GetCareerFileState(const char* pszName);
    eMCStatus CreateCareer(const char* pszName);
    eMCStatus OverwriteCareer(const char* pszName);
    eMCStatus LoadCareer(const char* pszName);
    eMCStatus UpdateCareer(const char* pszName, eFilms eFilm);
    bool IsCareerOK(const char* pszName);
    bool IsSameCareer(const char* pszName);
    bool IsTrailerValid(const char* pszName, eFilms eFilm);
    static bool IsCityComplete(eFilms eFilm);
    unsigned CalcCareerSpace(const char* pszName);
    // Puts the film's stored trailer into the mission's trailer.
    eMCStatus LoadTrailer(const char* pszName, eFilms eFilm);
    eMCStatus CreateReplay(const char* pszName, eFilms eFilm, const char* pszReplay);
    // Saves the new replay, then deletes "r" + the old name: a failed save keeps the old one.
    eMCStatus OverwriteReplay(const char* pszName, eFilms eFilm, const char* pszReplay, const char* pszOld);
    eMCStatus DeleteReplay(const char* pszName, const char* pszOld);
    eMCStatus LoadReplay(const char* pszName, eFilms eFilm, const char* pszReplay);
    // Whether the career's replay of that name (as its film's listing gives it) is on the card but
    // refused by the replay load's check: the lists mark it damaged.
    bool IsReplayDamaged(const char* pszName, eFilms eFilm, const char* pszReplay);
    // The film's replays in the career's folder, their tag removed; at most max.
    unsigned char GetReplayListing(const char* pszName, eFilms eFilm, MUEntry* pOut, unsigned char max);
    unsigned CalcReplaySpace(const char* pszName);
    unsigned GetReplaySize();
    static const char* GetReplayTag(int film);
    static const char* GetReplayPrefix(int film);

    // "media\\career.ico" into the file cache for the saves to come, and out again.
    static void CacheIconFiles();
    static void ClearIconCache();

    void EnableAutoSave(bool bOn) { bAutoSave = bOn; }
    bool IsAutoSaveEnabled() const { return bAutoSave; }

    MUEntry careerInfo{};
    bool bAutoSave = false;

private:
    // Applies the career's card settings: false when the card was changed.
    bool Setup(const char* pszName);
    eMCStatus MakeInitialData();
    eMCStatus SaveCareerData();
    eMCStatus LoadCareerData();
    eMCStatus SaveTrailer(eFilms eFilm);
    // Loads and checks the stored trailer into the store given; pbLoaded tells whether there was one.
    eMCStatus LoadTrailerData(eFilms eFilm, CTrailer& into, bool* pbLoaded);
    eMCStatus SaveReplayData(const char* pszFile);
    eMCStatus LoadReplayData(const char* pszFile);
};

class ConfigSaver : public CMemCardSaver {
public:
    static constexpr const char* CONFIG_FILE_NAME = "Config";
    static constexpr unsigned CONFIG_FILE_SIZE = 6340;

    eMCStatus CreateConfig();
    eMCStatus OverwriteConfig();
    eMCStatus LoadConfig();
    bool IsConfigPresent();
    // Writes the options file again where the card already holds the one this run loaded or saved,
    // so that what changed since (a new arena high score) keeps with it; a card without one, or
    // with one this run did not load or write, is left alone (mcCardRemoved).
    eMCStatus UpdateConfig();
    // The options, high-score rows and course locks a career won, saved with the career: the file
    // is made where the card holds none (and has room) and written again where it holds the one
    // this run loaded or saved. One this run did not load (damaged, another card's) is left as it
    // is (mcOK). The entries given (a won film's, not yet entered) are saved as entered.
    eMCStatus SaveWithCareer(const HighScoreNode* pFilm = nullptr, const HighScoreNode* pOverall = nullptr);
    // Whether the card's "Config" is the one this run last loaded or saved (its time stamp).
    bool IsSameConfig();
    // The card's entry of "Config" as last loaded or saved; valid while bConfigKnown.
    MUEntry configInfo{};
    bool bConfigKnown = false;
    unsigned CalcConfigSpace();
    // Removes the options folder when its creation was left unfinished (it carries the creation's
    // mark). True when it removed one.
    bool RemoveUnfinishedConfig();
    // "media\\config.ico" into the file cache and out again.
    static void CacheIconFiles();
    static void ClearIconCache();

private:
    bool Setup();
    void NoteConfigOnCard();
    eMCStatus SaveConfigFile();
    eMCStatus SaveConfigFile(const CSaveGameFiles& tables);
    eMCStatus LoadConfigFile();
};

extern CareerSaver g_careerSaver;
extern ConfigSaver g_configSaver;
