// The sample arena layout (data/layouts/Sample.txt), which a new arena plays until the editor
// places toys: "stunts\\Arena\\Sample.lay" in the archive.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Contributor.h"
#include "layout/LayoutWriter.h"

namespace {

bool WriteSampleLayout(const kvdisc::DiscBuild& build) {
    const std::filesystem::path source = build.dataDir / "layouts" / "Sample.txt";
    std::ifstream in(source);
    if (!in) {
        std::fprintf(stderr, "Layout: cannot read %s\n", source.string().c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        const kvlayout::LayoutDesc desc = kvlayout::ParseText(text.str());
        return kvdisc::StageFile(build, "stunts\\Arena\\Sample.lay", kvlayout::Write(desc), "Layout");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Layout: %s: %s\n", source.string().c_str(), e.what());
        return false;
    }
}

kvdisc::Register s_register("Layout", 60, &WriteSampleLayout);

} // namespace
