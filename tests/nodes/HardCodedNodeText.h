// The mission text of a hard-coded node, written alike by its tests on the bench and on the real
// car; kept here once, as a unity build compiles those tests as one file.
#pragma once

#include <string>

namespace kvtest {

inline std::string Hcn(int type, int flags = 0, const std::string& extra = "") {
    return "node class=39 key=2," + std::to_string(type) + "\nprop enum pType " + std::to_string(type) +
           "\nprop int pFlags " + std::to_string(flags) + "\n" + extra;
}

} // namespace kvtest
