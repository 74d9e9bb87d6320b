/*
 * Drives the memory card screens as a small state machine, and saves or loads a car set-up file on
 * request. Each frame polls the card, hands the pad to the front end and counts down any pending
 * request. CheckCard chooses a screen from the card's condition, the front end's messages turn the
 * player's choices into requests, and RunRequest does the slow card work once the countdown ends.
 * A request leads to Finish, to a failure screen or, after a format, to a save request. The car
 * set-up functions work apart from this and share only the card interfaces.
 */
#include "System/MemCardState.h"

#include <cstdio>
#include <cstring>

#include "Frontend/FEReply.h"
#include "Frontend/UserOptions.h"
#include "Game/ArenaSavers.h"
#include "Game/Savers.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "System/Heap/Heap.h"
#include "System/Input.h"
#include "System/Memory.h"
#include "System/MemorySettings.h"
#include "System/System.h"
#include "System/SystemUtilities.h"
#include "System/language/LocalText.h"
#include "felib/Source/IFrontend.h"

IMPLEMENT_GAMESTATE(CMemoryCardState)

SCompiledTsdHeader* CMemoryCardState::spriteTSC = nullptr;
// Static and not reset by OnInitialise, so the last pad value carries over from one visit to the
// next.
unsigned int CMemoryCardState::lastPad = 0;
const char* const CMemoryCardState::CareerTitle = "Kestrava : Career";

namespace {

constexpr const char* kCarTuningIcon = "config.ico";
constexpr const char* kSaveSuffix = "ZAREDE01";

CMemoryCardState* CurrentCardState() {
    // The library calls back with no object: the handler acts on the state on top, and only when
    // that is this state.
    if (!g_pCurrentState || g_pCurrentState->GetStateID() != CMemoryCardState::STATE_ID) return nullptr;
    // The ID test above is what makes this downcast valid.
    return static_cast<CMemoryCardState*>(g_pCurrentState);
}

// "%sGRAPHICS\\%s.TSC" of the project's folder (with its separator) and its name without extension.
bool TextureSetName(const char* pszProject, char* pszOut, size_t uSize) {
    // For "FRONTEND\CARD\CARD.FEP" the folder is the first 14 characters and the base is "CARD",
    // giving "FRONTEND\CARD\GRAPHICS\CARD.TSC". The dot is looked for only after the last
    // backslash, so one in a folder name does no harm. A result that does not fit the buffer
    // returns false.
    const char* pSlash = std::strrchr(pszProject, '\\');
    size_t uFolder = pSlash ? static_cast<size_t>(pSlash - pszProject) + 1 : 0;
    const char* pBase = pszProject + uFolder;
    const char* pDot = std::strrchr(pBase, '.');
    int iBase = static_cast<int>(pDot ? pDot - pBase : std::strlen(pBase));
    int n = std::snprintf(pszOut, uSize, "%.*sGRAPHICS\\%.*s.TSC", static_cast<int>(uFolder), pszProject, iBase, pBase);
    return n > 0 && static_cast<size_t>(n) < uSize;
}

// Both buffers are cleared: the renderer clears the frame buffer at each of its next two frames.
void BlankScreen() {
    for (int i = 0; i < 2; ++i) {
        if (auto pfn = sysutilseam::Get().pfnBlankFrame) pfn();
        else clearFrameBuffer();
    }
}

} // namespace

// ---- Life cycle ------------------------------------------------------------------------------

CMemoryCardState::~CMemoryCardState() = default;

DWORD CMemoryCardState::OnInitialise(void*, DWORD) {
    setWobblyTextFlag(false);
    piMenus = InitaliseMemCardMenu(spriteTSC);
    std::memset(m_spaceString, 0, sizeof m_spaceString);
    m_spaceNeeded = m_spaceRemaining = 0;
    m_cardState = CARD_NO_ACTION;
    // Makes the first CheckCard examine the card even though no change has been reported.
    m_bFirstTime = true;
    m_requestTimer = 0;
    return 1;
}

DWORD CMemoryCardState::OnFinish() {
    // The front end goes first because its sprites are drawn with this texture set. The renderer
    // then lets go of the set before its memory is freed, and the static pointer is cleared
    // because the draw callback tests it.
    DeleteFEInterface(piMenus);
    if (spriteTSC) {
        releaseTscFromRenderer(spriteTSC);
        HeapFree(spriteTSC, __LINE__, "CMemoryCardState::spriteTSC");
    }
    spriteTSC = nullptr;
    return 0;
}

IFrontend* CMemoryCardState::InitaliseMemCardMenu(SCompiledTsdHeader*& pTsc) {
    IFrontend* pFrontend = CreateFEInterface();
    // Cleared before the early return, so a failed start cannot leave an old texture set behind.
    pTsc = nullptr;
    if (!pFrontend) return nullptr;
    // Static, so that a pointer to the table stays valid after this function returns.
    static FE_OVERLOAD_ROUTINES s_Routines = {&CMemoryCardState::MemCardDrawMenuSprite, nullptr, nullptr};
    char acProject[] = "FRONTEND\\CARD\\CARD.FEP";
    pFrontend->Initalise(acProject, &CMemoryCardState::MemCardMessageHandler, &s_Routines, 640, 512, 0);
    pFrontend->SetPadValues(MENU_SELECT, MENU_CANCEL, MENU_PREVIOUS, MENU_NEXT, MENU_UP, MENU_DOWN, NO_PAD);
    char acTexture[64];
    // The screens' plates and glyphs are drawn with this set's materials (see MemCardDrawMenuSprite).
    if (TextureSetName(acProject, acTexture, sizeof acTexture)) pTsc = loadTsc(acTexture);
    return pFrontend;
}

void CMemoryCardState::MemCardDrawMenuSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo) {
    // The library numbers the sprite's texture (a plate, or a font page after the project's own
    // textures); the card set holds one material per number. Without the set there is nothing to
    // draw the sprite with.
    if (!spriteTSC || !pSprite) return;
    FEDrawSprite(pSprite, pInfo, materialFromTsc(spriteTSC, pInfo ? pInfo->textID : pSprite->texID));
}

void CMemoryCardState::OnRender2D(CBasicRenderer*) {
    if (piMenus) piMenus->DrawScene();
}

void CMemoryCardState::Finish() { g_bRemoveGameState = 1; }

void CMemoryCardState::ShowScreen(const char* pszLabel, bool bResetButtons) {
    if (!piMenus) return;
    // Room for a four-character label and its terminator; anything longer is cut.
    char acLabel[5];
    std::snprintf(acLabel, sizeof acLabel, "%s", pszLabel);
    piMenus->SetScreen(acLabel, true, false, bResetButtons);
}

// ---- Each frame ------------------------------------------------------------------------------

void CMemoryCardState::OnUpdate() {
    // The card is checked before the countdown, so a request raised by the check loses its first
    // frame at once: a delay of 3 would run two frames later.
    CheckCard();
    CInput* pInput = GetInput();
    unsigned int uPad = pInput && pInput->IsPresent(PST_PAD1) ? GetMenuInput(PST_PAD1) : NO_PAD;
    UpdateWithInput(uPad);
}

void CMemoryCardState::UpdateWithInput(unsigned int uPad) {
    // Once a request's screen is up, backing out of it is not offered.
    if (m_requestTimer > 0) uPad &= ~static_cast<unsigned int>(MENU_CANCEL);
    if (m_cardState == CARD_REQ_SAVE || m_cardState == CARD_REQ_FORMAT || m_cardState == CARD_REQ_LOAD) {
        if (uPad == NO_PAD) uPad = 0;
    } else if (uPad == NO_PAD && lastPad != NO_PAD) {
        // The pad was just pulled out: blank both buffers.
        BlankScreen();
    }
    lastPad = uPad;
    if (piMenus) piMenus->HandleUserInput(uPad);
    // Fires once per request, because a timer that has reached zero no longer passes the first
    // test.
    if (m_requestTimer > 0 && --m_requestTimer == 0) RunRequest();
}

// Carries out the request named by m_cardState and waits for the card inside the frame. Other
// states do nothing.
void CMemoryCardState::RunRequest() {
    if (!g_IMemory) return;
    switch (m_cardState) {
    case CARD_REQ_FORMAT: {
        g_IMemory->WaitForCompletion();
        bool bStarted = g_IMemory->Format();
        // Starting and succeeding are separate answers: Format tells whether the operation began,
        // and GetResult, asked after the wait, tells how it ended.
        if (bStarted) {
            g_IMemory->WaitForCompletion();
            if (g_IMemory->GetResult()) {
                g_IMemory->Poll();
                g_IMemory->Poll();
                g_IMemory->WaitForCompletion();
                // The earlier figure was measured before the format, and RequestSave compares this
                // one with the space the options need.
                m_spaceRemaining = g_IMemory->GetBlockSize() * g_IMemory->GetNumBlocksFree();
                RequestSave();
                // RequestSave has set its own screen and state, so the failure path below must not
                // run.
                return;
            }
            while (g_IMemory->IsDeviceBusy()) g_IMemory->Poll();
        } else {
            g_IMemory->Poll();
            g_IMemory->WaitForCompletion();
        }
        std::printf("memory card: could not format the card in slot 1 [device %s]\n",
                    MCErrorName(g_IMemory->GetLastError()));
        m_cardState = CARD_FORMAT_FAILED;
        ShowScreen("FOFA", true);
        break;
    }
    case CARD_REQ_SAVE:
        g_IMemory->WaitForCompletion();
        // Zero is the success answer here, unlike the card interface's calls, where true means
        // success.
        if (g_configSaver.CreateConfig() == 0) {
            Finish();
        } else {
            ShowScreen("SAFA", true);
            m_cardState = CARD_SAVE_FAILED;
        }
        break;
    case CARD_REQ_LOAD:
        g_IMemory->WaitForCompletion();
        if (g_configSaver.LoadConfig() == 0) {
            SetDefaultUserOptions();
            Finish();
        } else {
            ShowScreen("LOFA", true);
            m_cardState = CARD_LOAD_FAILED;
        }
        break;
    default:
        break;
    }
}

// Polls the card on every call, but examines it only on the first visit or after a change, and
// then picks the screen or request that fits. The examination waits for the card several times, so
// it must not run each frame.
void CMemoryCardState::CheckCard() {
    if (!g_IMemory) return;
    g_IMemory->Poll();
    // A pending request keeps its screen and state until it has run; a check now could replace
    // both.
    if (m_requestTimer > 0) return;
    switch (m_cardState) {
    case CARD_REQ_SAVE:
    case CARD_REQ_FORMAT:
    // Failure screens stay up until the player answers; the message handler changes the state
    // before it checks again.
    case CARD_SAVE_FAILED:
    case CARD_FORMAT_FAILED:
    case CARD_LOAD_FAILED:
        return;
    default:
        break;
    }
    // The check takes the change: the savers refuse a card whose change nobody has seen.
    bool bChanged = g_IMemory->HasDeviceChanged(false);
    if (!m_bFirstTime && !bChanged) return;
    m_bFirstTime = false;
    g_IMemory->WaitForCompletion();
    // A career or options folder whose creation never finished (the game stopped part-way) cannot
    // be loaded and holds its place: the check clears it before it measures the card.
    g_careerSaver.RemoveUnfinishedCareers();
    g_configSaver.RemoveUnfinishedConfig();
    // An arena save stopped between its renames leaves its file under a temporary name.
    g_arenaSaver.ResolveCutReplacements();
    m_spaceNeeded = g_careerSaver.CalcCareerSpace("");
    MUDirectory careers[6];
    g_careerSaver.GetCareerListing(careers, 6);
    g_IMemory->WaitForCompletion();
    g_IMemory->Poll();
    g_IMemory->WaitForCompletion();
    // Free space in bytes: 300 free blocks of 1024 bytes would give 307,200.
    m_spaceRemaining = g_IMemory->GetBlockSize() * g_IMemory->GetNumBlocksFree();
    m_cardState = CARD_OK;
    // Built here and handed out later, when the front end asks for the text. A need of 204,800
    // bytes is shown as 200.
    std::snprintf(m_spaceString, sizeof m_spaceString, "%s %d%s", lgGetText(T_least),
                  static_cast<int>(m_spaceNeeded / 1024), lgGetText(T_KB_of_free_space));

    // The order matters: formatting means something only for a card that is present, and free
    // space only for a formatted one. A career needing 200 KB with 150 KB free stops at the
    // full-card screen before the options file is considered.
    if (!g_IMemory->IsDevicePresent()) {
        ShowScreen("NOCA");
        m_cardState = CARD_NONE;
    } else if (!g_IMemory->IsDeviceFormatted()) {
        // RequestSave tests the format again and shows the unformatted screen, so no save starts
        // from here.
        RequestSave();
    } else if (m_spaceNeeded > m_spaceRemaining) {
        ShowScreen("NOSP");
        m_cardState = CARD_FULL;
    } else if (!g_configSaver.IsConfigPresent()) {
        if (g_configSaver.CalcConfigSpace() <= m_spaceRemaining) RequestSave();
        else Finish();
    } else {
        RequestLoad();
    }
}

// ---- Requests --------------------------------------------------------------------------------

void CMemoryCardState::RequestFormat() {
    // Only announces the format and starts the countdown; RunRequest does the work. The timer and
    // the state must be set together, since the state tells RunRequest what to do when the timer
    // ends.
    ShowScreen("FORM");
    m_requestTimer = FORMAT_DELAY;
    m_cardState = CARD_REQ_FORMAT;
}

// Starts a save only on a formatted card with more free space than the options need. With too
// little space or no card interface the state simply finishes, so the player is not held here.
void CMemoryCardState::RequestSave() {
    if (!g_IMemory) {
        Finish();
    } else if (!g_IMemory->IsDeviceFormatted()) {
        ShowScreen("UFCA", true);
        m_cardState = CARD_UNFORMATTED;
    } else if (m_spaceRemaining > g_configSaver.CalcConfigSpace()) {
        ShowScreen("SAVI");
        m_requestTimer = SAVE_DELAY;
        m_cardState = CARD_REQ_SAVE;
    } else {
        Finish();
    }
}

void CMemoryCardState::RequestConfigCheck() {
    if (g_configSaver.IsConfigPresent()) Finish();
    else RequestSave();
}

void CMemoryCardState::RequestLoad() {
    ShowScreen("LOCO");
    m_requestTimer = LOAD_DELAY;
    m_cardState = CARD_REQ_LOAD;
}

// ---- The front end's callback ------------------------------------------------------------------

void CMemoryCardState::MemCardMessageHandler(unsigned short message, unsigned short item, unsigned short* pData) {
    // The callback is static, so it has to find its object first; messages that arrive while
    // another state is on top are dropped.
    CMemoryCardState* pState = CurrentCardState();
    if (!pState || !g_IMemory) return;
    switch (message) {
    case 5:
    case 128:
        ConstructFEReturnData(pState->m_spaceString, pData);
        break;
    case 131:
        switch (item) {
        case 0:
        case 1:
            // The same choice means format on a present but unformatted card, and check again on
            // any other.
            if (g_IMemory->IsDevicePresent() && !g_IMemory->IsDeviceFormatted()) {
                pState->RequestFormat();
            } else {
                // Leaving a failure state in place would make CheckCard return before it looked at
                // the card.
                pState->m_cardState = CARD_NO_ACTION;
                pState->CheckCard();
            }
            break;
        case 2:
        case 3:
            pState->RequestSave();
            break;
        case 4:
            pState->Finish();
            break;
        case 6:
            pState->RequestConfigCheck();
            break;
        case 7:
            pState->m_cardState = CARD_NONE;
            pState->CheckCard();
            break;
        case 8:
            pState->RequestLoad();
            break;
        default:
            break;
        }
        break;
    case 132:
        pState->Finish();
        break;
    default: // 130 and the rest: nothing
        break;
    }
}

// ---- The car set-up file -----------------------------------------------------------------------

namespace {

// Parks the save folder's system files and selects card slot 1; false without a usable card.
bool PrepareCarTuningFolder() {
    if (!g_IMemory || !g_IMemorySettings) return false;
    ICONDATA icon;
    LoadIconIcoFile(kCarTuningIcon, icon);
    sceMcIconSys sys;
    GenerateSysFile(&sys, icon.iconName, CMemoryCardState::CareerTitle);
    bool bParked = g_IMemorySettings->SetSystemFiles(reinterpret_cast<const char*>(&sys), sizeof sys, 1, &icon);
    if (g_pSystem) g_IMemorySettings->SetProductCode(g_pSystem->GetFullCode());
    g_IMemorySettings->SetDirectory(kSaveSuffix);
    g_IMemory->SetDevice(0);
    g_IMemory->WaitForCompletion();
    // Freed before the parked result is tested, so both outcomes release the icon.
    if (icon.iconBuffer) HeapFree(icon.iconBuffer);
    if (!bParked) return false;
    if (!g_IMemory->SetDevice(0)) return false;
    g_IMemory->WaitForCompletion();
    // A change still waiting to be noticed counts as no usable card, so neither saving nor loading
    // goes ahead on a card that was just swapped.
    if (!g_IMemory->IsDevicePresent() || g_IMemory->HasDeviceChanged(false)) return false;
    return true;
}

} // namespace

// Works out the space first, then writes the folder's system files, then the set-up file itself. A
// card without room is refused before SavePS2Data or Open is called.
bool CMemoryCardState::SaveCarTuning(void* pData, unsigned int uSize, char* pszName) {
    if (!pData || uSize == 0 || !pszName || !PrepareCarTuningFolder()) return false;
    unsigned int nNewFiles = 0;
    long long llBytes = g_IMemorySettings->CalcPS2DataSize(&nNewFiles);
    MUEntry entry;
    if (g_IMemory->FileExists(pszName, &entry)) {
        // A replacement is charged only for its growth: from 8192 to 10240 bytes adds 2048 and no
        // new file. The sum is signed because a smaller file makes the difference negative.
        llBytes += static_cast<long long>(g_IMemory->CalcFileSize(uSize)) - g_IMemory->CalcFileSize(entry.size);
    } else {
        llBytes += g_IMemory->CalcFileSize(uSize);
        ++nNewFiles;
    }
    // A smaller replacement may need less than nothing: it needs nothing.
    unsigned int uNeeded =
        llBytes <= 0 ? 0 : g_IMemory->CalcSpaceRequired(nNewFiles, static_cast<unsigned int>(llBytes));
    // Widened before multiplying, because the product can pass 32 bits: 65,536 blocks of 65,536
    // bytes would wrap to 0.
    if (static_cast<unsigned long long>(g_IMemory->GetNumBlocksFree()) * g_IMemory->GetBlockSize() < uNeeded)
        return false;
    if (!g_IMemorySettings->SavePS2Data()) return false;
    if (!g_IMemory->Open(pszName, ACCESS_WRITE)) return false;
    g_IMemory->WaitForCompletion();
    if (!g_IMemory->GetResult()) return false;
    bool ok = g_IMemory->Write(pData, uSize);
    if (ok) {
        g_IMemory->WaitForCompletion();
        ok = g_IMemory->GetResult();
    }
    // Close is tried even after a failed write, so the file is not left open; a refused close also
    // fails the save.
    if (g_IMemory->Close()) g_IMemory->WaitForCompletion();
    else ok = false;
    g_IMemory->SetDevice(0);
    return ok;
}

// Follows the same start, wait and result steps as SaveCarTuning, but a missing file ends it
// before anything is opened. The caller's buffer must hold uSize bytes.
bool CMemoryCardState::LoadCarTuning(void* pData, unsigned int uSize, char* pszName) {
    if (!pData || uSize == 0 || !pszName || !PrepareCarTuningFolder()) return false;
    MUEntry entry;
    if (!g_IMemory->FileExists(pszName, &entry)) return false;
    if (!g_IMemory->Open(pszName, ACCESS_READ)) return false;
    g_IMemory->WaitForCompletion();
    if (!g_IMemory->GetResult()) return false;
    bool ok = g_IMemory->Read(pData, uSize);
    if (ok) {
        g_IMemory->WaitForCompletion();
        ok = g_IMemory->GetResult();
    }
    if (g_IMemory->Close()) g_IMemory->WaitForCompletion();
    else ok = false;
    g_IMemory->SetDevice(0);
    return ok;
}
