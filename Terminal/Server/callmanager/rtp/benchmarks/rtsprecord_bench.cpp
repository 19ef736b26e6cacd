// CPU cost of recording streams: N radio streams recorded in real time, each to its own
// recorder connection, either interleaved on the RTSP connection or by UDP. The recorders run
// on a thread of their own; only the main thread (where the streams and their RTSP sessions
// live) is measured, giving CPU per recorded stream-second and streams per core. The recorders
// count the RTP packets of each stream by sequence number: every number missing between a
// stream's first and last packet is a lost packet.
#include <benchmark/benchmark.h>

#include "callmanager/rtp/jrtpwrapper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>
#include <QHash>
#include <sys/socket.h>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <set>
#include <vector>

namespace {

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The RTP packets of one stream, by extended sequence number.
struct SequenceCount
{
    std::set<qint64> seen;
    qint64 duplicates = 0;
    qint64 cycles = 0;
    int last = -1;

    void Add(quint16 sequence)
    {
        // A step back by more than half the space is the wrap of the 16-bit number.
        if (last >= 0 && sequence < 0x4000 && last > 0xC000)
            cycles += 0x10000;
        const qint64 extended = (last >= 0 && sequence > 0xC000 && last < 0x4000 ? cycles - 0x10000 : cycles) + sequence;
        last = sequence;
        if (!seen.insert(extended).second)
            ++duplicates;
    }
    qint64 Received() const { return qint64(seen.size()); }
    qint64 Lost() const { return seen.empty() ? 0 : *seen.rbegin() - *seen.begin() + 1 - qint64(seen.size()); }
};

// Recorders that accept everything and count the media they get.
class RecorderFarm : public QThread
{
public:
    explicit RecorderFarm(bool udp) : m_udp(udp) {}

    std::atomic<quint16> tcpPort{0};
    std::atomic<quint16> udpPort{0};
    std::atomic<qint64> mediaBytes{0};

    // Read once the thread has ended: the streams by SSRC.
    const QHash<quint32, SequenceCount>& Streams() const { return m_streams; }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        QUdpSocket media;
        media.bind(QHostAddress(QHostAddress::LocalHost), 0);
        // All streams share this socket: a buffer of seconds, so that a late turn of this thread
        // loses nothing and a lost packet is the sender's.
        const int buffer = 16 * 1024 * 1024;
        if (setsockopt(int(media.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
            media.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, buffer);
        QObject::connect(&media, &QUdpSocket::readyRead, [&] {
            while (media.hasPendingDatagrams()) {
                const QByteArray datagram = media.receiveDatagram().data();
                mediaBytes += datagram.size();
                CountRtp(datagram.constData(), datagram.size());
            }
        });
        const QByteArray transport = m_udp ? "RTP/AVP;unicast;server_port=" + QByteArray::number(media.localPort())
                                           : QByteArray("RTP/AVP/TCP;interleaved=0-1");
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer, transport] {
                    *buffer += s->readAll();
                    Consume(s, *buffer, transport);
                });
            }
        });
        udpPort = media.localPort();
        tcpPort = server.serverPort();
        exec();
    }

private:
    void Consume(QTcpSocket* s, QByteArray& b, const QByteArray& transport)
    {
        for (;;) {
            if (b.size() >= 4 && b.at(0) == '$') {
                const int length = qFromBigEndian<quint16>(b.constData() + 2);
                if (b.size() < 4 + length)
                    return;
                mediaBytes += length;
                if (b.at(1) % 2 == 0) // even channels carry RTP, odd ones RTCP
                    CountRtp(b.constData() + 4, length);
                b.remove(0, 4 + length);
                continue;
            }
            const int end = b.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = b.left(end);
            int length = 0;
            QByteArray cseq;
            for (const QByteArray& line : head.split('\n')) {
                const QByteArray l = line.trimmed();
                if (l.toLower().startsWith("content-length:"))
                    length = l.mid(15).trimmed().toInt();
                else if (l.toLower().startsWith("cseq:"))
                    cseq = l.mid(5).trimmed();
            }
            if (b.size() < end + 4 + length)
                return;
            b.remove(0, end + 4 + length);
            QByteArray answer = "RTSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\n";
            if (head.startsWith("SETUP"))
                answer += "Session: 1\r\nTransport: " + transport + "\r\n";
            s->write(answer + "\r\n");
        }
    }

    void CountRtp(const char* data, int length)
    {
        if (length < 12 || (quint8(data[0]) >> 6) != 2)
            return;
        const quint8 type = quint8(data[1]) & 0x7f;
        if (type >= 72 && type <= 76) // RTCP (200-204 with the marker bit)
            return;
        int head = 12 + 4 * (quint8(data[0]) & 0x0f);
        if ((quint8(data[0]) & 0x10) && length >= head + 4)
            head += 4 + 4 * qFromBigEndian<quint16>(data + head + 2);
        if (length > head)
            payloadBytes = std::max(payloadBytes.load(), length - head);
        m_streams[qFromBigEndian<quint32>(data + 8)].Add(qFromBigEndian<quint16>(data + 2));
    }

public:
    // The largest audio payload seen: the recorder's packet size.
    std::atomic<int> payloadBytes{0};

private:

    bool m_udp;
    QHash<quint32, SequenceCount> m_streams;
};

void BM_RecordingStreams(benchmark::State& state)
{
    const int streams = int(state.range(0));
    const bool udp = state.range(1) != 0;
    for (auto _ : state) {
        RecorderFarm farm(udp);
        farm.start();
        while (farm.tcpPort == 0)
            QThread::msleep(1);

        std::vector<std::unique_ptr<CJRTPWrapper>> wrappers;
        for (int i = 0; i < streams; ++i) {
            auto w = std::make_unique<CJRTPWrapper>();
            CJRTPWrapper::Setup setup;
            setup.localHost = QHostAddress::LocalHost;
            setup.remoteHost = QHostAddress::LocalHost;
            setup.remotePort = farm.tcpPort;
            setup.recording = true;
            setup.masterParams = udp ? QStringList() : QStringList{"u=0", "interleaved_rtcp=1"};
            w->Open(setup);
            wrappers.push_back(std::move(w));
        }
        QElapsedTimer setupClock;
        setupClock.start();
        auto allRecording = [&] {
            for (const auto& w : wrappers) {
                if (!w->MasterRecorder() || w->MasterRecorder()->Status() != RecorderRecording)
                    return false;
            }
            return true;
        };
        while (!allRecording() && setupClock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!allRecording()) {
            state.SkipWithError("recorders never reached rec");
            break;
        }

        // The mixer's pace: 64 bytes every 8 ms per stream, posted to the main thread.
        const QByteArray block(64, char(0x55));
        const qint64 bytes0 = farm.mediaBytes;
        const double cpu0 = ThreadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        qint64 blocksSent = 0;
        const qint64 runMs = 30000;
        while (clock.elapsed() < runMs) {
            const qint64 due = clock.elapsed() / 8;
            for (; blocksSent < due; ++blocksSent) {
                for (const auto& w : wrappers)
                    QCoreApplication::postEvent(w.get(), new CRTPMediaMSGEvent(block));
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::usleep(500);
        }
        QCoreApplication::processEvents();
        const double cpu = ThreadCpuSeconds() - cpu0;
        const double streamSeconds = double(streams) * double(runMs) / 1000.0;
        QThread::msleep(100);
        const double delivered = double(farm.mediaBytes - bytes0) / (double(streams) * 8000.0 * runMs / 1000.0);

        wrappers.clear();
        farm.quit();
        farm.wait();
        qint64 received = 0, lost = 0, duplicates = 0;
        for (const SequenceCount& stream : farm.Streams()) {
            received += stream.Received();
            lost += stream.Lost();
            duplicates += stream.duplicates;
        }
        // Every stream started and ran its length: the audio each recorder got against what its
        // stream was fed, in whole recorder packets (the wrapper keeps a part packet back); a
        // stream that never reached its recorder ran 0 s.
        const qint64 packetBytes = farm.payloadBytes.load();
        const qint64 fedBytes = blocksSent * block.size();
        double shortest = farm.Streams().size() < streams ? 0.0 : 1e9;
        for (const SequenceCount& stream : farm.Streams())
            shortest = std::min(shortest, double(stream.Received() * packetBytes) / 8000.0);
        state.counters["streams"] = streams;
        state.counters["stream_length_s"] = double(packetBytes > 0 ? fedBytes / packetBytes * packetBytes : fedBytes) / 8000.0;
        state.counters["stream_seconds_min"] = shortest;
        state.counters["rtp_streams_seen"] = double(farm.Streams().size());
        state.counters["rtp_packets_received"] = double(received);
        state.counters["rtp_packets_lost"] = double(lost);
        state.counters["rtp_packets_duplicated"] = double(duplicates);
        // Packets the run's audio makes at the recorder's packet size (8000 bytes a second).
        if (farm.payloadBytes > 0)
            state.counters["rtp_packets_expected"] = double(streams) * double(runMs) * 8.0 / double(farm.payloadBytes);
        state.counters["cpu_us_per_stream_second"] = cpu * 1e6 / streamSeconds;
        state.counters["streams_per_core"] = cpu > 0 ? streamSeconds / cpu : 0;
        state.counters["delivered_ratio"] = delivered; // media bytes (with RTP heads) per audio byte
    }
}
BENCHMARK(BM_RecordingStreams)
    ->ArgNames({"streams", "udp"})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({300, 0})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({300, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
