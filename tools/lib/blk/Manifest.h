// The readable description of a set of block files, one statement a line ('#' starts a comment):
//   block NAME BANKS                      a block file as the game names it, with its bank count
//   bank N [NAME]                         bank N of the block above; NAME becomes its user data's name
//   sample tone HZ SECONDS [OPTIONS]      a sine tone
//   sample notes HZ,HZ,... SECONDS [OPTIONS]   tones one after another, SECONDS each
//   sample harmonic HZ COUNT SECONDS [OPTIONS]   a tone and its first COUNT harmonics, the k-th
//                                         at 1/k of the fundamental's level (an engine recorded
//                                         at a known speed)
//   sample sweep FROM TO SECONDS [OPTIONS]
//   sample noise SEED SECONDS [OPTIONS]   white noise, as loud at the top of the band as anywhere
//   sample rumble SEED CUTOFF SECONDS [OPTIONS]   noise low-passed at CUTOFF Hz (a crowd, a hum)
//   sample crash SEED CUTOFF SECONDS [OPTIONS]    the same, dying away over its length (an impact)
//   sample silence SECONDS [OPTIONS]
//   sample wav PATH [loop]                a 16-bit WAV file below the data folder (stereo is mixed
//                                         down), at its own rate
//   record TYPE [VALUE ...]               a user-data record of floats; TYPE 0 .. 255 or a letter
//                                         (its character code: record N 1 2 stores the type 'N')
// OPTIONS: rate R (default 22050), amp A (0..1, default 0.5), loop.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "blk/BlkWriter.h"

namespace kvblk {

struct NamedBlock {
    std::string name;
    BlockDesc block;
};

// false with why ("line N: ...") for anything it cannot read; WAV paths are found below dataDir.
bool ParseManifest(const std::string& text, const std::filesystem::path& dataDir, std::vector<NamedBlock>& out,
                   std::string& why);

} // namespace kvblk
