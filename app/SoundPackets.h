// The developer option --sound-packets FILE: every command the game's sound driver sends to the
// sound module, as the module takes it, written as text with the tick it was sent in. The file
// starts with the line "kestrava sound packets 1"; then one line a command:
//   TICK TIME_NS WORD ARG...
// TICK the main-loop tick (as --log-states counts them), TIME_NS the virtual time its packet
// arrived (the commands of one packet share it), WORD the command word in hex (0x0310 plays a
// channel, 0x050C sets its pitch, 0x0C0C a bus volume; hw/sound.h lists them), and the command's
// arguments as signed decimals. It only reads what the module already keeps: packets, sound,
// frames and ticks are those of a run without it.
#pragma once

#include "Options.h"

namespace app {

const char* SetSoundPackets(kestrava::Options&, const char* value);
// Opens the file; false, with a message, when it cannot be created.
bool StartSoundPackets();
// Called once per main-loop tick: writes the commands the tick sent.
void SoundPacketsTick(long tick);
// Writes what the last tick sent and closes the file; false, with a message, when it could not be
// written whole.
bool FinishSoundPackets(long tick);

} // namespace app
