// kvcheck config FILE: the options and high-score file "Config" through the config saver's own
// loader; prints the options, each high-score table, the course locks and the arena's tables as
// the game takes them from the file's last 1,012 bytes (the arena's own block loader).
#include "Check.h"

#include <cstring>

#include "Game/Arena/ArenaHighScores.h"
#include "Game/SaveFiles.h"

namespace {

// Leaves the bracket open: each caller appends its own figures and then the closing "]".
std::string Player(const SScorePlayerInfo& p) {
    return "[" + kvcheck::Printable(p.name.szName) + ", car " + std::to_string(p.vehicleId);
}
// Starts with a comma because it is appended straight after Player's text.
std::string Time(u32 frames) { return ", " + std::to_string(frames) + " frames"; }

// Writes one line per course with its three entries. table is called with course numbers from 0,
// while the printed number starts at 1, so table(0) appears as "barrel chase 1:". row turns one
// entry into text, which lets the three kinds of score share this loop.
template <class Table, class Row>
void RecordTables(kvcheck::Report& report, const char* game, unsigned courses, Table* (*table)(unsigned), Row row) {
    for (unsigned c = 0; c < courses; ++c) {
        std::string line = std::string(game) + " " + std::to_string(c + 1) + ":";
        for (int e = 0; e < 3; ++e) line += " " + row(table(c)->rRefScore(e));
        report.Record("%s", line.c_str());
    }
}

// The copy has to come first: the agGetHS getters take only a course number, so they show what the
// arena's own tables hold, not the block passed in here. The call replaces whatever those tables
// held before.
void RecordArenaTables(const u8* block, kvcheck::Report& report) {
    agCopyBufferToHighscores(block);
    RecordTables(report, "barrel chase", AG_BARREL_CHASE_COURSES, agGetHSbarrelChase, [](const SBarrelChaseScore& s) {
        return Player(s.player) + Time(s.rank.raceTime) + ", " + std::to_string(s.rank.tokensHit) + " tokens]";
    });
    RecordTables(report, "race track", AG_RACE_TRACK_COURSES, agGetHSraceTrack, [](const SRaceTrackScore& s) {
        return Player(s.player) + Time(s.rank.raceTime) + ", " + std::to_string(s.rank.gatesPassed) + " gates]";
    });
    // Fast laps have one entry per course rather than three, so they do not go through
    // RecordTables and share one line.
    std::string laps = "fastest laps:";
    for (unsigned c = 0; c < AG_RACE_TRACK_COURSES; ++c) {
        const SRaceTrackLap* lap = agGetHSraceTrackFastLap(c);
        laps += " " + Player(lap->player) + Time(lap->rank.lapTime) + "]";
    }
    report.Record("%s", laps.c_str());
    RecordTables(report, "auto test", AG_AUTO_TEST_COURSES, agGetHSautoTest, [](const SAutoTestScore& s) {
        return Player(s.player) + Time(s.rank.raceTime) + ", " + std::to_string(s.rank.gatesPassed) + " gates, " +
               std::to_string(s.rank.penaltiesAwarded) + " penalties]";
    });
}

bool CheckConfig(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    static ConfigFileContents contents;
    const char* why = "";
    if (ConfigFileParse(bytes.data(), bytes.size(), contents, &why) != mcOK) return report.Fail("%s", why);
    // The options are copied out as 14 words, which avoids reading the buffer through a pointer of
    // another type. Words 6 to 8 are floats: they start at byte 24 (6 x 4), are copied again into
    // vol, and w[6] to w[8] are left out of the record.
    u32 w[14];
    std::memcpy(w, contents.userOptions, sizeof w);
    float vol[3];
    std::memcpy(vol, contents.userOptions + 24, sizeof vol);
    report.Record("options: flags %u %u %u %u %u %u, volumes %.2f %.2f %.2f, vibration %u, screen %d %d, subtitles %u, camera %d",
                  w[0], w[1], w[2], w[3], w[4], w[5], static_cast<double>(vol[0]), static_cast<double>(vol[1]),
                  static_cast<double>(vol[2]), w[9], static_cast<int>(w[10]), static_cast<int>(w[11]), w[12],
                  static_cast<int>(w[13]));
    static const char* const kTables[] = {"London", "Louisiana", "Bangkok", "Switzerland", "Egypt", "Monaco", "Overall"};
    CSaveGameFiles& s = contents.saveGameFiles;
    // Must stay in the same order as kTables, since t picks both the name and the table.
    HighScoreNode* tables[] = {s.LondonHighScore, s.LouisianaHighScore, s.BangkokHighScore, s.SwitzerlandHighScore,
                               s.EgyptHighScore, s.MonacoHighScore, s.OverallHighScore};
    for (int t = 0; t < 7; ++t) {
        std::string line = std::string(kTables[t]) + ":";
        for (int e = 0; e < HIGHSCORE_ENTRIES; ++e) {
            // Room for 16 characters and the terminator that appending code to the line relies on.
            char code[17];
            HighScoreCodeText(tables[t][e], code);
            line += " [" + kvcheck::Printable(tables[t][e].Name) + ", " + kvcheck::Printable(tables[t][e].Rank) + ", $" +
                    std::to_string(tables[t][e].Earnings) + ", " + code + "]";
        }
        report.Record("%s", line.c_str());
    }
    // Lock values are printed as the numbers stored, without naming their states.
    std::string locks = "course locks: tracks";
    for (u32 v : s.m_aTrackGameLockStatus) locks += " " + std::to_string(v);
    locks += ", auto tests";
    for (u32 v : s.m_aAutoTestGameLockStatus) locks += " " + std::to_string(v);
    locks += ", barrel chases";
    for (u32 v : s.m_aBarrelGameLockStatus) locks += " " + std::to_string(v);
    report.Record("%s", locks.c_str());
    RecordArenaTables(contents.arenaHighScores, report);
    return true;
}

kvcheck::Register s_config({"config", "options and high-score file (\"Config\")", &CheckConfig});

} // namespace
