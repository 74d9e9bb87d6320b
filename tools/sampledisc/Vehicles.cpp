// The sample disc's vehicles: the sample stunt's car (id 0, "vehicles\\000\\Model001.van"), the
// arena's fallback model ("vehicles\\000\\Model000.van") and the prize cars the career's stunts on
// the disc win, all the vehicle writer's sample car.
#include <fstream>
#include <system_error>

#include "Contributor.h"
#include "van/VanWriter.h"

namespace {

namespace fs = std::filesystem;

bool WriteVehicles(const kvdisc::DiscBuild& build)
{
    std::vector<uint8_t> file;
    try {
        file = van::Write(van::SampleCar());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Vehicles: %s\n", e.what());
        return false;
    }
    for (const char* name : {"Model001.van", "Model000.van"}) {
        if (!kvdisc::WriteFile(build.archiveDir / "vehicles" / "000" / name, file, "Vehicles")) return false;
    }
    // The first arena show's prize car (vehicle 26), which the won-toy gallery shows when a career wins the show.
    if (!kvdisc::WriteFile(build.archiveDir / "vehicles" / "090" / "Model098.van", file, "Vehicles")) return false;
    // London's prize cars for stunts 2 to 5 (vehicles 31, 35, 2 and 10), shown in the gallery as a
    // career wins each of them.
    for (const char* path : {"090/Model117.van", "000/Model007.van", "000/Model003.van", "030/Model048.van"}) {
        if (!kvdisc::WriteFile(build.archiveDir / "vehicles" / path, file, "Vehicles")) return false;
    }
    // Louisiana's prize cars for stunts 6 to 8 and the second arena show's (vehicles 5, 3, 27 and 43):
    // without them a career that wins Louisiana's first stunt stops at the gallery for want of the car.
    for (const char* path : {"000/Model016.van", "000/Model014.van", "090/Model100.van", "000/Model018.van"}) {
        if (!kvdisc::WriteFile(build.archiveDir / "vehicles" / path, file, "Vehicles")) return false;
    }
    // Bangkok's prize cars for stunts 9 to 12 (vehicles 6, 7, 8 and 58).
    for (const char* path : {"030/Model030.van", "030/Model031.van", "030/Model032.van", "030/Model036.van"}) {
        if (!kvdisc::WriteFile(build.archiveDir / "vehicles" / path, file, "Vehicles")) return false;
    }
    return true;
}

const kvdisc::Register kRegister("Vehicles", 45, WriteVehicles);

} // namespace
