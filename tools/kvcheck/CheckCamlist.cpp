// kvcheck camlist: a replay's camera list through the game's reader, one line per entry, or why
// the game refuses it.
#include "Check.h"

#include "Actors/CameraList.h"
#include "Loaders.h"

namespace {

bool CheckCamlist(const std::filesystem::path&, const std::vector<uint8_t>& bytes, kvcheck::Report& report) {
    kvcheck::GameReady();
    CCameraList list;
    const BOOL ok = list.ReadImage(bytes.data(), static_cast<u32>(bytes.size()));
    int index = 0;
    for (const _tagCAMERA_ENTRY* e = list.m_pCameras; e; e = e->pNext, ++index)
        report.Record("entry %d: from frame %llu, %s, target %d, at %g %g %g, looking %g %g %g", index,
                      static_cast<unsigned long long>(e->dwFrameBegin), CCameraList::TypeName(e->type), int(e->iTarget),
                      double(e->vectPosition[0]), double(e->vectPosition[1]), double(e->vectPosition[2]),
                      double(e->matOrientation[2][0]), double(e->matOrientation[2][1]), double(e->matOrientation[2][2]));
    if (!ok) return report.Fail("%s", list.GetReadRefusal());
    return true;
}

kvcheck::Register s_register({"camlist", "a replay's camera list", &CheckCamlist});

} // namespace
