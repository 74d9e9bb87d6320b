/*
 * Wraps one project, which holds screens and fonts, and one renderer behind the front end's
 * interface. Initalise must come first: it creates both and then loads the project; until then,
 * and if the display fails to open, the forwarding calls test their pointer and do nothing. A
 * caller drawing its own frame uses BeginScene, DrawScene and EndScene in that order, while Update
 * passes the pad to the project before displaying it. The pad masks are globals, so SetPadValues
 * changes them for every front end at once.
 */
#include "felib/Source/Frontend.h"

#include <cassert>
#include <cstdio>

#include "felib/Source/feProject.h"
#include "felib/Source/feScreen.h"
#include "felib/System/font/QonFont.h"
#include "felib/System/renderer/Render.h"

// Default button masks, one bit each, so several buttons can be combined in one pad word.
unsigned int FE_PAD_SELECT = 1, FE_PAD_CANCEL = 2, FE_PAD_LEFT = 64, FE_PAD_RIGHT = 128, FE_PAD_UP = 16,
             FE_PAD_DOWN = 32, FE_PAD_NOPAD = 0x8000;
u16 alphaShift = 0;
u8 fadeShift = 1;
bool bPadRemoved = false;

IFrontend* CreateFEInterface() { return new CFrontend; }

// Takes the pointer by reference and clears it, so a second call on the same variable only prints
// the warning and returns false.
bool DeleteFEInterface(IFrontend*& p) {
    if (!p) {
        std::printf("[FELIB] DeleteFEInterface(...) : Warning , called with Null Pointer\n");
        return false;
    }
    delete p;
    p = nullptr;
    return true;
}

// out is the first element of an array with room for the text and its terminator. Bytes from 0x80
// up are sign-extended: 0xE9 becomes 0xFFE9.
void CharToUTF16(const char* in, unsigned short& out) {
    unsigned short* o = &out;
    while (*in) *o++ = static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(*in++)));
    *o = 0;
}

CFrontend::~CFrontend() {
    // The project was handed the renderer's pointer, so it is destroyed while the renderer still
    // exists.
    delete m_pProject;
    m_pProject = nullptr;
    if (m_bOwnsDisplay && m_pRender)
        for (int i = 0; i < 2; ++i) {
            m_pRender->BeginScene();
            m_pRender->Clear();
            m_pRender->EndScene();
        }
    delete m_pRender;
}

int CFrontend::Initalise(char* name, FE_MESSAGE_HANDLER handler, FE_OVERLOAD_ROUTINES* routines, int width,
                         int height, int videoMode) {
    assert(name != NULL && "name!=NULL");
    assert(handler != NULL && "mH!=NULL");
    m_pProject = new CfeProject(this);
    if (!m_pProject) return 0;
    m_pRender = new CRender;
    // With routines supplied, the caller's functions do the drawing: the renderer only learns the
    // size, and no display is opened here.
    if (routines) {
        if (m_pRender) {
            m_pRender->SetDrawingRoutines(*routines);
            m_pRender->SetSize(width, height);
        }
    } else if (m_pRender) {
        DISPLAY_SETTINGS settings = {width, height, 1, videoMode};
        // A failed open leaves m_pRender null, which ends the loop below before its first pass and
        // turns later drawing calls into no-ops.
        if (!m_pRender->OpenDisplay(&settings)) {
            delete m_pRender;
            m_pRender = nullptr;
        }
        m_bOwnsDisplay = true;
        for (int i = 0; m_pRender && i < 2; ++i) {
            m_pRender->BeginScene();
            m_pRender->Clear();
            m_pRender->EndScene();
            m_pRender->Present(0, 0, width, height);
        }
    }
    m_pProject->SetOwnsDisplay(m_bOwnsDisplay);
    m_pProject->SetRenderer(m_pRender);
    // The renderer is set before the load and the message handler after it, so the handler is not
    // yet installed while the project loads.
    m_pProject->LoadProject(name);
    m_pProject->SetMessageHandler(handler);
    return 0;
}

FE_MESSAGE_HANDLER CFrontend::SetMessageHandler(FE_MESSAGE_HANDLER handler) {
    return m_pProject ? m_pProject->SetMessageHandler(handler) : nullptr;
}

int CFrontend::HandleUserInput(unsigned int pad) { return m_pProject ? m_pProject->HandleUserInput(pad) : 0; }

void CFrontend::BeginScene() {
    if (m_pRender) m_pRender->BeginScene();
}

void CFrontend::EndScene() {
    if (!m_pRender) return;
    m_pRender->EndScene();
    m_pRender->Present(0, 0, m_pRender->Width(), m_pRender->Height());
}

void CFrontend::DrawScene() {
    if (m_pProject) m_pProject->DisplayScreen();
}

void CFrontend::Update(unsigned int pad) {
    if (!m_pProject) return;
    m_pProject->HandleUserInput(pad);
    m_pProject->Display();
}

void CFrontend::SetPadValues(unsigned int select, unsigned int cancel, unsigned int left, unsigned int right,
                             unsigned int up, unsigned int down, unsigned int noPad) {
    FE_PAD_SELECT = select;
    FE_PAD_CANCEL = cancel;
    FE_PAD_LEFT = left;
    FE_PAD_RIGHT = right;
    FE_PAD_UP = up;
    FE_PAD_DOWN = down;
    FE_PAD_NOPAD = noPad;
}

void CFrontend::DrawString(const char* text, short x, short y, unsigned char font, float scaleX, float scaleY,
                           unsigned char r, unsigned char g, unsigned char b, unsigned char a, unsigned char align) {
    if (!m_pProject || !text) return;
    unsigned short buffer[512];
    char clipped[512];
    size_t n = 0;
    while (n < 511 && text[n]) clipped[n] = text[n], ++n;
    // At most 511 characters are kept, so the text and its terminator fill both 512-element
    // buffers exactly; longer texts are cut.
    clipped[n] = 0;
    CharToUTF16(clipped, buffer[0]);
    CQonFont* f = m_pProject->GetFont(font);
    if (!f) return;
    f->SetColour(r, g, b, a);
    // Scale is set before measuring, so the font has it when the size for centring is taken.
    f->SetScale(scaleX, scaleY);
    float w = 0, h = 0;
    f->GetDimensions(buffer, &w, &h);
    float px = x, py = y;
    // Alignment 2 centres the text on the point in both directions, cut to whole pixels: x = 320
    // with a width of 101 gives 269. Other values use x and y unchanged.
    if (align == 2) {
        px = static_cast<float>(static_cast<int>(x - w * 0.5f));
        py = static_cast<float>(static_cast<int>(y - h * 0.5f));
    }
    f->DrawString(buffer, px, py);
}

// Sets neither colour nor scale, so the text is drawn with whatever the font currently holds.
void CFrontend::DrawString(unsigned short* text, short x, short y, unsigned char font) {
    if (!m_pProject) return;
    if (CQonFont* f = m_pProject->GetFont(font)) f->DrawString(text, x, y);
}

void CFrontend::SetDrawingRoutine(FE_POLY_ROUTINE routine) {
    if (m_pRender) m_pRender->SetPolyRoutine(routine);
}

void CFrontend::SetDrawingRoutine(FE_SPRITE_ROUTINE routine) {
    if (m_pRender) m_pRender->SetSpriteRoutine(routine);
}

void CFrontend::SetTextMemRequester(FE_TEXTMEM_ROUTINE routine) {
    if (m_pRender) m_pRender->SetTextMemRequester(routine);
}

void CFrontend::SetDrawingRoutines(FE_OVERLOAD_ROUTINES& routines) {
    if (m_pRender) m_pRender->SetDrawingRoutines(routines);
}

void CFrontend::SetScreen(char* label, bool clearStack, bool pushCurrent, bool resetButtons) {
    // A screen change needs a current screen; before there is one, the request is dropped.
    if (m_pProject && m_pProject->GetCurrentScreen())
        m_pProject->SetActiveScreen(label, clearStack, pushCurrent, resetButtons);
}

// Goes back up to count screens and stops at the first pop that fails, so a count deeper than the
// stack is harmless.
void CFrontend::DropBack(unsigned char count) {
    for (unsigned i = 0; m_pProject && i < count; ++i)
        if (!m_pProject->PopOffStack()) break;
}

// Returns the screen's own label, not a copy, or null without a current screen; writing through it
// changes the screen.
char* CFrontend::GetScreenLabel() {
    CfeScreen* s = m_pProject ? m_pProject->GetCurrentScreen() : nullptr;
    return s ? s->m_acLabel : nullptr;
}

void CFrontend::SetScreenOffset(int x, int y) {
    if (m_pRender) m_pRender->ScreenAdjust(x, y);
}

void CFrontend::GetScreenOffset(int* x, int* y) {
    // Without a renderer x and y are not written, so callers should set them beforehand.
    if (m_pRender) m_pRender->GetScreenAdjust(x, y);
}
