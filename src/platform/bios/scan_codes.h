#pragma once
#include <cstdint>

// The keyboard's scan codes (set 1, as port 60h gives them) by key: a key's make code; its break
// code adds Release. The key word the BIOS stores for a key pressed alone, for a letter with Alt
// and for Tab with Shift carries the same code in its high byte: that is what a program compares
// when it reads an extended key.
namespace bios::keyboard::scan {
constexpr uint8_t Escape = 0x01;
constexpr uint8_t Backspace = 0x0E;
constexpr uint8_t Tab = 0x0F;
constexpr uint8_t Enter = 0x1C;
constexpr uint8_t Ctrl = 0x1D;
constexpr uint8_t LeftShift = 0x2A;
constexpr uint8_t Slash = 0x35;
constexpr uint8_t RightShift = 0x36;
constexpr uint8_t KeypadStar = 0x37;  // E0 37 is Print Screen
constexpr uint8_t Alt = 0x38;
constexpr uint8_t Space = 0x39;
constexpr uint8_t CapsLock = 0x3A;
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42,
                  F9 = 0x43, F10 = 0x44;
constexpr uint8_t NumLock = 0x45;
constexpr uint8_t ScrollLock = 0x46;  // E0 46 is Ctrl-Break
constexpr uint8_t Home = 0x47;
constexpr uint8_t Up = 0x48;
constexpr uint8_t PageUp = 0x49;
constexpr uint8_t KeypadMinus = 0x4A;
constexpr uint8_t Left = 0x4B;
constexpr uint8_t Centre = 0x4C;
constexpr uint8_t Right = 0x4D;
constexpr uint8_t KeypadPlus = 0x4E;
constexpr uint8_t End = 0x4F;
constexpr uint8_t Down = 0x50;
constexpr uint8_t PageDown = 0x51;
constexpr uint8_t Insert = 0x52;
constexpr uint8_t Delete = 0x53;
constexpr uint8_t SysReq = 0x54;  // what an enhanced keyboard sends for Alt-Print Screen
constexpr uint8_t F11 = 0x57;
constexpr uint8_t F12 = 0x58;

// The letters, by their place on the keyboard; Alt with a letter gives a key word of the letter's
// scan code and character 00h.
constexpr uint8_t Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14, Y = 0x15, U = 0x16, I = 0x17, O = 0x18,
                  P = 0x19;
constexpr uint8_t A = 0x1E, S = 0x1F, D = 0x20, F = 0x21, G = 0x22, H = 0x23, J = 0x24, K = 0x25, L = 0x26;
constexpr uint8_t Z = 0x2C, X = 0x2D, C = 0x2E, V = 0x2F, B = 0x30, N = 0x31, M = 0x32;

constexpr uint8_t Release = 0x80;      // bit 7 of a byte: the key went up
constexpr uint8_t GreyPrefix = 0xE0;   // the next byte is a grey key (or right Ctrl/Alt)
constexpr uint8_t PausePrefix = 0xE1;  // E1 1D 45 E1 9D C5: the Pause key
}  // namespace bios::keyboard::scan
