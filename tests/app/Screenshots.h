// Screenshots of a whole-game run read back: the file `--screenshots DIR --screenshot-every N`
// wrote for a tick (the last one at or before it).
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tsc/TscWriter.h"

namespace kvtest {

// A missing or unreadable file ends the test that asked, with the file's name and the reason:
// the exception stops it before any check reads the pixels of a picture it does not have.
inline tsc::Image ShotAt(const std::filesystem::path& dir, int tick, int every) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", tick - tick % every);
    const std::filesystem::path file = dir / name;
    tsc::Image image;
    std::string why;
    if (!tsc::ReadPng(file.string(), image, why) || image.pixels.empty())
        throw std::runtime_error("the screenshot of tick " + std::to_string(tick) + " cannot be read: " +
                                 (why.empty() ? file.string() + ": no pixels" : why));
    return image;
}

} // namespace kvtest
