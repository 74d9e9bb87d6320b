// The sample disc's vehicles: the sample stunt's car (id 0, "vehicles\\000\\Model001.van"), the
// arena's fallback model ("vehicles\\000\\Model000.van"), the prize cars the career's stunts on
// the disc win and the cars its promotions win, each written as its kind of vehicle
// (tools/lib/van/VanModels.h): saloons with a cabin and, where the game seats one, a passenger,
// the motorcycle with its sidecar, the snowmobile, the tuk-tuk, the monster truck, the ice car;
// vehicle 19's roof can come off.
#include <cstdio>
#include <map>
#include <string>

#include "Contributor.h"
#include "van/VanModels.h"
#include "van/VanWriter.h"

namespace {

constexpr int kPanelRoof = 3;
// The Monaco saloon whose roof the stunt-23 ejection tears off and flings up: a roof with a
// collision box of its own, so that it can leave the car as a loose body. Its flags stay 0, so no
// knock breaks it off.
constexpr int kRoofOffSaloon = 19;

void LetTheRoofComeOff(van::Vehicle& v)
{
    for (van::Part& p : v.root.children)
        if (p.type == 1 && p.subType == kPanelRoof)
            p.panel.collision = true;
}

bool WriteVehicle(const kvdisc::DiscBuild& build, int id, const std::string& path)
{
    std::vector<uint8_t> file;
    try {
        van::Vehicle v = van::VehicleFor(id);
        if (id == kRoofOffSaloon)
            LetTheRoofComeOff(v);
        file = van::Write(v);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Vehicles: vehicle %d (%s): %s\n", id, path.c_str(), e.what());
        return false;
    }
    return kvdisc::WriteFile(build.archiveDir / path, file, "Vehicles");
}

// The missions' AI-driven vehicles that no prize or promotion brings to the disc: the open-door
// van (116) of London's parking stunt.
constexpr int kMissionVehicles[] = {116};

bool WriteVehicles(const kvdisc::DiscBuild& build)
{
    std::map<std::string, int> files;
    for (int id : van::SampleDiscVehicles())
        files[van::VehicleFilePath(id)] = id;
    for (int id : kMissionVehicles)
        files[van::VehicleFilePath(id)] = id;
    for (const auto& [path, id] : files)
        if (!WriteVehicle(build, id, path))
            return false;
    return true;
}

const kvdisc::Register kRegister("Vehicles", 45, WriteVehicles);

} // namespace
