// The mission writer's "npc-car VEHICLE" line: each holds the vehicle's sample-disc model in the
// mission as the next non-player car, written as a version 1 ("GUNV") file, which is how the game
// reads a car held in a mission; a line without one vehicle id in the table is refused by number.
#include <gtest/gtest.h>

#include <string>

#include "mission/DescriptionErrors.h"
#include "mps/MpsText.h"
#include "van/VanModels.h"
#include "van/VanWriter.h"

namespace {

TEST(NpcCarLine, EachLineHoldsTheNextNonPlayerCarAsAVersionOneFile) {
    const mps::Mission m = mps::ParseText("npc-car 43\nnpc-car 0\n");
    ASSERT_EQ(m.npcs.size(), 2u);
    for (auto [i, id] : {std::pair{0, 43}, {1, 0}}) {
        SCOPED_TRACE(id);
        const mps::NPCCar& car = m.npcs[size_t(i)];
        EXPECT_EQ(car.vehicleType, id);
        van::Vehicle expected = van::VehicleFor(id);
        expected.gunv = true;
        EXPECT_EQ(car.image, van::Write(expected));
        ASSERT_GE(car.image.size(), 4u);
        EXPECT_EQ(std::string(car.image.begin(), car.image.begin() + 4), "GUNV");
    }
}

TEST(NpcCarLine, ALineWithoutOneVehicleOfTheTableIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"npc-car\n", "line 1: npc-car VEHICLE"},
        {"npc-car 43 16\n", "line 1: npc-car VEHICLE"},
        {"npc-car -1\n", "line 1: no vehicle id -1"},
        {"npc-car 125\n", "line 1: no vehicle id 125"},
        {"npc-car x\n", "line 1: \"x\" is not a number"},
    };
    kvtest::ExpectDescriptionErrors(cases);
}

} // namespace
