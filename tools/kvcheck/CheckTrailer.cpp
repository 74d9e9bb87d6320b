// kvcheck trailer FILE: a career trailer file ("sLondon" .. "sMonaco", told apart by their fixed
// sizes) through the career saver's own loader, then its trailer stream through the clip store's
// load: the used length and clip count, then a line per clip.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Game/SaveFiles.h"
#include "Mission/Trailer.h"
#include "System/Heap/Heap.h"

namespace {

bool CheckTrailer(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    int film = -1;
    for (int f = 0; f <= MONACO_FILM; ++f)
        if (GetTrailerSize(f) == bytes.size()) film = f;
    if (film < 0) return report.Fail("size %zu is no film's trailer file", bytes.size());
    TrailerFileView view;
    const char* why = "";
    if (TrailerFileParse(film, bytes.data(), bytes.size(), view, &why) != mcOK) return report.Fail("%s", why);
    if (view.bEmpty) {
        report.Record("%s: no trailer yet (\"iiii\")", GetTrailerName(film));
        return true;
    }
    report.Record("%s: %u bytes used of %u, %u clips (the film has %d slots)", GetTrailerName(film), view.uUsed,
                  GetTrailerSize(film), view.uClipCount, GetMovieSlotCount(static_cast<eFilms>(film)));
    kvcheck::GameReady();
    const unsigned uLength = view.uUsed - TRAILER_HEADER_SIZE;
    void* copy = HeapAllocate(uLength + 4);
    CTrailer* pTrailer = new CTrailer;
    bool ok = copy && pTrailer;
    if (!ok) {
        report.Fail("the trailer does not fit in the game heap");
    } else {
        std::memcpy(copy, view.pData, uLength);
        CMemoryStream stream;
        stream.Open(copy, uLength);
        ok = pTrailer->Load(&stream);
        if (!ok) report.Fail("the clip store refuses the trailer stream");
        for (int i = 0; ok && i < CTrailer::MAX_SNAPSHOTS; ++i) {
            CTrailerSnapshot& s = pTrailer->GetSnapshot(i);
            if (s.IsValid()) report.Record("clip %d: %u bytes", s.GetTrailerClipID(), s.GetWriteLength());
        }
    }
    delete pTrailer;
    if (copy) HeapFree(copy);
    return ok;
}

kvcheck::Register s_trailer({"trailer", "career trailer file (\"sLondon\" .. \"sMonaco\")", &CheckTrailer});

} // namespace
