// The game's one door to the front-end library: an instance runs one project, takes the pad word
// each frame, draws, and calls the game back through its message handler.
#pragma once

#include "felib/Source/feTypes.h"

class IFrontend {
public:
    virtual int Initalise(char* name, FE_MESSAGE_HANDLER handler, FE_OVERLOAD_ROUTINES* routines, int width,
                          int height, int videoMode) = 0;
    virtual FE_MESSAGE_HANDLER SetMessageHandler(FE_MESSAGE_HANDLER handler) = 0;
    virtual int HandleUserInput(unsigned int pad) = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void DrawScene() = 0;
    virtual void Update(unsigned int pad) = 0;
    virtual void SetPadValues(unsigned int select, unsigned int cancel, unsigned int left, unsigned int right,
                              unsigned int up, unsigned int down, unsigned int noPad) = 0;
    virtual void DrawString(const char* text, short x, short y, unsigned char font, float scaleX, float scaleY,
                            unsigned char r, unsigned char g, unsigned char b, unsigned char a,
                            unsigned char align) = 0;
    virtual void DrawString(unsigned short* text, short x, short y, unsigned char font) = 0;
    virtual void SetDrawingRoutine(FE_POLY_ROUTINE routine) = 0;
    virtual void SetDrawingRoutine(FE_SPRITE_ROUTINE routine) = 0;
    virtual void SetTextMemRequester(FE_TEXTMEM_ROUTINE routine) = 0;
    virtual void SetDrawingRoutines(FE_OVERLOAD_ROUTINES& routines) = 0;
    virtual void SetScreen(char* label, bool clearStack, bool pushCurrent, bool resetButtons) = 0;
    virtual void DropBack(unsigned char count) = 0;
    virtual char* GetScreenLabel() = 0;
    virtual void SetScreenOffset(int x, int y) = 0;
    virtual void GetScreenOffset(int* x, int* y) = 0;
    virtual bool IsActive() = 0;
    virtual ~IFrontend() = default;
};

IFrontend* CreateFEInterface();
bool DeleteFEInterface(IFrontend*& p);
// One 16-bit character per byte, widened as a signed value, then a 0.
void CharToUTF16(const char* in, unsigned short& out);
