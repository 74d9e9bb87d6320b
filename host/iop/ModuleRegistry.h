// The I/O-processor modules this console can play. A module file on the disc loads only when a
// stand-in of that name is listed here; the services behind each name live in their own
// folders (pad, card, heap server, sound, streams) and are reached through the sce* calls.
#pragma once

#include <string>

namespace hw::iop {

// Names compare without regard to case ("SIO2MAN.IRX" is "sio2man.irx").
void RegisterModule(const std::string& fileName);
bool IsModuleRegistered(const std::string& fileName);
// Back to the modules the game loads at start-up.
void ResetModules();

} // namespace hw::iop
