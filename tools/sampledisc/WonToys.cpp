// The won-toy gallery's content on the sample disc: the toy archive "Media\\Props.arc" (25 toys, a
// few small distinct ones repeated) and the car the sample stunt wins, vehicle 1
// ("vehicles\\000\\Model002.van", the vehicle writer's sample car).
#include <cstdio>
#include <exception>

#include "Contributor.h"
#include "toyarc/ToyArcWriter.h"
#include "van/VanWriter.h"

namespace {

bool WriteWonToys(const kvdisc::DiscBuild& build) {
    std::vector<uint8_t> archive;
    std::string error;
    if (!kvtoyarc::WriteToyArchive(kvtoyarc::SampleArchive(), archive, error)) {
        std::fprintf(stderr, "WonToys: Props.arc: %s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> car;
    try {
        car = van::Write(van::SampleCar());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WonToys: Model002.van: %s\n", e.what());
        return false;
    }
    return kvdisc::StageFile(build, "Media\\Props.arc", archive, "WonToys") &&
           kvdisc::WriteFile(build.archiveDir / "vehicles" / "000" / "Model002.van", car, "WonToys");
}

const kvdisc::Register kRegister("WonToys", 46, WriteWonToys);

} // namespace
