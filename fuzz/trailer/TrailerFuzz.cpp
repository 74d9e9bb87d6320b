// Feeds arbitrary bytes, as each film's trailer file, to the trailer file's loader: what it
// accepts must lie inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Game/SaveFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int film = data[0] % 6;
    // The input is the file's head; the rest of the fixed size is zeros.
    std::vector<uint8_t> buffer(GetTrailerSize(film), 0);
    size_t n = size - 1 < buffer.size() ? size - 1 : buffer.size();
    for (size_t i = 0; i < n; ++i) buffer[i] = data[1 + i];
    if (data[0] >= 6) buffer.resize(n); // some inputs keep their own length
    TrailerFileView view;
    const char* why = nullptr;
    if (TrailerFileParse(film, buffer.data(), buffer.size(), view, &why) != mcOK) {
        if (!why) std::abort();
        return 0;
    }
    if (!view.bEmpty && (view.uUsed < 8 || view.uUsed > buffer.size())) std::abort();
    return 0;
}
