// Arbitrary bytes as a car entry's user data, through the game's own record reader (CVFDecoder):
// on the input itself and laid over a whole entry. Whatever the records say, the counts stay
// inside the parameters' arrays, and the volume graphs the car sound builds from them stay sorted.
#include <cstdlib>

#include "FuzzSupport.h"
#include "Sound/ee/CarSoundObjects.h"
#include "Sound/ee/CarSoundParam.h"
#include "blk/BlkWriter.h"

namespace {

std::vector<uint8_t> WholeEntry() {
    kvblk::BankDesc b;
    b.name = "SAMPLE_CAR";
    const std::vector<std::pair<char, std::vector<float>>> records = {
        {'N', {2, 1, 1, 2, 0}},       {'E', {1500, 0, 500, 2500, 3500}}, {'E', {4500, 2500, 3500, 7000, 7500}},
        {'X', {3000, 0, 500, 7000, 8000}}, {'R', {-1, 2500, 3000, 4000, 4500}}, {'O', {0.5f, 0.5f, 0.2f, 0.5f}},
        {'T', {3000, 0.9f}},          {'e', {0, 0.5f, 255, 1}},          {'x', {0, 0.3f, 255, 0.8f}},
        {'r', {0, 0.2f, 255, 0.4f}},  {'M', {800, 7000, 5500, 4, 3.5f}},  {'G', {3.2f, 0, 300, 200}},
        {'G', {2.1f, 2500, 250, 150}}, {'G', {1.5f, 2800, 200, 120}},     {'G', {1.1f, 3000, 150, 100}}};
    for (const auto& [type, values] : records) b.records.push_back({static_cast<uint8_t>(type), values, {}});
    return kvblk::UserData(b);
}

void Check(const VolumeGraphParam& p) {
    if (p.num_points < 0 || p.num_points > VolumeGraphParam::MAX_POINTS) std::abort();
    CarVolumeGraph g;
    for (int i = 0; i < p.num_points; ++i) g.add(p.in[i], p.out[i]);
    for (int i = 1; i < g.num_points; ++i)
        if (g.in[i - 1] > g.in[i]) std::abort();
    for (int load : {-1, 0, 100, 255, 1 << 20}) (void)g(load);
}

void Load(const uint8_t* data, size_t size) {
    CarSoundParam* csp = nullptr;
    EngineHandlingParam* ehp = nullptr;
    CarSoundParseEntry(static_cast<int>(size), reinterpret_cast<const char*>(data), csp, ehp);
    if (csp) {
        for (int n : {csp->num_engines, csp->num_exhausts, csp->num_resonances, csp->num_pops})
            if (n < 0 || n > CarSoundParam::MAX_PARTIALS) std::abort();
        Check(csp->eng_graph);
        Check(csp->exh_graph);
        Check(csp->res_graph);
    }
    if (ehp && (ehp->num_gears < 0 || ehp->num_gears > EngineHandlingParam::MAX_GEARS)) std::abort();
    delete csp;
    delete ehp;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> valid = WholeEntry();
    return kvfuzz::RawAndOverTemplate(data, size, valid, Load);
}
