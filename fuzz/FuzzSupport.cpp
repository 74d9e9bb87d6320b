// Linked into every fuzz target (kv_add_fuzz): the game's log goes quiet, so that libFuzzer's own
// lines (progress, the final "Done N runs") and any crash report are what the run shows. Set
// KV_FUZZ_LOG=1 to keep the log while reproducing one input.
#include <cstdlib>

#include "hw/trace.h"

// Called by libFuzzer after it has taken its own output stream; a target must not define it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* keep = std::getenv("KV_FUZZ_LOG");
    if (!keep || !*keep || *keep == '0') hw::trace::SetGameLogQuiet(true);
    return 0;
}
