/*
 * Stores the broadcasts in an INI file and works out the values that playback needs: gain,
 * progress text and the next playlist entry. Reading and writing depend on the same numbering,
 * groups B1, B2 and so on without a gap, and on the same comma between the two addresses. The
 * calculations keep no state, so their results depend only on their arguments.
 */
#include "broadcaststore.h"

#include "log/onepassargs.h"

#include "textformat.h"

#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace {

QString infoPath(const QString& storageDir)
{
    return storageDir + QStringLiteral("/broadcasts.info");
}

const QRegularExpression& broadcastGroup()
{
    // Anchored at both ends: "B12" matches, while "B1x" or "Backup" does not and is left alone by
    // writeBroadcasts. The expression is built once.
    static const QRegularExpression re(QStringLiteral("^B\\d+$"));
    return re;
}

} // namespace

float broadcastGain(int volume)
{
    // Positions 0 to 100 map to -8.0 to +4.0. The cast cuts toward zero, so 50 gives -2.0, and
    // both 66 (-0.08) and 67 (0.04) give 0.0.
    const int tenths = int(((volume * 12.0) / 100.0 - 8.0) * 10.0);
    return float(tenths) / 10.0f;
}

QString broadcastGainText(float gain)
{
    return gain >= 0 ? QStringLiteral("+%1").arg(double(gain), 0, 'f', 1) : QString::number(double(gain), 'f', 1);
}

QString broadcastProgressFormat(qint64 value, qint64 length)
{
    // Also covers a length of 0.
    if (value >= length)
        return QString();
    const auto text = [](qint64 ms) { return formatDuration(ms, false, true, false, true, false); };
    // The length is padded: the percentage stays in one place while the played time grows.
    return QStringLiteral("%1 / %2  %p%").arg(text(value)).arg(text(length), -10);
}

BroadcastAdvance nextBroadcastEntry(int active, int repeat, int count)
{
    BroadcastAdvance advance;
    // With no active entry the defaults apply: open entry 0 and do not stop.
    if (active < 0)
        return advance;
    if (repeat == -1) {
        advance.entry = active;
        advance.stop = true;
        advance.keep = true;
        return advance;
    }
    // With count 3, active 0 gives 1. Active 2 gives 0 in endless mode, and -1 with a stop when
    // the playlist plays once.
    advance.entry = active + 1;
    if (advance.entry >= count) {
        if (repeat == 1) {
            advance.entry = -1;
            advance.stop = true;
        } else {
            advance.entry = 0;
        }
    }
    return advance;
}

bool isValidBroadcastAddress(const QString& address)
{
    return !address.contains(QLatin1Char(','));
}

QList<BroadcastSettings> readBroadcasts(const QString& storageDir)
{
    QSettings info(infoPath(storageDir), QSettings::IniFormat);
    info.setIniCodec("UTF-8");
    QList<BroadcastSettings> list;
    // B1, B2, ... up to the first without a playlist; groups after a gap are not read.
    for (int n = 1; info.contains(QStringLiteral("B%1/Playlist").arg(n)); ++n) {
        const QString group = QStringLiteral("B%1").arg(n);
        info.beginGroup(group);
        BroadcastSettings b;
        b.title = info.value(QStringLiteral("Title")).toString();
        // Read as one text: a value with a comma would otherwise come back as a list.
        const QString addresses = info.value(QStringLiteral("AddressList")).toStringList().join(QLatin1Char(','));
        b.caller = addresses.section(QLatin1Char(','), 0, 0);
        b.called = addresses.section(QLatin1Char(','), 1, 1);
        b.playlist = info.value(QStringLiteral("Playlist")).toString();
        b.repeat = info.value(QStringLiteral("Repeat"), 0).toInt();
        // The -1 marks a volume that was never stored; writeBroadcasts leaves the key out again
        // for it.
        b.volume = info.contains(QStringLiteral("Volume")) ? info.value(QStringLiteral("Volume")).toInt() : -1;
        // Must close the group before the loop tests the next "Bn/Playlist", which would otherwise
        // be looked up inside this one.
        info.endGroup();
        list << b;
    }
    return list;
}

bool writeBroadcasts(const QString& storageDir, const QList<BroadcastSettings>& broadcasts)
{
    QSettings info(infoPath(storageDir), QSettings::IniFormat);
    info.setIniCodec("UTF-8");
    // The old groups go first: after a change from 3 broadcasts to 2, a remaining B3 would be read
    // back as a third.
    for (const QString& group : info.childGroups().filter(broadcastGroup()))
        info.remove(group);
    for (int i = 0; i < broadcasts.size(); ++i) {
        const BroadcastSettings& b = broadcasts.at(i);
        info.beginGroup(QStringLiteral("B%1").arg(i + 1));
        info.setValue(QStringLiteral("Title"), b.title);
        info.setValue(QStringLiteral("AddressList"), b.caller + QLatin1Char(',') + b.called);
        info.setValue(QStringLiteral("Playlist"), b.playlist);
        info.setValue(QStringLiteral("Repeat"), b.repeat);
        if (b.volume >= 0)
            info.setValue(QStringLiteral("Volume"), b.volume);
        info.endGroup();
    }
    // Writes the file now, so that the status tested next includes write errors.
    info.sync();
    return info.status() == QSettings::NoError;
}
