// The SDL backend: one window showing the framebuffer; its events feed the queue.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/display.h"
#include "platform/user.h"
#include "platform/user_internal.h"

namespace display {
namespace {

// Returns 0 for a key without a mapping, and Handle then sends nothing. The ranges depend on SDL
// numbering its letters, digits, F keys and keypad 1 to 9 without gaps; SDLK_KP_0 comes after
// SDLK_KP_9, so it has its own case.
int VirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_MINUS: return 0xBD;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_QUOTE: return 0xDE;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_COMMA: return 0xBC;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    default: return 0;
    }
}

// Characters that no key message gives (outside ASCII) come from text events.
void TextInput(const char* utf8) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t cp = *p;
        // The lead byte tells how many continuation bytes follow, and the mask keeps its payload
        // bits. For the bytes C3 A9, extra is 1, C3 & 1F gives 3, and (3 << 6) | 29 gives E9.
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra) cp &= (0x3F >> extra);
        ++p;
        // Stops at a byte that is not a continuation, the closing zero included, so a cut-off
        // sequence does not read past the string.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
        if (cp < 0x80) continue;
        int c = user_detail::UnicodeToCp1252(cp);
        if (c > 0) user_detail::InputChar(uint8_t(c));
    }
}

class Sdl : public Backend {
public:
    // Window, renderer and texture are made in that order, as each needs the one before. A failure
    // returns at once and leaves what was made to the destructor, which skips null members.
    bool Open(int32_t w, int32_t h) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        mWindow = SDL_CreateWindow("Arbolet", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
        if (!mWindow) return false;
        mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
        if (!mRenderer) return false;
        // SDL's RGB888 is a 32-bit format with an unused top byte, like the framebuffer, so
        // Present can pass rows on without conversion.
        mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!mTexture) return false;
        SDL_StartTextInput();
        return true;
    }
    // Objects go before what they depend on, and SDL_Quit comes last because it ends the
    // subsystems they belong to.
    ~Sdl() override {
        for (SDL_Cursor*& c : mCursors)
            if (c) SDL_FreeCursor(c);
        if (mAudio) SDL_CloseAudioDevice(mAudio);
        if (mTexture) SDL_DestroyTexture(mTexture);
        if (mRenderer) SDL_DestroyRenderer(mRenderer);
        if (mWindow) SDL_DestroyWindow(mWindow);
        SDL_Quit();
    }
    const char* Name() const override { return "sdl"; }

    void Present(const gdi_detail::Surface& s, const gdi_detail::Box& c) override {
        SDL_Rect r{c.l, c.t, c.W(), c.H()};
        // The pointer is the box's first pixel and the pitch a full screen row: on a screen 1024
        // wide, a box at left 10, top 2 starts at pixel 2058 with a pitch of 4096 bytes.
        SDL_UpdateTexture(mTexture, &r, s.pixels + size_t(c.t) * size_t(s.width) + size_t(c.l), s.width * 4);
        // Only the box is uploaded, but the whole texture is drawn, since SDL does not promise to
        // keep the back buffer after a present.
        SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
        SDL_RenderPresent(mRenderer);
    }

    void Pump(int32_t waitMs) override {
        ShowShape(user_detail::ShapeOf(GetCursor()));
        SDL_Event e;
        // Waits for the first event only; the loop then drains the rest without waiting.
        bool any = waitMs > 0 ? SDL_WaitEventTimeout(&e, waitMs) != 0 : SDL_PollEvent(&e) != 0;
        while (any) {
            Handle(e);
            any = SDL_PollEvent(&e) != 0;
        }
    }

    void Beep() override {
        // The device is opened at the first beep and tried once; after a failure later beeps stay
        // silent.
        if (!mAudioTried) {
            mAudioTried = true;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                SDL_AudioSpec want{}, have{};
                want.freq = 22050;
                want.format = AUDIO_S16SYS;
                want.channels = 1;
                want.samples = 1024;
                mAudio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
                mRate = have.freq ? have.freq : 22050;
            }
        }
        if (!mAudio) return;
        // An eighth of a second of an 880 Hz square wave: i * 1760 / mRate numbers the half
        // periods, and its lowest bit picks the sign. At 22050 Hz, samples 0 to 12 are -6000 and
        // sample 13 is the first at 6000.
        std::vector<int16_t> tone(size_t(mRate) / 8);
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = ((i * 880 * 2 / size_t(mRate)) & 1) ? 6000 : -6000;
        SDL_QueueAudio(mAudio, tone.data(), uint32_t(tone.size() * sizeof(int16_t)));
        // SDL opens a device paused, so nothing is heard before this call.
        SDL_PauseAudioDevice(mAudio, 0);
    }

private:
    // The cursor the program set, as one of SDL's system cursors.
    void ShowShape(user_detail::CursorShape shape) {
        // Each Pump comes through here, so an unchanged shape returns early. mShapeSet lets the
        // first call through although mShape already starts as Arrow.
        if (mShapeSet && shape == mShape) return;
        mShapeSet = true;
        mShape = shape;
        using S = user_detail::CursorShape;
        if (shape == S::None) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
        switch (shape) {
        case S::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
        case S::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
        case S::Cross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case S::SizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case S::SizeNWSE: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
        case S::SizeNESW: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
        case S::SizeWE: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
        case S::SizeNS: id = SDL_SYSTEM_CURSOR_SIZENS; break;
        default: break;
        }
        // Cursors are made on first use and kept for reuse until the destructor frees them.
        if (!mCursors[id]) mCursors[id] = SDL_CreateSystemCursor(id);
        if (mCursors[id]) SDL_SetCursor(mCursors[id]);
        SDL_ShowCursor(SDL_ENABLE);
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT: user_detail::RequestClose(); break;
        case SDL_WINDOWEVENT:
            // The texture still holds the last presented picture, so an uncovered window is
            // redrawn without asking the program to paint.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
                SDL_RenderPresent(mRenderer);
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                user_detail::RequestClose();
            }
            break;
        case SDL_MOUSEMOTION: user_detail::InputMouseMove(e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Left is 0, right is 1, and middle and extra buttons all become 2.
            int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            user_detail::InputMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int vk = VirtualKey(e.key.keysym.sym);
            if (vk) user_detail::InputKey(vk, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_TEXTINPUT: TextInput(e.text.text); break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                user_detail::InputDroppedFile(e.drop.file);
                // In SDL2 the receiver of a drop event owns the file name and must free it.
                SDL_free(e.drop.file);
            }
            break;
        default: break;
        }
    }

    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    SDL_AudioDeviceID mAudio = 0;
    bool mAudioTried = false;
    int mRate = 22050;
    SDL_Cursor* mCursors[SDL_NUM_SYSTEM_CURSORS] = {};
    user_detail::CursorShape mShape = user_detail::CursorShape::Arrow;
    bool mShapeSet = false;
};

}  // namespace

std::unique_ptr<Backend> MakeSdl(int32_t w, int32_t h) {
    auto b = std::make_unique<Sdl>();
    if (!b->Open(w, h)) {
        // The error text is read while b still exists, because its destructor makes further SDL
        // calls.
        std::fprintf(stderr, "display: SDL: %s\n", SDL_GetError());
        return nullptr;
    }
    return b;
}

}  // namespace display
