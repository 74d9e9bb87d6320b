// Stunt numbering, timer and clock texts, sphere tests and the other system utilities.
#include "Frontend/FrontendGlobals.h"
#include "hw/trace.h"
#include "System/FontManager.h"
#include "Frontend/UserOptions.h"
#include "Game/LevelList.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "System/System.h"
#include "System/SystemUtilities.h"
#include "hw/clock.h"
#include "physics/PhysicsFixture.h"
#include "sce/libcdvd.h"
#include "sound/SoundProbe.h"
#include "System/Heap/Heap.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs the system utilities against tables of worked cases. Stunt numbering, trailers and movie
// slots go through the global level list and completed movie, clock texts through the drive's
// clock and virtual time, and sounds and sprites through recorders that show what was passed on.
// Because so much of this state is global, the fixture puts the shared parts back before and after
// each test.
struct StuntCase {
    const char* name;
    int level, position; // where the level list names it; -1: no entry of the list does
    // The full number also counts one arena stunt after each film, so it runs ahead of the plain
    // number by the film's index: "stunt 12" in film 2 is 11 and 11 + 2 = 13. The arena stunts
    // fill the gaps at 5, 14 and 23.
    int film, mission, stunt, fullStunt;
};

// No stunt is named 15, so numbers shift after it: "stunt 13" has index 12, but "stunt 16" has 14
// and is the third of its film. A name that belongs to no film gives -2, even where the level list
// has an entry for it, as with "Stunt Arena".
const StuntCase kStunts[] = {
    {"stunt 1", 0, 0, 0, 0, 0, 0},          {"stunt 5", 0, 4, 0, 4, 4, 4},        {"stunt 6", 2, 0, 1, 0, 5, 6},
    {"stunt 8", 4, 0, 1, 2, 7, 8},          {"stunt 12", 8, 0, 2, 3, 11, 13},     {"stunt 13", 10, 0, 3, 0, 12, 15},
    {"stunt 15", -1, 0, -2, 0, 0, 0},       {"stunt 16", 11, 0, 3, 2, 14, 17},    {"stunt 17", 13, 0, 4, 0, 15, 19},
    {"stunt 20", 14, 2, 4, 3, 18, 22},      {"stunt 25", 19, 0, 5, 4, 23, 28},    {"stunt 26", -1, 0, -2, 0, 0, 0},
    {"Arena Stunt 1", 1, 0, 6, 0, 0, 5},    {"Arena Stunt 3", 9, 0, 8, 0, 0, 14}, {"Arena Stunt 5", 15, 0, 10, 0, 0, 23},
    {"Arena Stunt 6", -1, 0, -2, 0, 0, 0},  {"Stunt Arena", 29, 0, -2, 0, 0, 0},  {"None", 0, 5, -2, 0, 0, 0},
};

class UtilitiesTest : public ::testing::Test {
protected:
    // Trailer mode and a completed movie both change which film the system reports, so they are
    // cleared along with the level choice. Assigning an empty value to the seams also drops a hook
    // left by a test.
    void SetUp() override {
        gs_LevelList.EnableTrailerMode(0, 0, nullptr, nullptr);
        gs_LevelList.SetLevel(0);
        gs_LevelList.SetMission(0);
        SetCompletedMovie(INVALID_FILM);
        sysutilseam::Get() = {};
        hw::ResetClock();
        hw::cdvd::Reset();
    }
    void TearDown() override { SetUp(); }
    CSystem& system = *g_pSystem; // the game's one system object
};

TEST_F(UtilitiesTest, StuntNumberingFollowsTheMissionName) {
    for (const StuntCase& c : kStunts) {
        // Names without a film leave this untouched, so the rows with -2 expect the 0 set here.
        int mission = 0;
        EXPECT_EQ(GetFilmAndMissionNumFromName(c.name, mission), c.film) << c.name;
        EXPECT_EQ(mission, c.mission) << c.name;
        // These rows have no place in the level list, so only the lookup by name applies to them.
        if (c.level < 0) continue;
        gs_LevelList.SetLevel(c.level);
        gs_LevelList.SetMission(c.position);
        // Cleared again so that the number from the lookup by name cannot stand in for the one
        // from the level list.
        mission = 0;
        EXPECT_EQ(system.GetFilmAndMissionNum(mission), c.film) << c.name;
        EXPECT_EQ(mission, c.mission) << c.name;
        EXPECT_EQ(system.GetStuntNum(), c.stunt) << c.name;
        EXPECT_EQ(system.GetFullStuntNum(), c.fullStunt) << c.name;
    }
    gs_LevelList.SetMission(0);
    int mission = 7;
    EXPECT_EQ(GetFilmAndMissionNumFromName("Arena Stunt 9", mission), -2);
    EXPECT_EQ(mission, 7) << "an unknown arena stunt leaves the mission alone";
}

TEST_F(UtilitiesTest, TrailersTakeTheCompletedMovieOrTheFilmographyChoice) {
    gs_LevelList.EnableTrailerMode(1, 0, "London.lvl", "London\\stunt1.mps");
    int mission = 0;
    // No movie has been completed yet, so the film comes from the filmography screen.
    EXPECT_EQ(system.GetFilmAndMissionNum(mission), GetFrontendFilmoLevel());
    SetCompletedMovie(SWITZ_FILM);
    EXPECT_EQ(GetCompletedMovieID(), SWITZ_FILM);
    EXPECT_EQ(system.GetFilmAndMissionNum(mission), SWITZ_FILM);
    // The completed film decides, not the London mission given to the trailer: 15 is the full
    // number of "stunt 13", the first stunt of the Swiss film.
    EXPECT_EQ(system.GetFullStuntNum(), 15);
    // Setting an arena film does more than get ignored: it replaces the Swiss film set above with
    // INVALID_FILM.
    SetCompletedMovie(ARENASTUNT2);
    EXPECT_EQ(GetCompletedMovieID(), INVALID_FILM) << "arena films have no movie slots";
}

TEST_F(UtilitiesTest, OnlyTheSixFilmsHaveMovieSlots) {
    // A count of -1 means the film has no slots. The last row, 11, lies just past the fifth arena
    // film, which is number 10.
    const std::pair<int, int> cases[] = {{INVALID_FILM, -1}, {LONDON_FILM, 6}, {LOUISIANA_FILM, 5}, {BANGKOK_FILM, 4},
                                         {SWITZ_FILM, 4},    {EGYPT_FILM, 5},  {MONACO_FILM, 4},    {ARENASTUNT1, -1},
                                         {ARENASTUNT5, -1},  {11, -1}};
    for (auto [film, slots] : cases) {
        EXPECT_EQ(CMission::GetMovieSlotCount(static_cast<eFilms>(film)), slots) << film;
        SetCompletedMovie(static_cast<eFilms>(film));
        EXPECT_EQ(GetCompletedMovieID(), slots == -1 ? INVALID_FILM : film) << film;
    }
}

TEST_F(UtilitiesTest, TimerTextsCapAt99_59_99) {
    // Fifty frames make a second and each frame is two hundredths, except that the last frame of a
    // second shows 99, not 98. The countdown has no minutes and keeps the seconds modulo 100: 3048
    // frames are 60 s and 48 frames, so 1:00.96 or 60.96, while the 100 s of 5049 show as 0.
    // Negative counts read as zero, and 299999 frames is the last value before the cap.
    struct Case { int frames; int minutes, seconds, hundredths, countdown; } cases[] = {
        {-20, 0, 0, 0, 0},       {0, 0, 0, 0, 0},         {1, 0, 0, 2, 0},           {49, 0, 0, 99, 0},
        {50, 0, 1, 0, 1},        {3048, 1, 0, 96, 60},    {5049, 1, 40, 99, 0},      {299999, 99, 59, 99, 99},
        {400000, 99, 59, 99, 99},
    };
    for (const Case& c : cases) {
        // Starting from 1 shows that zero results are really written.
        u8 m = 1, s = 1, h = 1;
        EXPECT_EQ(GetPrettyTimeFromUpdateFrames(&m, &s, &h, c.frames), c.hundredths) << c.frames;
        EXPECT_EQ(std::vector<int>({m, s, h}), std::vector<int>({c.minutes, c.seconds, c.hundredths})) << c.frames;
        EXPECT_EQ(GetPrettyCountdownTimeFromUpdateFrames(&s, &h, c.frames), c.hundredths) << c.frames;
        EXPECT_EQ(s, c.countdown) << c.frames;
    }
}

TEST_F(UtilitiesTest, ClockTextsComeFromTheDriveAndRunWithVirtualTime) {
    // The drive's year counts from 2000, and neither text pads its numbers with zeros.
    struct Case { int y, mo, d, h, mi, s; const char* time; const char* date; } cases[] = {
        {4, 3, 9, 7, 5, 2, "7:5.2", "9 March 2004"},
        {99, 12, 31, 23, 59, 58, "23:59.58", "31 December 2099"},
        {0, 1, 1, 0, 0, 0, "0:0.0", "1 January 2000"},
    };
    for (const Case& c : cases) {
        hw::cdvd::SetClock(c.y, c.mo, c.d, c.h, c.mi, c.s);
        char time[32], date[32];
        GetTimeString(time);
        GetDateString(date);
        EXPECT_STREQ(time, c.time);
        EXPECT_STREQ(date, c.date);
    }
    // One second before midnight, so a single second of virtual time has to carry through minutes,
    // hours and day into 29 February.
    hw::cdvd::SetClock(4, 2, 28, 23, 59, 59);
    while (hw::NowNs() < 1000000000ull) hw::Idle();
    _tagDATE d;
    GetDate(&d);
    EXPECT_EQ(std::vector<int>({d.wDay, d.wMonth, d.wYear}), std::vector<int>({29, 1, 2004})) << "a leap day, month from 0";
}

// The order of the spheres matters for both answers. A small sphere 1 inside sphere 2 does not
// intersect, since its surface never reaches the other (0.5 + 1 < 5), but the reverse case does.
// Containment asks whether distance plus r2 fits in r1, with equality allowed: 1 + 2 = 3.
struct SphereCase { float x1, r1, x2, r2; bool intersects, contains; };
const SphereCase kSpheres[] = {
    {0, 1, 2.5f, 2, true, false},  // surfaces cross
    {0, 1, 5, 2, false, false},    // apart
    {0, 1, 0.5f, 5, false, false}, // sphere 1 wholly inside sphere 2
    {0, 5, 1, 1, true, true},      // sphere 2 wholly inside sphere 1
    {0, 3, 1, 2, true, true},      // inside, touching from within
    {0, 1, 3, 2, true, false},     // touching from outside
};

TEST_F(UtilitiesTest, SphereTests) {
    for (const SphereCase& c : kSpheres) {
        // The centres lie on different axes, but x1 is 0 in each row, so the distance between them
        // is simply x2.
        MAv3 p1(c.x1, 0.0f, 0.0f), p2(0.0f, c.x2, 0.0f);
        EXPECT_EQ(BoxIntersects(p1, c.r1, p2, c.r2), c.intersects) << c.x2 << " " << c.r2;
        EXPECT_EQ(BoxContains(p1, c.r1, p2, c.r2), c.contains) << c.x2 << " " << c.r2;
    }
}

TEST_F(UtilitiesTest, SphereTestsOnPhysicsObjectsUseWhereTheObjectsAre) {
    // Each pair sits away from the origin, so a test that read anything but the bodies' positions
    // would give other answers.
    const MAv3 offset(40.0f, -3.0f, 12.0f);
    // Bodies stay in the world from row to row, so it needs room for two per row.
    phtest::Engine world(2 * static_cast<int>(std::size(kSpheres)), 0);
    // The model's radius matches none in the table, so the answers have to come from the radii
    // passed in.
    PHcollisionModel* model = world.Sphere(0.25f);
    for (const SphereCase& c : kSpheres) {
        const MAv3 p1(c.x1, 0.0f, 0.0f), p2(0.0f, c.x2, 0.0f);
        // These coordinates add without rounding, so the rows where spheres just touch still touch
        // after the shift.
        PHobject* o1 = world.Body(model, offset + p1);
        PHobject* o2 = world.Body(model, offset + p2);
        ASSERT_TRUE(o1 && o2);
        EXPECT_EQ(BoxIntersects(o1, c.r1, o2, c.r2), c.intersects) << c.x2 << " " << c.r2;
        EXPECT_EQ(BoxContains(o1, c.r1, o2, c.r2), c.contains) << c.x2 << " " << c.r2;
        // Arguments in the other order ask about the other sphere.
        EXPECT_EQ(BoxContains(o2, c.r2, o1, c.r1), BoxContains(p2, c.r2, p1, c.r1));
    }
}

TEST_F(UtilitiesTest, RenderScaleSwapsYAndZ) {
    // The first three rows have lengths 2, 3 and 4. The second row's length comes out as the z
    // scale and the third's as y, giving 2, 4, 3, and each row is left at unit length.
    MAm4 m(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 7, 8, 9, 1);
    MAv3 scale;
    ExtractRenderScaleFromTransform(m, scale);
    EXPECT_EQ(std::vector<float>({scale[0], scale[1], scale[2]}), std::vector<float>({2, 4, 3}));
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(MAv3(m[i]).length(), 1.0f) << i;
    EXPECT_EQ(m[3][0], 7.0f) << "the translation is left alone";
}

// The sprite hook captures nothing, so it needs a list it can reach without an object. The list
// outlives a test, which is why its user clears it first.
struct Recorded {
    static inline std::vector<std::string> calls;
};

// A menu sound is a one-shot of the front end's bank that pausing leaves alone, at the player's
// effects volume (the driver keeps its square root, as a level of 16,383 at full volume).
TEST_F(UtilitiesTest, PlaySoundIsAnUnpausableOneShotAtTheEffectsVolume) {
    if (!heap) HeapInit();
    kvtest::SoundProbe probe;
    const FE_USER_OPTIONS saved = userOptions;
    userOptions.m_fEffectsVolume = 0.25f;
    PlaySound(12);
    kvtest::SoundProbe::Flush();
    const auto reg = kvtest::SoundProbe::Sent(hw::sound::kReg);
    const auto flags = kvtest::SoundProbe::Sent(hw::sound::kFlags);
    const auto levels = kvtest::SoundProbe::Sent(hw::sound::kVolStereo);
    const auto play = kvtest::SoundProbe::Sent(hw::sound::kPlay);
    ASSERT_EQ(reg.size(), 1u);
    ASSERT_EQ(flags.size(), 1u);
    ASSERT_FALSE(levels.empty());
    ASSERT_EQ(play.size(), 1u);
    // The id is whatever the driver registered; the later commands must carry the same one.
    const int id = reg[0].args[0];
    EXPECT_EQ(flags[0].args, (std::vector<int32_t>{id, 0x10000}));
    // The square root of 0.25 is 0.5, and half of 16,383 is 8191.5, cut to 8191 on both sides.
    EXPECT_EQ(levels[0].args, (std::vector<int32_t>{id, 8191, 8191}));
    EXPECT_EQ(play[0].args, (std::vector<int32_t>{id, 0, 12}));
    userOptions = saved;
}

TEST_F(UtilitiesTest, SeamedServicesGetTheGamesArguments) {
    Recorded::calls.clear();
    auto& seams = sysutilseam::Get();
    seams.pfnAddSprite = [](int x0, int y0, int x1, int y1, int c, Material*) {
        Recorded::calls.push_back("sprite " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
                                  std::to_string(y1) + " " + std::to_string(c));
    };
    // The version string is measured and drawn with the debug font (glyph table only: no
    // overlay group is loaded, so nothing reaches the renderer).
    g_FontManager.Initialize();
    hw::trace::Enable(true);
    hw::trace::Clear();
    DrawVersionString();
    // Taken before the sprites are drawn, so the text comes first in the combined list.
    for (const std::string& t : hw::trace::Take()) Recorded::calls.push_back(t);
    hw::trace::Enable(false);
    const int versionWidth = CalcStringSize("Kestrava A2.3").x;
    EXPECT_GT(versionWidth, 50);
    // Any non-null address will do as a material here, because the hook never looks at it.
    DrawSprite(10, 20, 30, 40, reinterpret_cast<Material*>(&seams));
    DrawSprite(10, 20, 30, 40, nullptr);
    // The text is placed so that it ends at x 512. DrawSprite takes a size but passes on corners:
    // 10 + 30 = 40 and 20 + 40 = 60. The call with a null material adds no entry.
    EXPECT_EQ(Recorded::calls, (std::vector<std::string>{"DrawText " + std::to_string(512 - versionWidth) + ",480 Kestrava A2.3",
                                                         "sprite 10 20 40 60 127"}));
}

TEST_F(UtilitiesTest, GameTimeAndScratchPadRecord) {
    CBase::ResetGameFrame();
    // 75 frames at 50 a second are the 1.5 s expected below.
    for (int i = 0; i < 75; ++i) CBase::IncreaseGameFrame();
    EXPECT_FLOAT_EQ(GetGameTime(), 1.5f);
    EXPECT_EQ(GetInitialFrameMargin(), 50);
    __DebugLockScratchPad(42, "physics");
    EXPECT_EQ(g_ScratchPadLock.iLine, 42);
    EXPECT_TRUE(g_ScratchPadLock.bLocked);
    __DebugReleaseScratchPad();
    EXPECT_FALSE(g_ScratchPadLock.bLocked);
    // The frame count is static and SetUp does not touch it, so it is put back here for later
    // tests.
    CBase::ResetGameFrame();
}

} // namespace
