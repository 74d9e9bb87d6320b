#include "InputScript.h"

#include <cstdio>

#include "hw/padfeed.h"

namespace kvapp {

bool LoadInputScript(const std::string& path) {
    hw::pad::ScriptError error;
    if (hw::pad::LoadScriptFile(path, error)) return true;
    if (error.line > 0)
        std::fprintf(stderr, "kestrava: input script %s, line %d: %s\n", path.c_str(), error.line, error.message.c_str());
    else std::fprintf(stderr, "kestrava: %s\n", error.message.c_str());
    return false;
}

} // namespace kvapp
