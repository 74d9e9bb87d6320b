// kvcheck trailer FILE: a career trailer file ("sLondon" .. "sMonaco", told apart by their fixed
// sizes) through the career saver's own loader; prints the used length and the stream's header.
#include "Check.h"

#include "Game/SaveFiles.h"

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
    return true;
}

kvcheck::Register s_trailer({"trailer", "career trailer file (\"sLondon\" .. \"sMonaco\")", &CheckTrailer});

} // namespace
