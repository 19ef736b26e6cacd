// The prober's building blocks: P1 channel state, status texts, PCM arithmetic, the level
// meter and the waveform, and the host probe's session, protocol and voice handling with
// Qt's audio output (no sound server reachable here, so the output is a null one).
#include <QGridLayout>
#include <QMetaMethod>
#include <QBuffer>
#include <QImage>
#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QTranslator>
#include <QtTest>
#include "testsupport/testmain.h"
#include <cmath>
#include <csignal>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "appstate.h"
#include "gui/clickablelabel.h"
#include "audioformatfunctions.h"
#include "cguidbtestutil.h"
#include "cguitestsupport.h"
#include "controlguistartup.h"
#include "fbtestsupport.h"
#include "zurvdatabase.h"
#include "eventwait.h"
#include "namespacerun.h"
#include "prober.h"
#include "privatepulse.h"
#include "probedterminal.h"
#include "proberform.h"
#include "terminallink/p1client.h"
#include "terminallink/p1manager.h"
#include "fakeyacprouter.h"
#include "testsupport/childprocessend.h"
#include "testsupport/eventwait.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/programplacement.h"
#include "testsupport/timeoutscale.h"
#include "testsupport/terminalserverrun.h"
#include "testsupport/messagetail.h"
#include "levelmeter.h"
#include "probechannelmon.h"
#include "p1channel.h"
#include "audiodeviceselector.h"
#include "probechannelmon.h"
#include "probehost.h"
#include "terminallink/p1statuslog.h"
#include "waveform.h"
#include "yacpclient.h"

using namespace P1Protocol;

namespace {

// Reads the recording as it grows: true once its loudest quarter second carries the tone (within
// 3 dB); *db is the level last found, from the tone's.
bool ToneRecorded(QProcess& parec, QByteArray& recorded, double toneRms, double* db)
{
    recorded += parec.readAllStandardOutput();
    const double recordedRms = SoundCheck::loudestRms(recorded);
    if (recordedRms <= 0)
        return false;
    *db = 20 * std::log10(recordedRms / toneRms);
    return std::abs(*db) <= 3;
}

P1StatusChannel status(quint32 session, quint8 sig, quint8 media = 2)
{
    P1StatusChannel rec;
    rec.session = session;
    rec.sigStatus = sig;
    rec.mediaStatus = media;
    return rec;
}

P1InfoChannel info(quint32 session, quint16 kind)
{
    P1InfoChannel rec;
    rec.session = session;
    rec.kind = kind;
    return rec;
}

P1InfoChannel tolvanUser(quint32 session, bool prot, quint8 pid, quint16 port)
{
    P1InfoChannel rec = info(session, 23);
    rec.tolvanProtocolPresent = prot;
    rec.tolvanProtocol = pid;
    rec.tolvanPort = port;
    rec.tolvanId = 9;
    return rec;
}

// A constant-amplitude square wave as 16-bit little-endian PCM.
QByteArray squareWave(int bytes, qint16 amplitude)
{
    QByteArray data(bytes, '\0');
    for (int i = 0; i + 1 < bytes; i += 2) {
        const qint16 v = (i / 2) % 2 ? amplitude : qint16(-amplitude);
        data[i] = char(v & 0xFF);
        data[i + 1] = char((v >> 8) & 0xFF);
    }
    return data;
}

const char InsideVariable[] = "ZEDI_PROBER_INSIDE";

using P1Records::bytes;
using P1Records::received;

// A console with its settings files in a scratch folder and its log pane shown.
struct ConsoleFiles
{
    QTemporaryDir dir;
    ConsoleFiles()
    {
        mainConfigFile = dir.filePath("control-gui.conf");
        geoConfigFile = dir.filePath("control-gui_geo.conf");
        QSettings settings(mainConfigFile, QSettings::IniFormat);
        settings.setValue("Prober/LogEnabled", true);
        settings.setValue("Prober/LogPrefilter", false);
    }
};

// Runs this program again in a network namespace in the mode; the inner run's own lines (not
// the audio device listing) make the failure message.
void runInside(const QString& mode, int timeoutMs)
{
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-rn")}, InsideVariable, mode, timeoutMs);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    // The inner failures first (the message is cut at 1 KB), then its other lines.
    QStringList failures;
    QStringList lines;
    bool inFailure = false;
    for (const QString& l : run.message.split('\n')) {
        if (l.startsWith(QStringLiteral("FAIL!")))
            inFailure = true;
        else if (!l.startsWith(QStringLiteral("   ")))
            inFailure = false;
        if (inFailure)
            failures << l;
        else if (!l.contains("QDEBUG") && !l.contains("QWARN"))
            lines << l;
    }
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable((failures + lines).join('\n')));
}

// Answers the modal dialogs that come up while it runs: accepts the device list, enters the
// next of its texts into an input dialog, accepts message boxes; records what it saw.
class ModalAnswers
{
public:
    explicit ModalAnswers(const QStringList& inputs) : texts(inputs)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] { answer(); });
        timer.start();
    }
    QStringList steps;

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* selector = qobject_cast<AudioDeviceSelector*>(modal)) {
            steps << QStringLiteral("list:%1").arg(selector->windowTitle().endsWith(" - выбор устройства"));
            selector->accept();
        } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            steps << QStringLiteral("input");
            input->setTextValue(texts.value(next++));
            input->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            steps << QStringLiteral("message:%1").arg(box->text());
            box->accept();
        }
    }
    QStringList texts;
    int next = 0;
    QTimer timer;
};

} // namespace

class TestProber : public QObject
{
    Q_OBJECT
private slots:
    void channelStateAndKey();
    void channelRoles_data();
    void channelRoles();
    void channelInfoMerge();
    void statusNamesAndLists_data();
    void statusNamesAndLists();
    void bytesForDuration_data();
    void bytesForDuration();
    void sampleConversions_data();
    void sampleConversions();
    void listTexts();
    void levelMeterLevels();
    void levelMeterDecayAndReset();
    void waveformTiles();
    void waveformWindow();
    void hostSessionStates();
    void hostProtocolAndInspection_data();
    void hostProtocolAndInspection();
    void hostIgnoresInfoWithoutStatus();
    void hostYacpClientReplaced();
    void hostVoiceWaveAndLevel();
    void hostWaveBufferRelease();
    void hostNullOutputStaysBounded();
    void hostRetiredIgnoresVoice();
    void hostOrder_data();
    void hostOrder();
    void consoleLogWriter();
    void slotOrder();
    void formTextsInTheirContext();
    void consoleOverScriptedServer();
    void missingServerShown();
    void consoleWithRealServer();
    void hostPlaysToNullSink();
    void elementTreeFromDatabase();
    void settingsKeptAcrossOpenings();
    void monitorVoice();
    void monitorFormTexts_data();
    void monitorFormTexts();
    void deviceNamesOffered_data();
    void deviceNamesOffered();
    void gatewayToolsAndMonitor();
    void realServerChannelsOnNullSink();
    void probedServerToneOnNullSink();
};

void TestProber::channelStateAndKey()
{
    P1Channel channel(P1Channel::Generator, 7, nullptr);
    channel.called = QStringLiteral("gen");
    QCOMPARE(channel.key(), QStringLiteral("4_7__gen"));
    channel.caller = QStringLiteral("a%1b");
    QCOMPARE(channel.key(), QStringLiteral("4_7_a%1b_gen"));

    QSignalSpy spy(&channel, &P1Channel::stateChanged);
    channel.setState(5);
    channel.setState(5);
    QCOMPARE(spy.count(), 1);
    channel.setState(0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(channel.state, 0u);
    QCOMPARE(P1Channel::kindLabel(P1Channel::Audio), QStringLiteral("Аудио"));
}

void TestProber::channelRoles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("called");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("speaker");
    QTest::newRow("headset both") << 5 << "HEADSET in" << "HEADSET out" << true << true;
    QTest::newRow("mic only") << 5 << "usb-mic" << "line out" << true << false;
    QTest::newRow("speaker") << 5 << "line in" << "Speaker" << false << true;
    QTest::newRow("handset") << 5 << "Handset" << "handset" << true << true;
    QTest::newRow("radio never") << 0 << "mic" << "speaker" << false << false;
}

void TestProber::channelRoles()
{
    QFETCH(int, kind);
    QFETCH(QString, caller);
    QFETCH(QString, called);
    P1Channel channel(quint8(kind), 0, nullptr);
    channel.caller = caller;
    channel.called = called;
    QTEST(channel.isMicrophone(), "microphone");
    QTEST(channel.isSpeaker(), "speaker");
}

void TestProber::channelInfoMerge()
{
    P1Channel channel(P1Channel::Radio, 1, nullptr);
    P1InfoChannel v2 = info(3, 1);
    v2.form = 2;
    v2.radioFlags = 0x09;
    v2.radioFlags2 = 4;
    v2.li = 77;
    channel.updateInfo(v2);
    P1InfoChannel v1 = info(3, 1);
    v1.form = 1;
    v1.radioFlags = 0xF0;
    v1.radioFlags2 = 1; // what the decoder gives a version-1 record
    v1.li = 0;
    channel.updateInfo(v1);
    QCOMPARE(channel.info.radioFlags, quint8(0xF0));
    QCOMPARE(channel.info.radioFlags2, quint8(4));
    QCOMPARE(channel.info.li, P1ParamCode(77));

    P1InfoChannel pcm = info(3, 22);
    pcm.voice = QByteArray(320, '\x01');
    pcm.radioFlags = 0; // fields of other kinds in the record must not leak in
    channel.updateInfo(pcm);
    QCOMPARE(channel.info.voice.size(), 320);
    QCOMPARE(channel.info.radioFlags, quint8(0xF0));
    QCOMPARE(channel.info.kind, quint16(22));

    P1InfoChannel unknown = info(4, 31);
    unknown.msg = "x";
    channel.updateInfo(unknown);
    QCOMPARE(channel.info.session, 4u);
    QVERIFY(channel.info.msg.isEmpty());
    QCOMPARE(channel.info.voice.size(), 320);
}

void TestProber::statusNamesAndLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("up numbered") << p1ChannelStatusName(2, true) << "Up(2)";
    QTest::newRow("up plain") << p1ChannelStatusName(2, false) << "Up";
    QTest::newRow("destroyed") << p1ChannelStatusName(10, true) << "Destroyed(10)";
    QTest::newRow("unknown numbered") << p1ChannelStatusName(13, true) << "(13)";
    QTest::newRow("unknown plain") << p1ChannelStatusName(13, false) << "";
    QTest::newRow("list") << joinUintVector({17, 18, 4000000000u}) << "17,18,4000000000";
    QTest::newRow("empty list") << joinUintVector({}) << "";
    QTest::newRow("latin-1 text") << textFromZeroPadded(QByteArray("caf\xe9\0rest", 9)) << QString::fromUtf8("café");
}

void TestProber::statusNamesAndLists()
{
    QFETCH(QString, text);
    QTEST(text, "expected");
}

void TestProber::bytesForDuration_data()
{
    QTest::addColumn<qint64>("us");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("100 ms") << qint64(100000) << qint64(1600);
    QTest::newRow("10 s") << qint64(10000000) << qint64(160000);
    QTest::newRow("1 ms") << qint64(1000) << qint64(16);
    QTest::newRow("1.5 ms") << qint64(1500) << qint64(16);
    QTest::newRow("999 us") << qint64(999) << qint64(0);
}

void TestProber::bytesForDuration()
{
    QFETCH(qint64, us);
    QTEST(::bytesForDuration(voicePcmFormat(), us), "bytes");
}

void TestProber::sampleConversions_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("min sample") << sampleToFraction(-32768) << -1.0;
    QTest::newRow("max sample") << sampleToFraction(32767) << 0.999969482421875;
    QTest::newRow("full") << double(fractionToSample(1.0)) << 32767.0;
    QTest::newRow("half") << double(fractionToSample(0.5)) << 16383.0;
    QTest::newRow("minus full") << double(fractionToSample(-1.0)) << -32767.0;
    QTest::newRow("tiny") << double(fractionToSample(0.99 / 32767)) << 0.0;
    QTest::newRow("tiny negative") << double(fractionToSample(-0.99 / 32767)) << 0.0;
}

void TestProber::sampleConversions()
{
    QFETCH(double, value);
    QTEST(value, "expected");
}

void TestProber::listTexts()
{
    QCOMPARE(joinNumberList(QList<int>{8000, 16000}), QStringLiteral("8000,16000"));
    QCOMPARE(audioFormatListToString({QStringLiteral("audio/pcm")}), QStringLiteral("audio/pcm"));
    QCOMPARE(audioFormatListToString({}), QString());
    QCOMPARE(joinNumberList(QList<QAudioFormat::SampleType>{QAudioFormat::SignedInt, QAudioFormat::Float}),
             QStringLiteral("1,3"));
}

void TestProber::levelMeterLevels()
{
    LevelMeter meter;
    QVERIFY(meter.topText().isEmpty());
    meter.levelChanged(0.5, 0.8, 256);
    QVERIFY(qAbs(meter.smoothedRmsLevel() - 0.05) < 1e-12);
    QCOMPARE(meter.risenPeakLevel(), 0.8);
    QCOMPARE(meter.fallingPeakLevel(), 0.8);
    QCOMPARE(meter.heldPeakLevel(), 0.8);
    QCOMPARE(meter.topText(), QStringLiteral("77.60"));
    QCOMPARE(meter.bottomText(), QStringLiteral("75.83"));
    QCOMPARE(LevelMeter::levelText(1.0), QStringLiteral("78.44"));
    QCOMPARE(LevelMeter::levelText(1.0 / 32767), QStringLiteral("39.22"));
    // A lower peak does not lower the highest one.
    meter.levelChanged(0.1, 0.2, 256);
    QCOMPARE(meter.highestPeakLevel(), 0.8);

    meter.resize(20, 100);
    QImage image(meter.size(), QImage::Format_RGB32);
    meter.render(&image);
    QCOMPARE(QColor(image.pixel(10, 99)), QColor(Qt::green));
    QCOMPARE(QColor(image.pixel(10, 0)), QColor(Qt::black));
}

void TestProber::levelMeterDecayAndReset()
{
    LevelMeter meter;
    meter.levelChanged(0.5, 0.8, 256);
    meter.decay(500, 500);
    QVERIFY(qAbs(meter.fallingPeakLevel() - 0.3) < 1e-9);
    QCOMPARE(meter.heldPeakLevel(), 0.8);
    meter.decay(800, 2000);
    QCOMPARE(meter.fallingPeakLevel(), 0.0);
    QCOMPARE(meter.heldPeakLevel(), 0.8);
    meter.decay(900, 2001);
    QCOMPARE(meter.heldPeakLevel(), 0.0);

    meter.levelChanged(0.5, 0.8, 256);
    meter.reset();
    QVERIFY(meter.topText().isEmpty());
    QCOMPARE(meter.heldPeakLevel(), 0.8); // the hold line waits for its 2 s
    meter.decay(0, -1);
    QCOMPARE(meter.fallingPeakLevel(), 0.0);
}

void TestProber::waveformTiles()
{
    Waveform wave;
    wave.resize(410, 40);
    wave.show(); // resize events reach only a shown widget
    QVERIFY(QTest::qWaitForWindowExposed(&wave));
    QVERIFY(!wave.isReady());
    wave.setupWindow(voicePcmFormat(), 4096, 10000000);
    QVERIFY(wave.isReady());
    QCOMPARE(wave.tileCount(), 41);
    QCOMPARE(wave.windowLength(), qint64(160000));
    QCOMPARE(wave.tilePixmapSize(), QSize(int(410.0 * 4096 / 160000), 40));

    const QByteArray tone = squareWave(6000, 16000);
    wave.bufferChanged(0, tone.size(), tone);
    QVERIFY(wave.tilePainted(0));
    QVERIFY(!wave.tilePainted(1)); // 4096..8191 only partly covered
    const QByteArray more = tone + tone;
    wave.bufferChanged(0, more.size(), more);
    QVERIFY(wave.tilePainted(1));
    QVERIFY(!wave.tilePainted(2));

    // Resizing to the same size keeps the tiles; another size recreates them unpainted.
    wave.resize(410, 40);
    QVERIFY(wave.tilePainted(0));
    wave.resize(820, 40);
    QVERIFY(!wave.tilePainted(0));
    QCOMPARE(wave.tilePixmapSize().width(), int(820.0 * 4096 / 160000));

    wave.clear();
    QVERIFY(!wave.isReady());
    QCOMPARE(wave.tileCount(), 0);
    QCOMPARE(Waveform().tilePixmapSize(), QSize(-1, -1));
    Waveform small;
    small.setupWindow(voicePcmFormat(), 200000, 10000000);
    QCOMPARE(small.tileCount(), 2);
}

void TestProber::waveformWindow()
{
    Waveform wave;
    wave.resize(400, 40);
    wave.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wave));
    wave.setupWindow(voicePcmFormat(), 4096, 1000000); // 16000 bytes across
    const QByteArray audio = squareWave(40960, 12000);
    wave.bufferChanged(0, 8000, audio.left(8000));
    // Beyond the buffer's end while it is shorter than the window: pinned to 0.
    wave.audioPositionChanged(5000);
    QCOMPARE(wave.playPos(), qint64(0));

    wave.bufferChanged(0, audio.size(), audio);
    wave.audioPositionChanged(4096 * 3 + 100);
    QCOMPARE(wave.windowPosition(), qint64(4096 * 3 + 100));
    QCOMPARE(wave.firstTile(), qint64(4096 * 3));
    for (int i = 0; i < wave.tileCount(); ++i)
        QCOMPARE(wave.tilePainted(i), wave.tileStart(i) + 4096 <= audio.size());
    // Past the end: the window shows the last windowBytes bytes.
    wave.audioPositionChanged(40000);
    QCOMPARE(wave.playPos(), qint64(40960 - 16000));
    // Backwards: every tile is drawn again from the buffer.
    wave.audioPositionChanged(1000);
    QCOMPARE(wave.firstTile(), qint64(1000));
    QVERIFY(wave.tilePainted(0));
    QImage image(wave.size(), QImage::Format_RGB32);
    wave.render(&image);
    int green = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            green += QColor(image.pixel(x, y)) == QColor(Qt::green);
    QVERIFY2(green > image.width() * 4, "the wave is drawn, not only the centre line");

    wave.bufferChanged(2000, audio.size() - 2000, audio.mid(2000));
    wave.audioPositionChanged(1500);
    QCOMPARE(wave.playPos(), qint64(1000)); // before the buffer: ignored

}

void TestProber::hostSessionStates()
{
    ProbeHost host(12, nullptr, nullptr);
    QSignalSpy spy(&host, &ProbeHost::tolvanSessionStateChanged);
    host.onP1SessionStatus(status(41, 0));
    QCOMPARE(host.tolvanSessionId, 41u);
    QCOMPARE(spy.count(), 0);
    host.onP1SessionStatus(status(41, 2));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).value<P1SessionID>(), 41u);
    QCOMPARE(int(spy.last().at(1).value<P1ChannelStatus>()), 2);
    QCOMPARE(int(spy.last().at(2).value<P1ChannelStatus>()), 0);
    host.onP1SessionStatus(status(42, 3));
    QCOMPARE(host.tolvanSessionId, 41u);
    host.onP1SessionStatus(status(42, 7));
    QVERIFY(!host.sessionStatuses.contains(42));
    QCOMPARE(spy.count(), 3);
    host.onP1SessionStatus(status(41, 10));
    QVERIFY(host.sessionStatuses.isEmpty());
    QCOMPARE(int(spy.last().at(1).value<P1ChannelStatus>()), 10);
    QCOMPARE(host.tolvanSessionId, 41u); // never cleared by the host
}

void TestProber::hostProtocolAndInspection_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("mode");
    QTest::newRow("IM|3") << QByteArray("IM|3") << 3;
    QTest::newRow("IM|2|x zero padded") << QByteArray("IM|2|x\0\0", 8) << 2;
    QTest::newRow("IM3") << QByteArray("IM3") << -1;
    QTest::newRow("XM|3") << QByteArray("XM|3") << -1;
    QTest::newRow("IM|x") << QByteArray("IM|x") << -1;
}

void TestProber::hostProtocolAndInspection()
{
    QFETCH(QByteArray, text);
    QFETCH(int, mode);
    ProbeHost host(3, nullptr, nullptr);
    QSignalSpy modes(&host, &ProbeHost::p1InspectionModeChanged);
    host.onP1SessionStatus(status(8, 2));
    P1InfoChannel msg = info(8, 24);
    msg.msg = text;
    host.onP1SessionInfo(msg);
    QCOMPARE(modes.count(), mode >= 0 ? 1 : 0);
    QCOMPARE(int(host.inspectionMode), mode >= 0 ? mode : 0);
    QCOMPARE(host.sessionInfos.value(8).msg, text);

    QCOMPARE(host.connectionKind(), 0);
    host.onP1SessionInfo(tolvanUser(8, true, 0, 37000));
    QCOMPARE(host.connectionKind(), 1);
    QVERIFY(!host.yacpClient);
    host.onP1SessionInfo(tolvanUser(8, false, 1, 37000));
    QCOMPARE(host.connectionKind(), 0);
    QVERIFY(!host.yacpClient);
    QCOMPARE(host.tolvanUserInfo().id, quint16(9));
}

void TestProber::hostIgnoresInfoWithoutStatus()
{
    ProbeHost host(3, nullptr, nullptr);
    host.onP1SessionInfo(tolvanUser(8, true, 1, 2000));
    QVERIFY(host.sessionInfos.isEmpty());
    QVERIFY(!host.yacpClient);
    QCOMPARE(host.tolvanSessionId, 0u);

    host.onP1SessionStatus(status(8, 2));
    host.onP1SessionStatus(status(8, 10));
    host.onP1SessionInfo(tolvanUser(8, true, 1, 2000));
    QVERIFY(host.sessionInfos.isEmpty());

    // PCM while switched off is only stored.
    host.onP1SessionStatus(status(9, 2));
    host.setWaveEnabled(true);
    P1InfoChannel pcm = info(9, 22);
    pcm.voice = squareWave(320, 1000);
    host.onP1SessionInfo(pcm);
    QCOMPARE(host.sessionInfos.value(9).voice.size(), 320);
    QVERIFY(host.waveBuffer.isEmpty());
}

void TestProber::hostYacpClientReplaced()
{
    // A router that is there but never answers: the client connects and waits.
    QTcpServer router;
    QVERIFY(router.listen(QHostAddress::LocalHost));
    QStringList lines; // outlives the host, which logs while it is destroyed
    ProbeHost host(5, nullptr, nullptr);
    host.hostAddress = QStringLiteral("127.0.0.1");
    host.localAddress = QStringLiteral("127.0.0.1");
    host.setLocalPorts(0, 0);
    connect(&host, &ProbeHost::logMsg, this, [&](const QString& line) { lines << line; });
    host.onP1SessionStatus(status(8, 2));
    host.onP1SessionInfo(tolvanUser(8, true, 1, router.serverPort()));
    QVERIFY(host.yacpClient);
    QCOMPARE(host.connectionKind(), 2);
    QCOMPARE(host.yacpClient->port(), router.serverPort());
    QPointer<YACPClient> first = host.yacpClient;
    host.onP1SessionInfo(tolvanUser(8, true, 1, router.serverPort()));
    QVERIFY(first.isNull());
    QVERIFY(host.yacpClient);
    const int stopping = lines.indexOf(QStringLiteral("Stopping YACP client"));
    QVERIFY(stopping > 0);
    QCOMPARE(lines.at(stopping + 1), QStringLiteral("Creating YACP client. Local port 0."));
    QCOMPARE(lines.count(QStringLiteral("Starting YACP client")), 2);
    QTRY_VERIFY(router.hasPendingConnections() || router.waitForNewConnection(50));
}

void TestProber::hostVoiceWaveAndLevel()
{
    ProbeHost host(3, nullptr, nullptr);
    host.onP1SessionStatus(status(8, 2));
    host.setPcmEnabled(true);
    host.setWaveEnabled(true);
    P1InfoChannel pcm = info(8, 22);
    pcm.voice = squareWave(320 * 10, 16384); // 200 ms at half scale
    host.onP1SessionInfo(pcm);
    QVERIFY(host.waveform->isReady());
    QVERIFY(host.levelTicker()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(host.measuredRms > 0, TestSupport::ScaledMs(2000));
    QVERIFY(qAbs(host.measuredRms - 0.5) < 1e-6);
    QVERIFY(qAbs(host.measuredPeak - 0.5) < 1e-6);
    QCOMPARE(host.levelMeter->lastRmsLevel(), host.measuredRms);

    host.setWaveEnabled(false);
    QVERIFY(!host.levelTicker()->isActive());
    QVERIFY(host.waveBuffer.isEmpty());
    QVERIFY(!host.waveform->isReady());
    // A view that deletes the widgets first leaves the host safe.
    delete host.waveform;
    delete host.levelMeter;
    host.setWaveEnabled(true);
    host.onP1SessionInfo(pcm);
    QVERIFY(!host.waveBuffer.isEmpty());
}

void TestProber::hostWaveBufferRelease()
{
    QStringList lines;
    ProbeHost host(3, nullptr, nullptr);
    connect(&host, &ProbeHost::logMsg, this, [&](const QString& line) { lines << line; });
    host.onP1SessionStatus(status(8, 2));
    host.setPcmEnabled(true);
    host.setWaveEnabled(true);
    P1InfoChannel pcm = info(8, 22);
    pcm.voice = QByteArray(320000, '\0');
    host.onP1SessionInfo(pcm);
    pcm.voice = QByteArray(320, '\0');
    host.onP1SessionInfo(pcm); // 320000 is not above 2 × 160000: kept whole
    QCOMPARE(host.waveBuffer.size(), 320320);
    host.onP1SessionInfo(pcm);
    QVERIFY(lines.contains(QStringLiteral("Wave: release: 160320")));
    QCOMPARE(host.waveBuffer.size(), 160000 + 320);
}

void TestProber::hostNullOutputStaysBounded()
{
    QStringList lines;
    ProbeHost host(3, nullptr, nullptr);
    connect(&host, &ProbeHost::logMsg, this, [&](const QString& line) { lines << line; });
    host.listAudioDevices();
    QVERIFY(lines.filter(QStringLiteral("Audio device default: ")).size() == 1);
    host.onP1SessionStatus(status(8, 2));
    host.setPcmEnabled(true);
    host.setAudioEnabled(true);
    QVERIFY(lines.filter(QRegularExpression("^Audio: default buffer: \\d+ bytes$")).size() == 1);
    P1InfoChannel pcm = info(8, 22);
    pcm.voice = squareWave(320, 8000);
    QElapsedTimer clock;
    clock.start();
    // 5 s of voice delivered as fast as it comes; a null output takes none or little of it.
    for (int i = 0; i < 250; ++i) {
        host.onP1SessionInfo(pcm);
        if (i % 25 == 0)
            QCoreApplication::processEvents();
    }
    QVERIFY(host.playbackBuffer.size() <= 2 * 16000);
    QVERIFY(clock.elapsed() < TestSupport::ScaledMs(4000));
    if (host.output()->error() != QAudio::NoError)
        QVERIFY(lines.contains(QStringLiteral("Audio: state=2")));
    host.setPcmEnabled(false);
    QVERIFY(host.playbackBuffer.isEmpty());
    QCOMPARE(host.output()->state(), QAudio::StoppedState);
}

void TestProber::hostRetiredIgnoresVoice()
{
    auto* host = new ProbeHost(3, nullptr, nullptr);
    QPointer<Waveform> wave = host->waveform;
    host->onP1SessionStatus(status(8, 2));
    host->setPcmEnabled(true);
    host->setWaveEnabled(true);
    P1InfoChannel pcm = info(8, 22);
    pcm.voice = squareWave(3200, 1000);
    host->onP1SessionInfo(pcm);
    QVERIFY(host->levelTicker()->isActive());
    host->retire();
    QVERIFY(!host->levelTicker()->isActive());
    host->onP1SessionInfo(pcm);
    QVERIFY(host->waveBuffer.isEmpty());
    delete host;
    QVERIFY(wave.isNull()); // never placed in a view: the host frees it
}

void TestProber::hostOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    QTest::newRow("20 after 3") << "10.0.0.20" << "10.0.0.3" << false;
    QTest::newRow("3 before 20") << "10.0.0.3" << "10.0.0.20" << true;
    QTest::newRow("second section") << "10.1.0.5" << "10.2.0.1" << true;
    QTest::newRow("zero section") << "10.0.0.5" << "10.0.1.5" << true;
    QTest::newRow("equal") << "10.0.0.5" << "10.0.0.5" << false;
    // The cycle 10.0.3.1 < 10.1.4.1 < 10.2.1.1 < 10.0.3.1 is broken: 10.0.3.1 comes first.
    QTest::newRow("no cycle") << "10.2.1.1" << "10.0.3.1" << false;
    QTest::newRow("no cycle back") << "10.0.3.1" << "10.2.1.1" << true;
    QTest::newRow("not a number") << "host-b" << "host-a" << false;
}

void TestProber::hostOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QTEST(Prober::lessByHostIp(a, b), "less");
    QStringList list{"10.2.1.1", "10.0.3.1", "10.1.4.1", "10.0.0.20", "10.0.0.3"};
    std::sort(list.begin(), list.end(), &Prober::lessByHostIp);
    QCOMPARE(list, QStringList({"10.0.0.3", "10.0.0.20", "10.0.3.1", "10.1.4.1", "10.2.1.1"}));
}

// The window's fixed texts are looked up in the context "Prober", so a translation reaches them.
void TestProber::formTextsInTheirContext()
{
    class ProberTranslator : public QTranslator
    {
    public:
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            return QLatin1String(context) == QLatin1String("Prober") ? QStringLiteral("[%1]").arg(QString::fromUtf8(source))
                                                                     : QString();
        }
        bool isEmpty() const override { return false; }
    } translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    {
        ConsoleFiles files;
        Prober console(nullptr, nullptr, nullptr);
        ProberForm* ui = console.form();
        QCOMPARE(ui->pSelect->title(), QStringLiteral("[Управление]"));
        QCOMPARE(ui->btAdd->text(), QStringLiteral("[Подключиться]"));
        QVERIFY(ui->btACPGoTerm->text() == QStringLiteral("[Go!]"));
        QCOMPARE(ui->lwACPRadios->horizontalHeaderItem(1)->text(), QStringLiteral("[RX]"));
    }
    QCoreApplication::removeTranslator(&translator);
}

// The console's meta-object: its three signals (maintenanceRequired's default argument makes a
// second one), then its slots in their fixed order, the console's own after them.
void TestProber::slotOrder()
{
    const QMetaObject& mo = Prober::staticMetaObject;
    QStringList methods;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        methods << QString::fromLatin1(mo.method(i).methodSignature());
    const QStringList expected{
        "logMsg(QString)", "maintenanceRequired(int,bool)", "maintenanceRequired(int)",
        "P1NetDisconnected()", "P1ConnectionStateChanged(bool)", "P1Error(uint,uint,QString)",
        "P1AddressStatus(uint,P1Protocol::P1StatusAddress)", "P1NetworkStatus(uint,P1Protocol::P1MSGNetworkStatus)",
        "P1SessionStatusLog(uint,P1Protocol::P1StatusChannel)", "P1SessionStatus(uint,P1Protocol::P1StatusChannel)",
        "P1SessionInfoLog(uint,P1Protocol::P1InfoChannel)", "P1SessionInfo(uint,P1Protocol::P1InfoChannel)",
        "P1GuiStatus(uint,P1Protocol::P1MSGGuiStatusIndicator)", "P1DevCtlStatus(uint,P1Protocol::P1MSGDevCtlStatus)",
        "P1DevCtlInfo(uint,P1Protocol::P1MSGDevCtlInfo)", "editorDestroyed(QObject*)", "on_btClose_clicked()",
        "on_btSelect_clicked()", "on_btAdd_clicked()", "on_btDel_clicked()", "p1InspectionMode_toggled(bool)",
        "p1Microphone_toggled(bool)", "blockFixedConn_clicked()", "listenFixedConn_clicked()",
        "controlFixedConn_clicked()", "blockAk_clicked()", "listenAk_clicked()", "incomingDisconnect_clicked()",
        "blockTS_clicked()", "listenTS_clicked()", "selectAudioDevice()"};
    QCOMPARE(methods.mid(0, expected.size()), expected);
}

void TestProber::consoleLogWriter()
{
    ConsoleFiles files;
    applicationTitle = QStringLiteral("ZEDI");
    Prober console(nullptr, nullptr, nullptr);
    QCOMPARE(console.windowTitle(), QStringLiteral("ZEDI - технический контроль"));
    QCOMPARE(console.property("hostid").toInt(), -1);
    ProberForm* ui = console.form();
    // The host control panel's grid, found by its name: no spacing, no margins.
    auto* hostControl = ui->pHostControl->findChild<QGridLayout*>(QStringLiteral("layHosControl"));
    QVERIFY(hostControl);
    QCOMPARE(hostControl->spacing(), 0);
    QCOMPARE(hostControl->contentsMargins(), QMargins());
    QSignalSpy copies(&console, &Prober::logMsg);
    console.writeLog("hidden"); // not shown yet: nothing at all
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    QVERIFY(ui->edLog->isVisible());
    // However tall the window, the log keeps its own height within 50 to 500 px and the session
    // table takes all the spare room.
    QMap<int, QPair<int, int>> logAndTable;
    for (int height : {702, 1600, 702}) {
        console.resize(1153, height);
        QTRY_COMPARE(console.height(), height);
        QVERIFY2(ui->edLog->height() >= 50 && ui->edLog->height() <= 500, qPrintable(QString::number(ui->edLog->height())));
        QVERIFY2(ui->tableSessions->height() > ui->edLog->height(),
                 qPrintable(QStringLiteral("table %1, log %2").arg(ui->tableSessions->height()).arg(ui->edLog->height())));
        if (logAndTable.contains(height))
            QCOMPARE(logAndTable.value(height), qMakePair(ui->edLog->height(), ui->tableSessions->height()));
        logAndTable.insert(height, qMakePair(ui->edLog->height(), ui->tableSessions->height()));
        CguiTest::writeScreenshot(&console, QStringLiteral("prober-log-%1.png").arg(height));
    }
    QCOMPARE(logAndTable.value(1600).first, logAndTable.value(702).first);
    QCOMPARE(logAndTable.value(1600).second - logAndTable.value(702).second, 1600 - 702);
    console.resize(1153, 702);
    // The session table shows neither header; Tab from the element tree goes to "Закрыть".
    QVERIFY(!ui->tableSessions->horizontalHeader()->isVisible() && !ui->tableSessions->verticalHeader()->isVisible());
    QCOMPARE(ui->tableSessions->columnCount(), 4);
    ui->treeSE->setFocus();
    QTRY_VERIFY(ui->treeSE->hasFocus());
    QTest::keyClick(ui->treeSE, Qt::Key_Tab);
    QTRY_VERIFY(ui->btClose->hasFocus());
    // The test-term panel is built whole, though the console hides it.
    QVERIFY(ui->pTestTerm->isHidden());
    QCOMPARE(ui->pTestTerm->findChild<QLabel*>("label_3")->text(), QStringLiteral("Тест Term"));
    QVERIFY(ui->edACPCaller->text().startsWith("sip:51@"));
    QVERIFY(ui->edACPCalled->text().startsWith("sip:50@"));
    QCOMPARE(ui->btACPGoTerm->text(), QStringLiteral("Go!"));
    ui->btLogPrefilter->setChecked(true);
    const QStringList lines{"a PING b", "x play y", "display list", "play first", "< P1SessionInfo: code=PCM_VOICE",
                            "kept"};
    for (const QString& line : lines)
        console.writeLog(line);
    QCOMPARE(copies.count(), 3);
    QCOMPARE(copies.at(0).at(0).toString(), QStringLiteral("display list"));
    ui->btLogPrefilter->setChecked(false);
    console.writeLog("< P1SessionInfo: code=PCM_VOICE, sz=320");
    QCOMPARE(copies.count(), 3); // in the pane, never in the main log
    QVERIFY(ui->edLog->toPlainText().contains("PCM_VOICE, sz=320"));
    ui->btLogPause->setChecked(true);
    console.writeLog("paused");
    ui->btLogPause->setChecked(false);
    QVERIFY(!ui->edLog->toPlainText().contains("paused"));
    for (int i = 0; i < 160; ++i)
        console.writeLog(QStringLiteral("line %1").arg(i));
    QCOMPARE(ui->edLog->document()->blockCount(), 150);
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} line 159$")
                .match(ui->edLog->document()->lastBlock().text())
                .hasMatch());
    ui->btLog->setChecked(false);
    console.writeLog("after hiding");
    QCOMPARE(copies.last().at(0).toString(), QStringLiteral("line 159"));

    // Escape leaves the console open; hiding stores the log switches.
    QTest::keyClick(&console, Qt::Key_Escape);
    QVERIFY(console.isVisible());
    console.hide();
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    QCOMPARE(settings.value("Prober/LogEnabled").toBool(), false);
}

void TestProber::consoleOverScriptedServer()
{
    runInside("scripted", 120000);
}

// Without the local test server's program the console says so in its window; the tables name
// their columns.
void TestProber::missingServerShown()
{
    ConsoleFiles files;
    QTemporaryDir programDir;
    P1Manager manager(nullptr, programDir.path());
    manager.createClient();
    QSignalSpy missing(&manager, &P1Manager::serverMissing);
    Prober console(&manager, nullptr, nullptr);
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    QTRY_VERIFY(!missing.isEmpty());
    const QString program = programDir.path() + "/server/zqv-terminal-server";
    QCOMPARE(missing.first().first().toString(), program);
    QLabel* status = console.form()->lServerInfo;
    QTRY_COMPARE(status->text(), QStringLiteral("Тестовый сервер не найден: ") + program);
    QVERIFY(status->isVisible());
    // A later link report does not hide it.
    QTest::qWait(300);
    QCOMPARE(status->text(), QStringLiteral("Тестовый сервер не найден: ") + program);

    const auto headers = [](QTableWidget* table) {
        QStringList texts;
        for (int c = 0; c < table->columnCount(); ++c)
            texts << (table->horizontalHeaderItem(c) ? table->horizontalHeaderItem(c)->text() : QString());
        return texts;
    };
    ProberForm* ui = console.form();
    QCOMPARE(headers(ui->tableSessions), (QStringList{"Объект", "Подключение", "Уровень", "Граф"}));
    QCOMPARE(CguiTest::clippedText(ui->tableSessions->horizontalHeader()), QString());
    QCOMPARE(headers(ui->lwACPRadios), (QStringList{"Название", "RX", "TX", "Ресурс", "Владелец"}));
    QCOMPARE(headers(ui->lwACPGgs), (QStringList{"Название", "Ресурс", "Владелец"}));
    QCOMPARE(headers(ui->lwACPTrunks), (QStringList{"#", "Логика", "Состояние"}));
    // The log's tool buttons are pictures (the pause one with its text), the volume label shows
    // the volume control's picture, and the accept button reads "OK".
    ui->btLog->setChecked(true);
    for (QToolButton* b : {ui->btLogPause, ui->btLogPrefilter, ui->btLogClear, ui->btLog}) {
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
        QCOMPARE(b->toolButtonStyle(), b == ui->btLogPause ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        QVERIFY(b->isVisible());
    }
    QCOMPARE(ui->btLogClear->toolTip(), QStringLiteral("Очистить"));
    QVERIFY(!ui->lAudioVolume->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(ui->lAudioVolume->pixmap(Qt::ReturnByValue).toImage(), QPixmap(":/images/volume.png").toImage());
    QCOMPARE(ui->btSelect->text(), QStringLiteral("OK"));
    // The session parameters of the AK and timeslot tabs have their title; the audio labels are
    // clicked like buttons.
    for (const char* name : {"label_2", "label_4"})
        QCOMPARE(ui->tabsACP->findChild<QLabel*>(name)->text(), QStringLiteral("Дополнительные параметры"));
    for (QLabel* l : {static_cast<QLabel*>(ui->lAudioSpeaker), static_cast<QLabel*>(ui->lAudioMicrophone),
                      static_cast<QLabel*>(ui->lAudioVolume)})
        QCOMPARE(l->cursor().shape(), Qt::PointingHandCursor);
    CguiTest::writeScreenshot(&console, "prober-layout.png");
    console.close();
}

void TestProber::consoleWithRealServer()
{
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("zqv-terminal-server is not built");
    runInside("real", 200000);
}

// The monitor's fixed texts, and where the radio flag boxes sit in their grid (cell row, column
// and row span; -1 where the text is all that matters).
void TestProber::monitorFormTexts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    const auto add = [](const char* object, const char* property, const QString& text, int row = -1, int column = -1,
                        int rowSpan = 1) {
        QTest::newRow(object) << QString::fromLatin1(object) << QString::fromLatin1(property) << text << row << column
                              << rowSpan;
    };
    add("pTools", "title", "Управление");
    add("btAdd", "text", "Подключиться");
    add("btDel", "text", "");
    add("btPCM", "text", "Прослушивание");
    add("lGeneratorHead", "text", "Генератор", 0, 0);
    add("label_2", "text", "Частота, Гц", 1, 0);
    add("label_3", "text", "Уровень, дБ", 2, 0);
    add("btGenerator", "text", "Активировать", 3, 0);
    add("lRadioFHead", "text", "Состояние радиоканала", 0, 0);
    add("cbRadioFlag0", "text", "Тангента", 1, 0);
    add("cbRadioFlag1", "text", "Голос на ПРМ", 2, 0);
    add("cbRadioFlag2", "text", "Голос на ПРД", 3, 0, 2);
    add("cbRadioFlag3", "text", "Владение тангентой", 5, 0);
    add("lRadioFlag47", "text", "      Приоритет: ?", 6, 0);
    add("lRadioFlagExLi", "text", "ЛИ: ?", 8, 0);
    add("cbRadioFlagEx0", "text", "Питание", 1, 1);
    add("cbRadioFlagEx1", "text", "Самопрослушивание", 2, 1);
    add("cbRadioFlagEx2", "text", "Работа на резервной РСТ", 3, 1);
    add("cbRadioFlagEx3", "text", "Активность приёмника", 4, 1, 2);
    add("cbRadioFlagEx6", "text", "Сработал SQL на приёме", 6, 1);
    add("cbRadioFlagEx4", "text", "SELCAL активен", 7, 1);
    add("cbRadioFlagEx5", "text", "SELCAL завершен", 8, 1);
    add("btPtt", "text", "ТАНГЕНТА");
    add("btMic", "text", "МИКРОФОН");
    add("btLogPause", "text", "Пауза");
    add("btLogPrefilter", "toolTip", "Не выводить некоторые массовые сообщения");
    add("btLogClear", "toolTip", "Очистить");
    add("btClose", "text", "Закрыть");
}

void TestProber::monitorFormTexts()
{
    QFETCH(QString, object);
    QFETCH(QString, property);
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, rowSpan);
    ProbeHost host(14, nullptr, nullptr);
    P1Channel channel(P1Channel::Radio, 14, nullptr);
    ProbeChannelMon monitor(&host, &channel, nullptr);
    QCOMPARE(monitor.objectName(), QStringLiteral("ProbeChannelMon"));
    QWidget* w = monitor.findChild<QWidget*>(object);
    QVERIFY2(w, qPrintable(object));
    QCOMPARE(w->property(property.toLatin1().constData()).toString(), text);
    if (row < 0)
        return;
    auto* grid = qobject_cast<QGridLayout*>(w->parentWidget()->layout());
    QVERIFY(grid);
    int r = -1, c = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(w), &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(rs, rowSpan);
}

void TestProber::monitorVoice()
{
    ProbeHost host(14, nullptr, nullptr);
    P1Channel channel(P1Channel::Radio, 14, nullptr);
    channel.setState(700);
    ProbeChannelMon monitor(&host, &channel, nullptr);
    QStringList lines;
    connect(&monitor, &ProbeChannelMon::logMsg, this, [&](const QString& l) { lines << l; });
    P1InfoChannel pcm = info(700, 22);
    pcm.voice = squareWave(320, 8000);

    // Playback only: the waveform and level stay untouched.
    monitor.btAudio->setChecked(true);
    QVERIFY(monitor.isPcmRequested());
    monitor.P1SessionInfo(0, pcm);
    QVERIFY(monitor.waveData().isEmpty());
    // Voice of another session is not ours.
    monitor.btWave->setChecked(true);
    monitor.P1SessionInfo(0, info(701, 22));
    QVERIFY(monitor.waveData().isEmpty());

    // 20 s kept at most: the block arriving onto 1001 blocks cuts back to the last 10 s.
    for (int i = 0; i < 1001; ++i)
        monitor.P1SessionInfo(0, pcm);
    QCOMPARE(monitor.waveData().size(), 1001 * 320);
    QVERIFY(lines.filter("Wave: release").isEmpty());
    monitor.P1SessionInfo(0, pcm);
    QCOMPARE(lines.filter("Wave: release"), QStringList {"Wave: release: 160320"});
    QCOMPARE(monitor.waveData().size(), 501 * 320);

    // A block of odd length from the server: the level window then starts on an odd byte and is
    // still measured (the refresh tick runs every 80 ms once the wave has data).
    monitor.btWave->setChecked(false);
    monitor.btWave->setChecked(true);
    P1InfoChannel odd = info(700, 22);
    odd.voice = squareWave(1601, 8000);
    monitor.P1SessionInfo(0, odd);
    auto* meter = monitor.findChild<LevelMeter*>();
    QVERIFY(meter);
    QTRY_VERIFY_WITH_TIMEOUT(meter->lastRmsLevel() > 0.0, TestSupport::ScaledMs(3000));

    // Both switches off: PCM no longer wanted, the buffers go.
    monitor.btWave->setChecked(false);
    QVERIFY(monitor.isPcmRequested());
    monitor.btAudio->setChecked(false);
    QVERIFY(!monitor.isPcmRequested());
    QVERIFY(monitor.waveData().isEmpty());

    // Escape does not close the window.
    monitor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&monitor));
    QTest::keyClick(&monitor, Qt::Key_Escape);
    QVERIFY(monitor.isVisible());
}

void TestProber::deviceNamesOffered_data()
{
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("bound device gone still heads the list")
        << "usbcard" << QStringList {"pulse", "default:CARD=PCH"} << QStringList {"usbcard", "pulse", "PCH"};
    QTest::newRow("one entry per card, pulse once")
        << "" << QStringList {"default:CARD=PCH", "sysdefault:CARD=PCH", "pulse", "pulse", "front:CARD=PCH,DEV=0"}
        << QStringList {"PCH", "pulse"};
    QTest::newRow("other devices are not offered")
        << "" << QStringList {"null", "hw:CARD=PCH,DEV=0", "default"} << QStringList {};
    QTest::newRow("bound name repeated by a card")
        << "PCH" << QStringList {"default:CARD=PCH"} << QStringList {"PCH"};
}

void TestProber::deviceNamesOffered()
{
    QFETCH(QString, bound);
    QFETCH(QStringList, devices);
    QFETCH(QStringList, offered);
    QCOMPARE(AudioDeviceSelector::offeredNames(bound, devices), offered);
}

void TestProber::gatewayToolsAndMonitor()
{
    runInside("gateway", 120000);
}

void TestProber::realServerChannelsOnNullSink()
{
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("zqv-terminal-server is not built");
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
        QSKIP("pulseaudio is not installed");
    PrivatePulse pulse;
    if (!pulse.start())
        QSKIP(qPrintable(pulse.failure));
    // The namespace run (and the server it starts) reach the sound server through its socket.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + pulse.socket().toUtf8());
    runInside("realpulse", 120000);
    qputenv("PULSE_SERVER", saved);
}

void TestProber::probedServerToneOnNullSink()
{
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)))
        QSKIP("zqv-terminal-server is not built");
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() || QStandardPaths::findExecutable("parec").isEmpty())
        QSKIP("pulseaudio and parec are not installed");
    PrivatePulse pulse;
    if (!pulse.start())
        QSKIP(qPrintable(pulse.failure));
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + pulse.socket().toUtf8());
    runInside("realtone", 180000);
    qputenv("PULSE_SERVER", saved);
}

void TestProber::elementTreeFromDatabase()
{
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QTemporaryDir dir;
    const QString file = dir.filePath("prober.fdb");
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    QString e;
    QVERIFY2(db.dbExecuteInTransaction("delete from tb_ip_address", std::nullopt, e), qPrintable(e));
    QVERIFY2(db.dbExecuteInTransaction("delete from tb_sys_elements", std::nullopt, e), qPrintable(e));
    const auto add = [&](const char* ip, int type, const QString& desc) {
        return CguiDbTest::value(db, QStringLiteral("select host_id from add_sys_element('%1', %2, '%3')").arg(ip).arg(type).arg(desc)).toInt();
    };
    QVERIFY(add("10.0.0.20", 1, "А  пульт ") > 0);
    QVERIFY(add("10.0.0.3", 1, "Б пульт") > 0);
    QVERIFY(add("10.0.0.7", 16, "Консоль") > 0);
    const int gateway = add("10.1.0.9", 36, "Шлюз");
    QVERIFY(gateway > 0);
    QVERIFY2(db.dbExecuteInTransaction("insert into tb_ip_address (host_id, host_ip) values (?, '10.1.0.2')",
                                       QVariantList{gateway}, e), qPrintable(e));

    ConsoleFiles files;
    {
        QSettings settings(mainConfigFile, QSettings::IniFormat);
        settings.setValue("Prober/OpenTypes", QVariantList{1, 36});
    }
    QImage picture(12, 12, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer pngBuffer(&png);
    picture.save(&pngBuffer, "PNG");
    Prober console(nullptr, &db, nullptr, {{1, {QStringLiteral("Пульты"), QByteArray()}}, {36, {QStringLiteral("Шлюзы"), png}}});
    QTreeWidget* tree = console.form()->treeSE;
    QCOMPARE(tree->topLevelItemCount(), 3);
    QTreeWidgetItem* terminals = tree->topLevelItem(0);
    QCOMPARE(terminals->text(0), QStringLiteral("Пульты"));
    // Groups show their type's picture; a type without one (or missing from the table) shows none.
    QVERIFY(terminals->data(0, Qt::DecorationRole).isNull());
    QVERIFY(tree->topLevelItem(1)->text(0).isEmpty());
    QVERIFY(tree->topLevelItem(1)->data(0, Qt::DecorationRole).isNull());
    QVERIFY(!tree->topLevelItem(2)->icon(0).isNull());
    QCOMPARE(terminals->childCount(), 2);
    // By address, whatever the descriptions; descriptions simplified.
    QCOMPARE(terminals->child(0)->text(0), QStringLiteral("Б пульт"));
    QCOMPARE(terminals->child(1)->text(0), QStringLiteral("А пульт"));
    QCOMPARE(terminals->child(1)->data(0, Qt::UserRole + 2).toString(), QStringLiteral("10.0.0.20"));
    QVERIFY(terminals->isExpanded());
    QVERIFY(!tree->topLevelItem(1)->isExpanded());
    QTreeWidgetItem* gateways = tree->topLevelItem(2);
    QVERIFY(gateways->isExpanded());
    QCOMPARE(gateways->childCount(), 2); // one item per address
    QCOMPARE(gateways->child(0)->data(0, Qt::UserRole + 2).toString(), QStringLiteral("10.1.0.2"));
    QCOMPARE(tree->currentItem(), terminals);
    QVERIFY(console.form()->lSeName->text().isEmpty());
    QVERIFY(!console.form()->btAdd->isEnabled());

    // Hiding stores the expanded groups in tree order.
    tree->topLevelItem(1)->setExpanded(true);
    gateways->setExpanded(false);
    console.show();
    console.hide();
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    QCOMPARE(settings.value("Prober/OpenTypes").toList(), QVariantList({1, 16}));
}

// A first opening has the defaults; a hide stores the switches and the tab, the next opening
// restores them; the radio addresses are read anew at each construction; a maximised close keeps
// the stored position and size.
void TestProber::settingsKeptAcrossOpenings()
{
    QTemporaryDir dir;
    const auto restore = qScopeGuard([main = mainConfigFile, geo = geoConfigFile, features = featureSettings] {
        mainConfigFile = main;
        geoConfigFile = geo;
        featureSettings = features;
    });
    mainConfigFile = dir.filePath("control-gui.conf");
    geoConfigFile = dir.filePath("control-gui_geo.conf");
    {
        QSettings settings(mainConfigFile, QSettings::IniFormat);
        settings.setValue("Prober/radiorx", "10.0.0.1:5000");
    }
    {
        Prober console(nullptr, nullptr, nullptr);
        ProberForm* ui = console.form();
        QVERIFY(!ui->btLog->isChecked());
        QVERIFY(ui->btLogPrefilter->isChecked());
        QVERIFY(!ui->btLogPause->isChecked());
        QCOMPARE(ui->tabsACP->currentIndex(), 0);
        QCOMPARE(featureSettings.value("radiorx").toString(), QStringLiteral("10.0.0.1:5000"));
        QCOMPARE(featureSettings.value("radiotx").toString(), QString());
        console.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        QVERIFY(!ui->edLog->isVisible());
        ui->btLog->setChecked(true);
        ui->btLogPause->setChecked(true);
        ui->btLogPrefilter->setChecked(false);
        ui->tabsACP->setCurrentIndex(ui->tabsACP->count() - 1);
        console.hide();
    }
    {
        QSettings settings(mainConfigFile, QSettings::IniFormat);
        QCOMPARE(settings.value("Prober/LogEnabled").toBool(), true);
        QCOMPARE(settings.value("Prober/LogPaused").toBool(), true);
        QCOMPARE(settings.value("Prober/LogPrefilter").toBool(), false);
        QVERIFY(settings.value("Prober/TabACP").toInt() > 0);
        QVERIFY(!settings.contains("Prober/radiorx") || settings.value("Prober/radiorx").toString() == "10.0.0.1:5000");
        QVERIFY(!settings.contains("Prober/Contact"));
        settings.setValue("Prober/radiorx", "10.0.0.2:5000");
    }
    QPoint storedPos;
    QSize storedSize;
    {
        QSettings geo(geoConfigFile, QSettings::IniFormat);
        QVERIFY(geo.contains("Geometry/Prober_S"));
        QVERIFY(geo.contains("Geometry/Prober_P"));
        QVERIFY(!geo.contains("Geometry/Prober_M"));
        storedPos = geo.value("Geometry/Prober_P").toPoint();
        storedSize = geo.value("Geometry/Prober_S").toSize();
        QVERIFY(geo.contains("Controls/tableSessions"));
    }
    {
        Prober console(nullptr, nullptr, nullptr);
        ProberForm* ui = console.form();
        QVERIFY(ui->btLog->isChecked());
        QVERIFY(ui->btLogPause->isChecked());
        QVERIFY(!ui->btLogPrefilter->isChecked());
        QCOMPARE(ui->tabsACP->currentIndex(), ui->tabsACP->count() - 1);
        QCOMPARE(featureSettings.value("radiorx").toString(), QStringLiteral("10.0.0.2:5000"));
        console.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&console));
        QTRY_VERIFY(console.isMaximized());
        console.hide();
    }
    QSettings geo(geoConfigFile, QSettings::IniFormat);
    QCOMPARE(geo.value("Geometry/Prober_M").toBool(), true);
    QCOMPARE(geo.value("Geometry/Prober_P").toPoint(), storedPos);
    QCOMPARE(geo.value("Geometry/Prober_S").toSize(), storedSize);
}

void TestProber::hostPlaysToNullSink()
{
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() || QStandardPaths::findExecutable("parec").isEmpty())
        QSKIP("pulseaudio and parec are not installed");
    // A private sound server with a null sink; Qt's PulseAudio plugin keeps the server it first
    // met, so the playback runs in a child process of its own.
    PrivatePulse pulse;
    if (!pulse.start())
        QSKIP(qPrintable(pulse.failure));
    QProcessEnvironment env = pulse.environment();
    env.insert(InsideVariable, "pulse");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(TestSupport::ScaledMs(60000)));
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(child.exitCode() == 0 && output.contains("Totals: "), qPrintable(output.right(TestSupport::MessageTailChars)));
}

// Runs inside "unshare -rn": the console's manager dials 127.0.0.1:37004, where a scripted P1
// peer stands in for the local test terminal server (the program folder has no server, so the
// manager starts none).
class TestProberInside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void probeLifecycle();
    void realLocalServer();
    void playbackOnNullSink();
    void gatewayToolsAndMonitor();
    void realChannelsOnNullSink();
    void probedServerTone();
    void monitorOnTestRadio();
};

void TestProberInside::initTestCase()
{
    if (qEnvironmentVariable(InsideVariable) == "pulse")
        return; // no namespace here: the machine's network is left alone
    auto run = [](const QStringList& args) { return QProcess::execute("ip", args) == 0; };
    QVERIFY(run({"link", "set", "lo", "up"}));
    if (qEnvironmentVariable(InsideVariable).startsWith("real")) {
        // The local server's SIP point needs a private address.
        bool unsupported = false;
        const QString error = NamespaceTestSupport::AddPrivateAddress(QStringLiteral("10.77.0.5/24"), &unsupported);
        if (unsupported)
            QSKIP(qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

// The built terminal server placed where the console's manager starts its local server.
bool copyLocalServer(const QString& server)
{
    return QDir().mkpath(QFileInfo(server).path()) && PlaceProgram(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), server);
}

// Server processes started from this folder (read from /proc). A child the server forks to run a
// tool shows the server's program until it execs: it is not a second server.
QList<qint64> serverPids(const QString& program)
{
    QList<qint64> pids;
    QList<qint64> parents;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs))
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == QFileInfo(program).canonicalFilePath()) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            // "pid (name) state ppid ...": the name may hold spaces, so read after the last ')'.
            const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            pids << pid.toLongLong();
            parents << (fields.size() > 1 ? fields.at(1).toLongLong() : 0);
        }
    QList<qint64> servers;
    for (int i = 0; i < pids.size(); ++i)
        if (!pids.contains(parents.at(i)))
            servers << pids.at(i);
    return servers;
}

void TestProberInside::playbackOnNullSink()
{
    if (qEnvironmentVariable(InsideVariable) != "pulse")
        return; // the namespace runs
    // 2 s of 1 kHz at a quarter of full scale, played while the sink's monitor is recorded.
    const int seconds = 2;
    QByteArray voice(8000 * 2 * seconds, '\0');
    double sourceSquares = 0;
    for (int i = 0; i < voice.size() / 2; ++i) {
        const qint16 v = qint16(8192 * std::sin(2 * M_PI * 1000 * i / 8000.0));
        voice[2 * i] = char(v & 0xFF);
        voice[2 * i + 1] = char((v >> 8) & 0xFF);
        sourceSquares += double(v) * v;
    }
    const double sourceRms = std::sqrt(sourceSquares / (voice.size() / 2));

    QProcess parec;
    parec.start("parec", SoundCheck::monitorRecording("probe.monitor"));
    QVERIFY2(SoundCheck::recordingRuns(parec), parec.readAllStandardError().constData());

    QStringList lines;
    ProbeHost host(1, nullptr, nullptr);
    connect(&host, &ProbeHost::logMsg, this, [&](const QString& l) { lines << l; });
    host.onP1SessionStatus(status(5, 2));
    host.setPcmEnabled(true);
    host.setAudioEnabled(true);
    QVERIFY2(!lines.contains("Audio: state=2"), qPrintable(lines.join('\n')));
    // Voice arrives as the terminal server sends it: 20 ms records, in real time.
    P1InfoChannel pcm = info(5, 22);
    QElapsedTimer clock;
    clock.start();
    for (int offset = 0; offset < voice.size(); offset += 320) {
        while (clock.elapsed() < offset / 16)
            QTest::qWait(5);
        pcm.voice = voice.mid(offset, 320);
        host.onP1SessionInfo(pcm);
    }
    QTest::qWait(600);
    ::kill(pid_t(parec.processId()), SIGINT); // parec flushes what it has on SIGINT
    QVERIFY(parec.waitForFinished(TestSupport::ScaledMs(5000)));
    const QByteArray recorded = parec.readAllStandardOutput();
    const double recordedRms = SoundCheck::loudestRms(recorded);
    QVERIFY2(recordedRms >= 0, qPrintable(QString("recorded %1 bytes").arg(recorded.size())));
    const double db = 20 * std::log10(recordedRms / sourceRms);
    QVERIFY2(std::abs(db) <= 3, qPrintable(QString("the sink's level is %1 dB from the voice's").arg(db)));
}


// The local server's commands in the order they came, as short texts ("SP1=1 s=5", "MUX- s=9<5",
// "SD16 s=5", "SP22=0 s=5", "SP13 s=9", "SA ch caller called").
QStringList commandLines(const P1ScriptedPeer& peer)
{
    QStringList lines;
    for (const QByteArray& packet : peer.Received()) {
        const quint16 code = quint16(quint8(packet[0]) | (quint8(packet[1]) << 8));
        if (code == P1_SA) {
            P1ActivateChannel rec;
            if (P1ActivateChannel::Read(packet, rec))
                lines << QStringLiteral("SA %1 %2 %3").arg(rec.channel).arg(QString(rec.caller), QString(rec.called));
        } else if (code == P1_SD) {
            P1DeactivateChannel rec;
            if (P1DeactivateChannel::Read(packet, rec))
                lines << QStringLiteral("SD%1 s=%2").arg(rec.releaseCause).arg(rec.session);
        } else if (code == P1_SP) {
            P1ControlChannel rec;
            if (!P1ControlChannel::Read(packet, rec))
                continue;
            if (rec.param == 1)
                lines << QStringLiteral("SP1=%1 s=%2").arg(rec.radioFlags).arg(rec.session);
            else if (rec.param == 22)
                lines << QStringLiteral("SP22=%1 s=%2").arg(rec.pcmOn).arg(rec.session);
            else if (rec.param == 13)
                lines << QStringLiteral("SP13=%1 s=%2").arg(rec.filePos).arg(rec.session);
        } else if (code == P1_MUX) {
            P1MuxChannel rec;
            if (P1MuxChannel::Read(packet, rec))
                lines << QStringLiteral("MUX%1 s=%2<%3")
                             .arg(rec.operation == 1 ? "+" : "-")
                             .arg(rec.session)
                             .arg(rec.entries.value(0).session);
        }
    }
    return lines;
}

void TestProberInside::gatewayToolsAndMonitor()
{
    if (qEnvironmentVariable(InsideVariable) != "gateway")
        return;
    ConsoleFiles files;
    {
        QSettings settings(mainConfigFile, QSettings::IniFormat);
        settings.setValue("Prober/radiorx", "");
    }
    P1ScriptedPeer local;
    QVERIFY(local.Listen(37004));
    QTemporaryDir program;
    P1Manager manager(nullptr, program.path());
    manager.createClient();
    Prober console(&manager, nullptr, nullptr);
    ProberForm* ui = console.form();
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    QTRY_VERIFY_WITH_TIMEOUT(manager.client()->isConnected(), TestSupport::ScaledMs(15000));
    QTRY_COMPARE(local.ReceivedWithCode(P1_SA).size(), 2);
    auto answer = [&](uint cid, uint session, quint8 sig, quint8 media, const QByteArray& caller = {},
                      const QByteArray& called = {}) {
        P1StatusChannel st;
        st.head.cid = cid;
        st.session = session;
        st.sigStatus = sig;
        st.mediaStatus = media;
        st.caller = caller;
        st.called = called;
        QVERIFY(local.Inject(bytes(st)));
    };
    const QList<P1ActivateChannel> audio = received<P1ActivateChannel>(local, P1_SA);
    answer(audio.at(0).head.cid, 501, 2, 2, "usb-mic", "line-out");
    answer(audio.at(1).head.cid, 502, 2, 2, "line", "speaker");
    QTRY_VERIFY(console.microphoneChannel() && console.speakerChannel());

    // A gateway probe with its YACP client on the fake router.
    FakeYacpRouter router;
    QVERIFY(router.start());
    auto* group = new QTreeWidgetItem(ui->treeSE);
    group->setData(0, Qt::UserRole, 36);
    auto* gateway = new QTreeWidgetItem(group);
    gateway->setText(0, "Gateway");
    gateway->setData(0, Qt::UserRole, 36);
    gateway->setData(0, Qt::UserRole + 1, 14);
    gateway->setData(0, Qt::UserRole + 2, "127.0.0.1");
    ui->treeSE->setCurrentItem(gateway);
    local.ClearReceived();
    ui->btAdd->click();
    QTRY_COMPARE(local.ReceivedWithCode(P1_SA).size(), 1);
    const P1ActivateChannel gwSa = received<P1ActivateChannel>(local, P1_SA).first();
    answer(gwSa.head.cid, 90, 3, 1);
    P1InfoChannel acpUser;
    acpUser.head.cid = gwSa.head.cid;
    acpUser.session = 90;
    acpUser.kind = 23;
    acpUser.tolvanProtocolPresent = true;
    acpUser.tolvanProtocol = 1;
    acpUser.tolvanPort = router.port();
    QVERIFY(local.Inject(bytes(acpUser)));
    answer(gwSa.head.cid, 90, 2, 2);
    QTRY_COMPARE(router.clientCount(), 1);
    ProbeHost* gwHost = console.probedHosts().value(14);
    QVERIFY(gwHost && gwHost->yacpClient);
    YACPClient* acp = gwHost->yacpClient;
    QVERIFY(router.sendOnConnect(12, 77));
    QVERIFY(router.waitForRequests(4));
    const qint64 first = router.requests().at(0).cseq;
    QVERIFY(router.sendResponse(first + 1,
        "<router-response><get-fixed-connections><fixed-connections>"
        + FakeYacpRouter::fixedConnectionXer(1, "cas-1", "ctCASRemoteNORGRadio",
                                             "<cas><trunk-no>3</trunk-no><trunk-timeslot>7</trunk-timeslot></cas>")
              .replace("<iaddr>10.0.0.1</iaddr>", "<iaddr>10.0.0.%2</iaddr>")
        + FakeYacpRouter::fixedConnectionXer(2, "e2m-2", "ctE2MLocalNORGRadio",
                                             "<e2m><board-no>2</board-no><board-chan>5</board-chan></e2m>")
        + "</fixed-connections></get-fixed-connections></router-response>"));
    QVERIFY(router.sendResponse(first + 2,
        "<router-response><get-targets><targets>" + FakeYacpRouter::targetXer("ak", 4, "AK-4", 1, 6)
        + "</targets></get-targets></router-response>"));
    QSignalSpy maintenance(&console, &Prober::maintenanceRequired);
    QVERIFY(router.sendSignal(60, "<on-acp-state><user-ref>12</user-ref><acp-signals>"
        "<trunk><trunk>3</trunk><state><normal/></state><slips>0</slips><lossBF>0</lossBF><lossCarrier>0</lossCarrier>"
        "<lossAIS>0</lossAIS><lossRAI>0</lossRAI><name>E1-3</name><clockMaster><true/></clockMaster><type><e1/></type></trunk>"
        "</acp-signals></on-acp-state>"));
    QTRY_VERIFY(acp->fixedConnections().size() == 2 && acp->targets().size() == 1 && acp->trunks().size() == 1);
    console.elementSelected(gateway);
    QTRY_COMPARE(ui->lwACPRadios->rowCount(), 2);
    QCOMPARE(ui->lwACPRadios->item(0, 3)->text(), QStringLiteral("TRUNK-3-7"));
    QCOMPARE(ui->lwACPRadios->item(1, 3)->text(), QStringLiteral("RADIO-2-5"));
    QCOMPARE(ui->lwACPRadios->item(1, 0)->text(), QStringLiteral("e2m-2"));
    // A "%2" in an address from the router stays as it is, also in the listen address.
    QCOMPARE(ui->lwACPRadios->item(0, 1)->text(), QStringLiteral("RTP:10.0.0.%2:5004"));
    QCOMPARE(ui->lwACPRadios->item(0, 0)->data(Qt::UserRole + 3).toString(), QStringLiteral("rtp:10.0.0.%2:5004"));

    // Block and unblock name the connection's trunk and timeslot, or its board and channel.
    router.clearRequests();
    ui->lwACPRadios->setCurrentCell(0, 0);
    ui->btBlockFC->click();
    ui->lwACPRadios->setCurrentCell(1, 0);
    ui->btUnblockFC->click();
    QVERIFY(router.waitForRequests(2));
    QVERIFY2(router.requests().at(0).xer.contains("<acp-board-resource-block><trunk><trunk>3</trunk><timeslot><id>7</id>"),
             router.requests().at(0).xer.constData());
    QVERIFY2(router.requests().at(1).xer.contains("<acp-board-resource-unblock><board><board>2</board><channel><id>5</id>"),
             router.requests().at(1).xer.constData());

    // AK and timeslot sessions carry the combo boxes' media type and service mode.
    router.clearRequests();
    ui->lwACPGgs->setCurrentCell(0, 0);
    ui->cbACPAKMediaType->setCurrentIndex(ui->cbACPAKMediaType->findData(0));
    ui->cbACPAKServiceMode->setCurrentIndex(ui->cbACPAKServiceMode->findData(2));
    ui->edACPAKCalled->setText("555");
    ui->btListenAK->click();
    ui->lwACPTrunks->setCurrentCell(0, 0);
    QCOMPARE(ui->lwACPTimeslots->count(), 30);
    QVERIFY(!ui->pACPTimeslotFuncs->isEnabled());
    ui->lwACPTimeslots->setCurrentRow(3);
    QVERIFY(ui->pACPTimeslotFuncs->isEnabled());
    ui->cbACPTSMediaType->setCurrentIndex(ui->cbACPTSMediaType->findData(1));
    ui->cbACPTSServiceMode->setCurrentIndex(ui->cbACPTSServiceMode->findData(3));
    ui->btListenTS->click();
    ui->btBlockTS->click();
    QVERIFY(router.waitForRequests(3));
    QVERIFY2(router.requests().at(0).xer.contains(
                 "<media-type><simplex/></media-type><service-mode><service-audio-tx><false/></service-audio-tx>"
                 "<service-audio-rx><true/></service-audio-rx></service-mode><calledNumber>555</calledNumber>"),
             router.requests().at(0).xer.constData());
    QVERIFY2(router.requests().at(1).xer.contains("<trunk><trunk>3</trunk><timeslot><id>4</id></timeslot></trunk></resource>"
                                                  "<media-type><duplex/></media-type>"),
             router.requests().at(1).xer.constData());
    QVERIFY(router.requests().at(2).xer.contains("<acp-board-resource-block><trunk><trunk>3</trunk><timeslot><id>4</id>"));
    QVERIFY(acp->timeslotSessions().value("3_4") < 0);
    // The blocked timeslot reported back: maintenance once, however often the page is rebuilt.
    maintenance.clear();
    // (An ACP state names all trunks again.)
    QVERIFY(router.sendSignal(61, "<on-acp-state><user-ref>12</user-ref><acp-signals>"
        "<trunk><trunk>3</trunk><state><normal/></state><slips>0</slips><lossBF>0</lossBF><lossCarrier>0</lossCarrier>"
        "<lossAIS>0</lossAIS><lossRAI>0</lossRAI><name>E1-3</name><clockMaster><true/></clockMaster><type><e1/></type></trunk>"
        "<board-resource-status><resources>"
        "<BoardResourceStatus><owner-id>7</owner-id><resource><trunk><trunk>3</trunk><timeslot><id>4</id></timeslot></trunk>"
        "</resource><state><blocked/></state></BoardResourceStatus></resources></board-resource-status>"
        "</acp-signals></on-acp-state>"));
    QTRY_VERIFY(acp->hasBlockedResources());
    console.elementSelected(gateway);
    console.elementSelected(gateway);
    QCOMPARE(maintenance.count(), 1);
    QCOMPARE(maintenance.first().at(1).toBool(), true);
    // The timeslot list shows the blocked state and keeps the chosen timeslot.
    QCOMPARE(ui->lwACPTimeslots->count(), 30);
    QVERIFY(ui->lwACPTimeslots->currentItem());
    QCOMPARE(ui->lwACPTimeslots->currentItem()->text(), QStringLiteral("4"));
    QCOMPARE(ui->lwACPTimeslots->item(3)->icon().pixmap(16).toImage(),
             QIcon(":/images/log/emergency.png").pixmap(16).toImage());
    QCOMPARE(ui->lwACPTimeslots->item(4)->icon().pixmap(16).toImage(), QIcon(":/images/check_none.png").pixmap(16).toImage());

    // Listening on a fixed connection: pending (the request's negative cseq), then the router's id.
    QWidget* gwPanel = nullptr;
    for (int r = 0; r < ui->tableSessions->rowCount(); ++r)
        if (ui->tableSessions->item(r, 0)->data(Qt::UserRole + 1).toInt() == 14)
            gwPanel = ui->tableSessions->cellWidget(r, 1);
    QVERIFY(gwPanel);
    QToolButton* gwWave = gwPanel->findChild<QToolButton*>("btWave");
    gwWave->setChecked(false);
    router.clearRequests();
    ui->lwACPRadios->setCurrentCell(0, 0);
    QCOMPARE(ui->btListenFC->text(), QStringLiteral("Подключиться"));
    ui->btListenFC->click();
    QVERIFY(router.waitForRequests(1));
    QCOMPARE(acp->fixedConnSessions().value(1), -router.requests().last().cseq);
    QVERIFY(gwWave->isChecked());
    QVERIFY(router.sendResponse(router.requests().last().cseq, "<create-session><resource><id>900</id></resource></create-session>"));
    QTRY_COMPARE(acp->fixedConnSessions().value(1), 900);
    console.elementSelected(gateway);
    ui->lwACPRadios->setCurrentCell(0, 0);
    QTRY_COMPARE(ui->lwACPRadios->item(0, 0)->data(Qt::CheckStateRole).toInt(), 2);
    QCOMPARE(ui->btListenFC->text(), QStringLiteral("Отключиться"));
    ui->btListenFC->click();
    QVERIFY(router.waitForRequests(2));
    QVERIFY(router.requests().last().xer.contains("<disconnect-session><resource><id>900</id></resource>"));
    QVERIFY(!gwWave->isChecked());
    QVERIFY(router.sendResponse(router.requests().last().cseq, "<disconnect-session><success/></disconnect-session>"));
    QTRY_VERIFY(!acp->fixedConnSessions().contains(1));

    // Two fixed connections listening (the second by a double click): stopping one keeps the
    // waveform on, stopping the last turns it off; a timeslot's stop leaves it alone.
    auto listenAnswered = [&](qint64 id) {
        QVERIFY(router.waitForRequests(1));
        QVERIFY(router.sendResponse(router.requests().last().cseq,
                                    "<create-session><resource><id>" + QByteArray::number(id) + "</id></resource></create-session>"));
        router.clearRequests();
    };
    router.clearRequests();
    ui->lwACPRadios->setCurrentCell(0, 0);
    ui->btListenFC->click();
    listenAnswered(910);
    ui->lwACPRadios->setCurrentCell(1, 0);
    emit ui->lwACPRadios->itemDoubleClicked(ui->lwACPRadios->item(1, 0));
    listenAnswered(911);
    QTRY_COMPARE(acp->fixedConnSessions().value(2), 911);
    console.elementSelected(gateway);
    ui->lwACPRadios->setCurrentCell(0, 0);
    ui->btListenFC->click();
    QVERIFY(router.waitForRequests(1));
    QVERIFY(router.requests().last().xer.contains("<disconnect-session><resource><id>910</id>"));
    QVERIFY(gwWave->isChecked());
    QVERIFY(router.sendResponse(router.requests().last().cseq, "<disconnect-session><success/></disconnect-session>"));
    QTRY_VERIFY(!acp->fixedConnSessions().contains(1));
    console.elementSelected(gateway);
    router.clearRequests();
    ui->lwACPRadios->setCurrentCell(1, 0);
    ui->btListenFC->click();
    QVERIFY(router.waitForRequests(1));
    QVERIFY(!gwWave->isChecked());
    gwWave->setChecked(true);
    ui->lwACPTimeslots->setCurrentRow(5);
    ui->lwACPTimeslots->currentItem()->setData(Qt::CheckStateRole, Qt::Checked);
    router.clearRequests();
    ui->btListenTS->click();
    QVERIFY(router.waitForRequests(1));
    QVERIFY(gwWave->isChecked());

    // "Сбросить": one disconnect per own listening session, and the waveform off.
    for (int id : {921, 922, 923})
        QVERIFY(router.sendSignal(80 + id, FakeYacpRouter::sessionStateXer(77, quint64(id), "active")));
    QTRY_COMPARE(acp->ownSessions().size(), 3);
    router.clearRequests();
    ui->lwACPGgs->setCurrentCell(0, 0);
    ui->btIncomingDisconnect->setEnabled(true);
    ui->btIncomingDisconnect->click();
    QVERIFY(router.waitForRequests(3));
    for (int i = 0; i < 3; ++i)
        QVERIFY(router.requests().at(i).xer.contains(QByteArray("<disconnect-session><resource><id>") + QByteArray::number(921 + i)));
    QVERIFY(!gwWave->isChecked());

    // The channel monitor: SA on 2147483647 with the connection's listen addresses, then "gen".
    local.ClearReceived();
    console.elementSelected(gateway);
    ui->lwACPRadios->setCurrentCell(1, 0);
    ui->btControlFC->click();
    QTRY_COMPARE(local.ReceivedWithCode(P1_SA).size(), 2);
    QList<P1ActivateChannel> sas = received<P1ActivateChannel>(local, P1_SA);
    QCOMPARE(sas.at(0).channel, 2147483647u);
    QCOMPARE(sas.at(0).caller, QByteArray("10.0.0.2:5006"));
    QCOMPARE(sas.at(0).called, QByteArray("rtp:10.0.0.1:5004"));
    QCOMPARE(sas.at(1).channel, 2147483647u);
    QCOMPARE(sas.at(1).called, QByteArray("gen"));
    ProbeChannelMon* monitor = console.findChild<ProbeChannelMon*>();
    QVERIFY(monitor);
    QCOMPARE(monitor->lChannelName->text(), QStringLiteral("Радио: e2m-2 [RADIO-2-5]"));
    QCOMPARE(monitor->lChannelName->textFormat(), Qt::PlainText);
    QCOMPARE(monitor->property("phostid").toInt(), 14);
    QVERIFY(!monitor->btGenerator->isEnabled());
    QVERIFY(monitor->btMic->isEnabled());
    // A second click raises the same window; the activation still outstanding is sent again.
    monitor->hide();
    ui->btControlFC->click();
    QTRY_COMPARE(local.ReceivedWithCode(P1_SA).size(), 3);
    QCOMPARE(console.findChildren<ProbeChannelMon*>().size(), 1);
    QVERIFY(monitor->isVisible());
    // Only a channel monitor of that channel is raised: not another channel's, not a window of
    // another class that carries the same property.
    const QString monitorKey = monitor->property("chanid").toString();
    QVERIFY(!monitorKey.isEmpty());
    QVERIFY(!console.raiseChannelMonitor(monitorKey + "x"));
    QWidget decoy;
    decoy.setProperty("chanid", monitorKey);
    monitor->hide();
    QVERIFY(console.raiseChannelMonitor(monitorKey));
    QVERIFY(monitor->isVisible() && !decoy.isVisible());
    // The waveform asks for PCM before the session exists: the request waits for it.
    QTRY_VERIFY(monitor->btWave->isChecked());
    // (A request for another session sent before may still arrive on a busy machine.)
    QVERIFY2(commandLines(local).filter(QRegularExpression("^SP\\d+=\\d+ s=(0|700|701)$")).isEmpty(),
             qPrintable(commandLines(local).join(", ")));
    answer(sas.at(0).head.cid, 700, 2, 2);
    answer(sas.at(1).head.cid, 701, 2, 2, "", "gen");
    QTRY_VERIFY(monitor->btGenerator->isEnabled());
    // One from the monitor, one from the host probe, which asks for PCM on all its sessions.
    QTRY_COMPARE(commandLines(local).filter("SP22=1 s=700").size(), 2);
    // Another monitor's generator is not ours.
    answer(99999, 702, 2, 2, "", "gen");
    QTest::qWait(100);
    QCOMPARE(monitor->generatorChannel()->state, 701u);

    // PTT with the generator: FILE_SEEK 0 and MUX + on the generator, then TANGENTA 1.
    local.ClearReceived();
    monitor->btPtt->click();
    monitor->btPtt->click();
    monitor->btGenerator->click();
    monitor->btPtt->click();
    monitor->btMic->click();
    QTRY_COMPARE(commandLines(local).size(), 8);
    QCOMPARE(commandLines(local), (QStringList {"SP1=1 s=700", "SP1=0 s=700", "SP13=0 s=701", "MUX- s=701<700",
                                                          "SP13=0 s=701", "MUX+ s=701<700", "SP1=1 s=700", "MUX+ s=501<700"}));

    // Radio flags as the terminal server reports them.
    auto flags = [&](quint8 radioFlags, quint8 form, quint8 extended, quint16 li) {
        P1InfoChannel rec;
        rec.session = 700;
        rec.kind = 1;
        rec.form = form;
        rec.radioFlags = radioFlags;
        rec.radioFlags2 = extended;
        rec.li = li;
        QVERIFY(local.Inject(bytes(rec)));
    };
    auto box = [&](const QString& name) { return monitor->pRadioFlags->findChild<QCheckBox*>(name)->isChecked(); };
    flags(0x09, 2, 0x40, 3);
    QTRY_VERIFY(monitor->btPtt->property("logic_inmux").toBool());
    QVERIFY(!monitor->btPtt->property("logic_inmuxother").toBool());
    QVERIFY(box("cbRadioFlag0") && box("cbRadioFlag3") && !box("cbRadioFlag1") && box("cbRadioFlagEx6"));
    QCOMPARE(monitor->lRadioFlagExLi->text(), QStringLiteral("ЛИ: 3"));
    flags(0x01, 2, 0, 0);
    QTRY_VERIFY(monitor->btPtt->property("logic_inmuxother").toBool());
    QVERIFY(!monitor->btPtt->property("logic_inmux").toBool());
    flags(0xF0, 2, 0, 0);
    QTRY_COMPARE(monitor->lRadioFlag47->text(), QStringLiteral("Приоритет: 15"));
    QVERIFY(!box("cbRadioFlag0") && !box("cbRadioFlag1") && !box("cbRadioFlag2") && !box("cbRadioFlag3"));
    QVERIFY(!monitor->btPtt->property("logic_inmux").toBool() && !monitor->btPtt->property("logic_inmuxother").toBool());
    flags(0x02, 2, 0x00, 5);
    QTRY_COMPARE(monitor->lRadioFlagExLi->text(), QStringLiteral("ЛИ: 5"));
    flags(0x00, 1, 0x7F, 9);
    QTRY_COMPARE(monitor->lRadioFlagExLi->text(), QStringLiteral("ЛИ: 0"));
    QVERIFY(box("cbRadioFlagEx0") && !box("cbRadioFlagEx1") && !box("cbRadioFlagEx6"));
    if (qEnvironmentVariableIsSet("ZEDI_PROBER_SHOTS"))
        monitor->grab().save(qEnvironmentVariable("ZEDI_PROBER_SHOTS") + "/prober-monitor.png");

    // Closing: PCM off, TANGENTA 0 after MUX - on the generator, MUX - of the microphone and of
    // the generator, SD 16 for the channel and for the generator.
    local.ClearReceived();
    monitor->close();
    QTRY_VERIFY(!console.findChild<ProbeChannelMon*>());
    QTRY_COMPARE(commandLines(local).size(), 7);
    QCOMPARE(commandLines(local), (QStringList {"SP22=0 s=700", "MUX- s=701<700", "SP1=0 s=700", "MUX- s=501<700",
                                                "MUX- s=701<700", "SD16 s=700", "SD16 s=701"}));
    QVERIFY(!console.channelRegistry().contains(QStringLiteral("0_14_10.0.0.2:5006_rtp:10.0.0.1:5004")));

    // Closed before its activations are answered: both sessions are ended once they come up.
    local.ClearReceived();
    ui->btControlFC->click();
    QTRY_COMPARE(local.ReceivedWithCode(P1_SA).size(), 2);
    sas = received<P1ActivateChannel>(local, P1_SA);
    console.findChild<ProbeChannelMon*>()->close();
    QTRY_VERIFY(!console.findChild<ProbeChannelMon*>());
    local.ClearReceived();
    answer(sas.at(0).head.cid, 710, 2, 2);
    answer(sas.at(1).head.cid, 711, 2, 2, "", "gen");
    QTRY_COMPARE(local.ReceivedWithCode(P1_SD).size(), 2);
    QCOMPARE(commandLines(local), (QStringList {"SD16 s=710", "SD16 s=711"}));

    // The host going away closes its monitors.
    ui->btControlFC->click();
    QTRY_VERIFY(console.findChild<ProbeChannelMon*>());
    console.closeHost(14);
    answer(0, 90, 10, 2);
    QTRY_VERIFY(!console.findChild<ProbeChannelMon*>());

    // The speaker's device: a name of blanks is refused and asked again; " pulse " is stored as
    // entered (untrimmed) for channel 11 and the local server restarted.
    {
        ModalAnswers answers({QStringLiteral("   "), QStringLiteral(" pulse ")});
        emit ui->lAudioSpeaker->clicked();
        QCOMPARE(answers.steps, (QStringList {"list:1", "input", "message:Значение не может быть пустым!", "input"}));
    }
    QSettings conf(manager.confPath(), QSettings::IniFormat);
    QCOMPARE(conf.value("Channel.11/Connection").toString(), QStringLiteral("AUDIO.11"));
    QCOMPARE(conf.value("AUDIO.11/OutDevice").toString(), QStringLiteral("~audio-speaker~ pulse _#1"));
    QCOMPARE(conf.value("AUDIO.11/Location").toString(), QStringLiteral("~audio-speaker~ pulse _#1"));
    QCOMPARE(manager.channelAudioDevice(11), QStringLiteral(" pulse "));

    // The volume control: the program from PATH, or a message when it is missing.
    QTemporaryDir bin;
    const QString marker = bin.filePath("started");
    QFile fake(bin.filePath("pavucontrol"));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write(QStringLiteral("#!/bin/sh\necho \"$#\" > %1\n").arg(marker).toUtf8());
    fake.close();
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    emit ui->lAudioVolume->clicked();
    QTRY_VERIFY(QFile::exists(marker));
    QFile started(marker);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(started.readAll().trimmed(), QByteArray("0"));
    qputenv("PATH", "/nonexistent");
    {
        ModalAnswers answers({});
        emit ui->lAudioVolume->clicked();
        // The message does not hold the console: the click has returned before it is answered.
        QVERIFY(answers.steps.isEmpty());
        QTRY_COMPARE(answers.steps, QStringList {"message:Управление громкостью недоступно."});
    }
    qputenv("PATH", path);
}

// Without a sound device the real server's channels 10 and 11 go down at once (their devices
// are not among the ALSA devices); bound to "pulse" on a sound server with a null sink they
// stay up.
void TestProberInside::realChannelsOnNullSink()
{
    if (qEnvironmentVariable(InsideVariable) != "realpulse")
        return;
    ConsoleFiles files;
    QTemporaryDir program;
    const QString server = program.filePath("server/zqv-terminal-server");
    QVERIFY(copyLocalServer(server));
    P1Manager manager(nullptr, program.path());
    manager.setChannelAudioDevice(10, "pulse", true);
    manager.setChannelAudioDevice(11, "pulse", false);
    manager.createClient();
    Prober console(&manager, nullptr, nullptr);
    console.show();
    QVERIFY2(CguiTest::waitForLocalListener(CguiTest::LocalServerPort, CguiTest::LocalServerStartMs), "the local server never opened its P1 port");
    QTRY_VERIFY_WITH_TIMEOUT(manager.client()->isConnected(), CguiTest::ClientDialMs);
    QTRY_VERIFY_WITH_TIMEOUT(console.microphoneChannel() && console.speakerChannel(), TestSupport::ScaledMs(15000));
    QCOMPARE(console.speakerChannel()->called, QStringLiteral("~audio-speaker~pulse_#1"));
    // Up and staying up (the microphone's watchdog may take it down once while the source starts).
    QTest::qWait(2500);
    QTRY_VERIFY_WITH_TIMEOUT(console.microphoneChannel()->status.sigStatus == 2
                                 && console.speakerChannel()->status.sigStatus == 2, TestSupport::ScaledMs(5000));
}

// The probed terminal is a second real server (standard P1 port, SIP 5060) whose P1 client
// answers the inspection call and mixes a tone voice file into it; the console plays the
// session's voice to the private sound server's null sink.
void TestProberInside::probedServerTone()
{
    if (qEnvironmentVariable(InsideVariable) != "realtone")
        return;
    ConsoleFiles files;
    ProbedTerminal terminal(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY2(terminal.start(), qPrintable(terminal.error()));
    const double toneRms = SoundCheck::alawRms(terminal.toneSecond());

    // The console with the local server; its sound-card channels are left to fail, so the only
    // player on the sink is the console itself.
    QTemporaryDir program;
    const QString server = program.filePath("server/zqv-terminal-server");
    QVERIFY(copyLocalServer(server));
    P1Manager manager(nullptr, program.path());
    manager.createClient();
    Prober console(&manager, nullptr, nullptr);
    ProberForm* ui = console.form();
    console.show();
    QVERIFY2(CguiTest::waitForLocalListener(CguiTest::LocalServerPort, CguiTest::LocalServerStartMs), "the local server never opened its P1 port");
    QTRY_VERIFY_WITH_TIMEOUT(manager.client()->isConnected(), CguiTest::ClientDialMs);

    auto* group = new QTreeWidgetItem(ui->treeSE);
    group->setData(0, Qt::UserRole, 1);
    auto* hostItem = new QTreeWidgetItem(group);
    hostItem->setText(0, "Probed");
    hostItem->setData(0, Qt::UserRole, 1);
    hostItem->setData(0, Qt::UserRole + 1, 12);
    hostItem->setData(0, Qt::UserRole + 2, "127.0.0.1");
    ui->treeSE->setCurrentItem(hostItem);
    ui->btAdd->click();
    // The console's side first and the terminal's keep-alives left out: QTest keeps only the
    // first 1024 characters of a message.
    const auto log = [&] {
        const QString consoleLog = ui->edLog->toPlainText().split('\n').filter(QRegularExpression("P1Error|P1OK|< P1: disc|P1C: P1 (dis)?conn|SP|Audio|PCM|ch=1,|mode=7")).join('\n');
        const QString seen = terminal.seen().filter(QRegularExpression("^(?!CMD: PING )")).join('\n');
        return QStringLiteral("console log:\n%1\nprobed terminal saw:\n%2").arg(consoleLog.right(600), seen.right(250));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(terminal.toneMixed(), qPrintable(log()), TestSupport::ScaledMs(20000));
    ProbeHost* host = console.probedHosts().value(12);
    QVERIFY(host);
    QTRY_VERIFY2_WITH_TIMEOUT(host->tolvanSessionId != 0
                                  && host->sessionStatuses.value(host->tolvanSessionId).sigStatus == CS_UP,
                              qPrintable(log()), TestSupport::ScaledMs(10000));

    // The inspection session as the local server reports it: the probed terminal admitted a new
    // TOLVAN user (id 1) on its P1 port.
    QCOMPARE(host->tolvanUser.port, quint16(P1Client::DefaultPort));
    QCOMPARE(host->tolvanUser.id, quint16(1));

    // Wave and audio on: one PCM request; the session's voice should follow.
    int voiceRecords = 0;
    connect(manager.client(), &P1Client::p1SessionInfo, this, [&](uint, P1InfoChannel rec) {
        if (rec.session == host->tolvanSessionId && rec.kind == INFO_PCM_VOICE)
            ++voiceRecords;
    });
    QProcess parec;
    parec.start("parec", SoundCheck::monitorRecording("probe.monitor"));
    QVERIFY2(SoundCheck::recordingRuns(parec), parec.readAllStandardError().constData());
    QWidget* panel = ui->tableSessions->cellWidget(0, 1);
    QVERIFY(panel);
    panel->findChild<QToolButton*>("btWave")->setChecked(true);
    panel->findChild<QToolButton*>("btAudio")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(ui->edLog->toPlainText().contains(QRegularExpression("SP c=\\d+ s=\\d+, p=PCM, f=1")),
                             TestSupport::EventWaitMs);
    // The probed terminal's tone comes back as the inspection session's voice.
    QTRY_VERIFY2_WITH_TIMEOUT(voiceRecords >= 100, qPrintable(log()), TestSupport::EventWaitMs);
    // The output's buffer reaches the sink later, the later the busier the machine: the recording
    // is read as it grows until its loudest quarter second carries the tone.
    QByteArray recorded;
    double db = 0;
    QTRY_VERIFY2_WITH_TIMEOUT(ToneRecorded(parec, recorded, toneRms, &db),
                              qPrintable(QString("recorded %1 bytes, the sink's loudest level is %2 dB from the tone's\n%3\n%4")
                                             .arg(recorded.size()).arg(db).arg(log(), parec.readAllStandardError())),
                              TestSupport::EventWaitMs);
    // A parec already gone has no process to signal.
    QVERIFY2(parec.state() == QProcess::Running && parec.processId() > 0, parec.readAllStandardError().constData());
    QSignalSpy parecEnded(&parec, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    ::kill(pid_t(parec.processId()), SIGINT);
    QVERIFY(parecEnded.wait(TestSupport::EventWaitMs));
}

// The channel monitor on a fixed connection of the real local server: a test radio (a UDP
// socket) sends the tone as A-law RTP, the monitor plays it to the null sink; the monitor's
// generator, keyed with the PTT, reaches the radio as RTP.
void TestProberInside::monitorOnTestRadio()
{
    if (qEnvironmentVariable(InsideVariable) != "realtone")
        return;
    ConsoleFiles files;
    QFile gen(QStringLiteral(":/files/gen"));
    QVERIFY(gen.open(QIODevice::ReadOnly));
    const QByteArray second = gen.readAll(); // 1 s of 1 kHz, A-law
    const double toneRms = SoundCheck::alawRms(second);

    QUdpSocket radio;
    QVERIFY(radio.bind(QHostAddress(QHostAddress::LocalHost), 0));
    quint16 monitorPort = 0;
    {
        QUdpSocket probe; // a free port for the monitor's stream (nothing else runs in the namespace)
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        monitorPort = probe.localPort();
    }
    {
        QSettings settings(mainConfigFile, QSettings::IniFormat);
        settings.setValue("Prober/radiorx", QStringLiteral("127.0.0.1:%1").arg(monitorPort));
        settings.setValue("Prober/radiotx", QStringLiteral("rtp:127.0.0.1:%1").arg(radio.localPort()));
    }

    QTemporaryDir program;
    const QString server = program.filePath("server/zqv-terminal-server");
    QVERIFY(copyLocalServer(server));
    P1Manager manager(nullptr, program.path());
    manager.createClient();
    Prober console(&manager, nullptr, nullptr);
    ProberForm* ui = console.form();
    console.show();
    QVERIFY2(CguiTest::waitForLocalListener(CguiTest::LocalServerPort, CguiTest::LocalServerStartMs), "the local server never opened its P1 port");
    QTRY_VERIFY_WITH_TIMEOUT(manager.client()->isConnected(), CguiTest::ClientDialMs);

    // A gateway host whose YACP client talks to the fake router (its probe answered with ACP).
    FakeYacpRouter router;
    QVERIFY(router.start());
    auto* group = new QTreeWidgetItem(ui->treeSE);
    group->setData(0, Qt::UserRole, 36);
    auto* gateway = new QTreeWidgetItem(group);
    gateway->setText(0, "Gateway");
    gateway->setData(0, Qt::UserRole, 36);
    gateway->setData(0, Qt::UserRole + 1, 14);
    gateway->setData(0, Qt::UserRole + 2, "127.0.0.1");
    ui->treeSE->setCurrentItem(gateway);
    ProbeHost* host = console.probeHost(14, true);
    QVERIFY(host);
    host->name = "Gateway";
    host->elementType = 36;
    host->hostAddress = "127.0.0.1";
    host->localAddress = "127.0.0.1";
    host->setLocalPorts(0, console.nextYacpPort());
    host->onP1SessionStatus(status(90, 3, 1));
    P1InfoChannel acpUser = info(90, 23);
    acpUser.tolvanProtocolPresent = true;
    acpUser.tolvanProtocol = 1;
    acpUser.tolvanPort = router.port();
    host->onP1SessionInfo(acpUser);
    host->onP1SessionStatus(status(90, 2, 2));
    QTRY_COMPARE_WITH_TIMEOUT(router.clientCount(), 1, TestSupport::ScaledMs(10000));
    QVERIFY(router.sendOnConnect(12, 77));
    const auto hostLog = [&] {
        // The link to the local server going down takes every host with it: its lines show.
        return ui->edLog->toPlainText().split('\n').filter(QRegularExpression("P 14: |< P1|P1C: (?!CMD: PING )")).join('\n').right(TestSupport::MessageTailChars);
    };
    QVERIFY2(router.waitForRequests(4), qPrintable(QStringLiteral("%1 requests, the router has %2 clients; the console's log:\n%3")
                                                     .arg(router.requests().size()).arg(router.clientCount()).arg(hostLog())));
    const qint64 first = router.requests().at(0).cseq;
    QVERIFY(router.sendResponse(first + 1,
        "<router-response><get-fixed-connections><fixed-connections>"
        + FakeYacpRouter::fixedConnectionXer(2, "e2m-2", "ctE2MLocalNORGRadio",
                                             "<e2m><board-no>2</board-no><board-chan>5</board-chan></e2m>")
        + "</fixed-connections></get-fixed-connections></router-response>"));
    QTRY_VERIFY(host->yacpClient && host->yacpClient->fixedConnections().size() == 1);
    console.elementSelected(gateway);
    QTRY_COMPARE(ui->lwACPRadios->rowCount(), 1);
    ui->lwACPRadios->setCurrentCell(0, 0);
    ui->btControlFC->click();
    ProbeChannelMon* monitor = nullptr;
    QTRY_VERIFY((monitor = console.findChild<ProbeChannelMon*>()) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(monitor));

    // The radio talks: 20 ms RTP packets of the tone to the monitor's stream, from its own port.
    quint16 sequence = 0;
    QTimer talk;
    connect(&talk, &QTimer::timeout, this, [&] {
        QByteArray packet(12, '\0');
        packet[0] = char(0x80);
        packet[1] = char(8);
        packet[2] = char(sequence >> 8);
        packet[3] = char(sequence & 0xFF);
        const quint32 stamp = quint32(sequence) * 160;
        for (int i = 0; i < 4; ++i)
            packet[4 + i] = char((stamp >> (24 - 8 * i)) & 0xFF);
        packet[8] = char(0x12);
        const int offset = (sequence % 50) * 160;
        packet += second.mid(offset, 160);
        radio.writeDatagram(packet, QHostAddress::LocalHost, monitorPort);
        ++sequence;
    });
    talk.start(20);

    QProcess parec;
    parec.start("parec", SoundCheck::monitorRecording("probe.monitor"));
    QVERIFY2(SoundCheck::recordingRuns(parec), parec.readAllStandardError().constData());
    // The wave comes on by itself; the audio is the user's choice.
    QTRY_VERIFY_WITH_TIMEOUT(monitor->btWave->isChecked(), TestSupport::ScaledMs(5000));
    QTRY_VERIFY_WITH_TIMEOUT(monitor->btAudio->isEnabled(), TestSupport::ScaledMs(10000));
    monitor->btAudio->setChecked(true);
    // Read as the recording grows, not for a fixed time: a busy machine brings the tone later.
    QByteArray recorded;
    double db = 0;
    QTRY_VERIFY2_WITH_TIMEOUT(ToneRecorded(parec, recorded, toneRms, &db),
                              qPrintable(QString("recorded %1 bytes, the sink's loudest level is %2 dB from the radio's tone")
                                             .arg(recorded.size()).arg(db)),
                              TestSupport::EventWaitMs);
    ::kill(pid_t(parec.processId()), SIGINT);
    QVERIFY(parec.waitForFinished(TestSupport::ScaledMs(5000)));

    // The generator keyed with the PTT reaches the radio as RTP carrying the tone.
    talk.stop();
    QTRY_VERIFY_WITH_TIMEOUT(monitor->btGenerator->isEnabled(), TestSupport::ScaledMs(10000));
    while (radio.hasPendingDatagrams())
        radio.receiveDatagram();
    monitor->btGenerator->setChecked(true);
    monitor->btPtt->setChecked(true);
    // Measured from the first packet of the tone: the radio's stream may open with silence until
    // the mix reaches the server, later on a busy machine. A gap after it still counts.
    double heardSquares = 0;
    int heardSamples = 0;
    int leadingPackets = 0;
    QElapsedTimer clock;
    clock.start();
    while (heardSamples < 8000 && clock.elapsed() < TestSupport::ScaledMs(10000)) {
        QTest::qWait(20);
        while (radio.hasPendingDatagrams()) {
            const QByteArray datagram = radio.receiveDatagram().data();
            if (datagram.size() <= 12 || (quint8(datagram[1]) & 0x7F) != 8)
                continue;
            double squares = 0;
            for (char c : datagram.mid(12))
                squares += double(SoundCheck::alawToLinear(quint8(c))) * SoundCheck::alawToLinear(quint8(c));
            if (heardSamples == 0 && std::sqrt(squares / (datagram.size() - 12)) < toneRms / 4) {
                ++leadingPackets;
                continue;
            }
            heardSquares += squares;
            heardSamples += datagram.size() - 12;
        }
    }
    const QString heard = QString("the radio heard %1 samples of the tone after %2 packets without it")
                              .arg(heardSamples)
                              .arg(leadingPackets);
    qInfo().noquote() << heard;
    QVERIFY2(heardSamples >= 8000, qPrintable(heard));
    const double heardDb = 20 * std::log10(std::sqrt(heardSquares / heardSamples) / toneRms);
    QVERIFY2(std::abs(heardDb) <= 3,
             qPrintable(QString("the generator reached the radio at %1 dB; %2").arg(heardDb).arg(heard)));
    monitor->close();
}

void TestProberInside::realLocalServer()
{
    if (qEnvironmentVariable(InsideVariable) != "real")
        return; // the scripted run
    ConsoleFiles files;
    QTemporaryDir program;
    const QString server = program.filePath("server/zqv-terminal-server");
    QVERIFY(copyLocalServer(server));
    P1Manager manager(nullptr, program.path());
    manager.setChannelAudioDevice(11, "PnP", false);
    manager.createClient();
    QSignalSpy finished(&manager, &P1Manager::serverFinished);
    auto* console = new Prober(&manager, nullptr, nullptr);
    console->show();
    QObject otherUser;
    manager.addClient(&otherUser); // a second user does not start another server
    QVERIFY2(CguiTest::waitForLocalListener(CguiTest::LocalServerPort, CguiTest::LocalServerStartMs), "the local server never opened its P1 port");
    QTRY_VERIFY_WITH_TIMEOUT(manager.client()->isConnected(), CguiTest::ClientDialMs);
    QCOMPARE(serverPids(server).size(), 1);
    // The real server accepts both sound-card activations and reports their sessions (without a
    // sound device here they go down again at once).
    const auto answered = [console](const QStringList& needles) {
        const QString log = console->form()->edLog->toPlainText();
        for (const QString& n : needles)
            if (!log.contains(n))
                return false;
        return true;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(answered({"< P1OK: cmd=1002 ", "< P1OK: cmd=1003 ", "c=1002, s=1, ch=10,", ", ch=11,"}),
                              qPrintable(console->form()->edLog->toPlainText().split('\n').filter("< P1").join('\n')),
                              TestSupport::ScaledMs(10000));
    QCOMPARE(console->channelRegistry().size(), 2);
    console->form()->btLogClear->click();

    // The server killed: the link loss is logged and everything forgotten; a new server gets
    // both activations again.
    const qint64 pid = serverPids(server).value(0);
    QVERIFY(pid > 0);
    QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(console->form()->edLog->toPlainText().contains("< P1: disconnected"), TestSupport::ScaledMs(10000));
    QVERIFY(console->channelRegistry().isEmpty());
    QCOMPARE(console->form()->tableSessions->rowCount(), 0);
    manager.startServer();
    QVERIFY2(CguiTest::waitForLocalListener(CguiTest::LocalServerPort, CguiTest::LocalServerStartMs), "the local server never opened its P1 port");
    QTRY_VERIFY_WITH_TIMEOUT(manager.client()->isConnected(), CguiTest::ClientDialMs);
    QTRY_COMPARE_WITH_TIMEOUT(console->channelRegistry().size(), 2, TestSupport::ScaledMs(10000));
    QTRY_VERIFY_WITH_TIMEOUT(console->form()->edLog->toPlainText().count(QRegularExpression("< P1OK: cmd=\\d+ ")) >= 2, TestSupport::ScaledMs(10000));
    QCOMPARE(console->form()->edLog->toPlainText().count("Creating audio channel"), 2);

    // "pulse" chosen for the speaker: written into the server's configuration, the server
    // restarted (a new process) and both channels activated again on the new link.
    const qint64 before = serverPids(server).value(0);
    console->form()->btLogClear->click();
    {
        ModalAnswers answers({QStringLiteral("pulse")});
        emit console->form()->lAudioSpeaker->clicked();
        QCOMPARE(answers.steps, (QStringList {"list:1", "input"}));
    }
    QSettings conf(manager.confPath(), QSettings::IniFormat);
    QCOMPARE(conf.value("Channel.11/Connection").toString(), QStringLiteral("AUDIO.11"));
    QCOMPARE(conf.value("AUDIO.11/OutDevice").toString(), QStringLiteral("~audio-speaker~pulse_#1"));
    QCOMPARE(conf.value("AUDIO.11/Location").toString(), QStringLiteral("~audio-speaker~pulse_#1"));
    // The server sets seen one after the other; the restart is done once a single new server ran
    // (kept once seen: a later look may catch the server starting a tool).
    QStringList seen;
    bool restarted = false;
    qint64 restartedPid = 0;
    const auto restartedNow = [&] {
        const QList<qint64> pids = serverPids(server);
        QStringList t;
        for (qint64 p : pids)
            t << QString::number(p);
        const QString set = QLatin1Char('[') + t.join(',') + QLatin1Char(']');
        if (seen.isEmpty() || seen.last() != set)
            seen << set;
        if (!restarted && pids.size() == 1 && pids.first() != before) {
            restarted = true;
            restartedPid = pids.first();
        }
        return restarted;
    };
    const auto pidsText = [&] {
        return QStringLiteral("before %1, seen %2, running %3, log:\n%4")
            .arg(before)
            .arg(seen.join(QStringLiteral(" -> ")))
            .arg(manager.serverRunning())
            .arg(console->form()->edLog->toPlainText().right(1500));
    };
    // The restart of the local server took over 60 s once on a loaded two-core run.
    QTRY_VERIFY2_WITH_TIMEOUT(restartedNow(), qPrintable(pidsText()), TestSupport::ScaledMs(120000));
    QVERIFY2(CguiTest::waitForLocalListener(CguiTest::LocalServerPort, CguiTest::LocalServerStartMs), "the local server never opened its P1 port");
    QTRY_VERIFY_WITH_TIMEOUT(manager.client()->isConnected(), CguiTest::ClientDialMs);
    QTRY_VERIFY_WITH_TIMEOUT(console->form()->edLog->toPlainText().count(QRegularExpression("< P1OK: cmd=\\d+ ")) >= 2, TestSupport::ScaledMs(15000));
    QTRY_COMPARE_WITH_TIMEOUT(console->channelRegistry().size(), 2, TestSupport::ScaledMs(10000));

    // The last user gone, the server stops.
    manager.removeClient(&otherUser);
    QVERIFY(serverPids(server).contains(restartedPid));
    finished.clear();
    delete console;
    QTRY_VERIFY_WITH_TIMEOUT(serverPids(server).isEmpty(), TestSupport::ScaledMs(15000));
}

void TestProberInside::probeLifecycle()
{
    if (qEnvironmentVariable(InsideVariable) != "scripted")
        return; // the real server's run
    ConsoleFiles files;
    P1ScriptedPeer local;
    QVERIFY(local.Listen(37004));
    QTemporaryDir program;
    P1Manager manager(nullptr, program.path());
    manager.createClient();
    // The shipped style sheets, as the program's start-up installs them.
    qApp->setStyleSheet(builtInStyleSheets());
    const auto plainStyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    Prober console(&manager, nullptr, nullptr);
    ProberForm* ui = console.form();
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    QTRY_VERIFY_WITH_TIMEOUT(manager.client()->isConnected(), TestSupport::ScaledMs(15000));

    // Channels 10 and 11, recorded under host 0.
    QTRY_COMPARE(local.ReceivedWithCode(P1_SA).size(), 2);
    QList<P1ActivateChannel> sa = received<P1ActivateChannel>(local, P1_SA);
    QCOMPARE(sa.at(0).channel, 10u);
    QCOMPARE(sa.at(1).channel, 11u);
    // The registering PING took 1001 and went first.
    QCOMPARE(sa.at(0).head.cid, 1002u);
    QCOMPARE(sa.at(1).head.cid, 1003u);
    QVERIFY(local.Received().indexOf(local.ReceivedWithCode(P1_PING).value(0)) < local.Received().indexOf(local.ReceivedWithCode(P1_SA).value(0)));
    QCOMPARE(console.commandHostMap().value(1002, -1), 0);
    QCOMPARE(console.commandHostMap().value(1003, -1), 0);

    // Up with media Down keeps the activation pending; Up/Up completes it.
    auto answer = [&](uint cid, uint session, quint8 sig, quint8 media, const QByteArray& caller = {},
                      const QByteArray& called = {}) {
        P1StatusChannel st;
        st.head.cid = cid;
        st.session = session;
        st.sigStatus = sig;
        st.mediaStatus = media;
        st.caller = caller;
        st.called = called;
        QVERIFY(local.Inject(bytes(st)));
    };
    answer(1002, 501, 2, 1, "usb-mic", "line-out");
    QTRY_VERIFY(ui->edLog->toPlainText().contains("s=501"));
    QVERIFY(!console.microphoneChannel());
    answer(1002, 501, 2, 2, "usb-mic", "line-out");
    answer(1003, 502, 2, 2, "line", "speaker");
    QTRY_VERIFY(console.microphoneChannel() && console.speakerChannel());
    QCOMPARE(console.microphoneChannel()->state, 501u);
    QVERIFY(!console.commandHostMap().contains(1002));

    // Probe a host: SA mode 7 towards it with TOLVAN (P1 local port, 22002, 0).
    auto* group = new QTreeWidgetItem(ui->treeSE);
    group->setData(0, Qt::UserRole, 1);
    auto* hostItem = new QTreeWidgetItem(group);
    hostItem->setText(0, "Position 1");
    hostItem->setData(0, Qt::UserRole, 1);
    hostItem->setData(0, Qt::UserRole + 1, 12);
    hostItem->setData(0, Qt::UserRole + 2, "10.0.0.5");
    ui->treeSE->setCurrentItem(hostItem);
    QVERIFY(ui->btAdd->isEnabled());
    local.ClearReceived();
    ui->btAdd->click();
    QTRY_COMPARE(local.ReceivedWithCode(P1_SA).size(), 1);
    const P1ActivateChannel probe = received<P1ActivateChannel>(local, P1_SA).first();
    QCOMPARE(probe.mode, quint8(7));
    QCOMPARE(probe.called, QByteArray("sip:10.0.0.5"));
    QCOMPARE(probe.tolvan1, manager.client()->localPort());
    QVERIFY(probe.tolvan1 != 0);
    QCOMPARE(probe.tolvan2, quint16(22002));
    QCOMPARE(probe.tolvan3, quint16(0));
    QCOMPARE(ui->tableSessions->rowCount(), 1);

    // Outgoing, the host names P1, then Up: two MUX and "IM".
    const uint cid = probe.head.cid;
    answer(cid, 77, 3, 1);
    P1InfoChannel user;
    user.head.cid = cid;
    user.session = 77;
    user.kind = 23;
    user.tolvanProtocolPresent = true;
    user.tolvanProtocol = 0;
    user.tolvanPort = 37000;
    QVERIFY(local.Inject(bytes(user)));
    local.ClearReceived();
    answer(cid, 77, 2, 2);
    // The third MUX is the microphone button, checked by the Up, adding the probe once more.
    QTRY_COMPARE(local.ReceivedWithCode(P1_MUX).size(), 3);
    const QList<P1MuxChannel> mux = received<P1MuxChannel>(local, P1_MUX);
    QCOMPARE(mux.at(2).session, 501u);
    QCOMPARE(mux.at(2).operation, quint8(1));
    QCOMPARE(mux.at(0).session, 501u);
    QCOMPARE(mux.at(0).entries.value(0).session, 77u);
    QCOMPARE(mux.at(1).session, 77u);
    QCOMPARE(mux.at(1).entries.value(0).session, 502u);
    QTRY_VERIFY(!received<P1ControlChannel>(local, P1_SP).isEmpty());
    QCOMPARE(received<P1ControlChannel>(local, P1_SP).first().msg, QByteArray("IM"));
    // A message from the host is logged with its size and text; a "%1" in it stays as it is.
    P1InfoChannel message;
    message.head.cid = 4321;
    message.session = 77;
    message.kind = 24;
    message.msg = QByteArray("IM|2 %1", 8); // with its closing zero byte
    QVERIFY(local.Inject(bytes(message)));
    const auto messageLines = [ui] { return ui->edLog->toPlainText().split('\n').filter("c=4321"); };
    QTRY_VERIFY2(messageLines().size() == 1
                     && messageLines().first().endsWith(" < P1SessionInfo: c=4321, s=77, code=MSG, sz=8, d=IM|2 %1"),
                 qPrintable(messageLines().join('\n')));
    QVERIFY(ui->btMicrophoneP1->isChecked());
    QCOMPARE(ui->stackHostControl->currentWidget(), ui->pageHostP1);
    QVERIFY(console.property("hostid").isValid());
    QWidget* panel = ui->tableSessions->cellWidget(0, 1);
    QVERIFY(panel);
    // Taller, the table shows the whole header panel: captions beside the values, nothing clipped.
    console.resize(1153, 1100);
    QTRY_COMPARE(console.height(), 1100);
    QCOMPARE(panel->findChild<QLabel*>("label_2")->text(), QStringLiteral("Пользователь"));
    for (QLabel* l : panel->findChildren<QLabel*>())
        QVERIFY2(CguiTest::clippedText(l).isEmpty(), qPrintable(l->objectName() + ": " + CguiTest::clippedText(l)));
    CguiTest::writeScreenshot(&console, "prober-current-host-tall.png");
    console.resize(1153, 702);
    QCOMPARE(panel->findChild<QLabel*>("lProtocol")->text(), QStringLiteral("P1 : 37000"));
    QCOMPARE(panel->findChild<QLabel*>("lStatus")->text(), QStringLiteral("Up(2)"));
    // Names and protocol texts from the database or P1 are shown as they are, never as markup.
    for (QLabel* label : {panel->findChild<QLabel*>("lTitle"), panel->findChild<QLabel*>("lProtocol"), ui->lSeName})
        QCOMPARE(label->textFormat(), Qt::PlainText);
    if (qEnvironmentVariableIsSet("ZEDI_PROBER_SHOTS"))
        console.grab().save(qEnvironmentVariable("ZEDI_PROBER_SHOTS") + "/prober-probe-up.png");
    CguiTest::writeScreenshot(&console, "prober-current-host.png");

    // The current host's panel stands out; another element chosen, it looks like any other, and
    // back again it is marked again.
    QVERIFY(panel->property("current").toBool());
    const QImage marked = panel->grab().toImage();
    ui->treeSE->setCurrentItem(group);
    QTRY_VERIFY(!panel->property("current").toBool());
    QVERIFY2(CguiTest::differingPixels(marked, panel->grab().toImage()) > panel->width() * panel->height() / 4,
             qPrintable(QString::number(CguiTest::differingPixels(marked, panel->grab().toImage()))));
    ui->treeSE->setCurrentItem(hostItem);
    QTRY_VERIFY(panel->property("current").toBool());
    QCOMPARE(CguiTest::differingPixels(marked, panel->grab().toImage()), 0);

    // Inspection buttons send IM|n; the reported mode checks the button, which takes the
    // checked look.
    QVERIFY(!ui->btP1InspectionMode1->isChecked());
    const QImage unchecked = ui->btP1InspectionMode1->grab().toImage();
    local.ClearReceived();
    ui->btP1InspectionMode2->click();
    QTRY_COMPARE(local.ReceivedWithCode(P1_SP).size(), 1);
    QCOMPARE(received<P1ControlChannel>(local, P1_SP).first().msg, QByteArray("IM|2"));
    P1InfoChannel reported;
    reported.head.cid = 0;
    reported.session = 77;
    reported.kind = 24;
    reported.msg = "IM|1";
    QVERIFY(local.Inject(bytes(reported)));
    QTRY_VERIFY(ui->btP1InspectionMode1->isChecked());
    {
        // Near its lower edge the checked button shows the rule's pale green, the other grey.
        const auto lowerEdge = [](QWidget* b) { return b->grab().toImage().pixelColor(b->width() - 4, b->height() - 4); };
        const QColor on = lowerEdge(ui->btP1InspectionMode1);
        const QColor off = lowerEdge(ui->btP1InspectionMode0);
        QVERIFY2(on.green() > on.red() + 40 && on.green() > on.blue() + 40, qPrintable(on.name()));
        QVERIFY2(qAbs(off.green() - off.red()) < 20, qPrintable(off.name()));
        QVERIFY(CguiTest::differingPixels(unchecked, ui->btP1InspectionMode1->grab().toImage()) > 0);
        CguiTest::writeScreenshot(&console, "prober-checked-buttons.png");
    }

    // Wave on: one PCM request; audio on: nothing more; both off: one PCM off.
    local.ClearReceived();
    panel->findChild<QToolButton*>("btWave")->setChecked(false);
    panel->findChild<QToolButton*>("btWave")->setChecked(true);
    panel->findChild<QToolButton*>("btAudio")->setChecked(true);
    // The MUX-up step checked the wave already (a microphone exists), so only the toggles count.
    int offs = 0;
    int ons = 0;
    const auto countPcm = [&] {
        const QList<P1ControlChannel> pcm = received<P1ControlChannel>(local, P1_SP);
        offs = std::count_if(pcm.begin(), pcm.end(), [](const P1ControlChannel& c) { return c.param == 22 && !c.pcmOn; });
        ons = std::count_if(pcm.begin(), pcm.end(), [](const P1ControlChannel& c) { return c.param == 22 && c.pcmOn; });
        return offs >= 1 && ons >= 1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(countPcm(), TestSupport::ScaledMs(15000));
    QCOMPARE(offs, 1);
    QCOMPARE(ons, 1);
    local.ClearReceived();
    panel->findChild<QToolButton*>("btWave")->setChecked(false);
    panel->findChild<QToolButton*>("btAudio")->setChecked(false);
    QTRY_COMPARE(local.ReceivedWithCode(P1_SP).size(), 1);
    QCOMPARE(received<P1ControlChannel>(local, P1_SP).first().pcmOn, quint8(0));

    // A second host closed before its activation is answered: its session is ended once up.
    auto* other = new QTreeWidgetItem(group);
    other->setText(0, "Position 2");
    other->setData(0, Qt::UserRole, 1);
    other->setData(0, Qt::UserRole + 1, 13);
    other->setData(0, Qt::UserRole + 2, "10.0.0.6");
    ui->treeSE->setCurrentItem(other);
    local.ClearReceived();
    ui->btAdd->click();
    QTRY_COMPARE(local.ReceivedWithCode(P1_SA).size(), 1);
    const uint otherCid = received<P1ActivateChannel>(local, P1_SA).first().head.cid;
    QCOMPARE(received<P1ActivateChannel>(local, P1_SA).first().tolvan2, quint16(22004));
    console.closeHost(13);
    QTRY_VERIFY(!console.probedHosts().contains(13));
    answer(otherCid, 88, 2, 2);
    QTRY_COMPARE(local.ReceivedWithCode(P1_SD).size(), 1);
    QCOMPARE(received<P1DeactivateChannel>(local, P1_SD).first().session, 88u);
    QCOMPARE(received<P1DeactivateChannel>(local, P1_SD).first().releaseCause, quint8(16));

    // A probe session that ends unasked (a call that failed, a host that hung up) takes its
    // probe off the list, its end in the log pane's status line; probed again it calls anew,
    // and a second end takes it off again.
    const auto ended = [&](uint endCid, uint session, quint8 sig, quint8 cause) {
        P1StatusChannel st;
        st.head.cid = endCid;
        st.session = session;
        st.sigStatus = sig;
        st.mediaStatus = 1;
        st.cause = cause;
        QVERIFY(local.Inject(bytes(st)));
    };
    const auto statusText = [&] {
        QWidget* row = ui->tableSessions->rowCount() == 1 ? ui->tableSessions->cellWidget(0, 1) : nullptr;
        return row ? row->findChild<QLabel*>("lStatus")->text() : QString();
    };
    ui->treeSE->setCurrentItem(hostItem);
    ended(cid, 77, 7, 41);
    QTRY_VERIFY(!console.probedHosts().contains(12));
    QTRY_COMPARE(ui->tableSessions->rowCount(), 0);
    QVERIFY(ui->edLog->toPlainText().contains("< P1SessionStatus: c=" + QString::number(cid) + ", s=77"));
    QVERIFY(ui->edLog->toPlainText().contains("rc=41"));
    QVERIFY(ui->btAdd->isEnabled());
    QVERIFY(!ui->btDel->isEnabled());
    for (int round = 0; round < 2; ++round) {
        local.ClearReceived();
        ui->btAdd->click();
        QTRY_COMPARE(local.ReceivedWithCode(P1_SA).size(), 1);
        const uint again = received<P1ActivateChannel>(local, P1_SA).first().head.cid;
        QTRY_COMPARE(statusText(), QStringLiteral("None(0)"));
        answer(again, 78 + round, 4, 1);
        QTRY_COMPARE(statusText(), QStringLiteral("OutgoingFree(4)"));
        QVERIFY(!ui->btAdd->isEnabled());
        ended(again, 78 + round, 10, quint8(127 + round));
        QTRY_COMPARE(ui->tableSessions->rowCount(), 0);
        QVERIFY(!console.probedHosts().contains(12));
    }
    // A probe its user closes while up leaves the list once its session ends.
    ui->treeSE->setCurrentItem(hostItem);
    local.ClearReceived();
    ui->btAdd->click();
    QTRY_COMPARE(local.ReceivedWithCode(P1_SA).size(), 1);
    const uint closed = received<P1ActivateChannel>(local, P1_SA).first().head.cid;
    answer(closed, 81, 2, 2);
    QTRY_COMPARE(statusText(), QStringLiteral("Up(2)"));
    local.ClearReceived();
    ui->tableSessions->cellWidget(0, 1)->findChild<QToolButton*>("btDisconnect")->click();
    QTRY_COMPARE(local.ReceivedWithCode(P1_SD).size(), 1);
    QCOMPARE(received<P1DeactivateChannel>(local, P1_SD).first().session, 81u);
    ended(0, 81, 10, 16);
    QTRY_VERIFY(!console.probedHosts().contains(12));
    QTRY_COMPARE(ui->tableSessions->rowCount(), 0);

    // Link loss: logged, everything forgotten; the link back opens the channels again.
    ui->treeSE->setCurrentItem(hostItem);
    ui->btAdd->click();
    QTRY_COMPARE(ui->tableSessions->rowCount(), 1);
    local.ClearReceived();
    local.DropClients();
    QTRY_VERIFY(ui->edLog->toPlainText().contains("< P1: disconnected"));
    QCOMPARE(ui->tableSessions->rowCount(), 0);
    QVERIFY(console.probedHosts().isEmpty());
    QVERIFY(console.channelRegistry().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(local.ReceivedWithCode(P1_SA).size() >= 2, TestSupport::ScaledMs(25000));
    sa = received<P1ActivateChannel>(local, P1_SA);
    QCOMPARE(sa.at(0).channel, 10u);
    QCOMPARE(console.commandHostMap().value(sa.at(0).head.cid, -1), 0);

    // A gateway: its ACP answer starts a YACP client from the probe's local port to the router,
    // and the router's state fills the gateway page.
    FakeYacpRouter router;
    QVERIFY(router.start());
    auto* gateway = new QTreeWidgetItem(group);
    gateway->setText(0, "Gateway");
    gateway->setData(0, Qt::UserRole, 36);
    gateway->setData(0, Qt::UserRole + 1, 14);
    gateway->setData(0, Qt::UserRole + 2, "127.0.0.1");
    ui->treeSE->setCurrentItem(gateway);
    local.ClearReceived();
    ui->btAdd->click();
    QTRY_COMPARE(local.ReceivedWithCode(P1_SA).size(), 1);
    const P1ActivateChannel gwSa = received<P1ActivateChannel>(local, P1_SA).first();
    QCOMPARE(gwSa.tolvan2, quint16(22002 + 2 * 6)); // the seventh probe since opening
    QSignalSpy maintenance(&console, &Prober::maintenanceRequired);
    answer(gwSa.head.cid, 90, 3, 1);
    P1InfoChannel acpUser;
    acpUser.head.cid = gwSa.head.cid;
    acpUser.session = 90;
    acpUser.kind = 23;
    acpUser.tolvanProtocolPresent = true;
    acpUser.tolvanProtocol = 1;
    acpUser.tolvanPort = router.port();
    QVERIFY(local.Inject(bytes(acpUser)));
    answer(gwSa.head.cid, 90, 2, 2);
    QTRY_COMPARE(router.clientCount(), 1);
    ProbeHost* gwHost = console.probedHosts().value(14);
    QVERIFY(gwHost && gwHost->yacpClient);
    QCOMPARE(gwHost->yacpClient->localPort(), gwSa.tolvan2);
    QVERIFY(router.sendOnConnect(12, 77));
    QVERIFY(router.sendSignal(60, "<on-acp-state><user-ref>12</user-ref><acp-signals>"
        + FakeYacpRouter::boardXer("B1", "active", "10.1.1.1", 2944) + FakeYacpRouter::boardXer("B2", "blocked", "10.1.1.2", 2945)
        + "</acp-signals></on-acp-state>"));
    QTRY_COMPARE(ui->lwACPBoards->count(), 2);
    QCOMPARE(ui->stackHostControl->currentWidget(), ui->pageHostACP);
    QCOMPARE(ui->lwACPBoards->item(0)->text(), QStringLiteral("B1    10.1.1.1:2944"));
    // Rebuilding the page without a change of the blocked state says nothing new.
    console.elementSelected(gateway);
    console.elementSelected(gateway);
    QCOMPARE(maintenance.count(), 1);
    QCOMPARE(maintenance.first().at(1).toBool(), false);
    QWidget* gwPanel = nullptr;
    for (int r = 0; r < ui->tableSessions->rowCount(); ++r)
        if (ui->tableSessions->item(r, 0)->data(Qt::UserRole + 1).toInt() == 14)
            gwPanel = ui->tableSessions->cellWidget(r, 1);
    QVERIFY(gwPanel);
    QTRY_COMPARE(gwPanel->findChild<QLabel*>("lProtocol")->text(), QStringLiteral("ACP : %1").arg(router.port()));
    if (qEnvironmentVariableIsSet("ZEDI_PROBER_SHOTS")) {
        ui->tabsACP->setCurrentIndex(3);
        console.grab().save(qEnvironmentVariable("ZEDI_PROBER_SHOTS") + "/prober-gateway.png");
    }
}

ZEDI_TEST_OWN_MAIN(tst_prober)
{
    // Qt's PulseAudio plugin must not reach a user's sound server; the null sink runs bring their own.
    const bool ownSoundServer = QStringList {"pulse", "realpulse", "realtone"}.contains(qEnvironmentVariable(InsideVariable));
    if (!ownSoundServer)
        qputenv("PULSE_SERVER", "unix:/nonexistent/zedi-prober-test");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(InsideVariable)) {
        TestProberInside inside;
        const int code = QTest::qExec(&inside, argc, argv);
        if (ownSoundServer)
            EndChildProcess(code);
        return code;
    }
    TestProber test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_prober.moc"
