// The replay camera list: searching and inserting by first frame, the file read through the list's
// own reader from files the tools' writer made (and its corruptions), the overlay and time line as
// drawn, and following the list frame by frame, which makes a camera only at a cut to another kind
// of camera (a cut to the kind in view moves that camera to the cut's pose) and deletes only the
// cameras it made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Actors/CameraList.h"
#include "Actors/DropCamera.h"
#include "CameraFixture.h"
#include "camlist/CamlistWriter.h"
#include "System/OverlayTexture.h"
#include "hw/trace.h"

namespace {

// Builds camera lists by hand or from file images and checks how they are searched, edited, read,
// drawn and played. Entry makes a zeroed heap record that the list owns once AddCamera has taken
// it, and Frames walks a list to give its order while checking links and count. The drawing and
// playing tests set CBase::m_uGameFrame before each call, as that is where the list takes the
// current frame from. The current camera and the drop camera's position are global, so the playing
// tests clear the view at their end.
_tagCAMERA_ENTRY* Entry(u64 frame, s32 type = CAMERA_STATIC) {
    auto* e = static_cast<_tagCAMERA_ENTRY*>(HeapAllocateZeroed(sizeof(_tagCAMERA_ENTRY), 16, __LINE__, "CCameraList"));
    e->matOrientation = MAm4::CreateIdentity();
    e->dwFrameBegin = frame;
    e->type = static_cast<CAMERA_TYPE>(type);
    return e;
}

// The first frames in list order, checked against the links both ways.
std::vector<u64> Frames(const CCameraList& list) {
    std::vector<u64> forward;
    const _tagCAMERA_ENTRY* last = nullptr;
    for (const _tagCAMERA_ENTRY* p = list.m_pCameras; p; p = p->pNext) {
        // For the head, last is still null, so its back link must be null too. EXPECT is used
        // because googletest's ASSERT macros need a function returning void.
        EXPECT_EQ(p->pPrevious, last) << "the back link of the entry at " << p->dwFrameBegin;
        forward.push_back(p->dwFrameBegin);
        last = p;
    }
    EXPECT_EQ(static_cast<size_t>(list.m_nCameras), forward.size());
    return forward;
}

class CameraList : public kvtest::CameraScene {
protected:
    // The list's camera must be deleted while the system is still up, so this comes before the
    // scene's own TearDown. The live check covers a camera that has already gone, whose handle the
    // list still holds.
    void TearDown() override {
        list.Destroy();
        // The camera the list made lives until the play's world goes, which a test has not: left
        // registered, it would hear the next test's broadcasts from a heap started over.
        if (list.m_hOwnCamera && GetLiveHandle(list.m_hOwnCamera)) g_pSystem->DeleteObject(list.m_hOwnCamera);
        list.m_hOwnCamera = nullptr;
        hw::trace::Enable(false);
        CameraScene::TearDown();
    }
    CCameraList list;
};

// The entries are added in reverse, so the indexes hold only if AddCamera sorts. An entry is in
// force from its first frame inclusive until the next one starts: 299 still gives entry 0, 300
// gives entry 1. The largest u64 checks that the comparison does not wrap.
TEST_F(CameraList, TheEntryInForceIsTheLastThatHasStarted) {
    list.AddCamera(Entry(300));
    list.AddCamera(Entry(100));
    struct Case {
        u64 frame;
        int index;
        u64 found; // 0: none
    } cases[] = {{0, -1, 0}, {99, -1, 0}, {100, 0, 100}, {299, 0, 100}, {300, 1, 300}, {1000, 1, 300}, {~u64{0}, 1, 300}};
    for (const Case& c : cases) {
        EXPECT_EQ(list.GetCameraIndex(c.frame), c.index) << c.frame;
        const _tagCAMERA_ENTRY* e = list.FindCamera(c.frame);
        // 0 can stand for no entry because neither entry starts at frame 0.
        EXPECT_EQ(e ? e->dwFrameBegin : 0, c.found) << c.frame;
    }
}

TEST_F(CameraList, EntriesGoInOrderAndOneOnTheSameFrameTakesThePlaceOfTheOld) {
    // The rows build on one another, each starting from the list the row before left, so their
    // order matters. A deletion names any frame the entry covers, not just its first: 5000 removes
    // the entry at 300, while 10 lies before the entry at 200 and removes nothing.
    struct Step {
        const char* what;
        u64 add;    // 0: delete the entry in force at `remove`
        u64 remove;
        std::vector<u64> frames;
    } steps[] = {
        {"into the empty list", 100, 0, {100}},
        {"after it", 300, 0, {100, 300}},
        {"on 300 again: replaced", 300, 0, {100, 300}},
        {"before all: the new head", 50, 0, {50, 100, 300}},
        {"between", 200, 0, {50, 100, 200, 300}},
        {"the old head deleted", 0, 100, {50, 200, 300}},
        {"the head deleted", 0, 50, {200, 300}},
        {"the last deleted by a later frame", 0, 5000, {200}},
        {"nothing in force: nothing deleted", 0, 10, {200}},
    };
    for (const Step& s : steps) {
        if (s.add) {
            _tagCAMERA_ENTRY* e = Entry(s.add);
            EXPECT_EQ(list.AddCamera(e), 1);
            // Compares the pointer, not the frame: after the second entry on 300 the frames look
            // the same as before, and only the address shows that the new record took over.
            EXPECT_EQ(list.FindCamera(s.add), e) << s.what;
        } else {
            list.DeleteEntry(s.remove);
        }
        EXPECT_EQ(Frames(list), s.frames) << s.what;
    }
    list.DeleteHead();
    EXPECT_EQ(list.m_pCameras, nullptr);
    EXPECT_EQ(list.m_nCameras, 0);
}

TEST_F(CameraList, AListTheToolsWroteReadsBackEntryForEntry) {
    std::vector<camlist::Entry> entries = camlist::SampleList();
    // A reader that kept only the low word would return 5 here instead of 30064771077.
    entries[2].frame = (u64{7} << 32) | 5; // the frame's high word, unaligned in the file
    entries[1].target = -3;
    // Write is called twice, for the bytes and for their number, which works because equal input
    // gives equal output. Both temporary vectors live until the whole expression ends, so the data
    // pointer stays valid during the read.
    ASSERT_TRUE(list.ReadImage(camlist::Write(entries).data(), static_cast<u32>(camlist::Write(entries).size())))
        << list.GetReadRefusal();
    // The list keeps its entries by first frame whatever their order in the file, so the expected
    // ones are sorted the same way before the walk in step.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    ASSERT_EQ(list.m_nCameras, 4);
    size_t i = 0;
    for (const _tagCAMERA_ENTRY* e = list.m_pCameras; e; e = e->pNext, ++i) {
        EXPECT_EQ(e->dwFrameBegin, entries[i].frame);
        EXPECT_EQ(e->iTarget, entries[i].target);
        EXPECT_EQ(e->type, entries[i].type);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(e->vectPosition[k], entries[i].position[k]);
        // The file's flat matrix is row by row: k = 6 is row 1, column 2. Equality is exact, as
        // the floats are stored and read back without arithmetic.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(e->matOrientation[k / 4][k % 4], entries[i].matrix[k]);
    }
    // Reading again starts from an empty list.
    const std::vector<uint8_t> one = camlist::Write({entries[0]});
    ASSERT_TRUE(list.ReadImage(one.data(), static_cast<u32>(one.size())));
    EXPECT_EQ(list.m_nCameras, 1);
}

// Entries are numbered from 0, so a fault in entry 2 leaves two entries, 0 and 1. In the last row
// the header claims 4294967295 entries over four real ones: the reader has to stop at the end of
// the bytes, not at the count.
TEST_F(CameraList, ABrokenFileIsRefusedWithItsReasonAndTheEntriesBeforeTheFaultStay) {
    const std::vector<uint8_t> good = camlist::Write(camlist::SampleList());
    struct Case {
        std::vector<uint8_t> bytes;
        const char* reason;
        int kept;
    } cases[] = {
        {camlist::BreakList(good, camlist::Break::Version2), "version 2, not 1", 0},
        {camlist::BreakList(good, camlist::Break::BadMagicInEntry2), "entry 2 has no magic", 2},
        {camlist::BreakList(good, camlist::Break::TypeOutOfRange), "entry 1's type 4 is not 0 to 3", 1},
        {camlist::BreakList(good, camlist::Break::CutMidEntry), "entry 3 of 4 is cut short (50 of 100 bytes)", 3},
        {std::vector<uint8_t>(good.begin(), good.begin() + 6), "the file is shorter than its 8-byte header", 0},
        {camlist::Write(camlist::SampleList(), 1, 0xFFFFFFFF), "entry 4 of 4294967295 is cut short (0 of 100 bytes)", 4},
    };
    for (const Case& c : cases) {
        // All rows go through the same list, so each read must also drop what the one before left:
        // the 6-byte file follows a row that kept three entries and must end with none.
        EXPECT_FALSE(list.ReadImage(c.bytes.data(), static_cast<u32>(c.bytes.size()))) << c.reason;
        // The reason need only occur within the refusal, which may carry other words around it.
        EXPECT_NE(std::string(list.GetReadRefusal()).find(c.reason), std::string::npos) << list.GetReadRefusal();
        EXPECT_EQ(Frames(list).size(), static_cast<size_t>(c.kept)) << c.reason;
    }
    // An empty list is a good file.
    const std::vector<uint8_t> empty = camlist::Write({});
    // Success with no entries has to stay distinct from a refusal, which can also leave the list
    // empty.
    EXPECT_TRUE(list.ReadImage(empty.data(), static_cast<u32>(empty.size())));
}

// A cut's tag is drawn at x = 320 + first frame - current frame, if the difference is at most 319
// either way. At frame 301 the cuts at 100, 300 and 620 give 119, 319 and 639. At 939 the last cut
// is 319 frames back and lands on 1; at 940 it is 320 back and vanishes. The difference must be
// taken as signed, since a cut may lie behind the current frame.
TEST_F(CameraList, TheOverlayNamesTheCameraInForceAndTagsTheCutsWithinAFrameOf319) {
    list.AddCamera(Entry(100, CAMERA_STATIC));
    list.AddCamera(Entry(300, CAMERA_WATCHZOOM));
    list.AddCamera(Entry(620, CAMERA_CHASE));
    struct Case {
        u32 frame;
        std::vector<std::string> drawn;
    } cases[] = {
        {99, {"DrawText 40,40 No Camera in replay data (frame 99).\n", "DrawText 321,370 ^", "DrawText 521,370 ^"}},
        {100, {"DrawText 40,40 Camera 1 (of 3).\n", "DrawText 40,56 <STATIC CAMERA>", "DrawText 320,370 ^", "DrawText 520,370 ^"}},
        {301, {"DrawText 40,40 Camera 2 (of 3).\n", "DrawText 40,56 <WATCH & ZOOM CAMERA>", "DrawText 119,370 ^", "DrawText 319,370 ^",
               "DrawText 639,370 ^"}},
        {939, {"DrawText 40,40 Camera 3 (of 3).\n", "DrawText 40,56 <CHASE CAMERA>", "DrawText 1,370 ^"}},
        {940, {"DrawText 40,40 Camera 3 (of 3).\n", "DrawText 40,56 <CHASE CAMERA>"}},
    };
    hw::trace::Enable(true);
    // The overlay switch is global; the value returned here is its former setting, put back at the
    // end of the test.
    const BOOL overlays = EnableOverlays(1);
    for (const Case& c : cases) {
        CBase::m_uGameFrame = c.frame;
        hw::trace::Clear();
        list.OnRender2D(nullptr);
        std::vector<std::string> drawn;
        for (const std::string& r : hw::trace::Take())
            if (r.rfind("DrawText", 0) == 0) drawn.push_back(r);
        // The whole sequence is compared, so an extra, missing or reordered text fails as well as
        // a wrong one.
        EXPECT_EQ(drawn, c.drawn) << "frame " << c.frame;
    }
    // With the overlays off, nothing.
    EnableOverlays(0);
    hw::trace::Clear();
    list.OnRender2D(nullptr);
    for (const std::string& r : hw::trace::Take()) EXPECT_NE(r.rfind("DrawText", 0), 0u) << r;
    EnableOverlays(overlays);
}

// Plays 1000 frames over cuts at 10 and 20 and notes each change of the current handle. Before the
// first cut the list shows a CVelCamera, so three cameras are expected for two entries, and the
// frames in between must not make more.
TEST_F(CameraList, FollowingTheListMakesACameraOnlyAtEachCutAndDeletesOnlyItsOwn) {
    Disc(van::Write(van::SampleCar()));
    Ground();
    // It has the same class as the camera of the second cut, so the list cannot tell its own
    // cameras by class.
    const HOBJECT hManagers = Create("CChaseCamera"); // a camera the list did not make
    g_pSystem->SetCamera(hManagers);
    const MAv3 at(4, 3, 2);
    _tagCAMERA_ENTRY* first = Entry(10, CAMERA_STATIC);
    first->vectPosition = at;
    first->matOrientation[0] = MAv4(0, 0, -1, 0);
    first->matOrientation[2] = MAv4(1, 0, 0, 0);
    list.AddCamera(first);
    _tagCAMERA_ENTRY* second = Entry(20, CAMERA_CHASE);
    second->vectPosition = MAv3(-5, 2, 0);
    list.AddCamera(second);

    std::vector<std::pair<u32, std::string>> made; // the frame of each new camera, and its class
    HOBJECT last = g_pSystem->GetCamera();
    for (u32 frame = 0; frame < 1000; ++frame) {
        CBase::m_uGameFrame = frame;
        list.OnUpdate();
        const HOBJECT h = g_pSystem->GetCamera();
        ASSERT_NE(h, nullptr);
        // No system loop runs here, so the camera's own update is sent by hand, after the list has
        // chosen or moved the camera for this frame.
        SendMessage(h, MSG_UPDATE);
        if (h != last) {
            const _tagHANDLE* handle = GetLiveHandle(h);
            made.emplace_back(frame, handle->pClass->GetRuntimeClass()->m_pszClassname);
            // The first change, at frame 0, replaces the camera made above, which must survive;
            // any later one replaces a camera of the list's own.
            if (last != hManagers) {
                EXPECT_EQ(GetLiveHandle(last), nullptr) << "the list's old camera is deleted";
            }
            last = h;
        }
        if (frame >= 10 && frame < 20) {
            // The drop camera stands at the entry's pose; without a car it keeps it.
            const MAv3 p = GetObjectPosition(h);
            ASSERT_NEAR((p - at).length(), 0.0f, 1e-5f) << "frame " << frame;
            ASSERT_NEAR(GetObjectOrientation(h)[2][0], 1.0f, 1e-6f) << "frame " << frame;
        }
    }
    const std::vector<std::pair<u32, std::string>> expected = {{0, "CVelCamera"}, {10, "CDropCamera"}, {20, "CChaseCamera"}};
    EXPECT_EQ(made, expected);
    EXPECT_NE(GetLiveHandle(hManagers), nullptr) << "a camera the list did not make is never deleted";
    // Read after the chase camera has had 980 updates, frames 20 to 999, so it shows that the
    // place is held and not merely set at the cut.
    const MAv3 chase = GetObjectPosition(g_pSystem->GetCamera());
    EXPECT_NEAR((chase - MAv3(-5, 2, 0)).length(), 0.0f, 1e-5f) << "the chase camera without a car keeps the entry's place";
    // The view is let go before TearDown deletes the camera it points to.
    g_pSystem->SetCamera(nullptr);
}

TEST_F(CameraList, ACutToTheKindOfCameraInViewMovesThatCamera) {
    Disc(van::Write(van::SampleCar()));
    Ground();
    // Two static cuts, then two chase cuts, then a static one again.
    const struct {
        u64 frame;
        s32 type;
        MAv3 at;
    } cuts[] = {{10, CAMERA_STATIC, MAv3(4, 3, 2)},
                {20, CAMERA_STATIC, MAv3(-6, 5, 1)},
                {30, CAMERA_CHASE, MAv3(1, 2, 3)},
                {40, CAMERA_CHASE, MAv3(7, 2, -3)},
                {50, CAMERA_STATIC, MAv3(0, 9, 0)}};
    for (const auto& c : cuts) {
        _tagCAMERA_ENTRY* e = Entry(c.frame, c.type);
        e->vectPosition = c.at;
        list.AddCamera(e);
    }
    std::vector<std::pair<u32, std::string>> made;
    // Starting from null makes the first camera count as a change, which gives the row for frame
    // 0.
    HOBJECT last = nullptr;
    for (u32 frame = 0; frame < 60; ++frame) {
        CBase::m_uGameFrame = frame;
        list.OnUpdate();
        const HOBJECT h = g_pSystem->GetCamera();
        ASSERT_NE(h, nullptr);
        if (h != last) {
            made.emplace_back(frame, GetLiveHandle(h)->pClass->GetRuntimeClass()->m_pszClassname);
            last = h;
        }
        for (const auto& c : cuts)
            if (frame == c.frame) {
                // No update message is sent to the camera in this test, so the position is what
                // the list itself set at the cut.
                EXPECT_NEAR((GetObjectPosition(h) - c.at).length(), 0.0f, 1e-5f) << "the cut at " << c.frame;
                EXPECT_EQ(list.m_iCurrentCameraType, c.type) << frame;
            }
    }
    // Five cuts give only three new cameras after the first: those at 20 and 40 repeat the kind in
    // view, so the handle stays the same while the position moves, for instance from (4,3,2) to
    // (-6,5,1) at frame 20.
    const std::vector<std::pair<u32, std::string>> expected = {
        {0, "CVelCamera"}, {10, "CDropCamera"}, {30, "CChaseCamera"}, {50, "CDropCamera"}};
    EXPECT_EQ(made, expected);
    // The position is static, shared by all drop cameras, so the cut at 50 must overwrite the y of
    // 5 left by the cut at 20.
    EXPECT_EQ(CDropCamera::m_vectPosition[1], 9.0f) << "the drop position is the last static cut's";
    g_pSystem->SetCamera(nullptr);
}

} // namespace
