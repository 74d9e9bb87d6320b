// The first line of the program's log names the disc and card folders of its run.
#pragma once

#include <string>

namespace kvtest {

// The log without its first line, which names the run's own disc and card folders: what two runs
// of one script on other folders must log alike.
inline std::string WithoutStartLine(const std::string& out) {
    if (out.rfind("kestrava: the disc ", 0) != 0) return out;
    const size_t end = out.find('\n');
    return end == std::string::npos ? std::string() : out.substr(end + 1);
}

} // namespace kvtest
