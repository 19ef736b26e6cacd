#pragma once

#include "callmanager/usb/vexaprotocol.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// A VEXA device for tests: a raw pseudo-terminal whose slave is linked under a device root as
// "<root>/<code>/<name>". The test speaks the frame protocol on the master side.
class VexaSimulator
{
public:
    struct Frame
    {
        quint16 type = 0;
        quint16 flags = 0;
        QByteArray payload;
        // When the test read it, and the start of the read before, which found it not yet there:
        // the device wrote it in between.
        qint64 atMs = 0;
        qint64 notBeforeMs = 0;
    };

    VexaSimulator(const QString& root, const QString& code, const QString& name)
    {
        char slaveName[128] = {};
        if (::openpty(&m_master, &m_slave, slaveName, nullptr, nullptr) != 0)
            return;
        termios raw;
        ::tcgetattr(m_slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_slave, TCSANOW, &raw);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        // A program the test starts must not inherit either end: a master kept open there
        // would keep the device plugged in after this simulator is gone.
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
        QDir().mkpath(root + '/' + code);
        m_link = root + '/' + code + '/' + name;
        m_ok = QFile::link(QString::fromLocal8Bit(slaveName), m_link);
        m_clock.start();
    }
    ~VexaSimulator()
    {
        QFile::remove(m_link);
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }

    bool isValid() const { return m_ok; }
    const QString& path() const { return m_link; }

    void send(const QByteArray& bytes) { (void)::write(m_master, bytes.constData(), size_t(bytes.size())); }
    QByteArray frame(quint16 type, const QByteArray& payload, quint16 flags = 0)
    {
        QByteArray out(payload.size() + 16, '\0');
        quint32 length = quint32(out.size());
        m_out.packFrame(type, reinterpret_cast<const quint8*>(payload.constData()), quint32(payload.size()), flags,
                        reinterpret_cast<quint8*>(out.data()), length);
        return out;
    }
    void sendFrame(quint16 type, const QByteArray& payload, quint16 flags = 0) { send(frame(type, payload, flags)); }

    // Reads what the server wrote so far. Returns the number of frames now held.
    int pump()
    {
        const qint64 start = m_clock.elapsed();
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            m_raw.append(buffer, int(n));
            m_in.pushChunk(reinterpret_cast<const quint8*>(buffer), quint32(n));
        }
        quint8 payload[2048];
        for (;;) {
            Frame f;
            quint32 length = sizeof(payload);
            if (!m_in.readFrame(f.type, payload, length, f.flags))
                break;
            f.payload = QByteArray(reinterpret_cast<char*>(payload), int(length));
            f.atMs = m_clock.elapsed();
            f.notBeforeMs = m_lastPumpMs;
            m_frames.append(f);
        }
        m_lastPumpMs = start;
        return m_frames.size();
    }
    QList<Frame> framesOfType(quint16 type)
    {
        pump();
        QList<Frame> found;
        for (const Frame& f : m_frames)
            if (f.type == type)
                found.append(f);
        return found;
    }
    int count(quint16 type) { return framesOfType(type).size(); }
    const QList<Frame>& frames() const { return m_frames; }
    const QByteArray& raw() const { return m_raw; }
    int badFrames() const { return m_in.badFrames(); }

private:
    int m_master = -1;
    int m_slave = -1;
    bool m_ok = false;
    QString m_link;
    CvexaProtocol m_out;
    CvexaProtocol m_in;
    QByteArray m_raw;
    QList<Frame> m_frames;
    QElapsedTimer m_clock;
    qint64 m_lastPumpMs = 0;
};
