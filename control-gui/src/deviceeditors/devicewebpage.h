#pragma once

#include <QWebEnginePage>

#include <functional>

// The page of the editors' device web views. It knows the device's address so that it trusts
// nothing of other hosts: a certificate error is overridden only for the device itself.
class DeviceWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit DeviceWebPage(QObject* parent = nullptr);

    // The address field's text as typed ("10.0.0.7", perhaps with a port).
    void setAddressSource(std::function<QString()> source) { m_address = std::move(source); }
    // True when the URL's host is the device's own.
    bool isDeviceUrl(const QUrl& url) const;
    static bool sameHost(const QUrl& url, const QString& addressText);

    // A single-quoted JavaScript string literal that no character of the text can end.
    static QString jsString(const QString& text);

protected:
    bool certificateError(const QWebEngineCertificateError& error) override;

private:
    std::function<QString()> m_address;
};
