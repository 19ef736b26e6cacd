// The prober's voice path: a PCM_VOICE record written on a P1 socket until the host probe has
// its bytes for the audio device (no sound device here, so up to the playback buffer), and the
// CPU cost of one level tick and of drawing one waveform tile.
#include "audioformatfunctions.h"
#include "probehost.h"
#include "protocols/p1/p1servermessages.h"
#include "terminallink/p1client.h"
#include "testsupport/p1scriptedpeer.h"
#include "waveform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cmath>

using namespace P1Protocol;

namespace {

// Fills the buffer with 16-bit samples, low byte first, of a 1000 Hz sine at 8000 samples a
// second. i / 2 is the sample number: byte 4 is sample 2, a quarter of the 8-sample period, so its
// value is 12000. An odd last byte stays zero.
QByteArray tone(int bytes)
{
    QByteArray data(bytes, '\0');
    for (int i = 0; i + 1 < bytes; i += 2) {
        const qint16 v = qint16(12000 * std::sin(i / 2 * 2 * M_PI * 1000 / 8000));
        data[i] = char(v & 0xFF);
        data[i + 1] = char((v >> 8) & 0xFF);
    }
    return data;
}

void BM_PcmRecordToPlayback(benchmark::State& state)
{
    P1ScriptedPeer peer;
    peer.Listen();
    P1Client client(nullptr, peer.Address());
    ProbeHost host(1, &client, nullptr);
    // The lambda drops the signal's first argument. With host as the context object, the
    // connection ends when host is destroyed, which happens before client since host is declared
    // later.
    QObject::connect(&client, &P1Client::p1SessionInfo, &host,
                     [&host](uint, P1InfoChannel rec) { host.onP1SessionInfo(rec); });
    client.start(true);
    QElapsedTimer wait;
    wait.start();
    // Connecting needs the event loop, so events are processed here in waits of at most 50 ms, for
    // about 5 seconds in all.
    while (!client.isConnected() && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    P1StatusChannel up;
    up.session = 7;
    up.sigStatus = 2;
    up.mediaStatus = 2;
    host.onP1SessionStatus(up);
    host.setPcmEnabled(true);
    host.setAudioEnabled(true);
    P1InfoChannel voice;
    voice.session = 7;
    voice.kind = 22;
    voice.voice = tone(320);
    QByteArray packet;
    voice.Write(packet);
    for (auto _ : state) {
        // Emptied before each injection, so that the loop below ends on bytes of this record and
        // not on those left from the one before.
        host.playbackBuffer.clear();
        peer.Inject(packet);
        while (host.playbackBuffer.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    client.stop();
}

void BM_LevelTick(benchmark::State& state)
{
    ProbeHost host(1, nullptr, nullptr);
    P1StatusChannel up;
    up.session = 7;
    up.sigStatus = 2;
    host.onP1SessionStatus(up);
    host.setPcmEnabled(true);
    host.setWaveEnabled(true);
    P1InfoChannel voice;
    voice.session = 7;
    voice.kind = 22;
    // 160000 bytes are 80000 samples, 10 seconds of the tone, handed over once before the timed
    // loop.
    voice.voice = tone(160000);
    host.onP1SessionInfo(voice);
    for (auto _ : state)
        host.levelTick();
}

void BM_WaveformTile(benchmark::State& state)
{
    Waveform wave;
    wave.resize(200, 60);
    wave.setupWindow(voicePcmFormat(), 4096, 10000000);
    const QByteArray buffer = tone(4096 * 400);
    wave.bufferChanged(0, buffer.size(), buffer);
    qint64 position = 0;
    for (auto _ : state) {
        // Each step forward recycles the first tile and draws one new one.
        position += 4096;
        // The buffer holds 1638400 bytes, so 360 steps of 4096 fit below the limit of 1478400. The
        // next step, to 1478656, goes back to 0 instead, and that jump is kept out of the timing.
        if (position + 160000 > buffer.size()) {
            state.PauseTiming();
            position = 0;
            wave.audioPositionChanged(0);
            state.ResumeTiming();
            continue;
        }
        wave.audioPositionChanged(position);
    }
}

BENCHMARK(BM_PcmRecordToPlayback)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaveformTile)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, since Qt picks its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PULSE_SERVER", "unix:/nonexistent/zedi-prober-bench");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
