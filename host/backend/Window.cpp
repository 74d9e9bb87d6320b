#include "backend/Window.h"

#ifdef KV_HAVE_SDL2
#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace backend {
namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_GameController* pads[2] = {nullptr, nullptr};
    int width = 0, height = 0;
};

Window& W() {
    static Window w;
    return w;
}

void OpenControllers() {
    Window& w = W();
    int slot = 0;
    for (int i = 0; i < SDL_NumJoysticks() && slot < 2; ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (!w.pads[slot]) w.pads[slot] = SDL_GameControllerOpen(i);
        ++slot;
    }
}

uint8_t Axis(SDL_GameController* c, SDL_GameControllerAxis a) {
    int v = SDL_GameControllerGetAxis(c, a);
    return uint8_t(std::clamp((v + 32768) >> 8, 0, 255));
}

PadState FromController(SDL_GameController* c) {
    PadState s;
    s.connected = true;
    struct Map { SDL_GameControllerButton b; uint16_t bit; int pressure; };
    static const Map map[] = {
        {SDL_CONTROLLER_BUTTON_BACK, PAD_SELECT, -1}, {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_L3, -1},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_R3, -1}, {SDL_CONTROLLER_BUTTON_START, PAD_START, -1},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_UP, 2}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_RIGHT, 0},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DOWN, 3}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_LEFT, 1},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_L1, 8}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_R1, 9},
        {SDL_CONTROLLER_BUTTON_Y, PAD_TRIANGLE, 4}, {SDL_CONTROLLER_BUTTON_B, PAD_CIRCLE, 5},
        {SDL_CONTROLLER_BUTTON_A, PAD_CROSS, 6}, {SDL_CONTROLLER_BUTTON_X, PAD_SQUARE, 7},
    };
    for (const Map& m : map)
        if (SDL_GameControllerGetButton(c, m.b)) {
            s.buttons |= m.bit;
            if (m.pressure >= 0) s.pressure[m.pressure] = 255;
        }
    // Triggers are analogue: L2 and R2 press past a quarter of their travel.
    uint8_t l2 = uint8_t(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >> 7);
    uint8_t r2 = uint8_t(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >> 7);
    if (l2 > 64) s.buttons |= PAD_L2;
    if (r2 > 64) s.buttons |= PAD_R2;
    s.pressure[10] = l2;
    s.pressure[11] = r2;
    s.lx = Axis(c, SDL_CONTROLLER_AXIS_LEFTX);
    s.ly = Axis(c, SDL_CONTROLLER_AXIS_LEFTY);
    s.rx = Axis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    s.ry = Axis(c, SDL_CONTROLLER_AXIS_RIGHTY);
    return s;
}

PadState FromKeyboard() {
    PadState s;
    s.connected = true;
    const Uint8* k = SDL_GetKeyboardState(nullptr);
    struct Map { SDL_Scancode key; uint16_t bit; int pressure; };
    static const Map map[] = {
        {SDL_SCANCODE_BACKSPACE, PAD_SELECT, -1}, {SDL_SCANCODE_RETURN, PAD_START, -1},
        {SDL_SCANCODE_UP, PAD_UP, 2}, {SDL_SCANCODE_RIGHT, PAD_RIGHT, 0},
        {SDL_SCANCODE_DOWN, PAD_DOWN, 3}, {SDL_SCANCODE_LEFT, PAD_LEFT, 1},
        {SDL_SCANCODE_Q, PAD_L1, 8}, {SDL_SCANCODE_E, PAD_R1, 9},
        {SDL_SCANCODE_1, PAD_L2, 10}, {SDL_SCANCODE_3, PAD_R2, 11},
        {SDL_SCANCODE_S, PAD_TRIANGLE, 4}, {SDL_SCANCODE_C, PAD_CIRCLE, 5},
        {SDL_SCANCODE_X, PAD_CROSS, 6}, {SDL_SCANCODE_Z, PAD_SQUARE, 7},
    };
    for (const Map& m : map)
        if (k[m.key]) {
            s.buttons |= m.bit;
            if (m.pressure >= 0) s.pressure[m.pressure] = 255;
        }
    // The arrows also steer the left stick, so analogue steering works from the keyboard.
    if (k[SDL_SCANCODE_LEFT]) s.lx = 0;
    if (k[SDL_SCANCODE_RIGHT]) s.lx = 255;
    if (k[SDL_SCANCODE_UP]) s.ly = 0;
    if (k[SDL_SCANCODE_DOWN]) s.ly = 255;
    return s;
}

} // namespace

bool WindowAvailable() { return true; }

bool WindowOpen(const char* title, int width, int height) {
    Window& w = W();
    if (w.window) return true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "kestrava: no window: %s\n", SDL_GetError());
        return false;
    }
    w.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE);
    if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    if (w.renderer)
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!w.texture) {
        std::fprintf(stderr, "kestrava: no window: %s\n", SDL_GetError());
        WindowClose();
        return false;
    }
    SDL_RenderSetLogicalSize(w.renderer, width, height);
    w.width = width;
    w.height = height;
    OpenControllers();
    return true;
}

bool WindowIsOpen() { return W().window != nullptr; }

void WindowPresent(const std::vector<uint32_t>& rgba) {
    Window& w = W();
    if (!w.texture || rgba.size() < size_t(w.width) * w.height) return;
    SDL_UpdateTexture(w.texture, nullptr, rgba.data(), w.width * 4);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    SDL_RenderPresent(w.renderer);
}

bool WindowPump() {
    if (!W().window) return true;
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        if (e.type == SDL_CONTROLLERDEVICEADDED) OpenControllers();
        if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) open = false;
    }
    return open;
}

void WindowClose() {
    Window& w = W();
    for (auto*& p : w.pads)
        if (p) {
            SDL_GameControllerClose(p);
            p = nullptr;
        }
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    bool wasOpen = w.window != nullptr;
    w = Window{};
    if (wasOpen) SDL_Quit();
}

PadState WindowPadState(int port) {
    Window& w = W();
    if (!w.window) return PadState{};
    if (port == 0) return w.pads[0] ? FromController(w.pads[0]) : FromKeyboard();
    if (port == 1 && w.pads[1]) return FromController(w.pads[1]);
    return PadState{};
}

} // namespace backend

#else

namespace backend {
bool WindowAvailable() { return false; }
bool WindowOpen(const char*, int, int) { return false; }
bool WindowIsOpen() { return false; }
void WindowPresent(const std::vector<uint32_t>&) {}
bool WindowPump() { return true; }
void WindowClose() {}
PadState WindowPadState(int) { return PadState{}; }
} // namespace backend

#endif
