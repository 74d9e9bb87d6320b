// Arbitrary snapshot bytes restored into an actor, a logic node and an optional physics body.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Mission/BaseObject.h"
#include "Mission/ObjectRecord.h"
#include "Mission/ObjectSnapshot.h"
#include "Mission/ObjectWorld.h"
#include "System/HandleManager.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"

namespace {
_tagOBJECT g_Record;
struct Setup {
    Setup()
    {
        HeapInit();
        handles = new CHandleManager;
        GetObjectWorld().AllocateActor = [] { g_Record = _tagOBJECT{}; return &g_Record; };
        _tagCREATESTRUCT cs{};
        cs.uSize = 40;
        actor = handles->CreateActor("CBaseObject", &cs);
        node = handles->CreateLogicNode("CMissionNode", 1, nullptr);
    }
    CHandleManager* handles;
    HOBJECT actor, node;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup s;
    std::vector<uint8_t> bytes(data, data + size);
    for (HOBJECT h : {s.actor, s.node}) {
        CMemoryStream mem;
        mem.Open(bytes.data(), static_cast<unsigned>(bytes.size()));
        SerialiseIn in(&mem);
        SendMessage(h, MSG_SERIALISE, static_cast<ISerialise*>(&in));
        OBobject* o = nullptr;
        SerialisePhysicsObject2(in, &o, 1.0f, nullptr, nullptr);
    }
    return 0;
}
