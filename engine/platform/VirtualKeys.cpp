// The scancode to virtual-key table.
#include "engine/platform/VirtualKeys.h"

#include <array>

namespace Kestra::Platform {

namespace {

// Builds a table of one byte for each SDL scancode at compile time and answers lookups from it by
// index. Entries start at zero, so a key not assigned here gives 0, the same answer as a scancode
// out of range. Some keys share a code, so a code does not always lead back to one key.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> buildTable()
{
    std::array<uint8_t, SDL_NUM_SCANCODES> t{};
    for (int i = 0; i < 26; ++i)
        t[SDL_SCANCODE_A + i] = static_cast<uint8_t>('A' + i);
    // SDL orders the digits 1 to 9 and then 0, so 0 is set apart from the loop.
    for (int i = 0; i < 9; ++i)
        t[SDL_SCANCODE_1 + i] = static_cast<uint8_t>('1' + i);
    t[SDL_SCANCODE_0] = '0';
    t[SDL_SCANCODE_RETURN] = 0x0D;
    t[SDL_SCANCODE_ESCAPE] = 0x1B;
    t[SDL_SCANCODE_BACKSPACE] = 0x08;
    t[SDL_SCANCODE_TAB] = 0x09;
    t[SDL_SCANCODE_SPACE] = 0x20;
    t[SDL_SCANCODE_MINUS] = 0xBD;
    t[SDL_SCANCODE_EQUALS] = 0xBB;
    t[SDL_SCANCODE_SEMICOLON] = 0xBA;
    t[SDL_SCANCODE_APOSTROPHE] = 0xDE;
    t[SDL_SCANCODE_GRAVE] = 0xC0;
    t[SDL_SCANCODE_COMMA] = 0xBC;
    t[SDL_SCANCODE_PERIOD] = 0xBE;
    t[SDL_SCANCODE_SLASH] = 0xBF;
    t[SDL_SCANCODE_CAPSLOCK] = 0x14;
    for (int i = 0; i < 12; ++i)
        t[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(0x70 + i);
    // Must come after the loop, which has just given F10 the code 0x70 + 9 = 0x79.
    t[SDL_SCANCODE_F10] = 0;
    t[SDL_SCANCODE_PRINTSCREEN] = 0x2C;
    t[SDL_SCANCODE_SCROLLLOCK] = 0x91;
    t[SDL_SCANCODE_PAUSE] = 0x13;
    t[SDL_SCANCODE_INSERT] = 0x2D;
    t[SDL_SCANCODE_HOME] = 0x24;
    t[SDL_SCANCODE_PAGEUP] = 0x21;
    t[SDL_SCANCODE_DELETE] = 0x2E;
    t[SDL_SCANCODE_END] = 0x23;
    t[SDL_SCANCODE_PAGEDOWN] = 0x22;
    t[SDL_SCANCODE_RIGHT] = 0x27;
    t[SDL_SCANCODE_LEFT] = 0x25;
    t[SDL_SCANCODE_DOWN] = 0x28;
    t[SDL_SCANCODE_UP] = 0x26;
    t[SDL_SCANCODE_NUMLOCKCLEAR] = 0x90;
    t[SDL_SCANCODE_KP_DIVIDE] = 0x6F;
    t[SDL_SCANCODE_KP_MULTIPLY] = 0x6A;
    t[SDL_SCANCODE_KP_MINUS] = 0x6D;
    t[SDL_SCANCODE_KP_PLUS] = 0x6B;
    t[SDL_SCANCODE_KP_ENTER] = 0x0D;
    for (int i = 0; i < 9; ++i)
        t[SDL_SCANCODE_KP_1 + i] = static_cast<uint8_t>(0x61 + i);
    t[SDL_SCANCODE_KP_0] = 0x60;
    t[SDL_SCANCODE_KP_PERIOD] = 0x6E;
    t[SDL_SCANCODE_APPLICATION] = 0x5D;
    // Left and right Ctrl share one code, as do the Shift keys; the two GUI keys stay distinct.
    t[SDL_SCANCODE_LCTRL] = 0x11;
    t[SDL_SCANCODE_RCTRL] = 0x11;
    t[SDL_SCANCODE_LSHIFT] = 0x10;
    t[SDL_SCANCODE_RSHIFT] = 0x10;
    t[SDL_SCANCODE_LGUI] = 0x5B;
    t[SDL_SCANCODE_RGUI] = 0x5C;
    return t;
}

constexpr auto table = buildTable();

}  // namespace

uint8_t virtualKeyFromScancode(SDL_Scancode scancode)
{
    // The table has SDL_NUM_SCANCODES entries, so that value itself is already past the end.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return table[scancode];
}

}  // namespace Kestra::Platform
