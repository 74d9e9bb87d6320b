// A front-end project: the screens of a ".FEP" file with the textures, fonts and texts of its
// companion files, the screen stack and the pending screen and button requests. Every count,
// size and offset of the files is checked before use; a bad file loads what fits and says so.
#pragma once

#include <cstdarg>

#include "felib/Source/feServices.h"

class IFrontend;
class CRender;
class CfeScreen;
class CQonFont;
class CTexture;

constexpr const char FE_PROJECT_TAG[] = "[FEC_PS2]:";
constexpr float FE_PROJECT_VERSION = 3.2f;
constexpr u32 FE_IMG_MARKER = 0x57494C4C;
constexpr unsigned FE_PROJECT_HEADER_BYTES = 29;

enum EFepResult {
    FEP_OK = 0,
    FEP_TOO_SHORT,   // not even a header
    FEP_BAD_TAG,     // not built for this platform
    FEP_BAD_VERSION, // built for another library version
    FEP_CUT_SHORT,   // a screen record runs past the end of the file
};
const char* FepResultText(EFepResult r);

// Where the loader reads a project's files from, one at a time and each whole. The game reads
// through its front-end file calls; kvcheck and the fuzz target hand the same loader files found
// their own way, so a check runs the game's own load.
class CfeFileSource {
public:
    // Opens the file: its length, or -1 when it cannot be opened.
    virtual int Open(const char* path) = 0;
    // Reads up to n bytes from the open file's start; the number read.
    virtual int Read(void* buffer, int n) = 0;
    virtual void Close() = 0;

protected:
    ~CfeFileSource() = default;
};

struct FE_PROJECT_HEADER {
    bool depthDescending;
    float version;
    u16 screenCount, textureCount, textCount, fontCount;
    u8 startScreen;
};

class CfeProject {
    FE_HEAP_NEW
    explicit CfeProject(IFrontend* owner);
    ~CfeProject();

    void LoadProject(const char* name);
    // The same with the files from another source. The image file, which only a project owning the
    // display reads, always comes through the file calls: it streams in behind the loading picture.
    void LoadProject(const char* name, CfeFileSource& files);
    // What was wrong with the files of the last load, as first printed (empty when nothing was):
    // a companion missing, cut short or disagreeing with the header, a font refused, the project
    // file cut short. The load kept what fitted all the same.
    const char* GetLoadProblem() const { return m_acLoadProblem; }
    // The file that problem is about ("" when there is none), and whether it could not be opened at
    // all (rather than opened and found wrong).
    const char* GetLoadProblemFile() const { return m_acLoadProblemFile; }
    bool LoadProblemIsMissingFile() const { return m_bLoadProblemMissing; }
    static EFepResult ParseHeader(const u8* data, u32 size, FE_PROJECT_HEADER& header);
    // Reads the screen records that follow the header; stops (keeping what it read) at the end.
    EFepResult ReadScreens(const u8* data, u32 size, const FE_PROJECT_HEADER& header);
    // The project file alone (no companions): header, then screens. The checks and the fuzz
    // target load through this, as LoadProject does.
    EFepResult LoadProjectData(const u8* data, u32 size);
    // Companion parsers; each takes the whole file.
    u32 ReadTextureRecords(const u8* pst, u32 size, u16 headerCount);
    void ReadFonts(const u8* bks, u32 size, u16 fontCount, u32 textureBase);
    void ReadTexts(const u8* txt, u32 size, u16 count);

    // Accessors.
    CQonFont* GetFont(int n);
    u16* GetTextString(int n);
    unsigned GetFontCount() const { return static_cast<unsigned>(m_Fonts.size()); }
    unsigned GetTextCount() const { return static_cast<unsigned>(m_Texts.size()); }
    unsigned GetScreenCount() const { return static_cast<unsigned>(m_Screens.size()); }
    // Textures made from the texture file's records: the renderer's first ones.
    unsigned GetTextureRecordCount() const { return m_uTextureRecords; }
    CfeScreen* GetScreen(unsigned n) const { return n < m_Screens.size() ? m_Screens[n] : nullptr; }
    CfeScreen* GetCurrentScreen() const { return m_pCurrentScreen; }
    int GetScreenIndex(const CfeScreen* s) const;
    unsigned GetStackDepth() const { return static_cast<unsigned>(m_ScreenStack.size()); }
    const char* GetDirectory() const { return m_acDirectory; }
    const char* GetBaseName() const { return m_acBase; }
    bool DepthDescending() const { return m_bDepthDescending; }

    FE_MESSAGE_HANDLER GetMessageHandler() const { return m_pMessageHandler; }
    FE_MESSAGE_HANDLER SetMessageHandler(FE_MESSAGE_HANDLER h) {
        FE_MESSAGE_HANDLER old = m_pMessageHandler;
        m_pMessageHandler = h;
        return old;
    }
    void SetRenderer(CRender* r) { m_pRender = r; }
    CRender* GetRenderer() const { return m_pRender; }
    void SetOwnsDisplay(bool b) { m_bOwnsDisplay = b; }
    bool OwnsDisplay() const { return m_bOwnsDisplay; }
    void SetExiting() { m_bExiting = true; }
    bool IsExiting() const { return m_bExiting; }

    // Screens, stack and input.
    void RequestScreenChange(u16 request, bool withButton);
    void RequestButtonChange(u16 button);
    void ClearScreenStack() { m_bClearStackOnNextChange = true; }
    void SetIgnoreScreenFlag() { m_bPushOnNextChange = false; }
    bool PopOffStack();
    void SetActiveScreen(const char* label, bool clearStack, bool pushCurrent, bool resetButtons);
    int HandleUserInput(unsigned int pad);
    void Display();
    void DisplayScreen();
    void DrawNotice();
    u8 RequestedScreen() const { return m_uRequestedScreen; }
    u8 RequestedButton() const { return m_uRequestedButton; }

private:
    void DeriveNames(const char* name);
    void LoadImages(const char* path);
    void DisplayLoadingScreen();
    // Prints the load's complaint and keeps the first one, with the file in hand (m_pszFileInHand).
    void Complain(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The same for a file that does not open.
    void ComplainMissing(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void ComplainV(bool missing, const char* fmt, va_list ap);

    FE_MESSAGE_HANDLER m_pMessageHandler = nullptr;
    bool m_bOwnsDisplay = false;
    bool m_bExiting = false;
    [[maybe_unused]] IFrontend* m_pOwner; // the interface object; the project never calls back into it
    CRender* m_pRender = nullptr;
    u8* m_pImageData = nullptr;
    u32 m_uImageSize = 0;
    bool m_bDepthDescending = false;
    feVector<CfeScreen*> m_ScreenStack;
    char m_acDirectory[128] = {};
    char m_acBase[128] = {};
    u8 m_uRequestedScreen = 0xFF;
    u8 m_uRequestedButton = 0xFF;
    u16 m_uScreenCount = 0;
    feVector<CfeScreen*> m_Screens;
    feVector<CQonFont*> m_Fonts;
    feVector<u16*> m_Texts;
    CfeScreen* m_pCurrentScreen = nullptr;
    u16 m_uTextCount = 0;
    bool m_bClearStackOnNextChange = false;
    bool m_bPushOnNextChange = true;
    CTexture* m_pLoadingPicture = nullptr;
    char m_acLoadProblem[192] = {};
    char m_acLoadProblemFile[160] = {};
    bool m_bLoadProblemMissing = false;
    // The file the parsers are reading, for the complaints ("" outside LoadProject).
    const char* m_pszFileInHand = "";
    u32 m_uTextureRecords = 0;
};
