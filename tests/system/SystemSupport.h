// Shared fixtures of the system tests: a disc folder made in code, a clean state stack, the call
// recorder and a tick hook that ends the main loop after a given number of ticks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "System/System.h"

namespace kvtest {

// Where a test disc has its boot file: the console boots from the loose copy, the game reads the
// one in the archive.
enum class BootFile { LooseAndArchived, LooseOnly, None };

// Writes a disc with the given boot file, an archive (with the permanent texture sets, and the
// ground materials' table unless told otherwise), the reboot image and the eight module files
// into a fresh temporary folder, and makes it the console's disc. Removed on destruction.
class TempDisc {
public:
    explicit TempDisc(const std::string& systemCnf = "BOOT2 = cdrom0:\\SLES_123.45;1\r\nVER = 1.00\r\nVMODE = PAL\r\n",
                      BootFile where = BootFile::LooseAndArchived, bool withMaterials = true);
    // The default disc with these files added to its archive (name, bytes) and without the
    // start-up files named in `left out`.
    explicit TempDisc(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& archived,
                      const std::vector<std::string>& leftOut = {});
    ~TempDisc();
    const std::filesystem::path& Path() const { return m_path; }

private:
    void Make(const std::string& systemCnf, BootFile where, bool withMaterials,
              const std::vector<std::pair<std::string, std::vector<uint8_t>>>& archived,
              const std::vector<std::string>& leftOut = {});
    std::filesystem::path m_path;
};

// Pops every state and clears pending requests and the removal flag.
void UnwindStates();

// Resets the console stand-ins, the recorder (on and empty) and the system's loop state.
void ResetConsole();

// Ends the main loop after n ticks; each tick appends "tick" to the recorder.
void StopAfterTicks(long n);
void ClearTickHook();

// The recorded entries without those in `drop`.
std::vector<std::string> TakeTrace(const std::vector<std::string>& drop = {});

} // namespace kvtest
