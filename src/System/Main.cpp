/*
 * Runs the game through one Initialize call and keeps the result, which stays readable after
 * GameMain returns.
 */
#include "System/Main.h"

#include <cstdio>

namespace {
ERROR gs_LastError = ERR_OK;
}

int GameMain(int argc, char** argv) {
    ERROR result = g_pSystem->Initialize(argc, argv);
    gs_LastError = result;
    if (result == ERR_OK) {
        std::printf("Program completed\n");
        return 1;
    }
    g_pSystem->ReportError(result);
    return 0;
}

ERROR GameLastError() { return gs_LastError; }
