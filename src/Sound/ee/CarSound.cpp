/*
 * Turns a car's state into the inputs of its sound objects. The constructor gets a bank and
 * parameters from the shared CarSoundManager and builds the partials, horn, tyres and Transmission
 * with pointers to this object's own fields. update() then steers them mainly by rewriting those
 * fields. A null trans marks a silent car, on which update() does nothing beyond the shared crunch
 * countdown. The manager and the crunch state are static, so they belong to all cars together.
 */
#include "Sound/ee/CarSound.h"

#include <cmath>

#include "Actors/BaseCamera.h"
#include "Actors/Car.h"
#include "Actors/Wheel.h"
#include "Sound/ee/CarSoundManager.h"
#include "Sound/ee/CrashSound.h"
#include "System/System.h"
#include "physics/objects/obObject.h"
#include "physics/objects/phObject.h"

CarSoundManager* CarSound::csman = nullptr;
int CarSound::csman_refcnt = 0;
// Lowered by the update of each car, so it counts updates, not time. While it is above zero no new
// crunch starts.
int CarSound::crunchDelay = 0;
MAv3 CarSound::crunchPos = MAv3(0.0f, 0.0f, 0.0f);

namespace {

constexpr float kRpmPerRadianPerSecond = 9.549296f; // 60 / 2 pi
constexpr float kMostAirborneWheelRpm = 2000.0f;
constexpr float kIdleAirborneWheelRpm = 100.0f;
constexpr int kLeastAirborneThrottle = 31;
constexpr float kLockedSkidSpeed = 80.0f; // faster than this a locked wheel slides at full
constexpr float kMostSkid = 3.0f;

template <class T>
void Delete(T*& p) {
    delete p;
    p = nullptr;
}

// Every partial of one group on the bank's samples from `sample`; the ones past the room still
// take their sample numbers.
template <int N>
int MakePartials(EnginePartial* (&out)[N], int& made, int declared, const EnginePartialParam* params, int bank, int sample,
                 const MAv3* pos, const MAv3* vel, const float* groupVol, const float* revs) {
    for (int i = 0; i < declared; ++i)
        if (made < N) {
            EnginePartial* p = new EnginePartial(bank, sample + i, pos, vel, groupVol, revs, params[i]);
            if (p) out[made++] = p;
        }
    // Advances by the declared count, not by the number made. With 8 declared and room for 6,
    // samples 0 to 5 are used and the next group still starts at 8.
    return sample + declared;
}

} // namespace

// For these vehicles the in-car camera does not select the in-car mix: update() keeps the outside
// weights and the body's position.
bool CarSound::IsOutsideMixVehicle(int number) {
    switch (number) {
    case 9: case 24: case 35: case 36: case 43: case 58: case 61: case 70: case 74: return true;
    default: return false;
    }
}

CarSound::CarSound(Car* car) : pcar(car) {
    reg(this);
    if (!csman) csman = new CarSoundManager;
    // Counted before the early returns below, because the destructor lowers the count for silent
    // cars too.
    ++csman_refcnt;
    if (!csman || !car) return;
    const VEHICLE_ID vid = car->getVehicleId();
    // reg has to come before the two lookups, since it fills the places they read.
    const int bank = csman->reg(vid, car->query_soundbank_offset());
    const CarSoundParam* csp = csman->get_sound_param(vid);
    EngineHandlingParam* ehp = csman->get_handling_param(vid);
    // An entry without a gearbox, or with one of no gears, has no engine speed to play at.
    if (bank == -1 || !csp || !ehp || ehp->num_gears < 1) return;

    // Samples lie in the bank in the order engines, exhausts, resonances, pops, horn or siren,
    // tracks. With 4, 2, 1 and 3 of the first four, the pops start at 7, the horn is 10 and the
    // track sample is 11.
    int sample = 0;
    sample = MakePartials(eng, num_eng, csp->num_engines, csp->engine, bank, sample, &carsndpos, &carsndvel, &eng_vol, &revs);
    sample = MakePartials(exh, num_exh, csp->num_exhausts, csp->exhaust, bank, sample, &carsndpos, &carsndvel, &exh_vol, &revs);
    sample = MakePartials(res, num_res, csp->num_resonances, csp->resonance, bank, sample, &carsndpos, &carsndvel, &res_vol,
                          &revs);
    if (csp->num_pops > 0) pops = new EnginePops(bank, sample, csp->num_pops, csp->pops, ehp);
    sample += csp->num_pops;
    if (csp->siren) horn = new SirenSound(bank, sample, &carsndpos, &carsndvel, car);
    else horn = new HornSound(bank, sample, &carsndpos, &carsndvel, car);
    const int trackSample = sample + 1;

    for (int i = 0; i < csp->eng_graph.num_points; ++i) eng_graph.add(csp->eng_graph.in[i], csp->eng_graph.out[i]);
    for (int i = 0; i < csp->exh_graph.num_points; ++i) exh_graph.add(csp->exh_graph.in[i], csp->exh_graph.out[i]);
    for (int i = 0; i < csp->res_graph.num_points; ++i) res_graph.add(csp->res_graph.in[i], csp->res_graph.out[i]);
    eng_rest_vol = csp->whatever.eng_level;
    exh_rest_vol = csp->whatever.exh_level;
    res_rest_vol = csp->whatever.res_level;
    hack_vol = csp->whatever.volumething;

    // The tyres: the player's two driven wheels each skid and roll by their surface; another
    // vehicle only skids, where its engine is, unless it runs on tracks.
    if (!IsNonPlayerVehicle(vid)) {
        for (int i = 0; i < WHEELS; ++i) {
            skid[i] = new SkidSound(IDB_SKID, &wheel_pos[i], &carsndvel, &skid_val[i], &surface[i]);
            wnoise[i] = new WheelSound(IDB_WHEELNOISE, 0, &wheel_pos[i], &carsndvel, &surface[i]);
        }
        if (skid[1]) skid[1]->adjust_startpos();
        if (wnoise[0]) wnoise[0]->adjust_startpos();
    } else {
        skid[0] = new SkidSound(IDB_SKID, &carsndpos, &carsndvel, &skid_val[0], &surface[0]);
        const int number = static_cast<int>(ModelIndex(vid));
        if (number == VEHICLE_PANZERIII || number == VEHICLE_SDKFZ2511) {
            // The track sound comes from the vehicle's own bank, and the null surface means it is
            // given no ground type to follow.
            for (int i = 0; i < WHEELS; ++i) wnoise[i] = new WheelSound(bank, trackSample, &wheel_pos[i], &carsndvel, nullptr);
            if (wnoise[0]) wnoise[0]->adjust_startpos();
        }
    }

    car->setCrunchCallback(&crunchCB);
    crunchDelay = 0;
    // Made only after every early return has been passed, so a non-null trans tells update() that
    // the parameters were usable.
    trans = new Transmission(ehp, &wheel_rpm, &wspin, &gear_rpm, &on_ground);
    min_rpm = ehp->min_rpm;
    max_rpm = ehp->max_rpm;
}

// The sound objects are deleted in the body, while the fields they were given pointers to still
// exist.
CarSound::~CarSound() {
    for (int i = 0; i < num_eng; ++i) Delete(eng[i]);
    for (int i = 0; i < num_exh; ++i) Delete(exh[i]);
    for (int i = 0; i < num_res; ++i) Delete(res[i]);
    for (int i = 0; i < WHEELS; ++i) {
        Delete(skid[i]);
        Delete(wnoise[i]);
    }
    Delete(pops);
    Delete(horn);
    Delete(trans);
    // Cleared only if it is still this class's callback, so one installed by other code stays.
    if (pcar && pcar->crunchCallback == &crunchCB) pcar->setCrunchCallback(nullptr);
    // Purged with the sound list while its car lives on: the car must not delete it again.
    if (pcar && pcar->car_snd == this) pcar->car_snd = nullptr;
    if (--csman_refcnt == 0) Delete(csman);
}

void CarSound::crunchCB(float strength, Wheel*) {
    if (crunchDelay != 0) return;
    MAv3 still(0.0f, 0.0f, 0.0f);
    // The hold starts only when a sound was really made; a failed attempt leaves the next crunch
    // free to try. The callback is static and cannot tell which car called, so it uses the
    // position stored by the player's update.
    if (make_suspension_sound(strength, crunchPos, still)) crunchDelay = CRUNCH_HOLD;
}

void CarSound::update() {
    if (crunchDelay > 0) --crunchDelay;
    if (!trans) return;
    Car& car = *pcar;
    const bool player = !car.IsNonPlayer();
    OBobject* body = car.GetBody();

    bool inCar = false;
    if (player && g_pSystem) {
        const HOBJECT camera = g_pSystem->GetCamera();
        const MAv3* listener = nullptr;
        // With a car camera the sound is placed at the listener. If the vehicle is an outside-mix
        // one, the body's position replaces it below.
        if (camera && SendMessage(camera, MSG_ISCARCAMERA, nullptr, 0) != 0 && snd()->camera_query_pos(listener) &&
            listener) {
            carsndpos = *listener;
            inCar = !IsOutsideMixVehicle(static_cast<int>(ModelIndex(car.getVehicleId())));
        }
    }
    if (!inCar && body) carsndpos = *phObjectPosition(&body->head);
    carsndvel = body ? *phObjectVelocity(body) : MAv3(0.0f, 0.0f, 0.0f);
    // Inside, the engine is at full volume and the exhaust and resonance at half; outside it is
    // the other way round.
    const float engWeight = inCar ? 1.0f : 0.5f;
    const float exhWeight = inCar ? 0.5f : 1.0f;
    if (player) crunchPos = carsndpos;

    wspin = car.query_wheelspin();
    load = car.query_accel_pressure();
    // Asked for before on_ground, gear_rpm and wheel_rpm are refreshed, so the pointers held by
    // trans still lead to the values of the previous update. Moving this line changes what the
    // gearbox sees.
    revs = trans->engine_rpm();

    const float radius = car.query_wheels_radius();
    // A wheel of no radius turns at no measurable speed.
    const float perRadius = radius > 0.0f ? kRpmPerRadianPerSecond / radius : 0.0f;
    const bool locked = car.is_wheel_locked(0);
    // A locked wheel's own rotation says nothing about the gearing, so the road speed stands in
    // for it.
    gear_rpm = locked ? car.query_speed() * perRadius : car.query_wheels_angular_speed() * kRpmPerRadianPerSecond;
    // With two or more driven wheels, both of the first two must touch; one lifted wheel counts as
    // airborne.
    on_ground = car.drivenWheelCount >= 2 ? car.is_wheel_on_ground(0) && car.is_wheel_on_ground(1) : car.is_wheel_on_ground(0);
    if (!on_ground) {
        // In the air the throttle takes the place of speed. At radius 0.5 a load of 100 gives
        // about 1910 rpm, and 105 would give 2005 and is held at 2000. Without thrust, or with a
        // load under 31, the wheels idle at 100.
        const float spun = static_cast<float>(load) * perRadius;
        wheel_rpm = car.queryThrust() > 0.0f && load >= kLeastAirborneThrottle
                        ? (spun < kMostAirborneWheelRpm ? spun : kMostAirborneWheelRpm)
                        : kIdleAirborneWheelRpm;
    } else if (wspin < 0.5f) {
        // With little wheelspin the wheels follow the road. From 0.5 upwards they take gear_rpm
        // instead.
        wheel_rpm = locked ? 0.0f : car.query_speed() * perRadius;
    } else {
        wheel_rpm = gear_rpm;
    }

    // The tyres: a wheel slides by the car's wheelspin or its own skid, at most 3; a locked
    // wheel at speed slides fully; in the air nothing slides.
    const bool fast = car.query_speed() > kLockedSkidSpeed;
    for (int i = 0; i < WHEELS; ++i) {
        // If there is no such wheel the last position is kept.
        if (const Wheel* w = car.GetDrivingWheel(i)) wheel_pos[i] = w->GetGroundPos();
        float slide = 0.0f;
        if (on_ground) {
            if (fast && car.is_wheel_locked(i)) {
                slide = kMostSkid;
            } else {
                // A wheelspin of 0.4 gives 1.2, which a wheel skid of 2 raises to 2. A wheelspin
                // of 1.5 gives 4.5 and is cut to 3.
                slide = kMostSkid * wspin;
                const float own = car.query_wheel_skid_amount(i);
                if (own > slide) slide = own;
                if (slide > kMostSkid) slide = kMostSkid;
            }
        }
        skid_val[i] = slide;
        const int under = car.query_wheel_on_surface(i);
        // Zero and negative answers both become 0, so the initial -1 lasts only until the first
        // update.
        surface[i] = under > 0 ? under : 0;
    }

    const bool decoupled = trans->is_decoupled();
    clutch_out = decoupled ? 1.0f : 0.0f;
    car.set_gearchange(decoupled);
    // While the gearbox is decoupled the throttle does not count, and the fixed rest volumes
    // replace the graphs.
    if (decoupled) {
        eng_vol = eng_rest_vol;
        exh_vol = exh_rest_vol;
        res_vol = res_rest_vol;
    } else {
        eng_vol = eng_graph(load);
        exh_vol = exh_graph(load);
        res_vol = res_graph(load);
    }
    // Below 1 mph this overrides both the graph and the rest volume, for the engine alone. It must
    // stay ahead of the weighting so that the outside mix still halves it.
    if (car.cp.speed * kMphPerMetrePerSecond < 1.0f) eng_vol = hack_vol;
    eng_vol *= engWeight;
    exh_vol *= exhWeight;
    res_vol *= exhWeight;

    if (pops) pops->update(&carsndpos, &carsndvel, revs, static_cast<float>(load));
}

void CarSound::Serialise(ISerialise& s) {
    if (trans) trans->Serialise(s);
}
