/*
 * Turns the table of device names into the icon paths and position numbers that the sub-buttons
 * paint. The select functions set their outputs afresh on each call, choose a name from the table
 * and derive icon and position from that name through the vexa device helpers. Nothing is kept
 * between calls, so a changed table, id or designer mode shows only after the selection is run
 * again. A position of -1 makes the painting code draw no number.
 */
#include "zurvsubbuttondevices.h"

#include "vexadevicehelpers.h"

namespace {

// The headspk side of a headset (positions 5 to 8) shows as its own device at the headset's position.
void mapHeadspk(QString &icon, int &position)
{
    // Position 7 with a "/headset" icon becomes position 3 with "/headspk", while positions 1 to 4
    // stay as they are. Icon and position must both be set before this runs.
    if (position >= 5 && position <= 8 && icon.contains(QLatin1String("/headset"))) {
        position -= 4;
        icon.replace(QLatin1String("/headset"), QLatin1String("/headspk"));
    }
}

} // namespace

namespace ZURV {

QString noDeviceIcon()
{
    return QStringLiteral(":/icons/vexa/nodevice.png");
}

bool sideDevice(const QMap<int, QString> &table, int id, bool receiveSide, QString &name, QString &colour)
{
    const int widgetKey = receiveSide ? -3 : -4;
    const int commonKey = receiveSide ? -1 : -2;
    colour.clear();
    // The widget's own entry is taken before the absent check, so it comes back without a colour.
    if (table.contains(widgetKey)) {
        name = table.value(widgetKey);
        return true;
    }
    if (!table.contains(commonKey))
        return false;
    // Only real ids have an absent form; AbsentDeviceKeyBase - (-1) would not fit an int.
    if (id >= 0 && table.contains(AbsentDeviceKeyBase - id)) {
        // For id 5 the key looked up is 2147483642.
        name = table.value(AbsentDeviceKeyBase - id);
        colour = QStringLiteral("red");
    } else {
        name = table.value(commonKey);
    }
    return true;
}

void selectOwnDevice(const QMap<int, QString> &table, int id, bool receiveSide, bool designerMode, QString &icon,
                     int &position)
{
    position = -1;
    QString name;
    QString colour;
    // -1 is both the unset id and the key of the common receive device; without the first test an
    // unset id would match that entry ahead of the widget key.
    if (id != -1 && table.contains(id)) {
        name = table.value(id);
        icon = getVexaIconNameForButton(name, QString());
        position = getVexaDevicePosition(name, true);
    } else if (designerMode) {
        icon.clear();
    } else if (sideDevice(table, id, receiveSide, name, colour)) {
        icon = getVexaIconNameForButton(name, colour);
        position = getVexaDevicePosition(name, true);
    } else {
        icon = noDeviceIcon();
    }
    mapHeadspk(icon, position);
}

void selectMuxedDevice(const QMap<unsigned int, QString> &devices, int &id, QString &name, QString &icon,
                       int &position)
{
    id = -1;
    position = -1;
    name.clear();
    icon.clear();
    // QMap iterates by ascending key, so the lowest qualifying id wins: with 2 "Line A" and 6
    // "Phone" the result is 6. When none qualifies, the outputs stay at -1 and empty.
    for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
        const QString &candidate = it.value();
        if (candidate.isEmpty() || candidate.contains(QLatin1String("line"), Qt::CaseInsensitive))
            continue;
        id = int(it.key());
        name = candidate;
        icon = getVexaIconNameForButton(candidate, QStringLiteral("white"));
        position = getVexaDevicePosition(candidate, true);
        break;
    }
    mapHeadspk(icon, position);
}

void selectPttDevice(const QMap<int, QString> &table, int id, bool designerMode, QString &icon, int &position,
                     QString &muxedIcon, int &muxedPosition)
{
    position = -1;
    muxedPosition = -1;
    icon.clear();
    muxedIcon.clear();
    auto fromName = [&](const QString &name) {
        icon = getVexaIconNameForButton(name, QString());
        position = getVexaDevicePosition(name, true);
        muxedIcon = getVexaIconNameForButton(name, QStringLiteral("white"));
        muxedPosition = position;
    };
    if (id != -1 && table.contains(id)) {
        fromName(table.value(id));
    } else if (!designerMode) {
        const QString ptt = table.value(-5);
        // A missing key reads as an empty string, so it is treated like an empty entry. "*" sets
        // icons without a position, and "-" leaves both icons cleared.
        if (ptt.isEmpty()) {
            icon = noDeviceIcon();
            muxedIcon = noDeviceIcon();
        } else if (ptt == QLatin1String("*")) {
            icon = QStringLiteral(":/icons/vexa/multiptt.png");
            muxedIcon = QStringLiteral(":/icons/vexa/multiptt-white.png");
        } else if (ptt != QLatin1String("-")) {
            fromName(ptt);
        }
    }
}

void selectExtraDevice(const QMap<int, QString> &table, bool designerMode, SubButtonExtraDevice &record,
                       bool listener)
{
    record.position = -1;
    record.muxedPosition = -1;
    record.icon.clear();
    record.muxedIcon.clear();
    QString name;
    QString colour;
    if (record.id != -1 && table.contains(record.id)) {
        name = table.value(record.id);
    } else if (designerMode) {
        return;
    } else if (!sideDevice(table, record.id, listener, name, colour)) {
        // The multiplexed icon stays empty here, which makes paintDeviceIcons() use this icon in
        // the multiplexed state too.
        record.icon = noDeviceIcon();
        return;
    }
    record.icon = getVexaIconNameForButton(name, colour);
    record.position = getVexaDevicePosition(name, true);
    record.muxedIcon = getVexaIconNameForButton(name, QStringLiteral("white"));
    record.muxedPosition = record.position;
}

bool clearNoDeviceIcons(std::initializer_list<QString *> icons)
{
    bool cleared = false;
    for (QString *icon : icons) {
        // The loop goes on after a match so that each listed icon is checked; the pointers must
        // not be null.
        if (*icon == noDeviceIcon()) {
            icon->clear();
            cleared = true;
        }
    }
    return cleared;
}

} // namespace ZURV
