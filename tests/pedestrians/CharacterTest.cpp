// Characters on a scripted world: what their properties make of them, the events each state
// reacts to, explosions, the ground probe and the wall probe, the spreading of their work over
// frames, walking a path, dodging a car from jump to standing again, and their snapshots.
#include "PedestrianFixture.h"

#include "System/MemoryStream.h"
#include "System/Serialise.h"
#include "Mission/PropSeams.h"

namespace kvtest {
namespace {

// The character's next shout is certain to pick a vocal: every choice of its table is one and
// the game's random numbers are seeded so that the pick falls on the eight choices (of twelve)
// that sound. A shout then holds the next one off for kRetriggerDelay frames.
void ArmShout(CCharacter* ch)
{
    // With every entry of CurrentVocals at zero, the entry for the vocal that gets picked does not
    // matter, and only the draw decides whether a shout sounds.
    for (auto& group : ch->sound.CurrentVocals)
        for (signed char& v : group) v = 0;
    // Seeds are tried from 1 upwards until the first number drawn after one falls on a vocal. A
    // low byte of 19 gives 19 % 12 = 7 and is taken when CHOICES is eight, while 20 gives 8 and is
    // passed over.
    for (u32 seed = 1;; ++seed) {
        GameSrand(seed);
        if ((GameRand() & 255) % 12 < CPedSound::CHOICES) {
            // The trial itself used up the first number, so the same seed is set again and the
            // next GameRand() call returns the accepted draw. Code that draws between this and the
            // shout would spoil the arrangement.
            GameSrand(seed);
            return;
        }
    }
}
// Compares for equality, not for "above zero", so it tells a shout just made from one whose delay
// has started to run down. A caller that looks once per frame can therefore count shouts.
bool Shouted(const CCharacter* ch) { return ch->sound.delay == CPedSound::kRetriggerDelay; }

// Valid only as the first draw after setSeed(27) on the generator behind npcGetNPCRand(). If a
// character came to draw something else first, the expected thresholds built on this would no
// longer match.
constexpr float kFirstDraw = 0.22432685f; // the first value after the seed 27

// One set of properties and what a character made from it must look like. The path is named by
// kind and not held in props, because path objects are created in the loop, one for each case that
// needs one.
struct PropertyCase {
    const char* what;
    CharacterProps props;
    enum { NONE, GOOD_PATH, EMPTY_PATH, SHORT_PATH, NOT_A_PATH } path;
    // From here on the fields are expectations. The state is checked against both currentState and
    // nextState, so a new character must have no change pending.
    e_AIState state;
    e_Action action;
    float walk;
    e_Skin skin;
    bool turnsToCar, drawnInReplay;
};

TEST_F(PedestrianTest, PropertiesGiveStateActionSkinSpeedAndFlags)
{
    // Two rules for bad values show here. An action or skin that cannot be used falls back to the
    // default, but a walk speed is clamped to 0.6 to 1.5, so 3.0 becomes 1.5 and 0.1 becomes 0.6.
    // NAN cannot be clamped sensibly and gives 1.0. The path rows show that a usable path
    // overrides the initial action, and that without one a walk order ends in idle.
    const PropertyCase cases[] = {
        {"nothing given", {}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
        {"an idle action", {.initialAction = 2}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE3, 1.0f, A1_MALE, false, true},
        {"idle 6", {.initialAction = 13}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE6, 1.0f, A1_MALE, false, true},
        {"scatter", {.initialAction = 9}, PropertyCase::NONE, SCATTER_STATE, ACTION_ID_MAX, 1.0f, A1_MALE, false, true},
        {"jump is not a start", {.initialAction = 6}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
        {"idle 7 is not a start", {.initialAction = 14}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
        {"an action beyond the table", {.initialAction = 99}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
        {"walk without a path", {.initialAction = 4}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
        {"a path makes a walker", {.initialAction = 2}, PropertyCase::GOOD_PATH, WALK_STATE, ACTION_ID_WALK, 1.0f, A1_MALE, false, true},
        {"a path of no points", {}, PropertyCase::EMPTY_PATH, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
        {"a path claiming more points than it holds", {}, PropertyCase::SHORT_PATH, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
        {"a reference to something else", {}, PropertyCase::NOT_A_PATH, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
        {"walk speed above the range", {.walkSpeed = 3.0f}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.5f, A1_MALE, false, true},
        {"walk speed below the range", {.walkSpeed = 0.1f}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 0.6f, A1_MALE, false, true},
        {"walk speed inside", {.walkSpeed = 0.8f}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 0.8f, A1_MALE, false, true},
        {"walk speed not a number", {.walkSpeed = NAN}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
        {"a bird's skin", {.skin = 32}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, LON5_BIRD, false, true},
        {"the last skin", {.skin = 48}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, M7_MALE, false, true},
        {"a skin beyond the table", {.skin = 49}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
        {"a negative skin", {.skin = -3}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
        {"flag bit 1 faces the car", {.flags = 2}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, true, true},
        {"flag bit 2 hides it in replays", {.flags = 4}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, false},
        {"flag bit 0 means nothing", {.flags = 1}, PropertyCase::NONE, IDLE_STATE, ACTION_ID_IDLE1, 1.0f, A1_MALE, false, true},
    };
    for (const PropertyCase& c : cases) {
        // The table is const, so the path is added to a copy.
        CharacterProps props = c.props;
        switch (c.path) {
        case PropertyCase::GOOD_PATH: props.path = Path({MAv3(0, 0, 5), MAv3(5, 0, 5), MAv3(5, 0, 0)}); break;
        case PropertyCase::EMPTY_PATH: props.path = Path({}); break;
        // The second argument is the number of points the path claims, here 3 with one stored.
        // Following such a path would read past its end, so the character must refuse it as a
        // whole and stay idle.
        case PropertyCase::SHORT_PATH: props.path = Path({MAv3(0, 0, 5)}, 3); break;
        // A valid object of another class: the reference resolves, yet the character must not take
        // it for a path.
        case PropertyCase::NOT_A_PATH: props.path = Create("CCharacterWaypoint"); break;
        case PropertyCase::NONE: break;
        }
        CCharacter* ch = Make(props);
        // An assertion that ends the test, since the lines after it read through the pointer.
        ASSERT_NE(ch, nullptr) << c.what;
        EXPECT_EQ(ch->currentState, c.state) << c.what;
        EXPECT_EQ(ch->nextState, c.state) << c.what;
        EXPECT_EQ(ch->animation.current_action, c.action) << c.what;
        EXPECT_FLOAT_EQ(ch->walkSpeed, c.walk) << c.what;
        EXPECT_EQ(ch->animation.current_skin, c.skin) << c.what;
        EXPECT_EQ(ch->m_NotABooleanTurnFlag, c.turnsToCar) << c.what;
        EXPECT_EQ(ch->m_Render_Me_In_Replay, c.drawnInReplay) << c.what;
        // Ties the pointer to the state: a walker has a path, and a character that refused its
        // path must not keep hold of it.
        EXPECT_EQ(ch->path != nullptr, c.state == WALK_STATE) << c.what;
    }
}

TEST_F(PedestrianTest, TwitchinessScalesBothThresholdsWithOneDrawAndAFloor)
{
    struct Case {
        const char* what;
        // Left empty, the value comes from the skin: 1.0 for skin 0, and 1.5 for skins 32 and 22.
        std::optional<float> given;
        int skin;
        float t; // before the draw's ninth is added
    } cases[] = {
        {"a man by default", {}, 0, 1.0f},
        {"a bird by default", {}, 32, 1.5f},
        {"a dog by default", {}, 22, 1.5f},
        {"a calm woman", 0.5f, 3, 0.5f},
        {"a nervous bird", 2.0f, 40, 2.0f},
        {"below the floor", -3.0f, 0, -3.0f},
    };
    for (const Case& c : cases) {
        // Seeded anew for each character so that its draw is kFirstDraw whatever the earlier cases
        // used up.
        npcGetNPCRand().setSeed(27);
        CCharacter* ch = Make({.skin = c.skin, .twitchiness = c.given});
        // The draw adds at most a ninth, and the floor applies to the sum. A default man gets 1 +
        // 0.0249 = 1.0249, so about 1.742 for the danger speed and 0.984 for too close. A given -3
        // stays negative after the draw and is raised to 0.2, which makes 0.34 and 0.192.
        const float t = std::max(0.2f, c.t + kFirstDraw / 9.0f);
        EXPECT_NEAR(ch->car_danger_speed, 1.7f * t, 1e-5f) << c.what;
        EXPECT_NEAR(ch->car_too_close, 0.96f * t, 1e-5f) << c.what;
    }
}

// The car scenes of the event table; the character stands at the origin facing +z, as twitchy as
// can be (too close is 0.192, the danger speed 0.34).
enum Scene { NO_THREAT, CAR_AT_IT, CAR_ABOVE_AT_IT, STOPPED_NEAR_AFTER_MOVING, CAR_ALONGSIDE };

// Places the player's car relative to a character at the origin. The first vector is the car's
// position and the second its velocity.
void SetScene(ScriptedWorld& w, CCharacter& ch, Scene s)
{
    // Cleared first so that the scene of the stopped car is the only one that starts with a car
    // remembered as moving.
    ch.info.carHasMoved = 0;
    switch (s) {
    case NO_THREAT: w.player = {1, MAv3(30, 0, 30), MAv3(0, 0, 0), nullptr}; break;
    // The car is 8 behind the character and drives straight at it with speed 10, so it would
    // arrive in 0.8 seconds.
    case CAR_AT_IT: w.player = {1, MAv3(0, 0, -8), MAv3(0, 0, 10), nullptr}; break;
    // The same approach with the car 3 lower: it is the character that is above the car. The
    // course alone must not count as a threat here.
    case CAR_ABOVE_AT_IT: w.player = {1, MAv3(0, -3, -8), MAv3(0, 0, 10), nullptr}; break;
    case STOPPED_NEAR_AFTER_MOVING:
        // At 0.5 the car is outside the too-close distance of 0.192, and its speed of 0 is below
        // 0.34. Neither threshold makes it a threat, which leaves carHasMoved to account for the
        // walker's stop.
        w.player = {1, MAv3(0, 0, -0.5f), MAv3(0, 0, 0), nullptr};
        ch.info.carHasMoved = 1;
        break;
    // Same speed and direction as the car that hits, but 5 to the side, so its line misses the
    // character.
    case CAR_ALONGSIDE: w.player = {1, MAv3(5, 0, -8), MAv3(0, 0, 10), nullptr}; break;
    }
}

// How the character stands before the events are generated.
struct Before {
    // The skin matters to the jump: skin 32 goes on to fly, and skin 40 keeps jumping.
    int skin = 0;
    // A jumpTimer of 2 means two animation loops are left, so one loop's end leaves 1 and the jump
    // goes on.
    int safeTimer = 0, jumpTimer = 2;
    bool looped = false, falling = false, wall = false;
};

// One state, one scene and the single step that must follow. With shouts at 0 the test demands
// silence, so a shout in the wrong state fails as well.
struct EventCase {
    const char* what;
    e_AIState state;
    Scene scene;
    Before before;
    e_AIState next;
    int jumpTimerAfter = -1; // -1: not checked
    unsigned shouts = 0;
};

TEST_F(PedestrianTest, EachStateReactsToItsEventsInOrder)
{
    // The rows with several conditions at once fix the priorities. For a runner, being safe at a
    // loop's end wins over a wall, and falling wins over a wall. Jump timers can be traced too: a
    // loop's end takes 2 to 1 and the jump lasts, 1 to 0 starts the run, and a threat at that last
    // loop fills it up to 2 again. A runner threatened again gets a jump of 1. Only the jumps out
    // of idle and walk come with a shout.
    const EventCase cases[] = {
        {"idle: a car about to hit it", IDLE_STATE, CAR_AT_IT, {}, JUMP_STATE, -1, 1},
        {"idle: nothing near", IDLE_STATE, NO_THREAT, {}, IDLE_STATE},
        {"idle: the car passes alongside", IDLE_STATE, CAR_ALONGSIDE, {}, IDLE_STATE},
        {"idle: above the car", IDLE_STATE, CAR_ABOVE_AT_IT, {}, IDLE_STATE},
        {"walk: a car about to hit it", WALK_STATE, CAR_AT_IT, {}, JUMP_STATE, -1, 1},
        {"walk: a car that stopped near it", WALK_STATE, STOPPED_NEAR_AFTER_MOVING, {}, IDLE_STATE},
        {"walk: nothing near", WALK_STATE, NO_THREAT, {}, WALK_STATE},
        {"run: threatened again", RUN_STATE, CAR_AT_IT, {}, JUMP_STATE, 1},
        {"run: above the car", RUN_STATE, CAR_ABOVE_AT_IT, {}, STROLL_STATE},
        {"run: safe long enough at a loop's end", RUN_STATE, NO_THREAT, {.safeTimer = 8, .looped = true}, STROLL_STATE},
        {"run: safe long enough mid-loop", RUN_STATE, NO_THREAT, {.safeTimer = 8}, RUN_STATE},
        {"run: safe, but a wall wins over running on", RUN_STATE, NO_THREAT, {.wall = true}, WALL_STATE},
        {"run: a loop's end does not stop a wall", RUN_STATE, NO_THREAT, {.safeTimer = 8, .looped = true, .wall = true}, STROLL_STATE},
        {"run: falling beats a wall", RUN_STATE, NO_THREAT, {.falling = true, .wall = true}, FALL_STATE},
        {"jump: a flying bird flies off", JUMP_STATE, CAR_AT_IT, {.skin = 32}, FLY_STATE},
        {"jump: the ground bird keeps jumping", JUMP_STATE, CAR_AT_IT, {.skin = 40}, JUMP_STATE},
        {"jump: mid-loop", JUMP_STATE, NO_THREAT, {}, JUMP_STATE, 2},
        {"jump: a loop of two", JUMP_STATE, NO_THREAT, {.looped = true}, JUMP_STATE, 1},
        {"jump: the last loop, safe", JUMP_STATE, NO_THREAT, {.jumpTimer = 1, .looped = true}, RUN_STATE, 0},
        {"jump: the last loop, threatened", JUMP_STATE, CAR_AT_IT, {.jumpTimer = 1, .looped = true}, JUMP_STATE, 2},
        {"jump: into a wall", JUMP_STATE, NO_THREAT, {.wall = true}, WALL_STATE},
        {"jump: falling", JUMP_STATE, NO_THREAT, {.falling = true}, FALL_STATE},
        {"wall: safe long enough", WALL_STATE, NO_THREAT, {.safeTimer = 8}, IDLE_STATE},
        {"wall: threatened", WALL_STATE, CAR_AT_IT, {.safeTimer = 8}, WALL_STATE},
        {"scatter: a wall", SCATTER_STATE, NO_THREAT, {.wall = true}, WALL_STATE},
        {"scatter: falling beats the wall", SCATTER_STATE, NO_THREAT, {.falling = true, .wall = true}, FALL_STATE},
        {"scatter: threatened runs on", SCATTER_STATE, CAR_AT_IT, {}, SCATTER_STATE},
        {"stroll: threatened", STROLL_STATE, CAR_AT_IT, {}, JUMP_STATE},
        {"stroll: safe long enough at a loop's end", STROLL_STATE, NO_THREAT, {.safeTimer = 16, .looped = true}, IDLE_STATE},
        {"stroll: not yet", STROLL_STATE, NO_THREAT, {.safeTimer = 15, .looped = true}, STROLL_STATE},
        {"stroll: a wall", STROLL_STATE, NO_THREAT, {.wall = true}, WALL_STATE},
        {"fall: nothing moves it", FALL_STATE, CAR_AT_IT, {}, FALL_STATE},
        {"fly: nothing moves it", FLY_STATE, CAR_AT_IT, {}, FLY_STATE},
        {"flutter: nothing moves it", FLUTTER_STATE, CAR_AT_IT, {}, FLUTTER_STATE},
        {"flinch: nothing moves it", FLINCH_STATE, CAR_AT_IT, {}, FLINCH_STATE},
    };
    const HOBJECT path = Path({MAv3(0, 0, 20), MAv3(20, 0, 20)});
    for (const EventCase& c : cases) {
        // The world outlives each case, so a wall or car from the last one would otherwise still
        // stand here.
        world = ScriptedWorld{};
        // 0.5 is near enough to count as reached; a wall at 0.8 would be seen but would raise no
        // event.
        if (c.before.wall) world.wallZ = 0.5f;
        // A twitchiness of 0 plus at most a ninth stays under the floor of 0.2, so the thresholds
        // are the same whatever is drawn. Only walk cases get a path, because a path would turn
        // the others into walkers.
        CCharacter* ch = Make({.path = c.state == WALK_STATE ? std::optional<HOBJECT>(path) : std::nullopt,
                               .skin = c.before.skin, .twitchiness = 0.0f});
        // The state is set by hand, without the transition that normally leads to it, so the
        // timers and flags that go with it must be set by hand as well.
        ch->currentState = ch->nextState = c.state;
        ch->safeTimer = c.before.safeTimer;
        ch->jumpTimer = c.before.jumpTimer;
        ch->animation.looped = c.before.looped;
        ch->m_fallingflag = c.before.falling;
        // A delay still running would hold the shout back, and one at its full value would look
        // like a shout.
        ch->sound.delay = 0;
        ArmShout(ch);
        SetScene(world, *ch, c.scene);
        // The steps are called directly and not through MSG_UPDATE, where the frame number decides
        // whether a character perceives at all. Perception has to come before the events, which
        // judge the scene by what it found.
        ch->PreCalculateAIInfo();
        ch->CalculateAIInfo();
        ch->GenerateAIEvents();
        EXPECT_EQ(ch->nextState, c.next) << c.what;
        if (c.jumpTimerAfter >= 0) {
            EXPECT_EQ(ch->jumpTimer, c.jumpTimerAfter) << c.what;
        }
        EXPECT_EQ(Shouted(ch), c.shouts == 1) << c.what;
        // Holds for every state, including those that ignore the loop's end. A flag left standing
        // would count the same loop again on the next frame.
        EXPECT_FALSE(ch->animation.looped) << c.what << ": the loop's end is read once";
    }
}

TEST_F(PedestrianTest, AnExplosionAlertsCalmCharactersWithin25For150Frames)
{
    struct Case {
        const char* what;
        e_AIState state;
        float away;
        int framesAgo;
        MAv3 car;
        bool jumps;
    } cases[] = {
        {"idle, 20 away, 100 frames ago", IDLE_STATE, 20.0f, 100, MAv3(60, 0, 0), true},
        {"idle, 20 away, 150 frames ago", IDLE_STATE, 20.0f, 150, MAv3(60, 0, 0), true},
        {"idle, 20 away, 151 frames ago", IDLE_STATE, 20.0f, 151, MAv3(60, 0, 0), false},
        {"idle, 26 away", IDLE_STATE, 26.0f, 10, MAv3(60, 0, 0), false},
        {"walking, 20 away", WALK_STATE, 20.0f, 10, MAv3(60, 0, 0), true},
        {"the car is nearer (and standing)", IDLE_STATE, 20.0f, 10, MAv3(0, 0, 10), false},
    };
    const HOBJECT path = Path({MAv3(0, 0, 30), MAv3(30, 0, 30)});
    for (const Case& c : cases) {
        CBase::ResetGameFrame();
        for (int f = 0; f < 400; ++f) CBase::IncreaseGameFrame();
        CCharacter* ch = Make({.path = c.state == WALK_STATE ? std::optional<HOBJECT>(path) : std::nullopt});
        PlayerCar(c.car);
        // The clock is restarted so that each case is judged at frame 300. For 150 frames ago the
        // blast falls on frame 150 and still alarms; for 151 it falls on frame 149 and is too old.
        CBase::ResetGameFrame();
        for (int f = 0; f < 300 - c.framesAgo; ++f) CBase::IncreaseGameFrame();
        // The alert goes to the class and not to one character. Each character weighs the distance
        // itself: 20 is within reach and 26 is not.
        CCharacter::pedExplosionAlert(MAv3(c.away, 0, 0), 5.0f);
        for (int f = 0; f < c.framesAgo; ++f) CBase::IncreaseGameFrame();
        ch->PreCalculateAIInfo();
        ch->CalculateAIInfo();
        ch->GenerateAIEvents();
        EXPECT_EQ(ch->nextState == JUMP_STATE, c.jumps) << c.what;
        // Checks the cause as well as the result, so a jump made because of the car would not pass
        // for one made because of the blast.
        EXPECT_EQ(ch->info.runfromExplosion != 0, c.jumps) << c.what;
        if (c.jumps) {
            // It runs across the line from the blast through it.
            ch->UpdateCharacterForAIState();
            // The blast lies on the x axis and the character at the origin, so across the line
            // means along z. Either side will do, hence the absolute value.
            EXPECT_NEAR(std::fabs(ch->movingDir.z()), 1.0f, 1e-5f) << c.what;
        }
    }
}

TEST_F(PedestrianTest, TheGroundProbeLandsFallsAndDrops)
{
    // The speed one probe adds. A faller at 0.1 has 0.1147147 after it and sinks by that same
    // amount, since the speed is raised before the body moves.
    constexpr float g = 0.0147147f;
    struct Case {
        const char* what;
        // The feet are at height 0, so this is also the floor's offset from them. The heights in
        // the case names are 0.5 larger than the depth below the feet: -1.6 is "just over 2" and
        // -1.0 is "1.5 above".
        float floorY;
        int material;
        MAv3 normal;
        float speedBefore;
        float y;      // the height after the probe
        bool falling; // the fall flag after it
        float speed;  // the falling speed after it
        bool fallingBefore = false;
    } cases[] = {
        {"standing on the floor", 0.0f, 1, MAv3(0, 1, 0), 0.0f, 0.0f, false, 0.0f},
        {"a step down lands at once", -0.01f, 1, MAv3(0, 1, 0), 0.0f, -0.01f, false, 0.0f},
        {"a slope below: drops, not falling", -1.0f, 1, MAv3(0, 1, 0), 0.0f, -g, false, g},
        {"a drop of 2 or more: falling", -3.0f, 1, MAv3(0, 1, 0), 0.0f, -g, true, g},
        {"a drop just over 2: falling", -1.6f, 1, MAv3(0, 1, 0), 0.0f, -g, true, g},
        {"falling material under the feet", 0.0f, 19, MAv3(0, 1, 0), 0.0f, -g, true, g},
        {"nothing within the reach: drops, not falling", -20.0f, 1, MAv3(0, 1, 0), 0.0f, -g, false, g},
        {"a steep face under the feet: holds", 0.0f, 1, MAv3(0.8f, 0.6f, 0), 0.0f, 0.0f, false, 0.0f},
        {"fast enough to reach the floor: lands on it", -1.0f, 1, MAv3(0, 1, 0), 1.0f, -1.0f, false, 0.0f},
        {"inside the ground: holds", 1.0f, 1, MAv3(0, 1, 0), 0.3f, 0.0f, false, 0.0f},
        {"a faller 1.5 above the floor falls on", -1.0f, 1, MAv3(0, 1, 0), 0.1f, -0.1147147f, true, 0.1147147f, true},
        {"a faller landing stands", -0.05f, 1, MAv3(0, 1, 0), 0.1f, -0.05f, false, 0.0f, true},
    };
    for (const Case& c : cases) {
        world = ScriptedWorld{};
        CCharacter* ch = Make({});
        // The floor is changed only after the character is made, so its making still sees the
        // plain floor. The position is then put back to the origin as the known start of the
        // probe.
        world.floorY = c.floorY;
        world.floorMaterial = c.material;
        world.floorNormal = c.normal;
        ch->animation.current_position = MAv3(0, 0, 0);
        // A speed of 1.0 becomes 1.0147 in the probe, which covers the 1.0 down to the floor: the
        // character is set on the floor, not below it, and the speed returns to 0.
        ch->m_fallingSpeed = c.speedBefore;
        ch->m_fallingflag = c.fallingBefore;
        ch->FindHeight();
        EXPECT_NEAR(ch->animation.current_position.y(), c.y, 1e-5f) << c.what;
        EXPECT_EQ(ch->m_fallingflag, c.falling) << c.what;
        EXPECT_NEAR(ch->m_fallingSpeed, c.speed, 1e-6f) << c.what;
    }
}

TEST_F(PedestrianTest, WallsAreCloseSteepObstaclesThatDoNotDriveAway)
{
    int car = 0;
    // Only a non-null address is wanted, to stand for a body that was hit. There is no OBobject
    // behind it, so nothing may read through this pointer.
    OBobject* body = reinterpret_cast<OBobject*>(&car);
    struct Case {
        const char* what;
        float wallZ;
        int material;
        OBobject* body;
        float bodySpeed;
        MAv3 normal;
        bool wall;
        // What distanceFromWall must hold. 10000 means nothing was seen, which also covers hits
        // that are ignored, such as material 36 or a car moving at 0.5. A ramp or a wall at 0.8
        // keeps its true distance although it is no wall to react to.
        float distance;
    } cases[] = {
        {"a wall half a metre ahead", 0.5f, 2, nullptr, 0.0f, MAv3(0, 0, -1), true, 0.5f},
        {"a wall 0.8 ahead: seen, not reached", 0.8f, 2, nullptr, 0.0f, MAv3(0, 0, -1), false, 0.8f},
        {"a wall beyond the reach", 1.5f, 2, nullptr, 0.0f, MAv3(0, 0, -1), false, 10000.0f},
        {"a surface one sees through", 0.5f, 36, nullptr, 0.0f, MAv3(0, 0, -1), false, 10000.0f},
        {"a car driving past", 0.5f, 11, body, 0.5f, MAv3(0, 0, -1), false, 10000.0f},
        {"a parked car", 0.5f, 11, body, 0.05f, MAv3(0, 0, -1), true, 0.5f},
        {"car material without a body", 0.5f, 11, nullptr, 0.0f, MAv3(0, 0, -1), true, 0.5f},
        {"a ramp, not a wall", 0.5f, 2, nullptr, 0.0f, MAv3(0, 0.8f, -0.6f), false, 0.5f},
        {"a ramp down", 0.5f, 2, nullptr, 0.0f, MAv3(0, -0.8f, -0.6f), false, 0.5f},
    };
    for (const Case& c : cases) {
        world = ScriptedWorld{};
        CCharacter* ch = Make({});
        world.wallZ = c.wallZ;
        world.wallMaterial = c.material;
        world.wallBody = c.body;
        world.wallBodySpeed = c.bodySpeed;
        world.wallNormal = c.normal;
        EXPECT_EQ(ch->reachedObstacle(), c.wall) << c.what;
        EXPECT_NEAR(ch->distanceFromWall, c.distance, 1e-5f) << c.what;
        // The normal is compared only where the probe kept a hit.
        if (c.distance < 10000.0f) {
            EXPECT_EQ(ch->info.initalWallNormal.z(), c.normal.z()) << c.what << ": the normal is remembered";
        }
    }
}

TEST_F(PedestrianTest, WorkIsSpreadOverFramesByCreationNumber)
{
    // Eight idle characters 10 apart on a line, the player's car standing 40 away from them.
    std::vector<CCharacter*> who;
    // With a step of 0.5 they stand between x = 0 and 3.5, all about 40 from the car: near enough
    // to be updated, but too far to be given perception on every frame.
    for (int i = 0; i < 8; ++i) who.push_back(Make({}, MAv3(static_cast<float>(i) * 0.5f, 0, 0)));
    PlayerCar(MAv3(0, 0, 40));
    // Sixteen frames cover four rounds of ground probes and two of perception, so the pattern is
    // seen to repeat.
    for (int f = 1; f <= 16; ++f) {
        CBase::IncreaseGameFrame();
        for (CCharacter* ch : who) {
            const int before = world.downCasts;
            // Used as a marker: a perception writes a distance of 0 or more, so a value still
            // negative after the update means it did not run.
            ch->info.futureCarDistance = -1.0f;
            SendMessage(ch->GetThisObject(), MSG_UPDATE);
            const u32 frame = CBase::GetGameFrame();
            const u32 k = static_cast<u32>(ch->pedNumber);
            // The low two bits of the frame and the number must agree. Ped 5 probes on frames 1,
            // 5, 9 and 13, and perceives, by the low three bits, on frames 5 and 13.
            EXPECT_EQ(world.downCasts - before, (frame & 3u) == (k & 3u) ? 1 : 0) << "ped " << k << " frame " << frame;
            EXPECT_EQ(ch->info.futureCarDistance >= 0.0f, (frame & 7u) == (k & 7u)) << "ped " << k << " frame " << frame;
        }
    }

    struct Case {
        const char* what;
        e_AIState state;
        MAv3 car;
        bool probesEveryFrame, perceivesEveryFrame, updated;
    } cases[] = {
        {"a runner probes every frame", RUN_STATE, MAv3(0, 0, 40), true, false, true},
        {"a car near: perception every frame", IDLE_STATE, MAv3(0, 0, 5), false, true, true},
        {"beyond 70 from the player's car: not updated", IDLE_STATE, MAv3(0, 0, 71), false, false, false},
        {"a flier does not probe", FLY_STATE, MAv3(0, 0, 40), false, false, true},
    };
    for (const Case& c : cases) {
        CCharacter* ch = Make({});
        ch->currentState = ch->nextState = c.state;
        PlayerCar(c.car);
        int probes = 0, perceptions = 0;
        // Eight frames in a row hold exactly two probe turns and one perception turn for any
        // creation number, so the totals do not depend on where the clock stands.
        for (int f = 0; f < 8; ++f) {
            CBase::IncreaseGameFrame();
            const int before = world.downCasts;
            ch->info.futureCarDistance = -1.0f;
            // Given a length of 1 before each update so that the zero expected below must have
            // been written by that update.
            ch->animation.current_groundNormal = MAv3(0, 1, 0);
            SendMessage(ch->GetThisObject(), MSG_UPDATE);
            probes += world.downCasts - before;
            perceptions += ch->info.futureCarDistance >= 0.0f;
            // A character that is not updated or is flying has no ground found for it, and its old
            // normal must be cleared, not kept.
            if (!c.updated || c.state == FLY_STATE) {
                EXPECT_EQ(ch->animation.current_groundNormal.length(), 0.0f) << c.what;
            }
        }
        // A flier is still updated and perceives on its turn; it only skips the ground. One beyond
        // 70 does neither.
        EXPECT_EQ(probes, c.probesEveryFrame ? 8 : c.updated && c.state != FLY_STATE ? 2 : 0) << c.what;
        EXPECT_EQ(perceptions, c.perceivesEveryFrame ? 8 : c.updated ? 1 : 0) << c.what;
        ch->currentState = ch->nextState = IDLE_STATE;
    }
}

TEST_F(PedestrianTest, AWalkerFollowsItsPathInOrderAndWraps)
{
    // A square of four points 6 apart; the walker starts nearest to point 2. No cars: a flyby.
    const HOBJECT path = Path({MAv3(0, 0, 0), MAv3(6, 0, 0), MAv3(6, 0, 6), MAv3(0, 0, 6)});
    CCharacter* ch = Make({.path = path}, MAv3(5.5f, 0, 6.5f));
    ASSERT_EQ(ch->currentState, WALK_STATE);
    // The start (5.5, 6.5) is about 0.7 from point 2 at (6, 6), so the path is entered at the
    // nearest point and not at point 0.
    EXPECT_EQ(ch->currentWayPoint, 2);
    std::vector<int> visited{ch->currentWayPoint};
    // Six entries are enough to see the step from 3 back to 0 and one more pass of the start. The
    // frame limit ends the test should the walker get stuck.
    for (int f = 0; f < 3000 && visited.size() < 6; ++f) {
        Frames(1, {ch});
        if (ch->currentWayPoint != visited.back()) visited.push_back(ch->currentWayPoint);
        ASSERT_EQ(ch->currentState, WALK_STATE);
    }
    EXPECT_EQ(visited, (std::vector<int>{2, 3, 0, 1, 2, 3}));
    // It walks on the floor, and the object is where the body is.
    EXPECT_NEAR(ch->animation.current_position.y(), 0.0f, 1e-4f);
    const MAv3 at = GetObjectPosition(ch->GetThisObject());
    // Compared exactly, since the object's position must be the body's position and not one
    // computed separately.
    EXPECT_EQ((at - ch->animation.current_position).length(), 0.0f);
}

TEST_F(PedestrianTest, OneWalkerOnAPathOfOnePointStaysOnIt)
{
    const HOBJECT path = Path({MAv3(2, 0, 2)});
    CCharacter* ch = Make({.path = path}, MAv3(0, 0, 0));
    Frames(600, {ch});
    EXPECT_EQ(ch->currentState, WALK_STATE);
    EXPECT_EQ(ch->currentWayPoint, 0);
    const MAv3 d = ch->animation.current_position - MAv3(2, 0, 2);
    // The start is 4 away by this measure, so staying under 3 requires that it came closer. It is
    // not required to stand still on the point.
    EXPECT_LT(std::fabs(d.x()) + std::fabs(d.z()), 3.0f);
}

// The states a character goes through as a car drives at it at `speed` along +z from 30 away.
std::vector<e_AIState> DodgeStates(PedestrianTest& t, ScriptedWorld& world, CCharacter* ch, float speed,
                                   std::vector<float>* track = nullptr, unsigned* shouts = nullptr)
{
    // A state is added only when it differs from the last one, so the list shows the order of the
    // states and not how long each lasted.
    std::vector<e_AIState> states{ch->currentState};
    ArmShout(ch);
    MAv3 car(0, 0, -30);
    for (int f = 0; f < 1500; ++f) {
        // It drives past and stops 30 beyond the character.
        const bool moving = car.z() < 30.0f;
        // One frame is 0.02 seconds: at speed 10 the car moves 0.2, reaching its stop after about
        // 300 frames, which leaves about 1200 for the character to calm down.
        if (moving) car = car + MAv3(0, 0, speed * 0.02f);
        world.player = {1, car, MAv3(0, 0, moving ? speed : 0.0f), nullptr};
        CBase::IncreaseGameFrame();
        SendMessage(ch->GetThisObject(), MSG_UPDATE);
        if (ch->currentState != states.back()) states.push_back(ch->currentState);
        // Looked at after each update, so a shout is counted once only if its delay has begun to
        // run down by the next frame.
        if (shouts && Shouted(ch)) ++*shouts;
        if (track) {
            const MAv3 p = ch->animation.current_position;
            // Three floats per frame, kept unrounded so that two runs can be compared bit by bit.
            track->insert(track->end(), {p.x(), p.y(), p.z()});
        }
    }
    (void)t;
    return states;
}

TEST_F(PedestrianTest, ACarFasterThanTheDangerSpeedMakesItJumpRunStrollAndStand)
{
    // The offset of 0.5 gives the character a clear side to jump to; exactly on the car's line
    // neither side would be nearer.
    CCharacter* ch = Make({.twitchiness = 1.0f}, MAv3(0.5f, 0, 0));
    unsigned shouts = 0;
    const std::vector<e_AIState> states = DodgeStates(*this, world, ch, 10.0f, nullptr, &shouts);
    EXPECT_EQ(states, (std::vector<e_AIState>{IDLE_STATE, JUMP_STATE, RUN_STATE, STROLL_STATE, IDLE_STATE}));
    EXPECT_EQ(shouts, 1u);
    // It got out of the car's line, to the side it stood on.
    EXPECT_GT(ch->animation.current_position.x(), 1.5f);

}

TEST_F(PedestrianTest, OnlyACarFasterThanTheDangerSpeedIsAThreatFromAfar)
{
    // The car drives at the character and stops 2 short of it: never within arm's reach, so only
    // its speed makes it a threat (the danger speed is 1.7 to 1.89 here).
    struct Case {
        float speed;
        // 1.5 lies below and 2.5 above the whole range of possible danger speeds, so the random
        // part cannot change the result.
        bool jumps;
    } cases[] = {{1.5f, false}, {2.5f, true}, {8.0f, true}};
    float x = 0.0f;
    for (const Case& c : cases) {
        // Each case has a place of its own, 50 further along x, where the car's line is far from
        // the characters of the earlier cases.
        x += 50.0f;
        CCharacter* ch = Make({.twitchiness = 1.0f}, MAv3(x, 0, 0));
        MAv3 car(x, 0, -10);
        bool jumped = false;
        for (int f = 0; f < 600; ++f) {
            // The closest distance of 2 is well over the too-close limit, which is at most 0.96 *
            // 1.111 = 1.07. Even at speed 1.5 the 8 units take about 267 of the 600 frames.
            const bool moving = car.z() < -2.0f;
            if (moving) car = car + MAv3(0, 0, c.speed * 0.02f);
            world.player = {1, car, MAv3(0, 0, moving ? c.speed : 0.0f), nullptr};
            CBase::IncreaseGameFrame();
            SendMessage(ch->GetThisObject(), MSG_UPDATE);
            // Remembered, because the jump may be over before the last frame.
            jumped = jumped || ch->currentState == JUMP_STATE;
        }
        EXPECT_EQ(jumped, c.jumps) << "a car at " << c.speed;
    }
}

TEST_F(PedestrianTest, TwoRunsOfTheSameSceneAreBitIdentical)
{
    std::vector<float> first, second;
    for (std::vector<float>* track : {&first, &second}) {
        npcGetNPCRand().setSeed(27);
        CBase::ResetGameFrame();
        // The creation number decides on which frames a character works, so a different number in
        // the second run would shift its probes and change the track. The game's own random
        // numbers are seeded again by ArmShout inside DodgeStates.
        CCharacter::pedCounter = 0;
        world = ScriptedWorld{};
        CCharacter* ch = Make({.skin = 32}, MAv3(0.3f, 0, 0));
        DodgeStates(*this, world, ch, 12.0f, track);
    }
    // The comparison takes its length from the first run, so the sizes must agree before it
    // starts.
    ASSERT_EQ(first.size(), second.size());
    // Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 would count as
    // different.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST_F(PedestrianTest, ACharacterWalkingOffAnEdgeFallsAndStandsOnLanding)
{
    // The floor ends at x = 3 and goes on 4 lower; the path leads over the edge.
    world.gapX = 3.0f;
    // A drop of 4 is deep enough to raise the fall flag; over a shallow one the character would
    // only sink while still walking.
    world.dropY = -4.0f;
    const HOBJECT path = Path({MAv3(0, 0, 0), MAv3(10, -4, 0)});
    CCharacter* ch = Make({.path = path}, MAv3(0, 0, 0));
    std::vector<e_AIState> states{ch->currentState};
    for (int f = 0; f < 1500 && states.size() < 3; ++f) {
        Frames(1, {ch});
        if (ch->currentState != states.back()) states.push_back(ch->currentState);
    }
    // After landing it stands idle and does not take up its path again, although the next point
    // still lies ahead.
    EXPECT_EQ(states, (std::vector<e_AIState>{WALK_STATE, FALL_STATE, IDLE_STATE}));
    EXPECT_NEAR(ch->animation.current_position.y(), -4.0f, 1e-4f);
    EXPECT_GT(ch->animation.current_position.x(), 3.0f);
}

TEST_F(PedestrianTest, MissionOrdersChangeTheActionOnlyWhenItDiffers)
{
    const HOBJECT path = Path({MAv3(0, 0, 4), MAv3(4, 0, 4)});
    struct Case {
        const char* what;
        bool withPath;
        int order;
        e_AIState next;
        // ACTION_ID_MAX means that no action is waiting, which is the result when an order is
        // refused.
        e_Action pending;
    } cases[] = {
        {"an idle action", false, 3, IDLE_STATE, ACTION_ID_IDLE4},
        {"walk with a path", true, 4, WALK_STATE, ACTION_ID_WALK},
        {"walk without one", false, 4, IDLE_STATE, ACTION_ID_MAX},
        {"run is not an order", false, 5, IDLE_STATE, ACTION_ID_MAX},
        {"beyond the table", false, 200, IDLE_STATE, ACTION_ID_MAX},
    };
    for (const Case& c : cases) {
        CCharacter* ch = Make({.path = c.withPath ? std::optional<HOBJECT>(path) : std::nullopt});
        // With a path the character is already walking, and an order for the action in progress
        // changes nothing. It is put back to idle first so that the order has something to change.
        if (c.withPath) {
            ch->currentState = ch->nextState = IDLE_STATE;
            ch->animation.current_action = ACTION_ID_IDLE1;
        }
        SendMessage(ch->GetThisObject(), MSG_CHARACTER_ACTION, nullptr, static_cast<DWORD>(c.order));
        EXPECT_EQ(ch->nextState, c.next) << c.what;
        EXPECT_EQ(ch->animation.next_action, c.pending) << c.what;
        if (c.next == WALK_STATE) {
            // The order chooses the nearest point again: from the origin point 0 is 4 away and
            // point 1 about 5.7.
            EXPECT_EQ(ch->nextWayPoint, 0) << c.what;
            EXPECT_FLOAT_EQ(ch->animation.target_speed, ch->walkSpeed) << c.what;
        }
    }
}

TEST_F(PedestrianTest, ASnapshotRestoresTheStateAndRefusesValuesOutOfRange)
{
    const HOBJECT path = Path({MAv3(0, 0, 4), MAv3(4, 0, 4), MAv3(4, 0, 0)});
    CCharacter* ch = Make({.path = path});
    // The values differ from those of a new character, so a field left out of the record would
    // show. They are also within range, so the record is accepted when it is read back unchanged.
    ch->currentState = RUN_STATE;
    ch->nextState = STROLL_STATE;
    ch->walkSpeed = 1.25f;
    ch->m_fallingSpeed = 0.25f;
    ch->jumpTimer = 1;
    ch->safeTimer = 7;
    ch->nextWayPoint = 2;
    ch->currentWayPoint = 1;
    ch->m_fallingflag = true;
    CMemoryStream stream;
    ASSERT_TRUE(stream.Open(MEMSTREAM_DATA, 1024));
    {
        SerialiseOut out(&stream);
        EXPECT_EQ(ch->OnSerialise(out), 1);
    }
    const unsigned length = stream.GetPosition();
    // The character's own twelve words end the record.
    s32 words[12];
    // Twelve words of 4 bytes make 48, counted back from the end so that the length of what comes
    // before does not matter. A field added to the character's record would move these positions.
    std::memcpy(words, stream.GetRawBuffer() + length - 48, 48);
    EXPECT_EQ(words[0], RUN_STATE);
    EXPECT_EQ(words[1], STROLL_STATE);
    // Word 7 is the next path point, word 8 the current one and word 9 the fall flag.
    EXPECT_EQ(words[7], 2);
    EXPECT_EQ(words[8], 1);
    EXPECT_EQ(words[9], 1);

    struct Case {
        const char* what;
        // The position of the one word that is altered; the other eleven stay valid, so a refusal
        // can only come from this one.
        int word;
        s32 value;
        bool taken;
    } cases[] = {
        {"a state", 0, FLY_STATE, true},
        {"a state beyond the table", 0, 11, false},
        {"a negative state", 1, -1, false},
        {"a walk speed outside its range", 3, 0x40400000 /* 3.0f */, false},
        {"the last path point", 7, 2, true},
        {"a path point beyond the path", 7, 3, false},
        {"the current point not yet chosen", 8, 255, true},
        {"a current point beyond the path", 8, 254, false},
        {"a jump timer beyond 2", 5, 9, false},
    };
    for (const Case& c : cases) {
        // A new character for each case, with its own starting values, so that a refused value can
        // be told from one that was taken.
        CCharacter* other = Make({.path = path});
        s32 original[12];
        std::memcpy(original, words, 48);
        original[c.word] = c.value;
        // The record is copied before one word is changed, which leaves the stream intact for the
        // next case.
        std::vector<u8> bytes(stream.GetRawBuffer(), stream.GetRawBuffer() + length);
        std::memcpy(bytes.data() + length - 48, original, 48);
        CMemoryStream in;
        ASSERT_TRUE(in.Open(bytes.data(), length));
        s32 before[12];
        {
            CMemoryStream probe;
            ASSERT_TRUE(probe.Open(MEMSTREAM_DATA, 1024));
            SerialiseOut o(&probe);
            // Records the character before it loads anything; these are the values it must still
            // have where a word is refused.
            other->OnSerialise(o);
            std::memcpy(before, probe.GetRawBuffer() + probe.GetPosition() - 48, 48);
        }
        SerialiseIn sin(&in);
        // Loading reports success even when a value is refused: the bad word is dropped, not the
        // whole snapshot.
        EXPECT_EQ(other->OnSerialise(sin), 1) << c.what;
        CMemoryStream after;
        ASSERT_TRUE(after.Open(MEMSTREAM_DATA, 1024));
        SerialiseOut o(&after);
        other->OnSerialise(o);
        s32 got[12];
        std::memcpy(got, after.GetRawBuffer() + after.GetPosition() - 48, 48);
        // A refused word must keep the character's earlier value. For a walk speed of 3.0 that
        // means no clamping to 1.5, unlike the same value given as a property.
        EXPECT_EQ(got[c.word], c.taken ? c.value : before[c.word]) << c.what;
    }
}

} // namespace
} // namespace kvtest
