// A mission's sound-bank requests and a bank's user data, both arbitrary: the first 32 bytes are
// the four {block, bank} requests as the mission file stores them, the rest the user data read
// through CVFDecoder for the director's bank name. Every request list gets slots inside the four,
// and a general slot only where one is free.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Sound/ee/MissionSound.h"
#include "System/Heap/Heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static const bool once = (HeapInit(), true);
    (void)once;
    MissionSoundBankRequest requests[MissionSound::SLOTS];
    std::memset(requests, 0xFF, sizeof requests);
    std::memcpy(requests, data, size < sizeof requests ? size : sizeof requests);
    const MissionSound::Plan plan = MissionSound::PlanRequests(requests);
    if (plan.general_slot < -1 || plan.general_slot >= MissionSound::SLOTS) std::abort();
    if (plan.general_slot >= 0 && plan.load[plan.general_slot]) std::abort();
    const size_t rest = size > sizeof requests ? size - sizeof requests : 0;
    bool flags[2] = {false, false};
    MissionSound::data_cback(static_cast<int>(rest), rest ? reinterpret_cast<const char*>(data + sizeof requests) : nullptr,
                             flags);
    if (flags[0] && flags[1]) std::abort(); // a name is one or the other
    return 0;
}
