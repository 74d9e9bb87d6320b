// Feeds arbitrary bytes, as each film's trailer file, to the trailer file's loader: what it
// accepts must lie inside the file. An accepted trailer goes on into the clip store's load and
// every walk playback makes over each clip it keeps (the mission's state, the objects' records,
// the input records), with no mission loaded, so no key finds an object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Game/SaveFiles.h"
#include "Loaders.h"
#include "Mission/Trailer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static CTrailer* s_pTrailer = [] {
        kvcheck::GameReady();
        return new CTrailer;
    }();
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
    if (view.bEmpty || !s_pTrailer) return 0;
    // An exact-size copy of the stream, so that a read past its end is caught.
    std::vector<uint8_t> stream(view.pData, view.pData + (view.uUsed - TRAILER_HEADER_SIZE));
    CMemoryStream mem;
    mem.Open(stream.data(), static_cast<unsigned>(stream.size()));
    if (!s_pTrailer->Load(&mem)) return 0;
    for (int i = 0; i < CTrailer::MAX_SNAPSHOTS; ++i) {
        if (!s_pTrailer->GetSnapshot(i).IsValid()) continue;
        s_pTrailer->SelectSnapshot(i);
        s_pTrailer->CreateTrailerObjects();
        s_pTrailer->SendSnapshotData();
        s_pTrailer->SnapshotContainsObject(1, 1);
        _tagINPUT_STREAM input{};
        if (IInputStream* p = s_pTrailer->CreateTrailerInput(input, 1, 1)) p->Release();
    }
    s_pTrailer->Flush();
    return 0;
}
