#include "protocols/p1/p1buildversion.h"

#include <QFile>

// The resources live in the static library: without this call the linker may drop them.
static void InitVersionResource()
{
    Q_INIT_RESOURCE(zediversion);
}

namespace {

bool ReadResource(const QString& path, QString& text)
{
    InitVersionResource();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll()).trimmed();
    return true;
}

QString AfterName(QString text, const QString& name)
{
    const int at = text.indexOf(name);
    if (at >= 0)
        text = text.mid(at + name.size());
    return text.trimmed();
}

} // namespace

namespace P1Protocol {

bool ParseVersionText(const QString& resource, quint8& major, quint8& minor, quint8& patch)
{
    QString text = resource.trimmed();
    const int quote = text.indexOf(QLatin1Char('"'));
    text = text.mid(quote + 1);
    const int end = text.indexOf(QLatin1String("\\000\""));
    if (end >= 0)
        text.remove(end, 5);

    const int dot1 = text.indexOf(QLatin1Char('.'));
    if (dot1 <= 0)
        return false;
    const int dot2 = text.indexOf(QLatin1Char('.'), dot1 + 1);
    if (dot2 <= 0)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    const uint a = text.left(dot1).toUInt(&ok1);
    const uint b = text.mid(dot1 + 1, dot2 - dot1 - 1).toUInt(&ok2);
    const uint c = text.mid(dot2 + 1).toUInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return false;
    major = quint8(a);
    minor = quint8(b);
    patch = quint8(c);
    return true;
}

bool ParseBuildText(const QString& resource, quint16& build)
{
    bool ok = false;
    const ushort value = AfterName(resource.trimmed(), QStringLiteral("SYSTEMVER_BLD")).toUShort(&ok);
    if (ok)
        build = value;
    return ok;
}

bool ParseStatusText(const QString& resource, quint8& status)
{
    bool ok = false;
    const uint value = AfterName(resource.trimmed(), QStringLiteral("SYSTEMVER_STATUS")).toUInt(&ok);
    if (!ok || value > 0xFF)
        return false;
    status = quint8(value);
    return true;
}

} // namespace P1Protocol

bool ReadBuildVersion(quint8& major, quint8& minor, quint8& patch, quint16& build, quint8& debug,
                      quint8& is64bit, quint8& status)
{
    QString text;
    if (!ReadResource(QStringLiteral(":/version/buildver-str.rc"), text)
        || !P1Protocol::ParseVersionText(text, major, minor, patch))
        return false;
    debug = 0;
    is64bit = 1;
    if (!ReadResource(QStringLiteral(":/version/buildver-bld.rc"), text))
        return false;
    // A build that is not a number fails the reading; the status is still read for callers
    // that use the fields whatever the result.
    const bool buildRead = P1Protocol::ParseBuildText(text, build);
    if (!ReadResource(QStringLiteral(":/version/buildver-status.rc"), text))
        return false;
    return P1Protocol::ParseStatusText(text, status) && buildRead;
}

bool ReadBuildVersion(P1Protocol::P1CMDGuiVersion& version)
{
    return ReadBuildVersion(version.major, version.minor, version.patch, version.build, version.debug,
                            version.is64bit, version.status);
}

QString FormatVersionText(quint8 major, quint8 minor, quint8 patch, quint16 build, quint8 status, bool is64bit,
                          bool debug)
{
    static const char* const words[] = {"release", "beta", "alpha", "test"};
    QString word = QLatin1String(words[status & 3]);
    if (status > 7)
        word += QString::number(status >> 3);
    QString suffix = QStringLiteral(" (") + word + QLatin1Char(')');
    if (!is64bit)
        suffix += QStringLiteral(" x86");
    if (debug)
        suffix += QStringLiteral(" debug");
    return QStringLiteral("%1.%2.%3.%4%5").arg(major).arg(minor).arg(patch).arg(build).arg(suffix);
}
