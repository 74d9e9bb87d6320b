// When main memory last read zero throughout.
#pragma once

#include <cstdint>

namespace hw {

// How many times the arena has been made to read zero: its mapping counts once, each
// ResetMainMemory once more. The heap area belongs to the game heap (nothing writes there but
// through the blocks it hands out), so a heap that starts over with a count it has not seen yet
// knows that its whole area reads zero.
uint64_t ArenaClears();

} // namespace hw
