// The sample disc's vehicles: the sample stunt's car (id 0, "vehicles\\000\\Model001.van"), the
// arena's fallback model ("vehicles\\000\\Model000.van"), the prize cars the career's stunts on
// the disc win and the cars its promotions win, each written as its kind of vehicle
// (tools/lib/van/VanModels.h): saloons with a cabin and, where the game seats one, a passenger,
// the motorcycle with its sidecar, the snowmobile, the tuk-tuk, the monster truck, the ice car.
#include <cstdio>
#include <map>
#include <string>

#include "Contributor.h"
#include "van/VanModels.h"
#include "van/VanWriter.h"

namespace {

// The vehicle ids whose files the disc holds.
constexpr int kSampleCar = 0, kArenaFallback = 124;
// The prize cars the career's stunts on the disc win, shown in the won-toy gallery as a career
// wins each of them (without its car a career stops at the gallery): London 2 to 5, arena show 1,
// Louisiana 6 to 8, arena show 2, Bangkok 9 to 12, Switzerland 13, 14 and 16, Egypt 17 to 20,
// arena shows 3 to 5, Monaco 21 to 25.
constexpr int kPrizeCars[] = {31, 35, 2, 10, 26, 5, 3, 27, 43, 6, 7, 8, 58, 9, 70, 11, 12, 30, 13, 14, 61, 28, 74, 15, 16, 17, 18, 19};
// The cars a promotion wins (Professional, then each rank after it, the last one Monaco's), which
// the gallery shows after the stunt whose pay crosses the rank's earnings.
constexpr int kPromotionCars[] = {21, 4, 23, 29, 25, 77};

bool WriteVehicle(const kvdisc::DiscBuild& build, int id, const std::string& path)
{
    std::vector<uint8_t> file;
    try {
        file = van::Write(van::VehicleFor(id));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Vehicles: vehicle %d (%s): %s\n", id, path.c_str(), e.what());
        return false;
    }
    return kvdisc::WriteFile(build.archiveDir / path, file, "Vehicles");
}

bool WriteVehicles(const kvdisc::DiscBuild& build)
{
    std::map<std::string, int> files;
    files[van::VehicleFilePath(kSampleCar)] = kSampleCar;
    files[van::VehicleFilePath(kArenaFallback)] = kArenaFallback;
    for (int id : kPrizeCars)
        files[van::VehicleFilePath(id)] = id;
    for (int id : kPromotionCars)
        files[van::VehicleFilePath(id)] = id;
    for (const auto& [path, id] : files)
        if (!WriteVehicle(build, id, path))
            return false;
    return true;
}

const kvdisc::Register kRegister("Vehicles", 45, WriteVehicles);

} // namespace
