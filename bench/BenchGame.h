// The game heap and the sample disc (KV_DISC_DIR) as the program sets them up, once per
// benchmark binary: states read the disc as they start, and a missing disc ends the process.
// Files the game writes go to a folder of the binary's own under the temporary directory.
#pragma once

#include <filesystem>
#include <string>

#include "System/Heap/Heap.h"
#include "hw/disc.h"
#include "hw/trace.h"

namespace kvbench {

inline void EnsureGame(const char* outFolder) {
    static const bool ready = [outFolder] {
        HeapInit();
        hw::trace::Enable(false);
        hw::disc::SetRoot(KV_DISC_DIR);
        const std::filesystem::path out = std::filesystem::temp_directory_path() / outFolder;
        std::filesystem::create_directories(out);
        hw::disc::SetOutputRoot(out.string());
        return true;
    }();
    (void)ready;
}

} // namespace kvbench
