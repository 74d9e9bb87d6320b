// Arbitrary block files through kvcheck::LoadBlk: the bank loader's offset table, every bank's
// extraction against the formats' limits, and the user data's records as CVFDecoder reads them.
#include <string>
#include <vector>

#include "BlkLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20)) return 0;
    std::vector<kvcheck::BlkBank> banks;
    std::string error;
    kvcheck::LoadBlk(data, size, banks, error);
    return 0;
}
