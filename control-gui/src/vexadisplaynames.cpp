#include "vexadisplaynames.h"

#include "log/onepassargs.h"

#include "vexadevicehelpers.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

QHash<QString, QString>& vexaNameCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

const QStringList& audioMarkers()
{
    static const QStringList markers{QStringLiteral("~audio-hand~"), QStringLiteral("~audio-head~"),
                                     QStringLiteral("~audio-mic~"), QStringLiteral("~audio-speaker~"),
                                     QStringLiteral("~audio-rec~")};
    return markers;
}

bool hasAudioMarker(const QString& name)
{
    for (const QString& marker : audioMarkers())
        if (name.contains(marker, Qt::CaseInsensitive))
            return true;
    return false;
}

bool hasCaptureMarker(const QString& name)
{
    return name.contains(QLatin1String("~audio-hand~"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("~audio-head~"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("~audio-mic~"), Qt::CaseInsensitive);
}

QString tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

QString numbered(const QString& word, int position, bool always = false)
{
    return always || position > 0 ? OnePass(QStringLiteral("%1 #%2"), word, position) : word;
}

} // namespace

QString getVexaNameFromAudioAlias(const QString& name)
{
    static const char* const kinds[] = {"Handset", "Headset", "Table_microphone", "Speaker", "Line_interface"};
    for (int i = 0; i < audioMarkers().size(); ++i)
        if (name.contains(audioMarkers().at(i), Qt::CaseInsensitive))
            return QString::fromLatin1(kinds[i]).toLower();
    return QStringLiteral("unknown");
}

QString getVexaDisplayName(const QString& name, int position)
{
    const QString key = QStringLiteral("getVexaDisplayName") + name + QString::number(position);
    const QString cached = vexaNameCache().value(key);
    if (!cached.isEmpty())
        return cached;

    QString kind;
    int pos = -1;
    if (hasAudioMarker(name)) {
        kind = getVexaNameFromAudioAlias(name);
        pos = position < 0 ? getVexaDevicePosition(name, false) : position;
    } else {
        static const QRegularExpression suffix(QStringLiteral("(_#(\\d+))$"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = suffix.match(name);
        if (m.hasMatch()) {
            kind = name.left(m.capturedStart(1)).toLower();
            bool ok = false;
            pos = m.captured(2).toInt(&ok);
            if (!ok)
                pos = -1;
        } else {
            kind = name.toLower();
        }
    }

    QString text;
    if (kind == QLatin1String("speaker"))
        text = numbered(tr("Динамик"), pos);
    else if (kind == QLatin1String("handset"))
        text = numbered(tr("Трубка"), pos);
    else if (kind == QLatin1String("headset") && pos >= 5 && pos <= 8)
        text = numbered(tr("Гарнитурный динамик"), pos - 4, true);
    else if (kind == QLatin1String("headset"))
        text = numbered(tr("Гарнитура"), pos);
    else if (kind == QLatin1String("table_microphone") || kind == QLatin1String("microphone"))
        text = numbered(tr("Микрофон"), pos);
    else if (kind == QLatin1String("line_interface"))
        text = numbered(tr("Линия звукозаписи магнитофона"), pos);
    else if (kind == QLatin1String("ptt_pedal_interface"))
        text = numbered(tr("Педаль"), pos);
    else if (kind == QLatin1String("tangenta"))
        text = numbered(tr("Кнопочная панель"), pos);
    else if (kind == QLatin1String("encoder"))
        text = numbered(tr("Регулятор"), pos);
    else if (kind == QLatin1String("aux_control_b") || kind == QLatin1String("aux_control_c")
             || kind == QLatin1String("mhub_control_3"))
        text = numbered(tr("Мультихаб"), pos);
    else
        text = numbered(name, pos);
    vexaNameCache().insert(key, text);
    return text;
}

QString getVexaDisplayNameDb(const QString& name, int position)
{
    const QString key = QStringLiteral("getVexaDisplayNameDb") + name + QString::number(position);
    const QString cached = vexaNameCache().value(key);
    if (!cached.isEmpty())
        return cached;

    const QString internal = getVexaInternalName(name);
    QString text = getVexaDisplayName(internal, position);
    if (hasAudioMarker(internal)) {
        QString extra = internal;
        extra.remove(QStringLiteral(":AGC:"), Qt::CaseInsensitive);
        extra.remove(QRegularExpression(QStringLiteral("\\~audio-[a-z]+\\~"), QRegularExpression::CaseInsensitiveOption));
        extra.remove(QRegularExpression(QStringLiteral("_#\\d+$")));
        if (hasCaptureMarker(internal) && internal.contains(QLatin1String(":AGC:"), Qt::CaseInsensitive))
            extra += QStringLiteral(", ") + tr("АРУ");
        extra = QStringLiteral(" (") + extra + QLatin1Char(')');
        static const QRegularExpression number(QStringLiteral("\\s{1}#\\d+$"), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = number.match(text);
        if (m.hasMatch())
            text.insert(m.capturedStart(), extra);
        else
            text += extra;
        if (!number.match(text).hasMatch()) {
            const int pos = position < 0 ? getVexaDevicePosition(internal, false) : position;
            if (pos > 0)
                text = OnePass(QStringLiteral("%1 #%2"), text, pos);
        }
    }
    vexaNameCache().insert(key, text);
    return text;
}

QString getVexaIconNameDb(const QString& name)
{
    const QString key = QStringLiteral("getVexaIconNameDb") + name;
    const QString cached = vexaNameCache().value(key);
    if (!cached.isEmpty())
        return cached;
    static const QRegularExpression inner(QStringLiteral("\\((\\S*)\\)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = inner.match(name);
    const QString icon = getVexaIconName(m.hasMatch() ? m.captured(1) : name, false, QString(), QStringLiteral("images"));
    vexaNameCache().insert(key, icon);
    return icon;
}

bool isVexaTalkerDevice(const QString& name, int& position, bool prefixOnly)
{
    position = 0;
    static const char* const kinds[] = {"Headset", "Handset", "Table_microphone", "Microphone"};
    bool found = false;
    for (const char* kind : kinds) {
        const QLatin1String k(kind);
        if (prefixOnly ? name.startsWith(k, Qt::CaseInsensitive) : name.contains(k, Qt::CaseInsensitive)) {
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    const QString internal = getVexaInternalName(name);
    position = getVexaDevicePosition(internal, false);
    if (position >= 5 && position <= 8)
        return !internal.contains(QStringLiteral("%1_").arg(QLatin1String("Headset")), Qt::CaseInsensitive);
    return true;
}
