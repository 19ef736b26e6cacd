/*
 * Qt Test suite that runs the monitoring client, the checker built on it and the login dialog over
 * real loopback sockets. Tests take their peer either from startCollector(), a working server
 * whose status they change, or from RawPeer, which sends hand-built packets or stays silent.
 * Client and peer share one thread, so nothing moves between them until a wait runs the event
 * loop; checks made without a wait therefore prove immediate effects. The dialog tests also share
 * the global currentDbProfile, which has to be set before a dialog is constructed.
 */
#include "appstate.h"
#include "testsupport/timeoutscale.h"
#include "cguitestsupport.h"
#include "controlguistartup.h"
#include "cp3monitoringclient.h"
#include "cp3server.h"
#include "logindialog.h"
#include "p3serverchecker.h"
#include "transport/tpktframe.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

using namespace P3Protocol;

// The P3 monitoring client, the collector checker and the login dialog against the collector's
// real P3 server on 127.0.0.1, or a raw peer that sends crafted packets.
class TestP3Checker : public QObject
{
    Q_OBJECT

private:
    // Returns null when the server can't start, because QVERIFY can't be used in a function that
    // returns a value; callers check the pointer. The caller owns the server, and resetting the
    // pointer is how tests make the collector vanish.
    std::unique_ptr<cp3server> startCollector(ECollectorStatus status)
    {
        auto server = std::make_unique<cp3server>();
        server->setListenAddress(QStringLiteral("127.0.0.1"));
        // Set before Start() so that the first client already finds the wanted status.
        server->setCollectorStatus(status);
        // Port 0 leaves the choice of a free port to the system; tests read the result back with
        // serverPort().
        if (!server->Start(0, QString(), QString()))
            return nullptr;
        return server;
    }

    // A peer that accepts one client and writes what the test gives it.
    struct RawPeer
    {
        QTcpServer server;
        // Owned by the server as its child, so it must not be deleted here. Each accept() points
        // it at the newest connection.
        QTcpSocket* socket = nullptr;
        // With no port given, the system picks a free one, which avoids clashes between parallel
        // runs.
        bool listen() { return server.listen(QHostAddress::LocalHost); }
        bool accept()
        {
            // The wait runs the event loop, which the client in the same thread needs to get its
            // connection going.
            if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000))
                return false;
            socket = server.nextPendingConnection();
            return socket != nullptr;
        }
        // Wraps the payload in one TPKT frame, so a test supplies just the P3 bytes. Call it only
        // after accept() has succeeded, as socket is null until then.
        void send(const QByteArray& payload)
        {
            QByteArray frame;
            TPKTFrame::Encode(payload, frame);
            socket->write(frame);
            // Hands the bytes to the system now instead of at the next turn of the event loop.
            socket->flush();
        }
    };

    // Builds a packet of a bare P3 head with the given code. Tests append body bytes by hand to
    // get short or unknown bodies that the record types' own Write() would not produce.
    static QByteArray head(quint8 code)
    {
        QByteArray p;
        P3Head h;
        h.code = code;
        h.Write(p);
        return p;
    }

    // Converted to the same pixel format as picture(), so that comparing the two images compares
    // their pixels.
    static QImage iconImage(const QListWidgetItem* item)
    {
        return item->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    static QImage picture(const QString& name)
    {
        return QImage(QStringLiteral(":/images/%1.png").arg(name)).convertToFormat(QImage::Format_ARGB32);
    }

private slots:
    // Runs once before the tests; the icon comparisons read :/images from the Qt resources.
    void initTestCase() { initControlGuiResources(); }

    void hostPortParsing()
    {
        CP3MonitoringClient client;
        client.connectToCollector("127.0.0.1:40000", nullptr);
        QCOMPARE(client.collectorAddress(), QHostAddress("127.0.0.1"));
        QCOMPARE(client.collectorPort(), quint16(40000));
        // One client is used throughout, so the order matters: without a port the earlier 40000
        // stays, and an empty string keeps it too. A port that is not a number gives 39001
        // instead.
        client.connectToCollector("127.0.0.2", nullptr);
        QCOMPARE(client.collectorAddress(), QHostAddress("127.0.0.2"));
        QCOMPARE(client.collectorPort(), quint16(40000));
        client.connectToCollector("", nullptr);
        QCOMPARE(client.collectorPort(), quint16(40000));
        client.connectToCollector("127.0.0.1:abc", nullptr);
        QCOMPARE(client.collectorPort(), quint16(39001));
        // A name is no address: nothing is dialled.
        client.connectToCollector("localhost:1", nullptr);
        QVERIFY(client.collectorAddress().isNull());
        // A transport exists even though nothing was dialled, so hasTransport() says nothing about
        // a live link; isConnected() does.
        QVERIFY(client.hasTransport());
        QVERIFY(!client.isConnected());
        client.disconnectFromCollector();
        QVERIFY(!client.hasTransport());
    }

    void clientWithCollector()
    {
        auto server = startCollector(csStandalone);
        QVERIFY(server);
        CP3MonitoringClient client;
        QSignalSpy connected(&client, &CP3MonitoringClient::P3Connected);
        QSignalSpy status(&client, &CP3MonitoringClient::Monitoring_CollectorStatus);
        QSignalSpy lost(&client, &CP3MonitoringClient::P3Disconnected);
        client.connectToCollector(QStringLiteral("127.0.0.1:%1").arg(server->serverPort()), nullptr);
        // wait() only sees signals emitted while it runs, so the count covers one that came before
        // it.
        QVERIFY(connected.wait(5000) || connected.count() == 1);
        QTRY_VERIFY(status.count() >= 1);
        QCOMPARE(status.first().at(0).value<uchar>(), uchar(csStandalone));
        // Cleared so that the next wait can't be satisfied by the status sent on connecting.
        status.clear();
        server->setCollectorStatus(csMain);
        QTRY_VERIFY(status.count() >= 1);
        QCOMPARE(status.last().at(0).value<uchar>(), uchar(csMain));
        server.reset();
        QTRY_COMPARE(lost.count(), 1);
        // The flag is false when the collector closes the link; silentCollectorIsDropped() shows
        // true for a silent one.
        QCOMPARE(lost.first().at(0).toBool(), false);
    }

    void decoding()
    {
        RawPeer peer;
        QVERIFY(peer.listen());
        CP3MonitoringClient client;
        QSignalSpy status(&client, &CP3MonitoringClient::Monitoring_CollectorStatus);
        QSignalSpy remote(&client, &CP3MonitoringClient::REMOTE_SEOperation);
        QSignalSpy dbStatus(&client, &CP3MonitoringClient::DB_StatusChanged);
        QSignalSpy resync(&client, &CP3MonitoringClient::DB_ResyncStatus);
        client.connectToCollector(QStringLiteral("127.0.0.1:%1").arg(peer.server.serverPort()), nullptr);
        QVERIFY(peer.accept());
        QTRY_VERIFY(client.isConnected());

        // Ignored packets go out ahead of a valid one on the same stream. Since order is kept, a
        // count of exactly 1 after the valid packet shows that the earlier one produced no signal.
        peer.send(QByteArray(1, char(P3_COLLECTOR_STATUS)));  // the code alone: nothing
        peer.send(head(P3_COLLECTOR_STATUS));                 // the head alone: standalone
        QTRY_COMPARE(status.count(), 1);
        QCOMPARE(status.first().at(0).value<uchar>(), uchar(1));

        P3SEOperation op;
        op.operation = 1;
        op.seId = 7;
        QByteArray p;
        op.Write(p);
        peer.send(p);  // operation 1: ignored
        op.operation = 0;
        op.seId = 0xFFFFFFFF;
        op.changeCode = 7;
        // Emptied so that the second packet can't carry bytes of the first record.
        p.clear();
        op.Write(p);
        peer.send(p);
        QTRY_COMPARE(remote.count(), 1);
        // The largest 32-bit id must arrive unchanged, not as a negative or cut value.
        QCOMPARE(remote.first().at(1).toUInt(), 0xFFFFFFFFu);
        QCOMPARE(remote.first().at(2).value<uchar>(), uchar(7));

        QByteArray kind3 = head(P3_DB_STATUS);
        kind3.append(char(3));
        peer.send(kind3);  // unknown state: nothing
        QByteArray kind1 = head(P3_DB_STATUS);
        // State 1 followed by the detail byte 42, which has to come out in the detail field.
        kind1.append(char(1)).append(char(42));
        peer.send(kind1);
        QTRY_COMPARE(dbStatus.count(), 1);
        QCOMPARE(dbStatus.first().at(0).value<P3DBStatus>().detail, quint8(42));

        QByteArray rs = head(P3_DB_RESYNC_STATUS);
        rs.append(char(rsCompleted));  // no error byte
        peer.send(rs);
        QTRY_COMPARE(resync.count(), 1);
        const auto rec = resync.first().at(0).value<P3DBReSYNCStatus>();
        QCOMPARE(rec.result, quint8(rsCompleted));
        // The missing error byte is read as 0 and the packet is still accepted.
        QCOMPARE(rec.error, quint8(0));
        // Checked again at the end: the database packets must not have raised the signals of the
        // other kinds.
        QCOMPARE(remote.count(), 1);
        QCOMPARE(status.count(), 1);
    }

    void silentCollectorIsDropped()
    {
        RawPeer peer;
        QVERIFY(peer.listen());
        CP3MonitoringClient client;
        // Short timings, so that the loss comes well within the 3000 ms wait below.
        client.setTiming(100, 50, 300);
        QSignalSpy lost(&client, &CP3MonitoringClient::P3Disconnected);
        client.connectToCollector(QStringLiteral("127.0.0.1:%1").arg(peer.server.serverPort()), nullptr);
        QVERIFY(peer.accept());
        QVERIFY(lost.wait(3000));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(lost.first().at(0).toBool(), true);
        // It dials again.
        QVERIFY(peer.accept());
    }

    void checker()
    {
        auto server = startCollector(csMain);
        QVERIFY(server);
        P3ServerChecker checker(QStringLiteral("127.0.0.1"), server->serverPort(), nullptr);
        QSignalSpy spy(&checker, &P3ServerChecker::collectorStatusChanged);
        checker.check();
        // No event loop has run since check(), so csInitializing is reported from within the call,
        // before any connection exists.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).value<ECollectorStatus>(), csInitializing);
        // A repeated check() while the first is under way reports nothing new.
        checker.check();
        QCOMPARE(spy.count(), 1);
        QTRY_VERIFY(spy.count() >= 2);
        QCOMPARE(spy.last().at(0).value<ECollectorStatus>(), csMain);
        spy.clear();
        server.reset();
        QTRY_VERIFY(spy.count() >= 1);
        QCOMPARE(spy.last().at(0).value<ECollectorStatus>(), csInitializing);
    }

    // With the client's own timing: a status message passed on every time, one 0 per loss, the
    // reconnection 3000 ms later, the loss of a silent collector after 32500 ms without data.
    void checkerFollowsTheLink()
    {
        RawPeer peer;
        QVERIFY(peer.listen());
        P3ServerChecker checker(QStringLiteral("127.0.0.1"), peer.server.serverPort(), nullptr);
        // The type name must be known to the meta-object system, and a checker pointer must
        // survive the trip through QVariant.
        QVERIFY(QMetaType::type("P3ServerCheckerPtr") != QMetaType::UnknownType);
        QCOMPARE(QVariant::fromValue(&checker).value<P3ServerChecker*>(), &checker);
        QSignalSpy spy(&checker, &P3ServerChecker::collectorStatusChanged);
        checker.check();
        QVERIFY(peer.accept());
        QTRY_VERIFY(checker.client()->isConnected());
        P3CollectorStatus status;
        status.status = csMain;
        QByteArray packet;
        status.Write(packet);
        for (int i = 0; i < 3; ++i)
            peer.send(packet);
        // One csInitializing from check() plus three packets makes 4. Equal statuses are not
        // merged, so entries 1 to 3 are all csMain.
        QTRY_COMPARE(spy.count(), 4);
        for (int i = 1; i < 4; ++i)
            QCOMPARE(spy.at(i).at(0).value<ECollectorStatus>(), csMain);

        spy.clear();
        QElapsedTimer clock;
        clock.start();
        peer.socket->abort();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).value<ECollectorStatus>(), csInitializing);
        QVERIFY(QTest::qWaitFor([&] { return peer.server.hasPendingConnections(); }, TestSupport::ScaledMs(6000)));
        // The lower bound sits 200 ms under the 3000 ms delay to allow for timer tolerance. It is
        // not scaled, unlike the waiting limit above.
        QVERIFY2(clock.elapsed() >= 2800, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(peer.accept());
        QTRY_VERIFY(checker.client()->isConnected());
        peer.send(packet);
        // The spy was cleared before the abort, so 2 means one loss and one fresh status, with no
        // extra signal for the reconnection itself.
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.last().at(0).value<ECollectorStatus>(), csMain);
        QCOMPARE(checker.client()->collectorPort(), peer.server.serverPort());

        // Silence: the keep-alive check declares the link lost once 32500 ms have passed.
        clock.restart();
        QVERIFY(QTest::qWaitFor([&] { return spy.count() == 3; }, TestSupport::ScaledMs(45000)));
        QVERIFY2(clock.elapsed() >= 32500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(spy.last().at(0).value<ECollectorStatus>(), csInitializing);
        // Leaves time for a second loss report to show up; the count must stay at 3.
        QTest::qWait(100);
        QCOMPARE(spy.count(), 3);
    }

    void loginDialogProfiles()
    {
        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        // Profiles 0, 1 and 3 are written. The gap at 2 ends the list, so "Lost" is not shown and
        // the count is 2. Profile 1 has no name and is listed as host:path.
        program.writeConfig("control-gui_db.conf",
                            CguiTest::profileText(0, "Основная", "127.0.0.1", "/var/zedi/base/REZE.FDB")
                                + CguiTest::profileText(1, QString(), "127.0.0.5", "/var/zedi/base/REZE.FDB")
                                + CguiTest::profileText(3, "Lost", "127.0.0.1", "/x.fdb"));
        currentDbProfile.index = 1;
        LoginDialog dialog(nullptr, true);
        auto* list = dialog.findChild<QListWidget*>("cbDatabase");
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QStringLiteral("127.0.0.5:/var/zedi/base/REZE.FDB"));
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(dialog.databaseIndex(), 1u);
        // With true as second argument the user and password fields are locked; the dialog built
        // with false below leaves the user field enabled.
        QVERIFY(!dialog.findChild<QLineEdit*>("userEdit")->isEnabled());
        QVERIFY(!dialog.findChild<QLineEdit*>("passwordEdit")->isEnabled());
        QCOMPARE(dialog.size(), QSize(400, 335));
        QVERIFY(dialog.windowTitle().endsWith(" - Авторизация"));
        // Nobody answers yet: red at once.
        QCOMPARE(iconImage(list->item(0)), picture("database-red"));

        // An index without a profile selects no row, and databaseIndex() then gives 0 rather than
        // 7.
        currentDbProfile.index = 7;
        LoginDialog none(nullptr, false);
        QCOMPARE(none.findChild<QListWidget*>("cbDatabase")->currentRow(), -1);
        QCOMPARE(none.databaseIndex(), 0u);
        QVERIFY(none.findChild<QLineEdit*>("userEdit")->isEnabled());
        // Global state, put back so that later tests don't inherit index 7.
        currentDbProfile.index = 0;
    }

    void loginDialogFollowsCollector()
    {
        auto server = startCollector(csStandalone);
        QVERIFY(server);
        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        // The profile file's P3 port is the one checked.
        program.writeConfig("control-gui_db.conf",
                            QStringLiteral("[MAIN]\nP3Port=%1\n").arg(server->serverPort()).toUtf8()
                                + CguiTest::profileText(0, "Основная", "127.0.0.1", "/var/zedi/base/REZE.FDB"));
        currentDbProfile.index = 0;
        LoginDialog dialog(nullptr, true);
        auto* list = dialog.findChild<QListWidget*>("cbDatabase");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Standalone shows green, standby the plain picture, and a lost collector red. The dialog
        // follows each change without being reopened.
        QTRY_COMPARE(iconImage(list->item(0)), picture("database-green"));
        dialog.grab().save(QDir::temp().filePath("zedi-logindialog.png"));
        // The labels get the room their text needs (no clipped texts).
        for (const char* name : {"label", "label_2", "label_3"}) {
            auto* w = dialog.findChild<QWidget*>(name);
            QVERIFY2(w->width() >= w->sizeHint().width(), name);
        }
        // Equal minimum and maximum mean the user can't resize the dialog, so the label widths
        // checked above are final.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

        server->setCollectorStatus(csStandby);
        QTRY_COMPARE(iconImage(list->item(0)), picture("database"));
        server.reset();
        QTRY_COMPARE(iconImage(list->item(0)), picture("database-red"));

        QSignalSpy rejected(&dialog, &QDialog::rejected);
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(rejected.count(), 1);
    }

    void autohide()
    {
        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        LoginDialog dialog(nullptr, false);
        dialog.autohide = true;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Right after showing, a reconnection must leave the dialog open. The same call after 1050
        // ms closes it as Rejected, so the dialog stays up for a minimum time.
        dialog.onMonitoringReconnected();
        QVERIFY(dialog.isVisible());
        QTest::qWait(1050);
        dialog.onMonitoringReconnected();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
ZEDI_TEST_MAIN(TestP3Checker)
#include "tst_p3checker.moc"
