// The whole career played headless from an empty card folder by data/scripts/Career.txt (composed
// by scripts/career.sh from each stunt's driving script): a new career, then every stunt the
// script names, in the career's order, each started from the career stunts screen, won, scored
// and saved, its prizes shown and the end menu left. The card folder then holds what the career
// earned, read by the game's own loaders through kvcheck: the career record scores exactly the
// stunts played, film by film, and each film's trailer file holds exactly the clips the career chose
// for the film's slots that the played stunts' clip-start nodes record (from the stunts' mission
// descriptions), so a film played to its end fills every slot of its trailer; each file's clips
// play in its film's trailer mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CareerScript.h"
#include "Process.h"
#include "TrailerDescriptions.h"
#include "app/GameRun.h"
#include "mps/MpsText.h"

namespace {

namespace fs = std::filesystem;

// The row of `kvcheck career` that holds a stunt's percentage: its film's ("London percentages:")
// or, for an arena show, the show's own ("arena show 2 percentages:").
std::string RowOf(const std::string& stunt) {
    static const std::map<std::string, std::string> films = {{"London", "London"},   {"Louis", "Louisiana"},
                                                             {"Bangkok", "Bangkok"}, {"Switz", "Switzerland"},
                                                             {"Egypt", "Egypt"},     {"Monaco", "Monaco"}};
    const std::string folder = stunt.substr(0, stunt.find('/'));
    if (folder == "Arena") {
        const std::string name = stunt.substr(stunt.find('/') + 1);
        return "arena show " + name.substr(std::string("astunt").size(), 1);
    }
    const auto film = films.find(folder);
    EXPECT_NE(film, films.end()) << stunt << " is no career stunt";
    return film == films.end() ? folder : film->second;
}

// The percentages of each row of the career record: {"London" -> {100, 100, ...}, ...}.
std::map<std::string, std::vector<int>> Percentages(const std::string& record) {
    std::map<std::string, std::vector<int>> rows;
    std::istringstream in(record);
    static const std::regex row("^(.*) percentages:((?: [0-9]+)*)$");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        std::istringstream values(m[2].str());
        for (int v; values >> v;) rows[m[1].str()].push_back(v);
    }
    return rows;
}

// The clips a stunt records: each clip record whose node is a clip-start node naming it.
std::set<int> RecordedClips(const std::string& stunt) {
    const std::string folder = std::string(KV_SOURCE_DIR) + "/data/missions/" + stunt.substr(0, stunt.find('/'));
    const std::string name = stunt.substr(stunt.find('/') + 1, stunt.rfind(".mps") - stunt.find('/') - 1);
    const std::string text = kvtest::MissionDescription(folder, name);
    const mps::Mission mission = mps::ParseText(text, folder);
    const std::map<size_t, int> named = kvtest::NamedClips(text);
    std::set<int> clips;
    for (const mps::Clip& c : mission.clips) {
        if (c.nodes.size() != 1) continue;
        const size_t node = static_cast<size_t>(c.nodes[0]);
        if (node < mission.nodes.size() && mission.nodes[node].classId == kvtest::kClipStartNode && named.count(node) &&
            named.at(node) == c.id)
            clips.insert(c.id);
    }
    return clips;
}

// The numbers after a row's label: "London clips: 1 2 1024" -> {1, 2, 1024}.
std::vector<int> RowValues(const std::string& text, const std::string& label) {
    std::vector<int> values;
    const size_t at = text.find("\n" + label);
    if (at == std::string::npos) return values;
    std::istringstream in(text.substr(at + 1 + label.size(), text.find('\n', at + 1) - at - 1 - label.size()));
    for (int v; in >> v;) values.push_back(v);
    return values;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class CareerRun : public kvtest::GameRunTest {};

TEST_F(CareerRun, EveryStuntIsWonScoredAndSavedAndTheTrailerFilesReadBack) {
    const kvtest::CareerScript script = kvtest::ReadCareerScript();
    ASSERT_GT(script.frames, 0) << script.path << " names no frame count";
    ASSERT_FALSE(script.stunts.empty()) << script.path << " names no stunt";
    const fs::path card = root / "card";
    fs::create_directories(card);
    kvtest::Child game = Run({"--card", card.string(), "--log-states", "--watch-play", "--input", script.path, "--frames",
                              std::to_string(script.frames)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string log = game.Out();
    const std::string hint = "; if the game's timing changed, compose the script again with scripts/career.sh";

    // Each stunt begun from the career, won (none failed) and followed by the autosave; the career
    // ends on the main menu.
    const int stunts = static_cast<int>(script.stunts.size());
    EXPECT_EQ(Count(log, "mission: begun"), stunts) << hint;
    EXPECT_EQ(Count(log, "stunt complete"), stunts) << hint;
    EXPECT_EQ(Count(log, "stunt failed"), 0) << hint;
    EXPECT_EQ(Count(log, " 700001 260402\n"), stunts) << "an autosave after each stunt" << hint;
    const std::vector<std::string> stacks = kvtest::StateStacks(log);
    ASSERT_FALSE(stacks.empty());
    EXPECT_EQ(stacks.back(), "1 90") << "the career does not end on the main menu" << hint;

    // The career the card holds, read by the game's loader.
    fs::path career;
    for (const auto& entry : fs::directory_iterator(card))
        if (entry.is_directory() && entry.path().filename().string().find("CULO") != std::string::npos) career = entry.path();
    ASSERT_FALSE(career.empty()) << "no career folder for the name ULO";
    kvtest::Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"career", (career / "Career").string()},
                        root / "career.txt", root / "career-err.txt");
    ASSERT_EQ(check.Wait(), 0) << check.Err();
    const std::string record = check.Out();

    // Every stunt played is scored in its film's row (in the row's order), and nothing else is.
    std::map<std::string, int> played;
    for (const std::string& stunt : script.stunts) ++played[RowOf(stunt)];
    const std::map<std::string, std::vector<int>> rows = Percentages(record);
    ASSERT_EQ(rows.size(), 11u) << record;
    for (const auto& [row, values] : rows) {
        const int n = played.count(row) ? played.at(row) : 0;
        ASSERT_LE(n, static_cast<int>(values.size())) << row;
        for (int i = 0; i < static_cast<int>(values.size()); ++i) {
            if (i < n) {
                EXPECT_GT(values[i], 0) << row << " stunt " << i + 1 << " not scored\n" << record;
            } else {
                EXPECT_EQ(values[i], 0) << row << " stunt " << i + 1 << " scored but not played\n" << record;
            }
        }
    }
    int scored = 0;
    static const std::regex stuntLine("^stunt [0-9]+: ([0-9]+)%");
    std::istringstream lines(record);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, stuntLine) && std::stoi(m[1].str()) > 0) ++scored;
    }
    EXPECT_EQ(scored, stunts) << record;

    // Each film's trailer file reads back. A film the career has not reached has none yet. Of a
    // film played, the autosaves merged into its file the clips its stunts recorded: exactly the
    // clips the career chose for the film's slots that a played stunt's clip-start node records,
    // each once; a film played to its last stunt fills every slot, or the trailer state refuses to
    // play its trailer.
    std::map<std::string, std::set<int>> recordable; // film -> clips its played stunts record
    std::map<std::string, int> stuntsPlayed;
    for (const std::string& stunt : script.stunts) {
        if (stunt.rfind("Arena/", 0) == 0) continue;
        const std::set<int> clips = RecordedClips(stunt);
        recordable[RowOf(stunt)].insert(clips.begin(), clips.end());
        ++stuntsPlayed[RowOf(stunt)];
    }
    const std::map<std::string, std::string> trailers = {{"sLondon", "London"},   {"sLouisiana", "Louisiana"},
                                                         {"sBangkok", "Bangkok"}, {"sSwitzerland", "Switzerland"},
                                                         {"sEgypt", "Egypt"},     {"sMonaco", "Monaco"}};
    static const std::regex head("^s[A-Za-z]+: [0-9]+ bytes used of [0-9]+, ([0-9]+) clips \\(the film has ([0-9]+) slots\\)");
    static const std::regex clipLine("^clip (-?[0-9]+): ");
    for (const auto& [file, film] : trailers) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::is_regular_file(career / file)) << file;
        kvtest::Child trailer(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"trailer", (career / file).string()},
                              root / (file + ".txt"), root / (file + "-err.txt"));
        ASSERT_EQ(trailer.Wait(), 0) << file << ": " << trailer.Err();
        const std::string text = trailer.Out();
        std::set<int> expected;
        for (int chosen : RowValues(record, film + " clips: "))
            if (recordable[film].count(chosen)) expected.insert(chosen);
        if (expected.empty()) {
            EXPECT_NE(text.find("no trailer yet"), std::string::npos) << text;
            continue;
        }
        std::smatch m;
        if (!std::regex_search(text, m, head)) {
            ADD_FAILURE() << "no clips where the career chose " << ::testing::PrintToString(expected) << "\n" << text;
            continue;
        }
        const int stored = std::stoi(m[1].str()), slots = std::stoi(m[2].str());
        std::multiset<int> clips;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (std::regex_search(line, m, clipLine)) clips.insert(std::stoi(m[1].str()));
        EXPECT_EQ(stored, static_cast<int>(clips.size())) << text;
        EXPECT_EQ(std::set<int>(clips.begin(), clips.end()), expected) << "the career chose\n" << record << text;
        EXPECT_EQ(clips.size(), expected.size()) << "a clip stored twice\n" << text;
        if (rows.count(film) && stuntsPlayed[film] == static_cast<int>(rows.at(film).size())) {
            EXPECT_EQ(static_cast<int>(expected.size()), slots) << "the film's stunts record every clip the career chose";
            EXPECT_EQ(stored, slots) << "the film was played to its end\n" << text;
        }
        // Each stored clip plays in the film's trailer mission, from its scene to its cars' end.
        kvtest::Child play = Run({"--trailer", (career / file).string(), "--frames", "4000"});
        ASSERT_EQ(play.Wait(), 0) << play.Err();
        const std::string played = play.Out();
        for (int id : expected)
            EXPECT_NE(played.find("trailer: clip " + std::to_string(id) + " ended at game frame "), std::string::npos)
                << "clip " << id << "\n" << played;
        EXPECT_NE(played.find("trailer: all clips played"), std::string::npos) << played;
    }
}

} // namespace
