// One vehicle's sound: its engine, exhaust and resonance partials following the engine speed of
// a gearbox model, throttle volume graphs, exhaust pops, the horn or siren, and the suspension's
// crunches. The design choice: a vehicle whose entry gives no usable parameters (no entry, no
// gearbox, no gears) gets a silent sound that makes no objects and does nothing each frame.
#pragma once

#include "Sound/ee/CarSoundObjects.h"
#include "Sound/ee/CarWheelSounds.h"
#include "Sound/ee/Transmission.h"

class Car;
class CarSoundManager;
class ISerialise;
class Wheel;

class CarSound : public Updateable {
public:
    enum { MAX_ENGINES = 6, MAX_EXHAUSTS = 6, MAX_RESONANCES = 1 };
    enum { CRUNCH_HOLD = 20 };
    enum { WHEELS = 2 }; // the driven wheels whose tyres sound
    // The tracked vehicles, which roll on their own track sample.
    enum { VEHICLE_PANZERIII = 72, VEHICLE_SDKFZ2511 = 73 };

    explicit CarSound(Car* car);
    ~CarSound() override;
    void update() override;
    // The gearbox's record (nothing for a silent sound).
    void Serialise(ISerialise& s);
    bool is_silent() const { return trans == nullptr; }

    static void crunchCB(float strength, Wheel* wheel);
    static bool IsOutsideMixVehicle(int number);

    Car* pcar;
    float revs = 0.0f;
    int load = 0;
    EnginePartial* eng[MAX_ENGINES] = {};
    EnginePartial* exh[MAX_EXHAUSTS] = {};
    EnginePartial* res[MAX_RESONANCES] = {};
    int num_eng = 0, num_exh = 0, num_res = 0; // the partials made
    SkidSound* skid[WHEELS] = {};
    WheelSound* wnoise[WHEELS] = {};
    HornSound* horn = nullptr;
    EnginePops* pops = nullptr;
    float min_rpm = 0.0f, max_rpm = 0.0f;
    float eng_vol = 0.0f, exh_vol = 0.0f, res_vol = 0.0f;
    float exh_rest_vol = 0.0f, eng_rest_vol = 0.0f, res_rest_vol = 0.0f;
    float hack_vol = 0.0f;
    CarVolumeGraph eng_graph, exh_graph, res_graph;
    float clutch_out = 0.0f;
    float skid_val[WHEELS] = {};
    int surface[WHEELS] = {-1, -1};
    MAv3 wheel_pos[WHEELS] = {MAv3(0.0f, 0.0f, 0.0f), MAv3(0.0f, 0.0f, 0.0f)};
    float wheel_rpm = 0.0f, gear_rpm = 0.0f, wspin = 0.0f;
    bool on_ground = false;
    MAv3 carsndpos = MAv3(0.0f, 0.0f, 0.0f);
    MAv3 carsndvel = MAv3(0.0f, 0.0f, 0.0f); // the body's velocity this frame, which the sounds follow
    Transmission* trans = nullptr;

    static CarSoundManager* csman;
    static int csman_refcnt;
    static int crunchDelay;
    static MAv3 crunchPos;
};
