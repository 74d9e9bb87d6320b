/*
 * Walks from the current game state back through its predecessors each tick and prints the chain
 * when it differs from the last one printed.
 */
#include "StateLog.h"

#include <cstdio>
#include <string>
#include <vector>

#include "System/Director/GameState.h"

namespace app {

namespace {
bool s_bOn = false;
std::string s_last;
} // namespace

const char* SetLogStates(kestrava::Options&, const char*) {
    s_bOn = true;
    return "";
}

void StateLogTick(long tick) {
    if (!s_bOn) return;
    std::vector<unsigned long> ids;
    for (CGameState* p = g_pCurrentState; p; p = p->GetPreviousState()) ids.push_back(p->GetStateID());
    std::string line;
    // The walk began at the top state, so reading it backwards puts the bottom one first.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        char id[24];
        std::snprintf(id, sizeof id, " %lx", *it);
        line += id;
    }
    // An empty stack at the start matches the initial s_last and prints nothing.
    if (line == s_last) return;
    s_last = line;
    std::printf("states %ld:%s\n", tick, line.c_str());
}

} // namespace app
