// kestrava --input FILE: the input script that holds the pads of a headless run.
#pragma once

#include <string>

namespace kvapp {

// Installs the script behind the console's pad ports. Returns the exit status that failing gives:
// 0 once installed, 1 when the file cannot be read (with the path and the reason), 2 for a bad
// line (with the line).
int LoadInputScript(const std::string& path);

} // namespace kvapp
