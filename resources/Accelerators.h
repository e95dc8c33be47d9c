/*
 * Holds the keyboard map as compile-time data: flag bits and key codes, short names and helpers
 * built from them, the rows, and a reference through which the rows are read. Each row ties a set
 * of modifiers and a key to one command id, and its flags decide how the key is to be read.
 * Several rows may send the same command, as Ctrl+Z and Alt+Backspace both send 57643, so a search
 * by command can find more than one key. A key with the same modifiers must not be listed twice,
 * since one press could then mean two commands.
 */
#pragma once
// Accelerator table 128: the keys of the editor and the command each sends. A virtual key (VIRTKEY set)
// names a key by its virtual-key code with the modifiers that must be down; a character key ('?', '.')
// names the character typed, whatever modifiers produced it (ALT may still be asked for).

#include <cstdint>

// The bits have the values of the Windows accelerator flags (FVIRTKEY, FSHIFT, FCONTROL, FALT) and
// are joined with |. Ctrl+Shift+S, for example, carries 0x01 | 0x08 | 0x04 = 0x0D.
constexpr uint8_t ACCEL_VIRTKEY = 0x01;
constexpr uint8_t ACCEL_SHIFT = 0x04;
constexpr uint8_t ACCEL_CONTROL = 0x08;
constexpr uint8_t ACCEL_ALT = 0x10;

// Virtual-key codes the table uses (letters and digits are their upper-case characters).
constexpr uint16_t VKEY_BACK = 0x08, VKEY_TAB = 0x09, VKEY_CAPITAL = 0x14, VKEY_ESCAPE = 0x1B, VKEY_SPACE = 0x20,
                   VKEY_PRIOR = 0x21, VKEY_NEXT = 0x22, VKEY_END = 0x23, VKEY_HOME = 0x24, VKEY_LEFT = 0x25,
                   VKEY_UP = 0x26, VKEY_RIGHT = 0x27, VKEY_DOWN = 0x28, VKEY_INSERT = 0x2D, VKEY_DELETE = 0x2E,
                   VKEY_NUMPAD0 = 0x60, VKEY_MULTIPLY = 0x6A, VKEY_ADD = 0x6B, VKEY_SUBTRACT = 0x6D,
                   VKEY_DECIMAL = 0x6E, VKEY_DIVIDE = 0x6F, VKEY_F1 = 0x70, VKEY_OEM_3 = 0xC0;

struct Accelerator {
    uint8_t flags;
    // Can be read only together with flags: 0x2E is the Delete key when ACCEL_VIRTKEY is set and
    // the character '.' when it is not, and the table has rows for both.
    uint16_t key;
    uint32_t command;
};

namespace accel_table {
// A row gives the full set of modifiers, so a lookup has to compare all of them: E alone sends
// 32894, Ctrl+E 32979, Alt+E 32978 and Ctrl+Alt+E 33001.
constexpr uint8_t V = ACCEL_VIRTKEY;
constexpr uint8_t VS = ACCEL_VIRTKEY | ACCEL_SHIFT;
constexpr uint8_t VC = ACCEL_VIRTKEY | ACCEL_CONTROL;
constexpr uint8_t VA = ACCEL_VIRTKEY | ACCEL_ALT;
constexpr uint8_t VCS = ACCEL_VIRTKEY | ACCEL_CONTROL | ACCEL_SHIFT;
constexpr uint8_t VAS = ACCEL_VIRTKEY | ACCEL_ALT | ACCEL_SHIFT;
constexpr uint8_t VCA = ACCEL_VIRTKEY | ACCEL_CONTROL | ACCEL_ALT;
constexpr uint8_t VCAS = ACCEL_VIRTKEY | ACCEL_CONTROL | ACCEL_ALT | ACCEL_SHIFT;
// A character row that needs Alt uses ACCEL_ALT by itself: '.' sends 32951, Alt with '.' sends
// 32955.
constexpr uint8_t CHAR = 0;

// n counts from 1, as the codes run on from F1: F(10) is 0x70 + 10 - 1 = 0x79.
constexpr uint16_t F(int n)
{
    return uint16_t(VKEY_F1 + n - 1);
}
// n is the digit, 0 to 9: NUM(6) is 0x66. A larger n runs into the operator keys, as NUM(10) would
// be 0x6A, VKEY_MULTIPLY.
constexpr uint16_t NUM(int n)
{
    return uint16_t(VKEY_NUMPAD0 + n);
}

// clang-format off
constexpr Accelerator TABLE[] = {
    // File
    {VC, 'N', 57600}, {VC, 'O', 57601}, {VC, 'S', 57603}, {VCS, 'S', 32772},
    // Edit
    {VC, 'Z', 57643}, {VA, VKEY_BACK, 57643}, {VC, 'Y', 57644}, {V, VKEY_SPACE, 32786}, {V, VKEY_BACK, 32787},
    {VAS, 'E', 32977}, {VA, 'E', 32978}, {VCAS, 'E', 33014}, {VCA, 'E', 33001}, {VC, 'E', 32979},
    // Tools
    {VC, 'T', 32971}, {VA, 'S', 32972}, {VS, 'T', 32987}, {V, 'R', 32819}, {V, 'S', 32851}, {V, 'V', 32857},
    {VA, 'N', 32856}, {V, 'I', 32845}, {V, 'L', 32905}, {V, 'D', 32900}, {V, 'K', 32781}, {VC, 'M', 32918},
    {VA, 'T', 32995}, {V, F(7), 32782}, {VC, F(7), 32967}, {VCS, F(7), 32969}, {VA, 'R', 33009}, {V, F(10), 32783},
    {VA, 'P', 32985},
    // Selection
    {VS, 'R', 32964}, {VC, 'R', 33012}, {VC, '1', 32826}, {VC, '2', 32827}, {V, VKEY_ESCAPE, 32792},
    {VC, '3', 32986}, {VC, '4', 33021}, {VA, '1', 32907}, {VA, '2', 32908}, {VA, '3', 32909}, {VA, '4', 32912},
    {VA, '5', 32973}, {VA, '7', 33006}, {VA, '8', 32963}, {VA, '9', 32962}, {VA, '0', 32961}, {VS, '1', 32777},
    {VS, '2', 32778}, {VS, '3', 32779}, {V, 'G', 32774}, {VC, 'G', 32775}, {VA, 'G', 32775}, {VS, 'G', 32776},
    {VS, VKEY_TAB, 32914},
    // View
    {V, VKEY_OEM_3, 32828}, {CHAR, '?', 259}, {CHAR, '>', 33013}, {VC, 'L', 33013}, {V, 'T', 32844},
    {V, 'E', 32894}, {V, 'P', 32878}, {V, F(8), 32879}, {V, F(9), 32976}, {V, 'U', 32975},
    // Movie
    {V, 'M', 32927}, {CHAR, ';', 32927}, {CHAR, '/', 32928}, {VA, VKEY_SPACE, 32928}, {CHAR, '.', 32951},
    {CHAR, ',', 32952}, {ACCEL_ALT, '.', 32955}, {ACCEL_ALT, ',', 32956},
    // Settings
    {VA, 'W', 32983},
    // Keys without a menu item
    {V, 'W', 32771}, {V, F(1), 32990}, {V, F(2), 32991}, {V, F(3), 32992}, {V, F(4), 32993}, {V, 'O', 32789},
    {VA, 'O', 32790}, {V, VKEY_CAPITAL, 32791}, {VC, 'W', 32795}, {V, F(5), 32824}, {V, F(6), 32825},
    {V, 'Q', 32846}, {V, VKEY_LEFT, 32847}, {V, VKEY_RIGHT, 32848}, {V, VKEY_UP, 32849}, {V, VKEY_DOWN, 32850},
    {CHAR, '[', 32853}, {CHAR, ']', 32852}, {VA, 'V', 32854}, {VA, 'H', 32855}, {V, 'B', 32915}, {VA, 'C', 32921},
    {VC, 'A', 32997}, {V, F(11), 33007}, {VA, F(11), 33010}, {VA, 'F', 33011}, {VC, 'Q', 33023},
    {V, F(12), 57680}, {VS, F(6), 57681}, {VC, VKEY_INSERT, 57634}, {VS, VKEY_INSERT, 57637},
    {V, 'A', 32923}, {V, 'Z', 32923}, {VS, VKEY_DELETE, 57635}, {VC, 'X', 57635}, {VA, 'M', 59412},
    // Texture keys
    {V, VKEY_INSERT, 32831}, {V, VKEY_HOME, 32832}, {V, VKEY_END, 32833}, {V, VKEY_NEXT, 32834},
    {V, VKEY_DELETE, 32835}, {V, VKEY_DECIMAL, 32835}, {V, VKEY_PRIOR, 32830},
    {V, NUM(6), 32836}, {VS, VKEY_RIGHT, 32836}, {V, NUM(4), 32837}, {VS, VKEY_LEFT, 32837},
    {V, NUM(8), 32838}, {VS, VKEY_UP, 32838}, {V, NUM(2), 32839}, {VS, VKEY_DOWN, 32839},
    {V, NUM(9), 32840}, {VC, VKEY_RIGHT, 32840}, {V, NUM(7), 32841}, {VC, VKEY_LEFT, 32841},
    {V, NUM(3), 32842}, {VC, VKEY_UP, 32842}, {V, NUM(1), 32843}, {VC, VKEY_DOWN, 32843},
    {V, VKEY_ADD, 32937}, {V, VKEY_SUBTRACT, 32934}, {V, VKEY_DIVIDE, 32932}, {V, VKEY_MULTIPLY, 32933},
    {VC, NUM(5), 32970}, {V, NUM(5), 32936},
};
// clang-format on
}  // namespace accel_table

// A reference to the array and not a pointer, so the number of rows stays in the type and a
// range-based for needs no closing row.
constexpr const auto& ACCELERATORS = accel_table::TABLE;
