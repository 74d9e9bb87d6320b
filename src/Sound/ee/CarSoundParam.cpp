/*
 * Turns the decoded records of a car entry into a sound parameter set and a gearbox set, both
 * allocated here and handed to the caller. Order matters: an N record must come before the
 * partials, graphs and pops it covers, and an M record before its gears, because records that
 * arrive too early are dropped. The declared counts cap how many partials and gears are stored.
 */
#include "Sound/ee/CarSoundParam.h"

#include <cstring>

#include "Sound/ee/CVFDecoder.h"

namespace {

// Counts arrive as floats: truncated, and kept inside the arrays' room (NaN counts as 0).
int Count(float f, int most) {
    if (!(f > 0.0f)) return 0;
    if (f >= static_cast<float>(most)) return most;
    return static_cast<int>(f);
}

// A throttle value: truncated; a value no int holds is clamped rather than converted.
int Throttle(float f) {
    // The negated comparison is also true for NaN, which then becomes 0 instead of the lower
    // clamp.
    if (!(f > -1e9f)) return f != f ? 0 : -1000000000;
    if (f > 1e9f) return 1000000000;
    return static_cast<int>(f);
}

void Partial(EnginePartialParam& p, const float* a) { p = {a[0], a[1], a[2], a[3], a[4]}; }

void Graph(VolumeGraphParam& g, const CVFParam& r) {
    // Arguments come in throttle and volume pairs, so 7 arguments give 3 points and the last is
    // ignored. More than 8 points leave the graph as it was.
    const int points = (r.args > 0 ? r.args : 0) / 2;
    if (points > VolumeGraphParam::MAX_POINTS) return;
    g.num_points = points;
    for (int i = 0; i < points; ++i) {
        g.in[i] = Throttle(r.arg[2 * i]);
        g.out[i] = r.arg[2 * i + 1];
    }
}

} // namespace

void CarSoundParseEntry(int size, const char* data, CarSoundParam*& csp, EngineHandlingParam*& ehp) {
    csp = nullptr;
    ehp = nullptr;
    if (size <= 0 || !data) return;
    CVFDecoder dec(size, data);
    CVFParam r;
    int engines = 0, exhausts = 0, resonances = 0, gears = 0;
    while (dec(&r)) {
        switch (r.type) {
        case 'N':
            if (!csp) csp = new CarSoundParam;
            if (!csp) return;
            // A repeated N reuses the object but wipes it, so earlier partials, graphs and pops
            // are lost. Partials that are declared but never given stay all zero.
            std::memset(csp, 0, sizeof *csp);
            csp->num_engines = Count(r.arg[0], CarSoundParam::MAX_PARTIALS);
            csp->num_exhausts = Count(r.arg[1], CarSoundParam::MAX_PARTIALS);
            csp->num_resonances = Count(r.arg[2], CarSoundParam::MAX_PARTIALS);
            csp->num_pops = Count(r.arg[3], CarSoundParam::MAX_PARTIALS);
            csp->siren = r.arg[4] != 0.0f;
            engines = exhausts = resonances = 0;
            break;
        case 'E':
            if (csp && engines < csp->num_engines) Partial(csp->engine[engines++], r.arg);
            break;
        case 'X':
            if (csp && exhausts < csp->num_exhausts) Partial(csp->exhaust[exhausts++], r.arg);
            break;
        case 'R':
            if (csp && resonances < csp->num_resonances) Partial(csp->resonance[resonances++], r.arg);
            break;
        case 'O':
            if (csp) csp->whatever = {r.arg[0], r.arg[1], r.arg[2], r.arg[3]};
            break;
        case 'T':
            if (csp) csp->pops = {r.arg[0], r.arg[1]};
            break;
        case 'e':
            if (csp) Graph(csp->eng_graph, r);
            break;
        case 'x':
            if (csp) Graph(csp->exh_graph, r);
            break;
        case 'r':
            if (csp) Graph(csp->res_graph, r);
            break;
        case 'M':
            if (!ehp) ehp = new EngineHandlingParam;
            if (!ehp) return;
            // As with N, a second M starts over, and the gear index returns to 0 with it.
            std::memset(ehp, 0, sizeof *ehp);
            ehp->min_rpm = r.arg[0];
            ehp->max_rpm = r.arg[1];
            ehp->upshift_rpm = r.arg[2];
            ehp->num_gears = Count(r.arg[3], EngineHandlingParam::MAX_GEARS);
            ehp->final_ratio = r.arg[4];
            gears = 0;
            break;
        case 'G':
            if (ehp && gears < ehp->num_gears) ehp->gear[gears++] = {r.arg[0], r.arg[1], r.arg[2], r.arg[3]};
            break;
        default:
            break;
        }
    }
}
