// kvcheck layout FILE: an arena layout file ("a-" + name) through the arena saver's own checks
// and the arena's verification of the layout; prints the layout's length.
#include "Check.h"
#include "Loaders.h"

namespace kvcheck {
namespace {

bool CheckLayout(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    uint32_t length = 0;
    std::string error;
    if (!LoadLayoutFile(bytes.data(), bytes.size(), length, error)) return report.Fail("%s", error.c_str());
    report.Record("arena layout: %u bytes", length);
    return true;
}

const Register reg({"layout", "arena layout file (\"a-\" + name: size, length, checksum, the arena's verification)", &CheckLayout});

} // namespace
} // namespace kvcheck
