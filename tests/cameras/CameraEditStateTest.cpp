// The camera edit state over a replay camera list: entered by its id, it flies a free camera from
// the pose of the entry in force and, when it ends, stores the camera's pose into that entry and
// gives the view back; with no entry in force it starts at the free camera's drop point and
// stores nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Actors/CameraList.h"
#include "Actors/DropCamera.h"
#include "CameraDoubles.h"
#include "CameraFixture.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/CameraEditState.h"
#include "System/Director/GameState.h"
#include "hw/trace.h"

namespace {

using kvtest::CameraDoubles;

// Runs the edit state through its whole life against a shared camera list and a doubled pad. A
// test adds entries and sets the game frame first, since the starting pose is picked on entry;
// Enter then brings the state up, OnUpdate flies the camera by the pad, and RemoveGameState ends
// it. The state stack, the list and the drop camera's velocity are global, so SetUp and TearDown
// put them back between tests.
class CameraEditState : public kvtest::CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        m_doubles = std::make_unique<CameraDoubles::Installed>();
        m_hOld = Create("CBaseCamera");
        g_pSystem->SetCamera(m_hOld);
        // The velocity is static and would carry over from a test that flew the camera, making the
        // next one drift with no button held.
        CDropCamera::m_vectVelocity = MAv3(0, 0, 0);
    }
    // The states go first, while the list, the doubles and the old camera still exist, because
    // ending a state writes into a list entry and gives the view back. The pending id and the
    // removal flag are then cleared so that the next test's ManageGameState does not act on them.
    void TearDown() override {
        while (g_pCurrentState) g_pSystem->RemoveGameState();
        gs_dwPendingGameState = 0;
        g_bRemoveGameState = 0;
        GetCameraList()->Destroy();
        hw::trace::Enable(false);
        m_doubles.reset();
        CameraScene::TearDown();
    }
    // SetGameState only asks for the state; ManageGameState makes the change. The id is checked
    // before the downcast, so the result is null if another state, or none, is current.
    CCameraEditState* Enter() {
        SetGameState(GS_CCameraEditState, nullptr, 0);
        g_pSystem->ManageGameState();
        return g_pCurrentState && g_pCurrentState->m_dwID == GS_CCameraEditState ? static_cast<CCameraEditState*>(g_pCurrentState)
                                                                                 : nullptr;
    }
    // The list takes over the entry; the returned pointer is only for looking at it, and holds no
    // longer than the list keeps the entry.
    _tagCAMERA_ENTRY* AddEntry(u64 frame, MAv3 at) {
        auto* e = static_cast<_tagCAMERA_ENTRY*>(HeapAllocateZeroed(sizeof(_tagCAMERA_ENTRY), 16, __LINE__, "test"));
        e->dwFrameBegin = frame;
        e->vectPosition = at;
        e->matOrientation = MAm4::CreateIdentity();
        e->matOrientation[0] = MAv4(0, 0, -1, 0); // looking along +x
        // Row 2 is the view direction. With the identity's y row the three rows stay a
        // right-handed set: (0,0,-1) cross (0,1,0) is (1,0,0).
        e->matOrientation[2] = MAv4(1, 0, 0, 0);
        GetCameraList()->AddCamera(e);
        return e;
    }
    std::unique_ptr<CameraDoubles::Installed> m_doubles;
    HOBJECT m_hOld = nullptr;
};

TEST_F(CameraEditState, FliesFromTheEntryInForceAndStoresTheNewPoseIntoItWhenItEnds) {
    _tagCAMERA_ENTRY* early = AddEntry(10, MAv3(1, 2, 3));
    _tagCAMERA_ENTRY* now = AddEntry(40, MAv3(5, 6, 7));
    // At frame 55 both entries have started, and the one at 40 is the later, so it is in force.
    CBase::m_uGameFrame = 55;
    CCameraEditState* state = Enter();
    ASSERT_NE(state, nullptr) << "registered under id 36";
    const HOBJECT hFree = state->m_hCamera;
    ASSERT_NE(hFree, nullptr);
    EXPECT_EQ(state->m_hOldCamera, m_hOld);
    EXPECT_EQ(g_pSystem->GetCamera(), hFree);
    EXPECT_NEAR((GetObjectPosition(hFree) - MAv3(5, 6, 7)).length(), 0.0f, 1e-6f);

    // Untouched, the camera keeps the entry's pose through its update; cross pushes it along its view.
    state->OnUpdate();
    EXPECT_NEAR((GetObjectPosition(hFree) - MAv3(5, 6, 7)).length(), 0.0f, 1e-5f);
    EXPECT_NEAR(GetObjectOrientation(hFree)[2][0], 1.0f, 1e-5f) << "still looking along +x";
    CameraDoubles::Get().pad.iCross = 255;
    for (int i = 0; i < 10; ++i) state->OnUpdate();
    // Read before the state ends, since the free camera is deleted with it. The camera set out
    // from x = 5, so passing 5.5 means over half a unit flown along +x.
    const MAv3 flown = GetObjectPosition(hFree);
    EXPECT_GT(flown[0], 5.5f);
    EXPECT_FALSE(g_bRemoveGameState) << "only Start ends it";

    hw::trace::Enable(true);
    hw::trace::Clear();
    state->OnRender2D(nullptr);
    bool drawn = false;
    // The trace can hold other drawing records too, so one matching line anywhere is enough.
    for (const std::string& r : hw::trace::Take()) drawn = drawn || r == "DrawText 500,400 Moving Camera";
    EXPECT_TRUE(drawn);

    g_pSystem->RemoveGameState();
    EXPECT_NEAR((now->vectPosition - flown).length(), 0.0f, 1e-6f) << "the entry in force takes the pose";
    EXPECT_NEAR((early->vectPosition - MAv3(1, 2, 3)).length(), 0.0f, 0.0f) << "the others keep theirs";
    EXPECT_EQ(g_pSystem->GetCamera(), m_hOld);
    EXPECT_EQ(GetLiveHandle(hFree), nullptr) << "the free camera is deleted";
}

TEST_F(CameraEditState, WithNoEntryInForceItStoresNothing) {
    _tagCAMERA_ENTRY* later = AddEntry(100, MAv3(5, 6, 7));
    SetObjectPosition(m_hOld, MAv3(9, 9, 9));
    // Frame 20 comes before the only entry, at 100. The camera is still flown, so a pose exists
    // that could be stored; the entry must keep its place and the count must stay 1, with no entry
    // added.
    CBase::m_uGameFrame = 20;
    CCameraEditState* state = Enter();
    ASSERT_NE(state, nullptr);
    CameraDoubles::Get().pad.iCross = 255;
    for (int i = 0; i < 5; ++i) state->OnUpdate();
    g_pSystem->RemoveGameState();
    EXPECT_NEAR((later->vectPosition - MAv3(5, 6, 7)).length(), 0.0f, 0.0f);
    EXPECT_EQ(GetCameraList()->m_nCameras, 1);
    EXPECT_EQ(g_pSystem->GetCamera(), m_hOld);
}

} // namespace
