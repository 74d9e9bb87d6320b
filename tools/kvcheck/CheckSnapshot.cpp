// snapshot: an actor's saved state, restored into a live actor through the object's own
// serialise message, as a saved game restores it; then its physics record when one follows.
#include "Check.h"
#include "Loaders.h"

#include <cstring>

#include "Mission/BaseObject.h"
#include "Mission/ObjectRecord.h"
#include "Mission/ObjectSnapshot.h"
#include "Mission/ObjectWorld.h"
#include "System/HandleManager.h"
#include "System/Heap/Heap.h"
#include "System/MemoryStream.h"

namespace kvcheck {

namespace {

// One actor for the whole process; its record is the one the restore writes.
struct SnapshotTarget {
    // The storage the AllocateActor hook hands out, so the restored fields can be read here
    // without going through the handle.
    _tagOBJECT record{};
    CHandleManager* handles = nullptr;
    HOBJECT actor = nullptr;
};

// The AllocateActor lambda captures nothing and reaches the record through this pointer, so Target
// sets it before creating the actor.
_tagOBJECT* g_pRecord = nullptr;

// Builds the target on the first call; the static's initialiser runs once, so later calls return
// the same actor. The hook has to be in place before CreateActor, and the target is never deleted.
SnapshotTarget& Target() {
    static SnapshotTarget* s = [] {
        GameReady();
        auto* t = new SnapshotTarget;
        g_pRecord = &t->record;
        t->handles = new CHandleManager;
        GetObjectWorld().AllocateActor = [] {
            *g_pRecord = _tagOBJECT{};
            return g_pRecord;
        };
        _tagCREATESTRUCT cs{};
        cs.uSize = 40;
        t->actor = t->handles->CreateActor("CBaseObject", &cs);
        return t;
    }();
    return *s;
}

// The water-hit count the object's own part writes before the handle's record.
constexpr unsigned kActorSnapshot = 4 + SNAPSHOT_ACTOR_SIZE;

} // namespace

// Sends the bytes to the actor as a serialise message and judges the outcome by how far the stream
// was read. Whatever follows the actor's part is taken as a physics record. result.actor points at
// the one shared record, so its values last until the next load writes over them.
bool LoadSnapshot(const uint8_t* data, size_t size, SnapshotResult& result, std::string& error) {
    SnapshotTarget& t = Target();
    result = SnapshotResult{};
    if (!t.actor) {
        error = "no actor to restore into";
        return false;
    }
    if (size > 0x7FFFFFFFu) {
        error = "the snapshot is larger than the game can read";
        return false;
    }
    bool ok = true;
    CMemoryStream mem;
    mem.Open(const_cast<uint8_t*>(data), static_cast<unsigned>(size)); // only read
    SerialiseIn in(&mem);
    SendMessage(t.actor, MSG_SERIALISE, static_cast<ISerialise*>(&in));
    // The message's return value is not used; a position short of the full actor size is what
    // marks a failed restore.
    if (mem.GetPosition() < kActorSnapshot) {
        error = "the snapshot ended after " + std::to_string(size) + " bytes; an actor's is " +
                std::to_string(kActorSnapshot) + ": nothing restored";
        ok = false;
    } else {
        // These two words are copied from the input itself, once the position has shown that the
        // actor's part was read.
        std::memcpy(&result.waterHits, data, 4);
        std::memcpy(&result.handleFlags, data + 4, 4);
        result.actor = &t.record;
        // Must be worked out before the physics read, which takes its bytes from the same stream.
        result.physicsBytes = static_cast<unsigned>(size) - mem.GetPosition();
        if (result.physicsBytes) {
            OBobject* o = nullptr;
            // Runs before the size is compared, so physicsRestored is set even for a record of the
            // wrong length. A zero result is no failure by itself: the size alone decides ok, and
            // CheckSnapshot reports the record as read but not applied.
            result.physicsRestored = SerialisePhysicsObject2(in, &o, 1.0f, nullptr, nullptr) != 0;
            if (result.physicsBytes != SNAPSHOT_PHYSICS_SIZE) {
                error = std::to_string(result.physicsBytes) + " bytes follow the actor's record; a physics record is " +
                        std::to_string(SNAPSHOT_PHYSICS_SIZE);
                ok = false;
            }
        }
    }
    return ok;
}

namespace {

bool CheckSnapshot(const std::filesystem::path&, const std::vector<uint8_t>& bytes, Report& report) {
    GameReady();
    // In the guest arena, as a saved game is.
    void* copy = bytes.size() <= 0x7FFFFFFFu ? HeapAllocate(static_cast<unsigned>(bytes.size() + 4)) : nullptr;
    if (!copy) return report.Fail("the snapshot does not fit in the game heap (%zu bytes)", bytes.size());
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    SnapshotResult r;
    std::string error;
    bool ok = LoadSnapshot(static_cast<const uint8_t*>(copy), bytes.size(), r, error);
    // Can be freed before the report because r holds plain values and a pointer to the target's
    // own record, not to these bytes.
    HeapFree(copy);
    if (!ok) return report.Fail("%s", error.c_str());
    const _tagOBJECT& o = *r.actor;
    report.Record("actor: water hits %d, handle flags 0x%08X, flags 0x%08X, frame %u, position (%g, %g, %g)",
                  r.waterHits, r.handleFlags, o.uFlags, o.uFrameReference, static_cast<double>(o.vectPosition[0]),
                  static_cast<double>(o.vectPosition[1]), static_cast<double>(o.vectPosition[2]));
    if (r.physicsBytes)
        report.Record("physics: %u bytes, %s", r.physicsBytes,
                      r.physicsRestored ? "restored" : "read but not applied (no physics engine in this tool)");
    return true;
}

const Register kSnapshot({"snapshot", "an actor's saved state, then its physics record if any", &CheckSnapshot});

} // namespace
} // namespace kvcheck
