#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <functional>
#include <memory>

// An ED-137 voice recorder in tests: a TCP server on 127.0.0.1 that reads RTSP requests and
// interleaved frames by hand (apart from the program's own parser) and answers them from a
// script. Unscripted requests get 200 with their CSeq; SETUP gets a session and the
// transport set in `setupTransport`.
class RecorderSimulator : public QObject
{
public:
    struct Request
    {
        QString method;
        QString uri;
        QMap<QString, QString> headers; // names in lower case
        QByteArray body;
        QByteArray raw;
        qint64 atMs = 0;
        QString Header(const QString& name) const { return headers.value(name.toLower()); }
    };
    struct Frame
    {
        char form = '$';
        int channel = 0;
        QByteArray payload;
    };
    // Answer to one request: status code and extra header lines ("Name: value").
    struct Answer
    {
        Answer(int c = 200, const QStringList& h = {}, bool s = false, const QByteArray& b = {})
            : code(c), headers(h), silent(s), before(b)
        {
        }
        int code = 200;
        QStringList headers;
        bool silent = false; // no answer at all
        QByteArray before;   // written just before the answer (an interleaved frame, say)
    };

    RecorderSimulator()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                socket.reset(s);
                buffer.clear();
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this] { Read(); });
            }
        });
        clock.start();
    }

    quint16 Port() const { return server.serverPort(); }
    bool Connected() const { return socket && socket->state() == QAbstractSocket::ConnectedState; }

    // Writes raw bytes to the client (the recorder's own requests, half messages).
    void Write(const QByteArray& bytes)
    {
        if (socket) {
            socket->write(bytes);
            socket->flush();
        }
    }
    void Drop()
    {
        if (socket) {
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(1000);
        }
        socket.reset();
    }

    QList<Request> Requests(const QString& method = QString()) const
    {
        QList<Request> out;
        for (const Request& r : requests) {
            if (method.isEmpty() || r.method == method)
                out.append(r);
        }
        return out;
    }

    // Runs the event loop until the predicate holds or the time is up.
    static bool Wait(const std::function<bool()>& pred, int timeoutMs = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (!pred()) {
            if (t.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    bool WaitFor(const QString& method, int count = 1, int timeoutMs = 3000)
    {
        return Wait([&] { return Requests(method).size() >= count; }, timeoutMs);
    }

    QTcpServer server;
    std::unique_ptr<QTcpSocket> socket;
    QByteArray buffer;
    QList<Request> requests;
    QList<Frame> frames;
    QByteArray responses; // everything the client answered to our own requests
    int connections = 0;
    QElapsedTimer clock;

    QString setupTransport = QStringLiteral("RTP/AVP/TCP;interleaved=0-1");
    QString sessionHeader = QStringLiteral("4711;timeout=60");

    // A "$" frame on the channel with that many bytes of payload.
    static QByteArray DollarFrame(int channel, int length)
    {
        QByteArray frame(4, 0);
        frame[0] = '$';
        frame[1] = char(channel);
        frame[2] = char((length >> 8) & 0xFF);
        frame[3] = char(length & 0xFF);
        return frame + QByteArray(length, 'r');
    }
    // Scripted answers by method, taken in order; an empty list gives the default.
    QHash<QString, QList<Answer>> script;

private:
    void Read()
    {
        buffer += socket->readAll();
        for (;;) {
            if (buffer.isEmpty())
                return;
            const char first = buffer.at(0);
            if (first == '$') {
                if (buffer.size() < 4)
                    return;
                const int length = qFromBigEndian<quint16>(buffer.constData() + 2);
                if (buffer.size() < 4 + length)
                    return;
                frames.append({'$', quint8(buffer.at(1)), buffer.mid(4, length)});
                buffer.remove(0, 4 + length);
                continue;
            }
            if (first == '#') {
                if (buffer.size() < 6)
                    return;
                const int length = qFromBigEndian<quint16>(buffer.constData() + 4);
                if (buffer.size() < 6 + length)
                    return;
                frames.append({'#', qFromBigEndian<quint16>(buffer.constData() + 2), buffer.mid(6, length)});
                buffer.remove(0, 6 + length);
                continue;
            }
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QStringList lines = QString::fromUtf8(buffer.left(end)).split(QStringLiteral("\r\n"));
            Request r;
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(QLatin1Char(':'));
                if (colon > 0)
                    r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const int length = r.Header(QStringLiteral("Content-Length")).toInt();
            if (buffer.size() < end + 4 + length)
                return;
            r.raw = buffer.left(end + 4 + length);
            r.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            if (lines[0].startsWith(QLatin1String("RTSP/"))) {
                responses += r.raw;
                continue;
            }
            const QStringList start = lines[0].split(QLatin1Char(' '));
            r.method = start.value(0);
            r.uri = start.value(1);
            r.atMs = clock.elapsed();
            requests.append(r);
            Reply(r);
        }
    }

    void Reply(const Request& r)
    {
        Answer a;
        QList<Answer>& queue = script[r.method];
        if (!queue.isEmpty()) {
            a = queue.takeFirst();
        } else if (r.method == QLatin1String("SETUP")) {
            a.headers << QStringLiteral("Session: ") + sessionHeader << QStringLiteral("Transport: ") + setupTransport;
        }
        QByteArray out;
        if (!a.silent) {
            out = "RTSP/1.0 " + QByteArray::number(a.code) + " " + (a.code == 200 ? "OK" : "Refused") + "\r\n";
            out += "CSeq: " + r.Header(QStringLiteral("CSeq")).toLatin1() + "\r\n";
            for (const QString& h : a.headers)
                out += h.toLatin1() + "\r\n";
            out += "\r\n";
        }
        if (a.before.isEmpty())
            Write(out);
        else
            WriteInPieces(a.before + out);
    }

    // As a recorder's stream arrives on a real network: in segments the client reads one by one.
    void WriteInPieces(const QByteArray& bytes)
    {
        const int piece = 4096;
        Write(bytes.left(piece));
        if (bytes.size() > piece)
            QTimer::singleShot(5, this, [this, rest = bytes.mid(piece)] { WriteInPieces(rest); });
    }
};
