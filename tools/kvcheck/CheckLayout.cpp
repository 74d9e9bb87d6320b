// kvcheck layout FILE: an arena layout, either a card's layout file ("a-" + name, through the
// arena saver's own checks) or a bare layout image ("JRAL"), through the layout pack's own
// loading and verification; lists the layout's toy groups.
#include <cstring>

#include "Check.h"
#include "Loaders.h"
#include "Game/Arena/ArenaLayoutPack.h"
#include "layout/LayoutWriter.h"

namespace kvcheck {
namespace {

bool CheckLayout(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    uint32_t length = 0;
    std::string error;
    const bool bare = bytes.size() >= 4 && std::memcmp(bytes.data(), "JRAL", 4) == 0;
    if (bare) {
        length = static_cast<uint32_t>(bytes.size());
        if (bytes.size() > CArenaLayoutPack::MaxSize() ||
            !g_pArenaLayoutPack->LoadGeneralBuffer(bytes.data(), static_cast<unsigned>(bytes.size())))
            return report.Fail("the arena refuses the layout image (%zu bytes)", bytes.size());
    } else if (!LoadLayoutFile(bytes.data(), bytes.size(), length, error)) {
        return report.Fail("%s", error.c_str());
    }
    const u8* image = g_pArenaLayoutPack->getBufferStart(CArenaLayoutPack::EBuffer_General);
    const unsigned n = saLayoutGroupCount(image);
    report.Record("arena layout: %u bytes, %u toy groups", length, n);
    for (unsigned i = 0; i < n; ++i) {
        const SArenaLayoutRecord r = saLayoutRecord(image, i);
        report.Record("  %2u %-24s at %.3f %.3f %.3f heading %.4f", i, kvlayout::GroupName(r.type).c_str(), r.x, r.y,
                      r.z, r.orientY);
    }
    return true;
}

const Register reg({"layout", "arena layout: a card's layout file (\"a-\" + name) or a bare \"JRAL\" image (size, checksum, the arena's verification, its toy groups)", &CheckLayout});

} // namespace
} // namespace kvcheck
