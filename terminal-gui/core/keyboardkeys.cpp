#include "core/keyboardkeys.h"

#include <Qt>

const KeyboardKey keyboardKeys[keyboardKeyCount] = {
    {Qt::Key_1, {"1", "!", "1", "!"}},
    {Qt::Key_2, {"2", "@", "2", "\""}},
    {Qt::Key_3, {"3", "#", "3", "№"}},
    {Qt::Key_4, {"4", "$", "4", ";"}},
    {Qt::Key_5, {"5", "%", "5", "%"}},
    {Qt::Key_6, {"6", "^", "6", ":"}},
    {Qt::Key_7, {"7", "&&", "7", "?"}},
    {Qt::Key_8, {"8", "*", "8", "*"}},
    {Qt::Key_9, {"9", "(", "9", "("}},
    {Qt::Key_0, {"0", ")", "0", ")"}},
    {Qt::Key_Plus, {"+", "=", "+", "="}},
    {Qt::Key_Backspace, {":/images/dialer/backspace.png", nullptr, nullptr, nullptr}},
    {0, {nullptr, nullptr, nullptr, nullptr}},
    {Qt::Key_Q, {"q", "Q", "й", "Й"}},
    {Qt::Key_W, {"w", "W", "ц", "Ц"}},
    {Qt::Key_E, {"e", "E", "у", "У"}},
    {Qt::Key_R, {"r", "R", "к", "К"}},
    {Qt::Key_T, {"t", "T", "е", "Е"}},
    {Qt::Key_Y, {"y", "Y", "н", "Н"}},
    {Qt::Key_U, {"u", "U", "г", "Г"}},
    {Qt::Key_I, {"i", "I", "ш", "Ш"}},
    {Qt::Key_O, {"o", "O", "щ", "Щ"}},
    {Qt::Key_P, {"p", "P", "з", "З"}},
    {Qt::Key_Minus, {"-", "_", "-", "_"}},
    {Qt::Key_Clear, {":/images/dialer/clear.png", nullptr, nullptr, nullptr}},
    {0, {nullptr, nullptr, nullptr, nullptr}},
    {KeyboardLayoutSwitch, {":/images/dialer/language-dis.png", nullptr, nullptr, nullptr}},
    {Qt::Key_A, {"a", "A", "ф", "Ф"}},
    {Qt::Key_S, {"s", "S", "ы", "Ы"}},
    {Qt::Key_D, {"d", "D", "в", "В"}},
    {Qt::Key_F, {"f", "F", "а", "А"}},
    {Qt::Key_G, {"g", "G", "п", "П"}},
    {Qt::Key_H, {"h", "H", "р", "Р"}},
    {Qt::Key_J, {"j", "J", "о", "О"}},
    {Qt::Key_K, {"k", "K", "л", "Л"}},
    {Qt::Key_L, {"l", "L", "д", "Д"}},
    {Qt::Key_Semicolon, {";", ":", "ж", "Ж"}},
    {Qt::Key_Shift, {":/images/dialer/arrow-up-dis.png", nullptr, nullptr, nullptr}},
    {0, {nullptr, nullptr, nullptr, nullptr}},
    {Qt::Key_Z, {"z", "Z", "я", "Я"}},
    {Qt::Key_X, {"x", "X", "ч", "Ч"}},
    {Qt::Key_C, {"c", "C", "с", "С"}},
    {Qt::Key_V, {"v", "V", "м", "М"}},
    {Qt::Key_B, {"b", "B", "и", "И"}},
    {Qt::Key_N, {"n", "N", "т", "Т"}},
    {Qt::Key_M, {"m", "M", "ь", "Ь"}},
    {Qt::Key_Period, {".", ",", ".", ","}},
    {Qt::Key_Space, {":/images/dialer/spacebar.png", nullptr, nullptr, nullptr}},
    {Qt::Key_Enter, {":/images/dialer/redial.png", nullptr, nullptr, nullptr}},
};

QString keyboardKeyText(const KeyboardKey& key, bool shift, bool secondLayout)
{
    const char* text = key.texts[(shift ? 1 : 0) + (secondLayout ? 2 : 0)];
    if (!text)
        return QString();
    return QString::fromUtf8(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
}
