// The mission writer's character lines: a character's instance (class 8, placed and turned, its
// seven property records) and the mission's skin bank of the characters' figures, which the
// game's own bank reader resolves and finds each skin in by its number; and the lines it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Animation/Skin.h"
#include "System/Heap/Heap.h"
#include "mission/DescriptionErrors.h"
#include "mps/MpsCharacters.h"
#include "mps/MpsText.h"

namespace {

TEST(CharacterLines, ACharacterIsPlacedTurnedAndGivenItsSevenProperties)
{
    const mps::Mission m = mps::ParseText("instance class=9\n"
                                          "charpath 0,0,0 4,0,0\n"
                                          "character 37 1,2,3 yaw=90 path=0 walk=0.8 twitch=2 turn=1.5 flags=6\n"
                                          "character 32 5,0,5 action=2 key=8,77\n"
                                          "character-skins 37 32\n");
    ASSERT_EQ(m.instances.size(), 3u);
    const mps::Instance& walker = m.instances[1];
    EXPECT_EQ(walker.classId, mps::kClassCharacter);
    EXPECT_EQ(walker.key, (std::array<uint32_t, 2>{8, 1}));
    EXPECT_TRUE(walker.creation.empty());
    // Turned 90 degrees about up: its forward axis (row 2) is +x; placed at (1, 2, 3).
    EXPECT_NEAR(walker.matrix[8], 1.0f, 1e-6f);
    EXPECT_NEAR(walker.matrix[10], 0.0f, 1e-6f);
    EXPECT_EQ((std::array<float, 3>{walker.matrix[12], walker.matrix[13], walker.matrix[14]}), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(m.instances[2].key, (std::array<uint32_t, 2>{8, 77}));
    // The property block: a count of seven, then the records.
    int32_t count = 0;
    ASSERT_GE(walker.properties.size(), 4u);
    std::memcpy(&count, walker.properties.data(), 4);
    EXPECT_EQ(count, 7);

    // The skin bank: the game's reader resolves it and finds each skin by its number.
    HeapInit();
    ASSERT_FALSE(m.skins.empty());
    void* file = HeapAllocate(static_cast<unsigned>(m.skins.size()), 16);
    ASSERT_NE(file, nullptr);
    std::memcpy(file, m.skins.data(), m.skins.size());
    a_ASSkinBank bank{};
    ASSERT_NE(asResolveSkinPointers(&bank, file, static_cast<unsigned>(m.skins.size())), nullptr) << asSkinBankLastError();
    ASSERT_EQ(bank.skinCount, 2u);
    EXPECT_EQ(bank.entries[0].old_index, 37u);
    EXPECT_EQ(bank.entries[1].old_index, 32u);
}

TEST(CharacterLines, LinesThatDescribeNoCharacterAreRefusedByTheirLine)
{
    std::string tooMany = "character-skins";
    for (int s = 0; s < 25; ++s) tooMany += " " + std::to_string(s);
    tooMany += "\n";
    const std::pair<const char*, const char*> errors[] = {
        {"character 28\n", "line 1: character SKIN X,Y,Z [yaw=DEG] [action=N] [path=INSTANCE] [walk=F] [twitch=F] [turn=F] [flags=N] [key=A,B]"},
        {"character 28 1,2\n", "line 1: a position is X,Y,Z"},
        {"character 28 0,0,0 speed=2\n", "line 1: unknown character field speed"},
        {"character 28 0,0,0 walk\n", "line 1: expected key=value, found \"walk\""},
        {"character 28 0,0,0 path=0\n", "line 1: a character's path is a character path instance (class 9) before it"},
        {"instance class=10\ncharacter 28 0,0,0 path=0\n", "line 2: a character's path is a character path instance (class 9) before it"},
        {"character-skins 49\n", "line 1: skin 49 is not one of the game's 49"},
        {"character-skins\n", "line 1: a skin bank holds 1 to 24 skins"},
        {tooMany.c_str(), "line 1: a skin bank holds 1 to 24 skins"},
    };
    kvtest::ExpectDescriptionErrors(errors);
}

} // namespace
