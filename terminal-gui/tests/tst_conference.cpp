// Conferences and short documentation: the conference manager's bookkeeping and signal order,
// the conference room over the scripted P1 peer on a real socket, the short documentation
// conversation records.
#include <QApplication>
#include <QSignalSpy>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

#include "channel/terminalchannel.h"
#include "conference/conferencemanager.h"
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>

#include "conference/conferenceroom.h"
#include "core/generalsettings.h"
#include "core/resourcedirectory.h"
#include "core/sipaddresses.h"
#include "core/terminalshared.h"
#include "dialer/callhistorystore.h"
#include "dialer/dialer.h"
#include "managertestbase.h"
#include "radio/shortdoc.h"
#include "radio/shortdoclogger.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"

using namespace P1Protocol;

namespace {

// Runs Qt Test slots in three groups: the conference manager alone, the conference room, and the
// short documentation log and dialog. The tests with a rig load the panel form below, click
// widgets or call the channel manager, take the frames that reached the peer with flush(), and
// pick out records with decoded() or controls(). Server answers go the other way through
// injectAndWait(). The conference manager singleton, shortdocStartTime, generalSettings, the file
// paths and the phone book lists outlive a single test, so a test sets what it needs first.
// Dialogs made with new are deleted before tearDownRig().
const char* const panelForm = R"(<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="ZURVButton" name="tel">
   <property name="buttonID"><string>tel1</string></property>
   <property name="channelID"><uint>11</uint></property>
   <property name="text"><string>Вышка</string></property>
   <property name="tabTitle"><string>  Main   page </string></property>
   <property name="caller"><string>sip:2001@10.0.0.2</string></property>
   <property name="called"><string>sip:100@10.0.0.1</string></property>
  </widget>
  <widget class="ZURVButton" name="tel2">
   <property name="buttonID"><string>tel2</string></property>
   <property name="channelID"><uint>21</uint></property>
   <property name="text"><string>Подход</string></property>
   <property name="tabTitle"><string>Main page</string></property>
   <property name="caller"><string>sip:2001@10.0.0.2</string></property>
   <property name="called"><string>sip:200@10.0.0.1</string></property>
  </widget>
  <widget class="ZURVButton" name="dial">
   <property name="buttonID"><string>{DIALER_DIAL_BUTTON}</string></property>
   <property name="channelID"><uint>51</uint></property>
   <property name="caller"><string>sip:2001@10.0.0.2</string></property>
   <property name="called"><string>sip:300@10.0.0.1</string></property>
  </widget>
  <widget class="ZURVRadioStation" name="radio">
   <property name="buttonID"><string>r5</string></property>
   <property name="radioTitle"><string>R1</string></property>
   <property name="radioGroupID"><number>2</number></property>
   <property name="rxChannelsStr"><stringlist><string>12</string></stringlist></property>
   <property name="txChannelsStr"><stringlist><string>14</string></stringlist></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>ZURVButton</class><extends>QPushButton</extends><header>zurvbutton.h</header></customwidget>
  <customwidget><class>ZURVRadioStation</class><extends>QWidget</extends><header>zurvradiostation.h</header></customwidget>
 </customwidgets>
</ui>)";

// Writes a record as key, direction, start-end, title, event text and flags in hex. An open record
// has the end -1, so "4000--1" reads as start 4000 and end -1. A call without an event text leaves
// two spaces before the flags, as in "Вышка  0".
QStringList recordLines(const ShortdocLogger& log)
{
    QStringList lines;
    for (const ShortdocRecord& r : log.records)
        lines << QStringLiteral("%1 %2 %3-%4 %5 %6 %7")
                     .arg(r.key)
                     .arg(r.direction)
                     .arg(r.startTime)
                     .arg(r.endTime)
                     .arg(r.title, r.eventText)
                     .arg(r.flags, 0, 16);
    return lines;
}

// Every signal of the manager as one line, in the order they came.
class SignalLog : public QObject
{
public:
    // The connections use this object as context, so they end with it. A log declared after its
    // manager is destroyed first and hears nothing from the manager's destructor.
    explicit SignalLog(ConferenceManager* m)
    {
        connect(m, &ConferenceManager::managerInitialized, this, [this] { lines << "init"; });
        // Counts the lists as the signal carries them, not the members afterwards. Three entries
        // passed in and none taken out read "changed 4 +3 -0", even if two of the three are the
        // same channel.
        connect(m, &ConferenceManager::conferenceChanged, this, [this](int id, const ChanList& a, const ChanList& r) {
            lines << QStringLiteral("changed %1 +%2 -%3").arg(id).arg(a.size()).arg(r.size());
        });
        connect(m, &ConferenceManager::conferenceDestroyed, this,
                [this](int id) { lines << QStringLiteral("destroyed %1").arg(id); });
        connect(m, &ConferenceManager::activeConferenceChanged, this,
                [this](int id) { lines << QStringLiteral("active %1").arg(id); });
    }
    // Hands over the lines and empties the log, so a comparison covers just the signals since the
    // previous take(). A bare take() drops the signals of a preparing step.
    QStringList take()
    {
        const QStringList l = lines;
        lines.clear();
        return l;
    }
    QStringList lines;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Helpers belong in the plain private sections,
// since a helper among the slots could be run as a test.
class TestConference : public ManagerTestBase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void managerIdsAndSignals();
    void managerMembersAndStamps();
    void managerResetOrder();

    void shortdocRecordSequence();
    void shortdocTrim_data();
    void shortdocTrim();
    void shortdocPurge_data();
    void shortdocPurge();

    void roomAddsPanelButtonsAndTerminates();
    void roomMarksSourcesByStableKey();
    void roomHistoryShowsNames();
    void roomPhonebookAndNetworkPages();
    void roomKeepsSourceKindsApart();
    void roomMemberRemoveEndsCall();
    void operatorOutKeepsOwnMixes();
    void roomShellScrollsAndCloses();
    void roomScreenshots();

    void shortdocRecordAndReplay();
    void shortdocRecordRefusedWithLongDoc();
    void shortdocSayAgain();
    void shortdocRowChanges();
    void shortdocPlayersEndWithTheManager();
    void shortdocListFilters();
    void shortdocSayAgainTime_data();
    void shortdocSayAgainTime();
    void shortdocDurationText();

private:
    ConferenceRoom* setUpRoom();
    void tearDownRoom(ConferenceRoom* room);
    QListWidget* sourcePage(ConferenceRoom* room, const QString& title);
    void injectAndWait(const QByteArray& frame, bool info);
    shortDoc* documentationRig();
    void answerFilesAndPlayers(quint32 sizeMs);

private:
    QList<TerminalChannel*> makeChannels(int n);
};

void TestConference::initTestCase()
{
    // Qt Test calls this once before the first test. The tests build their settings and history
    // paths below m_dir, so the directory has to be there by then.
    setUpConfigDirectory();
}

// Makes channels for tests that need no call button behind them. The callers free them with
// qDeleteAll, and only once no conference still lists them, because the conference manager holds
// plain pointers and stamps channels that leave.
QList<TerminalChannel*> TestConference::makeChannels(int n)
{
    QList<TerminalChannel*> list;
    for (int i = 0; i < n; ++i)
        list << new TerminalChannel(nullptr, uint(100 + i), 3, this, 0);
    return list;
}

void TestConference::managerIdsAndSignals()
{
    ConferenceManager m;
    SignalLog log(&m);
    // The counter starts at 3, so the first id it gives out is 4. Lower ids are reached by passing
    // them to createConference(), as the conference room does with its conference 2.
    QCOMPARE(m.lastId, 3);
    QCOMPARE(m.activeConference(), -1);
    QCOMPARE(m.newConference({}), 4);
    QCOMPARE(m.newConference({}), 5);
    // A new conference without members is announced too, with both lists empty.
    QCOMPARE(log.take(), QStringList({"changed 4 +0 -0", "changed 5 +0 -0"}));

    // An id given by hand is skipped by the counter; 0 hands out the next id.
    m.reset();
    // reset() sends signals of its own, here for the conferences 4 and 5 as well as the closing
    // "init". They are dropped so that the next check starts clean.
    log.take();
    QCOMPARE(m.newConference({}), 4);
    // With 4 just given out, taking 5 by hand leaves lastId at 4. The next automatic id would be
    // 5, finds it in use and becomes 6, and the id 0 after that yields 7.
    QCOMPARE(m.createConference(5, {}), 5);
    QCOMPARE(m.lastId, 4);
    QCOMPARE(m.newConference({}), 6);
    QCOMPARE(m.lastId, 6);
    QCOMPARE(m.createConference(0, {}), 7);
    const QList<TerminalChannel*> ch = makeChannels(1);
    QCOMPARE(m.createConference(2, {}), 2);
    log.take();
    QCOMPARE(m.createConference(2, ch), 2); // exists: the list is ignored
    QVERIFY(m.findConference(2)->channels.isEmpty());
    QVERIFY(log.take().isEmpty());

    // The active id is not checked and an equal value says nothing.
    m.setActiveConference(9);
    m.setActiveConference(9);
    QCOMPARE(log.take(), QStringList({"active 9"}));
    // No conference 9 was made, although 9 is the active id. Changing, destroying and finding it
    // answer false, false and null, and no signal goes out.
    QVERIFY(!m.setConferenceChannels(9, ch, ConferenceManager::AddChannels));
    QVERIFY(!m.destroyConference(9));
    QVERIFY(!m.findConference(9));
    QVERIFY(log.take().isEmpty());
    qDeleteAll(ch);
}

void TestConference::managerMembersAndStamps()
{
    ConferenceManager m;
    SignalLog log(&m);
    QList<TerminalChannel*> ch = makeChannels(3);
    TerminalChannel* a = ch[0];
    TerminalChannel* b = ch[1];
    TerminalChannel* c = ch[2];

    // A repeat in the list: one member, but the signal carries the list as passed.
    QCOMPARE(m.newConference({a, a, b}), 4);
    QCOMPARE(log.take(), QStringList({"changed 4 +3 -0"}));
    QCOMPARE(m.findConference(4)->channels, ChanList({a, b}));
    // The conference timer runs while there are members. It is valid here, and invalid further
    // down once the last member has left.
    QVERIFY(m.findConference(4)->timer.isValid());
    QCOMPARE(a->conferenceId(), 4);

    // Three refusals that change nothing and stay silent: adding a, which is already a member,
    // removing c, which is not, and passing 7, which is not one of the modes.
    QVERIFY(!m.setConferenceChannels(4, {a}, ConferenceManager::AddChannels));
    QVERIFY(!m.setConferenceChannels(4, {c}, ConferenceManager::RemoveChannels));
    QVERIFY(!m.setConferenceChannels(4, {c}, 7));
    QVERIFY(log.take().isEmpty());
    // Adding filters its list before the signal, unlike creating. The doubled c is reported as +1,
    // while the doubled a at creation counted towards +3.
    QVERIFY(m.setConferenceChannels(4, {c, c}, ConferenceManager::AddChannels));
    QCOMPARE(log.take(), QStringList({"changed 4 +1 -0"}));
    QCOMPARE(m.findConference(4)->channels, ChanList({a, b, c}));

    // Replacing the members stamps the ones that left with -1.
    QVERIFY(m.setConferenceChannels(4, {c}, ConferenceManager::SetChannels));
    // From {a, b, c} to {c}: c was already in, so nothing counts as added, and a and b make the
    // two removed.
    QCOMPARE(log.take(), QStringList({"changed 4 +0 -2"}));
    QCOMPARE(a->conferenceId(), -1);
    QCOMPARE(c->conferenceId(), 4);

    // Emergency scenario conferences: every member carries a scenario id.
    QVERIFY(!m.findConference(4)->isEmergencyMenuConference());
    c->setEmergencyMenuSlot(2, 0);
    // At this point c is the only member, so giving it a scenario slot is enough to turn the
    // answer from false to true.
    QVERIFY(m.findConference(4)->isEmergencyMenuConference());

    // Destroying the active conference keeps the active id for the listeners to clear.
    m.setActiveConference(4);
    log.take();
    QVERIFY(m.destroyConference(4));
    // Members are let go first and reported with "changed", then the conference itself with
    // "destroyed". An empty conference has nobody to let go, which is why conference 2 below sends
    // "destroyed" alone.
    QCOMPARE(log.take(), QStringList({"changed 4 +0 -1", "destroyed 4"}));
    QCOMPARE(c->conferenceId(), -1);
    QCOMPARE(m.activeConference(), 4);
    m.createConference(2, {});
    log.take();
    QVERIFY(m.destroyConference(2));
    QCOMPARE(log.take(), QStringList({"destroyed 2"}));

    // The last member leaving keeps the conference, timer stopped.
    m.createConference(1, {a});
    QVERIFY(m.setConferenceChannels(1, {a}, ConferenceManager::RemoveChannels));
    QVERIFY(m.findConference(1));
    QVERIFY(!m.findConference(1)->timer.isValid());
    qDeleteAll(ch);
}

void TestConference::managerResetOrder()
{
    QList<TerminalChannel*> ch = makeChannels(2);
    {
        ConferenceManager m;
        SignalLog log(&m);
        m.createConference(1, {ch[0]});
        m.createConference(2, {});
        m.newConference({ch[1]});
        m.setActiveConference(2);
        log.take();
        m.reset();
        // The active id is cleared before any conference goes, so a listener does not see an
        // active conference being taken apart. The conferences then end by rising id, 1, 2, 4.
        // Number 2 is empty and has no "changed" line, and "init" comes last.
        QCOMPARE(log.take(), QStringList({"active -1", "changed 1 +0 -1", "destroyed 1", "destroyed 2",
                                          "changed 4 +0 -1", "destroyed 4", "init"}));
        // The counter is back at 3 after a reset, so 4 is given out again.
        QCOMPARE(m.newConference({}), 4);
        QCOMPARE(ch[0]->conferenceId(), -1);
        // Puts a member into a conference and leaves the scope. The channel outlives the manager,
        // so its stamp can still be read afterwards.
        m.createConference(1, {ch[0]});
    }
    // The destructor ends the conferences too.
    QCOMPARE(ch[0]->conferenceId(), -1);
    qDeleteAll(ch);
}

// Starts and ends on a call button, a radio and the dialer's pseudo button.
void TestConference::shortdocRecordSequence()
{
    setUpRig(panelForm);
    // The records take their key and title from the button or radio behind a channel, so the
    // channels are made from the form's widgets here and not with makeChannels().
    for (ZURVButton* b : m_panel->findChildren<ZURVButton*>())
        m_manager->createButtonChannel(b);
    m_manager->createRadioChannel(find<ZURVRadioStation>("radio"));
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* dial = m_manager->channelForButton(find<ZURVButton>("dial"));
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    QVERIFY(tel && dial && radio);
    ShortdocLogger log;

    log.callStarted(tel, 1000, false);
    log.callStarted(tel, 1500, false); // already open
    log.callEnded(tel, 3000, false);
    log.callEnded(tel, 3500, false); // closed: unchanged
    log.callStarted(tel, 4000, false);
    // Reception and transmission on one radio are two records that may overlap.
    log.callStarted(radio, 5000, true);
    log.callStarted(radio, 5100, false);
    log.callEnded(radio, 6000, true);
    // The start at 1500 adds no record because the one from 1000 is still open, and the end at
    // 3500 leaves 3000 in place because that record is closed. The start at 4000 finds no open
    // record and makes a second one with the same key.
    QCOMPARE(recordLines(log), QStringList({"tel1 0 1000-3000 Вышка  0", "tel1 0 4000--1 Вышка  0",
                                            "r5 1 5000-6000 R1 ПРМ 8", "r5 0 5100--1 R1 ПРД 1"}));

    // Dialer calls with other parties are other conversations.
    log.records.clear();
    log.callStarted(dial, 100, false);
    // The key of the dialer's button also holds the caller and the called address. A new called
    // address therefore starts a second record while the first is still open.
    find<ZURVButton>("dial")->setProperty("called", QStringLiteral("sip:400@10.0.0.1"));
    log.callStarted(dial, 200, false);
    QCOMPARE(log.records.size(), 2);
    QCOMPARE(log.records.at(0).key, QStringLiteral("{DIALER_DIAL_BUTTON}/sip:2001@10.0.0.2/sip:300@10.0.0.1"));
    QCOMPARE(log.records.at(1).key, QStringLiteral("{DIALER_DIAL_BUTTON}/sip:2001@10.0.0.2/sip:400@10.0.0.1"));

    // An end meets the newest record of its key only: an older open one stays open.
    log.records.clear();
    ShortdocRecord older;
    older.key = QStringLiteral("tel1");
    older.startTime = 10;
    ShortdocRecord newer = older;
    newer.startTime = 20;
    newer.endTime = 30;
    log.records << older << newer;
    // The newest record of tel1 runs from 20 to 30 and is closed already, so an end at 40 finds
    // nothing to close. The search does not go on to the record from 10, which keeps its -1.
    log.callEnded(tel, 40, false);
    QCOMPARE(log.records.at(0).endTime, -1);
    QCOMPARE(log.records.at(1).endTime, 30);
    tearDownRig();
}

void TestConference::shortdocTrim_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<qint64>("newStart");
    // The cut, which has to equal the shortdocStartTime set in shortdocTrim(). The rows place
    // their records around it.
    const qint64 c = 1000000;
    // What remains after the cut decides: 800 ms is too little and the record goes, while the 1500
    // ms of the next row is enough and its start moves up to the cut. The new start of a dropped
    // record is not compared, so 0 just fills the column.
    QTest::newRow("ends 800 ms after the cut") << c - 5000 << c + 800 << false << qint64(0);
    QTest::newRow("ends 1500 ms after the cut") << c - 5000 << c + 1500 << true << c;
    // An end of -1 means still running. It lies below the cut as a number, yet the record must not
    // be dropped as finished: its start moves to the cut and the end stays -1.
    QTest::newRow("open from before the cut") << c - 5000 << qint64(-1) << true << c;
    QTest::newRow("ends at the cut") << c - 5000 << c << false << qint64(0);
    // This record is only 10 ms long and stays as it is, so the minimum length applies to records
    // that the cut shortens, not to short records in general.
    QTest::newRow("after the cut") << c + 10 << c + 20 << true << c + 10;
}

void TestConference::shortdocTrim()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, kept);
    QFETCH(qint64, newStart);
    ShortdocLogger log;
    ShortdocRecord r;
    r.startTime = start;
    r.endTime = end;
    log.records << r;
    // The trimming point is a global, not an argument of trim(). It goes back to 0 at the end so
    // that later tests do not inherit this cut.
    shortdocStartTime = 1000000;
    log.trim();
    QCOMPARE(log.records.size(), kept ? 1 : 0);
    if (kept) {
        QCOMPARE(log.records.first().startTime, newStart);
        QCOMPARE(log.records.first().endTime, end);
    }
    shortdocStartTime = 0;
}

void TestConference::shortdocPurge_data()
{
    QTest::addColumn<int>("longDoc");
    QTest::addColumn<qint64>("startedAgo");
    QTest::addColumn<qint64>("expectedAgo");
    // Times are milliseconds before now. With LongDoc 0 the window is 1800000 ms, so a
    // documentation begun 40 minutes ago has its start pulled up to 30 minutes ago.
    QTest::newRow("30 minutes by default") << 0 << qint64(2400000) << qint64(1800000);
    // A LongDoc value other than 0 replaces the default window and is itself in milliseconds:
    // 300000 keeps the last 5 minutes of the 40.
    QTest::newRow("LongDoc of 3") << 300000 << qint64(2400000) << qint64(300000);
    // One minute is well inside the window, so the start must not move and the record must stay.
    QTest::newRow("inside the window") << 0 << qint64(60000) << qint64(60000);
}

void TestConference::shortdocPurge()
{
    QFETCH(int, longDoc);
    QFETCH(qint64, startedAgo);
    QFETCH(qint64, expectedAgo);
    generalSettings.LongDoc = longDoc;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    shortdocStartTime = now - startedAgo;
    ShortdocLogger log;
    ShortdocRecord r;
    r.startTime = now - startedAgo;
    // In the first two rows the record reaches 500 ms past the new start, so shortening leaves 500
    // ms and it is dropped. In the third row the start does not move, nothing is cut off, and the
    // same 500 ms record survives.
    r.endTime = now - expectedAgo + 500; // too short once cut
    log.records << r;
    log.purgeExpired();
    // Time passes between reading now and the purge, so the new start is compared with a tolerance
    // of one second.
    QVERIFY(qAbs(shortdocStartTime - (now - expectedAgo)) < 1000);
    QCOMPARE(log.records.size(), startedAgo == expectedAgo ? 1 : 0);
    generalSettings.LongDoc = 0;
    shortdocStartTime = 0;
}

// ---- conference room ------------------------------------------------------------------------------

ConferenceRoom* TestConference::setUpRoom()
{
    // Both file paths are set before the room exists, and the old history is removed so that the
    // history page starts empty. The conference manager is a singleton and may hold conferences of
    // an earlier test, hence the reset before the room is built.
    settingsFilePath = m_dir.filePath("config/terminal-gui.conf");
    dialHistoryFilePath = m_dir.filePath("config/dialhistory.conf");
    QFile::remove(dialHistoryFilePath);
    setUpRig(panelForm);
    for (ZURVButton* b : m_panel->findChildren<ZURVButton*>())
        m_manager->createButtonChannel(b);
    // Calls to an address without a button of its own go out on this channel id. The history test
    // finds the same 60 in its activation.
    m_manager->indirectChannelId = 60;
    ConferenceManager::instance()->reset();
    auto* room = new ConferenceRoom(m_manager);
    // The null button at the end stands for a button that is gone. The room has to pass over it,
    // so the page shows two entries and not three.
    room->setButtonSources({find<ZURVButton>("tel"), find<ZURVButton>("tel2"), nullptr});
    flush();
    return room;
}

// The conferences end first, while their channels and the room still exist. The room goes next
// because it was built on m_manager, and the rig last.
void TestConference::tearDownRoom(ConferenceRoom* room)
{
    ConferenceManager::instance()->reset();
    delete room;
    tearDownRig();
}

// A group entry carries its page as a widget pointer in RolePage. The first group with exactly
// this title wins, and null comes back if there is none. Titles can occur twice across source
// kinds, and then the kind has to be compared as well.
QListWidget* TestConference::sourcePage(ConferenceRoom* room, const QString& title)
{
    for (int i = 0; i < room->listGroups->count(); ++i)
        if (room->listGroups->item(i)->text() == title)
            return qobject_cast<QListWidget*>(room->listGroups->item(i)->data(ConferenceRoom::RolePage).value<QWidget*>());
    return nullptr;
}

// Two idle panel buttons make conference 2 with the operator in it and are called with "CONF";
// terminating ends the member in a call with cause 16 and leaves the idle one alone.
void TestConference::roomAddsPanelButtonsAndTerminates()
{
    ConferenceRoom* room = setUpRoom();
    QStringList groups;
    for (int i = 0; i < room->listGroups->count(); ++i)
        groups << room->listGroups->item(i)->text();
    // The form writes the tab title once as "  Main   page " and once as "Main page". Extra spaces
    // do not count, so both buttons share one group.
    QCOMPARE(groups, QStringList({"Main page", "Номеронабиратель", "История вызовов"}));
    QListWidget* page = sourcePage(room, "Main page");
    QVERIFY(page);
    QCOMPARE(page->count(), 2);
    // Without a conference there is nothing to join or to terminate, so both keys start disabled.
    QVERIFY(!room->btConfOper->isEnabled());
    QVERIFY(!room->btConfTerminate->isEnabled());

    room->btConfAdd->click();
    QCOMPARE(room->stack->currentWidget(), room->pageSources);
    // Calling the signal stands in for a mouse click on the group, which is what switches the
    // source stack to the group's page.
    room->listGroups->itemClicked(room->listGroups->item(0));
    QCOMPARE(room->stackSources->currentWidget(), page);
    page->item(0)->setSelected(true);
    page->item(1)->setSelected(true);
    QCOMPARE(room->indCnt()->text(), QStringLiteral("2"));
    QCOMPARE(room->indCnt()->width(), 13);
    room->btSourcesAddToConf->click();

    ConferenceManager* conferences = ConferenceManager::instance();
    // The room uses the fixed id 2. An id from newConference() would have been 4 or higher.
    QCOMPARE(conferences->activeConference(), 2);
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* tel2 = m_manager->channelForButton(find<ZURVButton>("tel2"));
    QCOMPARE(conferences->findConference(2)->channels, ChanList({tel, tel2}));
    QVERIFY(room->btConfOper->isChecked());
    QVERIFY(room->btConfTerminate->isEnabled());
    QCOMPARE(room->stack->currentWidget(), room->pageRoom);
    QCOMPARE(room->tableConfContents->rowCount(), 2);
    // Adding also clears the selection, and the counter reports that it is empty through its
    // hasText property.
    QCOMPARE(room->indCnt()->property("hasText").toString(), QStringLiteral("0"));
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 2);
    QStringList callers;
    for (const P1ActivateChannel& rec : sa)
        callers << QString::fromUtf8(rec.caller);
    // The call subject marks the calls; the keyword itself stays off the wire.
    QCOMPARE(callers, QStringList({"sip:2001@10.0.0.2", "sip:2001@10.0.0.2"}));
    QCOMPARE(QString::fromUtf8(tel->lastStatus.caller), QStringLiteral("sip:CONF_2001@10.0.0.2"));
    QCOMPARE(QString::fromUtf8(tel2->lastStatus.caller), QStringLiteral("sip:CONF_2001@10.0.0.2"));
    // No server answer has been injected yet, so this state comes from the terminal's own
    // activation.
    QCOMPARE(tel->logicState(), ZURV::LogicWSA);

    // One member answered, the other went back to idle.
    m_manager->addSession(910, tel, 11, "t");
    tel->setLogicState(ZURV::LogicS);
    tel2->setLogicState(ZURV::LogicNone);
    QSignalSpy destroyed(conferences, &ConferenceManager::conferenceDestroyed);
    room->btConfTerminate->click();
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd.size(), 1);
    QCOMPARE(sd.first().session, 910u);
    QCOMPARE(int(sd.first().releaseCause), 16);
    QCOMPARE(destroyed.count(), 1);
    // The manager keeps the active id when it destroys a conference, so the -1 shows that the room
    // cleared it in response.
    QCOMPARE(conferences->activeConference(), -1);
    QCOMPARE(room->tableConfContents->rowCount(), 0);
    QVERIFY(!room->btConfOper->isEnabled() && !room->btConfOper->isChecked());
    QCOMPARE(tel->conferenceId(), -1);
    tearDownRoom(room);
}

// A page rebuild makes new entries: the ones of members still show as present, and adding
// them again changes nothing.
void TestConference::roomMarksSourcesByStableKey()
{
    ConferenceRoom* room = setUpRoom();
    QListWidget* page = sourcePage(room, "Main page");
    page->item(0)->setSelected(true);
    room->btSourcesAddToConf->click();
    flush();
    QCOMPARE(ConferenceManager::instance()->findConference(2)->channels.size(), 1);

    room->setButtonSources({find<ZURVButton>("tel"), find<ZURVButton>("tel2")});
    // The page is looked up again after the rebuild, since list entries fetched before it must not
    // be used any more.
    page = sourcePage(room, "Main page");
    const QList<QListWidgetItem*> present = room->sourceItemsInConference();
    // The new entry is recognised by what it stands for, not by its pointer, so exactly one of the
    // two entries counts as a member.
    QCOMPARE(present.size(), 1);
    QCOMPARE(present.first(), page->item(0));

    QStringList log;
    connect(room, &ConferenceRoom::roomLogMsg, this, [&log](const QString& line) { log << line; });
    page->item(0)->setSelected(true);
    room->btSourcesAddToConf->click();
    QVERIFY(log.contains(QStringLiteral("addSourcesToConference Room: 'Вышка' already in conf")));
    // The entry already in the conference is filtered out before the channels are handed on, so
    // the next step starts with 0 channels and adds 0. With nothing added, no activation goes out.
    QVERIFY(log.contains(QStringLiteral("addChannelsToConference Room: count 0 -> 0")));
    QVERIFY(decoded<P1ActivateChannel>(flush()).isEmpty());

    room->updateSourceItemFlags();
    QVERIFY(!(page->item(0)->flags() & Qt::ItemIsEnabled));
    QVERIFY(page->item(1)->flags() & Qt::ItemIsEnabled);
    // The group stays enabled while at least one of its entries can still be added, here the
    // second one.
    QVERIFY(room->listGroups->item(0)->flags() & Qt::ItemIsEnabled);

    // Both members: the group has nothing left to add.
    page->item(1)->setSelected(true);
    room->btSourcesAddToConf->click();
    room->updateSourceItemFlags();
    QVERIFY(!(room->listGroups->item(0)->flags() & Qt::ItemIsEnabled));
    tearDownRoom(room);
}

void TestConference::roomHistoryShowsNames()
{
    ConferenceRoom* room = setUpRoom();
    {
        // The block ends the store before the room reads the same history file.
        CallHistoryStore store(dialHistoryFilePath, 200);
        store.addRecord(9, QStringLiteral("sip:301@10.0.0.3"), QStringLiteral("sip:7000@10.0.0.2"),
                        QStringLiteral("Диспетчер ОВД"), false, false, 1, 0, {}, {});
        store.addRecord(4, QStringLiteral("sip:7000@10.0.0.2"), QStringLiteral("402@10.0.0.4"),
                        QStringLiteral("Метео"), false, false, 0, 0, {}, {});
    }
    room->addHistoryItem();
    QListWidget* page = sourcePage(room, "История вызовов");
    QVERIFY(page);
    QCOMPARE(page->count(), 2);
    // The page shows the newest record first, so the second record added is entry 0.
    QListWidgetItem* outgoing = page->item(0);
    QListWidgetItem* incoming = page->item(1);
    QCOMPARE(outgoing->data(Qt::UserRole + 3).toString(), formatAddressForDisplay(QStringLiteral("Метео"), true));
    QCOMPARE(incoming->data(Qt::UserRole + 3).toString(), formatAddressForDisplay(QStringLiteral("Диспетчер ОВД"), true));
    QCOMPARE(outgoing->data(ConferenceRoom::RoleAddress).toString(), QStringLiteral("sip:402@10.0.0.4"));
    QCOMPARE(incoming->data(ConferenceRoom::RoleAddress).toString(), QStringLiteral("sip:301@10.0.0.3"));
    QVERIFY(qobject_cast<CallHistoryItemDelegate*>(page->itemDelegate()));

    // A history entry becomes a call of its own on the indirect channel id, subject "CONF".
    incoming->setSelected(true);
    room->btSourcesAddToConf->click();
    const ChanList members = ConferenceManager::instance()->members(2);
    QCOMPARE(members.size(), 1);
    // No panel button stands behind a history entry, so the room has a channel made for this call
    // and marks it as dynamic.
    QVERIFY(members.first()->property("dynamicChannel").toBool());
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.first().channel, 60u);
    QCOMPARE(QString::fromUtf8(sa.first().called), QStringLiteral("sip:301@10.0.0.3"));
    QVERIFY(QString::fromUtf8(members.first()->lastStatus.caller).contains(QLatin1String("CONF_")));
    QCOMPARE(room->sourceItemsInConference(), QList<QListWidgetItem*>({incoming}));
    tearDownRoom(room);
}

void TestConference::roomPhonebookAndNetworkPages()
{
    ConferenceRoom* room = setUpRoom();
    Dialer::fillPhonebookGroups(QStringLiteral("5|Tower|x,6|Approach|y"));
    // Entries begin with their group id. Bravo belongs to 5, Tower, and Alpha to 6, Approach.
    // "Lost" names group 7, which was not defined, and no extra group may appear for it. The first
    // entry has one field fewer than the others.
    Dialer::loadPhonebook(QStringLiteral("1|zero|sip:0@h,5|2|Bravo|sip:2@h,6|4|Alpha|sip:4@h,7|9|Lost|sip:9@h"));
    room->setPhonebook();
    // The room takes its network subscribers from this global. It is deleted and set to null at
    // the end of the test so that a later room does not reach a deleted object.
    resourceDirectory = new ResourceDirectory;
    ResourceRecord board;
    board.res_name = QStringLiteral("Board");
    board.res_type = 3;
    board.res_desc = QStringLiteral("A:B");
    board.res_sipname = QStringLiteral("gw");
    board.res_hostip = QStringLiteral("10.0.0.9");
    ResourceRecord phone;
    phone.res_name = QStringLiteral("Phone");
    phone.res_type = 1;
    phone.res_hostip = QStringLiteral("10.0.0.8");
    ResourceRecord trunk;
    trunk.res_name = QStringLiteral("Alpha trunk");
    trunk.res_type = 2;
    trunk.res_desc = QStringLiteral("T1");
    trunk.res_hostip = QStringLiteral("h");
    resourceDirectory->resources << board << phone << trunk;
    room->setNetworkSubscribers();

    QStringList groups;
    for (int i = 0; i < room->listGroups->count(); ++i)
        groups << room->listGroups->item(i)->text();
    // Approach comes before Tower although Tower was given first. The dialer and history groups
    // stay at the end, behind the groups added later.
    QCOMPARE(groups, QStringList({"Main page", "Approach", "Tower", "Абоненты сети", "Номеронабиратель",
                                  "История вызовов"}));
    QListWidget* tower = sourcePage(room, "Tower");
    QCOMPARE(tower->count(), 1);
    QCOMPARE(tower->item(0)->text(), QStringLiteral("Bravo"));
    QCOMPARE(tower->item(0)->data(ConferenceRoom::RoleAddress).toString(), QStringLiteral("sip:2@h"));
    QCOMPARE(room->listGroups->item(2)->data(ConferenceRoom::RoleGroupId).toInt(), 5);
    QListWidget* network = sourcePage(room, "Абоненты сети");
    QStringList addresses;
    for (int i = 0; i < network->count(); ++i)
        addresses << network->item(i)->text() + " " + network->item(i)->data(ConferenceRoom::RoleAddress).toString();
    // The type decides the form of the address. Type 3 gives BOARD- plus the description with ":"
    // turned into "-", then "~" and the SIP name: "A:B" and "gw" become BOARD-A-B~gw. Type 2 gives
    // TRUNK- plus the description, here without a SIP name and so without "~". Type 1 with only a
    // host gives just the host. The page is in name order, not in the order the records were
    // added.
    QCOMPARE(addresses, QStringList({"Alpha trunk sip:TRUNK-T1@h", "Board sip:BOARD-A-B~gw@10.0.0.9",
                                     "Phone sip:10.0.0.8"}));

    // Entries of several pages count together; the counter widens with the digits.
    tower->item(0)->setSelected(true);
    network->item(0)->setSelected(true);
    network->item(2)->setSelected(true);
    // One entry from Tower and two from the network page make 3, so the selection is gathered over
    // the pages and not just from the visible one.
    QCOMPARE(room->selectedSources().size(), 3);
    QCOMPARE(room->indCnt()->text(), QStringLiteral("3"));
    QCOMPARE(room->indCnt()->width(), 13);
    // With true the call drops the selection on the pages instead of only counting it again.
    room->updateSelectionCounter(true);
    QVERIFY(room->selectedSources().isEmpty());
    QVERIFY(network->selectedItems().isEmpty());
    QCOMPARE(room->indCnt()->property("hasText").toString(), QStringLiteral("0"));
    delete resourceDirectory;
    resourceDirectory = nullptr;
    tearDownRoom(room);
}

// A phone book group named like a panel page keeps its own page: each build finds only the
// groups of its own kind, in either order and on every rebuild.
void TestConference::roomKeepsSourceKindsApart()
{
    ConferenceRoom* room = setUpRoom();
    Dialer::fillPhonebookGroups(QStringLiteral("5|Main page|x"));
    Dialer::loadPhonebook(QStringLiteral("5|2|Bravo|sip:2@h"));
    const auto pageTexts = [room](int kind) {
        QStringList texts;
        for (int i = 0; i < room->listGroups->count(); ++i) {
            QListWidgetItem* group = room->listGroups->item(i);
            if (group->data(ConferenceRoom::RoleKind).toInt() != kind || group->text() != QLatin1String("Main page"))
                continue;
            auto* page = qobject_cast<QListWidget*>(group->data(ConferenceRoom::RolePage).value<QWidget*>());
            for (int r = 0; page && r < page->count(); ++r)
                texts << page->item(r)->text();
            return texts;
        }
        return QStringList({"<none>"});
    };
    room->setPhonebook();
    // The phone book page exists before the loop starts. Two rounds then rebuild the panel page
    // and the phone book page in turn, so each kind is rebuilt while the other one is present.
    for (int round = 0; round < 2; ++round) {
        room->setButtonSources({find<ZURVButton>("tel"), find<ZURVButton>("tel2")});
        QCOMPARE(pageTexts(ConferenceRoom::SourceButtons).size(), 2);
        QCOMPARE(pageTexts(ConferenceRoom::SourcePhonebook), QStringList({"Bravo"}));
        room->setPhonebook();
        QCOMPARE(pageTexts(ConferenceRoom::SourceButtons).size(), 2);
        QCOMPARE(pageTexts(ConferenceRoom::SourcePhonebook), QStringList({"Bravo"}));
    }
    Dialer::fillPhonebookGroups(QString());
    Dialer::loadPhonebook(QString());
    tearDownRoom(room);
}

// Removing an idle member ends nothing; removing one in a call ends it with cause 16.
void TestConference::roomMemberRemoveEndsCall()
{
    ConferenceRoom* room = setUpRoom();
    TerminalChannel* tel = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* tel2 = m_manager->channelForButton(find<ZURVButton>("tel2"));
    m_manager->addSession(920, tel, 11, "t");
    tel->setLogicState(ZURV::LogicS);
    // The null channel in the list is passed over: the call succeeds and the table shows two rows.
    QVERIFY(room->addChannelsToConference({tel, tel2, nullptr}));
    flush();
    // Taking an idle member in places a call to it. Setting tel2 back to idle makes sure that its
    // removal has nothing to end.
    tel2->setLogicState(ZURV::LogicNone);
    QCOMPARE(room->tableConfContents->rowCount(), 2);
    QStringList log;
    connect(room, &ConferenceRoom::roomLogMsg, this, [&log](const QString& line) { log << line; });
    // Column 3 of the member table holds the row's remove key. Row 1 is removed first, so tel
    // keeps row 0 for the second click.
    qobject_cast<QPushButton*>(room->tableConfContents->cellWidget(1, 3))->click();
    QVERIFY(decoded<P1DeactivateChannel>(flush()).isEmpty());
    QCOMPARE(room->tableConfContents->rowCount(), 1);
    qobject_cast<QPushButton*>(room->tableConfContents->cellWidget(0, 3))->click();
    const QList<P1DeactivateChannel> sd = decoded<P1DeactivateChannel>(flush());
    QCOMPARE(sd.size(), 1);
    QCOMPARE(sd.first().session, 920u);
    QCOMPARE(int(sd.first().releaseCause), 16);
    QVERIFY(log.contains(QStringLiteral("ch 'Вышка' leaved conf 2 -> deactivate")));
    QCOMPARE(room->tableConfContents->rowCount(), 0);
    // The conference stays, empty, until it is terminated.
    QVERIFY(ConferenceManager::instance()->findConference(2));
    QVERIFY(room->btConfTerminate->isEnabled());
    tearDownRoom(room);
}

// The operator leaves a conference: its members leave the operator's headset, while a radio and
// a call outside the conference keep their own mixes into it.
void TestConference::operatorOutKeepsOwnMixes()
{
    setUpRig(panelForm);
    for (ZURVButton* b : m_panel->findChildren<ZURVButton*>())
        m_manager->createButtonChannel(b);
    m_manager->createRadioChannel(find<ZURVRadioStation>("radio"));
    // The operator's headset, with session 750. The mixer lists below refer to it by that number.
    TerminalChannel* headset = device(7, "Headset_#1", 750);
    QVERIFY(headset);
    TerminalChannel* member = m_manager->channelForButton(find<ZURVButton>("tel"));
    TerminalChannel* own = m_manager->channelForButton(find<ZURVButton>("tel2"));
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    QVERIFY(member && own && radio);
    m_manager->addSession(910, member, 11, "t");
    member->setLogicState(ZURV::LogicS);
    m_manager->addSession(911, own, 11, "t");
    own->setLogicState(ZURV::LogicS);
    m_manager->addSession(901, radio, radio->rxChannelId(0), QStringLiteral("rx"));
    // The server's mixer view: all three are heard on the headset. The calls learn it from a
    // status that changes nothing but their mixer list, as the server sends it after a mix.
    for (TerminalChannel* call : {member, own}) {
        P1StatusChannel status;
        status.session = call == member ? 910 : 911;
        status.channel = 11;
        status.sigStatus = CS_UP;
        status.mediaStatus = CS_UP;
        // The first status brings the call up with an empty mixer list. The second differs only in
        // that list, and the manager has to take it over all the same.
        m_manager->P1SessionStatus(0, status);
        status.mixer = {P1MuxEntry{750, 0}};
        m_manager->P1SessionStatus(0, status);
        QCOMPARE(call->mixedSessions(0), QVector<P1CID>{750});
    }
    // The radio's mix is written straight into its last status, since only the calls are tested
    // for learning it from the server here.
    radio->lastStatus.mixer = {P1MuxEntry{750, 0}};
    ConferenceManager* conferences = ConferenceManager::instance();
    // Only member, session 910, joins. The call with session 911 and the radio with session 901
    // stay outside but are heard on the same headset.
    const int id = conferences->newConference({member});
    flush();

    m_manager->setOperatorInConference(id, false);
    QVERIFY(m_log.contains(QStringLiteral("CONF: upd oper conf=%1 mux=OFF").arg(id)));
    const QList<P1MuxChannel> mux = decoded<P1MuxChannel>(flush());
    QSet<quint32> touched;
    for (const P1MuxChannel& rec : mux) {
        // The sessions are gathered in a set, so the check depends neither on how many mixer
        // records go out nor on their order.
        touched << rec.session;
        // Only removals, never a list that replaces everything.
        QCOMPARE(int(rec.operation), 2);
        // An entry may name the headset or the member, as the pair can be taken apart from either
        // side. Any other session here would mean that somebody else's mix is touched.
        for (const P1MuxEntry& e : rec.entries)
            QVERIFY2(e.session == 750 || e.session == 910, qPrintable(QString::number(e.session)));
    }
    QVERIFY(touched.contains(910));
    QVERIFY(!touched.contains(911));
    QVERIFY(!touched.contains(901));
    // The singleton would keep a pointer to member after the rig is gone, so the conference ends
    // first.
    conferences->destroyConference(id);
    flush();
    tearDownRig();
}

// The room keeps its size; its scroll keys follow the member table's bar; the close key
// journals one click and hides the room, and every show stamps it and says so.
void TestConference::roomShellScrollsAndCloses()
{
    ConferenceRoom* room = setUpRoom();
    QCOMPARE(room->size(), QSize(420, 506));
    // Equal minimum and maximum sizes are what fix the size of the window.
    QCOMPARE(room->minimumSize(), room->maximumSize());
    // The tool bar keys take no focus and are no default; the scroll and source keys keep the dialog's defaults.
    const QStringList formKeys{"btConfAdd", "btConfOper", "btConfTerminate", "btClose", "btConfContUp", "btConfContDn",
                               "btSourcesCancel", "btSourcesGroupHome", "btSourcesUp", "btSourcesDn", "btSourcesAddToConf"};
    QStringList focus, autoDefault;
    for (const QString& name : formKeys) {
        auto* key = room->findChild<QPushButton*>(name);
        QVERIFY2(key, qPrintable(name));
        if (key->focusPolicy() != Qt::NoFocus)
            focus << name;
        if (key->autoDefault())
            autoDefault << name;
    }
    // The names are gathered in the order of formKeys, so whole lists can be compared and a
    // failure shows which key differs.
    QCOMPARE(focus, (QStringList{"btConfContUp", "btConfContDn", "btSourcesGroupHome", "btSourcesAddToConf"}));
    // mid(4) leaves out the four tool bar keys, btConfAdd to btClose, and expects the other seven
    // to be auto-default.
    QCOMPARE(autoDefault, formKeys.mid(4));
    QSignalSpy visibility(room, &ConferenceRoom::visibilityChanged);
    room->show();
    QVERIFY(QTest::qWaitForWindowExposed(room));
    QCOMPARE(visibility.count(), 1);
    QVERIFY(room->property("lastactiontime").toLongLong() > 0);

    // Members whose calls failed: taking them in places no call.
    QList<TerminalChannel*> members = makeChannels(20);
    for (TerminalChannel* c : members)
        c->setLogicState(ZURV::LogicErr);
    ConferenceManager* conferences = ConferenceManager::instance();
    conferences->createConference(5, members.mid(0, 1));
    // The room follows the manager's signals. A conference made outside the room appears in its
    // table as soon as it becomes the active one.
    conferences->setActiveConference(5);
    QCOMPARE(room->tableConfContents->rowCount(), 1);
    QVERIFY(!room->btConfContUp->isEnabled());
    QVERIFY(!room->btConfContDn->isEnabled());
    // The first channel is a member already, so 19 of the 20 join and the table ends with 20 rows,
    // enough for the scroll bar to get a range.
    conferences->setConferenceChannels(5, members, ConferenceManager::AddChannels);
    QCOMPARE(room->tableConfContents->rowCount(), 20);
    QScrollBar* bar = room->tableConfContents->verticalScrollBar();
    QVERIFY(bar->maximum() > bar->minimum());
    QCOMPARE(bar->value(), bar->minimum());
    // At the top only the down key is enabled. One click moves the bar by a single step and
    // enables the up key, and the step back disables it again.
    QVERIFY(!room->btConfContUp->isEnabled());
    QVERIFY(room->btConfContDn->isEnabled());
    room->btConfContDn->click();
    QCOMPARE(bar->value(), bar->minimum() + bar->singleStep());
    QVERIFY(room->btConfContUp->isEnabled());
    room->btConfContUp->click();
    QCOMPARE(bar->value(), bar->minimum());
    QVERIFY(!room->btConfContUp->isEnabled());
    QVERIFY(decoded<P1DeactivateChannel>(flush()).isEmpty());

    room->btClose->click();
    QVERIFY(room->isHidden());
    QCOMPARE(visibility.count(), 2);
    const QList<P1StatisticFix> oa = decoded<P1StatisticFix>(flush());
    // Besides the click record with its flags, window name and key name, closing must not add a
    // second journal entry.
    QCOMPARE(oa.size(), 1);
    QCOMPARE(int(oa.first().flags), 162);
    QCOMPARE(QString::fromUtf8(oa.first().button), QStringLiteral("Конференц-связь"));
    QCOMPARE(QString::fromUtf8(oa.first().called), QStringLiteral("Закрыть окно"));
    // The stamp is zeroed while the room is hidden, so a value above 0 afterwards can only come
    // from the second show.
    room->setProperty("lastactiontime", 0);
    room->show();
    QVERIFY(QTest::qWaitForWindowExposed(room));
    QCOMPARE(visibility.count(), 3);
    QVERIFY(room->property("lastactiontime").toLongLong() > 0);
    tearDownRoom(room);
    // The members are freed after tearDownRoom(), because conference 5 lists them until the reset
    // in there.
    qDeleteAll(members);
}

void TestConference::roomScreenshots()
{
    // Pictures are made only when a target directory is given. QSKIP leaves the test at this
    // point, before a room is set up.
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("ZEDI_SCREENSHOT_DIR is not set");
    QDir().mkpath(dir);
    ConferenceRoom* room = setUpRoom();
    {
        CallHistoryStore store(dialHistoryFilePath, 200);
        store.addRecord(4, QStringLiteral("sip:7000@10.0.0.2"), QStringLiteral("sip:402@10.0.0.4"),
                        QStringLiteral("Метео"), false, false, 0, 0, {}, {});
    }
    room->updateCallHistory();
    sourcePage(room, "Main page")->item(0)->setSelected(true);
    room->btSourcesAddToConf->click();
    room->show();
    QVERIFY(QTest::qWaitForWindowExposed(room));
    QCOMPARE(room->size(), QSize(420, 506));
    QVERIFY(room->grab().save(dir + "/conferenceroom-members.png"));
    room->btConfAdd->click();
    QVERIFY(room->grab().save(dir + "/conferenceroom-groups.png"));
    const QStringList pages = {"Main page", "Номеронабиратель", "История вызовов"};
    // Opens the pages one after another by title. The file number is the position in this list
    // plus 1, so the panel page becomes source1 and the call history source3.
    for (int i = 0; i < pages.size(); ++i) {
        for (int g = 0; g < room->listGroups->count(); ++g)
            if (room->listGroups->item(g)->text() == pages.at(i))
                room->listGroups->itemClicked(room->listGroups->item(g));
        // Lets pending layout and paint events run, so that the picture shows the page just
        // opened.
        QCoreApplication::processEvents();
        QVERIFY(room->grab().save(dir + QStringLiteral("/conferenceroom-source%1.png").arg(i + 1)));
    }
    tearDownRoom(room);
}

// ---- short documentation dialog ----------------------------------------------------------------

void TestConference::injectAndWait(const QByteArray& frame, bool info)
{
    // Both spies exist before the frame is injected, so the signal cannot come too early to be
    // counted. The flag info picks which of the two is waited for. The wait returns to the caller
    // after the signal has been delivered, so slots connected directly have run by then.
    QSignalSpy statusSeen(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionStatus);
    QSignalSpy infoSeen(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionInfo);
    QVERIFY(m_peer->Inject(frame));
    QVERIFY(info ? infoSeen.wait(5000) : statusSeen.wait(5000));
}

// Recording on, a radio reception in the list, the players on the recorders' files (one named in
// Cyrillic), the replay of the reception on the operator's device, and the players' removal.
void TestConference::shortdocRecordAndReplay()
{
    settingsFilePath = m_dir.filePath("config/terminal-gui.conf");
    QFile::remove(settingsFilePath);
    setUpRig(panelForm);
    // Qt calls slots in the order they were connected. The manager is connected before the dialog,
    // so it has taken in a status or info by the time the dialog handles the same one.
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionStatus, m_manager,
            &TerminalChannelManager::P1SessionStatus);
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionInfo, m_manager,
            &TerminalChannelManager::P1SessionInfo);
    m_manager->createRadioChannel(find<ZURVRadioStation>("radio"));
    TerminalChannel* radio = m_manager->channelForRadioStation(find<ZURVRadioStation>("radio"));
    TerminalChannel* headset = device(7, "Headset_#1", 750);
    QVERIFY(headset);
    auto* dialog = new shortDoc(m_manager);
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionStatus, dialog, &shortDoc::P1SessionStatus);
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionInfo, dialog, &shortDoc::P1SessionInfo);
    connect(m_manager, &TerminalChannelManager::shortdocChannelSignallingChanged, dialog,
            &shortDoc::chanManagerShortdocChannelSignallingChanged);
    // Without a recording the list holds one placeholder row, whose text in this role says that
    // documentation is not active.
    QCOMPARE(dialog->lwRecords->count(), 1);
    QCOMPARE(dialog->lwRecords->item(0)->data(Qt::UserRole + 5).toString(), QStringLiteral("ШЕЛВ не активен"));
    flush();

    // Record on: both recorders are activated and come up.
    dialog->btRecord->click();
    const QList<P1ActivateChannel> recorders = decoded<P1ActivateChannel>(flush());
    QCOMPARE(recorders.size(), 2);
    // The answers give the first recorder session 700 and the second 701. 700 is the telephone
    // side and 701 the radio side in the rest of the test.
    injectAndWait(statusFrame(recorders.at(0).head.cid, statusRecord(700, recorders.at(0).channel, CS_UP)), false);
    injectAndWait(statusFrame(recorders.at(1).head.cid, statusRecord(701, recorders.at(1).channel, CS_UP)), false);
    QVERIFY(m_manager->isShortdocRecording());
    QVERIFY(shortdocStartTime > 0);

    // A reception on the radio.
    radio->rxCallStartedMs = shortdocStartTime + 2000;
    emit radio->radioRxCallStarted();
    radio->rxCallEndedMs = shortdocStartTime + 9000;
    emit radio->radioRxCallEnded();
    QCOMPARE(m_manager->shortdocLogger->records.size(), 1);

    // Showing the dialog asks both recorders for their files.
    dialog->show();
    QList<P1ControlChannel> ops = controls(flush(), SP_FILE_OPERATION);
    QCOMPARE(ops.size(), 2);
    QCOMPARE(QSet<quint32>({ops.at(0).session, ops.at(1).session}), QSet<quint32>({700, 701}));
    // A file operation without a name is the question for the current file. The same operation
    // with a name, sent when the dialog is hidden, frees that file.
    QVERIFY(ops.at(0).fileName.isEmpty());
    const QByteArray telFile = QStringLiteral("/var/doc/запись_тел.wav").toUtf8();
    const QByteArray radFile = QByteArrayLiteral("/var/doc/rad.wav");
    int n = 0;
    for (quint32 session : {700u, 701u}) {
        P1InfoChannel info;
        info.session = session;
        info.kind = 9;
        info.fileSize = 20000;
        info.fileName = session == 700 ? telFile : radFile;
        injectAndWait(recordFrame(90 + n++, info), true);
    }
    QCOMPARE(dialog->lwRecords->count(), 1);
    QListWidgetItem* row = dialog->lwRecords->item(0);
    QCOMPARE(row->data(Qt::UserRole + 6).toString(), QStringLiteral("ПРМ"));
    // The row stores offsets from the start of the recording, not clock times. From 2000 to 9000
    // is 7000 ms, shown as "00:07".
    QCOMPARE(row->data(Qt::UserRole + 1).toLongLong(), 2000);
    QCOMPARE(row->data(Qt::UserRole + 2).toLongLong(), 9000);
    QCOMPARE(row->data(Qt::UserRole + 4).toString(), QStringLiteral("00:07"));
    const QList<P1ActivateChannel> playerSa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(playerSa.size(), 2);
    // The file name goes back byte for byte as it came. Decoding and encoding it on the way could
    // change a name with Cyrillic letters, and the server would not find its file.
    QCOMPARE(playerSa.at(0).called, telFile); // the server's own bytes
    QCOMPARE(playerSa.at(1).called, radFile);
    QCOMPARE(dialog->playerChannels().size(), 2);
    injectAndWait(statusFrame(playerSa.at(0).head.cid, statusRecord(800, playerSa.at(0).channel, CS_UP)), false);
    injectAndWait(statusFrame(playerSa.at(1).head.cid, statusRecord(801, playerSa.at(1).channel, CS_UP)), false);
    QVERIFY(dialog->btPlayStart->isEnabled());

    // Choosing the reception plays the radio recording from its start on the headset.
    dialog->lwRecords->setCurrentRow(0);
    emit dialog->lwRecords->itemClicked(row);
    QCOMPARE(dialog->currentPlayerChannel(), dialog->playerChannels().value("shortdoc_player_rad"));
    // Playing starts after a delay, so the peer is polled. Received() only looks at the frames and
    // leaves them there for the flush() below.
    QTRY_VERIFY_WITH_TIMEOUT(!controls(m_peer->Received(), SP_FILE_SEEK).isEmpty(), TestSupport::ScaledMs(3000));
    const QList<QByteArray> played = flush();
    const QList<P1ControlChannel> seek = controls(played, SP_FILE_SEEK);
    QCOMPARE(seek.size(), 1);
    QCOMPARE(seek.first().session, 801u);
    // The seek goes to the reception's own offset, 2000 ms into the radio recording on session
    // 801.
    QCOMPARE(seek.first().filePos, 2000u);
    const QList<P1MuxChannel> mux = decoded<P1MuxChannel>(played);
    QVERIFY(!mux.isEmpty());
    QCOMPARE(mux.last().session, 801u);
    QCOMPARE(mux.last().entries.size(), 1);
    QCOMPARE(mux.last().entries.first().session, 750u);

    // The server reports the player running: the progress runs.
    QSignalSpy started(dialog, &shortDoc::playerStarted);
    // An info of kind 4 with player flag 1 is the server's report that the player runs. The dialog
    // counts as playing from this report on.
    P1InfoChannel running;
    running.session = 801;
    running.kind = 4;
    running.playerFlags = 1;
    injectAndWait(recordFrame(95, running), true);
    QCOMPARE(started.count(), 1);
    QVERIFY(dialog->isPlaying());
    QVERIFY(dialog->btPlayStop->isEnabled());

    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(dialog->grab().save(shots + "/shortdoc-playing.png"));
        dialog->btConfig->setChecked(true);
        QVERIFY(dialog->grab().save(shots + "/shortdoc-parameters.png"));
        dialog->btConfig->setChecked(false);
    }

    // Hiding ends the players and frees their files under their own names.
    dialog->hide();
    const QList<QByteArray> ended = flush();
    QCOMPARE(decoded<P1DeactivateChannel>(ended).size(), 2);
    QList<QByteArray> freed;
    for (const P1ControlChannel& op : controls(ended, SP_FILE_OPERATION))
        freed << op.fileName;
    // The order in which the players end is left open, so the names are sorted. Compared as bytes,
    // the "r" of rad.wav comes before the first UTF-8 byte of a Cyrillic letter.
    std::sort(freed.begin(), freed.end());
    QCOMPARE(freed, QList<QByteArray>({radFile, telFile}));
    QVERIFY(!dialog->isPlaying());
    delete dialog;
    m_manager->shortdocLogger->records.clear();
    shortdocStartTime = 0;
    tearDownRig();
}

// The manager and a dialog wired as the main window does, the recorders up.
shortDoc* TestConference::documentationRig()
{
    // With the settings file removed, the dialog starts in its default mode, say-again of the last
    // conversation. The returned dialog belongs to the caller, who deletes it before the rig goes.
    settingsFilePath = m_dir.filePath("config/terminal-gui.conf");
    QFile::remove(settingsFilePath);
    setUpRig(panelForm);
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionStatus, m_manager,
            &TerminalChannelManager::P1SessionStatus);
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionInfo, m_manager,
            &TerminalChannelManager::P1SessionInfo);
    device(7, "Headset_#1", 750);
    auto* dialog = new shortDoc(m_manager);
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionStatus, dialog, &shortDoc::P1SessionStatus);
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionInfo, dialog, &shortDoc::P1SessionInfo);
    flush();
    // Starts the recorders through the manager directly, where the replay test uses the dialog's
    // record key.
    m_manager->activateShortdocRecorder(1800000);
    const QList<P1ActivateChannel> recorders = decoded<P1ActivateChannel>(flush());
    // QCOMPARE leaves a function with a plain return, which does not fit one that returns a
    // pointer, so a wrong count ends the program instead.
    if (recorders.size() != 2)
        qFatal("two recorders expected");
    injectAndWait(statusFrame(recorders.at(0).head.cid, statusRecord(700, recorders.at(0).channel, CS_UP)), false);
    injectAndWait(statusFrame(recorders.at(1).head.cid, statusRecord(701, recorders.at(1).channel, CS_UP)), false);
    return dialog;
}

// FILE_INFO for both recorders, then both players up.
void TestConference::answerFilesAndPlayers(quint32 sizeMs)
{
    // Call this right after the dialog was shown or say-again was asked for, because the two file
    // questions must be among the waiting frames. It consumes them, and the player activations
    // too.
    QCOMPARE(controls(flush(), SP_FILE_OPERATION).size(), 2);
    for (quint32 session : {700u, 701u}) {
        P1InfoChannel info;
        info.session = session;
        info.kind = 9;
        info.fileSize = sizeMs;
        info.fileName = session == 700 ? QByteArrayLiteral("tel.wav") : QByteArrayLiteral("rad.wav");
        injectAndWait(recordFrame(90 + session, info), true);
    }
    const QList<P1ActivateChannel> players = decoded<P1ActivateChannel>(flush());
    QCOMPARE(players.size(), 2);
    // The telephone player gets session 800 and the radio player 801. The seek and stop checks of
    // the callers rely on these numbers.
    injectAndWait(statusFrame(players.at(0).head.cid, statusRecord(800, players.at(0).channel, CS_UP)), false);
    injectAndWait(statusFrame(players.at(1).head.cid, statusRecord(801, players.at(1).channel, CS_UP)), false);
}

// Say-again of the last conversation with none recorded refuses with signal 4; of the last 30 s
// over recordings of 20 s it plays both from their start.
void TestConference::shortdocSayAgain()
{
    shortDoc* dialog = documentationRig();
    QSignalSpy refused(m_manager, &TerminalChannelManager::acousticSignalRequested);
    dialog->sayAgain();
    // Say-again first needs the files and the players, so it counts as active while those answers
    // are outstanding. The refusal comes only after them.
    QVERIFY(dialog->isSayAgainActive());
    answerFilesAndPlayers(20000);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toInt(), 4);
    QVERIFY(!dialog->isSayAgainActive());
    // Gives work still waiting in the event queue a chance to run, so that a late seek would be
    // caught by the next check.
    QCoreApplication::processEvents();
    QVERIFY(controls(flush(), SP_FILE_SEEK).isEmpty());

    // A positive time selects the last seconds instead of the last conversation.
    dialog->setSayAgainTime(30);
    dialog->sayAgain();
    answerFilesAndPlayers(20000);
    QTRY_VERIFY_WITH_TIMEOUT(!controls(m_peer->Received(), SP_FILE_SEEK).isEmpty(), TestSupport::ScaledMs(3000));
    QCoreApplication::processEvents();
    const QList<QByteArray> frames = flush();
    const QList<P1ControlChannel> seek = controls(frames, SP_FILE_SEEK);
    QCOMPARE(seek.size(), 2);
    // 30 s back from the end of a 20000 ms file would be position -10000, so the start is held at
    // 0 for both players. The progress bar then covers the 20000 ms that exist.
    QCOMPARE(seek.at(0).filePos, 0u);
    QCOMPARE(seek.at(1).filePos, 0u);
    QCOMPARE(dialog->pb->maximum(), 20000);
    QCOMPARE(dialog->playStartPosition(), 0);
    QCOMPARE(decoded<P1MuxChannel>(frames).size(), 2);
    QCOMPARE(refused.count(), 1);
    delete dialog;
    shortdocStartTime = 0;
    tearDownRig();
}

// A row of the other player stops the progress at once and plays the new row 300 ms later from
// its start offset; a row of the same player while it plays stops it and starts the row again
// once the server reports the stop.
void TestConference::shortdocRowChanges()
{
    shortDoc* dialog = documentationRig();
    ShortdocRecord radio;
    radio.key = QStringLiteral("r");
    // The flags choose the player: a reception belongs to the radio recording, and the call, with
    // no flags set, to the telephone one.
    radio.flags = ShortdocRecord::RadioRx;
    radio.startTime = shortdocStartTime + 2000;
    radio.endTime = shortdocStartTime + 9000;
    ShortdocRecord call;
    call.key = QStringLiteral("t");
    call.startTime = shortdocStartTime + 10000;
    call.endTime = shortdocStartTime + 15000;
    m_manager->shortdocLogger->records << radio << call;
    dialog->show();
    answerFilesAndPlayers(20000);
    QCOMPARE(dialog->lwRecords->count(), 2);
    QListWidgetItem* callRow = dialog->lwRecords->item(0); // newest first
    QListWidgetItem* radioRow = dialog->lwRecords->item(1);
    QCOMPARE(callRow->data(Qt::UserRole).toString(), QStringLiteral("t"));
    const auto click = [dialog](QListWidgetItem* row) {
        dialog->lwRecords->setCurrentItem(row);
        emit dialog->lwRecords->itemClicked(row);
    };
    // Takes the waiting frames and returns the seeks as pairs of session and position. Each use
    // therefore shows only what was sent since the previous one, and polling in between goes
    // through Received().
    const auto seeks = [this] {
        QList<QPair<quint32, quint32>> out;
        for (const P1ControlChannel& c : controls(flush(), SP_FILE_SEEK))
            out << qMakePair(c.session, c.filePos);
        return out;
    };
    // Plays the server's side for one player: flag 1 says that it runs, 0 that it stopped.
    const auto report = [this](quint32 session, bool runs, int cid) {
        P1InfoChannel info;
        info.session = session;
        info.kind = 4;
        info.playerFlags = runs ? 1 : 0;
        injectAndWait(recordFrame(cid, info), true);
    };

    click(radioRow);
    QTRY_VERIFY_WITH_TIMEOUT(!controls(m_peer->Received(), SP_FILE_SEEK).isEmpty(), TestSupport::ScaledMs(3000));
    QCoreApplication::processEvents();
    QCOMPARE(seeks(), (QList<QPair<quint32, quint32>>{{801u, 2000u}}));
    report(801, true, 120);
    QVERIFY(dialog->isPlaying());

    // The telephone row: the radio progress stops at once, the telephone player plays later.
    QSignalSpy stopped(dialog, &shortDoc::playerStopped);
    click(callRow);
    // Everything up to the seek has to happen inside the click itself, so no event processing
    // comes before these checks.
    QVERIFY(!dialog->isPlaying());
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(dialog->currentPlayerChannel(), dialog->playerChannels().value("shortdoc_player_tel"));
    QVERIFY(seeks().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!controls(m_peer->Received(), SP_FILE_SEEK).isEmpty(), TestSupport::ScaledMs(3000));
    QCoreApplication::processEvents();
    // The call began 10000 ms after the recording started, and the telephone player, session 800,
    // is sent to that position.
    QCOMPARE(seeks(), (QList<QPair<quint32, quint32>>{{800u, 10000u}}));
    report(800, true, 121);
    QVERIFY(dialog->isPlaying());

    // The same row again: stopped after the delay, started again on the stop report.
    click(callRow);
    QVERIFY(dialog->isPlaying());
    // A fixed wait, since the point is that nothing comes: 600 ms is twice the 300 ms delay, and
    // still no new seek may go out before the stop report.
    QTest::qWait(TestSupport::ScaledMs(600));
    QVERIFY(seeks().isEmpty());
    QVERIFY(dialog->isPlaying()); // until the server says the player stopped
    report(800, false, 122);
    QVERIFY(!dialog->isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!controls(m_peer->Received(), SP_FILE_SEEK).isEmpty(), TestSupport::ScaledMs(3000));
    QCoreApplication::processEvents();
    QCOMPARE(seeks(), (QList<QPair<quint32, quint32>>{{800u, 10000u}}));

    delete dialog;
    m_manager->shortdocLogger->records.clear();
    shortdocStartTime = 0;
    tearDownRig();
}

// A manager that goes while the say-again players are up ends them and frees their files, as
// a reload does.
void TestConference::shortdocPlayersEndWithTheManager()
{
    shortDoc* dialog = documentationRig();
    dialog->setSayAgainTime(30);
    dialog->sayAgain();
    answerFilesAndPlayers(20000);
    QCoreApplication::processEvents();
    flush();
    // The main window deletes its manager before its dialogs.
    delete m_manager;
    // The rig still holds this pointer. Null keeps the later tear-down from deleting the manager a
    // second time.
    m_manager = nullptr;
    // The peer outlives the manager, so the frames sent from the manager's destruction can still
    // be collected. The dialog is still alive here, so its own destructor has not contributed to
    // them.
    const QList<QByteArray> ended = flush();
    delete dialog;
    QList<quint32> sessions;
    for (const P1DeactivateChannel& da : decoded<P1DeactivateChannel>(ended))
        sessions << da.session;
    // The recorders 700 and 701 may be ended in the same step, so the test looks for the two
    // players and does not fix the whole list.
    QVERIFY2(sessions.contains(800u) && sessions.contains(801u),
             qPrintable(QStringLiteral("ended: %1").arg(sessions.size())));
    QList<QByteArray> freed;
    for (const P1ControlChannel& op : controls(ended, SP_FILE_OPERATION))
        freed << op.fileName;
    std::sort(freed.begin(), freed.end());
    QCOMPARE(freed, QList<QByteArray>({QByteArrayLiteral("rad.wav"), QByteArrayLiteral("tel.wav")}));
    shortdocStartTime = 0;
    tearDownRig();
}

// The filter buttons choose the kinds shown; with none left the placeholder row says so.
void TestConference::shortdocListFilters()
{
    // A settings file of its own, because this test switches the filters off and saves them. The
    // other tests keep their filter defaults.
    settingsFilePath = m_dir.filePath("config/filters.conf");
    QFile::remove(settingsFilePath);
    setUpRig(panelForm);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    shortdocStartTime = now - 60000;
    ShortdocRecord rx;
    rx.key = QStringLiteral("r5");
    rx.title = QStringLiteral("R1");
    rx.eventText = QStringLiteral("ПРМ");
    rx.flags = ShortdocRecord::RadioRx;
    rx.startTime = now - 50000;
    rx.endTime = now - 45000;
    ShortdocRecord call;
    call.key = QStringLiteral("tel1");
    call.title = QStringLiteral("sip:Вышка");
    call.flags = ShortdocRecord::Incoming | ShortdocRecord::Indirect;
    call.startTime = now - 30000; // still running
    // The call comes second in the log and first in the dialog, which lists the newest record on
    // top.
    m_manager->shortdocLogger->records << rx << call;
    shortDoc dialog(m_manager);
    dialog.refreshList();
    QCOMPARE(dialog.lwRecords->count(), 2);
    QListWidgetItem* newest = dialog.lwRecords->item(0);
    QCOMPARE(newest->data(Qt::UserRole).toString(), QStringLiteral("tel1"));
    // Offsets count from the start 60 s ago. The call began 30 s ago and so stands at 30000. It
    // has no end yet, so its end is the present moment, at least 60000.
    QCOMPARE(newest->data(Qt::UserRole + 1).toLongLong(), 30000);
    QVERIFY(newest->data(Qt::UserRole + 2).toLongLong() >= 60000); // open: up to now
    QCOMPARE(newest->data(Qt::UserRole + 7).toString(), QStringLiteral("shortdoc_player_tel"));
    QCOMPARE(dialog.lwRecords->item(1)->data(Qt::UserRole + 7).toString(), QStringLiteral("shortdoc_player_rad"));
    // The two keys follow the current row: nothing above the top row, and nothing below the last
    // one.
    QVERIFY(!dialog.btHistoryUp->isEnabled());
    QVERIFY(dialog.btHistoryDn->isEnabled());
    dialog.lwRecords->setCurrentRow(1);
    QVERIFY(dialog.btHistoryUp->isEnabled());
    QVERIFY(!dialog.btHistoryDn->isEnabled());

    // This button covers the running call, which is incoming and indirect. The radio reception
    // belongs to another filter and stays in the list.
    dialog.findChild<QPushButton*>("btFilterII")->setChecked(false);
    QCOMPARE(dialog.lwRecords->count(), 1);
    QCOMPARE(dialog.lwRecords->item(0)->data(Qt::UserRole).toString(), QStringLiteral("r5"));
    for (QPushButton* b : dialog.pFilter->findChildren<QPushButton*>())
        b->setChecked(false);
    QCOMPARE(dialog.lwRecords->count(), 1);
    QCOMPARE(dialog.lwRecords->item(0)->data(Qt::UserRole).toString(), QStringLiteral("-"));
    QCOMPARE(dialog.lwRecords->item(0)->data(Qt::UserRole + 5).toString(), QStringLiteral("Переговоры не зарегистрированы"));
    // The placeholder can be neither selected nor clicked, so it cannot start a replay.
    QCOMPARE(dialog.lwRecords->item(0)->flags(), Qt::NoItemFlags);
    dialog.saveSettings();
    // A fresh QSettings reads the file back, so the value comes from what was saved and not from
    // the dialog.
    QCOMPARE(QSettings(settingsFilePath, QSettings::IniFormat).value("shortDoc/btFilterRI").toBool(), false);
    m_manager->shortdocLogger->records.clear();
    shortdocStartTime = 0;
    tearDownRig();
}

void TestConference::shortdocRecordRefusedWithLongDoc()
{
    settingsFilePath = m_dir.filePath("config/terminal-gui.conf");
    setUpRig(panelForm);
    // A LongDoc value other than 0 blocks manual recording: the key gives the refusal signal 4,
    // and no recorder is activated.
    generalSettings.LongDoc = 300000;
    shortDoc dialog(m_manager);
    QSignalSpy signal(m_manager, &TerminalChannelManager::acousticSignalRequested);
    dialog.btRecord->click();
    QCOMPARE(signal.count(), 1);
    QCOMPARE(signal.first().first().toInt(), 4);
    QVERIFY(decoded<P1ActivateChannel>(flush()).isEmpty());
    generalSettings.LongDoc = 0;
    tearDownRig();
}

void TestConference::shortdocSayAgainTime_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("lastSeconds");
    QTest::addColumn<int>("value");
    // The sign of the stored number is the mode and its size the time. Above 0 means the last
    // seconds, below 0 the last conversation with the seconds remembered. The size is held between
    // 10 and 180, so 5 becomes 10 and 500 becomes 180.
    QTest::newRow("5 becomes 10") << QVariant(5) << "10" << true << 10;
    QTest::newRow("500 becomes 180") << QVariant(500) << "180" << true << 180;
    QTest::newRow("-45 last conversation") << QVariant(-45) << "45" << false << -45;
    QTest::newRow("0 becomes 10") << QVariant(0) << "10" << true << 10;
    // An invalid QVariant means that the key is not written to the file at all. The default is
    // then -30: last conversation, with 30 shown.
    QTest::newRow("missing") << QVariant() << "30" << false << -30;
}

void TestConference::shortdocSayAgainTime()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QFETCH(bool, lastSeconds);
    QFETCH(int, value);
    settingsFilePath = m_dir.filePath("config/sayagain.conf");
    QFile::remove(settingsFilePath);
    {
        // QSettings writes its changes at the latest when it is destroyed. The block ends before
        // the file time is read, so the time belongs to the finished file.
        QSettings file(settingsFilePath, QSettings::IniFormat);
        if (stored.isValid())
            file.setValue("shortDoc/SayAgainTime", stored);
        // Written in every row, so that the file exists even when no say-again time is stored. It
        // also shows below that a stored filter state is read.
        file.setValue("shortDoc/btFilterRO", false);
    }
    const QDateTime written = QFileInfo(settingsFilePath).lastModified();
    shortDoc dialog(nullptr);
    QCOMPARE(dialog.sayAgainSeconds(), value);
    QCOMPARE(dialog.lSayagainTimeVal->text(), shown);
    QCOMPARE(dialog.btSayagainTime->isChecked(), lastSeconds);
    QCOMPARE(dialog.btSayagainEvent->isChecked(), !lastSeconds);
    QCOMPARE(dialog.pSayagainTime->isEnabled(), lastSeconds);
    QVERIFY(!dialog.findChild<QPushButton*>("btFilterRO")->isChecked());
    // Reading does not write the file.
    QCOMPARE(QFileInfo(settingsFilePath).lastModified(), written);
    // A value corrected on reading stays in memory: the file still holds 5 while the dialog works
    // with 10.
    QCOMPARE(QSettings(settingsFilePath, QSettings::IniFormat).value("shortDoc/SayAgainTime"), stored);

    // The steps stop at the ends; switching modes keeps the magnitude.
    if (lastSeconds) {
        // Twenty steps are enough to get from 10 to 180, and the surplus clicks must not go beyond
        // it. The same holds on the way down to 10.
        for (int i = 0; i < 20; ++i)
            dialog.btSayagainTimeChangeAdd->click();
        QCOMPARE(dialog.sayAgainSeconds(), 180);
        for (int i = 0; i < 20; ++i)
            dialog.btSayagainTimeChangeDel->click();
        QCOMPARE(dialog.sayAgainSeconds(), 10);
        dialog.btSayagainEvent->click();
        // Switching to the last conversation only turns the sign, 10 to -10, and switching back
        // restores 10.
        QCOMPARE(dialog.sayAgainSeconds(), -10);
        QVERIFY(!dialog.pSayagainTime->isEnabled());
        dialog.btSayagainTime->click();
        QCOMPARE(dialog.sayAgainSeconds(), 10);
        // Unlike reading, changes made with the keys do reach the file, without a call to
        // saveSettings().
        QCOMPARE(QSettings(settingsFilePath, QSettings::IniFormat).value("shortDoc/SayAgainTime").toInt(), 10);
    }
}

// Input is in milliseconds. 750000 is 750 s, or 12 minutes 30 seconds. 3723000 is 3600 + 120 + 3
// seconds and shows an hour without a leading zero, a part that shorter times leave out.
void TestConference::shortdocDurationText()
{
    QCOMPARE(shortDoc::formatDurationText(7000), QStringLiteral("00:07"));
    QCOMPARE(shortDoc::formatDurationText(750000), QStringLiteral("12:30"));
    QCOMPARE(shortDoc::formatDurationText(3723000), QStringLiteral("1:02:03"));
}

ZEDI_TEST_OWN_MAIN(tst_conference)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tst_conference"));
    int result = 0;
    {
        // The block destroys the test object before the phone book entries are freed, while the
        // application object is still alive.
        TestConference t;
        result = QTest::qExec(&t, argc, argv);
    }
    // The phone book lists live as long as the program; empty them for the leak check.
    qDeleteAll(Dialer::phonebookItems);
    // qDeleteAll frees the entries but leaves their pointers in the list, so the list is emptied
    // right after.
    Dialer::phonebookItems.clear();
    qDeleteAll(Dialer::phonebookGroupItems);
    Dialer::phonebookGroupItems.clear();
    // qExec returns 0 when no test failed, and this becomes the exit code of the program.
    return result;
}

#include "tst_conference.moc"
