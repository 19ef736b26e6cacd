/*
 * Turns device names into positions, kinds and icon paths by matching text. A displayed name is
 * first reduced to its internal name, whose "_#N" ending gives the position; kind words and
 * sound-card markers are searched as substrings. Name and icon lookups share one cache, filled on
 * first use. Headsets are the special case throughout: positions 5 to 8 mean their speaker side,
 * which has its own icon and does not count as a PTT device.
 */
#include "vexadevicehelpers.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The GUIs build from this same list, so that an encoder and an aux control unit C show their
// own pictures on the device keys too, not the unknown one: every deliverable knows all twelve kinds.
const QStringList &deviceKindWords()
{
    static const QStringList words = {
        QStringLiteral("Headset"),        QStringLiteral("Handset"),
        QStringLiteral("Table_microphone"), QStringLiteral("Microphone"),
        QStringLiteral("Speaker"),        QStringLiteral("PTT_pedal_interface"),
        QStringLiteral("Tangenta"),       QStringLiteral("Aux_Control_B"),
        QStringLiteral("MHub_Control_3"), QStringLiteral("Line_interface"),
        QStringLiteral("Encoder"),        QStringLiteral("Aux_Control_C")};
    return words;
}

// In the order they are tested.
const QStringList &pttKindWords()
{
    // "Microphone" and "Speaker" are left out on purpose of the test: a plain "Microphone_#2"
    // matches nothing here, while "Table_microphone_#2" does.
    static const QStringList words = {
        QStringLiteral("Headset"),  QStringLiteral("Handset"),       QStringLiteral("Table_microphone"),
        QStringLiteral("PTT_pedal_interface"), QStringLiteral("Tangenta"), QStringLiteral("Aux_Control_B"),
        QStringLiteral("MHub_Control_3")};
    return words;
}

// Sound-card markers and the device kind each stands for; the first one found decides.
struct AudioMarker {
    // The marker is matched with case, while the kind is written in lower case because it directly
    // becomes the base of an icon file name.
    const char *marker;
    const char *kind;
};
const AudioMarker audioMarkers[] = {{"~audio-hand~", "handset"},
                                    {"~audio-head~", "headset"},
                                    {"~audio-mic~", "table_microphone"},
                                    {"~audio-speaker~", "speaker"},
                                    {"~audio-rec~", "line_interface"}};

// Shared by getVexaInternalName and getVexaIconName; used on the GUI thread only.
QHash<QString, QString> &nameCache()
{
    // Entries stay until the program ends, including icon results that depended on
    // QFile::exists(). Icon resources therefore have to be registered before a name is first
    // looked up.
    static QHash<QString, QString> cache;
    return cache;
}

// A missing key gives an empty string, which callers treat as a miss. An empty result is thus
// worked out again on each call.
QString cached(const QString &key)
{
    return nameCache().value(key);
}

const QRegularExpression &positionExpression()
{
    static const QRegularExpression re(QStringLiteral("_#(\\d+)$"));
    return re;
}

// The underscore is part of the match, so "Headset" alone does not count, but "Headset_#6" does.
bool containsHeadsetPrefix(const QString &name, Qt::CaseSensitivity cs = Qt::CaseInsensitive)
{
    return name.contains(QLatin1String("Headset_"), cs);
}

} // namespace

// The suffix must end the string, so a displayed name such as "Left (Headset_#6)" gives 1; pass
// the internal name. "Headset_#6" gives 6, or 2 with mapHeadset, while "Handset_#6" gives 6 either
// way. Zero and numbers too large for an int fall back to 1.
int getVexaDevicePosition(const QString &name, bool mapHeadset)
{
    const QRegularExpressionMatch match = positionExpression().match(name);
    if (!match.hasMatch())
        return 1;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok, 10);
    if (!ok || value < 1)
        return 1;
    if (mapHeadset && value >= 5 && value <= 8 && containsHeadsetPrefix(name))
        return value - 4;
    return value;
}

QString getVexaInternalName(const QString &name)
{
    // The function name in front keeps these keys apart from those of getVexaIconName() in the
    // shared cache.
    const QString key = QStringLiteral("getVexaInternalName") + name;
    const QString hit = cached(key);
    if (!hit.isEmpty())
        return hit;
    // "Left (Headset_#6)" yields "Headset_#6". The bracketed part may hold only the listed
    // characters; with any other, such as a dot or a Cyrillic letter, there is no match and the
    // whole name is returned.
    static const QRegularExpression re(QStringLiteral("\\s{1}\\(([a-zA-Z0-9~\\-:=\\s#_]+)\\)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = re.match(name);
    const QString result = match.hasMatch() ? match.captured(1) : name;
    nameCache().insert(key, result);
    return result;
}

bool isVexaHeadsetSpeakerName(const QString &name, Qt::CaseSensitivity cs)
{
    const QString internal = getVexaInternalName(name);
    // The position is read unmapped, because mapping would turn 5 to 8 into 1 to 4 and the range
    // test below could not succeed.
    const int position = getVexaDevicePosition(internal, false);
    return position >= 5 && position <= 8 && containsHeadsetPrefix(internal, cs);
}

// The kind is sought in the name as given, the position in its internal name. "Left (Handset_#2)"
// is therefore found with fromStart false, giving position 2, but not with fromStart true.
bool isVexaPttDevice(const QString &name, int &position, bool fromStart)
{
    position = 0;
    for (const QString &kind : pttKindWords()) {
        const bool hit = fromStart ? name.startsWith(kind, Qt::CaseInsensitive)
                                   : name.contains(kind, Qt::CaseInsensitive);
        if (!hit)
            continue;
        position = getVexaDevicePosition(getVexaInternalName(name), false);
        return !isVexaHeadsetSpeakerName(name);
    }
    return false;
}

bool isVexaDevice(const QString &name)
{
    for (const QString &kind : deviceKindWords()) {
        if (name.contains(kind, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Works in narrowing steps: strip the number, let a marker or an unknown kind replace the base,
// switch to the speaker picture, then check that the resource exists. "Headset_#6" becomes
// "headset" with number 6, then "headspk".
QString getVexaIconName(const QString &name, bool nameOnly, const QString &suffix, const QString &theme)
{
    // All four arguments affect the result, so all of them go into the key.
    const QString key = QStringLiteral("getVexaIconName") + name + QLatin1Char('|')
                        + (nameOnly ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('|') + suffix
                        + QLatin1Char('|') + theme;
    const QString hit = cached(key);
    if (!hit.isEmpty())
        return hit;

    static const QRegularExpression suffixExpression(QStringLiteral("(_#(\\d+))$"),
                                                     QRegularExpression::CaseInsensitiveOption);
    // Icon files are looked up by lower-case names.
    QString base = name.toLower();
    int number = -1;
    const QRegularExpressionMatch match = suffixExpression.match(name);
    if (match.hasMatch()) {
        base = base.left(match.capturedStart(1));
        bool ok = false;
        // A number that overflows becomes -1, which keeps it out of the range test below; the
        // suffix is removed from the base all the same.
        number = match.captured(2).toInt(&ok, 10);
        if (!ok)
            number = -1;
    }

    const char *markerKind = nullptr;
    for (const AudioMarker &m : audioMarkers) {
        if (name.contains(QLatin1String(m.marker))) {
            markerKind = m.kind;
            break;
        }
    }
    // A marker overrides whatever the name says. A name that is only a suffix, such as "_#3",
    // leaves an empty base and ends up as "unknown".
    if (base.isEmpty() || markerKind || !isVexaDevice(name))
        base = markerKind ? QString::fromLatin1(markerKind) : QStringLiteral("unknown");

    // Must follow the marker step, so that a marked sound card at positions 5 to 8 also gets the
    // speaker picture.
    if (number >= 5 && number <= 8 && base == QLatin1String("headset"))
        base = QStringLiteral("headspk");
    // The picture without suffix has to exist even when only the name is wanted.
    if (!QFile::exists(QStringLiteral(":/%2/vexa/%1.png").arg(base, theme)))
        base = QStringLiteral("unknown");

    QString result = base;
    if (!nameOnly) {
        result = QStringLiteral(":/%3/vexa/%1%2.png").arg(base, suffix, theme);
        // A missing suffixed variant falls back to the plain unknown picture, not to the device's
        // unsuffixed one.
        if (!QFile::exists(result))
            result = QStringLiteral(":/%1/vexa/unknown.png").arg(theme);
    }
    nameCache().insert(key, result);
    return result;
}

namespace ZURV {

QString getVexaIconNameForButton(const QString &name, const QString &colour)
{
    // Existence is checked for the uncoloured picture in the "icons" theme. A name of no known
    // kind with colour "red" gives ":/icons/vexa/unknown-red.png".
    const QString base = getVexaIconName(name, true, QString(), QStringLiteral("icons"));
    const QString suffix = colour.isEmpty() ? QString() : QStringLiteral("-%1").arg(colour);
    return QStringLiteral(":/icons/vexa/%1%2.png").arg(base, suffix);
}

int pttDeviceIdFromList(const QStringList &list)
{
    if (list.isEmpty())
        return -1;
    // Only the number of entries counts: {"3", "3"} also gives MultiplePttDevicesId.
    if (list.size() > 1)
        return MultiplePttDevicesId;
    bool ok = false;
    const int id = list.first().trimmed().toInt(&ok, 10);
    // An entry that is no number names no device, rather than device 0.
    return ok ? id : -1;
}

} // namespace ZURV
