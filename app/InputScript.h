// kestrava --input FILE: the input script that holds the pads of a headless run.
#pragma once

#include <string>

namespace kvapp {

// Installs the script behind the console's pad ports; prints the error and returns false when the
// file cannot be read or has a bad line.
bool LoadInputScript(const std::string& path);

} // namespace kvapp
