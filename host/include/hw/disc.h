// The disc and the PC output folder as seen by the stand-ins: "cdrom0:\\NAME.EXT;1" names a file
// in the disc folder given on the command line (backslashes become slashes, ";1" drops, names
// match without regard to case); files the game writes land in the output folder.
#pragma once

#include <string>

namespace hw::disc {

// The folder that plays the disc. Empty until set.
void SetRoot(const std::string& folder);
const std::string& Root();

// The folder where written files land ("screens\\scrn0000.bmp" -> <out>/screens/scrn0000.bmp).
void SetOutputRoot(const std::string& folder);
const std::string& OutputRoot();

// Strips a device prefix ("cdrom0:", "host0:") and a version suffix (";1"), turns backslashes
// into slashes and drops leading slashes: "cdrom0:\\MODULES\\SIO2MAN.IRX;1" -> "MODULES/SIO2MAN.IRX".
std::string RelativeName(const char* consoleName);

// Finds the disc file named by a console name, matching each path element without regard to
// case. Returns false when there is no disc folder or no such file.
bool Find(const char* consoleName, std::string& hostPath);

// The host path a write of consoleName goes to, below the output folder; creates the folders.
// Returns false when no output folder is set or it cannot be created.
bool OutputPath(const char* consoleName, std::string& hostPath);

} // namespace hw::disc
