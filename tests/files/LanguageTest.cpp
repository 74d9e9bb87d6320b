// Built-in texts and the console's language setting.
#include "System/language/Language.h"
#include "System/language/LocalText.h"
#include "sce/libscf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Pins built-in texts to their ids and the console's language setting to a game language. The
// first test reads through lgGetText, which has to cope with ids outside the table, then walks
// szLocalText directly. The second puts each setting in place before it builds a CLanguage; that
// setting is global, so it is reset at the end.
TEST(LocalText, TextsByIdAndEmptyOrOutOfRangeIdsGiveEmptyText) {
    struct Case { int id; const char* text; } cases[] = {
        {T_EMPTY, ""},
        {T_Safe_Stealin, "Safe Stealin'"},
        {T_Tame_The_Train, "Tame The Train"},
        {T_Sink_The_UBoat, "Sink The U-Boat"},
        {T_You_Have_Been_Promoted_To, "You Have Been Promoted To"},
        {T_THE_VEHICLE_IS_TOTALLED, "THE VEHICLE IS TOTALLED!"},
        {T_least, "least"},
        {T_KB_of_free_space, "KB of free space."},
        {T_Toy_Is_Locked_Progress_further_in_the_game_to_unlock, "Toy is Locked : Progress further in the game to unlock"},
        {T_Incorrect_memory_card1, "Incorrect "},
        {T_Select_file_to_overwrite3, ""},
        {T_The_memory_card_is_unformatted6, ""},
        {T__FINAL, ""},
        {-1, ""},
        {100000, ""},
    };
    for (const Case& c : cases) {
        const char* t = lgGetText(static_cast<ELocalTextId>(c.id));
        ASSERT_NE(t, nullptr) << c.id;
        EXPECT_STREQ(t, c.text) << c.id;
    }
    // Counts the entries whose first character is the terminator. The loop stops before T__FINAL,
    // so the empty text lgGetText gives for that id is not among the 23.
    int empty = 0;
    for (int id = 0; id < T__FINAL; ++id) {
        ASSERT_NE(szLocalText[id], nullptr) << id;
        empty += szLocalText[id][0] == 0;
    }
    EXPECT_EQ(empty, 23) << "id 0 and the unused lines of the card prompts";
}

TEST(Language, EveryConsoleSettingMapsToALanguage) {
    struct Case { int setting; ELanguage language; } cases[] = {
        {SCE_JAPANESE_LANGUAGE, eENGLISH}, {SCE_ENGLISH_LANGUAGE, eENGLISH}, {SCE_FRENCH_LANGUAGE, eFRENCH},
        {SCE_SPANISH_LANGUAGE, eSPANISH},  {SCE_GERMAN_LANGUAGE, eGERMAN},   {SCE_ITALIAN_LANGUAGE, eITALIAN},
        {SCE_DUTCH_LANGUAGE, eENGLISH},    {SCE_PORTUGUESE_LANGUAGE, eENGLISH}, {99, eENGLISH},
    };
    for (const Case& c : cases) {
        hw::scf::SetLanguage(c.setting);
        CLanguage language;
        EXPECT_EQ(language.GetDefaultLanguage(), c.language) << c.setting;
        EXPECT_EQ(language.GetLanguage(), c.language) << c.setting;
        // A later choice must leave the default alone. In the German row both values are eGERMAN,
        // so it is the other rows that tell them apart.
        language.SetLanguage(eGERMAN);
        EXPECT_EQ(language.GetDefaultLanguage(), c.language);
        EXPECT_EQ(language.GetLanguage(), eGERMAN);
    }
    hw::scf::Reset();
    EXPECT_EQ(g_Language.GetDefaultLanguage(), eENGLISH) << "made before main from the default setting";
}

} // namespace
