// The system object's services: error names, queries, the camera and the asynchronous read slot.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Mission/BaseObject.h"
#include "Mission/Mission.h"
#include "Mission/ObjectRecord.h"
#include "Mission/ObjectWorld.h"
#include "Mission/ObjectApi.h"
#include "Renderer/BasicRenderer.h"
#include "SystemSupport.h"
#include "System/IStream.h"
#include "hw/trace.h"

namespace {

// The table covers the whole run of codes from 1 down to -10, then the first value beyond each
// end, 2 and -11, and one far away. The codes are plain ints cast to ERROR so that values without
// a name can be passed too.
TEST(SystemErrorTest, EveryCodeHasItsNameAndAnythingElseIsUnknown) {
    const std::pair<int, const char*> cases[] = {
        {1, "ERR_RELOAD"},          {0, "ERR_OK"},          {-1, "ERR_APPEXISTS"},      {-2, "ERR_NOAPP"},
        {-3, "ERR_APPFAILED"},      {-4, "ERR_NOCONTROLLERS"}, {-5, "ERR_USEREXIT"},    {-6, "ERR_OUTOFMEMORY"},
        {-7, "ERR_NOFILE"},         {-8, "ERR_NOTINITIALIZED"}, {-9, "ERR_LIBFAIL"},    {-10, "ERR_ILLEGALLEVEL"},
        {2, "ERROR_UNKNOWN"},       {-11, "ERROR_UNKNOWN"}, {1000, "ERROR_UNKNOWN"},
    };
    for (auto& [code, name] : cases) EXPECT_STREQ(CSystem::GetErrorString(static_cast<ERROR>(code)), name) << code;
}

// The return value alone doesn't tell whether a query was answered: the two language queries
// return 10 and 11 but leave a result of 0. Only the platform query gives a result, 1.
TEST(SystemQueryTest, OnlyThePlatformQueryIsAnswered) {
    const struct {
        QUERY query;
        DWORD returned;
        DWORD result;
    } cases[] = {{QUERY_PLATFORM, 1, 1}, {QUERY_LANGUAGE, 10, 0}, {QUERY_LANGUAGELIST, 11, 0}, {QUERY_NONE, 0, 0}};
    for (auto& c : cases) {
        int dummy = 0;
        // Both output fields start with values no case expects, so the 0 and the null pointer
        // checked below must have been written by the call, even for a query it doesn't answer.
        _tagSYSQUERY q{c.query, 0xDEADBEEF, &dummy};
        EXPECT_EQ(g_pSystem->QuerySystem(&q), c.returned) << c.query;
        EXPECT_EQ(q.dwResult, c.result) << c.query;
        EXPECT_EQ(q.pResult, nullptr) << c.query;
    }
}

// A camera object of the game: created through the system, it notes every camera message it
// receives and answers message 18 as its test tells it.
struct Message {
    HOBJECT target;
    DWORD id;
    // The tests only compare this pointer and never read through it, so it needn't stay valid
    // after the message has been handled.
    void* param;
};

class CTestCamera : public CBaseObject {
    DECLARE_CREATECLASS(CTestCamera)
public:
    // The camera is created by its class name and the test gets back only a handle, so the
    // settings are static. The two pointers lead to members of the running fixture, which SetUp
    // connects before any camera is made.
    static inline std::vector<Message>* s_pSent = nullptr;
    // A camera without an entry agrees to give up the view; an entry of 0 makes it refuse.
    static inline std::map<HOBJECT, DWORD>* s_pAnswer18 = nullptr; // default 1
    static inline float s_fFov = 0.0f;                               // written in message 26; 0 = leaves it

    // Only the three camera messages are noted: 18 is LOSEFOCUS, 19 is GAINFOCUS and 26 is
    // PREPARE3D. Anything else, such as what creation and deletion may send, goes to the base
    // class and stays out of the list, so the tests can check exact message counts.
    DWORD MessageHandler(_tagMESSAGE* m) override {
        DWORD id = m->dwMessageID;
        if (id != MSG_CAMERA_LOSEFOCUS && id != MSG_CAMERA_GAINFOCUS && id != MSG_CAMERA_PREPARE3D)
            return CBaseObject::MessageHandler(m);
        // The message is noted before it is answered, so a refused switch still shows its message
        // 18.
        s_pSent->push_back({m->hTarget, id, m->pParam});
        if (id == MSG_CAMERA_LOSEFOCUS) return s_pAnswer18->count(m->hTarget) ? (*s_pAnswer18)[m->hTarget] : 1;
        // The new field of view is written into the sender's own record, which is how a camera
        // changes the view while it is being prepared.
        if (id == MSG_CAMERA_PREPARE3D && s_fFov != 0.0f) static_cast<_tagCAMERA*>(m->pParam)->fFov = s_fFov;
        return 1;
    }
};
IMPLEMENT_CREATECLASS(CTestCamera, "CBaseObject", 0)

class CameraTest : public ::testing::Test {
protected:
    std::vector<Message> sent;
    std::map<HOBJECT, DWORD> answer18;
    std::vector<HOBJECT> cameras;
    CBasicRenderer renderer;
    CBasicRenderer* previous = nullptr;

    void SetUp() override {
        kvtest::ResetConsole();
        // The field is set directly and not through SetCamera, which would ask the camera in place
        // for its consent and could be refused.
        g_pSystem->m_hCamera = nullptr;
        previous = CBase::SetRenderer(&renderer);
        CTestCamera::s_pSent = &sent;
        CTestCamera::s_pAnswer18 = &answer18;
        CTestCamera::s_fFov = 0.0f;
    }
    void TearDown() override {
        // The view is dropped before the cameras are deleted, so the system object never holds the
        // handle of a deleted camera.
        g_pSystem->m_hCamera = nullptr;
        for (HOBJECT h : cameras) g_pSystem->DeleteObject(h);
        // The renderer is a member of the fixture and dies with it, so the earlier one has to be
        // put back here.
        CBase::SetRenderer(previous);
        hw::trace::Enable(false);
    }

    HOBJECT MakeCamera() {
        _tagCREATESTRUCT cs{};
        cs.uSize = CREATESTRUCT_SIZE_TAG;
        HOBJECT h = g_pSystem->CreateActor("CTestCamera", &cs);
        EXPECT_NE(h, nullptr);
        // TearDown deletes whatever is in this list, so a test that deletes a camera itself must
        // take it out.
        cameras.push_back(h);
        return h;
    }
};

// SetCamera returns the camera that had the view before the call, whether or not the switch
// happens. In the switch case a is asked with 18, answers 1, b is told with 19, and a is returned.
// When a answers 0, b hears nothing and a stays.
TEST_F(CameraTest, SetCameraAsksTheOldCameraAndTellsTheNewOne) {
    HOBJECT a = MakeCamera(), b = MakeCamera();
    struct Case {
        const char* name;
        HOBJECT from, to;
        DWORD oldAnswers;
        HOBJECT returned, after;
        std::vector<std::pair<HOBJECT, DWORD>> messages;
    } cases[] = {
        {"first camera", nullptr, a, 1, nullptr, a, {{a, 19}}},
        {"switch", a, b, 1, a, b, {{a, 18}, {b, 19}}},
        {"refused", a, b, 0, a, a, {{a, 18}}},
        {"same camera", a, a, 1, a, a, {}},
        {"no camera", a, nullptr, 1, a, nullptr, {{a, 18}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        answer18 = {{c.from, c.oldAnswers}};
        // Each case puts its starting camera in place directly, so it sends no messages for that
        // and doesn't depend on how the case before it ended.
        g_pSystem->m_hCamera = c.from;
        EXPECT_EQ(g_pSystem->SetCamera(c.to), c.returned);
        EXPECT_EQ(g_pSystem->GetCamera(), c.after);
        // This has to be an ASSERT, because the loop below uses the same index for both lists.
        ASSERT_EQ(sent.size(), c.messages.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].target, c.messages[i].first);
            EXPECT_EQ(sent[i].id, c.messages[i].second);
            // 18 names the camera that takes over, 19 the one that had the view.
            EXPECT_EQ(sent[i].param, sent[i].id == 18 ? static_cast<void*>(c.to) : static_cast<void*>(c.from));
        }
    }
}

TEST_F(CameraTest, WithoutACameraTheViewIsTheIdentityAt60Degrees) {
    // The starting value differs from 60, so the check further down can pass only if the call
    // really set the field of view.
    renderer.m_fFov = 10.0f;
    g_pSystem->PrepareCamera3D();
    MAm4 view, projection, expected;
    renderer.GetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, view);
    renderer.GetTransform(CBasicRenderer::TRANSFORM_CAMERATOSCREEN, projection);
    EXPECT_TRUE(view.approxEqual(MAm4::CreateIdentity()));
    // The expected projection comes from a second renderer. Its calculation is traced too, which
    // is why the list at the end has CalculateProjectionMatrix twice: the last entry is the test's
    // own.
    CBasicRenderer reference;
    reference.CalculateProjectionMatrix(60.0f, &expected);
    EXPECT_TRUE(projection.approxEqual(expected));
    EXPECT_FLOAT_EQ(renderer.m_fFov, 60.0f);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(kvtest::TakeTrace(), (std::vector<std::string>{"CalculateProjectionMatrix(60.0)", "SetTransform(200)",
                                                              "SetTransform(300)", "CalculateProjectionMatrix(60.0)"}));
}

TEST_F(CameraTest, TheViewPutsTheCameraAtTheOriginLookingDownItsZAxis) {
    HOBJECT camera = MakeCamera();
    MAm4 orientation = MAm4::CreateIdentity();
    orientation.setYRotation(1.5707964f); // the camera looks along world +x
    SetObjectPosition(camera, MAv3(10.0f, 2.0f, -4.0f));
    SetObjectOrientation(camera, &orientation);
    g_pSystem->m_hCamera = camera;
    // The record would otherwise carry another field of view; 45 differs from the 60 used without
    // a camera, so the last check shows that the camera's change reached the renderer.
    CTestCamera::s_fFov = 45.0f;
    g_pSystem->PrepareCamera3D();

    MAm4 view;
    renderer.GetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, view);
    const struct {
        MAv3 world, camera;
    } points[] = {
        {MAv3(10.0f, 2.0f, -4.0f), MAv3(0.0f, 0.0f, 0.0f)},
        {MAv3(15.0f, 2.0f, -4.0f), MAv3(0.0f, 0.0f, 5.0f)},
        {MAv3(10.0f, 5.0f, -4.0f), MAv3(0.0f, 3.0f, 0.0f)},
    };
    // The second point lies 5 units along world +x from the camera, which is the way it looks, so
    // it comes out at z = 5. The third is 3 units above the camera and keeps that as y = 3, since
    // a turn about y leaves heights alone.
    for (auto& p : points) {
        MAv3 c = view * p.world;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], p.camera[i], 1e-4f) << i;
    }
    // The camera saw the record before the renderer did, and may change the field of view.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, camera);
    EXPECT_EQ(sent[0].id, MSG_CAMERA_PREPARE3D);
    EXPECT_FLOAT_EQ(renderer.m_fFov, 45.0f);
}

// ---- Objects made through the system ------------------------------------------------------------

TEST_F(CameraTest, ActorsTakeTheMissionsRecordsAndPropertiesSeeItsInstanceHandles) {
    CMission* pMission = CMission::GetInstance();
    // The count is read before the camera is made, because it is the index of the record the next
    // actor will take.
    int iNext = pMission->m_nActors;
    HOBJECT h = MakeCamera();
    ASSERT_TRUE(g_pSystem->m_Handles.Owns(h));
    _tagOBJECT* pRecord = GetObjectRecord(h);
    ASSERT_EQ(pRecord, &pMission->m_Actors[iNext]);
    EXPECT_EQ(pRecord->hObject, h);
    SetObjectPosition(h, MAv3(1.0f, 2.0f, 3.0f));
    g_pSystem->DeleteObject(h);
    // The camera is already deleted, so its handle must leave the list or TearDown would delete it
    // a second time.
    cameras.clear();
    EXPECT_EQ(GetObjectRecord(h), nullptr);
    // The record belongs to the mission's array and not to the object, so it can still be read
    // after the object is gone.
    EXPECT_EQ(pRecord->vectPosition[0], 0.0f) << "the mission reset the released record";

    // Actor references in properties go through the mission's instance handles, and only as far
    // as the mission says it has them.
    HOBJECT table[3] = {MakeCamera(), MakeCamera(), MakeCamera()};
    // The mission's slots hold handle numbers, as a loaded mission block does.
    u32 slots[3];
    for (int i = 0; i < 3; ++i) slots[i] = static_cast<u32>(g_pSystem->m_Handles.HandleToCallbackData(table[i]));
    pMission->m_pInstanceHandles = slots;
    // Three slots are filled but only two are declared. Index 2 therefore has a good handle behind
    // it and must still be refused, which shows that the count sets the limit.
    pMission->m_nInstanceHandles = 2;
    const struct {
        int index;
        BOOL found;
        HOBJECT h;
    } cases[] = {{0, 1, table[0]}, {1, 1, table[1]}, {2, 0, nullptr}, {-1, 0, nullptr}, {1000, 0, nullptr}};
    for (auto& c : cases) {
        HOBJECT got = nullptr;
        EXPECT_EQ(GetObjectWorld().GetInstanceHandle(c.index, &got), c.found) << c.index;
        EXPECT_EQ(got, c.h) << c.index;
    }
    // The slots are a local array and the mission is a shared instance, so the pointer must be
    // taken back before this test returns.
    pMission->m_pInstanceHandles = nullptr;
    pMission->m_nInstanceHandles = 0;
    EXPECT_EQ(GetObjectWorld().GetStringTable(), &pMission->m_StringTable);
}

// ---- The asynchronous read slot -----------------------------------------------------------------

class FakeStream : public IStream {
public:
    // The count starts at 1 for the test's own reference. Release only counts down and deletes
    // nothing, since the streams are local variables, and the tests can read the count afterwards.
    unsigned refs = 1;
    BOOL completed = 0;
    unsigned AddRef() override { return ++refs; }
    unsigned Release() override { return --refs; }
    unsigned GetLength() override { return 0; }
    BOOL HasCompleted() override { return completed; }
    unsigned GetPosition() const override { return 0; }
    void WaitForCompletion() override {}
    BOOL CopyTo(IStream*) override { return 0; }
    void Move(int) override {}
    void MoveTo(unsigned) override {}
    unsigned Read(void*, unsigned) override { return 0; }
    BOOL CopyFrom(IStream*, unsigned) override { return 0; }
    unsigned Write(const void*, unsigned) override { return 0; }
};

class RecordingCallback : public IASyncCallback {
public:
    std::vector<std::pair<ASYNC_EVENT, void*>> events;
    bool slotFreeDuringCallback = false;
    FakeStream* next = nullptr; // registered from inside the callback
    BOOL nextRegistered = 0;
    void OnASyncEvent(ASYNC_EVENT status, void* context) override {
        events.emplace_back(status, context);
        // The slot is looked at from inside the callback, as a check made after the call has
        // returned couldn't tell when it was emptied.
        slotFreeDuringCallback = g_pSystem->m_pASyncStream == nullptr;
        // The registration runs on every event as long as next is set, so the test has to clear it
        // before it cancels.
        if (next) nextRegistered = g_pSystem->RegisterASyncOperation(next, this, nullptr);
    }
};

class AsyncSlotTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The streams and the callback are locals of the test and are gone by now. The fields are
        // therefore cleared directly, since a cancel would call into them if a failed ASSERT had
        // left a read registered.
        g_pSystem->m_pASyncStream = nullptr;
        g_pSystem->m_pASyncCallback = nullptr;
        g_pSystem->m_pASyncContext = nullptr;
    }
};

TEST_F(AsyncSlotTest, OneReadAtATimeAndTheSlotIsFreeBeforeTheCallbackRuns) {
    FakeStream first, second, third;
    RecordingCallback cb;
    int context = 0;
    ASSERT_EQ(g_pSystem->RegisterASyncOperation(&first, &cb, &context), 1);
    // A registered read holds one reference of its own, 1 to 2, and gives it back when it
    // completes or is cancelled. The refused second stream stays at 1.
    EXPECT_EQ(first.refs, 2u);
    EXPECT_EQ(g_pSystem->RegisterASyncOperation(&second, &cb, nullptr), 0);
    EXPECT_EQ(second.refs, 1u);
    EXPECT_EQ(g_pSystem->m_pASyncStream, &first);
    EXPECT_EQ(g_pSystem->m_pASyncContext, &context);

    g_pSystem->UpdateASyncOperation(); // still reading
    EXPECT_TRUE(cb.events.empty());

    first.completed = 1;
    cb.next = &third;
    g_pSystem->UpdateASyncOperation();
    ASSERT_EQ(cb.events.size(), 1u);
    EXPECT_EQ(cb.events[0], std::make_pair(ASYNC_COMPLETED, static_cast<void*>(&context)));
    EXPECT_TRUE(cb.slotFreeDuringCallback);
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(cb.nextRegistered, 1);
    // The third stream took the slot during the callback, so this also shows that the update
    // doesn't clear the slot again once the callback has returned.
    EXPECT_EQ(g_pSystem->m_pASyncStream, &third);

    // Otherwise the cancel event would register the third stream again from inside the callback,
    // and the slot wouldn't be empty below.
    cb.next = nullptr;
    g_pSystem->CancelASyncOperation();
    ASSERT_EQ(cb.events.size(), 2u);
    EXPECT_EQ(cb.events[1].first, ASYNC_CANCELLED);
    EXPECT_EQ(third.refs, 1u);
    EXPECT_EQ(g_pSystem->m_pASyncStream, nullptr);
    g_pSystem->CancelASyncOperation(); // nothing registered: nothing happens
    EXPECT_EQ(cb.events.size(), 2u);
}

} // namespace
