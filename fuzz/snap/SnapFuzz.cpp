// Arbitrary bytes as a trailer stream through the clip store's load, then every walk playback
// makes over each snapshot it accepted (segments, object records, input records), with no mission
// loaded: what the walks accept must lie inside the snapshot.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Loaders.h"
#include "Mission/Trailer.h"

namespace {

struct Bounds {
    unsigned uLength;
};

void Inside(void* p, unsigned uAt, unsigned uLength) {
    const unsigned uBody = static_cast<Bounds*>(p)->uLength;
    if (uAt > uBody || uLength > uBody - uAt) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CTrailer* s_pTrailer = [] {
        kvcheck::GameReady();
        return new CTrailer;
    }();
    if (!s_pTrailer) return 0;
    // An exact-size copy, so that any read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    CMemoryStream stream;
    stream.Open(bytes.data(), static_cast<unsigned>(bytes.size()));
    if (!s_pTrailer->Load(&stream)) return 0;
    for (int i = 0; i < CTrailer::MAX_SNAPSHOTS; ++i) {
        CTrailerSnapshot& s = s_pTrailer->GetSnapshot(i);
        if (!s.IsValid()) continue;
        Bounds b{s.GetSnapshotData().GetLength()};
        const _tagSNAPSHOT_WALK walk{
            &b, [](void* p, const _tagSNAPSHOT_SEGMENT& r, unsigned uAt) { Inside(p, uAt, 16 + r.uLength); },
            [](void* p, const _tagSNAPSHOT_OBJECT& r, unsigned uAt) { Inside(p, uAt, 16 + r.uDataLength); },
            [](void* p, const _tagSNAPSHOT_INPUT& r, unsigned uAt) { Inside(p, uAt, 16 + r.uLength); }};
        s.Walk(walk);
        s.ContainsObject(1, 1);
        _tagINPUT_STREAM input{};
        if (IInputStream* p = s.CreateTrailerInput(input, 1, 1)) p->Release();
        s.CreateTrailerObjects();
        s.SendSnapshotInformation();
    }
    s_pTrailer->Flush();
    return 0;
}
