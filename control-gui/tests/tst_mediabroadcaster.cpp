// The media broadcaster: store functions, imports with the real ffmpeg, playlists through the
// window, its P1 log lines, the A-law decoder and the preview on a private PulseAudio null sink.
#include "appstate.h"
#include "testsupport/timeoutscale.h"
#include "broadcaststore.h"
#include "cguitestsupport.h"
#include "controlguistartup.h"
#include "controlsettings.h"
#include "dropzone.h"
#include "mediabroadcaster.h"
#include "mediabroadcasterform.h"
#include "privatepulse.h"
#include "gui/clickablelabel.h"
#include "namespacerun.h"
#include "testsupport/childprocessend.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/programplacement.h"
#include "p1channel.h"
#include "terminallink/p1client.h"
#include "soundstore.h"
#include "storagefilesmodel.h"
#include "terminallink/p1manager.h"
#include "voicepcmfile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMainWindow>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QComboBox>
#include <QSlider>
#include <memory>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include "testsupport/testmain.h"
#include "testsupport/messagetail.h"
#include <QToolButton>

#include <cmath>
#include <csignal>

using namespace P1Protocol;

namespace {

const char InsideVariable[] = "ZEDI_MBCAST_INSIDE";

// A WAV file of a sine tone: 16-bit, the given rate and channels, amplitude as a fraction.
QByteArray wavTone(int seconds, int rate, int channels, double amplitude = 0.25)
{
    QByteArray data;
    const int frames = seconds * rate;
    for (int i = 0; i < frames; ++i) {
        const qint16 v = qint16(32767 * amplitude * std::sin(2 * M_PI * 1000 * i / double(rate)));
        for (int c = 0; c < channels; ++c) {
            data.append(char(v & 0xFF));
            data.append(char((v >> 8) & 0xFF));
        }
    }
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    QByteArray wav = "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(channels) + le32(rate)
                     + le32(rate * channels * 2) + le16(channels * 2) + le16(16) + "data" + le32(data.size());
    return wav + data;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList rowTexts(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Closes the message boxes the window shows without waiting; returns their texts.
QStringList takeMessageBoxes()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            texts << box->text() + QLatin1Char('|') + box->informativeText();
            box->done(0);
        }
    return texts;
}

// A panel's child by object name.
template <typename T>
T* part(QWidget* panel, const char* name)
{
    return panel->findChild<T*>(QLatin1String(name));
}

// Answers the next question box with the button of the text, once it shows (tries for 2 s).
void answerNextBox(const QString& button, int tries = 200)
{
    QTimer::singleShot(10, [button, tries] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == button) {
                        b->click();
                        return;
                    }
        if (tries > 0)
            answerNextBox(button, tries - 1); // not shown yet
    });
}

// A store of two playlists: "P" with a.aud and b.aud, "Q" with c.aud.
void writeStore(const QString& storage, const QByteArray& a, const QByteArray& b)
{
    QDir().mkpath(storage + "/_files");
    QDir().mkpath(storage + "/P");
    QDir().mkpath(storage + "/Q");
    writeFile(storage + "/_files/a.aud", a);
    writeFile(storage + "/_files/b.aud", b);
    writeFile(storage + "/_files/c.aud", QByteArray(800, char(0x2A)));
    writePlaylistFiles(storage + "/P", {"a.aud", "b.aud"});
    writePlaylistFiles(storage + "/Q", {"c.aud"});
}

} // namespace

class TestMediaBroadcaster : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initControlGuiResources(); }
    void init();
    void cleanup();
    void displayNames_data();
    void displayNames();
    void playlistNames_data();
    void playlistNames();
    void alawTable_data();
    void alawTable();
    void voicePcmFile();
    void controlsState_data();
    void controlsState();
    void iniRoundTrip_data();
    void iniRoundTrip();
    void broadcastGainTable_data();
    void broadcastGainTable();
    void progressFormat_data();
    void progressFormat();
    void playlistAdvance_data();
    void playlistAdvance();
    void sessionTables();
    void broadcastsFile();
    void broadcastPanels();
    void playbackOverP1();
    void importWithFfmpeg();
    void importSameBaseName();
    void newPlaylistsAndOrder();
    void pickFilesIntoPlaylist();
    void renameRefused_data();
    void renameRefused();
    void deleteGuardedByPlaylist();
    void deletePlaylistStaysInStore();
    void panelsFollowTheirPlaylistAway();
    void logLines_data();
    void logLines();
    void logPrefilterAndLimit_data();
    void logPrefilterAndLimit();
    void dropZone();
    void dropZoneDragStaysOnScreen();
    void loaderMakesClickableLabels();
    void previewOnNullSink();
    void previewWithoutDevice();
    void realServerLog();

private:
    MediaBroadcaster* makeWindow(bool showLog = false);
    bool waitForFiles(MediaBroadcaster* w, int count);

    CguiTest::ScratchProgram* program = nullptr;
    P1Manager* manager = nullptr;
};

void TestMediaBroadcaster::init()
{
    program = new CguiTest::ScratchProgram;
    QVERIFY(program->isValid());
    program->useSettingsPaths();
    tmpDir = program->dir() + "/tmp";
    QVERIFY(QDir().mkpath(tmpDir));
    manager = new P1Manager(nullptr, program->dir());
}

void TestMediaBroadcaster::cleanup()
{
    takeMessageBoxes();
    delete manager;
    manager = nullptr;
    delete program;
    program = nullptr;
}

MediaBroadcaster* TestMediaBroadcaster::makeWindow(bool showLog)
{
    if (showLog)
        program->writeConfig("control-gui.conf", "[MediaBroadcaster]\nShowLog=true\nLogEnabled=true\n");
    auto* w = new MediaBroadcaster(manager, nullptr, nullptr);
    w->show();
    return w;
}

bool TestMediaBroadcaster::waitForFiles(MediaBroadcaster* w, int count)
{
    QListView* view = w->form()->lvStorage;
    return QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == count; }, TestSupport::ScaledMs(5000));
}

void TestMediaBroadcaster::displayNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QString>("expected");
    QTest::newRow("strip") << "speech.final.aud" << true << "speech.final";
    QTest::newRow("strip any case") << "TONE.AUD" << true << "TONE";
    QTest::newRow("strip other") << "tone.wav" << true << "tone.wav";
    QTest::newRow("add") << "tone" << false << "tone.aud";
    QTest::newRow("keep") << "tone.Aud" << false << "tone.Aud";
}

void TestMediaBroadcaster::displayNames()
{
    QFETCH(QString, name);
    QFETCH(bool, strip);
    QTEST(soundDisplayName(name, strip), "expected");
}

void TestMediaBroadcaster::playlistNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "Новый 1" << true;
    QTest::newRow("dots inside") << "News.2024" << true;
    QTest::newRow("parent path") << "../x" << false;
    QTest::newRow("subfolder") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("sound folder") << "_files" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("blank") << "  " << false;
    QTest::newRow("line break") << "a\nb" << false;
    QTest::newRow("ini group") << "[x]" << false;
    QTest::newRow("ini key") << "a=b" << false;
}

void TestMediaBroadcaster::playlistNames()
{
    QFETCH(QString, name);
    QTEST(isValidPlaylistName(name), "valid");
}

void TestMediaBroadcaster::alawTable_data()
{
    QTest::addColumn<int>("alaw");
    QTest::addColumn<int>("pcm");
    QTest::newRow("0xD5") << 0xD5 << 8;
    QTest::newRow("0x55") << 0x55 << -8;
    QTest::newRow("0xAA") << 0xAA << 32256;
    QTest::newRow("0x2A") << 0x2A << -32256;
}

void TestMediaBroadcaster::alawTable()
{
    QFETCH(int, alaw);
    QTEST(int(alawSampleToPcm(quint8(alaw))), "pcm");
}

void TestMediaBroadcaster::voicePcmFile()
{
    const QString source = program->dir() + "/tone.aud";
    QVERIFY(writeFile(source, QByteArray("\xD5\x55", 2)));
    const QString mono = makeVoicePcmTempFile(source, false, false);
    QVERIFY(mono != source);
    QVERIFY(QFileInfo(mono).fileName().startsWith("voicepcm_"));
    QCOMPARE(QFileInfo(mono).absolutePath(), QFileInfo(tmpDir).absoluteFilePath());
    QCOMPARE(readFile(mono), QByteArray("\x08\x00\xF8\xFF", 4));
    const QString stereo = makeVoicePcmTempFile(source, true, false);
    QCOMPARE(readFile(stereo), QByteArray("\x08\x00\x08\x00\xF8\xFF\xF8\xFF", 8));
    QVERIFY(QFile::exists(source));
    const QString missing = program->dir() + "/none.aud";
    const int before = QDir(tmpDir).count();
    QCOMPARE(makeVoicePcmTempFile(missing, false, false), missing);
    QCOMPARE(int(QDir(tmpDir).count()), before);
    QVERIFY(writeFile(source, QByteArray()));
    const QString empty = makeVoicePcmTempFile(source, false, true);
    QVERIFY(empty != source);
    QCOMPARE(QFileInfo(empty).size(), 0);
    QVERIFY(!QFile::exists(source));
}

void TestMediaBroadcaster::controlsState_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("table") << "table";
    QTest::newRow("main window") << "main window";
    QTest::newRow("other control") << "other";
}

void TestMediaBroadcaster::controlsState()
{
    QFETCH(QString, kind);
    QSettings geo(geoConfigFile, QSettings::IniFormat);
    if (kind == "table") {
        QTableWidget table(2, 3);
        table.setObjectName("tableAddresses");
        table.horizontalHeader()->resizeSection(1, 177);
        table.horizontalHeader()->moveSection(0, 2);
        table.setColumnHidden(2, true);
        saveControlsState(&table, QString());
        QTableWidget again(2, 3);
        again.setObjectName("tableAddresses");
        restoreControlsState(&again, QString());
        QCOMPARE(again.horizontalHeader()->sectionSize(1), 177);
        QCOMPARE(again.horizontalHeader()->visualIndex(0), 2);
        QVERIFY(again.isColumnHidden(2));
        // Another suffix is another key: nothing stored there changes nothing.
        QTableWidget other(2, 3);
        other.setObjectName("tableAddresses");
        restoreControlsState(&other, "_x");
        QVERIFY(other.horizontalHeader()->sectionSize(1) != 177);
    } else if (kind == "main window") {
        QMainWindow window;
        window.setObjectName("mainWindowX");
        auto* bar = window.addToolBar("bar");
        bar->setObjectName("bar");
        bar->hide();
        saveControlsState(&window, QString());
        QMainWindow again;
        again.setObjectName("mainWindowX");
        auto* bar2 = again.addToolBar("bar");
        bar2->setObjectName("bar");
        restoreControlsState(&again, QString());
        QVERIFY(bar2->isHidden());
    } else {
        QLabel label;
        label.setObjectName("plain");
        saveControlsState(&label, QString());
        geo.sync();
        QVERIFY(!geo.contains("Controls/plain"));
    }
}

void TestMediaBroadcaster::iniRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("comma") << "a, b.aud";
    QTest::newRow("semicolon") << "a;b.aud";
    QTest::newRow("equals") << "a=b.aud";
    QTest::newRow("quote") << "a\"b.aud";
    QTest::newRow("at sign") << "@Variant(x).aud";
    QTest::newRow("cyrillic") << "Объявление 1.aud";
}

// Sound file names are values of playlist.info: every name a file may carry comes back as it was.
void TestMediaBroadcaster::iniRoundTrip()
{
    QFETCH(QString, file);
    const QString dir = program->dir() + "/list";
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(writePlaylistFiles(dir, {file, "x.aud"}));
    QCOMPARE(readPlaylistFiles(dir), QStringList({file, "x.aud"}));
}

void TestMediaBroadcaster::broadcastGainTable_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<float>("gain");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << -8.0f << "-8.0";
    QTest::newRow("45") << 45 << -2.5f << "-2.5";
    QTest::newRow("50") << 50 << -2.0f << "-2.0";
    QTest::newRow("60") << 60 << -0.7f << "-0.7";
    QTest::newRow("66") << 66 << 0.0f << "+0.0";
    QTest::newRow("80") << 80 << 1.5f << "+1.5";
    QTest::newRow("85") << 85 << 2.1f << "+2.1";
    QTest::newRow("100") << 100 << 4.0f << "+4.0";
}

void TestMediaBroadcaster::broadcastGainTable()
{
    QFETCH(int, volume);
    QFETCH(float, gain);
    QCOMPARE(broadcastGain(volume), gain);
    QTEST(broadcastGainText(broadcastGain(volume)), "text");
}

void TestMediaBroadcaster::progressFormat_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("12 s of 3:05") << qint64(12000) << qint64(185000) << "00:12 / 03:05       %p%"
                                  << "00:12 / 03:05       6%";
    QTest::newRow("start") << qint64(0) << qint64(2000) << "00:00 / 00:02       %p%" << "00:00 / 00:02       0%";
    QTest::newRow("hours") << qint64(3723000) << qint64(7200000) << "1:02:03 / 2:00:00     %p%"
                           << "1:02:03 / 2:00:00     51%";
    QTest::newRow("end") << qint64(185000) << qint64(185000) << "" << "";
}

// The text the panel's bar shows, as QProgressBar renders the format.
void TestMediaBroadcaster::progressFormat()
{
    QFETCH(qint64, value);
    QFETCH(qint64, length);
    QTEST(broadcastProgressFormat(value, length), "format");
    QProgressBar bar;
    bar.setRange(0, int(length));
    bar.setValue(int(value));
    bar.setFormat(broadcastProgressFormat(value, length));
    QTEST(bar.text(), "shown");
}

void TestMediaBroadcaster::playlistAdvance_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("keep");
    QTest::newRow("endless, middle") << 0 << 0 << 1 << false << false;
    QTest::newRow("endless wraps") << 2 << 0 << 0 << false << false;
    QTest::newRow("once, middle") << 1 << 1 << 2 << false << false;
    QTest::newRow("once ends") << 2 << 1 << -1 << true << false;
    QTest::newRow("one file stops keeping") << 1 << -1 << 1 << true << true;
    QTest::newRow("no active entry") << -1 << -1 << 0 << false << false;
}

// Three entries: what the end of the active entry's file leads to.
void TestMediaBroadcaster::playlistAdvance()
{
    QFETCH(int, active);
    QFETCH(int, repeat);
    const BroadcastAdvance advance = nextBroadcastEntry(active, repeat, 3);
    QTEST(advance.entry, "entry");
    QTEST(advance.stop, "stop");
    QTEST(advance.keep, "keep");
}

// Reports find their channel by command id first, then by session id; a released activation
// is remembered until its answer comes.
void TestMediaBroadcaster::sessionTables()
{
    manager->createClient();   // never connected: nothing leaves, the tables still work
    std::unique_ptr<MediaBroadcaster> w(makeWindow(true));
    w->form()->btLogPrefilter->setChecked(false);
    QVERIFY(w->p1Client());
    auto* rtp = new P1Channel(P1Channel::Rtp, 0, w.get());
    auto* player = new P1Channel(P1Channel::File, 0, w.get());
    QSignalSpy changed(rtp, &P1Channel::stateChanged);
    const uint rtpCmd = w->nextCommandId(rtp);
    const uint playerCmd = w->nextCommandId(player);
    QVERIFY(rtpCmd != playerCmd);
    P1Protocol::P1StatusChannel rec;
    rec.session = 77;
    rec.sigStatus = 2;
    rec.mediaStatus = 1;
    w->P1SessionStatus(rtpCmd, rec);
    QCOMPARE(rtp->state, 0u);
    rec.mediaStatus = 2;
    w->P1SessionStatus(rtpCmd, rec);
    QCOMPARE(rtp->state, 77u);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(w->findChannel(rtpCmd, 77), rtp);   // no longer pending: found by its session
    QCOMPARE(w->findChannel(999, 77), rtp);
    QCOMPARE(w->findChannel(999, 4294967295u), nullptr);

    QPointer<P1Channel> gone(player);
    w->releaseChannel(player);
    QVERIFY(w->abandonedActivations().contains(playerCmd));
    QCOMPARE(w->findChannel(playerCmd, 88), nullptr);
    rec.session = 88;
    w->P1SessionStatus(playerCmd, rec);
    QVERIFY(w->abandonedActivations().isEmpty());
    QTRY_VERIFY(gone.isNull());

    // The player's reports are logged by the file they play; other codes and channels are not.
    auto* file = new P1Channel(P1Channel::File, 0, w.get());
    file->called = "/store/_files/tone.aud";
    const uint fileCmd = w->nextCommandId(file);
    QSignalSpy logged(w.get(), &MediaBroadcaster::logMsg);
    P1Protocol::P1InfoChannel info;
    info.session = 91;
    info.kind = P1Protocol::INFO_PLAYER;
    for (quint8 flags : {quint8(1), quint8(2), quint8(0)}) {
        info.playerFlags = flags;
        w->P1SessionInfo(fileCmd, info);
    }
    w->P1SessionInfo(12345, info);
    info.kind = P1Protocol::INFO_DTMF;
    w->P1SessionInfo(fileCmd, info);
    QStringList lines;
    for (const auto& args : logged)
        lines << args.at(0).toString();
    QCOMPARE(lines, QStringList({"P1SessionInfo: player /store/_files/tone.aud started",
                                 "P1SessionInfo: player /store/_files/tone.aud stopped by repeat counter",
                                 "P1SessionInfo: player /store/_files/tone.aud stopped by no listeners"}));

    rec.session = 77;
    rec.sigStatus = 7;
    w->P1SessionStatus(999, rec);
    QCOMPARE(rtp->state, 0u);
    QCOMPARE(w->findChannel(999, 77), nullptr);
}

// "broadcasts.info": B1..Bn rewritten in order, other groups kept; "," refused in addresses.
void TestMediaBroadcaster::broadcastsFile()
{
    const QString store = program->dir();
    QVERIFY(writeFile(store + "/broadcasts.info",
                      "[Extra]\nKeep=1\n[B2]\nTitle=Second\n[B1]\nTitle=First\nAddressList=\"10.0.0.1:5004,239.1.1.1:5004\"\n"
                      "Playlist=Утро\nRepeat=-1\nVolume=45\n[B10]\nTitle=Tenth\n"));
    // Reading stops at the first group without a playlist: B10 after the gap is not read.
    QList<BroadcastSettings> list = readBroadcasts(store);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).title, QString("First"));
    QCOMPARE(list.at(0).caller, QString("10.0.0.1:5004"));
    QCOMPARE(list.at(0).called, QString("239.1.1.1:5004"));
    QCOMPARE(list.at(0).playlist, QString("Утро"));
    QCOMPARE(list.at(0).repeat, -1);
    QCOMPARE(list.at(0).volume, 45);
    BroadcastSettings second;
    second.title = "Zweite";
    second.caller = "10.0.0.2:6000";
    second.playlist = "Abend";
    list << second;
    QVERIFY(writeBroadcasts(store, list));
    QSettings info(store + "/broadcasts.info", QSettings::IniFormat);
    QCOMPARE(info.childGroups(), QStringList({"B1", "B2", "Extra"}));
    QCOMPARE(info.value("Extra/Keep").toInt(), 1);
    QCOMPARE(info.value("B2/Title").toString(), QString("Zweite"));
    QVERIFY(!info.contains("B2/Volume"));
    const QList<BroadcastSettings> again = readBroadcasts(store);
    QCOMPARE(again.size(), 2);
    QCOMPARE(again.at(0).called, QString("239.1.1.1:5004"));
    // An address list without a comma is all local address; written back it ends with the comma.
    QCOMPARE(again.at(1).caller, QString("10.0.0.2:6000"));
    QCOMPARE(again.at(1).called, QString());
    QCOMPARE(info.value("B2/AddressList").toString(), QString("10.0.0.2:6000,"));
    QVERIFY(isValidBroadcastAddress("239.1.1.1:5004"));
    QVERIFY(!isValidBroadcastAddress("239.1.1.1,5004"));
}

// Panels built from the store: values, defaults, the gain read-out, the refused comma, deleting
// with the question, adding, the restricted role, the deferred save keeping foreign groups.
void TestMediaBroadcaster::broadcastPanels()
{
    const QString storage = program->dir() + "/broadcasts";
    writeStore(storage, QByteArray(800, char(0x11)), QByteArray(800, char(0x22)));
    QVERIFY(writeFile(storage + "/broadcasts.info",
                      "[Extra]\nKeep=1\n"
                      "[B1]\nTitle=<b>Night</b>\nAddressList=\"10.0.0.1:5004,239.1.1.1:5004\"\nPlaylist=Q\nRepeat=1\nVolume=45\n"
                      "[B2]\nTitle=Second\nAddressList=10.0.0.2:5004\nPlaylist=gone\nRepeat=7\n"
                      "[B3]\nTitle=Third\nAddressList=\",\"\nPlaylist=P\nRepeat=-1\nVolume=100\n"));
    program->writeConfig("control-gui.conf", "[MediaBroadcaster]\nTestCaller=10.9.9.9:4000\nTestCalled=239.9.9.9:4000\n");
    std::unique_ptr<MediaBroadcaster> w(makeWindow());
    w->form()->tabs->setCurrentWidget(w->form()->tabBroadcasts);
    QList<QWidget*> panels = w->broadcastPanels();
    QCOMPARE(panels.size(), 3);
    QWidget* first = panels.at(0);
    QCOMPARE(first->size(), QSize(760, 170));
    QCOMPARE(part<QLineEdit>(first, "edTitle")->text(), QString("<b>Night</b>"));
    QCOMPARE(part<QLineEdit>(first, "edCaller")->text(), QString("10.0.0.1:5004"));
    QCOMPARE(part<QLineEdit>(first, "edCalled")->text(), QString("239.1.1.1:5004"));
    QCOMPARE(part<QComboBox>(first, "cbPlaylist")->currentText(), QString("Q"));
    QCOMPARE(part<QComboBox>(first, "cbRepeat")->currentData().toInt(), 1);
    QCOMPARE(part<QSlider>(first, "sliderVol")->value(), 45);
    QCOMPARE(part<QLabel>(first, "lVol")->text(), QString("-2.5"));
    QCOMPARE(rowTexts(part<QListWidget>(first, "lwPlaylist")), QStringList({"c"}));
    // Idle: start on, stop and pause off; one entry: no stepping.
    QVERIFY(part<QToolButton>(first, "btPlayStart")->isEnabled());
    QVERIFY(!part<QToolButton>(first, "btPlayStop")->isEnabled());
    QVERIFY(!part<QToolButton>(first, "btPlayPause")->isEnabled());
    QVERIFY(!part<QToolButton>(first, "btPlayNext")->isEnabled());
    QWidget* second = panels.at(1);
    QCOMPARE(part<QLineEdit>(second, "edCaller")->text(), QString("10.0.0.2:5004"));
    QCOMPARE(part<QLineEdit>(second, "edCalled")->text(), QString());
    QCOMPARE(part<QComboBox>(second, "cbPlaylist")->currentText(), QString("P")); // a gone playlist: the first
    QCOMPARE(part<QComboBox>(second, "cbRepeat")->currentData().toInt(), 0);
    QCOMPARE(part<QSlider>(second, "sliderVol")->value(), 50);
    QCOMPARE(part<QLabel>(second, "lVol")->text(), QString());
    QCOMPARE(rowTexts(part<QListWidget>(second, "lwPlaylist")), QStringList({"a", "b"}));
    QVERIFY(part<QToolButton>(second, "btPlayNext")->isEnabled());
    QCOMPARE(part<QLabel>(panels.at(2), "lVol")->text(), QString("+4.0"));
    CguiTest::writeScreenshot(w.get(), "mediabroadcaster-broadcasts.png");

    // The gain read-out resets the slider to 0.0.
    QTest::mouseClick(part<ClickableLabel>(second, "lVol"), Qt::LeftButton);
    QCOMPARE(part<QSlider>(second, "sliderVol")->value(), 66);
    QCOMPARE(part<QLabel>(second, "lVol")->text(), QString("+0.0"));
    // A comma cannot be typed into an address.
    auto* called = part<QLineEdit>(second, "edCalled");
    called->setFocus();
    QTest::keyClicks(called, "239.5.5.5,:6000");
    QCOMPARE(called->text(), QString("239.5.5.5:6000"));

    // Deleting asks when an address is set; Cancel keeps the broadcast.
    part<QToolButton>(panels.at(2), "btDelete")->click(); // both addresses empty: no question
    QTRY_COMPARE(w->broadcastPanels().size(), 2);
    answerNextBox("Отмена");
    part<QToolButton>(first, "btDelete")->click();
    QCOMPARE(w->broadcastPanels().size(), 2);
    answerNextBox("Да");
    part<QToolButton>(first, "btDelete")->click();
    QTRY_COMPARE(w->broadcastPanels().size(), 1);
    takeMessageBoxes();

    // A new broadcast: the title, the test addresses, the first playlist, no stored volume.
    w->form()->btBroadcastAdd->click();
    panels = w->broadcastPanels();
    QCOMPARE(panels.size(), 2);
    QWidget* added = panels.at(1);
    QCOMPARE(part<QLineEdit>(added, "edTitle")->text(), QString("Название"));
    QCOMPARE(part<QLineEdit>(added, "edCaller")->text(), QString("10.9.9.9:4000"));
    QCOMPARE(part<QLineEdit>(added, "edCalled")->text(), QString("rtp:239.9.9.9:4000"));
    QCOMPARE(part<QComboBox>(added, "cbPlaylist")->currentText(), QString("P"));
    QCOMPARE(part<QLabel>(added, "lVol")->text(), QString());
    QVERIFY(part<QToolButton>(added, "btDelete")->isVisibleTo(added));

    // Saved once, 100 ms after the last change: B1, B2 in panel order, the foreign group kept.
    QSettings store(storage + "/broadcasts.info", QSettings::IniFormat);
    QTRY_VERIFY(QSettings(storage + "/broadcasts.info", QSettings::IniFormat).value("B2/Title").toString() == "Название");
    store.sync();
    QCOMPARE(store.childGroups(), QStringList({"B1", "B2", "Extra"}));
    QCOMPARE(store.value("Extra/Keep").toInt(), 1);
    QCOMPARE(store.value("B1/Title").toString(), QString("Second"));
    QCOMPARE(store.value("B1/AddressList").toString(), QString("10.0.0.2:5004,239.5.5.5:6000"));
    QCOMPARE(store.value("B1/Playlist").toString(), QString("P"));
    QCOMPARE(store.value("B1/Volume").toInt(), 66);
    QCOMPARE(store.value("B2/Volume").toInt(), 50);

    // The restricted role: no delete button, the title locked.
    const qint32 role = currentUserRole;
    currentUserRole = 4;
    w->form()->btBroadcastAdd->click();
    currentUserRole = role;
    QWidget* restricted = w->broadcastPanels().last();
    QVERIFY(!part<QToolButton>(restricted, "btDelete")->isVisibleTo(restricted));
    QVERIFY(part<QLineEdit>(restricted, "edTitle")->isReadOnly());
}

void TestMediaBroadcaster::importWithFfmpeg()
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("ffmpeg is not installed");
    std::unique_ptr<MediaBroadcaster> w(makeWindow());
    QSignalSpy done(w.get(), &MediaBroadcaster::importFinished);
    const QString src = program->dir() + "/src";
    QVERIFY(QDir().mkpath(src));
    QVERIFY(writeFile(src + "/speech.final.wav", wavTone(2, 44100, 2)));
    const QByteArray alaw = QByteArray::fromHex("d5d5552a2aaa0102");
    QVERIFY(writeFile(src + "/raw.alaw", alaw));
    QVERIFY(writeFile(w->filesPath() + "/raw.aud", "old content, longer than the new one"));
    QVERIFY(writeFile(src + "/tone.ALAW", wavTone(1, 8000, 1)));
    w->importFiles({src + "/speech.final.wav", src + "/raw.alaw", src + "/tone.ALAW", src + "/missing%2.wav"});
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 4, TestSupport::ScaledMs(20000));
    QMap<QString, QList<QVariant>> results;
    for (const auto& args : done)
        results.insert(QFileInfo(args.at(0).toString()).fileName(), args);
    QCOMPARE(QFileInfo(w->filesPath() + "/speech.final.aud").size(), 16000);
    QCOMPARE(readFile(w->filesPath() + "/raw.aud"), alaw);
    // Converted (a WAV inside), not copied: 1 s of 8 kHz A-law.
    QCOMPARE(QFileInfo(w->filesPath() + "/tone.aud").size(), 8000);
    // A "%2" in the file name stays in the text (the exit code does not take its place).
    QVERIFY(!results["missing%2.wav"].at(1).toBool());
    const QString error = results["missing%2.wav"].at(2).toString();
    QVERIFY2(error.contains("missing%2.wav") && error.contains("ffmpeg"), qPrintable(error));
    QVERIFY(!QFile::exists(w->filesPath() + "/missing%2.aud"));
    const QStringList boxes = takeMessageBoxes();
    QVERIFY2(boxes.join('\n').contains("missing%2.wav"), qPrintable(boxes.join('\n')));
    // Nothing half-made stays behind; the view shows the three sound files by display name.
    QCOMPARE(QDir(w->filesPath()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    QVERIFY(waitForFiles(w.get(), 3));
    QListView* view = w->form()->lvStorage;
    QStringList shown;
    for (int i = 0; i < 3; ++i)
        shown << view->model()->index(i, 0, view->rootIndex()).data().toString();
    shown.sort();
    QCOMPARE(shown, QStringList({"raw", "speech.final", "tone"}));
    // The detail strip of a file: duration from its size, the name escaped in the bold markup.
    view->setCurrentIndex(w->storageModel()->index(w->filesPath() + "/speech.final.aud"));
    QCOMPARE(w->form()->lFilesInfo_Name->text(), QString("<b>speech.final</b>"));
    QVERIFY2(w->form()->lFilesInfo_Length->text().contains("2 сек"), qPrintable(w->form()->lFilesInfo_Length->text()));
    w->form()->tabs->setCurrentWidget(w->form()->tabStorage);
    CguiTest::writeScreenshot(w.get(), "mediabroadcaster-files.png");
}

void TestMediaBroadcaster::importSameBaseName()
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("ffmpeg is not installed");
    std::unique_ptr<MediaBroadcaster> w(makeWindow());
    QSignalSpy done(w.get(), &MediaBroadcaster::importFinished);
    QVERIFY(QDir().mkpath(program->dir() + "/one") && QDir().mkpath(program->dir() + "/two"));
    QVERIFY(writeFile(program->dir() + "/one/a.wav", wavTone(3, 16000, 1)));
    QVERIFY(writeFile(program->dir() + "/two/a.wav", wavTone(1, 16000, 2)));
    w->importFiles({program->dir() + "/one/a.wav", program->dir() + "/two/a.wav"});
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, TestSupport::ScaledMs(20000));
    QVERIFY(done.at(0).at(1).toBool() && done.at(1).at(1).toBool());
    // Either conversion whole, never a mix or a cut: the target holds 3 s or 1 s.
    const qint64 size = QFileInfo(w->filesPath() + "/a.aud").size();
    QVERIFY2(size == 24000 || size == 8000, qPrintable(QString::number(size)));
    QCOMPARE(QDir(w->filesPath()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.aud"}));
}

void TestMediaBroadcaster::newPlaylistsAndOrder()
{
    std::unique_ptr<MediaBroadcaster> w(makeWindow());
    MediaBroadcasterForm* ui = w->form();
    QCOMPARE(rowTexts(ui->lwStorage), QStringList({"ПЛЕЙЛИСТОВ НЕТ"}));
    QVERIFY(!ui->btPlaylistDelete->isEnabled());
    QVERIFY(!ui->pToolbarPlaylist->isEnabled());
    QVERIFY(!ui->lwPlaylist->isEnabled());
    for (int i = 0; i < 3; ++i)
        ui->btPlaylistCreate->click();
    QCOMPARE(rowTexts(ui->lwStorage), QStringList({"Новый", "Новый 1", "Новый 2"}));
    QCOMPARE(ui->lwStorage->currentItem()->text(), QString("Новый 2"));
    QCOMPARE(w->currentPlaylistPath(), w->storagePath() + "/Новый 2");
    QCOMPARE(rowTexts(ui->lwPlaylist), QStringList({"ПЛЕЙЛИСТ ПУСТ"}));

    // Keys 10, 2, 1 show in number order and come back as 1, 2, 3.
    QVERIFY(writeFile(w->storagePath() + "/Новый 1/playlist.info",
                      "[Files]\n10=c.aud\n2=b.aud\n1=a.aud\n"));
    QVERIFY(writeFile(w->filesPath() + "/b.aud", QByteArray(80, '\xD5')));
    ui->lwStorage->setCurrentRow(1);
    QCOMPARE(rowTexts(ui->lwPlaylist), QStringList({"a", "b", "c"}));
    ui->tabs->setCurrentWidget(ui->tabPlaylists);
    CguiTest::writeScreenshot(w.get(), "mediabroadcaster-playlists.png");
    QCOMPARE(ui->lwPlaylist->item(0)->data(Qt::UserRole + 1).toString(), QString("a.aud"));
    // Moving the first entry up does nothing; the last one up is saved 100 ms later.
    ui->lwPlaylist->setCurrentRow(0);
    ui->btFileUp->click();
    QCOMPARE(rowTexts(ui->lwPlaylist), QStringList({"a", "b", "c"}));
    ui->lwPlaylist->setCurrentRow(2);
    ui->btFileUp->click();
    QCOMPARE(rowTexts(ui->lwPlaylist), QStringList({"a", "c", "b"}));
    QTRY_COMPARE(readPlaylistFiles(w->currentPlaylistPath()), QStringList({"a.aud", "c.aud", "b.aud"}));
    QSettings info(w->currentPlaylistPath() + "/playlist.info", QSettings::IniFormat);
    QCOMPARE(info.childGroups(), QStringList({"Files"}));
    info.beginGroup("Files");
    QCOMPARE(info.childKeys(), QStringList({"1", "2", "3"}));
    QCOMPARE(w->playlistFilePath("Новый 1", 1), w->filesPath() + "/c.aud");
    QCOMPARE(w->playlistFilePath("Новый 1", 5), QString());
}

void TestMediaBroadcaster::pickFilesIntoPlaylist()
{
    std::unique_ptr<MediaBroadcaster> w(makeWindow());
    QVERIFY(writeFile(w->filesPath() + "/<i>x&y.aud", "a"));
    QVERIFY(writeFile(w->filesPath() + "/plain.aud", "a"));
    QVERIFY(QDir().mkpath(w->storagePath() + "/L"));
    w->reloadPlaylists("L");
    QVERIFY(waitForFiles(w.get(), 2));
    MediaBroadcasterForm* ui = w->form();
    ui->btFileAdd->click();
    QCOMPARE(ui->tabs->currentWidget(), ui->tabStorage);
    QVERIFY(ui->pFilesSelect->isVisible());
    auto* model = static_cast<QFileSystemModel*>(ui->lvStorage->model());
    const QModelIndex tagged = model->index(w->filesPath() + "/<i>x&y.aud");
    ui->lvStorage->selectionModel()->select(tagged, QItemSelectionModel::Select);
    // User file names are shown as text, never as markup.
    QCOMPARE(ui->lFilesSelected->text(), QString("<i>x&y"));
    QCOMPARE(ui->lFilesSelected->textFormat(), Qt::PlainText);
    ui->lvStorage->setCurrentIndex(tagged);
    QCOMPARE(ui->lFilesInfo_Name->text(), QString("<b>&lt;i&gt;x&amp;y</b>"));
    QVERIFY(ui->btFilesAddToPlaylist->isEnabled());
    ui->btFilesAddToPlaylist->click();
    QCOMPARE(ui->tabs->currentWidget(), ui->tabPlaylists);
    QVERIFY(!ui->pFilesSelect->isVisible());
    // The same file twice gives two entries, both saved.
    ui->btFileAdd->click();
    ui->lvStorage->selectionModel()->select(tagged, QItemSelectionModel::Select);
    ui->btFilesAddToPlaylist->click();
    QCOMPARE(rowTexts(ui->lwPlaylist), QStringList({"<i>x&y", "<i>x&y"}));
    QTRY_COMPARE(readPlaylistFiles(w->currentPlaylistPath()), QStringList({"<i>x&y.aud", "<i>x&y.aud"}));
    // Removing every entry shows the hint and saves an empty list.
    ui->lwPlaylist->setCurrentRow(0);
    ui->lwPlaylist->selectAll();
    ui->btFileDel->click();
    QCOMPARE(rowTexts(ui->lwPlaylist), QStringList({"ПЛЕЙЛИСТ ПУСТ"}));
    QTRY_COMPARE(readPlaylistFiles(w->currentPlaylistPath()), QStringList());
    // Play all on the empty playlist plays nothing and does not stay on, twice.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(ui->btFilePlayAll, Qt::LeftButton);
        QVERIFY(!ui->btFilePlayAll->isChecked());
        QCOMPARE(w->outputs().size(), 0);
    }
}

void TestMediaBroadcaster::renameRefused_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("message");
    QTest::newRow("parent path") << "../x" << "Недопустимое название плейлиста.";
    QTest::newRow("subfolder") << "a/b" << "Недопустимое название плейлиста.";
    QTest::newRow("sound folder") << "_files" << "Недопустимое название плейлиста.";
    QTest::newRow("dot dot") << ".." << "Недопустимое название плейлиста.";
    QTest::newRow("other playlist") << "Другой" << "Плейлист с таким названием уже существует.";
    QTest::newRow("same name") << "Мой" << "";
    QTest::newRow("empty") << "" << "";
}

void TestMediaBroadcaster::renameRefused()
{
    QFETCH(QString, newName);
    QFETCH(QString, message);
    std::unique_ptr<MediaBroadcaster> w(makeWindow());
    QVERIFY(QDir().mkpath(w->storagePath() + "/Мой") && QDir().mkpath(w->storagePath() + "/Другой"));
    QVERIFY(writeFile(w->storagePath() + "/Мой/playlist.info", "[Files]\n1=a.aud\n"));
    QVERIFY(writeFile(w->filesPath() + "/a.aud", "x"));
    w->reloadPlaylists("Мой");
    MediaBroadcasterForm* ui = w->form();
    const QStringList before = QDir(program->dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QLineEdit editor;
    editor.setText(newName);
    ui->lwStorage->currentItem()->setText(newName);
    QVERIFY(QMetaObject::invokeMethod(w.get(), "storageCurrentItemRenamed", Q_ARG(QWidget*, &editor)));
    QCOMPARE(ui->lwStorage->currentItem()->text(), QString("Мой"));
    QCOMPARE(QDir(w->storagePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({"_files", "Другой", "Мой"}));
    QCOMPARE(QDir(program->dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(readFile(w->filesPath() + "/a.aud"), QByteArray("x"));
    const QStringList boxes = takeMessageBoxes();
    QCOMPARE(boxes.join(""), message.isEmpty() ? QString() : message + "|" + newName + ".");

    // A valid name moves the folder with its content and opens it.
    editor.setText("Мой новый");
    ui->lwStorage->currentItem()->setText("Мой новый");
    QVERIFY(QMetaObject::invokeMethod(w.get(), "storageCurrentItemRenamed", Q_ARG(QWidget*, &editor)));
    QCOMPARE(ui->lwStorage->currentItem()->text(), QString("Мой новый"));
    QCOMPARE(readPlaylistFiles(w->storagePath() + "/Мой новый"), QStringList({"a.aud"}));
    QCOMPARE(rowTexts(ui->lwPlaylist), QStringList({"a"}));
}

void TestMediaBroadcaster::deleteGuardedByPlaylist()
{
    std::unique_ptr<MediaBroadcaster> w(makeWindow());
    for (const char* name : {"used.aud", "free.aud", "X.aud"})
        QVERIFY(writeFile(w->filesPath() + "/" + name, "a"));
    QVERIFY(QDir().mkpath(w->storagePath() + "/List"));
    // "x.aud" in the playlist does not protect "X.aud" (case-sensitive).
    QVERIFY(writePlaylistFiles(w->storagePath() + "/List", {"used.aud", "x.aud"}));
    w->reloadPlaylists(QString());
    QVERIFY(waitForFiles(w.get(), 3));
    MediaBroadcasterForm* ui = w->form();
    auto select = [&](const QStringList& names) {
        ui->lvStorage->clearSelection();
        auto* model = static_cast<QFileSystemModel*>(ui->lvStorage->model());
        for (const QString& n : names)
            ui->lvStorage->selectionModel()->select(model->index(w->filesPath() + "/" + n), QItemSelectionModel::Select);
    };
    QVERIFY(!ui->btFilesDel->isEnabled());
    select({"used.aud"});
    QVERIFY(ui->btFilesDel->isEnabled());
    ui->btFilesDel->click();
    QCOMPARE(takeMessageBoxes(), QStringList({"Все выбранные файлы используются в плейлистах.|Удаление невозможно."}));
    QVERIFY(QFile::exists(w->filesPath() + "/used.aud"));

    // The free files go after the question (answered by a timer), the used one is listed afterwards.
    select({"used.aud", "free.aud", "X.aud"});
    QString question;
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                question = box->text() + "|" + box->informativeText();
                box->buttons().first()->click(); // "Да"
            }
    });
    ui->btFilesDel->click();
    QVERIFY2(question.startsWith("Удалить выбранные файлы?|"), qPrintable(question));
    QVERIFY(question.contains("free") && question.contains("X") && !question.contains("used"));
    QCOMPARE(QDir(w->filesPath()).entryList(QDir::Files), QStringList({"used.aud"}));
    QCOMPARE(takeMessageBoxes(),
             QStringList({"Некоторые файлы не были удалены. Они используются в плейлистах.|used"}));
}

void TestMediaBroadcaster::deletePlaylistStaysInStore()
{
    std::unique_ptr<MediaBroadcaster> w(makeWindow());
    QVERIFY(writeFile(w->filesPath() + "/keep.aud", "a"));
    QVERIFY(QDir().mkpath(w->storagePath() + "/A") && QDir().mkpath(w->storagePath() + "/B"));
    w->reloadPlaylists("B");
    MediaBroadcasterForm* ui = w->form();
    // An empty playlist goes without a question; the one above is selected next.
    ui->btPlaylistDelete->click();
    QCOMPARE(rowTexts(ui->lwStorage), QStringList({"A"}));
    QCOMPARE(ui->lwStorage->currentItem()->text(), QString("A"));
    // A row whose text would resolve to the store itself deletes nothing.
    ui->lwStorage->currentItem()->setText("..");
    ui->btPlaylistDelete->click();
    takeMessageBoxes();
    ui->lwStorage->currentItem()->setText(".");
    ui->btPlaylistDelete->click();
    takeMessageBoxes();
    QVERIFY(QFile::exists(w->filesPath() + "/keep.aud"));
    QVERIFY(QDir(w->storagePath() + "/A").exists());
    w->reloadPlaylists("A");
    ui->btPlaylistDelete->click();
    QCOMPARE(rowTexts(ui->lwStorage), QStringList({"ПЛЕЙЛИСТОВ НЕТ"}));
    QVERIFY(QFile::exists(w->filesPath() + "/keep.aud"));

    // A playlist the store refuses to delete (a link to a folder elsewhere) stays, and keeps the
    // entry removed just before: that edit is saved, not dropped with the refused deletion.
    QTemporaryDir elsewhere;
    QVERIFY(writePlaylistFiles(elsewhere.path(), {"keep.aud", "keep.aud"}));
    QVERIFY(QFile::link(elsewhere.path(), w->storagePath() + "/L"));
    w->reloadPlaylists("L");
    QCOMPARE(rowTexts(ui->lwPlaylist), QStringList({"keep", "keep"}));
    ui->tabs->setCurrentWidget(ui->tabPlaylists);
    QListWidget* list = ui->lwPlaylist;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QTest::mouseClick(ui->btFileDel, Qt::LeftButton);
    answerNextBox("Да");
    QTest::mouseClick(ui->btPlaylistDelete, Qt::LeftButton);
    QVERIFY(QFileInfo(w->storagePath() + "/L").isDir());
    QCOMPARE(readPlaylistFiles(elsewhere.path()), QStringList({"keep.aud"}));
    QCOMPARE(rowTexts(ui->lwStorage), QStringList({"L"}));
}

// A panel whose playlist is renamed or deleted shows, plays and stores the playlist its selector
// moves to, and nothing once the last one is gone; panels on other playlists keep theirs.
void TestMediaBroadcaster::panelsFollowTheirPlaylistAway()
{
    const QString storage = program->dir() + "/broadcasts";
    writeStore(storage, QByteArray(800, char(0x11)), QByteArray(800, char(0x22)));
    QVERIFY(writeFile(storage + "/broadcasts.info", "[B1]\nTitle=One\nPlaylist=Q\n[B2]\nTitle=Two\nPlaylist=P\n"));
    std::unique_ptr<MediaBroadcaster> w(makeWindow());
    MediaBroadcasterForm* ui = w->form();
    const QList<QWidget*> panels = w->broadcastPanels();
    QCOMPARE(panels.size(), 2);
    auto* selector = part<QComboBox>(panels.at(0), "cbPlaylist");
    QListWidget* entries = part<QListWidget>(panels.at(0), "lwPlaylist");
    QCOMPARE(rowTexts(entries), QStringList({"c"}));
    const auto stored = [&storage](const char* key) {
        return QSettings(storage + "/broadcasts.info", QSettings::IniFormat).value(key).toString();
    };

    // Renaming Q moves the first panel to P, the first name now offered.
    ui->tabs->setCurrentWidget(ui->tabPlaylists);
    w->reloadPlaylists("Q");
    ui->lwStorage->editItem(ui->lwStorage->currentItem());
    auto* name = ui->lwStorage->viewport()->findChild<QLineEdit*>();
    QVERIFY(name);
    name->setText("S");
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE(rowTexts(ui->lwStorage), QStringList({"P", "S"}));
    QCOMPARE(selector->currentText(), QString("P"));
    QCOMPARE(rowTexts(entries), QStringList({"a", "b"}));
    QVERIFY(part<QToolButton>(panels.at(0), "btPlayNext")->isEnabled());
    QTRY_COMPARE(stored("B1/Playlist"), QString("P"));

    // Deleting P moves both panels to S; deleting S leaves them with nothing to start.
    w->reloadPlaylists("P");
    answerNextBox("Да");
    QTest::mouseClick(ui->btPlaylistDelete, Qt::LeftButton);
    QTRY_COMPARE(rowTexts(ui->lwStorage), QStringList({"S"}));
    for (QWidget* panel : panels) {
        QCOMPARE(part<QComboBox>(panel, "cbPlaylist")->currentText(), QString("S"));
        QCOMPARE(rowTexts(part<QListWidget>(panel, "lwPlaylist")), QStringList({"c"}));
    }
    QTRY_COMPARE(stored("B2/Playlist"), QString("S"));
    answerNextBox("Да");
    QTest::mouseClick(ui->btPlaylistDelete, Qt::LeftButton);
    QTRY_COMPARE(rowTexts(ui->lwStorage), QStringList({"ПЛЕЙЛИСТОВ НЕТ"}));
    for (QWidget* panel : panels) {
        QCOMPARE(part<QComboBox>(panel, "cbPlaylist")->count(), 0);
        QCOMPARE(part<QListWidget>(panel, "lwPlaylist")->count(), 0);
    }

    // A new playlist is offered and taken, empty; a second rename moves the panels along again.
    ui->btPlaylistCreate->click();
    QTRY_COMPARE(selector->currentText(), QString("Новый"));
    QCOMPARE(entries->count(), 0);
    QVERIFY(writePlaylistFiles(storage + "/Новый", {"c.aud", "a.aud"}));
    w->reloadPlaylists("Новый");
    ui->lwStorage->editItem(ui->lwStorage->currentItem());
    name = ui->lwStorage->viewport()->findChild<QLineEdit*>();
    QVERIFY(name);
    name->setText("T");
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE(selector->currentText(), QString("T"));
    QCOMPARE(rowTexts(entries), QStringList({"c", "a"}));
    QTRY_COMPARE(stored("B1/Playlist"), QString("T"));
}

void TestMediaBroadcaster::logLines_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ok") << 0 << "< P1OK: cmd=7 errorcode=0 msg='done'";
    QTest::newRow("error") << 1 << "< P1Error: cmd=8 errorcode=3 msg='bad'";
    QTest::newRow("session status mix")
        << 2 << "< P1SessionStatus: c=9, s=5, ch=2147483647, med=Up(2), sig=(13), me=Ёлка, rc=16, mp=0, mode=0, "
                "clr=10.0.0.1:5004, cld=rtp:239.1.1.1:5004, m='7:-2.5'";
    QTest::newRow("file info") << 3 << "< P1SessionInfo: c=1, s=5, code=FILE_INFO, fop=1, fname=Сигнал, fsize=1000ms(8000b)";
    QTest::newRow("pcm voice") << 4 << "< P1SessionInfo: c=1, s=5, code=PCM_VOICE, sz=320";
    QTest::newRow("unknown info") << 5 << "< P1SessionInfo: c=1, s=5, code=24<unknown>";
    QTest::newRow("device info") << 6 << "< P1DevCtlInfo: c=2, devname=гарнитура, event=3<unknown>";
    QTest::newRow("gui status") << 7 << "< P1GuiStatus: c=3 status=2 refer=второй desc=первый";
    QTest::newRow("disconnected") << 8 << "< P1: disconnected";
}

void TestMediaBroadcaster::logLines()
{
    QFETCH(int, kind);
    std::unique_ptr<MediaBroadcaster> w(makeWindow(true));
    w->form()->btLogPrefilter->setChecked(false);
    switch (kind) {
    case 0: w->P1Error(7, 0, "done"); break;
    case 1: w->P1Error(8, 3, "bad"); break;
    case 2: {
        P1StatusChannel rec;
        rec.form = 2;
        rec.session = 5;
        rec.channel = 2147483647;
        rec.mediaStatus = 2;
        rec.sigStatus = 13;
        rec.me = QString("Ёлка").toUtf8() + QByteArray(4, '\0');
        rec.cause = 16;
        rec.caller = "10.0.0.1:5004";
        rec.called = "rtp:239.1.1.1:5004";
        rec.mixer = {P1MuxEntry{7, -2.5f}};
        w->P1SessionStatusLog(9, rec);
        break;
    }
    case 3: case 4: case 5: {
        P1InfoChannel rec;
        rec.session = 5;
        rec.kind = kind == 3 ? 9 : kind == 4 ? 22 : 24;
        rec.fileOperation = 1;
        rec.fileName = QString("Сигнал").toUtf8();
        rec.fileSize = 1000;
        rec.voice = QByteArray(320, 'a');
        w->P1SessionInfoLog(1, rec);
        break;
    }
    case 6: {
        P1MSGDevCtlInfo rec;
        rec.device = QString("гарнитура").toUtf8();
        rec.event = 3;
        w->P1DevCtlInfo(2, rec);
        break;
    }
    case 7: {
        P1MSGGuiStatusIndicator rec;
        rec.kind = 2;
        rec.text = QString("первый").toUtf8();
        rec.text2 = QString("второй").toUtf8();
        w->P1GuiStatus(3, rec);
        break;
    }
    case 8: w->P1NetDisconnected(); break;
    }
    const QString last = w->form()->edLog->document()->lastBlock().text();
    QFETCH(QString, expected);
    QCOMPARE(last.mid(13), expected);
}

void TestMediaBroadcaster::logPrefilterAndLimit_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("shown");
    QTest::newRow("ping") << "P1C: CMD: PING" << false;
    QTest::newRow("ping lower case") << "P1C: ping" << true;
    QTest::newRow("address status") << "< P1AddressStatus: c=1" << false;
    QTest::newRow("network status") << "< P1NetworkStatus: c=1" << false;
    QTest::newRow("pcm voice") << "code=PCM_VOICE, sz=320" << false;
    QTest::newRow("play with blanks") << "will play now" << false;
    QTest::newRow("play without blanks") << "player=play" << true;
}

void TestMediaBroadcaster::logPrefilterAndLimit()
{
    QFETCH(QString, line);
    QFETCH(bool, shown);
    std::unique_ptr<MediaBroadcaster> w(makeWindow(true));
    MediaBroadcasterForm* ui = w->form();
    QVERIFY(ui->btLogPrefilter->isChecked()); // the default
    QSignalSpy emitted(w.get(), &MediaBroadcaster::logMsg);
    w->addLogLine(line);
    QCOMPARE(ui->edLog->toPlainText().contains(line), shown);
    QCOMPARE(emitted.size(), shown ? 1 : 0);
    ui->btLogPrefilter->setChecked(false);
    w->addLogLine(line);
    QVERIFY(ui->edLog->document()->lastBlock().text().endsWith(line));
    // Paused or hidden lines are dropped for good.
    ui->btLogPause->setChecked(true);
    w->addLogLine("paused line");
    ui->btLogPause->setChecked(false);
    ui->btLog->setChecked(false);
    w->addLogLine("hidden line");
    ui->btLog->setChecked(true);
    QVERIFY(!ui->edLog->toPlainText().contains("paused line"));
    QVERIFY(!ui->edLog->toPlainText().contains("hidden line"));
    for (int i = 1; i <= 151; ++i)
        w->addLogLine(QString("line %1").arg(i));
    QCOMPARE(ui->edLog->document()->blockCount(), 150);
    QVERIFY(ui->edLog->document()->firstBlock().text().endsWith("line 2"));
    QVERIFY(ui->edLog->document()->lastBlock().text().endsWith("line 151"));
    // Hiding stores the log switches.
    w->hide();
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    QCOMPARE(settings.value("MediaBroadcaster/LogPrefilter").toBool(), false);
    QCOMPARE(settings.value("MediaBroadcaster/LogEnabled").toBool(), true);
}

void TestMediaBroadcaster::dropZone()
{
    std::unique_ptr<MediaBroadcaster> w(makeWindow());
    DropZone* zone = w->dropZone();
    QCOMPARE(zone->objectName(), QString("MiniFace"));
    w->form()->btMinimize->click();
    QVERIFY(w->isHidden());
    QVERIFY(zone->isVisible());
    QVERIFY(!zone->isBlinking()); // no active broadcast
    zone->startBlink();
    QVERIFY(zone->isBlinking());
    QSignalSpy moved(zone, &DropZone::windowMoved);
    QTest::mousePress(zone, Qt::RightButton);
    QTest::mouseRelease(zone, Qt::RightButton);
    QCOMPARE(moved.size(), 0);
    QTest::mousePress(zone, Qt::LeftButton);
    QTest::mouseRelease(zone, Qt::LeftButton);
    QCOMPARE(moved.size(), 1);
    QTest::mouseDClick(zone, Qt::LeftButton);
    QVERIFY(w->isVisible());
    QVERIFY(zone->isHidden());
    QVERIFY(!zone->isBlinking());
    QCOMPARE(zone->windowOpacity(), 1.0);
    // Escape never closes the window.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(w->isVisible());
}

// Dragged beyond any edge the window stays on the available area, one pixel short of the right
// and bottom edges; a drag without the left button held moves nothing.
void TestMediaBroadcaster::dropZoneDragStaysOnScreen()
{
    DropZone zone(nullptr);
    zone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&zone));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    zone.move(area.left() + 100, area.top() + 100);
    QTRY_COMPARE(zone.pos(), QPoint(area.left() + 100, area.top() + 100));
    const QPoint grip(10, 20);
    const auto send = [&zone](QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, zone.mapFromGlobal(global), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(&zone, &e);
    };
    QSignalSpy moved(&zone, &DropZone::windowMoved);
    const QPoint start = zone.mapToGlobal(grip);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, area.bottomRight() + QPoint(500, 500), Qt::NoButton, Qt::LeftButton);
    QTRY_COMPARE(zone.pos(), QPoint(area.right() - zone.width(), area.bottom() - zone.height()));
    send(QEvent::MouseMove, area.topLeft() - QPoint(500, 500), Qt::NoButton, Qt::LeftButton);
    QTRY_COMPARE(zone.pos(), area.topLeft());
    send(QEvent::MouseButtonRelease, area.topLeft(), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(moved.size(), 1);
    // The drag has ended: a move with the button held but no press before leaves it.
    send(QEvent::MouseMove, area.center(), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(zone.pos(), area.topLeft());
}

// Only the exact class name makes a clickable label; another spelling is the base loader's.
void TestMediaBroadcaster::loaderMakesClickableLabels()
{
    BLoader loader;
    QWidget parent;
    QWidget* made = loader.createWidget(QStringLiteral("ClickableLabel"), &parent, QStringLiteral("lTile"));
    QVERIFY(qobject_cast<ClickableLabel*>(made));
    QCOMPARE(made->objectName(), QStringLiteral("lTile"));
    QCOMPARE(made->parentWidget(), &parent);
    QWidget* other = loader.createWidget(QStringLiteral("clickablelabel"), &parent, QStringLiteral("lOther"));
    QVERIFY(!qobject_cast<ClickableLabel*>(other));
    QWidget* label = loader.createWidget(QStringLiteral("QLabel"), &parent, QStringLiteral("lPlain"));
    QVERIFY(qobject_cast<QLabel*>(label) && !qobject_cast<ClickableLabel*>(label));
}

// 2 s of tone previewed through a private PulseAudio null sink, in a child process (Qt's
// PulseAudio plugin keeps the first server it meets).
void TestMediaBroadcaster::previewOnNullSink()
{
    if (qEnvironmentVariable(InsideVariable) == "pulse")
        return;
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() || QStandardPaths::findExecutable("parec").isEmpty())
        QSKIP("pulseaudio and parec are not installed");
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_RUNTIME_DIR", dir.path());
    const QString socket = dir.filePath("native");
    QProcess pulse;
    pulse.setProcessEnvironment(env);
    pulse.setProcessChannelMode(QProcess::MergedChannels);
    pulse.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no",
                               "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                               "-L", "module-null-sink sink_name=preview"});
    QVERIFY(pulse.waitForStarted(TestSupport::ScaledMs(5000)));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket) || pulse.state() == QProcess::NotRunning, TestSupport::ScaledMs(10000));
    if (!QFile::exists(socket))
        QSKIP(qPrintable("the private sound server did not start: " + QString::fromLocal8Bit(pulse.readAll())));
    env.insert("PULSE_SERVER", "unix:" + socket);
    env.insert(InsideVariable, "pulse");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(TestSupport::ScaledMs(60000)));
    const QString output = QString::fromLocal8Bit(child.readAll());
    pulse.terminate();
    pulse.waitForFinished(TestSupport::ScaledMs(5000));
    QVERIFY2(child.exitCode() == 0 && output.contains("Totals: ") && !output.contains("SKIP"),
             qPrintable(output.right(TestSupport::MessageTailChars)));
}

// The preview in a child that finds no audio output at all (no audio plugin on its path).
void TestMediaBroadcaster::previewWithoutDevice()
{
    const auto run = NamespaceTestSupport::RunSelfWith(InsideVariable, "nodevice", QProcessEnvironment(), 60000);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message.right(TestSupport::MessageTailChars)));
}

// The window registers with the real local server, run in a network namespace of its own.
// The playback commands against a scripted local server (in a network namespace: it takes the
// local server's port).
void TestMediaBroadcaster::playbackOverP1()
{
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-rn")}, InsideVariable, "scripted", 90000);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message.right(TestSupport::MessageTailChars)));
}

void TestMediaBroadcaster::realServerLog()
{
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-rn")}, InsideVariable, "real", 200000);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message.right(TestSupport::MessageTailChars)));
}

class TestMediaBroadcasterReal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void registersWithServer();
    void broadcastToReceiver_data();
    void broadcastToReceiver();
};

void TestMediaBroadcasterReal::initTestCase()
{
    // The local server's SIP point needs a private address.
    bool unsupported = false;
    const QString error = NamespaceTestSupport::AddPrivateAddress(QStringLiteral("10.77.0.5/24"), &unsupported);
    if (unsupported)
        QSKIP(qPrintable(error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const auto ip = [](const QStringList& args) { return QProcess::execute("ip", args) == 0; };
    // Multicast stays on the loopback interface.
    QVERIFY(ip({"link", "set", "lo", "multicast", "on"}));
    QVERIFY(ip({"route", "add", "224.0.0.0/4", "dev", "lo"}));
}

void TestMediaBroadcasterReal::registersWithServer()
{
    CguiTest::ScratchProgram program;
    program.useSettingsPaths();
    tmpDir = program.dir() + "/tmp";
    program.writeConfig("control-gui.conf", "[MediaBroadcaster]\nShowLog=true\nLogEnabled=true\nLogPrefilter=false\n");
    const QString server = program.dir() + "/server/zqv-terminal-server";
    QVERIFY(QDir().mkpath(program.dir() + "/server"));
    QVERIFY(PlaceProgram(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), server));
    P1Manager manager(nullptr, program.dir());
    manager.createClient();
    QSignalSpy finished(&manager, &P1Manager::serverFinished);
    auto* w = new MediaBroadcaster(&manager, nullptr, nullptr);
    w->show();
    QCOMPARE(w->form()->lServerInfo->toolTip(), QString("Сервер неактивен"));
    QVERIFY(manager.serverRunning());
    QTRY_VERIFY_WITH_TIMEOUT(manager.client()->isConnected(), TestSupport::ScaledMs(35000));
    QTRY_COMPARE(w->form()->lServerInfo->toolTip(), QString("Сервер активен"));
    CguiTest::writeScreenshot(w, "mediabroadcaster-log.png");
    // The client's own lines and the server's records as the log shows them (the construction's
    // lines came before the window was shown, so they were dropped).
    const auto log = [w] { return w->form()->edLog->toPlainText(); };
    QTRY_VERIFY2_WITH_TIMEOUT(log().contains("P1C: CMD: PING c=") && log().contains("< P1NetworkStatus: c=0, name='"),
                              qPrintable(log()), TestSupport::ScaledMs(10000));
    QVERIFY(!log().contains("Creating P1 client"));
    // With the prefilter on, the mass lines stay out.
    w->form()->btLogClear->click();
    w->form()->btLogPrefilter->setChecked(true);
    w->P1NetworkStatus(0, P1MSGNetworkStatus());
    w->addLogLine("P1C: CMD: PING c=1");
    QCOMPARE(log(), QString());
    // The last user leaving stops the server.
    delete w;
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TestSupport::ScaledMs(10000));
    QVERIFY(!manager.serverRunning());
}

using P1Records::bytes;
using P1Records::received;

// The scripted local server's side of the broadcast commands.
class TestMediaBroadcasterScripted : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startMixPauseStepAndStop();
    void advanceByRepeatMode_data();
    void advanceByRepeatMode();
    void abandonedStartsAndConflict();
    void linkLossAndServerEnd();
    void refusedStartSaysWhy();

private:
    // Answers an activation with Up/Up (or the given statuses) for the session.
    void answer(uint cid, quint32 session, quint8 sig = 2, quint8 media = 2);
    void playerInfo(quint32 session, quint8 flags);
    QWidget* panel(int i) { return w->broadcastPanels().at(i); }
    QList<P1ActivateChannel> activations() { return received<P1ActivateChannel>(*peer, P1_SA); }

    std::unique_ptr<CguiTest::ScratchProgram> program;
    std::unique_ptr<P1ScriptedPeer> peer;
    std::unique_ptr<P1Manager> manager;
    std::unique_ptr<MediaBroadcaster> w;
    QString files;
};

void TestMediaBroadcasterScripted::initTestCase()
{
    QVERIFY(QProcess::execute("ip", {"link", "set", "lo", "up"}) == 0);
    // The shipped style sheets, as the program's start-up installs them.
    initControlGuiResources();
    qApp->setStyleSheet(builtInStyleSheets());
}

void TestMediaBroadcasterScripted::init()
{
    program.reset(new CguiTest::ScratchProgram);
    program->useSettingsPaths();
    tmpDir = program->dir() + "/tmp";
    QDir().mkpath(tmpDir);
    program->writeConfig("control-gui.conf", "[MediaBroadcaster]\nSendPtt=true\n");
    const QString storage = program->dir() + "/broadcasts";
    writeStore(storage, QByteArray(1600, char(0x11)), QByteArray(2400, char(0x22)));
    QVERIFY(QDir().mkpath(storage + "/R"));
    QVERIFY(writePlaylistFiles(storage + "/R", {"a.aud", "b.aud", "c.aud"}));
    writeFile(storage + "/broadcasts.info",
              "[B1]\nTitle=One\nAddressList=\"127.0.0.1:7000,239.2.2.2:5004\"\nPlaylist=P\nRepeat=0\nVolume=66\n"
              "[B2]\nTitle=Two\nAddressList=\"127.0.0.1:7002,rtp:239.3.3.3:5004\"\nPlaylist=R\nRepeat=0\nVolume=45\n");
    files = storage + "/_files";
    peer.reset(new P1ScriptedPeer);
    QVERIFY(peer->Listen(37004));
    manager.reset(new P1Manager(nullptr, program->dir())); // no server in the folder: none is started
    manager->createClient();
    w.reset(new MediaBroadcaster(manager.get(), nullptr, nullptr));
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(manager->client()->isConnected(), TestSupport::ScaledMs(15000));
    peer->ClearReceived();
}

void TestMediaBroadcasterScripted::cleanup()
{
    takeMessageBoxes();
    w.reset();
    manager.reset();
    peer.reset();
    program.reset();
}

void TestMediaBroadcasterScripted::answer(uint cid, quint32 session, quint8 sig, quint8 media)
{
    P1StatusChannel st;
    st.head.cid = cid;
    st.session = session;
    st.sigStatus = sig;
    st.mediaStatus = media;
    QVERIFY(peer->Inject(bytes(st)));
}

void TestMediaBroadcasterScripted::playerInfo(quint32 session, quint8 flags)
{
    P1InfoChannel info;
    info.session = session;
    info.kind = INFO_PLAYER;
    info.playerFlags = flags;
    QVERIFY(peer->Inject(bytes(info)));
}

// Start: RTP SA, its Up the player SA, that Up the mix with the gain and the PTT; then the
// gain, pause and resume, next and stop as the server sees them.
void TestMediaBroadcasterScripted::startMixPauseStepAndStop()
{
    QWidget* p = panel(0);
    const QImage idle = p->grab().toImage();
    part<QToolButton>(p, "btPlayStart")->click();
    QTRY_COMPARE(activations().size(), 1);
    const P1ActivateChannel rtpSa = activations().at(0);
    QCOMPARE(rtpSa.channel, 2147483647u);
    QCOMPARE(rtpSa.session, 0u);
    QCOMPARE(rtpSa.caller, QByteArray("127.0.0.1:7000"));
    QCOMPARE(rtpSa.called, QByteArray("rtp:239.2.2.2:5004"));
    QCOMPARE(rtpSa.mode, quint8(0));
    QVERIFY(part<QToolButton>(p, "btPlayStart")->isEnabled()); // idle look until the session is up
    answer(rtpSa.head.cid, 501);
    QTRY_COMPARE(activations().size(), 2);
    const P1ActivateChannel playerSa = activations().at(1);
    QCOMPARE(playerSa.called, (files + "/a.aud").toUtf8());
    QCOMPARE(playerSa.caller, QByteArray());
    QCOMPARE(playerSa.mode, quint8(1));
    QVERIFY(!part<QToolButton>(p, "btPlayStart")->isEnabled());
    QVERIFY(part<QToolButton>(p, "btPlayStop")->isEnabled());
    QVERIFY(!part<QLineEdit>(p, "edCaller")->isEnabled());
    QVERIFY(p->property("aactive").toBool());
    QVERIFY(w->hasActiveBroadcasts());
    // On air the panel looks different, by its frame and background, and back off it looks idle.
    const QImage onAir = p->grab().toImage();
    QVERIFY2(CguiTest::differingPixels(idle, onAir) > p->width() * p->height() / 4,
             qPrintable(QString::number(CguiTest::differingPixels(idle, onAir))));
    CguiTest::writeScreenshot(w.get(), "mediabroadcaster-on-air.png");
    // A checked tool button of the window takes the pale green of its rule.
    QToolButton* playAll = w->form()->btFilePlayAll;
    const auto lowerEdge = [playAll] { return playAll->grab().toImage().pixelColor(playAll->width() - 4, playAll->height() - 4); };
    const QColor unchecked = lowerEdge();
    playAll->setChecked(true);
    const QColor checked = lowerEdge();
    playAll->setChecked(false);
    QVERIFY2(checked.green() > checked.red() + 40 && checked.green() > checked.blue() + 40, qPrintable(checked.name()));
    QVERIFY2(qAbs(unchecked.green() - unchecked.red()) < 20, qPrintable(unchecked.name()));
    answer(playerSa.head.cid, 502);
    QTRY_COMPARE(peer->ReceivedWithCode(P1_SP).size(), 1);
    QList<P1MuxChannel> mux = received<P1MuxChannel>(*peer, P1_MUX);
    QCOMPARE(mux.size(), 1);
    QCOMPARE(mux.at(0).session, 502u);
    QCOMPARE(mux.at(0).entries, (QVector<P1MuxEntry>{{501, 0.0f}}));
    QCOMPARE(mux.at(0).operation, quint8(0));
    const P1ControlChannel ptt = received<P1ControlChannel>(*peer, P1_SP).at(0);
    QCOMPARE(ptt.session, 501u);
    QCOMPARE(ptt.param, P1ParamCode(1));
    QCOMPARE(ptt.radioFlags, quint8(1));
    // The SP follows the MUX.
    QVERIFY(peer->Received().indexOf(peer->ReceivedWithCode(P1_MUX).at(0))
            < peer->Received().indexOf(peer->ReceivedWithCode(P1_SP).at(0)));

    // The player started: the progress runs against the file's length (1600 bytes: 200 ms).
    playerInfo(502, 1);
    auto* bar = part<QProgressBar>(p, "pbPlay");
    QTRY_COMPARE(bar->maximum(), 200);
    QVERIFY2(bar->format().endsWith(" / 00:00       %p%"), qPrintable(bar->format()));
    // The longest progress text of a file under an hour fits the bar with room to spare.
    QVERIFY2(bar->fontMetrics().horizontalAdvance(QStringLiteral("00:00 / 59:59       100%")) + 24 <= bar->width(),
             qPrintable(QString::number(bar->width())));

    // Volume, pause, resume: the mix of the player into the RTP session.
    peer->ClearReceived();
    part<QSlider>(p, "sliderVol")->setValue(45);
    part<QToolButton>(p, "btPlayPause")->click();
    part<QToolButton>(p, "btPlayPause")->click();
    QTRY_COMPARE(peer->ReceivedWithCode(P1_MUX).size(), 3);
    mux = received<P1MuxChannel>(*peer, P1_MUX);
    QCOMPARE(mux.at(0).entries, (QVector<P1MuxEntry>{{501, -2.5f}}));
    QCOMPARE(mux.at(1).entries, (QVector<P1MuxEntry>{{501, 0.0f}}));
    QCOMPARE(mux.at(1).operation, quint8(2));
    QCOMPARE(mux.at(2).entries, (QVector<P1MuxEntry>{{501, -2.5f}}));
    QCOMPARE(mux.at(2).operation, quint8(0));

    // Next: the player session ends, the next file's opens; the pair rests 500 ms.
    peer->ClearReceived();
    part<QToolButton>(p, "btPlayNext")->click();
    QVERIFY(!part<QToolButton>(p, "btPlayNext")->isEnabled());
    QVERIFY(!part<QToolButton>(p, "btPlayPrev")->isEnabled());
    QTRY_COMPARE(peer->ReceivedWithCode(P1_SA).size(), 1);
    QCOMPARE(received<P1DeactivateChannel>(*peer, P1_SD).at(0).session, 502u);
    QCOMPARE(received<P1DeactivateChannel>(*peer, P1_SD).at(0).releaseCause, quint8(16));
    QCOMPARE(activations().at(0).called, (files + "/b.aud").toUtf8());
    QCOMPARE(part<QListWidget>(p, "lwPlaylist")->property("activeidx").toInt(), 1);
    QTRY_VERIFY(part<QToolButton>(p, "btPlayNext")->isEnabled());
    // Next on the last entry does nothing.
    part<QToolButton>(p, "btPlayNext")->click();
    QTest::qWait(100);
    QCOMPARE(peer->ReceivedWithCode(P1_SA).size(), 1);
    answer(activations().at(0).head.cid, 503);
    QTRY_COMPARE(peer->ReceivedWithCode(P1_MUX).size(), 1);

    // Stop: both sessions end, the panel is idle, the first row active again.
    peer->ClearReceived();
    part<QToolButton>(p, "btPlayStop")->click();
    QTRY_COMPARE(peer->ReceivedWithCode(P1_SD).size(), 2);
    const QList<P1DeactivateChannel> sd = received<P1DeactivateChannel>(*peer, P1_SD);
    QCOMPARE(sd.at(0).session, 503u);
    QCOMPARE(sd.at(1).session, 501u);
    QVERIFY(part<QToolButton>(p, "btPlayStart")->isEnabled());
    QVERIFY(!p->property("aactive").toBool());
    QCOMPARE(part<QListWidget>(p, "lwPlaylist")->property("activeidx").toInt(), 0);
    QCOMPARE(bar->format(), QString());
    QVERIFY(!w->hasActiveBroadcasts());
    // Idle again: only the playlist's marks differ from the first picture.
    const int stopped = CguiTest::differingPixels(idle, p->grab().toImage());
    QVERIFY2(stopped < CguiTest::differingPixels(idle, onAir) / 10, qPrintable(QString::number(stopped)));
}

void TestMediaBroadcasterScripted::advanceByRepeatMode_data()
{
    QTest::addColumn<int>("repeat");
    QTest::addColumn<QStringList>("next");   // the file after the third's end; empty: stops
    QTest::addColumn<int>("activeAfter");
    QTest::newRow("playlist endless") << 0 << QStringList{"a.aud"} << 0;
    QTest::newRow("playlist once") << 1 << QStringList() << 0;
    QTest::newRow("one file") << -1 << QStringList() << 2;
}

// Three entries, the third playing: its end opens the next by the repeat mode or stops.
void TestMediaBroadcasterScripted::advanceByRepeatMode()
{
    QFETCH(int, repeat);
    QFETCH(QStringList, next);
    QFETCH(int, activeAfter);
    QWidget* p = panel(1);
    auto* cbRepeat = part<QComboBox>(p, "cbRepeat");
    cbRepeat->setCurrentIndex(cbRepeat->findData(repeat));
    auto* list = part<QListWidget>(p, "lwPlaylist");
    QCOMPARE(list->count(), 3);
    // A double click on an idle panel starts from that row.
    emit list->itemDoubleClicked(list->item(2));
    QTRY_COMPARE(activations().size(), 1);
    QCOMPARE(activations().at(0).called, QByteArray("rtp:239.3.3.3:5004")); // "rtp:" not doubled
    answer(activations().at(0).head.cid, 601);
    QTRY_COMPARE(activations().size(), 2);
    QCOMPARE(activations().at(1).called, (files + "/c.aud").toUtf8());
    answer(activations().at(1).head.cid, 602);
    QTRY_COMPARE(peer->ReceivedWithCode(P1_MUX).size(), 1);
    playerInfo(602, 1);
    peer->ClearReceived();
    playerInfo(602, 0); // nobody listens: only logged
    QTest::qWait(100);
    QVERIFY(peer->Received().isEmpty());
    playerInfo(602, 2); // played to its end
    QTRY_VERIFY(!peer->ReceivedWithCode(P1_SD).isEmpty());
    QCOMPARE(received<P1DeactivateChannel>(*peer, P1_SD).at(0).session, 602u);
    if (next.isEmpty()) {
        QTRY_COMPARE(peer->ReceivedWithCode(P1_SD).size(), 2);
        QCOMPARE(received<P1DeactivateChannel>(*peer, P1_SD).at(1).session, 601u);
        QVERIFY(peer->ReceivedWithCode(P1_SA).isEmpty());
        QVERIFY(part<QToolButton>(p, "btPlayStart")->isEnabled());
    } else {
        QTRY_COMPARE(peer->ReceivedWithCode(P1_SA).size(), 1);
        QCOMPARE(activations().at(0).called, (files + "/" + next.first()).toUtf8());
        QVERIFY(!part<QToolButton>(p, "btPlayStart")->isEnabled());
    }
    QCOMPARE(list->property("activeidx").toInt(), activeAfter);
}

// Two starts before the first Up and a stop before Up leave no session behind; a start to the
// addresses of a playing broadcast asks first.
void TestMediaBroadcasterScripted::abandonedStartsAndConflict()
{
    QWidget* p = panel(0);
    part<QToolButton>(p, "btPlayStart")->click();
    part<QToolButton>(p, "btPlayStart")->click();
    QTRY_COMPARE(activations().size(), 2);
    const uint first = activations().at(0).head.cid;
    const uint second = activations().at(1).head.cid;
    peer->ClearReceived();
    answer(first, 701); // the released first start comes up: ended at once
    QTRY_COMPARE(peer->ReceivedWithCode(P1_SD).size(), 1);
    QCOMPARE(received<P1DeactivateChannel>(*peer, P1_SD).at(0).session, 701u);
    QVERIFY(peer->ReceivedWithCode(P1_SA).isEmpty()); // no player for the abandoned one
    answer(second, 702);
    QTRY_COMPARE(peer->ReceivedWithCode(P1_SA).size(), 1);

    // The second panel to the same addresses: Cancel changes nothing; "Да" stops the first.
    QWidget* other = panel(1);
    part<QLineEdit>(other, "edCaller")->setText("127.0.0.1:7000");
    part<QLineEdit>(other, "edCalled")->setText("239.2.2.2:5004");
    peer->ClearReceived();
    answerNextBox("Отмена");
    part<QToolButton>(other, "btPlayStart")->click();
    QTest::qWait(100);
    QVERIFY(peer->Received().isEmpty());
    answerNextBox("Да");
    part<QToolButton>(other, "btPlayStart")->click();
    QTRY_COMPARE(peer->ReceivedWithCode(P1_SA).size(), 1);
    QCOMPARE(received<P1DeactivateChannel>(*peer, P1_SD).size(), 1); // the first's RTP (its player had no session)
    QCOMPARE(received<P1DeactivateChannel>(*peer, P1_SD).at(0).session, 702u);
    QVERIFY(part<QToolButton>(p, "btPlayStart")->isEnabled());

    // A stop before the Up: the late Up is ended.
    const uint late = activations().at(0).head.cid;
    part<QToolButton>(other, "btPlayStop")->setEnabled(true);
    part<QToolButton>(other, "btPlayStop")->click();
    peer->ClearReceived();
    answer(late, 703);
    QTRY_COMPARE(peer->ReceivedWithCode(P1_SD).size(), 1);
    QCOMPARE(received<P1DeactivateChannel>(*peer, P1_SD).at(0).session, 703u);
    QVERIFY(!w->abandonedActivations().contains(late));
}

// The link lost while playing: the panel goes idle and, once the link is back, the sessions the
// server still holds are ended. The server ending the RTP session stops the broadcast.
void TestMediaBroadcasterScripted::linkLossAndServerEnd()
{
    QWidget* p = panel(0);
    part<QToolButton>(p, "btPlayStart")->click();
    QTRY_COMPARE(activations().size(), 1);
    answer(activations().at(0).head.cid, 801);
    QTRY_COMPARE(activations().size(), 2);
    answer(activations().at(1).head.cid, 802);
    QTRY_COMPARE(peer->ReceivedWithCode(P1_MUX).size(), 1);
    peer->DropClients();
    QTRY_VERIFY(!part<QToolButton>(p, "btPlayStop")->isEnabled());
    QVERIFY(!p->property("aactive").toBool());
    QCOMPARE(w->sessionsToEnd(), (QSet<quint32>{801, 802}));
    peer->ClearReceived();
    QTRY_VERIFY_WITH_TIMEOUT(manager->client()->isConnected(), TestSupport::ScaledMs(15000));
    QTRY_COMPARE(peer->ReceivedWithCode(P1_SD).size(), 2);
    QSet<quint32> ended;
    for (const P1DeactivateChannel& sd : received<P1DeactivateChannel>(*peer, P1_SD))
        ended << sd.session;
    QCOMPARE(ended, (QSet<quint32>{801, 802}));
    QVERIFY(w->sessionsToEnd().isEmpty());

    // The server ends the RTP session: the broadcast stops, its player ends too.
    peer->ClearReceived();
    part<QToolButton>(p, "btPlayStart")->click();
    QTRY_COMPARE(activations().size(), 1);
    answer(activations().at(0).head.cid, 811);
    QTRY_COMPARE(activations().size(), 2);
    answer(activations().at(1).head.cid, 812);
    QTRY_COMPARE(peer->ReceivedWithCode(P1_MUX).size(), 1);
    peer->ClearReceived();
    answer(0, 811, 10, 10);
    QTRY_COMPARE(peer->ReceivedWithCode(P1_SD).size(), 1);
    QCOMPARE(received<P1DeactivateChannel>(*peer, P1_SD).at(0).session, 812u);
    QVERIFY(part<QToolButton>(p, "btPlayStart")->isEnabled());
}

// A start that cannot go out (no multicast address, no link to the server) says why in a box
// and in the log, and sends nothing.
void TestMediaBroadcasterScripted::refusedStartSaysWhy()
{
    QWidget* p = panel(0);
    QString shown;
    const auto pressStart = [&] {
        shown.clear();
        QTimer::singleShot(10, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            shown = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QToolButton* start = part<QToolButton>(p, "btPlayStart");
        QTest::mouseClick(start, Qt::LeftButton, {}, start->rect().center());
    };
    part<QLineEdit>(p, "edCalled")->clear();
    pressStart();
    QTRY_COMPARE(shown, QString("Трансляция не запущена: не указан мультикаст адрес."));
    part<QLineEdit>(p, "edCalled")->setText("239.2.2.2:5004");
    peer.reset();
    QTRY_VERIFY(!manager->client()->isConnected());
    pressStart();
    QTRY_COMPARE(shown, QString("Трансляция не запущена: нет связи с терминальным сервером."));
}

void TestMediaBroadcasterReal::broadcastToReceiver_data()
{
    QTest::addColumn<QString>("group");
    QTest::newRow("unicast") << "127.0.0.1";
    QTest::newRow("multicast") << "239.7.7.7";
}

// The real local server plays a playlist of two files once into the receiver's address: the
// RTP payloads, silence left out, are the first file then the second; then nothing more.
void TestMediaBroadcasterReal::broadcastToReceiver()
{
    QFETCH(QString, group);
    CguiTest::ScratchProgram program;
    program.useSettingsPaths();
    tmpDir = program.dir() + "/tmp";
    QDir().mkpath(tmpDir);
    const QString server = program.dir() + "/server/zqv-terminal-server";
    QVERIFY(QDir().mkpath(program.dir() + "/server"));
    QVERIFY(PlaceProgram(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), server));

    // Two files of A-law bytes that are never the mixer's silence (0xD5).
    QByteArray first(3200, '\0');
    QByteArray second(2400, '\0');
    for (int i = 0; i < first.size(); ++i)
        first[i] = char(0x10 + i % 64);
    for (int i = 0; i < second.size(); ++i)
        second[i] = char(0x60 + i % 48);
    const QString storage = program.dir() + "/broadcasts";
    writeStore(storage, first, second);

    QUdpSocket receiver;
    if (group.startsWith("239")) {
        QVERIFY(receiver.bind(QHostAddress(QHostAddress::AnyIPv4), 0, QUdpSocket::ShareAddress));
        QVERIFY(receiver.joinMulticastGroup(QHostAddress(group), QNetworkInterface::interfaceFromName("lo")));
    } else {
        QVERIFY(receiver.bind(QHostAddress(group), 0));
    }
    QUdpSocket local; // a free local port for the stream
    QVERIFY(local.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 localPort = local.localPort();
    local.close();
    QVERIFY(writeFile(storage + "/broadcasts.info",
                      QStringLiteral("[B1]\nTitle=One\nAddressList=\"127.0.0.1:%1,%2:%3\"\nPlaylist=P\nRepeat=1\nVolume=66\n")
                          .arg(localPort).arg(group).arg(receiver.localPort()).toUtf8()));

    P1Manager manager(nullptr, program.dir());
    manager.createClient();
    std::unique_ptr<MediaBroadcaster> w(new MediaBroadcaster(&manager, nullptr, nullptr));
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(manager.client()->isConnected(), TestSupport::ScaledMs(35000));
    QWidget* p = w->broadcastPanels().at(0);

    QByteArray heard;
    int packets = 0;
    auto drain = [&] {
        while (receiver.hasPendingDatagrams()) {
            const QByteArray d = receiver.receiveDatagram().data();
            // Voice frames only: the gateway's short text records travel in the same stream.
            if (d.size() != 12 + 160 || (quint8(d[1]) & 0x7F) != 8)
                continue;
            ++packets;
            for (char c : d.mid(12))
                if (quint8(c) != 0xD5 && quint8(c) != 0x55)
                    heard += c;
        }
    };
    connect(&receiver, &QUdpSocket::readyRead, this, drain);
    part<QToolButton>(p, "btPlayStart")->click();
    QTRY_VERIFY_WITH_TIMEOUT(p->property("aactive").toBool(), TestSupport::ScaledMs(10000));
    // Repeat 1: both files, then the broadcast ends by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!p->property("aactive").toBool(), TestSupport::ScaledMs(15000));
    QTest::qWait(300);
    drain();
    // The files' byte ranges do not overlap: the first file's part, then the second's, each in
    // its order. Real-time frames may be lost on a loaded machine (and the player runs from its Up,
    // before the window mixes it in), so most of each file, in order, is what is required.
    int split = 0;
    while (split < heard.size() && quint8(heard[split]) < 0x60)
        ++split;
    const auto inOrder = [](const QByteArray& part, const QByteArray& file) {
        int at = 0;
        for (char c : part) {
            while (at < file.size() && file[at] != c)
                ++at;
            if (at == file.size())
                return false;
            ++at;
        }
        return true;
    };
    const QByteArray firstPart = heard.left(split);
    const QByteArray secondPart = heard.mid(split);
    const QString counts = QString("%1 packets, %2 + %3 bytes heard of %4 + %5")
                               .arg(packets).arg(firstPart.size()).arg(secondPart.size()).arg(first.size()).arg(second.size());
    QVERIFY2(inOrder(firstPart, first) && firstPart.size() >= first.size() * 8 / 10, qPrintable(counts));
    QVERIFY2(inOrder(secondPart, second) && secondPart.size() >= second.size() * 8 / 10, qPrintable(counts));
    const int after = packets;
    QTest::qWait(600);
    drain();
    QCOMPARE(packets, after);

    w.reset();
}

// A shown window of a scratch program (its settings file given) with the playlist "P" of the
// entries open; "first.aud" and "last.aud" are stored sounds of 200 ms.
struct PreviewFixture
{
    CguiTest::ScratchProgram program;
    std::unique_ptr<P1Manager> manager;
    std::unique_ptr<MediaBroadcaster> window;

    bool open(const QByteArray& config, const QStringList& entries)
    {
        program.useSettingsPaths();
        if (!config.isEmpty())
            program.writeConfig("control-gui.conf", config);
        tmpDir = program.dir() + "/tmp";
        manager.reset(new P1Manager(nullptr, program.dir()));
        window.reset(new MediaBroadcaster(manager.get(), nullptr, nullptr));
        const QString files = window->filesPath();
        if (!QDir().mkpath(tmpDir) || !writeFile(files + "/first.aud", QByteArray(1600, char(0xD5)))
            || !writeFile(files + "/last.aud", QByteArray(1600, char(0xD5)))
            || !QDir().mkpath(window->storagePath() + "/P") || !writePlaylistFiles(window->storagePath() + "/P", entries))
            return false;
        window->reloadPlaylists("P");
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
};

// The child's side: the tone file and a silent file in a playlist, played one by one and all.
class TestMediaBroadcasterPulse : public QObject
{
    Q_OBJECT
private slots:
    void previewLevel();
    void playAllPastUnplayable_data();
    void playAllPastUnplayable();
    void sharedPcmPlayback();
};

void TestMediaBroadcasterPulse::previewLevel()
{
    CguiTest::ScratchProgram program;
    program.useSettingsPaths();
    tmpDir = program.dir() + "/tmp";
    QVERIFY(QDir().mkpath(tmpDir));
    P1Manager manager(nullptr, program.dir());
    std::unique_ptr<MediaBroadcaster> w(new MediaBroadcaster(&manager, nullptr, nullptr));
    w->show();
    // 1 kHz A-law tone: 1 s at a quarter of full scale, its PCM level known from the decoder.
    QByteArray tone(8000, '\0');
    double squares = 0;
    for (int i = 0; i < tone.size(); ++i) {
        const double v = 8192 * std::sin(2 * M_PI * 1000 * i / 8000.0);
        // Nearest A-law byte by search over the decoder (exact enough for a level check).
        int best = 0;
        for (int a = 1; a < 256; ++a)
            if (std::abs(alawSampleToPcm(quint8(a)) - v) < std::abs(alawSampleToPcm(quint8(best)) - v))
                best = a;
        tone[i] = char(best);
        squares += double(alawSampleToPcm(quint8(best))) * alawSampleToPcm(quint8(best));
    }
    const double sourceRms = std::sqrt(squares / tone.size());
    QVERIFY(writeFile(w->filesPath() + "/tone.aud", tone));
    QVERIFY(writeFile(w->filesPath() + "/second.aud", tone.left(4000)));
    QVERIFY(QDir().mkpath(w->storagePath() + "/P"));
    QVERIFY(writePlaylistFiles(w->storagePath() + "/P", {"tone.aud", "second.aud"}));
    w->reloadPlaylists("P");
    MediaBroadcasterForm* ui = w->form();

    QProcess parec;
    parec.start("parec", {"--device=preview.monitor", "--format=s16le", "--rate=8000", "--channels=1", "--raw",
                          "--latency-msec=20"});
    QVERIFY(parec.waitForStarted(TestSupport::ScaledMs(5000)));
    QTest::qWait(300);
    ui->lwPlaylist->setCurrentRow(0);
    ui->btFilePlay->click();
    QCOMPARE(w->outputs().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(w->outputs().first()->state(), QAudio::StoppedState, TestSupport::ScaledMs(5000));
    QTest::qWait(300);
    ::kill(pid_t(parec.processId()), SIGINT);
    QVERIFY(parec.waitForFinished(TestSupport::ScaledMs(5000)));
    const QByteArray recorded = parec.readAllStandardOutput();
    const double loudest = SoundCheck::loudestRms(recorded);
    QVERIFY2(loudest >= 0, qPrintable(QString("recorded %1 bytes").arg(recorded.size())));
    const double db = 20 * std::log10(loudest / sourceRms);
    QVERIFY2(std::abs(db) <= 3, qPrintable(QString("the sink's level is %1 dB from the file's").arg(db)));
    // The decoded copies are gone once played.
    QCOMPARE(QDir(tmpDir).entryList({"voicepcm_*"}, QDir::Files), QStringList());

    // Play all from the first row walks both rows and switches itself off.
    ui->lwPlaylist->setCurrentRow(0);
    ui->btFilePlayAll->click();
    QVERIFY(ui->btFilePlayAll->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(w->outputs().size(), 3, TestSupport::ScaledMs(5000));
    QCOMPARE(ui->lwPlaylist->currentRow(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!ui->btFilePlayAll->isChecked(), TestSupport::ScaledMs(5000));

    // A file that cannot be decoded plays nothing (no raw A-law as noise).
    QVERIFY(QFile::remove(w->filesPath() + "/second.aud"));
    ui->btFilePlay->click();
    QCOMPARE(w->outputs().size(), 3);

    // Play all passes over such an entry to the next one and ends after the last, twice: it
    // neither stops without a word nor stays on.
    QVERIFY(QDir().mkpath(w->storagePath() + "/Q"));
    QVERIFY(writePlaylistFiles(w->storagePath() + "/Q", {"second.aud", "tone.aud", "second.aud"}));
    w->reloadPlaylists("Q");
    for (int round = 0; round < 2; ++round) {
        const int before = w->outputs().size();
        ui->lwPlaylist->setCurrentRow(0);
        ui->btFilePlayAll->click();
        QVERIFY(ui->btFilePlayAll->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(w->outputs().size(), before + 1, TestSupport::ScaledMs(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!ui->btFilePlayAll->isChecked(), TestSupport::ScaledMs(10000));
        QCOMPARE(ui->lwPlaylist->currentRow(), 2);
        QCOMPARE(w->outputs().size(), before + 1);
    }
}

void TestMediaBroadcasterPulse::playAllPastUnplayable_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("reason");
    // A stored sound that is gone cannot be decoded; a file of another kind that is gone cannot
    // be opened (an output on it would play nothing and might never end).
    QTest::newRow("undecodable") << "gone.aud" << "Не удалось подготовить к воспроизведению: gone.aud";
    QTest::newRow("unreadable") << "gone.wav" << "Не удалось открыть для воспроизведения: gone.wav";
}

// Play all, by mouse on the window, over a playlist with an entry that cannot play between two
// that can: both good ones play, the bad one is named once in the log view and the program log,
// and the toggle goes off after the last entry; twice.
void TestMediaBroadcasterPulse::playAllPastUnplayable()
{
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    PreviewFixture fixture;
    QVERIFY(fixture.open("[MediaBroadcaster]\nShowLog=true\nLogEnabled=true\nLogPrefilter=false\n",
                         {"first.aud", entry, "last.aud"}));
    MediaBroadcaster* w = fixture.window.get();
    MediaBroadcasterForm* ui = w->form();
    QTabBar* bar = ui->tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(ui->tabs->indexOf(ui->tabPlaylists)).center());
    QCOMPARE(ui->tabs->currentWidget(), ui->tabPlaylists);
    QSignalSpy logged(w, &MediaBroadcaster::logMsg);
    for (int round = 0; round < 2; ++round) {
        const int before = w->outputs().size();
        logged.clear();
        QListWidget* list = ui->lwPlaylist;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(list->currentRow(), 0);
        QTest::mouseClick(ui->btFilePlayAll, Qt::LeftButton);
        QVERIFY(ui->btFilePlayAll->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!ui->btFilePlayAll->isChecked(), TestSupport::ScaledMs(10000));
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(w->outputs().size(), before + 2);
        int said = 0;
        for (const QList<QVariant>& line : logged)
            said += line.at(0).toString() == reason ? 1 : 0;
        QCOMPARE(said, 1);
        QVERIFY2(ui->edLog->toPlainText().count(reason) == round + 1, qPrintable(ui->edLog->toPlainText()));
        for (QAudioOutput* output : w->outputs())
            QTRY_COMPARE_WITH_TIMEOUT(output->state(), QAudio::StoppedState, TestSupport::ScaledMs(5000));
    }
}

// The players of the voice dialog and the alarm test: a file that cannot be opened starts no
// output (it would never end); a good one plays to its end and its file goes.
void TestMediaBroadcasterPulse::sharedPcmPlayback()
{
    QTemporaryDir dir;
    QObject owner;
    QCOMPARE(startPcmPlayback(dir.filePath("gone.pcm"), &owner, nullptr), static_cast<QAudioOutput*>(nullptr));
    QCOMPARE(owner.findChildren<QAudioOutput*>().size(), 0);
    const QString good = dir.filePath("good.pcm");
    QVERIFY(writeFile(good, QByteArray(3200, '\0')));
    QAudioOutput* output = startPcmPlayback(good, &owner, nullptr);
    QVERIFY(output);
    QTRY_COMPARE_WITH_TIMEOUT(output->state(), QAudio::StoppedState, TestSupport::ScaledMs(5000));
    QVERIFY(!QFile::exists(good));
}

// The child's side without any audio output: play and play all say so once and play all ends.
class TestMediaBroadcasterNoDevice : public QObject
{
    Q_OBJECT
private slots:
    void playAllEnds();
};

void TestMediaBroadcasterNoDevice::playAllEnds()
{
    if (!QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty())
        QSKIP("an audio output was found although no audio plugin is on the path");
    PreviewFixture fixture;
    QVERIFY(fixture.open(QByteArray(), {"first.aud", "last.aud"}));
    MediaBroadcaster* w = fixture.window.get();
    MediaBroadcasterForm* ui = w->form();
    ui->tabs->setCurrentWidget(ui->tabPlaylists);
    QListWidget* list = ui->lwPlaylist;
    QSignalSpy logged(w, &MediaBroadcaster::logMsg);
    for (int round = 0; round < 2; ++round) {
        logged.clear();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(ui->btFilePlayAll, Qt::LeftButton);
        QVERIFY(!ui->btFilePlayAll->isChecked());
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.at(0).at(0).toString(), QString("Нет устройства вывода звука: first.aud не воспроизведён"));
        QTest::mouseClick(ui->btFilePlay, Qt::LeftButton);
        QCOMPARE(logged.size(), 2);
        QCOMPARE(w->outputs().size(), 0);
    }
    // The decoded copies do not stay behind.
    QCOMPARE(QDir(tmpDir).entryList({"voicepcm_*"}, QDir::Files), QStringList());
}

ZEDI_TEST_OWN_MAIN(tst_mediabroadcaster)
{
    // Qt's PulseAudio plugin must not reach a user's sound server; the null sink run brings its own.
    if (qEnvironmentVariable(InsideVariable) != "pulse")
        qputenv("PULSE_SERVER", "unix:/nonexistent/zedi-mbcast-test");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("USER", "op");
    QApplication app(argc, argv);
    if (qEnvironmentVariable(InsideVariable) == "pulse") {
        TestMediaBroadcasterPulse inside;
        EndChildProcess(QTest::qExec(&inside, argc, argv));
    }
    if (qEnvironmentVariable(InsideVariable) == "nodevice") {
        // Audio plugins load at their first use: an empty plugin path leaves no output device.
        const QTemporaryDir empty;
        QCoreApplication::setLibraryPaths({empty.path()});
        TestMediaBroadcasterNoDevice inside;
        return QTest::qExec(&inside, argc, argv);
    }
    if (qEnvironmentVariable(InsideVariable) == "scripted") {
        TestMediaBroadcasterScripted inside;
        return QTest::qExec(&inside, argc, argv);
    }
    if (qEnvironmentVariable(InsideVariable) == "real") {
        TestMediaBroadcasterReal inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestMediaBroadcaster test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mediabroadcaster.moc"
