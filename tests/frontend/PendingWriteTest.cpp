// The front end's card requests as a stop on a signal sees them: a write (a career created or
// overwritten, the options saved, the card formatted) is due from its waiting screen until it has
// run; a load never is.
#include "frontend/FrontendFixture.h"

#include "Frontend/FECommands.h"
#include "Game/PendingCardWrite.h"

namespace {

using fetest::FrontendState;

class PendingWrite : public FrontendState {};

TEST_F(PendingWrite, ANewCareerIsDueFromItsScreenUntilItIsWritten) {
    static int s_created;
    s_created = 0;
    felink::Get().pfnCreateCareer = [](const char*) {
        ++s_created;
        return 0;
    };
    Start();
    Frame();
    EXPECT_FALSE(IsCardWritePending());
    Send(FEI_NAME_SETUP);
    std::snprintf(playerName, sizeof playerName, "%s", "BOB");
    Send(FEI_NAME_ACCEPT);
    ASSERT_EQ(Shown(), "NGSD");
    while (!s_created && m_pState->m_memcardReqTimer > 0) {
        EXPECT_TRUE(IsCardWritePending());
        Frame();
    }
    EXPECT_EQ(s_created, 1);
    EXPECT_FALSE(IsCardWritePending());
}

TEST_F(PendingWrite, TheOptionsLoadIsNeverAWrite) {
    Start();
    Frame();
    m_pState->RequestConfigLoad();
    ASSERT_EQ(Shown(), "SLWA");
    EXPECT_GT(m_pState->m_memcardReqTimer, 0);
    EXPECT_FALSE(IsCardWritePending());
}

} // namespace
