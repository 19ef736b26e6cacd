#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

// The fake device web server (webdevice/fakewebdevice.py) on 127.0.0.1 and 127.0.0.2, with the
// requests it logged.
class FakeWebDevice
{
public:
    FakeWebDevice() = default;
    ~FakeWebDevice();

    // Starts the server; false (with the reason) when python3 is missing or it does not come up.
    bool start(const QStringList& arguments, QString* reason);
    int port() const { return m_port; }
    int secondPort() const { return m_secondPort; }

    // Every request logged so far: server ("a" or "b"), method, path, user, password, form.
    QList<QJsonObject> requests();

private:
    QProcess m_process;
    QByteArray m_buffer;
    QList<QJsonObject> m_requests;
    int m_port = 0;
    int m_secondPort = 0;
};
