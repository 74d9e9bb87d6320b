// A film's mission descriptions (data/missions/CITY/NAME.txt) as the trailer tests read them: the
// text, and the clip each clip-start node names.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace kvtest {

constexpr int kClipStartNode = 34;

inline std::string MissionDescription(const std::string& folder, const std::string& name) {
    std::ifstream in(folder + "/" + name + ".txt");
    EXPECT_TRUE(in) << folder << "/" << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The clip each node of a description names ("prop int pTrailerClip N" after its "node" line).
inline std::map<size_t, int> NamedClips(const std::string& text) {
    std::map<size_t, int> named;
    std::istringstream in(text);
    int node = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("node ", 0) == 0) ++node;
        const std::string prop = "prop int pTrailerClip ";
        if (node >= 0 && line.rfind(prop, 0) == 0) named[static_cast<size_t>(node)] = std::stoi(line.substr(prop.size()));
    }
    return named;
}

} // namespace kvtest
