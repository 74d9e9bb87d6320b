// kvcheck config FILE: the options and high-score file "Config" through the config saver's own
// loader; prints the options, each high-score table and the course locks.
#include "Check.h"

#include <cstring>

#include "Game/SaveFiles.h"

namespace {

bool CheckConfig(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    static ConfigFileContents contents;
    const char* why = "";
    if (ConfigFileParse(bytes.data(), bytes.size(), contents, &why) != mcOK) return report.Fail("%s", why);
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
    HighScoreNode* tables[] = {s.LondonHighScore, s.LouisianaHighScore, s.BangkokHighScore, s.SwitzerlandHighScore,
                               s.EgyptHighScore, s.MonacoHighScore, s.OverallHighScore};
    for (int t = 0; t < 7; ++t) {
        std::string line = std::string(kTables[t]) + ":";
        for (int e = 0; e < HIGHSCORE_ENTRIES; ++e) {
            char code[17];
            HighScoreCodeText(tables[t][e], code);
            line += " [" + kvcheck::Printable(tables[t][e].Name) + ", " + kvcheck::Printable(tables[t][e].Rank) + ", $" +
                    std::to_string(tables[t][e].Earnings) + ", " + code + "]";
        }
        report.Record("%s", line.c_str());
    }
    std::string locks = "course locks: tracks";
    for (u32 v : s.m_aTrackGameLockStatus) locks += " " + std::to_string(v);
    locks += ", auto tests";
    for (u32 v : s.m_aAutoTestGameLockStatus) locks += " " + std::to_string(v);
    locks += ", barrel chases";
    for (u32 v : s.m_aBarrelGameLockStatus) locks += " " + std::to_string(v);
    report.Record("%s", locks.c_str());
    return true;
}

kvcheck::Register s_config({"config", "options and high-score file (\"Config\")", &CheckConfig});

} // namespace
