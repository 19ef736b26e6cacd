/*
 * Holds what the parts of the terminal share: the button colour ranking, the on-screen keyboard,
 * and the configuration paths and other process-wide values. The colour and keyboard tables are
 * built during static initialisation, before main runs. The path variables start out empty and are
 * set together by fillGlobalPaths, whose arguments have the form that configDirectoryPath and
 * programBaseName return.
 */
#include "core/terminalshared.h"

#include <QCoreApplication>
#include <QFileInfo>

// The order is the ranking, so moving an entry changes the result of buttonColorRank.
const QList<QColor> buttonColorPriority = {
    QColor(32, 32, 0), QColor(0, 255, 0), QColor(159, 47, 0), QColor(0, 32, 0),
    QColor(0, 0, 64), QColor(32, 0, 0), QColor(5, 5, 5), QColor(0, 0, 0),
};

int buttonColorRank(const QColor& color)
{
    const int index = buttonColorPriority.indexOf(color);
    // A colour not in the list ranks behind all the listed ones: QColor(0, 255, 0) gives 1,
    // QColor(0, 0, 0) gives 7 and an unlisted colour 8.
    return index < 0 ? buttonColorPriority.size() : index;
}

namespace {

ScreenKeyDef key(int code, const char* text, const char* shifted, const QString& alt, const QString& altShifted)
{
    return {code, QString::fromUtf8(text), QString::fromUtf8(shifted), alt, altShifted};
}

// A letter key: Latin and Cyrillic, each with its capital.
ScreenKeyDef letter(int code, char latin, const QString& cyrillic)
{
    const QString l = QString(QLatin1Char(latin));
    return {code, l, l.toUpper(), cyrillic, cyrillic.toUpper()};
}

// The text field carries the path of an icon here, and the other three texts stay empty.
ScreenKeyDef special(int code, const char* icon)
{
    return {code, QString::fromLatin1(icon), QString(), QString(), QString()};
}

// Code 0 marks the end of a keyboard row. It is defined above screenKeyboardLayout because objects
// in one source file are initialised from top to bottom, and the layout copies it.
const ScreenKeyDef rowEnd{0, QString(), QString(), QString(), QString()};

QList<ScreenKeyDef> buildKeyboardLayout()
{
    // Keys without a Cyrillic letter repeat their texts in the second language, so digits stay the
    // same when the language is switched.
    const auto same = [](int code, const char* text, const char* shifted) {
        return key(code, text, shifted, QString::fromUtf8(text), QString::fromUtf8(shifted));
    };
    const auto cyr = [](const char* s) { return QString::fromUtf8(s); };
    // Keys are listed row by row from left to right. The row end stands between rows only, so the
    // last row finishes with the list itself. "&&" is Qt's way of writing one visible "&" in a
    // button text, where a single one would mark a shortcut.
    return {
        same(Qt::Key_1, "1", "!"), same(Qt::Key_2, "2", "@"), same(Qt::Key_3, "3", "#"),
        same(Qt::Key_4, "4", "$"), same(Qt::Key_5, "5", "%"), same(Qt::Key_6, "6", "^"),
        same(Qt::Key_7, "7", "&&"), same(Qt::Key_8, "8", "*"), same(Qt::Key_9, "9", "("),
        same(Qt::Key_0, "0", ")"), key(Qt::Key_Plus, "+", "=", cyr("ю"), cyr("Ю")),
        special(Qt::Key_Backspace, ":/images/dialer/backspace.png"), rowEnd,

        letter(Qt::Key_Q, 'q', cyr("й")), letter(Qt::Key_W, 'w', cyr("ц")), letter(Qt::Key_E, 'e', cyr("у")),
        letter(Qt::Key_R, 'r', cyr("к")), letter(Qt::Key_T, 't', cyr("е")), letter(Qt::Key_Y, 'y', cyr("н")),
        letter(Qt::Key_U, 'u', cyr("г")), letter(Qt::Key_I, 'i', cyr("ш")), letter(Qt::Key_O, 'o', cyr("щ")),
        letter(Qt::Key_P, 'p', cyr("з")), key(Qt::Key_Minus, "-", "_", cyr("х"), cyr("Х")),
        special(Qt::Key_Clear, ":/images/dialer/clear.png"), rowEnd,

        special(164, ":/images/dialer/language-dis.png"),
        letter(Qt::Key_A, 'a', cyr("ф")), letter(Qt::Key_S, 's', cyr("ы")), letter(Qt::Key_D, 'd', cyr("в")),
        letter(Qt::Key_F, 'f', cyr("а")), letter(Qt::Key_G, 'g', cyr("п")), letter(Qt::Key_H, 'h', cyr("р")),
        letter(Qt::Key_J, 'j', cyr("о")), letter(Qt::Key_K, 'k', cyr("л")), letter(Qt::Key_L, 'l', cyr("д")),
        key(Qt::Key_Semicolon, ";", ":", cyr("ж"), cyr("Ж")),
        special(Qt::Key_Shift, ":/images/dialer/arrow-up-dis.png"), rowEnd,

        letter(Qt::Key_Z, 'z', cyr("я")), letter(Qt::Key_X, 'x', cyr("ч")), letter(Qt::Key_C, 'c', cyr("с")),
        letter(Qt::Key_V, 'v', cyr("м")), letter(Qt::Key_B, 'b', cyr("и")), letter(Qt::Key_N, 'n', cyr("т")),
        letter(Qt::Key_M, 'm', cyr("ь")), key(Qt::Key_Period, ".", ",", cyr("б"), cyr("Б")),
        special(Qt::Key_Space, ":/images/dialer/spacebar.png"),
        special(Qt::Key_Enter, ":/images/dialer/redial.png"),
    };
}

} // namespace

const QList<ScreenKeyDef> screenKeyboardLayout = buildKeyboardLayout();

QMap<QString, QString> displayNameCache;

QString settingsFilePath;
QString uiConfigFilePath;
QString radioStateFilePath;
QString generatorStateFilePath;
QString referStateFilePath;
QString selcalHistoryFilePath;
QString callHistoryFilePath;
QString dialHistoryFilePath;

QString applicationTitle;
QLocale applicationLocale;
IdleDetector* idleDetector = nullptr;

QString programBaseName()
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Everything from the first dot on is cut, not just the last suffix: "gui.exe" and
    // "gui.test.exe" both give "gui".
    return name.section(QLatin1Char('.'), 0, 0);
}

QString configDirectoryPath()
{
    // The application object has to exist before this is called, as Qt takes the folder from it.
    // The closing slash matters, because fillGlobalPaths appends file names directly.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config/");
}

void fillGlobalPaths(const QString& configDirectory, const QString& baseName)
{
    // Only the settings file is named after the program: "/opt/app/config/" and "gui" give
    // "/opt/app/config/gui.conf". The other names are fixed, so differently named programs using
    // the same folder share those files.
    settingsFilePath = configDirectory + baseName + QStringLiteral(".conf");
    uiConfigFilePath = configDirectory + QStringLiteral("terminalgui.ui");
    radioStateFilePath = configDirectory + QStringLiteral("radiostate.conf");
    generatorStateFilePath = configDirectory + QStringLiteral("genstate.conf");
    referStateFilePath = configDirectory + QStringLiteral("referstate.conf");
    selcalHistoryFilePath = configDirectory + QStringLiteral("selcalhistory.conf");
    callHistoryFilePath = configDirectory + QStringLiteral("callhistory.conf");
    dialHistoryFilePath = configDirectory + QStringLiteral("dialhistory.conf");
}
