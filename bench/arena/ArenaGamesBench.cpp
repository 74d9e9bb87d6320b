// A mini-game's share of a play frame: the rules book's update and its overlay (the front end
// takes the strings and draws nothing), for each game with every flash up; and the high-score
// block's walk as the configuration save makes it.
#include <benchmark/benchmark.h>

#include <vector>

#include "Game/Arena/ArenaGames.h"
#include "Game/Arena/ArenaHighScores.h"
#include "fep/NullFrontend.h"

namespace {

void MiniGameFrame(benchmark::State& state) {
    CArenaGames& games = agGetArenaGames();
    games = CArenaGames();
    games.m_gameType = static_cast<EMS_MissionSubType>(state.range(0));
    games.setMissionTotalLaps(3);
    games.setTotalRaceGatesInLap(4);
    games.setTotalAutoTestGates(12);
    games.resetGameStats();
    games.m_raceTrack.fastLapTime = 3131;
    kvfep::NullFrontend frontend;
    for (auto _ : state) {
        // Every flash up again, so each frame draws the game's whole overlay.
        games.m_display.barrelHit = games.m_display.penaltyAward = games.m_display.bonusTimeAward = 1.0f;
        games.m_display.finalLap = games.m_display.lapTimeFlash = 1.0f;
        games.update();
        games.renderOverlays(&frontend);
    }
    games = CArenaGames();
}
BENCHMARK(MiniGameFrame)->Arg(EMS_MST_ArenaGame_BarrelChase)->Arg(EMS_MST_ArenaGame_AutoTest)->Arg(EMS_MST_ArenaGame_RaceTrack);

void HighScoreBlockSave(benchmark::State& state) {
    std::vector<u8> block(static_cast<size_t>(agGetHighscoresSize()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(agCopyHighscoresToBuffer(block.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(HighScoreBlockSave);

} // namespace
BENCHMARK_MAIN();
