// The sample disc's sound: the block files of data/sound/banks.txt, staged for the archive.
#include <fstream>
#include <iterator>
#include <string>

#include "Contributor.h"
#include "blk/Manifest.h"

namespace {

bool WriteSound(const kvdisc::DiscBuild& build) {
    const std::filesystem::path manifest = build.dataDir / "sound" / "banks.txt";
    std::ifstream in(manifest);
    if (!in) {
        std::fprintf(stderr, "Sound: cannot read %s\n", manifest.string().c_str());
        return false;
    }
    // The extra parentheses round the first iterator keep this line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<kvblk::NamedBlock> blocks;
    std::string why;
    // The whole manifest is parsed before any block is staged, so a parse error here stages no
    // sound at all.
    if (!kvblk::ParseManifest(text, build.dataDir, blocks, why)) {
        std::fprintf(stderr, "Sound: %s: %s\n", manifest.string().c_str(), why.c_str());
        return false;
    }
    // The first block that cannot be staged ends the loop, and the false result makes main stop
    // with exit code 1.
    for (const kvblk::NamedBlock& b : blocks)
        if (!kvdisc::StageFile(build, b.name, kvblk::WriteBlock(b.block), "Sound")) return false;
    return true;
}

kvdisc::Register s_register("Sound", 40, &WriteSound);

} // namespace
