#include "devicewebpage.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QSslCertificate>
#include <QWebEngineCertificateError>

DeviceWebPage::DeviceWebPage(QObject* parent)
    : QWebEnginePage(parent)
{
}

bool DeviceWebPage::sameHost(const QUrl& url, const QString& addressText)
{
    const QString device = QUrl(QStringLiteral("http://") + addressText.trimmed()).host();
    const QString host = url.host();
    if (device.isEmpty() || host.isEmpty())
        return false;
    const QHostAddress a(device);
    const QHostAddress b(host);
    if (!a.isNull() && !b.isNull())
        return a.isEqual(b);
    return device.compare(host, Qt::CaseInsensitive) == 0;
}

bool DeviceWebPage::isDeviceUrl(const QUrl& url) const
{
    return m_address && sameHost(url, m_address());
}

QString DeviceWebPage::jsString(const QString& text)
{
    QString out = QStringLiteral("'");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' || u == '.'
            || u == ',' || u == ':' || u == '-' || u == '_' || u == '(' || u == ')' || u > 0x7f) {
            if (u == 0x2028 || u == 0x2029)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        } else {
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        }
    }
    out += QLatin1Char('\'');
    return out;
}

bool DeviceWebPage::certificateError(const QWebEngineCertificateError& error)
{
    const QList<QSslCertificate> chain = error.certificateChain();
    const QByteArray fingerprint =
        chain.isEmpty() ? QByteArray("-") : chain.first().digest(QCryptographicHash::Sha256).toHex(':');
    const bool own = isDeviceUrl(error.url()) && error.isOverridable();
    qWarning("%s: certificate error '%s' for %s, SHA-256 %s: %s", "certificateError",
             error.errorDescription().toLocal8Bit().constData(), qPrintable(error.url().host()),
             fingerprint.constData(), own ? "accepted for the device" : "refused");
    return own;
}
