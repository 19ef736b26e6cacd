// Echo canceller: echo reduction, near-end speech, ring alignment, comfort noise, hand-over.
#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/audio/echo/echocancellerattachment.h"
#include "echosignals.h"

#include <QTemporaryFile>
#include <QtTest>
#include "testsupport/testmain.h"
#include <unistd.h>

using namespace EchoSignals;

namespace {

// A Qt message handler is a plain function pointer and cannot carry state, so the count lives at
// file scope and the test resets it before installing the handler.
int g_warnings = 0;
void CountWarnings(QtMsgType type, const QMessageLogContext&, const QString&)
{
    // Messages of other levels are swallowed, since nothing is passed on to the previous handler
    // while this one is installed.
    if (type == QtWarningMsg)
        ++g_warnings;
}

// Runs f with standard output going to a file and returns what it printed.
template <class F> QByteArray CaptureStdout(F f)
{
    // Redirects descriptor 1 itself rather than a stream object, so output is caught whichever way
    // the called code writes to standard output.
    QTemporaryFile file;
    file.open();
    // Text buffered before the switch must go out now, or it would land in the file and be taken
    // for output of f.
    fflush(stdout);
    const int saved = dup(1);
    dup2(file.handle(), 1);
    f();
    // Flushed while descriptor 1 still refers to the file; after the dup2 below, the buffered text
    // would go to the real output and be missing from the result.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    // The duplicated descriptor shares its offset with the file, which stands at the end after the
    // writes, so reading has to start from 0 again.
    file.seek(0);
    return file.readAll();
}

} // namespace

class TestEchoCanceller : public QObject
{
    Q_OBJECT
private slots:
    void echoOfThePlayedSignalIsReduced_data();
    void echoOfThePlayedSignalIsReduced();
    void nearEndSpeechKeepsItsLevel();
    void shortFirstCaptureIsComfortNoise();
    void farEndAheadLosesWholeBlocks();
    void handOverEmptiesTheRingsOfItsSide();
    void secondUserIsRefused();
    void setupChecksItsOptions();
    void processingErrorPassesAudioThrough();
};

void TestEchoCanceller::echoOfThePlayedSignalIsReduced_data()
{
    QTest::addColumn<bool>("tone");
    QTest::addColumn<int>("delay");
    QTest::addColumn<double>("minimum"); // dB
    // A steady sine gives the mobile echo control nothing to find the echo's delay by; the
    // noise suppression still takes it down. Speech-like sound is cancelled.
    QTest::newRow("440 Hz tone, 11 ms echo path") << true << 88 << 10.0;
    QTest::newRow("speech-like, 20 ms echo path") << false << 160 << 30.0;
}

void TestEchoCanceller::echoOfThePlayedSignalIsReduced()
{
    QFETCH(bool, tone);
    QFETCH(int, delay);
    QFETCH(double, minimum);
    EchoCanceller ec(8000);
    QVERIFY(ec.isReady());
    // 80 samples are 10 ms at 8000 Hz. Run delivers blocks of 64, so frames and blocks do not line
    // up and the canceller's rings have to bridge the difference.
    QCOMPARE(ec.frameSamples(), 80);
    const int seconds = 8;
    const int n = seconds * Rate;
    const QVector<float> far = tone ? Tone(n, 8000, 440) : SpeechLike(n, 10000, 180);
    const QVector<float> silence(n, 0.0f);
    const QVector<float> out = Run(ec, far, silence, delay, 0.5f);

    // After the canceller has settled: the echo as captured against what is left of it.
    QVector<float> echo(n, 0.0f);
    // Rebuilds the echo exactly as Run mixes it in, with the same delay and gain 0.5. The first
    // delay samples stay zero because nothing has come back yet.
    for (int i = delay; i < n; ++i)
        echo[i] = 0.5f * far[i - delay];
    const int from = 4 * Rate;
    // The floor of 1.0 keeps a fully silent output from dividing by zero. It also caps the result:
    // the tone's echo has amplitude 4000, an RMS of about 2828, so at most about 69 dB can be
    // reported.
    const double reduction = Db(Rms(echo, from, n) / std::max(1.0, Rms(out, from, n)));
    qInfo("echo reduction: %.1f dB", reduction);
    QVERIFY2(reduction >= minimum, qPrintable(QString("only %1 dB").arg(reduction)));
}

void TestEchoCanceller::nearEndSpeechKeepsItsLevel()
{
    EchoCanceller ec(8000);
    const int n = 6 * Rate;
    const QVector<float> near = SpeechLike(n, 8000, 220);
    // Nothing is ever played: the capture is processed against a silent far end.
    const QVector<float> out = Run(ec, QVector<float>(), near, 0, 0.0f, false);
    const int from = 2 * Rate;
    // The change is signed, negative for a loss and positive for a boost; the check on its
    // absolute value rejects either beyond 4 dB, a factor of about 1.58.
    const double change = Db(Rms(out, from, n) / Rms(near, from, n));
    qInfo("near-end level change: %.1f dB", change);
    QVERIFY2(std::abs(change) <= 4.0, qPrintable(QString("%1 dB").arg(change)));
}

void TestEchoCanceller::shortFirstCaptureIsComfortNoise()
{
    EchoCanceller ec(8000);
    // 40 samples are half a frame, so no cleaned sound can exist yet. The input is a loud constant
    // 12000, so any of it leaking through would break the limit of 5 by far.
    QByteArray pcm = ToPcm(QVector<float>(40, 12000.0f), 0, 40);
    ec.ProcessCapture(pcm.data(), pcm.size());
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    for (int i = 0; i < 40; ++i)
        QVERIFY2(std::abs(s[i]) <= 5, qPrintable(QString::number(s[i])));
    // The captured samples were replaced in the caller's buffer but not lost: they wait in the
    // ring for the other half of the frame.
    QCOMPARE(ec.CaptureFill(), 40u);
}

void TestEchoCanceller::farEndAheadLosesWholeBlocks()
{
    EchoCanceller ec(8000);
    // 1000 samples are played before anything is captured. Of these, 560 are gone after the
    // capture below, seven whole blocks of 80: six dropped and one used with the captured frame,
    // which leaves 440.
    ec.PutPlayback(ToPcm(Tone(1000, 1000, 300), 0, 1000));
    QCOMPARE(ec.FarEndFill(), 1000u);
    QByteArray pcm = ToPcm(Tone(80, 1000, 300), 0, 80);
    ec.ProcessCapture(pcm.data(), pcm.size());
    // Blocks were dropped until the far end led by 512 at most, then one was used.
    QCOMPARE(ec.FarEndFill(), 440u);
    QCOMPARE(ec.CaptureFill(), 0u);
    QCOMPARE(ec.OutputFill(), 0u);
}

void TestEchoCanceller::handOverEmptiesTheRingsOfItsSide()
{
    auto ec = std::make_shared<EchoCanceller>(8000);
    ec->PutPlayback(ToPcm(Tone(200, 1000, 300), 0, 200));
    // 100 captured samples make one frame of 80 and leave 20 over. The 80 cleaned samples cannot
    // fill a request for 100, so they stay in the output ring, and the frame uses 80 of the 200
    // played samples, leaving 120.
    QByteArray pcm = ToPcm(Tone(100, 1000, 300), 0, 100);
    ec->ProcessCapture(pcm.data(), pcm.size());
    QCOMPARE(ec->CaptureFill(), 20u);
    QCOMPARE(ec->OutputFill(), 80u);
    QCOMPARE(ec->FarEndFill(), 120u);

    EchoCancellerAttachment capture;
    // With nothing published there is nothing to take over, and adopt reports that by returning
    // false.
    QVERIFY(!capture.adopt());
    capture.publish(ec, true, false);
    QVERIFY(!capture.current()); // nothing changes before the thread adopts it
    QVERIFY(capture.adopt());
    QCOMPARE(capture.current(), ec.get());
    QVERIFY(capture.captureFlag());
    QVERIFY(!capture.playbackFlag());
    QCOMPARE(ec->CaptureFill(), 0u);
    QCOMPARE(ec->OutputFill(), 0u);
    // Adopting for capture cleared the capture and output rings but must leave the far end alone,
    // because that ring belongs to the playback side, which empties it on its own adoption below.
    QCOMPARE(ec->FarEndFill(), 120u);

    EchoCancellerAttachment playback;
    playback.publish(ec, false, true);
    playback.adopt();
    QCOMPARE(ec->FarEndFill(), 0u);

    // Unbinding drops the thread's reference.
    capture.publish(nullptr, false, false);
    QVERIFY(capture.adopt());
    QVERIFY(!capture.current());
    QVERIFY(!capture.captureFlag());
    // The two attachments let go in different ways, capture by adopting a null publication and
    // playback by release. A use count of 1 then proves that only the test's own pointer is left.
    playback.release();
    QCOMPARE(ec.use_count(), 1L);
}

void TestEchoCanceller::secondUserIsRefused()
{
    EchoCanceller ec(8000);
    int a = 0, b = 0;
    QVERIFY(ec.Claim(&a));
    // The holder is recognised by its address and may claim again. Claims are not counted: the
    // single Release(&a) further down is enough to let b in.
    QVERIFY(ec.Claim(&a));
    QVERIFY(!ec.Claim(&b));
    // Reading the report also clears it, so one refusal is reported once and the second call
    // returns false.
    QVERIFY(ec.TakeRefusalReport());
    QVERIFY(!ec.TakeRefusalReport());
    ec.Release(&b); // not the holder: changes nothing
    QVERIFY(!ec.Claim(&b));
    ec.Release(&a);
    QVERIFY(ec.Claim(&b));
}

void TestEchoCanceller::setupChecksItsOptions()
{
    // One set of options with the exact text setup should print for it. An empty message stands
    // for a setup that is expected to succeed silently.
    struct Case
    {
        pa_webrtc_ec_options options;
        QByteArray message;
    };
    Case both;
    both.message = "You must pick only one between analog and digital gain control";
    both.options.present1 = pa_webrtc_ec_options::DigitalGainControl;
    both.options.digitalGainControl = true; // analog is on by default
    Case preamp;
    preamp.message = "Preamp gain must not exceed 90";
    preamp.options.present1 = pa_webrtc_ec_options::AnalogGainControl | pa_webrtc_ec_options::PreAmplifierGain;
    preamp.options.analogGainControl = false;
    preamp.options.preAmplifierGain = 91;
    Case volume;
    volume.message = "AGC start volume must not exceed 255";
    volume.options.present2 = pa_webrtc_ec_options::AgcStartVolume;
    volume.options.agcStartVolume = 256;
    Case defaults; // analog gain control, high-pass, noise and transient suppression at 16000 Hz

    for (const Case& c : {both, preamp, volume, defaults}) {
        pa_echo_canceller ec;
        // Setup rewrites the specs in place: 22050 Hz goes in and 16000 Hz must come out, so the
        // specs are built afresh for each case.
        pa_sample_spec rec{PA_SAMPLE_S16LE, 22050, 1};
        pa_sample_spec play = rec;
        pa_sample_spec out{};
        uint32_t block = 0;
        bool ok = false;
        const QByteArray printed
            = CaptureStdout([&] { ok = pa_webrtc_ec_setup(&ec, &rec, &play, &out, &block, c.options); });
        QCOMPARE(printed, c.message);
        QCOMPARE(ok, c.message.isEmpty());
        if (ok) {
            QCOMPARE(rec.rate, 16000u);
            QCOMPARE(out.rate, 16000u);
            QCOMPARE(play.format, PA_SAMPLE_FLOAT32LE);
            // 160 samples are 10 ms at the 16000 Hz chosen by setup.
            QCOMPARE(block, 160u);
            pa_webrtc_ec_release(&ec);
        }
        // Holds on both paths: a refused setup must leave no module behind, and release must reset
        // the pointer after a successful one.
        QVERIFY(!ec.apm);
    }
}

void TestEchoCanceller::processingErrorPassesAudioThrough()
{
    pa_echo_canceller ec;
    pa_sample_spec rec{PA_SAMPLE_FLOAT32LE, 8000, 1};
    pa_sample_spec play = rec;
    pa_sample_spec out{};
    uint32_t block = 0;
    pa_webrtc_ec_options options;
    options.present1 = pa_webrtc_ec_options::AnalogGainControl;
    options.analogGainControl = false;
    QVERIFY(pa_webrtc_ec_setup(&ec, &rec, &play, &out, &block, options));
    // The rate is broken only after setup has succeeded with a valid one, so the failure arises in
    // processing and not in setup.
    ec.recSpec.rate = 0; // the module refuses a stream it cannot take

    float in[80], cleaned[80];
    for (int i = 0; i < 80; ++i)
        in[i] = 0.25f * std::sin(i / 3.0f);
    g_warnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(CountWarnings);
    for (int round = 0; round < 3; ++round) {
        // 9.0 lies far outside the input's range of -0.25 to 0.25, so equality below shows that
        // this round really wrote all 80 samples.
        std::fill(cleaned, cleaned + 80, 9.0f);
        pa_webrtc_ec_process(&ec, in, in, cleaned);
        QVERIFY(std::equal(in, in + 80, cleaned));
    }
    qInstallMessageHandler(previous);
    // Three failing rounds may warn only once, so that a lasting error does not fill the log from
    // the audio path.
    QCOMPARE(g_warnings, 1);
    pa_webrtc_ec_release(&ec);
}

ZEDI_TEST_GUILESS_MAIN(TestEchoCanceller)
#include "tst_echocanceller.moc"
