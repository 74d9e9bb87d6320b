// The census's kind of a car: the van and police models by their model whoever drives them, the
// other non-player cars as mission cars, the player's models the game tells apart by their kind.
#include "vehicles/CarDriveFixture.h"

#include "Actors/Vehicle.h"
#include "Actors/VehicleManager.h"

#include <string>

namespace {

class CensusVehicleKind : public kvtest::CanonicalCarOnPlain {};

TEST_F(CensusVehicleKind, VansAndPoliceCarsAreNamedByTheirModelWhoeverDrivesThem) {
    const VEHICLE_ID kept = car->vid;
    const auto kindOf = [&](u32 vid) {
        car->vid = static_cast<VEHICLE_ID>(vid);
        return std::string(VehicleCensusKind(*car));
    };
    const std::string saloon = kindOf(0);
    const struct {
        u32 vid;
        std::string want;
    } cases[] = {
        {35, "van"},
        {36 | VEHICLE_NPC_BIT, "van"},
        {46, "van"},
        {57 | VEHICLE_NPC_BIT, "van"},
        {43, "police-car"},
        {43 | VEHICLE_NPC_BIT, "police-car"},
        {98 | VEHICLE_NPC_BIT, "police-car"},
        {116, "open-door-van"},
        {110, saloon},                         // the wrecked van is a wreck, not a van
        {34 | VEHICLE_NPC_BIT, "mission-car"}, // beside the vans, not one of them
        {42 | VEHICLE_NPC_BIT, "mission-car"}, // beside the police car
        {13, "sidecar-motorcycle"},
        {9, "snowmobile"},
    };
    for (const auto& c : cases) EXPECT_EQ(kindOf(c.vid), c.want) << "vehicle " << c.vid;
    car->vid = kept;
}

} // namespace
