// A front end that shows nothing and answers every call as an idle screen would, for tests and
// benchmarks that drive a game state: derive from it and override only what you record.
#pragma once

#include "felib/Source/IFrontend.h"

namespace kvfep {

class NullFrontend : public IFrontend {
public:
    int Initalise(char*, FE_MESSAGE_HANDLER, FE_OVERLOAD_ROUTINES*, int, int, int) override { return 1; }
    FE_MESSAGE_HANDLER SetMessageHandler(FE_MESSAGE_HANDLER) override { return nullptr; }
    int HandleUserInput(unsigned int) override { return 0; }
    void BeginScene() override {}
    void EndScene() override {}
    void DrawScene() override {}
    void Update(unsigned int) override {}
    void SetPadValues(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned) override {}
    void DrawString(const char*, short, short, unsigned char, float, float, unsigned char, unsigned char, unsigned char,
                    unsigned char, unsigned char) override {}
    void DrawString(unsigned short*, short, short, unsigned char) override {}
    void SetDrawingRoutine(FE_POLY_ROUTINE) override {}
    void SetDrawingRoutine(FE_SPRITE_ROUTINE) override {}
    void SetTextMemRequester(FE_TEXTMEM_ROUTINE) override {}
    void SetDrawingRoutines(FE_OVERLOAD_ROUTINES&) override {}
    void SetScreen(char*, bool, bool, bool) override {}
    void DropBack(unsigned char) override {}
    char* GetScreenLabel() override { return nullptr; }
    void SetScreenOffset(int, int) override {}
    void GetScreenOffset(int*, int*) override {}
    bool IsActive() override { return true; }
};

} // namespace kvfep
