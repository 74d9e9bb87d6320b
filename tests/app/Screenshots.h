// Screenshots of a whole-game run read back: the file `--screenshots DIR --screenshot-every N`
// wrote for a tick (the last one at or before it).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tsc/TscWriter.h"

namespace kvtest {

// A missing or unreadable file fails the test that asked, and gives an empty picture.
inline tsc::Image ShotAt(const std::filesystem::path& dir, int tick, int every) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", tick - tick % every);
    tsc::Image image;
    std::string why;
    EXPECT_TRUE(tsc::ReadPng((dir / name).string(), image, why)) << why;
    return image;
}

} // namespace kvtest
