#pragma once

#include <QString>

// One key of the on-screen keyboard: the texts with neither Shift nor the second layout, with
// Shift, on the second layout, with both. Function keys hold only their icon path; code 0 ends a row.
struct KeyboardKey
{
    int key;
    const char* texts[4];
};

// The layout-switch key's code.
constexpr int KeyboardLayoutSwitch = 164;
constexpr int keyboardKeyCount = 49;
extern const KeyboardKey keyboardKeys[keyboardKeyCount];

// The key's text for the states, "&&" standing for "&"; a null string for the function keys.
QString keyboardKeyText(const KeyboardKey& key, bool shift, bool secondLayout);
