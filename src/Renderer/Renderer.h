// TEMPORARY stand-in for the render-state class over the renderer's front end: start-up
// initialises the front end, and a frame ends with its frame start. Replaced by the renderer's
// own CRenderer (camera, lights and models handed to the front end each frame).
#pragma once

#include "Renderer/BasicRenderer.h"

class CRenderer : public CBasicRenderer {
public:
    CRenderer();

    int Initialize() override;
    int EndOfFrame() override;
    int CreateDisplay(int iWidth, int iHeight, int iDepth) override;
};

// The front end's calls that start-up and the main loop make (FrontEnd.h has the rest).
void setRenderingGame(bool on);
bool isRenderingGame();
int startFrame_renderer();
