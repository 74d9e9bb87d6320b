/*
 * Drives a car along a timed route by producing a joypad scan, so the car is steered through the
 * same input a player would use. Start sets route time 0, Update then runs one step of a small
 * state machine, and GetPadData hands out the scan that step left in output. In the drive state
 * getTarget turns route time into a position and velocity on the Bezier route, and the pedals and
 * steering come from the car's error against it. Handbrake corners pass through hbrake, drift and
 * counter before driving resumes, all steering by NextTarget. Car and path are held by handle and
 * looked up on use, so either may vanish between updates.
 */
#include "Actors/CarAI.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Actors/AIPath.h"
#include "Actors/Car.h"
#include "Actors/VehicleManager.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "System/Heap/Heap.h"
#include "System/IStream.h"
#include "hw/census.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

// Steering gains used by Drive, in order: sideways velocity, yaw rate, sideways offset and heading
// error in radians. The last entry is no gain but the clamp on the offset, which limits that term
// to 68.2665 * 5.8594, about 400.
const float CCarAI::pathParams[5] = {-27.306599f, 52.15189f, -68.2665f, 651.8986f, 5.8593893f};
void (*CCarAI::s_pfnReport)(const char* pszLine) = nullptr;

namespace {

constexpr float kPi = 3.14159265f;
// Pad pressure per squared unit of wanted speed: 10 gives 18, and the byte saturates from about
// 36.7 upwards.
constexpr float kThrottle = 0.18903594f;

// Indexed by AIState in Update, so the order must follow the enum.
const char* const kStateNames[] = {"wait", "drive", "hbrake", "drift", "counter", "giveup", "brake"};

// An angle brought into [-pi, pi] by one turn either way.
float Wrap(float a) {
    // One turn is enough because callers pass the difference of two atan2 angles, which stays
    // within two pi. For example 3 - (-3) = 6 becomes about -0.28.
    if (a > kPi) return a - 2.0f * kPi;
    if (a < -kPi) return a + 2.0f * kPi;
    return a;
}

// hbrakeflag carries a due time rather than a yes or no, and -1 stands for none because users test
// it for being above 0.
Target NoTarget() {
    Target t{};
    t.hbrakeflag = -1.0f;
    return t;
}

// A null handle reads as no flags, so walking past the end of the waypoint chain is harmless here
// and in NextWaypoint.
int WaypointFlags(HOBJECT h) { return h ? static_cast<int>(::SendMessage(h, MSG_WAYPOINTFLAGS)) : 0; }
HOBJECT NextWaypoint(HOBJECT h) { return h ? reinterpret_cast<HOBJECT>(::SendMessage(h, MSG_NEXTWAYPOINT)) : nullptr; }

// The Bezier point of the x and z coordinates of four control points.
void Point(const AIVert* p, float t, float& x, float& z) {
    x = Bezier4(t, p[0].x, p[1].x, p[2].x, p[3].x);
    z = Bezier4(t, p[0].z, p[1].z, p[2].z, p[3].z);
}

} // namespace

u8 AIScanByte(float v) {
    // Written as a negated comparison so that a NaN also gives 0 instead of reaching the integer
    // cast.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<u8>(static_cast<int>(v));
}

// ---- Construction ------------------------------------------------------------------------------

CCarAI::CCarAI(HOBJECT hCar, CarAIData* pRoute) : m_hCar(hCar), AIspline(pRoute), m_hPath(pRoute ? pRoute->m_hParent : nullptr) {
    NextTarget = NoTarget();
    Park(1);
    if (Car* car = GetCar()) {
        car->MarkAsAIControlled();
        // The kind noted when the car was made did not know yet that the AI drives it.
        if (hw::census::g_bOn && car->pVehicle) [[unlikely]]
            hw::census::Keep("vehicle", VehicleCensusKind(*car));
    }
    MeasureRoute();
}

// Only the length table is freed; the route itself is merely referred to.
CCarAI::~CCarAI() { HeapFreeC(SplineLengths); }

unsigned CCarAI::Release() {
    // The count is copied first because the member no longer exists once the object has deleted
    // itself.
    const unsigned n = --m_uRefCount;
    if (n == 0) delete this;
    return n;
}

// Rebuilds the table of one length per segment. The count stays 0 when there is no route or the
// allocation fails, and getTarget then reports no valid target.
void CCarAI::MeasureRoute() {
    HeapFreeC(SplineLengths);
    SplineLengths = nullptr;
    m_nSplineLengths = 0;
    const CarAIData* r = Route();
    const int K = r ? r->GetSegmentCount() : 0;
    if (K <= 0) return;
    SplineLengths = static_cast<float*>(HeapMalloc(sizeof(float) * static_cast<size_t>(K)));
    if (!SplineLengths) return;
    m_nSplineLengths = K;
    // Neighbouring segments share an end point, so segment k uses vertices 3k to 3k + 3: segment 2
    // uses 6 to 9.
    for (int k = 0; k < K; ++k) SplineLengths[k] = GetSplineLength(r->GetVertex(3 * k));
}

// Gives the route only while its path object is alive and still holds this same route. The stored
// pointer is just compared, never followed, so a stale one is rejected here.
CarAIData* CCarAI::Route() const {
    if (!AIspline) return nullptr;
    const _tagHANDLE* h = GetLiveHandle(m_hPath);
    if (!h || !h->pClass || !h->pClass->IsKindOf(RUNTIME_CLASS(CAIPath))) return nullptr;
    return static_cast<const CAIPath*>(h->pClass)->GetRoute() == AIspline ? AIspline : nullptr;
}

Car* CCarAI::GetCar() const {
    const _tagHANDLE* h = GetLiveHandle(m_hCar);
    if (!h || !h->pClass || !h->pClass->IsKindOf(RUNTIME_CLASS(Car))) return nullptr;
    return static_cast<Car*>(h->pClass);
}

void CCarAI::Park(int bPark) const { ::SendMessage(m_hCar, MSG_INPUT_PARK, nullptr, bPark ? 1 : 0); }

void CCarAI::Report(const char* pszWhat) const {
    if (!s_pfnReport) return;
    char line[160];
    const CMission* m = CMission::GetInstance();
    std::snprintf(line, sizeof line, "car AI of actor %d: %s at game frame %u", m ? m->HandleToActorRef(m_hCar) : -1, pszWhat,
                  static_cast<unsigned>(CBase::GetGameFrame()));
    s_pfnReport(line);
}

// ---- Commands and the stream's interface ------------------------------------------------------

void CCarAI::SetOwner(__tagHOBJECT* hOwner) {
    m_hOwner = hOwner;
    ::SendMessage(hOwner, MSG_INPUT_STARTED);
}

void CCarAI::GetPadData(_tagJOYPADSCAN* pScan, unsigned int) {
    // A copy of what the last Update produced; asking for it does not advance the AI.
    if (pScan) *pScan = output;
}

// Returns 1 for a command it knows and 2 for any other.
DWORD CCarAI::OnCommand(int iCommand) {
    switch (iCommand) {
    case 1: Start(); return 1;
    case 2:
        Park(1);
        if (State != AI_wait) Report("stopped: wait");
        State = AI_wait;
        return 1;
    default: return 2;
    }
}

void CCarAI::Start() {
    State = AI_drive;
    Park(0);
    lasthbrake = -1.0f;
    const u32 frame = CBase::GetGameFrame();
    // The next even frame strictly after the current one: both 100 and 101 give 102. Until then
    // Update holds the car.
    startframe = static_cast<int>(2 * (frame / 2 + 1));
    output = _tagJOYPADSCAN{};
    NextTarget = NoTarget();
    char what[64];
    std::snprintf(what, sizeof what, "started, route time 0 at frame %d", startframe);
    Report(what);
    if (::SendMessage(m_hOwner, MSG_INPUT_ENABLED)) CMission::GetInstance()->SetChaseCar(m_hOwner);
}

// The driver is left waiting on the new route; command 1 has to start it.
void CCarAI::ChangePath(CarAIData* pRoute) {
    AIspline = pRoute;
    m_hPath = pRoute ? pRoute->m_hParent : nullptr;
    State = AI_wait;
    Park(1);
    startframe = 0;
    lasthbrake = -1.0f;
    output = _tagJOYPADSCAN{};
    NextTarget = NoTarget();
    // The lengths belong to the route: another route has other segments.
    MeasureRoute();
}

// Copies the live values, so WriteSnapshot stores this moment even if updates run before it is
// called.
void CCarAI::OnSnapshotBegin() {
    m_Snapshot.startframe = startframe;
    m_Snapshot.State = State;
    m_Snapshot.lasthbrake = lasthbrake;
    m_Snapshot.lastwaypointreached = lastwaypointreached;
}

BOOL CCarAI::WriteSnapshot(IStream* pStream) {
    if (!pStream) return 0;
    // The fields are packed by hand at offsets 0, 4, 8 and 12; ReadSnapshot relies on the same
    // layout.
    u8 bytes[AISNAPSHOT_SIZE];
    std::memcpy(bytes + 0, &m_Snapshot.startframe, 4);
    std::memcpy(bytes + 4, &m_Snapshot.State, 4);
    std::memcpy(bytes + 8, &m_Snapshot.lasthbrake, 4);
    std::memcpy(bytes + 12, &m_Snapshot.lastwaypointreached, 4);
    return pStream->Write(bytes, sizeof bytes) == sizeof bytes;
}

BOOL CCarAI::ReadSnapshot(IStream* pStream) {
    u8 bytes[AISNAPSHOT_SIZE];
    // A short read fails before any field is touched, leaving the running state as it was.
    if (!pStream || pStream->Read(bytes, sizeof bytes) != sizeof bytes) return 0;
    std::memcpy(&m_Snapshot.startframe, bytes + 0, 4);
    std::memcpy(&m_Snapshot.State, bytes + 4, 4);
    std::memcpy(&m_Snapshot.lasthbrake, bytes + 8, 4);
    std::memcpy(&m_Snapshot.lastwaypointreached, bytes + 12, 4);
    startframe = m_Snapshot.startframe;
    // A number outside the enum falls back to waiting, as State also indexes kStateNames.
    State = m_Snapshot.State >= AI_wait && m_Snapshot.State <= AI_brake ? static_cast<AIState>(m_Snapshot.State) : AI_wait;
    lasthbrake = m_Snapshot.lasthbrake;
    lastwaypointreached = m_Snapshot.lastwaypointreached;
    output = _tagJOYPADSCAN{};
    NextTarget = NoTarget();
    return 1;
}

// ---- The route ---------------------------------------------------------------------------------

void CCarAI::GetSplinePoint(const AIVert* pPoints, float t, float& x, float& z) { Point(pPoints, t, x, z); }

// Adds up 99 chords in the x-z plane, from t = 0 to 0.99; height is ignored. GettForDist walks the
// same samples, so distances measured by the two agree.
float CCarAI::GetSplineLength(const AIVert* pPoints) {
    float sum = 0.0f, x0, z0;
    Point(pPoints, 0.0f, x0, z0);
    for (int i = 1; i < 100; ++i) {
        float x1, z1;
        Point(pPoints, static_cast<float>(i) * 0.01f, x1, z1);
        sum += std::sqrt((x1 - x0) * (x1 - x0) + (z1 - z0) * (z1 - z0));
        x0 = x1;
        z0 = z1;
    }
    return sum;
}

// Inverse of the length walk: returns the first sampled t whose summed chords exceed d, so the
// answer comes in steps of 0.01. With chords of length 1, d = 10.5 gives 0.11. A d that the sum
// never exceeds gives 1, the segment's end.
float CCarAI::GettForDist(const AIVert* pPoints, float d) {
    float sum = 0.0f, x0, z0;
    Point(pPoints, 0.0f, x0, z0);
    for (int i = 1; i < 100; ++i) {
        const float t = static_cast<float>(i) * 0.01f;
        float x1, z1;
        Point(pPoints, t, x1, z1);
        sum += std::sqrt((x1 - x0) * (x1 - x0) + (z1 - z0) * (z1 - z0));
        if (sum > d) return t;
        x0 = x1;
        z0 = z1;
    }
    return 1.0f;
}

// Where the route should be at t seconds after the start, and how fast it moves there. It finds
// the leg between two waypoints that holds t, spreads the leg's length evenly over its time, and
// converts the distance covered into a Bezier parameter.
Target CCarAI::getTarget(float t) const {
    Target T = NoTarget();
    const CarAIData* r = Route();
    if (!r) return T;
    // Stands in as the start of the first leg: knot 0 at time 0.
    AIWayData prev{0, 0.0f};
    const AIWayData* cur = nullptr;
    int i = 0;
    for (; i < r->GetWaypointCount(); ++i) {
        const AIWayData* w = r->GetWaypoint(i);
        // The interval is half open, so a time equal to a waypoint's belongs to the next leg, and
        // a leg of no duration is never chosen. That keeps D below above zero.
        if (prev.time <= t && t < w->time) {
            cur = w;
            break;
        }
        prev = *w;
    }
    if (!cur) return T;

    T.waypointreached = i;
    const HOBJECT hFirst = r->GetWaypointHandle();
    if (i == 0) {
        T.reverseflag = (WaypointFlags(hFirst) & AIWP_REVERSE) ? 1 : 0;
        T.waypoint = nullptr;
    } else {
        // A chain shorter than the waypoint records reads as flags 0 where it has ended.
        HOBJECT hStart = hFirst;
        // Stops at the waypoint the leg starts from, number i - 1 counted from 0: for i = 3 that
        // is two steps from the first.
        for (int j = 0; j < i - 1 && hStart; ++j) hStart = NextWaypoint(hStart);
        const int flags = WaypointFlags(hStart);
        // Handbrake wins over brake. Its flag is the leg's end time, and getTarget of that time
        // falls in the following leg, which gives the direction out of the corner.
        if (flags & AIWP_HBRAKE)
            T.hbrakeflag = cur->time;
        else if (flags & AIWP_BRAKE)
            T.brakeflag = 1;
        // Reverse is read from the waypoint the leg ends at, as in the first-leg case above.
        if (WaypointFlags(NextWaypoint(hStart)) & AIWP_REVERSE) T.reverseflag = 1;
        T.waypoint = hStart;
    }

    // Knots were checked on loading (0 <= knot <= K, never backwards); the lengths are one per
    // segment, so a run that starts at the last knot stands there.
    const int K = m_nSplineLengths;
    const int k0 = prev.iKnot, k1 = cur->iKnot, n = k1 - k0;
    const float dt = t - prev.time, D = cur->time - prev.time;
    // Returns a fresh empty target so that flags already filled in do not reach the caller.
    if (K <= 0 || k0 < 0 || k1 > K) return NoTarget();
    float speed = 0.0f, u = 1.0f;
    int segment = K - 1;
    if (k0 >= K) {
        // Due at the route's last knot: no segment to travel.
    } else if (n < 2) {
        speed = SplineLengths[k0] / D;
        segment = k0;
        u = GettForDist(r->GetVertex(3 * k0), dt * speed);
    } else {
        // All segments of the leg share one speed. Lengths 10 and 30 over 4 seconds give 10, hence
        // 1 and 3 seconds; at dt = 2 the target is 10 into the second segment.
        float sum = 0.0f;
        for (int k = k0; k < k1; ++k) sum += SplineLengths[k];
        speed = sum / D;
        int j = 0;
        float acc = 0.0f;
        bool found = false;
        // Guards the division below when the leg's segments have no length.
        if (speed > 0.0f) {
            for (; j < n; ++j) {
                const float segTime = SplineLengths[k0 + j] / speed;
                if (dt < acc + segTime) {
                    found = true;
                    break;
                }
                acc += segTime;
            }
        }
        // Also reached when rounding leaves dt at or past the summed times; the target then stands
        // at the end of the leg.
        if (!found) {
            j = n - 1;
            u = 1.0f;
        } else {
            u = GettForDist(r->GetVertex(3 * (k0 + j)), (dt - acc) * speed);
        }
        segment = k0 + j;
    }

    const AIVert* p = r->GetVertex(3 * segment);
    Point(p, u, T.x, T.z);
    // Weights of the cubic's derivative: at u = 0 they are -3, 3, 0, 0, the direction from the
    // first to the second control point. Only the direction is kept, as the result is rescaled to
    // the leg's speed.
    const float w0 = -3.0f + 6.0f * u - 3.0f * u * u, w1 = 3.0f - 12.0f * u + 9.0f * u * u, w2 = 6.0f * u - 9.0f * u * u,
                w3 = 3.0f * u * u;
    const float tx = w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x;
    const float tz = w0 * p[0].z + w1 * p[1].z + w2 * p[2].z + w3 * p[3].z;
    const float len = std::sqrt(tx * tx + tz * tz);
    T.vx = len > 0.0f ? tx * speed / len : 0.0f;
    T.vz = len > 0.0f ? tz * speed / len : 0.0f;
    T.valid = 1;
    return T;
}

// ---- Driving -----------------------------------------------------------------------------------

_tagJOYPADSCAN CCarAI::HoldScan() const {
    _tagJOYPADSCAN s{};
    s.iTriangle = 120;
    const Car* car = GetCar();
    // Square also drives backwards on reverse legs, so it is pressed only while the wheels still
    // roll forward.
    if (car && car->query_wheel_speed() > 0.1f) s.iSquare = 120;
    return s;
}

void CCarAI::Update() {
    const AIState before = State;
    Car* car = GetCar();
    // State is kept, only the pad is released.
    if (!car) {
        output = _tagJOYPADSCAN{};
        return;
    }
    // A driver whose path has gone has no route: it holds and parks.
    if (State != AI_wait && State != AI_giveup && !Route()) {
        output = HoldScan();
        Park(1);
        State = AI_wait;
    }
    // A driver restored in the middle of a handbrake turn steers for the route's direction after
    // the corner, which its record does not hold: it is the route at the turn's due time.
    if ((State == AI_hbrake || State == AI_drift || State == AI_counter) && !NextTarget.valid && lasthbrake > 0.0f)
        NextTarget = getTarget(lasthbrake);
    switch (State) {
    case AI_drive:
        // Compared as signed 64-bit because the frame counter is unsigned. Drive subtracts
        // startframe without a sign, so it must not run before that frame.
        if (static_cast<s64>(CBase::GetGameFrame()) < startframe)
            output = HoldScan();
        else
            State = Drive();
        break;
    case AI_hbrake: State = Hbrake(); break;
    case AI_drift: State = Drift(); break;
    case AI_counter: State = Counter(); break;
    case AI_brake: State = Brake(); break;
    default: output = HoldScan(); break;
    }
    // Set after the state has run, since each state replaces the whole scan.
    output.iR1 = car->CheckHorn() ? 1 : 0;
    if (State != before) {
        char what[48];
        std::snprintf(what, sizeof what, "%s -> %s", kStateNames[before], kStateNames[State]);
        Report(what);
    }
}

AIState CCarAI::Drive() {
    Car* car = GetCar();
    if (!car || !car->body) {
        output = HoldScan();
        return AI_drive;
    }
    _tagJOYPADSCAN S{};
    // Fifty frames make a second of route time: started at 102, frame 352 is 5 seconds in.
    const float t = static_cast<float>(CBase::GetGameFrame() - static_cast<u32>(startframe)) * 0.02f;
    const Target T = getTarget(t);
    if (!T.valid) {
        output = HoldScan();
        NextTarget.valid = 0;
        Park(1);
        return AI_wait;
    }
    const MAv3 P = *phObjectPosition(&car->body->head);
    const MAv3 V = *phObjectVelocity(car->body);
    const MAv3 W = *phObjectAngularVelocity(car->body);
    const float dx = P.x() - T.x, dz = P.z() - T.z;
    const float s = std::sqrt(T.vx * T.vx + T.vz * T.vz);
    // A route that stands still has no ahead or behind: the car counts as ahead, and so brakes.
    const float along = s > 0.0f ? (dx * T.vx + dz * T.vz) / s : 0.0f;
    const float dist = std::sqrt(dx * dx + dz * dz);
    // The full distance, signed by whether the car is ahead of the target (positive) or behind it.
    // Offset 3 sideways and 4 ahead gives 5.
    const float e = along < 0.0f ? -dist : dist;
    if (std::fabs(e) > 30.0f) {
        output = HoldScan();
        ::SendMessage(m_hCar, MSG_CARAI_GIVEUP);
        Park(1);
        return AI_giveup;
    }
    // Aims 3.5 beyond the car's own progress rather than at the schedule: with t = 20, e = -5 and
    // s = 10 it looks at 19.85. The clamp is needed because the route has no target before time 0.
    float tLook = s > 0.0f ? t + (e + 3.5f) / s : t;
    if (tLook < 0.0f) tLook = 0.0f;
    Target N = getTarget(tLook);
    NextTarget = N;
    // The flag holds for a whole leg, so lasthbrake makes each due time trigger one turn; without
    // it the return to driving would start the same turn again.
    if (N.hbrakeflag > 0.0f && N.hbrakeflag != lasthbrake) {
        lasthbrake = N.hbrakeflag;
        NextTarget = getTarget(N.hbrakeflag);
        return AI_hbrake;
    }
    if (N.brakeflag) {
        output = HoldScan();
        return AI_brake;
    }
    // Each waypoint is announced once, when the look-ahead point rather than the car enters the
    // leg behind it.
    if (N.waypointreached > lastwaypointreached) {
        lastwaypointreached = N.waypointreached;
        ::SendMessage(m_hCar, MSG_CARAI_WAYPOINT, N.waypoint);
        char what[48];
        std::snprintf(what, sizeof what, "waypoint %d passed", N.waypointreached - 1);
        Report(what);
    }
    // The look-ahead has run past the route's last waypoint, which ends the drive even though the
    // car's present target is still valid.
    if (!N.valid) {
        output = HoldScan();
        Park(1);
        return AI_wait;
    }
    const float sN = std::sqrt(N.vx * N.vx + N.vz * N.vz);
    // Route speed corrected by 2 for each unit of lead or lag. At 20, being 5 ahead wants 10
    // (throttle 18) and being 5 behind wants 30 (throttle 170).
    const float desired = sN - 2.0f * e;
    if (desired > 0.0f && !N.reverseflag) {
        S.iCross = AIScanByte(kThrottle * desired * desired);
        // Turning limiter: the throttle is held to a share that grows with speed while the car yaws.
        const float ws = car->query_wheel_speed() * 2.2371364f;
        // A percentage that starts at tBase at rest and reaches 100 when the speed in miles per
        // hour equals tSpeed.
        const float limit = tBase + ((100.0f - tBase) / tSpeed) * (ws > 0.0f ? ws : 0.0f);
        // Pad byte to percent, 120 being 100 %. The cap below is the inverse: a limit of 50
        // becomes 64 - 8 = 56.
        const float thr = (static_cast<float>(S.iCross) + 8.0f) * 0.78125f;
        const float over = (thr - limit) * 100.0f / tFatness;
        if (over >= 1.0f && std::fabs(W.y()) > 0.1f) S.iCross = AIScanByte(static_cast<float>(static_cast<int>(limit * 1.28f) - 8));
    } else {
        S.iSquare = AIScanByte(kThrottle * desired * desired);
    }
    // A reversing car's nose points against its travel, so the direction is flipped before
    // headings are compared.
    if (N.reverseflag) {
        N.vx = -N.vx;
        N.vz = -N.vz;
        NextTarget.vx = N.vx;
        NextTarget.vz = N.vz;
    }
    // A standing target has no direction, and dividing by sN would fail.
    if (sN > 0.0f) {
        const float h = std::atan2(N.vx, N.vz);
        const float wx = -N.vz / sN, wz = N.vx / sN;
        const float latVel = wx * V.x() + wz * V.z();
        float yaw = W.y();
        float lat = wx * (P.x() - N.x) + wz * (P.z() - N.z);
        const float p4 = pathParams[4];
        // Far off the line, the clamp keeps the offset from overpowering the heading term.
        lat = lat > p4 ? p4 : lat < -p4 ? -p4 : lat;
        float err = Wrap(car->Heading() - h);
        if (N.reverseflag) {
            // Steering turns the car the other way when it rolls backwards.
            yaw = -yaw;
            err = -err;
        }
        // Negative steers left, positive right. The pad byte is four times this, so it saturates
        // at 63.75; a heading error of 0.1 radian alone is enough, at about 65.
        const float steer = pathParams[0] * latVel + pathParams[1] * yaw + pathParams[2] * lat + pathParams[3] * err;
        if (steer < 0.0f)
            S.iLeft = AIScanByte(-4.0f * steer);
        else
            S.iRight = AIScanByte(4.0f * steer);
    }
    output = S;
    return AI_drive;
}

AIState CCarAI::Hbrake() {
    Car* car = GetCar();
    if (!car || !car->body) return AI_drive;
    const MAv3 V = *phObjectVelocity(car->body);
    const float speed = std::sqrt(V.x() * V.x() + V.y() * V.y() + V.z() * V.z());
    // NextTarget holds the route after the corner, set by Drive on entry or by Update after a
    // restore.
    const float err = Wrap(car->Heading() - std::atan2(NextTarget.vx, NextTarget.vz));
    output = _tagJOYPADSCAN{};
    output.iTriangle = 240;
    if (err > 0.0f)
        output.iRight = 240;
    else
        output.iLeft = 240;
    // Too slow to slide any further, so normal driving takes over whatever the angle.
    if (speed < 3.676f) return AI_drive;
    if (std::fabs(err) < 0.6f) return AI_drift;
    return AI_hbrake;
}

AIState CCarAI::Drift() {
    Car* car = GetCar();
    if (!car || !car->body) return AI_drive;
    const float err = Wrap(car->Heading() - std::atan2(NextTarget.vx, NextTarget.vz));
    const float yaw = phObjectAngularVelocity(car->body)->y();
    const float ws = car->query_wheel_speed();
    output = _tagJOYPADSCAN{};
    // Throttle grows with whole units of wheel speed: 12.7 gives 2 * 12 + 90 = 114. The wheels are
    // left straight.
    output.iCross = AIScanByte(2.0f * static_cast<float>(static_cast<int>(ws > 0.0f ? ws : 0.0f)) + 90.0f);
    // Nearly on the exit heading: the remaining spin must be caught. If the spin dies down before
    // that, Drive corrects the rest.
    if (std::fabs(err) < 0.153f) return AI_counter;
    if (std::fabs(yaw) < 0.92f) return AI_drive;
    return AI_drift;
}

AIState CCarAI::Counter() {
    Car* car = GetCar();
    if (!car || !car->body) return AI_drive;
    const float yaw = phObjectAngularVelocity(car->body)->y();
    const float ws = car->query_wheel_speed();
    output = _tagJOYPADSCAN{};
    output.iCross = AIScanByte(2.0f * static_cast<float>(static_cast<int>(ws > 0.0f ? ws : 0.0f)) + 90.0f);
    // Full lock against the spin, the same sign as the yaw term in Drive, until the yaw rate falls
    // below 0.92.
    if (yaw > 0.0f)
        output.iRight = 240;
    else
        output.iLeft = 240;
    return std::fabs(yaw) < 0.92f ? AI_drive : AI_counter;
}

AIState CCarAI::Brake() {
    output = HoldScan();
    Car* car = GetCar();
    if (!car || !car->body) return AI_brake;
    const float yaw = phObjectAngularVelocity(car->body)->y();
    // Only the yaw damping of Drive's steering is used here: a yaw rate of 0.5 gives 0.5 * 52.15 *
    // 4, a right press of 104.
    if (yaw > 0.0f)
        output.iRight = AIScanByte(yaw * pathParams[1] * 4.0f);
    else
        output.iLeft = AIScanByte(yaw * pathParams[1] * -4.0f);
    const MAv3 V = *phObjectVelocity(car->body);
    // Stopping ends in waiting, not driving, so the route goes on only after a new start command.
    if (std::sqrt(V.x() * V.x() + V.z() * V.z()) < 0.5f) {
        Park(1);
        return AI_wait;
    }
    return AI_brake;
}
