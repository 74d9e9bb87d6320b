/*
 * Reads the whole script into memory, within the switch files' size limit, before the pad module
 * parses it, so a file that cannot be read never reaches the parser.
 */
#include "InputScript.h"

#include <cstdio>

#include "SwitchFiles.h"
#include "hw/padfeed.h"

namespace kvapp {

int LoadInputScript(const std::string& path) {
    std::string text, why;
    if (!app::ReadBoundedFile(path, app::kSwitchFileLimit, text, why)) {
        std::fprintf(stderr, "kestrava: --input %s: cannot be read: %s\n", path.c_str(), why.c_str());
        return 1;
    }
    hw::pad::ScriptError error;
    if (hw::pad::LoadScriptText(text, error)) return 0;
    std::fprintf(stderr, "kestrava: input script %s, line %d: %s\n", path.c_str(), error.line, error.message.c_str());
    return 2;
}

} // namespace kvapp
