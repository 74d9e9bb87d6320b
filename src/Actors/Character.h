// CCharacter: a pedestrian or an animal placed in a mission. It stands idle, walks a looped path
// or plays an action the mission orders, and reacts to the nearest car and to explosions with a
// small state machine: it jumps out of the way of a car about to hit it, runs sideways out of the
// car's line, strolls once safe, flattens itself against a wall it runs into, falls when the
// ground drops away, and birds fly off. The body is a CAnimatedNPC; the voice a CPedSound.
//
// Characters spread their work over frames by their creation number: the ground probe of the
// calm ones runs every 4th frame and the perception every 8th (at once when a car is near), and
// those far from the player's car are not updated at all. What they see of the world goes
// through CharacterWorld(), so tests can script the ground and the cars.
#pragma once

#include "Actors/AnimatedNPC.h"
#include "Actors/CharacterPath.h"
#include "Mission/BaseObject.h"
#include "Sound/ee/PedSound.h"
#include "system/Maths.h"

class IPropStreamIn;
struct OBobject;

enum e_AIState {
    IDLE_STATE = 0,
    WALK_STATE = 1,
    RUN_STATE = 2,
    JUMP_STATE = 3,
    WALL_STATE = 4,
    FALL_STATE = 5,
    SCATTER_STATE = 6,
    STROLL_STATE = 7,
    FLY_STATE = 8,
    FLUTTER_STATE = 9,
    FLINCH_STATE = 10,
    STATE_MAX = 11,
};

// What a character perceives of the car (or explosion) it reacts to.
struct s_AIInfo {
    static inline const MAv3 kZero = MAv3(0.0f, 0.0f, 0.0f);
    BOOL inRange = 0;           // inside the 10 units of road just ahead of the car
    BOOL closeToCar = 0;        // nearer than car_too_close
    BOOL carClosing = 0;
    BOOL aboveorbelowcar = 0;   // standing well above the player's car
    BOOL carIsPlayerCar = 0;
    BOOL runfromExplosion = 0;  // an explosion, not a car, is the threat
    BOOL carHasMoved = 0;       // the car has once been faster than 0.4
    float carSpeed = 0.0f;
    float headTurnDelta = 0.0f; // signed angle from the facing to the car
    float carDistance = 0.0f;
    float futureCarDistance = 0.0f;
    float leftRight = 0.0f;     // signed sideways offset from the car's line of travel
    float carYVelocity = 0.0f, carYPos = 0.0f;
    MAv3 carPos = kZero, playerCarPos = kZero, carVelocity = kZero, dirCarVel = kZero, car2Person = kZero,
         futureCarPos = kZero, dirCarVelCross = kZero, wallNormal = kZero, initalWallNormal = kZero,
         dirCamera2Person = kZero, pedPos = kZero;
    OBobject* carBody = nullptr;
};

// Message 512: the mission orders an action (dwParam, an e_Action).
constexpr DWORD MSG_CHARACTER_ACTION = 512;
constexpr DWORD MSG_CHARACTER_RENDER = 21;

class CCharacter : public CBaseObject {
    DECLARE_CREATECLASS(CCharacter)

public:
    CCharacter();
    ~CCharacter() override;
    DWORD MessageHandler(_tagMESSAGE* pMessage) override;
    BOOL OnSerialise(ISerialise& s) override;
    virtual void OnCreate();
    virtual void OnDestroy() {}
    virtual void OnInitialUpdate();

    void OnReadProperties(IPropStreamIn* pStream);
    void Update();
    void Render();
    void OnChangeAction(int action);

    // Every character hears an explosion at position; it counts for 150 game frames.
    static void pedExplosionAlert(const MAv3& position, float range);
    static bool isExplosionActive();

    // The steps of an update, in the order Update runs them.
    void FindHeight();
    void PlaceOnFloor();
    // Picks the car (or explosion) to react to; false when there is none.
    bool GetCarData();
    void PreCalculateAIInfo();
    void CalculateAIInfo();
    bool isCarGoingtoHitMe() const;
    bool isSafe() const;
    bool reachedObstacle();
    void FindDistanceFromBody();
    void GenerateAIEvents();
    void UpdateCharacterForAIState();

    int PathPointCount() const { return CharacterPathPointCount(path); }
    MAv3 PathPoint(int i) const { return CharacterPathPoint(path, i); }
    // The path point nearest to the character (the first of equals); 0 without a path.
    int NearestPathPoint() const;

    float car_danger_speed = 1.7f;
    float car_too_close = 0.96f;
    float TurningThreshold = 0.01f;
    e_AIState currentState = IDLE_STATE;
    e_AIState nextState = IDLE_STATE;
    float jumpHeight = 0.0f;
    float movingSpeed = 0.0f;
    float walkSpeed = 1.0f;
    float m_fallingSpeed = 0.0f;
    int jumpTimer = 0;
    int safeTimer = 0;
    int nextWayPoint = 0;
    int currentWayPoint = 255;
    const _tagCHARACTERPATHDATA* path = nullptr;
    CAnimatedNPC animation;
    CPedSound sound;
    s_AIInfo info;
    float distanceFromWall = 10000.0f;
    int pedNumber = 0;
    float turnMultiplier = 1.0f;
    bool m_fallingflag = false;
    MAv3 movingDir = MAv3(0.0f, 0.0f, 1.0f);
    bool m_placedOnFloor = false;
    bool m_NotABooleanTurnFlag = false;
    int m_fall_delay_count = 0;
    bool m_Render_Me_In_Replay = true;
    bool m_update_cull_flag = false;
    float m_fStartPhase = 0.0f; // the body's start phase, drawn with the properties

    static MAv3 explosionPosition;
    static float explosionRange;
    static int explosionFrame;
    static int pedCounter;

private:
    void SetIdle(int action);
    void SetWalkTarget();
    void StepMoving(bool changed);
};

// The game's explosions call this to alert every character (CCharacter::pedExplosionAlert).
void pedExplosionAlert(const MAv3& position, float range);
