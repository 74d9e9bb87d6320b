// The staging nodes on the node bench: the zone swap between two volumes, the collision watch, the
// clip end, the actor-set and character controls, the hard-coded actor, and the actor lists of
// the object-activity node written as a "targets" line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "MessageTap.h"
#include "NodeBench.h"
#include "Game/Career.h"
#include "Game/LevelList.h"
#include "Mission/ObjectApi.h"
#include "Mission/ZoneNodes.h"
#include "System/MemoryStream.h"
#include "System/Serialise.h"

namespace kvtest {
namespace {

using Events = std::vector<std::string>;

// Every volume is made at the origin with the same box, so tests tell them apart by index:
// Volumes(2) gives keys 1,1 and 1,2, which the tests reach as Actor(0) and Actor(1) and name in
// ref lines as 0 and 1.
std::string Volumes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "instance class=3 key=1," + std::to_string(i + 1) + " pos=0,0,0\nbox 2 2 2\n";
    return s;
}

class ZoneNodeTest : public NodeBench {
protected:
    // The cast is unchecked: T has to be the class that the node line's class number creates, or
    // the fields read through the pointer are meaningless.
    template <class T>
    static T* NodeObject(int i) {
        return static_cast<T*>(static_cast<_tagHANDLE*>(Node(i))->pClass);
    }
public:
    // Public because Snapshot below is not a fixture class and still needs the bench's node
    // handles.
    static HOBJECT NodeAt(int i) { return Node(i); }

protected:
    static unsigned Zones() { return g_pSystem->m_GameWorld.GetVisibleZones(); }
};

// The node awaits one volume at a time. Reaching the second volume undoes the first change (12
// out, 3 in), reaching the first applies it again (3 out, 12 in), and each swap makes the other
// volume the awaited one.
TEST_F(ZoneNodeTest, TheZoneNodeSwapsZonesAsThePlayerDrivesBetweenItsVolumes) {
    Begin(kHead + Volumes(3) +
          "node class=38 key=2,1\nprop ref pFirstVolume 0\nprop ref pSecondVolume 1\n"
          "prop int pFirstZonesAdd 12\nprop int pFirstZonesRemove 3\n");
    const HOBJECT first = Actor(0), second = Actor(1), other = Actor(2);
    EXPECT_TRUE(IsLogicNodeEnabled(Node(0))) << "the node switches itself on at the start";
    EXPECT_EQ(Zones(), ~3u) << "the first change, over a level that shows every zone";
    // The same start from zones 15.
    EXPECT_EQ(Disable(0), 1u);
    // The node is already on after Begin, so it is switched off before this second start. 15
    // without 3 is 12, and adding 12 changes nothing more; the add itself first shows when a later
    // swap goes from 3 back to 12.
    g_pSystem->m_GameWorld.SetVisibleZones(15);
    EXPECT_EQ(Enable(0), 1u);
    EXPECT_EQ(Zones(), 12u);

    MessageTap tap(second, {MSG_CONTACT});
    // The toucher is a third volume rather than the car, so the contact is passed on to the volume
    // but must not swap the zones.
    Contact(second, other);
    EXPECT_EQ(tap.heard.size(), 1u) << "another object's contact reaches the volume once";
    EXPECT_EQ(Zones(), 12u);
    Contact(first, car);
    EXPECT_EQ(Zones(), 12u) << "the first volume is not awaited yet";

    // Repeated rows check that touching the same volume again does nothing, because the node then
    // waits for the other one. From 12 the masks run 3, 3, 12, 12, 3.
    const struct {
        HOBJECT volume;
        unsigned zones;
    } steps[] = {{second, 3u}, {second, 3u}, {first, 12u}, {first, 12u}, {second, 3u}};
    for (const auto& s : steps) {
        Contact(s.volume, car);
        EXPECT_EQ(Zones(), s.zones);
    }
    // One contact came from the other object and three from the second-volume rows of the table,
    // which makes four; the two rows on the first volume do not reach this tap.
    EXPECT_EQ(tap.heard.size(), 4u) << "the player's contacts reach the volume too";
    EXPECT_TRUE(EventLog().empty());

    EXPECT_EQ(Disable(0), 1u);
    // After the last row the node was awaiting the first volume, so this contact would have
    // brought the zones back to 12 had the node still been on.
    Contact(first, car);
    EXPECT_EQ(Zones(), 3u) << "off: contacts change nothing";
    EXPECT_EQ(Disable(0), 0u) << "already off";
}

// The three cases are a missing second volume, a missing first one, and a second reference of 5
// where the level has a single instance. In each the node must neither start nor touch the zone
// mask.
TEST_F(ZoneNodeTest, AZoneNodeWithoutOneOfItsVolumesStaysOff) {
    for (const char* refs : {"prop ref pFirstVolume 0\n", "prop ref pSecondVolume 0\n", "prop ref pFirstVolume 0\nprop ref pSecondVolume 5\n"}) {
        SCOPED_TRACE(refs);
        Begin(kHead + Volumes(1) + "node class=38 key=2,1\n" + refs + "prop int pFirstZonesAdd 16\nprop int pFirstZonesRemove 3\n");
        EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
        EXPECT_EQ(Zones(), ~0u);
        // 15 holds both bits to be removed and lacks the bit to be added, so a swap by mistake
        // would be seen: it would give 28.
        g_pSystem->m_GameWorld.SetVisibleZones(15);
        EXPECT_EQ(Enable(0), 0u);
        EXPECT_EQ(Zones(), 15u);
        Contact(Actor(0), car);
        EXPECT_EQ(Zones(), 15u);
        EXPECT_TRUE(EventLog().empty());
    }
}

// After the start the node awaits the second volume, and that is the one deleted here. The node
// must let the deletion message through to the volume and drop to its off state.
TEST_F(ZoneNodeTest, ADeletedZoneVolumeHearsItsDeletionAndLeavesTheNodeOff) {
    Begin(kHead + Volumes(2) +
          "node class=38 key=2,1\nprop ref pFirstVolume 0\nprop ref pSecondVolume 1\nprop int pFirstZonesAdd 12\n");
    MessageTap tap(Actor(1), {MSG_DESTROY});
    GetObjectWorld().pHandles->DeleteObject(Actor(1));
    EXPECT_EQ(tap.Messages(), std::vector<DWORD>{MSG_DESTROY});
    EXPECT_EQ(NodeObject<CAutoRenderZones>(0)->m_Status, CAutoRenderZones::STATUS_OFF);
    // A zone node answers 0 to a disable when it is already off, so this confirms from outside
    // what the status field says.
    EXPECT_EQ(Disable(0), 0u);
}

// Node 0's snapshot is taken; node 1, a clip-end node, writes only the part every object writes.
class Snapshot {
public:
    // Both nodes are asked to write themselves, each into its own stream. The scene must therefore
    // have a clip-end node as node 1, whose length serves as the measure of the common part.
    Snapshot() {
        base.Open(baseBytes, sizeof baseBytes);
        mem.Open(bytes, sizeof bytes);
        SerialiseOut baseOut(&base), out(&mem);
        SendMessage(ZoneNodeTest::NodeAt(1), MSG_SERIALISE, &baseOut);
        SendMessage(ZoneNodeTest::NodeAt(0), MSG_SERIALISE, &out);
    }
    // Subtracting the common part leaves what node 0 adds, so the tests need not know the size of
    // that part. It relies on the stream standing where the write ended, so the tests ask before
    // calling Restore.
    unsigned OwnBytes() { return mem.GetPosition() - base.GetPosition(); }
    void Restore() {
        // Rewinding first lets one snapshot be restored several times, which the collision watch
        // test below does.
        mem.MoveTo(0);
        SerialiseIn in(&mem);
        SendMessage(ZoneNodeTest::NodeAt(0), MSG_SERIALISE, &in);
    }

private:
    u8 baseBytes[256] = {}, bytes[256] = {};
    CMemoryStream base, mem;
};

// A restore has to bring back the node's state and its link to the watched object together,
// whether the node is still linked at that moment or has already let go.
TEST_F(ZoneNodeTest, SnapshotsKeepTheZoneStatusAndTheWatchAndRestoreTheirLinksOnce) {
    Begin(kHead + Volumes(3) +
          "node class=38 key=2,1\nprop ref pFirstVolume 0\nprop ref pSecondVolume 1\n"
          "prop int pFirstZonesAdd 12\nprop int pFirstZonesRemove 3\nnode class=35 key=2,2\n");
    {
        Snapshot shot; // awaiting the second volume
        EXPECT_EQ(shot.OwnBytes(), 4u);
        // This contact moves the node on to awaiting the first volume. Without the restore that
        // follows, the next contact with the second volume would be ignored.
        Contact(Actor(1), car);
        shot.Restore();
        MessageTap tap(Actor(1), {MSG_CONTACT});
        // The mask stands at 3 after the first contact, so it is put back to 12 by hand; otherwise
        // the swap to 3 could not be told from no swap.
        g_pSystem->m_GameWorld.SetVisibleZones(12);
        Contact(Actor(1), car);
        EXPECT_EQ(Zones(), 3u) << "the second volume is awaited again";
        EXPECT_EQ(tap.heard.size(), 1u);
    }

    Begin(kHead + Volumes(3) + "node class=14 key=2,1\nprop ref pTargetActor 0\nnode class=35 key=2,2\n");
    Enable(0);
    Snapshot shot; // watching
    EXPECT_EQ(shot.OwnBytes(), 8u);
    shot.Restore(); // while still watching: linked once, not twice
    MessageTap tap(Actor(0), {MSG_CONTACT});
    Contact(Actor(0), Actor(2));
    EXPECT_EQ(tap.heard.size(), 1u);
    EXPECT_EQ(EventLog(), Events{"success 0"});
    // Emptied so that the success after the second restore cannot be confused with this one.
    EventLog().clear();
    shot.Restore(); // after the hit: watching again
    Contact(Actor(0), Actor(2));
    EXPECT_EQ(EventLog(), Events{"success 0"});
}

// A matching contact gives success and switches the node off; a contact with the wrong object
// leaves it watching, and a disable then reports failure. Either way the watch is spent and cannot
// be enabled again.
TEST_F(ZoneNodeTest, ACollisionWatchSucceedsOnItsContactOnceAndFailsWhenDisabledWhileWatching) {
    struct Case {
        const char* what;
        const char* second; // "pSecondActor" line, or ""
        int toucher;        // instance that touches first
        // False sends the case through the failure branch, as the node is then still watching
        // after the contact.
        bool hitByFirst;
    };
    const Case cases[] = {
        {"no second actor: any object", "", 2, true},
        {"the second actor itself", "prop ref pSecondActor 1\n", 1, true},
        {"another object than the second actor", "prop ref pSecondActor 1\n", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(kHead + Volumes(3) + "node class=14 key=2,1\nprop ref pTargetActor 0\n" + c.second);
        MessageTap tap(Actor(0), {MSG_CONTACT});
        EXPECT_EQ(Enable(0), 1u);
        Contact(Actor(0), Actor(c.toucher));
        EXPECT_EQ(tap.heard.size(), 1u) << "the watched object hears its contact";
        EXPECT_EQ(EventLog(), c.hitByFirst ? Events{"success 0"} : Events{});
        EXPECT_EQ(IsLogicNodeEnabled(Node(0)), !c.hitByFirst);
        if (!c.hitByFirst) {
            EXPECT_EQ(Disable(0), 1u);
            EXPECT_EQ(EventLog(), Events{"failure 0"}) << "disabled while watching";
        }
        EventLog().clear();
        EXPECT_EQ(Enable(0), 0u) << "a watch runs once per mission";
        Contact(Actor(0), Actor(1));
        // A collision watch answers 1 to a disable even when it is not running, so the empty log,
        // not the answer, shows that nothing was reported.
        EXPECT_EQ(Disable(0), 1u);
        EXPECT_TRUE(EventLog().empty());
    }
}

// Failure is reported just when a disable interrupts a running watch. The three scenes here end
// the watch some other way or never start it, so the later disable must stay silent.
TEST_F(ZoneNodeTest, ACollisionWatchWithNothingToWatchOrWhoseObjectGoesIsSilent) {
    // No target at all.
    Begin(kHead + Volumes(1) + "node class=14 key=2,1\n");
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_TRUE(EventLog().empty());

    // The watched object is deleted while watched, then the stunt ends.
    Begin(kHead + Volumes(2) + "node class=14 key=2,1\nprop ref pTargetActor 0\n");
    const HOBJECT watched = Actor(0);
    MessageTap tap(watched, {MSG_DESTROY});
    EXPECT_EQ(Enable(0), 1u);
    GetObjectWorld().pHandles->DeleteObject(watched);
    EXPECT_EQ(tap.Messages(), std::vector<DWORD>{MSG_DESTROY}) << "the object still hears its deletion";
    // The flag is read straight from the node because the disable below answers 1 in either state.
    EXPECT_FALSE(NodeObject<CollisionWatchNode>(0)->m_bLinked);
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_TRUE(EventLog().empty()) << "no failure once nothing is watched";

    // Stunt over while watching: unlinked, and a later disable reports nothing.
    Begin(kHead + Volumes(2) + "node class=14 key=2,1\nprop ref pTargetActor 0\n");
    EXPECT_EQ(Enable(0), 1u);
    SendMessage(Node(0), MSG_STUNTOVER, nullptr, 1);
    // With no second actor set, any object's contact would count as a hit, so silence here proves
    // that the node has let go of the target.
    Contact(Actor(0), Actor(1));
    EXPECT_EQ(Disable(0), 1u);
    EXPECT_TRUE(EventLog().empty());
}

// Two results are checked apart: the success event comes in all cases, while the mission's
// end-clip flag is raised just when the mission is no trailer and the node's clip is unnamed or
// chosen by the career.
TEST_F(ZoneNodeTest, AClipEndNodeEndsTheRecordedClipOutsideTrailersAndAlwaysSucceeds) {
    struct Case {
        const char* what;
        int type;
        const char* clip;
        bool ends;
    };
    const Case cases[] = {
        {"whatever clip is recording", 1, "", true},
        {"a trailer mission only reports", 6, "", false},
        {"a named clip the career did not choose", 1, "prop int pTrailerClip 9999\n", false},
        {"a named clip the career chose for the film", 1, "prop int pTrailerClip 77\n", true},
    };
    // London's first stunt, whose film's first slot holds clip 77.
    const int level = gs_LevelList.GetLevelIndex();
    gs_LevelList.SetLevel(0);
    // Read after the level is switched, so this is the mission index belonging to level 0. That is
    // why the end of the test restores the mission first and the level second.
    const int stunt = gs_LevelList.GetMissionIndex();
    gs_LevelList.SetMission(0);
    int iMission = 0;
    // The choice of 77 is stored in the London clips, so the case table holds only if the selected
    // mission really belongs to that film.
    ASSERT_EQ(g_pSystem->GetFilmAndMissionNum(iMission), LONDON_FILM);
    const CareerTrailerClips saved = Career.m_TrailerClips;
    Career.m_TrailerClips.LondonClips[0] = 77;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(kHead + "node class=35 key=2,1\n" + c.clip);
        // A trailer mission makes only its clip's nodes: the loaded mission is made one here.
        mission()->SetMissionTypeForTests(c.type);
        // Cleared before the enable so that a raised flag can come from nothing but this node.
        mission()->m_bEndTrailerClip = 0;
        EXPECT_EQ(Enable(0), 0u) << "it never stays enabled";
        EXPECT_EQ(mission()->m_bEndTrailerClip != 0, c.ends);
        EXPECT_EQ(EventLog(), Events{"success 0"});
    }
    Career.m_TrailerClips = saved;
    gs_LevelList.SetMission(stunt);
    gs_LevelList.SetLevel(level);
}

// The order is off first, then on. With set 0 in both fields the actor ends shown; the other order
// would hide it. A set of -2 stands for all sets.
TEST_F(ZoneNodeTest, AnActorSetNodeSwitchesOffThenOnAndWaitsItsPassThroughTimeOnce) {
    struct Case {
        const char* what;
        int activate, deactivate;
        bool firstShown, secondShown;
    };
    const Case cases[] = {
        {"set 1 off, set 0 on", 0, 1, true, false},
        {"the same set off then on ends on", 0, 0, true, true},
        {"all off, set 1 on", 1, -2, false, true},
        {"set 0 off, all on", -2, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mps::Mission m = mps::ParseText(kHead + Volumes(2) + "node class=33 key=2,1\nprop int pActivateSetID " +
                                        std::to_string(c.activate) + "\nprop int pDeactivateSetID " +
                                        std::to_string(c.deactivate) + "\nprop float pPassThroughTime 0.1\n");
        // Set 0 holds instance 0 and set 1 holds instance 1, so each actor's flag shows what
        // happened to its own set.
        m.sets = {{0}, {1}};
        Begin(m);
        // The first actor starts hidden and the second shown, so showing the one and hiding the
        // other are both visible changes.
        AddObjectFlags(Actor(0), OF_SUPPRESSRENDERING);
        EXPECT_EQ(Enable(0), 1u) << "it stays on for its pass-through time";
        EXPECT_EQ((GetObjectFlags(Actor(0)) & OF_SUPPRESSRENDERING) == 0, c.firstShown);
        EXPECT_EQ((GetObjectFlags(Actor(1)) & OF_SUPPRESSRENDERING) == 0, c.secondShown);
        int update = 0;
        // The limit of 20 updates ends the loop if success never comes; the count check below then
        // fails instead of the test hanging.
        while (EventLog().empty() && update < 20) {
            Frame();
            ++update;
        }
        EXPECT_EQ(update, 6) << "0.1 s is 5 frames: success on the sixth update";
        EXPECT_FALSE(IsLogicNodeEnabled(Node(0)));
        EventLog().clear();
        EXPECT_EQ(Enable(0), 0u) << "the timer is not reloaded";
        EXPECT_EQ(EventLog(), Events{"success 0"});
    }
}

// The node is enabled twice, yet at most one message may arrive: 512 is the id of the tapped
// message and 5 the pAction value it carries. Message values 0 and 2 send nothing.
TEST_F(ZoneNodeTest, ACharacterControlSendsItsActionOnceAndOnlyForMessageOne) {
    for (int message : {0, 1, 2}) {
        SCOPED_TRACE(message);
        Begin(kHead + Volumes(1) + "node class=37 key=2,1\nprop ref pCharacter 0\nprop enum pAction 5\nprop enum pMessage " +
              std::to_string(message) + "\n");
        MessageTap tap(Actor(0), {CharacterControlNode::MSG_CHANGEACTION});
        EXPECT_EQ(Enable(0), 0u);
        EXPECT_EQ(Enable(0), 0u);
        const std::vector<MessageTap::Heard> expected =
            message == 1 ? std::vector<MessageTap::Heard>{{512, 5}} : std::vector<MessageTap::Heard>{};
        EXPECT_EQ(tap.heard, expected);
        EXPECT_TRUE(EventLog().empty()) << "no success is reported";
    }
}

TEST_F(ZoneNodeTest, TheHardCodedActorTakesOnlyTheFirstActivation) {
    Begin(kHead + "instance class=20 key=1,1 pos=0,0,0\nprop enum pType 3\n");
    auto* actor = static_cast<HardCodedActor*>(static_cast<_tagHANDLE*>(Actor(0))->pClass);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->m_iType, 3);
    EXPECT_NE(GetObjectFlags(Actor(0)) & OF_NOTIFYON3DRENDER, 0u);
    // Message 131 switches the actor on and 132 switches it off. The third row is the point of the
    // test: a second 131 no longer switches it on.
    const struct {
        DWORD message;
        BOOL enabled;
    } steps[] = {{131, 1}, {132, 0}, {131, 0}, {132, 0}};
    for (const auto& s : steps) {
        SendMessage(Actor(0), s.message);
        EXPECT_EQ(actor->m_bEnabled, s.enabled) << s.message;
    }
}

TEST_F(ZoneNodeTest, AnActivityListSkipsIndexesOutsideTheActorTable) {
    // Three instances make 0 to 2 the valid indexes. 7 and -3 must be passed over without ending
    // the walk, since the valid 0 stands after them.
    Begin(kHead + Volumes(3) + "node class=16 key=2,1\nprop enum pActivity 3\ntargets 2,7,-3,0\n");
    MessageTap t0(Actor(0), {131}), t2(Actor(2), {131});
    EXPECT_EQ(Enable(0), 0u);
    EXPECT_EQ(t2.heard.size(), 1u);
    EXPECT_EQ(t0.heard.size(), 1u);
    EXPECT_EQ(EventLog(), Events{"success 0"});
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

// The texts are parsed without the usual head, so line numbers in the messages count from the
// first line given here. The list needs commas, must not be empty, and a bad entry is quoted.
TEST(TargetsLine, ABadTargetsLineIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"targets 1,2\n", "line 1: targets must follow a node"},
        {"node class=16 key=2,1\ntargets\n", "line 2: targets I,J,..."},
        {"node class=16 key=2,1\ntargets 1 2\n", "line 2: targets I,J,..."},
        {"node class=16 key=2,1\ntargets 1,x\n", "line 2: \"x\" is not a number"},
    };
    for (auto [text, message] : cases) {
        try {
            // Reaching the next line means that the text was accepted, which is itself a failure.
            mps::ParseText(text);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

} // namespace
} // namespace kvtest
