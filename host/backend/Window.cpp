#include "backend/Window.h"

#include "backend/KeyMap.h"

#ifdef KV_HAVE_SDL2
#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <string>

namespace backend {
namespace {

// A binding of the key map resolved to SDL's codes.
struct ResolvedButton {
    hw::pad::Button button;
    SDL_Scancode key;
    SDL_GameControllerButton control; // SDL_CONTROLLER_BUTTON_INVALID for a trigger
    SDL_GameControllerAxis trigger;   // SDL_CONTROLLER_AXIS_INVALID for a button
};
struct ResolvedStick {
    const StickKeys* map;
    SDL_Scancode up, left, down, right;
    SDL_GameControllerAxis x, y;
};

// Sends the window's surface to the display (SDL_UpdateWindowSurface, a round trip to the
// display server) away from the game's thread. The surface is not written while a send is under
// way: the game's thread composes only when `Idle()`.
class Presenter {
public:
    void Start(SDL_Window* window) {
        m_window = window;
        m_thread = std::thread([this] { Run(); });
    }
    void Stop() {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
        m_pending = m_stop = false;
    }
    bool Idle() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_pending;
    }
    void Send() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending = true;
        }
        m_wake.notify_one();
    }
    // The window's surface is about to change (a resize): no send may be reading it.
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return !m_pending; });
    }
    Presenter() = default;
    // Only a stopped presenter is replaced (the window closed).
    Presenter& operator=(Presenter&&) noexcept {
        m_window = nullptr;
        m_pending = m_stop = false;
        return *this;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_pending || m_stop; });
            if (m_stop) return;
            lock.unlock();
            SDL_UpdateWindowSurface(m_window);
            lock.lock();
            m_pending = false;
            m_done.notify_all();
        }
    }
    SDL_Window* m_window = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    bool m_pending = false, m_stop = false;
};

struct Window {
    SDL_Window* window = nullptr;
    // The window surface is drawn by the CPU straight to the display, which costs far less than a
    // rendering context where there is no GPU. The game composes into it directly when it keeps
    // 32-bit pixels in either byte order at the picture's size; otherwise into `picture`, blitted
    // (converted, and scaled when the window is resized) onto it.
    SDL_Surface* picture = nullptr;
    Presenter presenter;
    SDL_GameController* controller = nullptr;
    int width = 0, height = 0;
    // Keys as the events left them, and as the pad was last given them: a change waits in
    // `changes` while the game has not yet read an earlier change of the same key, so a press
    // and release between two reads of the pad still reach the game as a press.
    std::bitset<SDL_NUM_SCANCODES> held, given, givenUnread;
    std::deque<std::pair<SDL_Scancode, bool>> changes;
    uint64_t pumpFrame = 0, givenFrame = ~uint64_t(0);
    std::vector<ResolvedButton> buttons;
    std::vector<ResolvedStick> sticks;
    std::vector<KeyEvent> script;
    size_t scriptNext = 0;
};

Window& W() {
    static Window w;
    return w;
}

SDL_Scancode Key(const char* name) { return SDL_GetScancodeFromName(name); }

void ResolveKeyMap(Window& w) {
    w.buttons.clear();
    for (const ButtonKey& b : ButtonKeys())
        w.buttons.push_back({b.button, Key(b.key), SDL_GameControllerGetButtonFromString(b.control),
                             SDL_GameControllerGetAxisFromString(b.control)});
    w.sticks.clear();
    for (const StickKeys& s : StickKeyMap())
        w.sticks.push_back({&s, Key(s.up), Key(s.left), Key(s.down), Key(s.right),
                            SDL_GameControllerGetAxisFromString(s.xAxis), SDL_GameControllerGetAxisFromString(s.yAxis)});
}

// The first game controller plays; another one takes over when it is pulled out.
void OpenController() {
    Window& w = W();
    if (w.controller) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i) && (w.controller = SDL_GameControllerOpen(i))) return;
}

void ControllerRemoved(SDL_JoystickID id) {
    Window& w = W();
    if (!w.controller || SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(w.controller)) != id) return;
    SDL_GameControllerClose(w.controller);
    w.controller = nullptr;
    OpenController();
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Only a driver the user named may show the picture nowhere.
bool ShowsNothing(const char* driver) {
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return false;
    return Env("SDL_VIDEODRIVER").find(driver) == std::string::npos;
}

bool Fail(const std::string& why) {
    std::fprintf(stderr, "kestrava: no window could be opened: %s\n", why.c_str());
    WindowClose();
    return false;
}

// Why no window opened: no display named, or the named one SDL could not open (sdlError, if any).
std::string DisplayFault(const char* sdlError) {
    const std::string x11 = Env("DISPLAY"), wayland = Env("WAYLAND_DISPLAY");
    if (x11.empty() && wayland.empty()) return "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    std::string why = "the display " + (wayland.empty() ? "DISPLAY=" + x11 : "WAYLAND_DISPLAY=" + wayland) +
                      " cannot be reached";
    if (sdlError && *sdlError) why += std::string(" (") + sdlError + ")";
    return why;
}

// The 16-bit axis as the pad's byte: 0 .. 255, 128 at rest; right and down are larger on both.
uint8_t StickByte(int16_t v) { return static_cast<uint8_t>((v + 32768) >> 8); }

// A trigger's travel as pressure; a trigger resting a little above zero is not a press.
uint8_t TriggerPressure(int16_t v) {
    const int p = std::clamp(v >> 7, 0, 255);
    return p < 8 ? 0 : static_cast<uint8_t>(p);
}

uint8_t KeyedStick(bool low, bool high) { return low == high ? 128 : low ? 0 : 255; }

void ChangeKey(SDL_Scancode key, bool down) {
    Window& w = W();
    if (w.held[key] == down) return; // a key's repeats change nothing
    w.held[key] = down;
    w.changes.emplace_back(key, down);
    // Nobody reads the keys while a pad script holds the pads: the oldest changes are let go.
    constexpr size_t kMostWaiting = 256;
    if (w.changes.size() > kMostWaiting) {
        w.given[w.changes.front().first] = w.changes.front().second;
        w.changes.pop_front();
    }
}

// The keys the pad reads next: the changes since the last read, up to the first that would undo
// one the game has not read yet.
const std::bitset<SDL_NUM_SCANCODES>& KeysToGive() {
    Window& w = W();
    if (w.pumpFrame != w.givenFrame) {
        w.givenUnread.reset();
        w.givenFrame = w.pumpFrame;
    }
    while (!w.changes.empty() && !w.givenUnread[w.changes.front().first]) {
        const auto [key, down] = w.changes.front();
        w.given[key] = down;
        w.givenUnread[key] = true;
        w.changes.pop_front();
    }
    return w.given;
}

void PushKey(SDL_Scancode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(W().window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&e);
}

// The order of a surface's bytes when the picture can be composed straight into it.
bool DirectOrder(const SDL_Surface* surface, hw::gs::PixelOrder* order) {
    switch (surface->format->format) {
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_XRGB8888: *order = hw::gs::PixelOrder::Bgra; return true;
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_XBGR8888: *order = hw::gs::PixelOrder::Rgba; return true;
    default: return false;
    }
}

} // namespace

bool WindowAvailable() { return true; }

bool WindowOpen(const char* title, int width, int height) {
    Window& w = W();
    if (w.window) return true;
    // The program stops on SIGINT and SIGTERM itself, after the tick under way.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (Env("SDL_VIDEODRIVER").empty()) {
        // No display named: nothing to probe. A display server the environment does not name is
        // not probed either: the probe only prints its own complaints (Wayland's about
        // XDG_RUNTIME_DIR) before the named one is opened.
        if (Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty()) return Fail(DisplayFault(nullptr));
        if (Env("WAYLAND_DISPLAY").empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(DisplayFault(SDL_GetError()));
    if (ShowsNothing(SDL_GetCurrentVideoDriver())) return Fail(DisplayFault(nullptr));
    // The window's surface goes to the display as it is, not through a rendering context.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_RESIZABLE);
    if (!w.window || !SDL_GetWindowSurface(w.window)) return Fail(SDL_GetError());
    w.width = width;
    w.height = height;
    w.presenter.Start(w.window);
    ResolveKeyMap(w);
    // The keyboard plays without a controller: a machine without one is no reason to stop.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) OpenController();
    else std::fprintf(stderr, "kestrava: no game controllers: %s\n", SDL_GetError());
    return true;
}

bool WindowIsOpen() { return W().window != nullptr; }

bool WindowPresent(ComposeFn compose) {
    Window& w = W();
    if (!w.window || !w.presenter.Idle()) return false;
    // The window's surface is made anew when the window is resized.
    SDL_Surface* screen = SDL_GetWindowSurface(w.window);
    if (!screen) return true;
    hw::gs::PixelOrder order = hw::gs::PixelOrder::Rgba;
    if (screen->w == w.width && screen->h == w.height && DirectOrder(screen, &order) && !SDL_MUSTLOCK(screen)) {
        compose(static_cast<uint32_t*>(screen->pixels), screen->pitch / 4, order);
    } else {
        // Only a display of another format, or a resized window, needs a picture of its own.
        if (!w.picture) w.picture = SDL_CreateRGBSurfaceWithFormat(0, w.width, w.height, 32, SDL_PIXELFORMAT_ABGR8888);
        if (!w.picture) return true;
        compose(static_cast<uint32_t*>(w.picture->pixels), w.picture->pitch / 4, hw::gs::PixelOrder::Rgba);
        if (screen->w == w.width && screen->h == w.height) {
            SDL_BlitSurface(w.picture, nullptr, screen, nullptr);
        } else {
            // The picture keeps its shape, centred on black.
            const int scaledW = std::min(screen->w, screen->h * w.width / w.height);
            const int scaledH = std::min(screen->h, screen->w * w.height / w.width);
            SDL_Rect to{(screen->w - scaledW) / 2, (screen->h - scaledH) / 2, scaledW, scaledH};
            SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
            SDL_BlitScaled(w.picture, nullptr, screen, &to);
        }
    }
    w.presenter.Send();
    return true;
}

bool WindowPump(uint64_t frame) {
    Window& w = W();
    if (!w.window) return true;
    w.pumpFrame = frame;
    for (; w.scriptNext < w.script.size() && w.script[w.scriptNext].frame <= frame; ++w.scriptNext)
        PushKey(Key(w.script[w.scriptNext].key.c_str()), w.script[w.scriptNext].down);
    const SDL_Scancode close = Key(kCloseKey);
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: open = false; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Keys SDL does not know all come as scancode 0, which no binding holds.
            if (e.key.keysym.scancode > SDL_SCANCODE_UNKNOWN && e.key.keysym.scancode < SDL_NUM_SCANCODES)
                ChangeKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == close) open = false;
            break;
        case SDL_WINDOWEVENT:
            // A window shown or uncovered after the picture went to it shows that picture again:
            // the first one may come before the display has mapped the window.
            if ((e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                w.presenter.Idle())
                w.presenter.Send();
            // Keys let go while another window has the keyboard never come up here.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                for (int key = 0; key < SDL_NUM_SCANCODES; ++key) ChangeKey(SDL_Scancode(key), false);
            break;
        case SDL_CONTROLLERDEVICEADDED: OpenController(); break;
        case SDL_CONTROLLERDEVICEREMOVED: ControllerRemoved(e.cdevice.which); break;
        default: break;
        }
    }
    return open;
}

void WindowClose() {
    Window& w = W();
    w.presenter.Stop();
    if (w.controller) SDL_GameControllerClose(w.controller);
    if (w.picture) SDL_FreeSurface(w.picture);
    if (w.window) SDL_DestroyWindow(w.window);
    w = Window{};
    SDL_Quit();
}

hw::pad::PadInput WindowPadInput() {
    const Window& w = W();
    hw::pad::PadInput in;
    if (!w.window) return in;
    const std::bitset<SDL_NUM_SCANCODES>& held = KeysToGive();
    SDL_GameController* c = w.controller;
    for (const ResolvedButton& b : w.buttons) {
        uint8_t& p = in.pressure[b.button];
        if (held[b.key]) p = 255;
        if (!c) continue;
        if (b.control != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, b.control)) p = 255;
        if (b.trigger != SDL_CONTROLLER_AXIS_INVALID)
            p = std::max(p, TriggerPressure(SDL_GameControllerGetAxis(c, b.trigger)));
    }
    for (const ResolvedStick& s : w.sticks) {
        uint8_t& x = in.*s.map->x;
        uint8_t& y = in.*s.map->y;
        if (c) {
            x = StickByte(SDL_GameControllerGetAxis(c, s.x));
            y = StickByte(SDL_GameControllerGetAxis(c, s.y));
        }
        // A key held pushes the stick fully; two opposite keys held cancel out.
        if (held[s.left] || held[s.right]) x = KeyedStick(held[s.left], held[s.right]);
        if (held[s.up] || held[s.down]) y = KeyedStick(held[s.up], held[s.down]);
    }
    return in;
}

void WindowSetKeyScript(std::vector<KeyEvent> events) {
    Window& w = W();
    w.script = std::move(events);
    w.scriptNext = 0;
}

} // namespace backend

#else

namespace backend {
bool WindowAvailable() { return false; }
bool WindowOpen(const char*, int, int) { return false; }
bool WindowIsOpen() { return false; }
bool WindowPresent(ComposeFn) { return false; }
bool WindowPump(uint64_t) { return true; }
void WindowClose() {}
hw::pad::PadInput WindowPadInput() { return {}; }
void WindowSetKeyScript(std::vector<KeyEvent>) {}
} // namespace backend

#endif
