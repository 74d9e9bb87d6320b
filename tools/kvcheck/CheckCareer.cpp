// kvcheck career FILE: a "Career" save file through the career saver's own loader; prints the
// name, progress, percentages, stunt results, trailer clips and lock counts.
#include "Check.h"

#include <string>

#include "Game/SaveFiles.h"

namespace {

// Nothing is recorded unless CareerFileParse accepts the whole file. The career is static, so one
// object off the stack is filled again by each call.
bool CheckCareer(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    static CCareer career;
    const char* why = "";
    if (CareerFileParse(bytes.data(), bytes.size(), career, &why) != mcOK) return report.Fail("%s", why);
    report.Record("name \"%s\", level %d, mission %d, rank at start of film %d", kvcheck::Printable(career.PlayerName).c_str(),
                  career.LevelNum, career.MissionNum, career.PlayerRankAtStartOfFilm);
    static const char* const kFilms[] = {"London", "Louisiana", "Bangkok", "Switzerland", "Egypt", "Monaco"};
    // The loop runs through the films and on into the arena shows. kFilms has names for the films
    // only, so beyond MONACO_FILM the label is worked out instead: ARENASTUNT1 becomes "arena show
    // 1".
    for (int f = 0; f <= ARENASTUNT5; ++f) {
        int n = 0;
        int* p = CareerFilmPercentages(career, f, &n);
        std::string line = f <= MONACO_FILM ? kFilms[f] : "arena show " + std::to_string(f - ARENASTUNT1 + 1);
        line += " percentages:";
        // The number of percentages differs by entry, so the bound is the n that
        // CareerFilmPercentages handed back with the pointer.
        for (int i = 0; i < n; ++i) line += " " + std::to_string(p[i]);
        report.Record("%s", line.c_str());
    }
    for (int i = 0; i < NUM_CAREER_STUNTS; ++i) {
        const StuntScoreNode& s = career.CareerStunts[i];
        report.Record("stunt %d: %d%%, %.2f s left, chase %u, rank %u", i, s.iStuntPercentage, static_cast<double>(s.fSecondsLeft),
                      s.bChaseMission, s.iPlayerRank);
    }
    for (int f = 0; f <= MONACO_FILM; ++f) {
        std::string line = std::string(kFilms[f]) + " clips:";
        for (int s = 0; s < GetMovieSlotCount(static_cast<eFilms>(f)); ++s)
            line += " " + std::to_string(GetFilmClip(career.m_TrailerClips, static_cast<eFilms>(f), s));
        report.Record("%s", line.c_str());
    }
    // Locked, unlocked, new, and any other stored value (loaded as stored; the game only compares them).
    int toys[4] = {}, cars[4] = {};
    // Values 0, 1 and 2 have a cell each and anything higher shares cell 3, which keeps the index
    // inside the array. Statuses 0, 1, 1, 7 give 1 locked, 2 unlocked, 0 new and 1 of other
    // values.
    for (u32 s : career.m_aToyLockStatus) ++toys[s < 3 ? s : 3];
    for (u32 s : career.m_aCarLockStatus) ++cars[s < 3 ? s : 3];
    // Taking the array by reference fixes its length at four. The last count is mentioned only
    // when it is not zero.
    auto counts = [](const int (&n)[4]) {
        std::string text = std::to_string(n[0]) + " locked, " + std::to_string(n[1]) + " unlocked, " + std::to_string(n[2]) + " new";
        return n[3] ? text + ", " + std::to_string(n[3]) + " of other values" : text;
    };
    report.Record("toys: %s; cars: %s", counts(toys).c_str(), counts(cars).c_str());
    return true;
}

kvcheck::Register s_career({"career", "career save file (\"Career\")", &CheckCareer});

} // namespace
