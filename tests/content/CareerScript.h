// The composed whole-career pad script, data/scripts/Career.txt, and its own notes.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kvtest {

// How long to play the script and the stunts it plays, in order.
struct CareerScript {
    std::string path;
    int frames = 0;
    std::vector<std::string> stunts; // "London/stunt1.mps"
};

inline CareerScript ReadCareerScript() {
    CareerScript script;
    script.path = std::string(KV_SOURCE_DIR) + "/data/scripts/Career.txt";
    std::ifstream in(script.path);
    EXPECT_TRUE(in) << script.path;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# frames: ", 0) == 0) script.frames = std::stoi(line.substr(10));
        if (line.rfind("# stunt: ", 0) == 0) script.stunts.push_back(line.substr(9));
    }
    return script;
}

} // namespace kvtest
