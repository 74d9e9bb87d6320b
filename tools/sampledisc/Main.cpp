// kvmkdisc DATA_DIR DISC_DIR: writes the sample disc the game plays by default.
#include "Contributor.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace kvdisc {
// The list is built on the first call, so a caller running during static initialisation finds it
// ready, whatever order the source files are initialised in.
std::vector<Contributor>& Contributors() {
    static std::vector<Contributor> list;
    return list;
}
} // namespace kvdisc

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvmkdisc DATA_DIR DISC_DIR\n");
        return 2;
    }
    kvdisc::DiscBuild build{argv[1], argv[2], std::filesystem::path(argv[2]).parent_path() / "disc-archive"};
    std::error_code ec;
    std::filesystem::create_directories(build.discDir, ec);
    if (!ec) std::filesystem::create_directories(build.archiveDir, ec);
    if (ec) {
        std::fprintf(stderr, "kvmkdisc: cannot create %s: %s\n", argv[2], ec.message().c_str());
        return 1;
    }
    auto list = kvdisc::Contributors();
    // Lower orders run first: SystemFiles (10) comes before Sound (40). Ties keep their order in
    // the list, which is not fixed across source files, so contributors sharing a number must not
    // need each other's output.
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.order < b.order; });
    for (auto& c : list) {
        if (!c.fn(build)) {
            std::fprintf(stderr, "kvmkdisc: %s failed\n", c.name);
            return 1;
        }
    }
    return 0;
}
