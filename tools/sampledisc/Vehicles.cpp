// The sample disc's vehicles: the sample stunt's car (id 0, "vehicles\\000\\Model001.van"), the
// arena's fallback model ("vehicles\\000\\Model000.van"), the prize cars the career's stunts on
// the disc win and the cars its promotions win, all the vehicle writer's sample car.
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
    // The prize cars the career's stunts on the disc win, shown in the won-toy gallery as a career
    // wins each of them (without its car a career stops at the gallery).
    static const char* const kPrizeCars[] = {
        "090/Model117.van", "000/Model007.van", "000/Model003.van", "030/Model048.van", // London 2 to 5 (31, 35, 2, 10)
        "090/Model098.van",                                                           // arena show 1 (26)
        "000/Model016.van", "000/Model014.van", "090/Model100.van",                   // Louisiana 6 to 8 (5, 3, 27)
        "000/Model018.van",                                                           // arena show 2 (43)
        "030/Model030.van", "030/Model031.van", "030/Model032.van", "030/Model036.van", // Bangkok 9 to 12 (6, 7, 8, 58)
        "030/Model047.van", "030/Model050.van", "030/Model049.van",                   // Switzerland 13, 14, 16 (9, 70, 11)
        "030/Model052.van", "090/Model116.van", "030/Model053.van", "030/Model054.van", // Egypt 17 to 20 (12, 30, 13, 14)
        "030/Model039.van", "090/Model101.van", "030/Model057.van",                   // arena shows 3 to 5 (61, 28, 74)
        "060/Model060.van", "060/Model061.van", "060/Model062.van", "060/Model063.van", // Monaco 21 to 24 (15, 16, 17, 18)
        "060/Model064.van",                                                           // Monaco 25 (19)
    };
    // The cars a promotion wins (Professional, then each rank after it, the last one Monaco's), which
    // the gallery shows after the stunt whose pay crosses the rank's earnings.
    static const char* const kPromotionCars[] = {
        "060/Model088.van", "000/Model015.van", "090/Model090.van", // (21, 4, 23)
        "090/Model115.van", "090/Model092.van", "060/Model065.van", // (29, 25, 77)
    };
    for (const char* path : kPromotionCars) {
        if (!kvdisc::WriteFile(build.archiveDir / "vehicles" / path, file, "Vehicles")) return false;
    }
    for (const char* path : kPrizeCars) {
        if (!kvdisc::WriteFile(build.archiveDir / "vehicles" / path, file, "Vehicles")) return false;
    }
    return true;
}

const kvdisc::Register kRegister("Vehicles", 45, WriteVehicles);

} // namespace
