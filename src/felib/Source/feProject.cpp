/*
 * Loads a project from its own file and the texture, image, font and text files beside it, then
 * runs its screens. LoadProject reads fonts before screens, because text icons look up their font
 * while being read; texts may come last, since they are looked up at drawing time. The first
 * problem met is kept for the final refusal. At run time commands leave requests for a screen or
 * button, HandleUserInput carries them out, and Display or DisplayScreen draws the current screen.
 * The project owns its screens, fonts, texts and image data, but not the renderer.
 */
#include "felib/Source/feProject.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "felib/Source/feButton.h"
#include "felib/Source/feReader.h"
#include "felib/Source/feScreen.h"
#include "felib/System/font/QonFont.h"
#include "felib/System/renderer/RLE.h"
#include "felib/System/renderer/Render.h"
#include "sce/kernel.h"

namespace {

// Compared byte for byte, so the version must match exactly, with no float tolerance.
constexpr u8 kVersionBytes[4] = {0xCD, 0xCC, 0x4C, 0x40};

// Saturates instead of wrapping, so a huge size read from a file stays huge and fails the later
// bounds check. 2049 rounded to 2048 gives 4096.
u32 RoundUp(u32 n, u32 to) { return n > 0xFFFFFFFFu - to ? 0xFFFFFFFFu : (n + to - 1) / to * to; }

u32 U32(const u8* p) {
    u32 v;
    // Copied, because p may not be aligned for a 32-bit load.
    std::memcpy(&v, p, 4);
    return v;
}

// The game's files: the front-end file calls, one file open at a time.
class CfeGameFiles final : public CfeFileSource {
public:
    int Open(const char* path) override {
        m_iHandle = feOpen(path);
        if (m_iHandle < 0) return -1;
        // The length is found by seeking to the end and back; a failed seek counts as an empty
        // file, not a missing one. The file stays open until Close.
        int n = feSeek(m_iHandle, 0, 2);
        feSeek(m_iHandle, 0, 0);
        return n < 0 ? 0 : n;
    }
    int Read(void* buffer, int n) override { return feRead(m_iHandle, buffer, n); }
    void Close() override {
        feClose(m_iHandle);
        m_iHandle = -1;
    }

private:
    int m_iHandle = -1;
};

// The whole file in a block of its length rounded up to `round`, with two zero bytes past its end
// (text is read up to them); false when it cannot be opened or the block cannot be had.
bool ReadWholeFile(CfeFileSource& files, const char* path, u8*& data, u32& size, u32 round = 16) {
    // Cleared first, so callers see null and 0 after a failure.
    data = nullptr;
    size = 0;
    int n = files.Open(path);
    if (n < 0) return false;
    // The two extra bytes are added before rounding, so a 2048-byte file with a round of 2048
    // takes 4096. The caller frees the block.
    data = static_cast<u8*>(feAlloc(RoundUp(static_cast<u32>(n) + 2, round), 16));
    if (!data) {
        files.Close();
        return false;
    }
    int got = n ? files.Read(data, n) : 0;
    files.Close();
    // A failed read gives size 0 and the function still returns true; the clamp to n below keeps
    // the two zeros inside the block.
    size = got > 0 ? static_cast<u32>(got) : 0;
    if (size > static_cast<u32>(n)) size = static_cast<u32>(n);
    data[size] = data[size + 1] = 0;
    return true;
}

} // namespace

const char* FepResultText(EFepResult r) {
    switch (r) {
    case FEP_OK: return "loaded";
    case FEP_TOO_SHORT: return "shorter than a project header";
    case FEP_BAD_TAG: return "Project File not meant for Ps2";
    case FEP_BAD_VERSION: return "Project File version is incompatible";
    case FEP_CUT_SHORT: return "a screen record runs past the end of the file";
    }
    return "?";
}

CfeProject::CfeProject(IFrontend* owner) : m_pOwner(owner) { m_ScreenStack.reserve(8); }

CfeProject::~CfeProject() {
    // Screens go before fonts, since their text icons hold bare font pointers.
    for (CfeScreen* s : m_Screens) delete s;
    for (CQonFont* f : m_Fonts) delete f;
    for (u16* t : m_Texts) feFree(t);
    feFree(m_pImageData);
    if (m_pLoadingPicture) delete m_pLoadingPicture;
}

// ---- Files ---------------------------------------------------------------------------------

void CfeProject::ComplainV(bool missing, const char* fmt, va_list ap) {
    // The same size as the member, so the whole array can be copied below.
    char reason[sizeof m_acLoadProblem];
    std::vsnprintf(reason, sizeof reason, fmt, ap);
    std::printf("[FELIB] CfeProject::LoadProject(...) : %s\n", reason);
    // The first problem is the one reported; later ones are printed and dropped.
    if (m_acLoadProblem[0]) return;
    std::memcpy(m_acLoadProblem, reason, sizeof reason);
    // The name comes from m_pszFileInHand, so the loader must set that before a step that can
    // complain.
    std::snprintf(m_acLoadProblemFile, sizeof m_acLoadProblemFile, "%s", m_pszFileInHand ? m_pszFileInHand : "");
    m_bLoadProblemMissing = missing;
}

void CfeProject::Complain(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    ComplainV(false, fmt, ap);
    va_end(ap);
}

// Differs from Complain in the flag alone, which makes LoadProject pass a null reason to the
// refusal.
void CfeProject::ComplainMissing(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    ComplainV(true, fmt, ap);
    va_end(ap);
}

void CfeProject::DeriveNames(const char* name) {
    const char* slash = std::strrchr(name, '\\');
    size_t dirLen = slash ? static_cast<size_t>(slash - name + 1) : 0;
    if (dirLen >= sizeof m_acDirectory - 32) dirLen = 0;
    for (size_t i = 0; i < dirLen; ++i) m_acDirectory[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    m_acDirectory[dirLen] = 0;
    const char* file = name + dirLen;
    size_t baseLen = std::strlen(file);
    baseLen = baseLen >= 4 ? baseLen - 4 : 0;
    if (baseLen >= sizeof m_acBase - 8) baseLen = sizeof m_acBase - 8;
    std::memcpy(m_acBase, file, baseLen);
    m_acBase[baseLen] = 0;
}

// Fields are copied from fixed offsets, so neither alignment nor struct padding matters; the size
// is tested before the first read.
EFepResult CfeProject::ParseHeader(const u8* data, u32 size, FE_PROJECT_HEADER& h) {
    // Cleared first, so a refused header has zero counts.
    h = {};
    if (!data || size < FE_PROJECT_HEADER_BYTES) return FEP_TOO_SHORT;
    if (std::memcmp(data, FE_PROJECT_TAG, 10) != 0) return FEP_BAD_TAG;
    // Copied before the test, so the refusal message can print the version that was found.
    std::memcpy(&h.version, data + 12, 4);
    if (std::memcmp(data + 12, kVersionBytes, 4) != 0) return FEP_BAD_VERSION;
    h.depthDescending = data[16] != 0;
    std::memcpy(&h.screenCount, data + 20, 2);
    std::memcpy(&h.textureCount, data + 22, 2);
    std::memcpy(&h.textCount, data + 24, 2);
    std::memcpy(&h.fontCount, data + 26, 2);
    h.startScreen = data[28];
    return FEP_OK;
}

EFepResult CfeProject::ReadScreens(const u8* data, u32 size, const FE_PROJECT_HEADER& h) {
    m_bDepthDescending = h.depthDescending;
    m_uScreenCount = h.screenCount;
    m_uTextCount = h.textCount;
    CfeReader reader(data, size, FE_PROJECT_HEADER_BYTES);
    EFepResult result = FEP_OK;
    for (unsigned i = 0; i < h.screenCount; ++i) {
        CfeScreen* screen = new CfeScreen(this);
        if (!screen) break;
        screen->Serialize(reader);
        // Stored before the failure test, so the destructor frees a half-read screen too.
        m_Screens.push_back(screen);
        if (reader.Failed()) {
            result = FEP_CUT_SHORT;
            break;
        }
    }
    // 0xFF stands for the first screen.
    unsigned start = h.startScreen == 0xFF ? 0 : h.startScreen;
    if (start >= m_Screens.size()) {
        // A cut file explains a missing start screen by itself, so then just the cut is reported.
        if (result == FEP_OK) Complain("start screen %u does not exist", start);
        start = 0;
    }
    m_pCurrentScreen = m_Screens.empty() ? nullptr : m_Screens[start];
    m_ScreenStack.clear();
    return result;
}

// Header and screens alone: no textures, fonts or texts are read here, so text icons find a font
// only if one was loaded before.
EFepResult CfeProject::LoadProjectData(const u8* data, u32 size) {
    FE_PROJECT_HEADER h;
    EFepResult r = ParseHeader(data, size, h);
    return r == FEP_OK ? ReadScreens(data, size, h) : r;
}

u32 CfeProject::ReadTextureRecords(const u8* pst, u32 size, u16 headerCount) {
    if (!pst) return 0;
    if (size < 4) {
        if (headerCount) Complain("texture file is cut short before its count");
        return 0;
    }
    u32 n = U32(pst);
    u32 count = n < headerCount ? n : headerCount;
    if (n != headerCount) Complain("texture file holds %u records, project expects %u", n, headerCount);
    // The file is a 4-byte count and records of 68 bytes: 210 bytes hold (210 - 4) / 68 = 3, and
    // the rest is ignored. Dividing avoids a product that could overflow.
    if (count > (size - 4) / 68) {
        Complain("texture file is cut short after %u records", (size - 4) / 68);
        count = (size - 4) / 68;
    }
    // Without a renderer the count is still returned though nothing is made; LoadProject stores 0
    // in that case.
    if (!m_pRender) return count;
    // File order matters, because textures are later fetched by number.
    for (u32 i = 0; i < count; ++i) {
        FE_TEXTURE_RECORD r;
        std::memcpy(&r, pst + 4 + 68 * i, 68);
        CTexture* t = new CTexture;
        if (!t) return i;
        t->FromRecord(r);
        m_pRender->AddTexture(*t);
    }
    return count;
}

void CfeProject::ReadFonts(const u8* bks, u32 size, u16 fontCount, u32 textureBase) {
    // Fonts start at byte 16, each a 4-byte size and then data padded to 2048. A size of 3000
    // takes 4096, so the next size word is at 16 + 4 + 4096 = 4116.
    u32 cursor = 16;
    for (unsigned f = 0; f < fontCount; ++f) {
        // cursor > size is tested first, as the unsigned subtraction would wrap.
        if (!bks || cursor > size || size - cursor < 4) break;
        u32 s = U32(bks + cursor);
        cursor += 4;
        CQonFont* font = new CQonFont(m_pRender);
        if (!font) break;
        u32 occupied = RoundUp(s, 2048);
        if (s == 0 || occupied > size - cursor) {
            // The file ends inside this font: it stays unloaded (numbers of the others keep).
            Complain("font %u is cut short", f);
            m_Fonts.push_back(font);
            break;
        }
        u8* block = static_cast<u8*>(feAlloc(occupied, 16));
        if (block) {
            // The font gets an aligned copy, because LoadProject frees bks straight after this
            // call.
            std::memcpy(block, bks + cursor, occupied);
            if (!font->LoadFont(block, s, false))
                Complain("font %u not loaded: %s", f, FontLoadResultText(font->LastLoadResult()));
        }
        // The base follows the project's own textures: with 40 records in the texture file, font 2
        // gets 42.
        font->SetTextureBase(static_cast<u16>((textureBase & 0xFFFF) + f));
        // Kept even when loading failed, so the font numbers in the icons still match.
        m_Fonts.push_back(font);
        cursor += occupied;
    }
}

void CfeProject::ReadTexts(const u8* txt, u32 size, u16 count) {
    if (!txt) return;
    if (size < 2 || txt[0] != 0xFF || txt[1] != 0xFE) {
        // Without the mark the table stays empty, and every lookup of a text fails.
        if (count) Complain("text file has no byte-order mark");
        return;
    }
    // An odd last byte is ignored.
    const u32 chars = size / 2;
    auto at = [txt](u32 i) { return static_cast<u16>(txt[2 * i] | (txt[2 * i + 1] << 8)); };
    // Character 0 is the byte-order mark, so the first text starts at 1.
    u32 pos = 1;
    bool cut = false;
    for (unsigned line = 0; line < count; ++line) {
        // Take the mark, A, B, CR, LF, C, CR, LF, which is 8 characters: text 0 starts at 1 and
        // stops before 3, text 1 starts at 5 and stops before 6, and pos ends at 8.
        u32 end = pos;
        while (end < chars && at(end) != 0x000D) ++end;
        // Every line, the last too, ends with a carriage return: the file ends before this text.
        if (end == chars && !cut) {
            // Reported once. The loop goes on and later texts become empty strings, so their
            // numbers stay valid.
            cut = true;
            Complain("text file ends after %u of %u texts", line, count);
        }
        u32 n = end - pos;
        u16* s = static_cast<u16*>(feAlloc((n + 1) * 2u, 4));
        if (!s) break;
        for (u32 i = 0; i < n; ++i) s[i] = at(pos + i);
        s[n] = 0;
        m_Texts.push_back(s);
        pos = end + 2 <= chars ? end + 2 : chars; // past the carriage return and line feed
    }
}

// ---- Loading -------------------------------------------------------------------------------

void CfeProject::DisplayLoadingScreen() {
    if (!m_pRender || !m_pLoadingPicture) return;
    m_pRender->BeginScene();
    m_pRender->DrawSprite(0, 0, 640, 512, m_pLoadingPicture);
    m_pRender->EndScene();
    m_pRender->Present(0, 0, 640, 512);
}

void CfeProject::LoadImages(const char* path) {
    AllocateDecompressionBuffer();
    // Just the pointer is kept, and path lives on LoadProject's stack; that is why LoadProject
    // resets it before returning.
    m_pszFileInHand = path;
    int h = feOpen(path);
    if (h < 0) {
        ComplainMissing("image file %s is missing", path);
        return;
    }
    int length = feSeek(h, 0, 2);
    feClose(h);
    if (length <= 0) return; // nothing to read, and no progress to measure
    m_pImageData = static_cast<u8*>(feAlloc(static_cast<u32>(length), 64));
    if (!m_pImageData) {
        std::printf(" [FELIB.A] : FATAL ERROR , Failed to allocate memory in LoadProject( %s ) \n", path);
        // Keeps the first-problem rule of ComplainV.
        if (!m_acLoadProblem[0]) {
            std::snprintf(m_acLoadProblem, sizeof m_acLoadProblem, "the image file does not fit the game heap");
            std::snprintf(m_acLoadProblemFile, sizeof m_acLoadProblemFile, "%s", path);
        }
        return;
    }
    m_uImageSize = static_cast<u32>(length);
    // Filled with a marker, so the words that the asynchronous read has replaced can be told from
    // those still waiting.
    for (u32 i = 0; i + 4 <= m_uImageSize; i += 4) std::memcpy(m_pImageData + i, &FE_IMG_MARKER, 4);
    // Writes the markers out of the data cache, so they cannot be written back later over data
    // that the read puts in memory.
    FlushCache(0);
    h = feOpen(path, FE_OPEN_ASYNC);
    if (h < 0) return;
    feRead(h, m_pImageData, length);
    u32 scan = 0;
    bool loading = true;
    while (loading) {
        // Asked before drawing and scanning, so both run once more after the read has ended.
        loading = feIsLoading(h);
        DisplayLoadingScreen();
        while (scan + 4 < m_uImageSize && std::memcmp(m_pImageData + scan, &FE_IMG_MARKER, 4) != 0) scan += 4;
        // Progress from 0 to 98: halfway through the file gives 49. It rests on the markers, while
        // the end of loading comes from feIsLoading alone.
        alphaShift = static_cast<u16>(static_cast<float>(scan) / static_cast<float>(m_uImageSize) * 98.0f);
    }
    feClose(h);
}

void CfeProject::LoadProject(const char* name) {
    CfeGameFiles files;
    // A bad header is refused inside this call and leaves no kept problem, so it is not refused a
    // second time below.
    LoadProject(name, files);
    // A project the game cannot run whole would leave a screen blank, a button without its text or
    // a menu waiting for ever: the run stops, naming the file at fault.
    if (m_acLoadProblem[0]) feProjectRefused(m_acLoadProblemFile, m_bLoadProblemMissing ? nullptr : m_acLoadProblem);
}

void CfeProject::LoadProject(const char* name, CfeFileSource& files) {
    m_acLoadProblem[0] = 0;
    m_acLoadProblemFile[0] = 0;
    m_bLoadProblemMissing = false;
    m_pszFileInHand = name ? name : "";
    u8* fep = nullptr;
    u32 fepSize = 0;
    if (!name || !ReadWholeFile(files, name, fep, fepSize, 2048)) {
        ComplainMissing("Failed To Load Project File : %s ", name ? name : "");
        m_pszFileInHand = "";
        return;
    }
    FE_PROJECT_HEADER h;
    EFepResult r = ParseHeader(fep, fepSize, h);
    if (r == FEP_BAD_TAG || r == FEP_TOO_SHORT) {
        std::printf("[FELIB.A] : LoadProject( %s ) : \n\tProject File not meant for Ps2 - aborting \n", name);
        feFree(fep);
        m_pszFileInHand = "";
        feProjectRefused(name, "the project file is not one of this library's");
        return;
    }
    if (r == FEP_BAD_VERSION) {
        std::printf("[FELIB.A] : LoadProject( %s ) :\n\t Project File[version %.2f] Is Incompatible with this Lib [%.2f]- aborting \n",
                    name, static_cast<double>(h.version), static_cast<double>(FE_PROJECT_VERSION));
        feFree(fep);
        m_pszFileInHand = "";
        feProjectRefused(name, "the project file's version is not this library's");
        return;
    }
    DeriveNames(name);
    char bmpPath[320], pstPath[320], imgPath[320], bksPath[320], txtPath[320];
    std::snprintf(bmpPath, sizeof bmpPath, "%sGRAPHICS\\FLOAD.BMP", m_acDirectory);
    std::snprintf(pstPath, sizeof pstPath, "%sGRAPHICS\\%s.PST", m_acDirectory, m_acBase);
    std::snprintf(imgPath, sizeof imgPath, "%sGRAPHICS\\%s.IMG", m_acDirectory, m_acBase);
    std::snprintf(bksPath, sizeof bksPath, "%sFONTS\\%s.BKS", m_acDirectory, m_acBase);
    std::snprintf(txtPath, sizeof txtPath, "%sTEXT\\TSTRINGS.TXT", m_acDirectory);
    if (m_bOwnsDisplay && m_pRender) {
        // The loading picture only covers the wait: without it the project loads behind the
        // previous picture, which is said once.
        u8* bmp = nullptr;
        u32 bmpSize = 0;
        if (ReadWholeFile(files, bmpPath, bmp, bmpSize)) {
            m_pLoadingPicture = new CTexture;
            if (m_pLoadingPicture && CRender::ReadBMPData(bmp, bmpSize, *m_pLoadingPicture)) {
                m_pRender->LoadTexture(*m_pLoadingPicture);
                for (int i = 0; i < 4; ++i) DisplayLoadingScreen();
            } else if (m_pLoadingPicture) {
                delete m_pLoadingPicture;
                m_pLoadingPicture = nullptr;
            }
        } else {
            std::printf("[FELIB] CfeProject::LoadProject(...) : no loading picture %s; the project loads without one\n", bmpPath);
        }
        feFree(bmp);
    }
    m_pszFileInHand = pstPath;
    u8* pst = nullptr;
    u32 pstSize = 0;
    // A missing file matters only if the header counts textures; the same goes for fonts and texts
    // below.
    if (!ReadWholeFile(files, pstPath, pst, pstSize) && h.textureCount) ComplainMissing("texture file %s is missing", pstPath);
    // The file's own count, before it is limited to the header's; the fonts' texture base is taken
    // from it.
    u32 n = pst && pstSize >= 4 ? U32(pst) : 0;
    if (m_bOwnsDisplay && m_pRender) LoadImages(imgPath);
    if (m_pRender) {
        // Room for two textures per font: 30 textures and 3 fonts reserve 36. The cap keeps
        // damaged counts from asking for too much.
        u64 reserve = static_cast<u64>(n < h.textureCount ? n : h.textureCount) + 2ull * h.fontCount;
        m_pRender->ReserveTextureContainer(static_cast<unsigned>(reserve > 4096 ? 4096 : reserve));
    }
    // Set again, because LoadImages may have changed it.
    m_pszFileInHand = pstPath;
    u32 created = ReadTextureRecords(pst, pstSize, h.textureCount);
    m_uTextureRecords = m_pRender ? created : 0;
    feFree(pst);
    // A record must be the one the library makes for its size and depth: the game draws with its
    // modes, and the image file is walked by its sizes.
    u32 sound = 0;
    // sound ends as the number of good records before the first bad one, and the image pointers
    // below stop there.
    for (; m_pRender && sound < created; ++sound) {
        const CTexture* t = m_pRender->GetTexture(sound);
        CTexture check;
        const bool made = check.CreateTexture(static_cast<int>(t->m_uWidth), static_cast<int>(t->m_uHeight),
                                              static_cast<int>(t->m_uBpp));
        // Taken from the record itself, so the comparison leaves this field out.
        check.m_uCodedSize = t->m_uCodedSize;
        FE_TEXTURE_RECORD a = check.ToRecord(), b = t->ToRecord();
        if (!made || std::memcmp(&a, &b, sizeof a) != 0) {
            Complain("texture %u has an inconsistent record", sound);
            break;
        }
    }
    if (m_bOwnsDisplay && m_pRender) {
        m_pszFileInHand = imgPath;
        u8* cursor = m_pImageData;
        const u8* end = m_pImageData ? m_pImageData + m_uImageSize : nullptr;
        // The image cursor cannot be trusted past an inconsistent record.
        for (u32 i = 0; i < sound; ++i) {
            // The cursor carries over from texture to texture, so one that does not fit ends the
            // walk. Without image data the first texture already fails here.
            if (!cursor || !m_pRender->GetTexture(i)->SetImagePointers(cursor, end)) {
                Complain("image file ends before texture %u", i);
                break;
            }
        }
        m_pRender->LoadAllTextures();
    }
    m_pszFileInHand = bksPath;
    u8* bks = nullptr;
    u32 bksSize = 0;
    if (ReadWholeFile(files, bksPath, bks, bksSize)) {
        ReadFonts(bks, bksSize, h.fontCount, n);
        if (GetFontCount() < h.fontCount) Complain("font file holds %u of %u fonts", GetFontCount(), h.fontCount);
    } else if (h.fontCount) {
        ComplainMissing("font file %s is missing", bksPath);
    }
    feFree(bks);
    m_pszFileInHand = name;
    if (ReadScreens(fep, fepSize, h) == FEP_CUT_SHORT)
        Complain("the project file is cut short after %u screens", static_cast<unsigned>(m_Screens.size()));
    m_pszFileInHand = txtPath;
    u8* txt = nullptr;
    u32 txtSize = 0;
    if (ReadWholeFile(files, txtPath, txt, txtSize))
        ReadTexts(txt, txtSize, h.textCount);
    else if (h.textCount)
        ComplainMissing("text file %s is missing", txtPath);
    m_pszFileInHand = "";
    feFree(txt);
    feFree(fep);
    if (m_pLoadingPicture) {
        delete m_pLoadingPicture;
        m_pLoadingPicture = nullptr;
    }
    alphaShift = 0;
}

// ---- Accessors -----------------------------------------------------------------------------

CQonFont* CfeProject::GetFont(int n) {
    if (n < 0 || static_cast<unsigned>(n) >= m_Fonts.size()) {
        std::printf("[FELIB] CfeProject::Getfont(...) : Trying to access a Font ( %d ) that exceeds Font Container size ( %d )\n",
                    n, static_cast<int>(m_Fonts.size()));
        return nullptr;
    }
    return m_Fonts[static_cast<unsigned>(n)];
}

u16* CfeProject::GetTextString(int n) {
    // Null is an answer callers must expect: a text icon then draws nothing.
    if (n < 0 || static_cast<unsigned>(n) >= m_Texts.size()) {
        std::printf("[FELIB] CfeProject::GetTextString(...) Trying to access a TextString ( %d )  that exceeds String Container size ( %d )\n",
                    n, static_cast<int>(m_Texts.size()));
        return nullptr;
    }
    return m_Texts[static_cast<unsigned>(n)];
}

int CfeProject::GetScreenIndex(const CfeScreen* s) const {
    for (size_t i = 0; i < m_Screens.size(); ++i)
        if (m_Screens[i] == s) return static_cast<int>(i);
    return -1;
}

// ---- Screens, stack and input ----------------------------------------------------------------

void CfeProject::RequestScreenChange(u16 request, bool withButton) {
    // The screen is in the low byte and the button in the high one: 0x0305 asks for screen 5 and
    // button 3. 0xFF means none, so screen 255 cannot be asked for.
    m_uRequestedScreen = static_cast<u8>(request & 0xFF);
    m_uRequestedButton = withButton ? static_cast<u8>(request >> 8) : 0xFF;
}

void CfeProject::RequestButtonChange(u16 button) {
    // Ignored while a screen is requested, so the button chosen for that screen is kept.
    if (m_uRequestedScreen == 0xFF) m_uRequestedButton = static_cast<u8>(button & 0xFF);
}

bool CfeProject::PopOffStack() {
    if (m_ScreenStack.empty()) return false;
    int index = GetScreenIndex(m_ScreenStack.back());
    // No button is named, so the change leaves that screen's highlight as it was.
    if (index >= 0) RequestScreenChange(static_cast<u16>(index), false);
    // Going back from B to A must not push B, or the next cancel would return to it.
    m_bPushOnNextChange = false;
    m_ScreenStack.pop_back();
    return true;
}

void CfeProject::SetActiveScreen(const char* label, bool clearStack, bool pushCurrent, bool resetButtons) {
    // Pushed before the clear, so both flags together leave the stack empty. Both act even when no
    // screen matches the label.
    if (pushCurrent && m_pCurrentScreen) m_ScreenStack.push_back(m_pCurrentScreen);
    if (clearStack) m_ScreenStack.clear();
    if (!label) return;
    for (CfeScreen* s : m_Screens) {
        bool same = true;
        // At most four characters count, in either case: mainmenu finds a screen labelled MAIN. A
        // shorter label must end at the same place.
        for (int i = 0; i < 4 && same; ++i) {
            int a = std::toupper(static_cast<unsigned char>(label[i]));
            same = a == std::toupper(static_cast<unsigned char>(s->m_acLabel[i]));
            if (a == 0) break;
        }
        if (!same) continue;
        // Immediate: unlike a request, this does not wait for a fade.
        m_pCurrentScreen = s;
        if (resetButtons) {
            s->SetToDefault();
            m_uRequestedButton = 0xFF;
        }
        return;
    }
}

int CfeProject::HandleUserInput(unsigned int pad) {
    if (m_bExiting) return -1;
    if (pad == FE_PAD_NOPAD) {
        bPadRemoved = true;
        fadeShift = 4;
        return -1;
    }
    bPadRemoved = false;
    fadeShift = 1;
    if (!m_pCurrentScreen) return 0;
    // A button on its own is applied to the current screen; one that comes with a screen waits for
    // that screen.
    if (m_uRequestedButton != 0xFF && m_uRequestedScreen == 0xFF) {
        if (CfeButton* b = m_pCurrentScreen->GetButton(m_uRequestedButton)) m_pCurrentScreen->SetCurrentButton(b);
        m_uRequestedButton = 0xFF;
    }
    if (m_uRequestedScreen != 0xFF) {
        // Sent on every call while the request waits for a fade, so the game may get it more than
        // once.
        if (m_pCurrentScreen->m_iBackground >= FE_MOVIE_BACKGROUND && m_pMessageHandler)
            m_pMessageHandler(FECM_MOVIE_PLAYING, FE_MOVIE_LEAVING, nullptr);
        // During a fade the request stays pending and is tried again on the next call.
        if (!m_pCurrentScreen->IsFading()) {
            CfeScreen* next = GetScreen(m_uRequestedScreen);
            if (next) {
                if (m_bPushOnNextChange) m_ScreenStack.push_back(m_pCurrentScreen);
                // Not pushing lasts for one change; afterwards changes push again.
                m_bPushOnNextChange = true;
                // Done after the push, so the screen being left is cleared as well.
                if (m_bClearStackOnNextChange) {
                    m_ScreenStack.clear();
                    m_bClearStackOnNextChange = false;
                }
                m_pCurrentScreen = next;
                if (m_uRequestedButton != 0xFF)
                    if (CfeButton* b = next->GetButton(m_uRequestedButton)) next->SetCurrentButton(b);
            }
            // A request for a screen the project does not have is dropped.
            m_uRequestedScreen = 0xFF;
            m_uRequestedButton = 0xFF;
        }
    }
    // A newly entered screen gets the same pad word in the same call.
    int result = m_pCurrentScreen->HandleUserInput(pad);
    // Cancel goes back when the screen itself returned 0. The pop is a request, so the screen
    // changes on a later call; 3 reports it.
    if (result == 0 && (pad & FE_PAD_CANCEL)) result = PopOffStack() ? 3 : 0;
    if ((pad & FE_PAD_DROPBACK) && m_pCurrentScreen->CanDropBack()) {
        // The current screen and those on the stack get their default highlight; the stack itself
        // is not emptied here.
        m_pCurrentScreen->SetToDefault();
        for (CfeScreen* s : m_ScreenStack) s->SetToDefault();
        alignas(8) u16 buffer[FE_REPLY_BUFFER_BYTES / 2] = {};
        if (m_pMessageHandler) m_pMessageHandler(FECM_FALL_BACK, 0, buffer);
    }
    return result;
}

void CfeProject::DrawNotice() {
    // Without texts there is no notice to show.
    if (m_Texts.empty()) return;
    // The last text in the table serves as the notice for a removed pad, drawn in font 0.
    u16* text = m_Texts.back();
    CQonFont* font = GetFont(0);
    if (!font || !m_pRender) return;
    font->SetColour(255, 255, 255, 255);
    // Set before measuring, since icons leave their own settings in the shared font.
    font->SetScale(1.0f, 1.0f);
    fadeShift = 1;
    float w = 0;
    font->GetDimensions(text, &w, nullptr);
    // Centred across: a width of 640 and a text of 200 start at 220.
    font->DrawString(text, (static_cast<float>(m_pRender->Width()) - w) * 0.5f,
                     static_cast<float>(m_pRender->Height() / 2));
}

void CfeProject::Display() {
    if (!m_pCurrentScreen) return;
    // Otherwise the drawing goes into a scene that the caller has to open and present.
    if (m_bOwnsDisplay && m_pRender) m_pRender->BeginScene();
    m_pCurrentScreen->Display(m_pRender);
    if (bPadRemoved) DrawNotice();
    if (m_bOwnsDisplay && m_pRender) {
        m_pRender->EndScene();
        m_pRender->Present(0, 0, m_pRender->Width(), m_pRender->Height());
    }
}

void CfeProject::DisplayScreen() {
    if (!m_pCurrentScreen) return;
    // When the library does not own the display, a removed pad leaves the notice alone, without
    // the screen behind it.
    if (m_bOwnsDisplay || !bPadRemoved) m_pCurrentScreen->Display(m_pRender);
    if (bPadRemoved) DrawNotice();
    // Stepped after drawing, so the present level is shown first. HandleUserInput holds screen
    // requests until the fade is over.
    if (m_pCurrentScreen->IsFading()) m_pCurrentScreen->StepFade();
}
