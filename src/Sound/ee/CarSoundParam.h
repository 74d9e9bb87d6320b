// A vehicle's engine-sound description, read from its entry of the car block file: the engine,
// exhaust and resonance partials with their speed windows, the throttle volume graphs, the pops,
// horn or siren, and the gearbox the engine sound follows. The design choice: every array has a
// fixed room (a bank holds at most 24 samples, so no entry can use more partials than that), so
// a parameter set is one plain object that copies by assignment and a count read from a record
// can never size an allocation.
#pragma once

#include "System/Heap/HeapNew.h"

struct EnginePartialParam {
    float rpm;  // engine speed the sample was recorded at; negative: play at its own pitch
    float min1; // silent at or below
    float max1; // full from
    float max2; // full up to
    float min2; // silent at or above
};

struct EnginePopParam {
    float thresh_rpm;
    float frequency;
};

struct VolumeGraphParam {
    enum { MAX_POINTS = 8 };
    int num_points;
    int in[MAX_POINTS];     // throttle
    float out[MAX_POINTS];  // volume
};

struct OtherOtherData {
    float eng_level, exh_level, res_level; // group volumes while the gearbox is decoupled
    float volumething;                     // engine volume while the car stands still
};

struct CarSoundParam {
    KV_HEAP_NEW
public:
    enum { MAX_PARTIALS = 24 };
    // Declared counts (0 .. MAX_PARTIALS): the sample numbering follows them even where fewer
    // partials were given or are played.
    int num_engines, num_exhausts, num_resonances, num_pops;
    bool siren;
    EnginePartialParam engine[MAX_PARTIALS];
    EnginePartialParam exhaust[MAX_PARTIALS];
    EnginePartialParam resonance[MAX_PARTIALS];
    EnginePopParam pops;
    VolumeGraphParam eng_graph, exh_graph, res_graph;
    OtherOtherData whatever;
};

struct GearHandlingParam {
    float ratio;
    float lowest_rpm;   // change down below this
    float inertia_up;   // engine-speed slew per update, upwards and downwards, in this gear
    float inertia_down;
};

struct EngineHandlingParam {
    KV_HEAP_NEW
public:
    enum { MAX_GEARS = 16 };
    float min_rpm, max_rpm, upshift_rpm, final_ratio;
    int num_gears; // 0 .. MAX_GEARS
    GearHandlingParam gear[MAX_GEARS];
};

// The records of one car entry's user data into fresh parameter sets (either may stay null: no
// 'N' or no 'M' record). The loader's callback, the fuzz target and kvcheck read entries through
// this one function.
void CarSoundParseEntry(int size, const char* data, CarSoundParam*& csp, EngineHandlingParam*& ehp);
