// SDL events built and queued by tests, as the video system would send them.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

namespace SdlEvents {

inline void push(SDL_Event e)
{
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

inline SDL_Event key(Uint32 type, SDL_Scancode code, Uint16 mod = 0, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

// A button event where the window's pointer is, as the video system reports one: the game takes
// a click where its button event says it happened.
inline SDL_Event button(Uint32 type, Uint8 which)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    SDL_GetMouseState(&e.button.x, &e.button.y);
    return e;
}

inline SDL_Event windowEvent(SDL_WindowEventID id)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}

inline SDL_Event wheel(float notches, Uint32 direction = SDL_MOUSEWHEEL_NORMAL)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = direction;
    return e;
}

inline SDL_Event motion(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

}  // namespace SdlEvents
