// The arena lanes the toy-riding scripts load (data/layouts/RideLaneNN.txt), written onto a card
// folder as the editor's layout files "a-LANENN", as the scripts' headers have a person write them
// with kvlayout --card-file.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Process.h"
#include "layout/LayoutWriter.h"
#include "saves/SaveFileWriter.h"

namespace kvtest {

// Lanes first to last into the card's arena folder; an unreadable description throws, naming its file.
inline void WriteRideLanes(const std::filesystem::path& card, int first, int last) {
    const std::filesystem::path folder = card / "BESLES-12345ARENA";
    std::filesystem::create_directories(folder);
    for (int n = first; n <= last; ++n) {
        const std::string nn = (n < 10 ? "0" : "") + std::to_string(n);
        const std::filesystem::path description = std::filesystem::path(KV_SOURCE_DIR) / "data/layouts" / ("RideLane" + nn + ".txt");
        std::vector<uint8_t> image;
        try {
            image = kvsave::LayoutFile(kvlayout::Write(kvlayout::ParseText(ReadText(description))));
        } catch (const std::exception& e) {
            throw std::runtime_error(description.string() + ": " + e.what());
        }
        std::ofstream(folder / ("a-LANE" + nn), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
}

} // namespace kvtest
