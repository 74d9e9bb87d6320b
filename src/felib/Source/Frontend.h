// The library's only implementation of IFrontend: a project, its renderer, and whether the
// library opened the display itself.
#pragma once

#include "felib/Source/IFrontend.h"
#include "felib/Source/feServices.h"

class CRender;
class CfeProject;

class CFrontend : public IFrontend {
    FE_HEAP_NEW
    CFrontend() = default;
    ~CFrontend() override;

    int Initalise(char* name, FE_MESSAGE_HANDLER handler, FE_OVERLOAD_ROUTINES* routines, int width, int height,
                  int videoMode) override;
    FE_MESSAGE_HANDLER SetMessageHandler(FE_MESSAGE_HANDLER handler) override;
    int HandleUserInput(unsigned int pad) override;
    void BeginScene() override;
    void EndScene() override;
    void DrawScene() override;
    void Update(unsigned int pad) override;
    void SetPadValues(unsigned int select, unsigned int cancel, unsigned int left, unsigned int right, unsigned int up,
                      unsigned int down, unsigned int noPad) override;
    // The type of the text picks the overload: byte characters come with their own scale, colour
    // and alignment, 16-bit ones with just a place and a font.
    void DrawString(const char* text, short x, short y, unsigned char font, float scaleX, float scaleY,
                    unsigned char r, unsigned char g, unsigned char b, unsigned char a, unsigned char align) override;
    void DrawString(unsigned short* text, short x, short y, unsigned char font) override;
    void SetDrawingRoutine(FE_POLY_ROUTINE routine) override;
    void SetDrawingRoutine(FE_SPRITE_ROUTINE routine) override;
    void SetTextMemRequester(FE_TEXTMEM_ROUTINE routine) override;
    void SetDrawingRoutines(FE_OVERLOAD_ROUTINES& routines) override;
    void SetScreen(char* label, bool clearStack, bool pushCurrent, bool resetButtons) override;
    void DropBack(unsigned char count) override;
    char* GetScreenLabel() override;
    void SetScreenOffset(int x, int y) override;
    void GetScreenOffset(int* x, int* y) override;
    // A constant: it says nothing of whether Initalise has run or a project is loaded, so it is no
    // use as a readiness test.
    bool IsActive() override { return true; }

    // Both getters hand out the bare pointer, which is null in a newly constructed object, so test
    // it before use.
    CfeProject* GetProject() const { return m_pProject; }
    CRender* GetRenderer() const { return m_pRender; }

private:
    CRender* m_pRender = nullptr;
    CfeProject* m_pProject = nullptr;
    // CfeProject has a flag of the same name; there it decides whether the library opens and
    // presents the scene itself and whether the image file is loaded.
    bool m_bOwnsDisplay = false;
};
