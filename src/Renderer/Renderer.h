// TEMPORARY stand-in for the game's renderer: frames are paced to the vertical blank like the
// real one (EndOfFrame waits for the next blank and reports how many passed since the previous
// frame start, at most 3) but nothing is drawn. Replaced by the renderer's own CRenderer and its
// front end (which owns setRenderingGame).
#pragma once

#include "Renderer/BasicRenderer.h"

class CRenderer : public CBasicRenderer {
public:
    CRenderer();

    int EndOfFrame() override;
    int CreateDisplay(int iWidth, int iHeight, int iDepth) override;
};

// Game rendering on or off (off while a movie owns the screen).
void setRenderingGame(bool bOn);
bool isRenderingGame();
// Waits for the next vertical blank; returns the blanks since the previous frame start.
int startFrame_renderer();
