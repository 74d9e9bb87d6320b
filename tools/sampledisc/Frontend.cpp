// The front-end projects of the sample disc: the main menu (its texts from data/frontend) and
// the memory-card check project, each as its ".FEP" with companions, staged for the archive.
#include <fstream>
#include <sstream>
#include <system_error>

#include "Contributor.h"
#include "fep/SampleMenus.h"

namespace {

namespace fs = std::filesystem;

bool Stage(const kvdisc::DiscBuild& build, const kvfep::Files& files) {
    for (const auto& [name, data] : files)
        if (!kvdisc::StageFile(build, name, data, "Frontend")) return false;
    return true;
}

bool WriteFrontend(const kvdisc::DiscBuild& build) {
    std::vector<std::u16string> texts;
    std::ifstream in(build.dataDir / "frontend" / "MAINFE.txt");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        texts.push_back(kvfep::Utf16(line));
    }
    if (texts.empty()) {
        std::fprintf(stderr, "Frontend: no texts in %s\n", (build.dataDir / "frontend" / "MAINFE.txt").string().c_str());
        return false;
    }
    return Stage(build, kvfep::BuildProject(kvfep::MainMenuProject(texts), kvfep::kMainMenuName)) &&
           Stage(build, kvfep::BuildProject(kvfep::CardProject(), kvfep::kCardName));
}

kvdisc::Register s_register("Frontend", 40, &WriteFrontend);

} // namespace
