// The card check at front-end start: which screen of the card project it asks the front-end
// library to show for each card, the requests that run after their frames, the player's commands,
// the failures that end on their screens, and that a card pulled in the middle keeps what it held.
// The card project is written by the project writer, so the screens shown are the library's own.
#include "CardFixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "Frontend/FEReply.h"
#include "Frontend/UserOptions.h"
#include "Game/PendingCardWrite.h"
#include "Game/SaveFiles.h"
#include "Game/Savers.h"
#include "System/Director/GameState.h"
#include "System/Input.h"
#include "System/MemCardState.h"
#include "System/SystemUtilities.h"
#include "System/language/LocalText.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "fep/CardSprites.h"
#include "fep/FepWriter.h"
#include "fep/SampleMenus.h"
#include "mc/IconFiles.h"
#include "felib/Source/IFrontend.h"
#include "felib/System/renderer/RLE.h"
#include "felib/System/renderer/Render.h"
#include "felib/System/renderer/Render.h"
#include "hw/memory.h"

namespace {

using kvtest::kSaveFolder;
using kvtest::kConfigFolder;
using hw::mc::CardFile;
using hw::mc::CardImage;
using hw::mc::CardState;

const char* const kLabels[] = {"NOCA", "UFCA", "NOSP", "FORM", "SAVI", "LOCO", "FOFA", "SAFA", "LOFA"};

struct Calls {
    static inline int blanks = 0;
    static void Blank() { ++blanks; }
};

// One screen per label, each with one button whose select sends command 131 with the screen's
// number as its argument (the tests change them where a command matters) and a text icon that
// asks for value 128, as the card screens show the space a career needs. "NOCA" can drop back.
kvfep::Project CardProject() {
    kvfep::Project p;
    p.fonts = {kvfont::BuildFontBlock(kvfont::DrawnFont(2))};
    p.texts = {u"CARD"};
    for (const char* label : kLabels) {
        kvfep::Screen s;
        s.label = label;
        s.dropBack = std::string(label) == "NOCA" ? 1 : 0;
        kvfep::Icon t = kvfep::Text(100, 100, 500, 140, 0);
        t.draw = {{128, 0}};
        s.icons.push_back(t);
        kvfep::Button b;
        b.x = 300, b.y = 400;
        b.lists[kvfep::kSelect] = {{131, 0}};
        s.buttons.push_back(b);
        p.screens.push_back(s);
    }
    return p;
}

CardImage Card(CardState state) {
    CardImage c;
    c.state = state;
    return c;
}

hw::mc::CardFolder Folder(const std::string& name, std::vector<CardFile> files) {
    hw::mc::CardFolder d;
    d.name = name;
    d.files = std::move(files);
    return d;
}

CardFile File(const std::string& name, size_t size, uint8_t fill) {
    CardFile f;
    f.name = name;
    f.data.assign(size, fill);
    return f;
}

// A formatted card with the options folder holding "Config" (its options a pattern, its checksum
// right) and the save folder a career.
CardImage CardWithConfig() {
    CardImage c;
    hw::mc::CardFolder d;
    d.name = kSaveFolder;
    d.files = {File("icon.sys", 964, 0x11), File("Career", 1064, 0x5A)};
    c.folders.push_back(d);
    CardFile config = File("Config", ConfigSaver::CONFIG_FILE_SIZE, 0);
    for (unsigned i = 0; i < USER_OPTIONS_SIZE; ++i) config.data[4 + i] = static_cast<uint8_t>(i * 7 + 1);
    // Volumes and screen offsets inside their ranges, so the load keeps them as they are.
    const float volume = 0.5f;
    const int32_t offsets[2] = {7, -3};
    for (int k = 0; k < 3; ++k) std::memcpy(config.data.data() + 4 + 24 + 4 * k, &volume, 4);
    std::memcpy(config.data.data() + 4 + 40, offsets, 8);
    uint32_t sum = 0;
    for (size_t i = 4; i < config.data.size(); ++i) sum += config.data[i];
    std::memcpy(config.data.data(), &sum, 4);
    hw::mc::CardFolder o;
    o.name = kConfigFolder;
    o.files = {File("icon.sys", 964, 0x11), config};
    c.folders.push_back(o);
    return c;
}

// A formatted card whose other game's folder fills it to `freeClusters` free clusters.
CardImage CardWithFree(int freeClusters) {
    CardImage c;
    hw::mc::CardFolder d;
    d.name = "BESLES-99999OTHER";
    d.files = {File("Big", 1024u * static_cast<size_t>(kMcCardClusters - 2 - freeClusters), 0x33)};
    c.folders.push_back(d);
    EXPECT_EQ(hw::mc::FreeClusters(c), freeClusters);
    return c;
}

class MemCardState : public kvtest::MemoryCardTest {
protected:
    void SetUp() override {
        MemoryCardTest::SetUp();
        ResetLibrary();
        Calls::blanks = 0;
        setWobblyTextFlag(true);
        sysutilseam::Get().pfnBlankFrame = &Calls::Blank;
        g_bRemoveGameState = 0;
        CMemoryCardState::lastPad = 0;
        std::memset(UserOptionsBytes(), 0, USER_OPTIONS_SIZE);
        SetDefaultUserOptions();
        WriteDisc();
    }
    void TearDown() override {
        if (m_pState) Finish();
        sysutilseam::Get() = {};
        g_bRemoveGameState = 0;
        ResetLibrary();
        MemoryCardTest::TearDown();
    }
    static void ResetLibrary() {
        feSentLogReset();
        alphaShift = 0;
        fadeShift = 1;
        bPadRemoved = false;
        pLastUpload = nullptr;
        compressionBuffer = pCompressionBuffer = nullptr;
        felibScreenXOffset = felibScreenYOffset = 0;
    }
    void WriteDisc(bool withTextureSet = true) {
        kvfep::Files files = kvfep::BuildProject(m_Project, MEMCARD_PROJECT);
        std::vector<kvarchive::Entry> entries;
        for (auto& [path, data] : files) entries.push_back({path, data});
        if (withTextureSet) entries.push_back({kvfep::kCardSpriteSet, kvfep::CardSpriteSet()});
        entries.push_back({"MEDIA/CONFIG.ICO", kvmc::MakeIcon("config.ico", 640)});
        WriteArchive(entries);
    }
    // The card in slot 1, then the state started as the stack starts it, on top of the stack.
    void Start(const CardImage& card) {
        if (card.state == CardState::None) hw::mc::Remove(0);
        else hw::mc::Insert(0, card);
        Select(0);
        std::memset(m_acState, 0, sizeof m_acState);
        m_pState = ::new (m_acState) CMemoryCardState;
        m_pState->m_dwID = CMemoryCardState::STATE_ID;
        m_pPrevious = g_pCurrentState;
        g_pCurrentState = m_pState;
        ASSERT_EQ(m_pState->OnInitialise(nullptr, 0), 1u);
    }
    void Finish() {
        m_pState->OnFinish();
        m_pState->~CMemoryCardState();
        m_pState = nullptr;
        g_pCurrentState = m_pPrevious;
    }
    // One game frame with this menu input word, as OnUpdate runs it.
    void Frame(unsigned pad = 0) {
        m_pState->CheckCard();
        m_pState->UpdateWithInput(pad);
    }
    void Frames(int n, unsigned pad = 0) {
        for (int i = 0; i < n; ++i) Frame(pad);
    }
    // The screen the library shows once it has taken the latest request (at its next input).
    std::string Shown() {
        m_pState->piMenus->HandleUserInput(0);
        const char* label = m_pState->piMenus->GetScreenLabel();
        return label ? std::string(label, strnlen(label, 4)) : ""; // four characters, no terminator
    }
    bool Removed() const { return g_bRemoveGameState != 0; }
    // The text a value query (128) is answered with.
    std::u16string ValueReply() {
        alignas(8) unsigned short buffer[FE_REPLY_BUFFER_BYTES / 2] = {};
        CMemoryCardState::MemCardMessageHandler(128, 0, buffer);
        if (buffer[0] != 0xFFFE) return u"<no text>";
        uint32_t address;
        std::memcpy(&address, reinterpret_cast<unsigned char*>(buffer) + 4, 4);
        const auto* s = hw::ToHost<const char16_t>(address);
        return s ? std::u16string(s) : u"<bad address>";
    }
    static void Command(unsigned short cmd) { CMemoryCardState::MemCardMessageHandler(131, cmd, nullptr); }
    std::vector<uint8_t> CardFileBytes(int port, const char* name) {
        auto f = FindFile(hw::mc::Contents(port), std::string(name) == "Config" ? kConfigFolder : kSaveFolder, name);
        return f ? f->data : std::vector<uint8_t>{};
    }

    kvfep::Project m_Project = CardProject();
    alignas(16) unsigned char m_acState[sizeof(CMemoryCardState)];
    CMemoryCardState* m_pState = nullptr;
    CGameState* m_pPrevious = nullptr;
};

// ---- The first check -----------------------------------------------------------------------------

TEST_F(MemCardState, StartsItsOwnProjectWithTheMenuBitsAndNoWobblyText) {
    Start(CardImage{});
    ASSERT_NE(m_pState->piMenus, nullptr);
    EXPECT_NE(renderer_m().notWobblyText, 0) << "the card screens' text does not wobble";
    EXPECT_EQ(m_pState->m_cardState, CARD_NO_ACTION);
    EXPECT_TRUE(m_pState->m_bFirstTime);
    EXPECT_EQ(m_pState->m_requestTimer, 0);
    EXPECT_EQ(FE_PAD_SELECT, 1u);
    EXPECT_EQ(FE_PAD_CANCEL, 2u);
    EXPECT_EQ(FE_PAD_LEFT, 64u);
    EXPECT_EQ(FE_PAD_RIGHT, 128u);
    EXPECT_EQ(FE_PAD_UP, 16u);
    EXPECT_EQ(FE_PAD_DOWN, 32u);
    EXPECT_EQ(FE_PAD_NOPAD, 0x8000u);
    // The texture set beside the project, relocated; freed when the state finishes.
    ASSERT_NE(CMemoryCardState::spriteTSC, nullptr);
    EXPECT_EQ(tsm(CMemoryCardState::spriteTSC)->numMaterials, unsigned(kvfep::kCardSetMaterials));
    Finish();
    EXPECT_EQ(CMemoryCardState::spriteTSC, nullptr);
}

TEST_F(MemCardState, IsRegisteredUnderItsIdAndFitsTheStateArena) {
    const CGameStateExporter* e = CGameStateExporter::FindGameState(0x5112001);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->m_pszClassname, "CMemoryCardState");
    EXPECT_LT(CGameState::ArenaSize(sizeof(CMemoryCardState)), int{CStateMem::STATE_MEMORY_SIZE} / 4);
}

TEST_F(MemCardState, WithoutItsProjectTheCheckStillRunsAndTheCommandsStillWork) {
    WriteArchive({{"MEDIA/OTHER.BIN", {1, 2, 3}}});
    Start(Card(CardState::None));
    Frame();
    EXPECT_EQ(m_pState->m_cardState, CARD_NONE);
    EXPECT_EQ(m_pState->piMenus->GetScreenLabel(), nullptr);
    Command(4);
    EXPECT_TRUE(Removed());
}

TEST_F(MemCardState, WithoutItsTextureSetTheCardScreensStillRun) {
    WriteDisc(false);
    Start(Card(CardState::None));
    EXPECT_EQ(CMemoryCardState::spriteTSC, nullptr);
    Frame();
    EXPECT_EQ(Shown(), "NOCA");
}

struct FirstCheckCase {
    const char* name;
    std::function<CardImage()> card;
    const char* screen; // "" when the state ends without a screen of its own
    eCardState state;
    int timer;
};

TEST_F(MemCardState, TheFirstCheckShowsTheScreenOfTheCardInTheSlot) {
    const FirstCheckCase cases[] = {
        {"no card", [] { return Card(CardState::None); }, "NOCA", CARD_NONE, 0},
        {"unformatted", [] { return Card(CardState::Unformatted); }, "UFCA", CARD_UNFORMATTED, 0},
        {"two free clusters", [] { return CardWithFree(2); }, "NOSP", CARD_FULL, 0},
        {"empty", [] { return CardImage{}; }, "SAVI", CARD_REQ_SAVE, CMemoryCardState::SAVE_DELAY},
        {"options saved", [] { return CardWithConfig(); }, "LOCO", CARD_REQ_LOAD, CMemoryCardState::LOAD_DELAY},
        // Room for the options (a folder and 7 clusters) but not for a career with its six
        // trailer files.
        {"room for the options only", [] { return CardWithFree(40); }, "NOSP", CARD_FULL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.card());
        Frame();
        EXPECT_EQ(m_pState->m_cardState, c.state);
        EXPECT_EQ(m_pState->m_requestTimer, c.timer - (c.timer ? 1 : 0)); // the frame counted once
        if (*c.screen) {
            EXPECT_EQ(Shown(), c.screen);
            EXPECT_FALSE(Removed());
        } else {
            EXPECT_TRUE(Removed());
        }
        EXPECT_FALSE(m_pState->m_bFirstTime);
        Finish();
        g_bRemoveGameState = 0;
    }
}

TEST_F(MemCardState, TheSpaceTextSaysWhatACareerNeedsInKilobytes) {
    Start(CardImage{});
    Frame();
    unsigned needed = m_pState->m_spaceNeeded;
    EXPECT_GT(needed, 0u);
    std::string expected = std::string(lgGetText(T_least)) + " " + std::to_string(needed / 1024) +
                           lgGetText(T_KB_of_free_space);
    EXPECT_EQ(std::string(m_pState->m_spaceString), expected);
    EXPECT_EQ(ValueReply(), kvfep::Utf16(expected));
    EXPECT_EQ(m_pState->m_spaceRemaining, 1024u * static_cast<unsigned>(g_IMemory->GetNumBlocksFree()));
}

// ---- The paths of the edge cases ------------------------------------------------------------------

TEST_F(MemCardState, InsertingACardWithOptionsAfterNoCardLoadsThemNinetyNineFramesLater) {
    Start(Card(CardState::None));
    Frame();
    ASSERT_EQ(Shown(), "NOCA");
    hw::mc::Insert(0, CardWithConfig());
    int frames = 0;
    while (m_pState->m_cardState != CARD_REQ_LOAD && frames < 60) Frame(), ++frames;
    ASSERT_EQ(m_pState->m_cardState, CARD_REQ_LOAD) << "the change was never noticed";
    EXPECT_EQ(Shown(), "LOCO");
    Frames(CMemoryCardState::LOAD_DELAY - 2);
    EXPECT_FALSE(Removed());
    EXPECT_EQ(DefaultUserOptionsBytes()[1], 0) << "loaded before its frames ran out";
    Frame();
    ASSERT_TRUE(Removed());
    const std::vector<uint8_t> stored = FindFile(CardWithConfig(), kConfigFolder, "Config")->data;
    for (unsigned i = 0; i < USER_OPTIONS_SIZE; ++i) EXPECT_EQ(DefaultUserOptionsBytes()[i], stored[4 + i]) << i;
}

TEST_F(MemCardState, AnUnformattedCardIsFormattedThenTheOptionsAreSaved) {
    Start(Card(CardState::Unformatted));
    Frame();
    ASSERT_EQ(Shown(), "UFCA");
    Command(0);
    EXPECT_EQ(Shown(), "FORM");
    EXPECT_EQ(m_pState->m_cardState, CARD_REQ_FORMAT);
    Frames(CMemoryCardState::FORMAT_DELAY - 1);
    EXPECT_EQ(hw::mc::Contents(0).state, CardState::Unformatted) << "formatted before its frames ran out";
    Frame();
    EXPECT_EQ(hw::mc::Contents(0).state, CardState::Formatted);
    EXPECT_EQ(m_pState->m_cardState, CARD_REQ_SAVE);
    EXPECT_EQ(m_pState->m_spaceRemaining, 1024u * g_IMemory->GetNumBlocksFree()) << "the free space after the format";
    EXPECT_GT(m_pState->m_spaceRemaining, 8000000u);
    EXPECT_EQ(Shown(), "SAVI");
    Frames(CMemoryCardState::SAVE_DELAY);
    ASSERT_TRUE(Removed());
    EXPECT_EQ(CardFileBytes(0, "Config").size(), ConfigSaver::CONFIG_FILE_SIZE);
}

TEST_F(MemCardState, CancelDoesNothingWhileTheSaveCountsDownButBacksOutOfAWaitingScreen) {
    // The library drops back on cancel; on "SAVI" it must never see it.
    Start(CardImage{});
    Frame();
    ASSERT_EQ(m_pState->m_cardState, CARD_REQ_SAVE);
    for (int i = 0; i < CMemoryCardState::SAVE_DELAY - 2; ++i) {
        Frame(MENU_CANCEL);
        EXPECT_EQ(CMemoryCardState::lastPad & MENU_CANCEL, 0u);
    }
    EXPECT_EQ(Shown(), "SAVI");
    EXPECT_FALSE(Removed());
    Frame(MENU_CANCEL);
    EXPECT_TRUE(Removed()) << "the save ran and ended the state";
    EXPECT_EQ(CardFileBytes(0, "Config").size(), ConfigSaver::CONFIG_FILE_SIZE);
}

TEST_F(MemCardState, PullingThePadOutBlanksTheScreenOnceButNotDuringARequest) {
    Start(Card(CardState::None));
    Frame(0);
    EXPECT_EQ(Calls::blanks, 0);
    Frame(CMemoryCardState::NO_PAD);
    EXPECT_EQ(Calls::blanks, 2) << "both buffers";
    Frames(3, CMemoryCardState::NO_PAD);
    EXPECT_EQ(Calls::blanks, 2);
    Frame(0);
    Frame(CMemoryCardState::NO_PAD);
    EXPECT_EQ(Calls::blanks, 4);

    Finish();
    Calls::blanks = 0;
    Start(CardImage{});
    Frame(0);
    ASSERT_EQ(m_pState->m_cardState, CARD_REQ_SAVE);
    Frame(CMemoryCardState::NO_PAD);
    EXPECT_EQ(Calls::blanks, 0);
    EXPECT_EQ(CMemoryCardState::lastPad, 0u) << "the library is told of no input, not of a missing pad";
}

TEST_F(MemCardState, WithoutAPadServiceTheFrameSeesNoPad) {
    Start(Card(CardState::None));
    m_pState->OnUpdate();
    EXPECT_EQ(CMemoryCardState::lastPad, CMemoryCardState::NO_PAD);
    EXPECT_EQ(Calls::blanks, 2);
}

// ---- Commands -------------------------------------------------------------------------------------

TEST_F(MemCardState, TheSelectedButtonsCommandReachesTheStateThroughTheLibrary) {
    m_Project.screens[0].buttons[0].lists[kvfep::kSelect] = {{131, 4}}; // "NOCA": continue without a card
    WriteDisc();
    Start(Card(CardState::None));
    Frame();
    ASSERT_EQ(Shown(), "NOCA");
    Frame(MENU_SELECT);
    EXPECT_TRUE(Removed());
}

TEST_F(MemCardState, BackingOutOfAScreenEndsTheState) {
    Start(Card(CardState::None));
    Frame();
    ASSERT_EQ(Shown(), "NOCA");
    Frame(MENU_START); // the library's drop-back: message 132
    EXPECT_TRUE(Removed());
}

struct CommandCase {
    const char* name;
    std::function<CardImage()> card;
    unsigned short message, item;
    const char* screen; // "" when the state ends
    eCardState state;
};

TEST_F(MemCardState, CommandsFromEachScreen) {
    const CommandCase cases[] = {
        // Retrying without a card waits for the next change of the slot.
        {"retry, still no card", [] { return Card(CardState::None); }, 131, 1, "NOCA", CARD_NO_ACTION},
        {"retry, unformatted", [] { return Card(CardState::Unformatted); }, 131, 1, "FORM", CARD_REQ_FORMAT},
        {"save, unformatted", [] { return Card(CardState::Unformatted); }, 131, 2, "UFCA", CARD_UNFORMATTED},
        {"continue without a card", [] { return Card(CardState::None); }, 131, 4, "", CARD_NONE},
        {"check options, none", [] { return CardWithFree(2); }, 131, 6, "", CARD_FULL},
        {"check options, present", [] { return CardWithConfig(); }, 131, 6, "", CARD_REQ_LOAD},
        {"load", [] { return CardWithFree(2); }, 131, 8, "LOCO", CARD_REQ_LOAD},
        {"an unknown command", [] { return Card(CardState::None); }, 131, 9, "NOCA", CARD_NONE},
        {"a state query", [] { return Card(CardState::None); }, 130, 0, "NOCA", CARD_NONE},
        {"backed out", [] { return CardWithFree(2); }, 132, 0, "", CARD_FULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.card());
        Frame();
        alignas(8) unsigned short buffer[FE_REPLY_BUFFER_BYTES / 2] = {};
        CMemoryCardState::MemCardMessageHandler(c.message, c.item, buffer);
        EXPECT_EQ(m_pState->m_cardState, c.state);
        if (*c.screen) {
            EXPECT_EQ(Shown(), c.screen);
            EXPECT_FALSE(Removed());
        } else {
            EXPECT_TRUE(Removed());
        }
        Finish();
        g_bRemoveGameState = 0;
    }
}

TEST_F(MemCardState, CommandSevenChecksAgainOnlyWhenTheCardChanged) {
    Start(Card(CardState::None));
    Frame();
    Command(7);
    EXPECT_EQ(m_pState->m_cardState, CARD_NONE);
    hw::mc::Insert(0, CardWithConfig());
    int frames = 0;
    while (m_pState->m_cardState == CARD_NONE && frames < 60) Frame(), ++frames;
    EXPECT_EQ(m_pState->m_cardState, CARD_REQ_LOAD);
}

TEST_F(MemCardState, TheHandlerLeavesAnotherStateOnTopAlone) {
    Start(Card(CardState::None));
    Frame();
    CGameState other;
    other.m_dwID = 2;
    g_pCurrentState = &other;
    Command(4);
    alignas(8) unsigned short buffer[FE_REPLY_BUFFER_BYTES / 2] = {};
    CMemoryCardState::MemCardMessageHandler(128, 0, buffer);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(Removed());
    g_pCurrentState = m_pState;
}

TEST_F(MemCardState, TheShippedCardProjectTakesThePlayerFromAnUnformattedCardToSavedOptions) {
    m_Project = kvfep::CardProject();
    WriteDisc();
    Start(Card(CardState::Unformatted));
    Frame();
    ASSERT_EQ(Shown(), "UFCA");
    Frame(MENU_UP); // the question opens on going on without the card: up to "FORMAT"
    Frame(MENU_SELECT);
    EXPECT_EQ(Shown(), "FORM");
    Frames(CMemoryCardState::FORMAT_DELAY + CMemoryCardState::SAVE_DELAY);
    EXPECT_TRUE(Removed());
    EXPECT_EQ(CardFileBytes(0, "Config").size(), ConfigSaver::CONFIG_FILE_SIZE);
}

TEST_F(MemCardState, TheShippedCardProjectLetsThePlayerGoOnWithoutACard) {
    m_Project = kvfep::CardProject();
    WriteDisc();
    Start(Card(CardState::None));
    Frame();
    ASSERT_EQ(Shown(), "NOCA");
    Frame(MENU_SELECT); // "OK": look again, still nothing
    EXPECT_EQ(Shown(), "NOCA");
    EXPECT_FALSE(Removed());
    Frame(MENU_DOWN);
    Frame(MENU_SELECT); // "CONTINUE WITHOUT SAVING"
    EXPECT_TRUE(Removed());
}

// Every sprite of the shipped project reaches the renderer with the card set's material of the
// number the library gives it: the glyphs the font page, the plates theirs, the backdrop its own.
TEST_F(MemCardState, TheLibrarysSpritesAreDrawnWithTheCardSetsMaterials) {
    struct Drawn {
        unsigned texture;
        Material* material;
    };
    static std::vector<Drawn> s_drawn;
    s_drawn.clear();
    sysutilseam::Get().pfnFEDrawSprite = [](FE_SPRITE* pSprite, externalTextureInfo* pInfo, Material* m) {
        s_drawn.push_back({pInfo ? pInfo->textID : pSprite->texID, m});
    };
    m_Project = kvfep::CardProject();
    WriteDisc();
    Start(Card(CardState::None));
    Frame();
    ASSERT_EQ(Shown(), "NOCA");
    m_pState->OnRender2D(nullptr);
    std::vector<unsigned> kinds(kvfep::kCardSetMaterials, 0);
    for (const Drawn& d : s_drawn) {
        ASSERT_LT(d.texture, unsigned(kvfep::kCardSetMaterials));
        EXPECT_EQ(d.material, materialFromTsc(CMemoryCardState::spriteTSC, d.texture)) << "texture " << d.texture;
        EXPECT_NE(d.material, nullptr);
        ++kinds[d.texture];
    }
    EXPECT_EQ(kinds[kvfep::kCardBackdropMaterial], 1u);
    EXPECT_EQ(kinds[kvfep::kCardHighlightMaterial], 1u) << "the button the pad is on";
    EXPECT_EQ(kinds[kvfep::kCardPlateMaterial], 1u);
    // "NO MEMORY CARD", "OK" and "CONTINUE WITHOUT SAVING", a glyph for each letter.
    EXPECT_EQ(kinds[kvfep::kCardFontMaterial], 12u + 2u + 21u);

    // A damaged set is refused whole: the screens still run, and nothing is drawn without it.
    Finish();
    kvfep::Files files = kvfep::BuildProject(m_Project, MEMCARD_PROJECT);
    std::vector<kvarchive::Entry> entries;
    for (auto& [path, data] : files) entries.push_back({path, data});
    std::vector<uint8_t> damaged = kvfep::CardSpriteSet();
    damaged.resize(damaged.size() / 2);
    entries.push_back({kvfep::kCardSpriteSet, damaged});
    WriteArchive(entries);
    s_drawn.clear();
    Start(Card(CardState::None));
    EXPECT_EQ(CMemoryCardState::spriteTSC, nullptr);
    Frame();
    EXPECT_EQ(Shown(), "NOCA");
    m_pState->OnRender2D(nullptr);
    EXPECT_TRUE(s_drawn.empty());
}

// A stop asked for while a request's screen is up waits for the write: the check says one is due
// from the screen until the write has run, and never for a load or a screen that waits for the
// player.
TEST_F(MemCardState, AWriteIsDueFromItsScreenUntilItRan) {
    Start(Card(CardState::Unformatted));
    Frame();
    ASSERT_EQ(Shown(), "UFCA");
    EXPECT_FALSE(IsCardWritePending());
    Command(0); // format, then save the options
    int due = 0;
    for (int i = 0; i < CMemoryCardState::FORMAT_DELAY + CMemoryCardState::SAVE_DELAY && !Removed(); ++i) {
        EXPECT_TRUE(IsCardWritePending()) << "frame " << i;
        Frame();
        ++due;
    }
    EXPECT_TRUE(Removed());
    EXPECT_EQ(due, CMemoryCardState::FORMAT_DELAY + CMemoryCardState::SAVE_DELAY);
    EXPECT_FALSE(IsCardWritePending()) << "the options were saved";
    EXPECT_EQ(CardFileBytes(0, "Config").size(), ConfigSaver::CONFIG_FILE_SIZE);
}

TEST_F(MemCardState, ALoadIsNeverAWriteThatIsDue) {
    Start(CardWithConfig());
    Frame();
    ASSERT_EQ(Shown(), "LOCO");
    EXPECT_FALSE(IsCardWritePending()) << "a load writes nothing";
}

// ---- Failures -------------------------------------------------------------------------------------

TEST_F(MemCardState, AFailedFormatEndsOnItsScreenAndStaysThere) {
    Start(Card(CardState::Unformatted));
    Frame();
    Command(0);
    hw::mc::FailNext(sceMcFuncNoFormat, 1);
    Frames(CMemoryCardState::FORMAT_DELAY);
    EXPECT_EQ(m_pState->m_cardState, CARD_FORMAT_FAILED);
    EXPECT_EQ(Shown(), "FOFA");
    EXPECT_FALSE(g_IMemory->IsDeviceBusy());
    hw::mc::Insert(0, CardWithConfig()); // a change no longer moves it on by itself
    Frames(30);
    EXPECT_EQ(m_pState->m_cardState, CARD_FORMAT_FAILED);
    Command(1); // retry
    EXPECT_EQ(m_pState->m_cardState, CARD_REQ_LOAD);
}

TEST_F(MemCardState, ACardPulledWhileTheOptionsAreWrittenKeepsItsOtherSaves) {
    CardImage card = CardWithFree(800);
    card.folders.push_back(Folder(kSaveFolder, {File("Career", 1064, 0x5A)}));
    Start(card);
    Frame();
    ASSERT_EQ(m_pState->m_cardState, CARD_REQ_SAVE);
    hw::mc::RemoveDuring(sceMcFuncNoWrite);
    Frames(CMemoryCardState::SAVE_DELAY);
    EXPECT_EQ(m_pState->m_cardState, CARD_SAVE_FAILED);
    EXPECT_EQ(Shown(), "SAFA");
    EXPECT_FALSE(Removed());
    CardImage pulled = hw::mc::Pulled(0);
    ASSERT_EQ(pulled.state, CardState::Formatted);
    auto career = FindFile(pulled, kSaveFolder, "Career");
    ASSERT_TRUE(career);
    EXPECT_EQ(career->data, std::vector<uint8_t>(1064, 0x5A));
    auto big = FindFile(pulled, "BESLES-99999OTHER", "Big");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->data.size(), card.folders[0].files[0].data.size());
}

TEST_F(MemCardState, AFailedLoadEndsOnItsScreenWithTheDefaultsAndTheSaveUntouched) {
    Start(CardWithConfig());
    Frame();
    ASSERT_EQ(m_pState->m_cardState, CARD_REQ_LOAD);
    hw::mc::FailNext(sceMcFuncNoRead, 5); // the saver tries five times
    Frames(CMemoryCardState::LOAD_DELAY);
    EXPECT_EQ(m_pState->m_cardState, CARD_LOAD_FAILED);
    EXPECT_EQ(Shown(), "LOFA");
    EXPECT_EQ(DefaultUserOptionsBytes()[1], 0);
    EXPECT_EQ(UserOptionsBytes()[1], 0) << "a failed read reaches no option";
    EXPECT_EQ(CardFileBytes(0, "Config"), FindFile(CardWithConfig(), kConfigFolder, "Config")->data);
    Command(8); // try again
    Frames(CMemoryCardState::LOAD_DELAY);
    EXPECT_TRUE(Removed());
    EXPECT_EQ(DefaultUserOptionsBytes()[1], 8);
}

// A damaged options file stays as it is until the player says yes: "LOFA" then waits, and only
// its save command (the yes of the question the screen leads to) writes the options in use, the
// defaults, over it. The career beside it is never touched.
TEST_F(MemCardState, ADamagedOptionsFileIsWrittenOverOnlyAfterThePlayersYes) {
    CardImage card = CardWithConfig();
    for (auto& d : card.folders)
        for (auto& f : d.files)
            if (f.name == "Config") f.data[2000] ^= 0x10;
    const std::vector<uint8_t> damaged = FindFile(card, kConfigFolder, "Config")->data;
    Start(card);
    Frame();
    ASSERT_EQ(m_pState->m_cardState, CARD_REQ_LOAD);
    Frames(CMemoryCardState::LOAD_DELAY);
    ASSERT_EQ(Shown(), "LOFA");
    Frames(300);
    EXPECT_EQ(Shown(), "LOFA") << "the check waits for the player";
    EXPECT_EQ(CardFileBytes(0, "Config"), damaged);
    EXPECT_FALSE(IsCardWritePending());
    Command(2);
    EXPECT_EQ(Shown(), "SAVI");
    EXPECT_TRUE(IsCardWritePending());
    Frames(CMemoryCardState::SAVE_DELAY);
    EXPECT_TRUE(Removed());
    const std::vector<uint8_t> written = CardFileBytes(0, "Config");
    static ConfigFileContents contents;
    ASSERT_EQ(ConfigFileParse(written.data(), written.size(), contents, nullptr), mcOK);
    EXPECT_EQ(0, std::memcmp(contents.userOptions, DefaultUserOptionsBytes(), USER_OPTIONS_SIZE));
    EXPECT_EQ(CardFileBytes(0, "Career"), std::vector<uint8_t>(1064, 0x5A));
}

TEST_F(MemCardState, ACardPulledDuringTheLoadCountdownFailsTheLoad) {
    Start(CardWithConfig());
    Frame();
    hw::mc::Remove(0);
    Frames(CMemoryCardState::LOAD_DELAY);
    EXPECT_EQ(m_pState->m_cardState, CARD_LOAD_FAILED);
    EXPECT_EQ(Shown(), "LOFA");
    EXPECT_EQ(FindFile(hw::mc::Pulled(0), kConfigFolder, "Config")->data.size(), ConfigSaver::CONFIG_FILE_SIZE);
}

// ---- Text replies ---------------------------------------------------------------------------------

TEST(FEReply, TextRepliesAreWidenedSignedAndCutToTheirBuffer) {
    unsigned short data[4] = {7, 7, 7, 7};
    ConstructFEReturnData(nullptr, data);
    EXPECT_EQ(data[0], 7) << "a null text leaves the library's own";
    ConstructFEReturnData("A\xE9", data);
    EXPECT_EQ(data[0], 0xFFFE);
    uint32_t address;
    std::memcpy(&address, reinterpret_cast<unsigned char*>(data) + 4, 4);
    const auto* s = hw::ToHost<const unsigned short>(address);
    ASSERT_EQ(s, FEReplyText());
    EXPECT_EQ(s[0], 'A');
    EXPECT_EQ(s[1], 0xFFE9);
    EXPECT_EQ(s[2], 0);
    std::string longText(100, 'x');
    ConstructFEReturnData(longText.c_str(), data);
    EXPECT_EQ(s[FE_REPLY_TEXT_UNITS - 2], 'x');
    EXPECT_EQ(s[FE_REPLY_TEXT_UNITS - 1], 0) << "the terminator stays inside the buffer";
}

// ---- The car set-up file --------------------------------------------------------------------------

// The game saves these only with the card's arrival already seen: a card change not yet taken
// refuses the file.
class CarTuning : public MemCardState {
protected:
    void Use(const CardImage& card) {
        if (card.state == CardState::None) hw::mc::Remove(0);
        else hw::mc::Insert(0, card);
        Select(0);
        g_IMemory->HasDeviceChanged(false);
    }
};

TEST_F(CarTuning, SavesAndLoadsTheFileWithTheFoldersSystemFiles) {
    Use(CardImage{});
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    char name[] = "Tuning";
    ASSERT_TRUE(CMemoryCardState::SaveCarTuning(data.data(), 300, name));
    EXPECT_EQ(CardFileBytes(0, "Tuning"), data);
    EXPECT_EQ(CardFileBytes(0, "icon.sys").size(), 964u);
    std::vector<uint8_t> back(300, 0);
    ASSERT_TRUE(CMemoryCardState::LoadCarTuning(back.data(), 300, name));
    EXPECT_EQ(back, data);
    char missing[] = "Other";
    EXPECT_FALSE(CMemoryCardState::LoadCarTuning(back.data(), 300, missing));
}

TEST_F(CarTuning, FailsWithoutACardOrRoomAndKeepsAnEarlierFileWhenTheWriteFails) {
    std::vector<uint8_t> data(300, 0x42);
    char name[] = "Tuning";
    Use(Card(CardState::None));
    EXPECT_FALSE(CMemoryCardState::SaveCarTuning(data.data(), 300, name));

    Use(CardWithFree(2));
    EXPECT_FALSE(CMemoryCardState::SaveCarTuning(data.data(), 300, name));
    EXPECT_FALSE(FindFolder(hw::mc::Contents(0), kSaveFolder)) << "nothing written when it does not fit";

    Use(CardImage{});
    ASSERT_TRUE(CMemoryCardState::SaveCarTuning(data.data(), 300, name));
    std::vector<uint8_t> other(300, 0x99);
    hw::mc::FailNext(sceMcFuncNoWrite, 1);
    EXPECT_FALSE(CMemoryCardState::SaveCarTuning(other.data(), 300, name));
    EXPECT_EQ(hw::mc::OpenDescriptors(), 0) << "the file was closed";
    EXPECT_EQ(CardFileBytes(0, "Tuning"), data) << "the earlier file is intact";

    hw::mc::Insert(0, CardImage{}); // a new card, its arrival not yet taken
    Select(0);
    EXPECT_FALSE(CMemoryCardState::SaveCarTuning(data.data(), 300, name));
}

} // namespace
