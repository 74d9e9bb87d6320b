// Arbitrary snapshot bytes restored into an actor and its physics record (kvcheck::LoadSnapshot,
// as the check restores them), and into a logic node.
#include <cstdint>
#include <string>
#include <vector>

#include "Loaders.h"
#include "Mission/BaseObject.h"
#include "Mission/ObjectSnapshot.h"
#include "System/HandleManager.h"
#include "System/MemoryStream.h"

namespace {
HOBJECT Node()
{
    static HOBJECT s_hNode = [] {
        kvcheck::GameReady();
        return (new CHandleManager)->CreateLogicNode("CMissionNode", 1, nullptr);
    }();
    return s_hNode;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that any read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    kvcheck::SnapshotResult result;
    std::string error;
    kvcheck::LoadSnapshot(bytes.data(), bytes.size(), result, error);

    CMemoryStream mem;
    mem.Open(bytes.data(), static_cast<unsigned>(bytes.size()));
    SerialiseIn in(&mem);
    SendMessage(Node(), MSG_SERIALISE, static_cast<ISerialise*>(&in));
    OBobject* o = nullptr;
    SerialisePhysicsObject2(in, &o, 1.0f, nullptr, nullptr);
    return 0;
}
