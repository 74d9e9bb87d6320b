// TEMPORARY stand-in for the pad service: brought up, advanced once per tick and shut down,
// with no pads behind it. Replaced by the game's own CInput (pads, menu input, replays).
#pragma once

class CInput {
public:
    CInput();
    ~CInput();

    void Initialize();
    void FrameUpdate();
    void Shutdown();
};
