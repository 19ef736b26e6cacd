// The telephone dialogs: the call history file, the dialer's address rules and calls through
// the scripted P1 peer on a real socket, the DTMF pad, the PTT panel, the intercept list and
// the on-screen keyboard. Screenshots of the dialer's pages go to the build folder for review.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeWidget>
#include "testsupport/testmain.h"

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/outergateways.h"
#include "core/resourcedirectory.h"
#include "core/terminalshared.h"
#include "dialer/callhistorystore.h"
#include "dialer/dialer.h"
#include "dialer/dialerdtmf.h"
#include "dialer/interceptlist.h"
#include "dialer/pttpanel.h"
#include "dialer/screenkeyboard.h"
#include "managertestbase.h"
#include "manager/terminalchannelmanager.h"
#include "protocols/p1/p1protocol.h"
#include "zurvbutton.h"

using namespace P1Protocol;

namespace {

// Form for the rig that init() builds before each test. The PTT panel tests look its buttons up by
// the names "radio1" and "radio2", and the object name equals the buttonID, so a rename has to
// change both. The customwidgets entry declares ZURVButton as a class derived from QPushButton.
const char* const dialerForm = R"(<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="ZURVButton" name="radio1">
   <property name="buttonID"><string>radio1</string></property>
   <property name="text"><string>R1</string></property>
  </widget>
  <widget class="ZURVButton" name="radio2">
   <property name="buttonID"><string>radio2</string></property>
   <property name="text"><string>R2</string></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>ZURVButton</class><extends>QPushButton</extends><header>zurvbutton.h</header></customwidget>
 </customwidgets>
</ui>)";

// Writes one history record straight into the INI file as group n, without going through
// CallHistoryStore. That lets a test build files the store itself would not produce, such as a
// group that lacks a key.
void writeGroup(QSettings& file, int n, const QVariantMap& keys)
{
    file.beginGroup(QString::number(n));
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        file.setValue(it.key(), it.value());
    file.endGroup();
}

// Lists the display names in the store's own order, so one comparison checks which records are
// there and how they are sorted.
QStringList displays(const CallHistoryStore& store)
{
    QStringList list;
    for (const CallHistoryRecord& r : store.records)
        list << r.display;
    return list;
}

} // namespace

// Common shape of the call tests: act on a dialog, collect with flush() the frames sent to the
// peer since the previous flush, pick one kind with decoded<T>() or controls(), then answer with
// inject(). A flush() whose result is not used discards frames from the setup steps, so that later
// counts cover just the step under test. A new setup step therefore belongs before such a flush.
class TestDialer : public ManagerTestBase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void historyBadGroupKeepsLaterRecords();
    void historyLimitAndMerge();
    void historyAddressTreatment_data();
    void historyAddressTreatment();
    void historyFilterAndRedial();

    void dialStringRules_data();
    void dialStringRules();
    void gatewayMenuOrderAndUnavailable();
    void shortNumberResolution();
    void phonebookRecordsAndFilter();
    void pagesAndEmbeddedSettings();
    void formKeysAndLayouts();

    void dialCallDtmfAndHistory();
    void dialKeyByCallState_data();
    void dialKeyByCallState();
    void addToConferenceMode();
    void codeEntry();
    void clearingIsNoKeyPress();
    void queueAndBinding();
    void simplexHoldToCall();
    void dtmfPad();
    void pttPanelHoldSurvivesRebuild();
    void pttPanelLimitAndSwitches();
    void interceptFromQueinText();
    void screenKeyboardKeys();
    void screenshots();

private:
    void inject(const QByteArray& frame);
    QPushButton* key(QWidget* dialog, const char* name);
    QString historyFile() const { return m_dir.filePath("config/dialhistory.conf"); }
};

void TestDialer::initTestCase()
{
    setUpConfigDirectory();
}

void TestDialer::cleanupTestCase()
{
    // The phone book lists live as long as the program; empty them for the leak check.
    qDeleteAll(Dialer::phonebookItems);
    // qDeleteAll destroys the items but leaves their pointers in the list, so the clear has to
    // follow at once. The lists are static members of Dialer and would otherwise hold dangling
    // pointers.
    Dialer::phonebookItems.clear();
    qDeleteAll(Dialer::phonebookGroupItems);
    Dialer::phonebookGroupItems.clear();
}

// The paths are set and the old files removed before the rig is built, so each test starts without
// stored pages, filters, gateway choice or call history from the one before.
void TestDialer::init()
{
    settingsFilePath = m_dir.filePath("config/terminal-gui.conf");
    dialHistoryFilePath = historyFile();
    QFile::remove(settingsFilePath);
    QFile::remove(dialHistoryFilePath);
    outerGateways.clear();
    setUpRig(dialerForm);
    // Carries session status frames from the protocol object to the manager. The tests that call
    // inject() rely on this path to bring a channel into session.
    connect(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionStatus, m_manager,
            &TerminalChannelManager::P1SessionStatus);
    // Caller number the dialer falls back to when no gateway supplies one. The "7000" rows of
    // dialStringRules_data() depend on this value.
    generalSettings.DefaultAON = QStringLiteral("7000");
}

// The directory is a global that only shortNumberResolution() creates; for the other tests the
// delete meets a null pointer and does nothing. Resetting it to null matters, because the next
// cleanup() would otherwise delete the same object a second time.
void TestDialer::cleanup()
{
    tearDownRig();
    outerGateways.clear();
    delete resourceDirectory;
    resourceDirectory = nullptr;
}

// Sends a frame from the scripted peer and runs the event loop until the terminal has reported it,
// for at most five seconds. The spy is created before the frame goes out so that it cannot miss
// the signal. A failing QVERIFY here leaves only this helper, not the calling test, so callers go
// on to check the channel state themselves.
void TestDialer::inject(const QByteArray& frame)
{
    QSignalSpy seen(m_p1, &TerminalP1Namespace::TerminalP1Processor::p1SessionStatus);
    QVERIFY(m_peer->Inject(frame));
    QVERIFY(seen.wait(5000));
}

// Finds a key at any depth below the dialog. An unknown name aborts the whole run with qFatal, so
// callers use the result without a null check; QVERIFY is no option here because it returns
// without a value.
QPushButton* TestDialer::key(QWidget* dialog, const char* name)
{
    auto* b = dialog->findChild<QPushButton*>(QLatin1String(name));
    if (!b)
        qFatal("no key %s", name);
    return b;
}

// A group without "time" in the middle: every later record survives loading and the next save.
void TestDialer::historyBadGroupKeepsLaterRecords()
{
    {
        // The inner scope matters: the QSettings destructor writes the pending groups to disk, and
        // the store created after the brace reads them from there.
        QSettings file(historyFile(), QSettings::IniFormat);
        const QDateTime t = QDateTime::currentDateTime();
        writeGroup(file, 0, {{"time", t}, {"status", 4}, {"called", "sip:1@h"}, {"display", "first"}});
        writeGroup(file, 1, {{"status", 4}, {"called", "sip:bad@h"}});
        // This group has neither "i" nor "display". It must load as an indirect call, with the
        // called address "sip:3@h" standing in for the display name.
        writeGroup(file, 2, {{"time", t.addSecs(-60)}, {"status", 3}, {"called", "sip:3@h"}});
        writeGroup(file, 3, {{"time", t.addSecs(-120)}, {"status", 1}, {"i", 0}, {"display", "last"}});
    }
    CallHistoryStore store(historyFile(), 200);
    QCOMPARE(displays(store), QStringList({"first", "sip:3@h", "last"}));
    QCOMPARE(store.records.at(1).indirect, 1u); // no "i": indirect
    QCOMPARE(store.records.at(2).indirect, 0u);
    // Adding a record also saves the file, with the newest record first. The second store then
    // reads the file afresh, which shows that the records after the incomplete group were written
    // and not merely kept in memory.
    store.addRecord(5, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("new"), false, false, 1, 0, {}, {});
    CallHistoryStore reread(historyFile(), 200);
    QCOMPARE(displays(reread), QStringList({"new", "first", "sip:3@h", "last"}));
    // Four records remain, so the save numbers them 0 to 3. A group 4 would mean that the
    // incomplete group was still being counted.
    QVERIFY(!QSettings(historyFile(), QSettings::IniFormat).childGroups().contains(QStringLiteral("4")));
}

void TestDialer::historyLimitAndMerge()
{
    {
        QSettings file(historyFile(), QSettings::IniFormat);
        for (int n = 0; n < 250; ++n)
            writeGroup(file, n, {{"time", QDateTime::currentDateTime()}, {"status", 4}, {"display", QString::number(n)}});
    }
    CallHistoryStore store(historyFile(), 200);
    QCOMPARE(store.records.size(), 250); // no trimming on load
    QVERIFY(store.addRecord(4, "c", "d", "x", false, false, 1, 0, {}, {}));
    QCOMPARE(store.records.size(), 200);
    // The new record goes in front of the 250 loaded ones, and the 251 are cut to 200: "x"
    // followed by "0" to "198". The oldest ones drop out at the end.
    QCOMPARE(store.records.last().display, QStringLiteral("198"));
    const QStringList groups = QSettings(historyFile(), QSettings::IniFormat).childGroups();
    QCOMPARE(groups.size(), 200);
    // The file must shrink as well: groups 200 to 249 existed before the save and have to be gone,
    // or they would come back on the next load.
    QVERIFY(groups.contains("199") && !groups.contains("200"));

    // Incoming repeats within 500 ms merge; outgoing repeats never do. The calls' times are
    // given: a busy machine may take longer than the window between two calls of the test.
    store.clear();
    const QDateTime start = QDateTime::currentDateTime();
    // addRecord() returns true for a new entry and false for one merged into an existing entry.
    // The repeat at +400 ms merges. The one at +1000 ms is 1000 ms after the first call and 600 ms
    // after the merged one, so it is new whichever of the two the window is measured from.
    QVERIFY(store.addRecord(3, "sip:1@h", "sip:2@h", "A", true, true, 1, 0, {}, {}, start));
    QVERIFY(!store.addRecord(3, "sip:1@h", "sip:2@h", "A", true, true, 1, 0, {}, {}, start.addMSecs(400)));
    QCOMPARE(store.records.size(), 1);
    QVERIFY(store.addRecord(3, "sip:1@h", "sip:2@h", "A", true, true, 1, 0, {}, {}, start.addMSecs(1000)));
    // These two calls give no time and follow each other directly, yet both must count because
    // they are outgoing. Two entries for A and two for B make the four expected below.
    QVERIFY(store.addRecord(4, "sip:1@h", "sip:2@h", "B", false, false, 1, 0, {}, {}));
    QVERIFY(store.addRecord(4, "sip:1@h", "sip:2@h", "B", false, false, 1, 0, {}, {}));
    QCOMPARE(store.records.size(), 4);

    // Newest per display: A (newest), B, A (oldest) gives A, B.
    store.records = {};
    for (const char* d : {"A", "B", "A"}) {
        CallHistoryRecord r;
        r.display = QLatin1String(d);
        // The caller field serves as a marker here. It takes the list size before the append, so
        // the three records carry "0", "1" and "2", and the surviving A can be told from the
        // removed one.
        r.caller = QString::number(store.records.size());
        store.records << r;
    }
    store.keepLatestPerDisplay();
    QCOMPARE(displays(store), QStringList({"A", "B"}));
    QCOMPARE(store.records.first().caller, QStringLiteral("0"));
}

// storedCaller is the expectation for the called address too, since the test passes the same
// address as caller and called.
void TestDialer::historyAddressTreatment_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("storedCaller");
    QTest::addColumn<QString>("storedDisplay");
    QTest::newRow("default port cut") << "sip:1@h:5060" << "N" << "sip:1@h" << "N";
    QTest::newRow("other port kept") << "sip:1@h:5061" << "N" << "sip:1@h:5061" << "N";
    // Guards against cutting by the digits alone: ":15060" ends in 5060 but is another port, so
    // the colon has to be part of the match.
    QTest::newRow("five digits kept") << "sip:1@h:15060" << "N" << "sip:1@h:15060" << "N";
    // An empty display is filled from the caller as it was passed in, before the port is cut.
    // "SIP:1@h:5060" therefore shows as "1@h:5060", without the scheme but with the port, while
    // the stored address loses the port. The scheme is recognised in capitals too.
    QTest::newRow("display from caller") << "SIP:1@h:5060" << "" << "SIP:1@h" << "1@h:5060";
}

void TestDialer::historyAddressTreatment()
{
    QFETCH(QString, caller);
    QFETCH(QString, display);
    CallHistoryStore store(historyFile(), 200);
    store.addRecord(4, caller, caller, display, false, false, 1, 0, {}, {});
    QTEST(store.records.first().caller, "storedCaller");
    QTEST(store.records.first().called, "storedCaller");
    QTEST(store.records.first().display, "storedDisplay");
}

// Checks that the list follows the filter buttons at once. Their names read flt_, then 0 for
// direct or 1 for indirect calls, then a status code; switching a button off hides the matching
// entries but leaves the history itself alone.
void TestDialer::historyFilterAndRedial()
{
    Dialer dialer(m_manager);
    auto* list = dialer.findChild<QListWidget*>(QStringLiteral("listHistory"));
    QCOMPARE(dialer.findChild<QWidget*>(QStringLiteral("pFilter"))->findChildren<QPushButton*>().size(), 12);
    // The first argument is the call's status code and the fifth is the indirect flag, 0 for a
    // direct call. The two "missed" entries differ in that flag, so flt_0_3 must hide one of them
    // and leave the other.
    dialer.addHistoryItem(3, "sip:a@h", "sip:me@h", "direct missed", 0, 0, {}, {});
    dialer.addHistoryItem(3, "sip:b@h", "sip:me@h", "indirect missed", 1, 0, {}, {});
    dialer.addHistoryItem(9, "sip:c@h", "sip:me@h", "direct nine", 0, 0, {}, {});
    QCOMPARE(list->count(), 3);
    key(&dialer, "flt_0_3")->setChecked(false);
    QCOMPARE(list->count(), 2);
    // The list is newest first. With "direct missed" hidden, row 0 is "direct nine" and row 1 is
    // "indirect missed". The display name is kept under Qt::UserRole + 2.
    QCOMPARE(list->item(1)->data(Qt::UserRole + 2).toString(), QStringLiteral("indirect missed"));
    key(&dialer, "flt_0_2")->setChecked(false); // code 9 goes with the rejected incoming button
    QCOMPARE(list->count(), 1);
    // With no matching call in the history the result is a record with status 0, so a caller has
    // to check the status before redialling from it.
    QCOMPARE(dialer.history()->lastIndirectOutgoing().status, 0u); // only incoming calls

    for (QPushButton* b : dialer.findChild<QWidget*>(QStringLiteral("pFilter"))->findChildren<QPushButton*>())
        b->setChecked(false);
    // All twelve filters are off at this point. Status 0 belongs to none of them, so nothing can
    // hide such an entry.
    dialer.addHistoryItem(0, "sip:x@h", "sip:y@h", "unknown", 1, 0, {}, {});
    QCOMPARE(list->count(), 1); // status 0 always listed
    QCOMPARE(list->item(0)->data(Qt::UserRole + 2).toString(), QStringLiteral("unknown"));
}

// A gateway id of -1 means that none is chosen. A gateway picked by code takes precedence over the
// menu's, as the row with gateways 1 and 3 shows: both the prefix "8" and the caller "3333" come
// from gateway 3. A full "sip:" address skips the prefix but still uses the gateway's caller
// number.
void TestDialer::dialStringRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("menuGateway");
    QTest::addColumn<int>("codeGateway");
    QTest::addColumn<QString>("dial");
    QTest::addColumn<QString>("caller");
    QTest::newRow("sip typed, gateway ignored") << "sip:5@h" << 1 << -1 << "sip:5@h" << "5551234";
    QTest::newRow("menu gateway prefix") << "123" << 1 << -1 << "9123" << "5551234";
    QTest::newRow("no gateway: number itself") << "123" << -1 << -1 << "123" << "7000";
    QTest::newRow("template without placeholder") << "123" << 2 << -1 << "0800" << "7000";
    QTest::newRow("code gateway, empty number") << "" << 1 << 3 << "8" << "3333";
    // An id missing from the table gives an empty dial string and not the bare number, so a call
    // meant for a gateway cannot go out without one.
    QTest::newRow("unknown gateway id") << "123" << 42 << -1 << "" << "7000";
}

void TestDialer::dialStringRules()
{
    QFETCH(QString, typed);
    QFETCH(int, menuGateway);
    QFETCH(int, codeGateway);
    // Entries are separated by commas and their fields by bars: id, name, number template, caller
    // number, then the code that codeEntry() types to select the gateway. Gateway 2 has no caller
    // number, so callerId() falls back to DefaultAON. Its template lacks %num%, so "0800" is
    // dialled whatever was typed.
    parseOuterGateways(outerGateways, QStringLiteral("1|ГТС|9%num%|5551234|123|1,2|Free|0800||124|0,3|Long|8%num%|3333|125|0"));
    Dialer dialer(m_manager);
    // The id is set directly on the button, so these rows test the dialling rules without the menu
    // that updateGatewayMenu() builds.
    dialer.findChild<QPushButton*>(QStringLiteral("btGw"))->setProperty("gwid", menuGateway);
    dialer.setCodeGateway(codeGateway);
    dialer.findChild<QLineEdit*>(QStringLiteral("edDialed"))->setText(typed);
    QTEST(dialer.dialString(), "dial");
    QTEST(dialer.callerId(), "caller");
    // With true as argument, dialString() returns what is in the field, without the "sip:" scheme
    // and without any gateway's prefix. The result is "77" in every row, whichever gateway is set.
    dialer.findChild<QLineEdit*>(QStringLiteral("edDialed"))->setText(QStringLiteral("sip:77"));
    QCOMPARE(dialer.dialString(true), QStringLiteral("77"));
}

void TestDialer::gatewayMenuOrderAndUnavailable()
{
    // The ids and names are chosen so that sorting by id, or by character code where capitals come
    // first, would put Beta in front. Only a locale-aware order makes alpha, id 2, the first
    // entry.
    parseOuterGateways(outerGateways, QStringLiteral("1|Beta|1%num%|1|101|1,2|alpha|2%num%|2|102|1"));
    {
        QSettings s(settingsFilePath, QSettings::IniFormat);
        // The stored id 7 matches neither gateway. updateGatewayMenu() then takes the first entry
        // of the menu and writes its id back to the settings.
        s.setValue(QStringLiteral("Dialer/DialerGwId"), 7); // no longer in the table
    }
    Dialer dialer(m_manager);
    auto* gw = dialer.findChild<QPushButton*>(QStringLiteral("btGw"));
    dialer.updateGatewayMenu(0);
    QCOMPARE(gw->property("gwid").toInt(), 2); // locale order: alpha before Beta
    QCOMPARE(gw->text(), QStringLiteral("alpha"));
    QVERIFY(gw->isEnabled() == false || gw->menu()); // enabling follows the bound channel
    QCOMPARE(gw->menu()->actions().size(), 2);
    QCOMPARE(QSettings(settingsFilePath, QSettings::IniFormat).value("Dialer/DialerGwId").toInt(), 2);

    // A gateway that becomes unavailable is not replaced by another one, since that would change
    // the route without the user noticing. The gateway button and the dial button show the status
    // and the menu entry is disabled.
    outerGateways[2].status = 7;
    dialer.updateGatewayMenu(0);
    QCOMPARE(gw->property("gwid").toInt(), 2); // stays chosen, only marked
    QCOMPARE(gw->property("addressstatus").toInt(), 1);
    QVERIFY(!gw->menu()->actions().first()->isEnabled());
    QCOMPARE(dialer.dialButton()->addressStatus(), 1);

    // With one gateway left there is nothing to choose, so the button loses its menu and is
    // disabled.
    outerGateways.remove(1);
    dialer.updateGatewayMenu(0);
    QVERIFY(!gw->menu());
    QVERIFY(!gw->isEnabled());
}

// Typing a complete short number replaces the digits in the field with the resource's name, while
// the address to dial is kept in the field's "dial" property.
void TestDialer::shortNumberResolution()
{
    resourceDirectory = new ResourceDirectory;
    // name|hostid|hostip|type|desc|sipname|shortnum|id
    QCOMPARE(resourceDirectory->load(QStringLiteral("Board one|1|10.0.0.9|3|1:2||45|1,Plain|1|10.0.0.9|1|x||46|2")), 2);
    Dialer dialer(m_manager);
    auto* field = dialer.findChild<QLineEdit*>(QStringLiteral("edDialed"));
    key(&dialer, "bt4")->click();
    key(&dialer, "bt5")->click();
    QCOMPARE(field->text(), QStringLiteral("Board one"));
    // The first record has no SIP name, so its address is built from type 3 and the description
    // "1:2", which becomes BOARD-1-2 at the host's address.
    QCOMPARE(field->property("dial").toString(), QStringLiteral("sip:BOARD-1-2@10.0.0.9"));
    QVERIFY(dialer.canDial());
    // The field shows "Board one" at this moment, yet the next digit must extend the typed 45 and
    // not the name. This works only if the typed digits are remembered apart from the text shown.
    key(&dialer, "bt6")->click(); // continues from the short number
    QCOMPARE(field->text(), QStringLiteral("456"));
    // Two back-spaces take 456 back to 4, and the 6 then makes 46, the short number of the second
    // record.
    key(&dialer, "btBkSp")->click();
    key(&dialer, "btBkSp")->click();
    key(&dialer, "bt6")->click();
    QCOMPARE(field->property("dial").toString(), QStringLiteral("sip:10.0.0.9")); // no SIP name, no at sign
}

void TestDialer::phonebookRecordsAndFilter()
{
    Dialer dialer(m_manager);
    // The dialer exists before the two static loads, so the checks below also show that loading
    // fills the lists of a dialer that is already open.
    Dialer::fillPhonebookGroups(QStringLiteral("5|Tower|x,6|1st|y,bad|z|w"));
    // The fields are group, a number, name and address. Two of the five records are dropped:
    // "Bad", whose second field is not a number, and "short", which has too few fields. One
    // malformed record must not cost the ones after it.
    Dialer::loadPhonebook(QStringLiteral("1|alpha|sip:1@h,5|2|Bravo|sip:2@h,5|y|Bad|sip:3@h,short|2,6|4|Alpine|sip:4@h"));
    auto* list = dialer.findChild<QListWidget*>(QStringLiteral("listPhonebook"));
    auto* groups = dialer.findChild<QListWidget*>(QStringLiteral("listGroups"));
    QCOMPARE(Dialer::phonebookItems.size(), 3);
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    QCOMPARE(names, QStringList({"Alpine", "Bravo", "alpha"})); // capitals first
    QCOMPARE(groups->item(0)->text(), QStringLiteral("1st"));    // digit before "< ВСЕ >"
    QCOMPARE(Dialer::phonebookItems.first()->data(Qt::UserRole + 1).toInt(), 6);

    // The keyboard sends pattern pieces that are joined: "a" and "(l|x)" form a(l|x), which
    // matches Alpine and alpha but not Bravo, where v follows the a. The search field shows just
    // the first letter of a pair, hence "al".
    dialer.on_kbdLetterButtonClicked(QStringLiteral("a"));
    dialer.on_kbdLetterButtonClicked(QStringLiteral("(l|x)"));
    QCOMPARE(list->count(), 2); // "Alpine" and "alpha", any letter case
    QCOMPARE(dialer.findChild<QLineEdit*>(QStringLiteral("edPbSearchFilter"))->text(), QStringLiteral("al"));
    // One press removes one key's worth of the pattern, so two presses empty the filter although
    // "(l|x)" is five characters long. Cutting single characters would leave a broken pattern.
    key(&dialer, "btPbSearchDel")->click();
    key(&dialer, "btPbSearchDel")->click();
    QCOMPARE(list->count(), 3);
    // The group is found by its text because its row depends on the sort order. Group 5 holds only
    // Bravo once the record "Bad" has been dropped.
    for (int i = 0; i < groups->count(); ++i)
        if (groups->item(i)->text() == QLatin1String("Tower"))
            dialer.listGroupsItemClicked(groups->item(i));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Bravo"));

    // The group key and the close key report their clicks like every other key.
    dialer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialer));
    key(&dialer, "btOpenPhonebook")->click();
    flush();
    // The journal checks use real mouse clicks. The group key's entry carries the name of the
    // group chosen above, not a caption of the key.
    QTest::mouseClick(key(&dialer, "btPbGroups"), Qt::LeftButton);
    QTRY_VERIFY(groups->isVisible());
    QList<P1StatisticFix> oa = decoded<P1StatisticFix>(flush());
    QCOMPARE(oa.size(), 1);
    QCOMPARE(int(oa.at(0).flags), 162);
    QCOMPARE(QString::fromUtf8(oa.at(0).button), QStringLiteral("Tower"));
    QTest::mouseClick(key(&dialer, "btClose"), Qt::LeftButton);
    QVERIFY(dialer.isHidden());
    oa = decoded<P1StatisticFix>(flush());
    QCOMPARE(oa.size(), 2);
    // Two entries appear on closing, and the second is the close key's own. Its called field must
    // be empty, since closing the window concerns no number.
    QCOMPARE(QString::fromUtf8(oa.at(1).button), QStringLiteral("Закрыть окно"));
    QCOMPARE(QString::fromUtf8(oa.at(1).called), QString());
    // The phone book is shared by all dialers and outlives this one, so it is emptied here for the
    // tests that follow.
    Dialer::loadPhonebook(QString());
    Dialer::fillPhonebookGroups(QString());
}

void TestDialer::pagesAndEmbeddedSettings()
{
    {
        Dialer dialer(m_manager);
        // QTRY is needed because the page is not necessarily set when the constructor returns: the
        // page keys' toggles are posted and take effect in the event loop.
        QTRY_COMPARE(dialer.currentPage(), int(Dialer::PageQueue)); // no stored page: the queue
        key(&dialer, "btOpenPhonebook")->click();
        QCOMPARE(dialer.currentPage(), int(Dialer::PagePhonebook));
        QVERIFY(!key(&dialer, "btOpenQueue")->isChecked());
        key(&dialer, "flt_1_4")->setChecked(false);
    }
    // Read after the first dialer is gone, so the values must have reached the settings file by
    // then. The next dialer has to start from them.
    QSettings s(settingsFilePath, QSettings::IniFormat);
    QCOMPARE(s.value("Dialer/DialerPage").toInt(), int(Dialer::PagePhonebook));
    QCOMPARE(s.value("Dialer/flt_1_4").toBool(), false);
    {
        Dialer dialer(m_manager);
        QTRY_COMPARE(dialer.currentPage(), int(Dialer::PagePhonebook));
        QVERIFY(!key(&dialer, "flt_1_4")->isChecked());
        // An embedded dialer exists beside a normal one here. It keeps its settings in the group
        // "Dialer_emb", so the filter switched off in "Dialer" stays on in it, and it starts on
        // the dialling page whatever page was stored.
        Dialer embedded(m_manager);
        embedded.setEmbedded(true);
        QCOMPARE(embedded.currentPage(), int(Dialer::PageDialer));
        QVERIFY(key(&embedded, "flt_1_4")->isChecked()); // its own group
        key(&embedded, "btOpenHistory")->click();           // page keys do nothing embedded
        QCOMPARE(embedded.currentPage(), int(Dialer::PageDialer));
    }
    // The settings object was opened before the embedded dialer wrote its group, so it is
    // synchronised before its groups are read.
    s.sync();
    QVERIFY(s.childGroups().contains(QStringLiteral("Dialer_emb")));
}

// No key of the form takes the keyboard focus; only the back-space beside the number and the phone
// book keys are auto-default; the phone book and page-key layouts leave their widgets' sizes free.
void TestDialer::formKeysAndLayouts()
{
    Dialer dialer(m_manager);
    QCOMPARE(dialer.size(), QSize(404, 547));
    QStringList autoDefault;
    for (QPushButton* b : dialer.findChildren<QPushButton*>()) {
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        if (b->autoDefault() && b->window() == &dialer) // the on-screen keyboard is a window of its own
            autoDefault << b->objectName();
    }
    // findChildren returns the keys in the order of the object tree. Sorting makes the comparison
    // independent of where they sit in the form.
    autoDefault.sort();
    QCOMPARE(autoDefault, (QStringList{"btBkSp2", "btPbGroups", "btPbListDn", "btPbListUp", "btPbSearchDel",
                                       "btPbSearchKbd"}));
    for (const char* page : {"pagePhonebook", "pPageButtons"})
        QCOMPARE(dialer.findChild<QWidget*>(page)->layout()->sizeConstraint(), QLayout::SetNoConstraint);
    // The dialling page is the counterpart: its layout keeps Qt's default constraint, so a change
    // applied to all pages alike would show here.
    QCOMPARE(dialer.findChild<QWidget*>("pageDialer")->layout()->sizeConstraint(), QLayout::SetDefaultConstraint);
}

// In add-to-conference mode the dial key hands its channel over: after dialling, and in session
// instead of hanging up; a renewed key works on a fresh indirect channel.
void TestDialer::addToConferenceMode()
{
    parseOuterGateways(outerGateways, QStringLiteral("1|ГТС|9%num%|5551234|123|1"));
    Dialer dialer(m_manager);
    dialer.updateGatewayMenu(0);
    // The manager's indirect channel id equals that of the channel made by hand, and the checks
    // after renewDialButton() expect the new channel to carry 61 again.
    m_manager->indirectChannelId = 61;
    TerminalChannel* indirect = m_manager->createIndirectChannel(61);
    dialer.setChannel(indirect);
    flush();
    QSignalSpy selected(&dialer, &Dialer::addToConferenceChannelSelected);
    key(&dialer, "btOpenDialer")->click();
    // Off: an idle key dials and hands over nothing.
    key(&dialer, "bt4")->click();
    dialer.dialButton()->click();
    QCOMPARE(decoded<P1ActivateChannel>(flush()).size(), 1);
    QCOMPARE(selected.size(), 0);
    // The peer has not answered the first call, so the channel is put back to idle by hand.
    // Without this the next press would meet a call in progress and not dial.
    indirect->setLogicState(ZURV::LogicNone);
    dialer.addToConferenceMode = true;
    dialer.dialButton()->click();
    QCOMPARE(decoded<P1ActivateChannel>(flush()).size(), 1);
    // Dialling in this mode does both things: the activation goes to the peer as usual and the
    // channel is handed over in the signal. Listeners thus receive a channel whose call is still
    // being set up.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.last().first().value<TerminalChannel*>(), indirect);
    // In session the key no longer hangs up.
    indirect->setLogicState(ZURV::LogicS);
    dialer.dialButton()->click();
    QCOMPARE(selected.size(), 2);
    QVERIFY(decoded<P1DeactivateChannel>(flush()).isEmpty());

    ZURVButton* old = dialer.dialButton();
    // Renewal replaces the key and the channel together. The old pair has to stay linked and keep
    // its state, because it now belongs to the handed-over call. The new key takes over the object
    // name and button id, since both are used to find it.
    dialer.renewDialButton();
    flush();
    ZURVButton* fresh = dialer.dialButton();
    QVERIFY(fresh != old);
    QVERIFY(old->isHidden() && !fresh->isHidden());
    QCOMPARE(fresh->objectName(), QStringLiteral("DialButton"));
    QCOMPARE(fresh->buttonID(), QStringLiteral("{INDIRECT_CALL_BUTTON}"));
    QCOMPARE(fresh->buttonKind(), ZURVButton::FixationKind);
    QVERIFY(fresh->conferenceMode());
    // The handed-over call keeps its key; the dialer has a new channel of the same id.
    QVERIFY(dialer.channel() && dialer.channel() != indirect);
    QCOMPARE(dialer.channel()->channelId, 61u);
    QCOMPARE(indirect->widget, old);
    QCOMPARE(indirect->logicState(), ZURV::LogicS);
    // The old key no longer reaches the dialer; the new one does.
    old->click();
    QCOMPARE(selected.size(), 2);
    QVERIFY(flush().isEmpty());
    // With the mode off, the new key must behave as an ordinary dial key: it sends one activation,
    // and the number of hand-overs stays at two.
    dialer.addToConferenceMode = false;
    key(&dialer, "bt5")->click();
    fresh->click();
    QCOMPARE(decoded<P1ActivateChannel>(flush()).size(), 1);
    QCOMPARE(selected.size(), 2);
}

// Typing, dialling through a gateway, DTMF in session, hang-up, and the history entry afterwards.
void TestDialer::dialCallDtmfAndHistory()
{
    parseOuterGateways(outerGateways, QStringLiteral("1|ГТС|9%num%|5551234|123|1"));
    Dialer dialer(m_manager);
    dialer.updateGatewayMenu(0);
    TerminalChannel* indirect = m_manager->createIndirectChannel(60);
    dialer.setChannel(indirect);
    flush(); // the page keys' posted toggles run first
    key(&dialer, "btOpenDialer")->click();
    for (const char* k : {"bt1", "bt2", "bt3"})
        key(&dialer, k)->click();
    QVERIFY(dialer.dialButton()->isEnabled());
    flush();
    dialer.dialButton()->click();
    const QList<QByteArray> sent = flush();
    // The number 123 goes through the template 9%num% and leaves as 9123, with the gateway's
    // 5551234 as caller. The journal entry of the key press, in contrast, carries the number as
    // typed.
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(sent);
    QCOMPARE(sa.size(), 1);
    // The dialling is journaled (176), then the press of the dial key like any key (162).
    const QList<P1StatisticFix> oa = decoded<P1StatisticFix>(sent);
    QCOMPARE(oa.size(), 2);
    QCOMPARE(int(oa.at(0).flags), 176);
    QCOMPARE(int(oa.at(1).flags), 162);
    QCOMPARE(QString::fromUtf8(oa.at(1).button), QStringLiteral("123"));
    QVERIFY2(sa.first().called.contains("9123"), sa.first().called.constData());
    QCOMPARE(sa.first().caller, QByteArray("5551234"));
    QCOMPARE(sa.first().channel, 60u);
    // The answer repeats the cid of the request, which ties it to this call. The record's first
    // two arguments are the session, 8001, and the channel, 60.
    inject(statusFrame(sa.first().head.cid, statusRecord(8001, 60, CS_UP, "5551234", "9123")));
    QTRY_COMPARE(indirect->logicState(), ZURV::LogicS);
    QCOMPARE(dialer.property("lastactiontime").toInt(), 0); // no idle closing during a call

    // In session the same keys send tones and do not edit the number. The digit goes out as its
    // own value, the asterisk as 14 and the hash as 15.
    for (const char* k : {"bt5", "btAsterisk", "btHash"})
        key(&dialer, k)->click();
    QList<P1ControlChannel> dtmf = controls(flush(), SP_DTMF_TRANSLATE);
    QCOMPARE(dtmf.size(), 3);
    QList<int> codes;
    for (const P1ControlChannel& c : dtmf) {
        codes << c.dtmfCode;
        QCOMPARE(int(c.dtmfMode), 2);
        QCOMPARE(int(c.dtmfDuration), 0);
    }
    QCOMPARE(codes, QList<int>({5, 14, 15}));

    dialer.dialButton()->click();
    QCOMPARE(decoded<P1DeactivateChannel>(flush()).size(), 1);
    // The history entry is added by the test itself. It lands in group 0 as the newest one, and
    // being indirect and outgoing it is also what lastIndirectOutgoing() returns for redialling.
    dialer.addHistoryItem(4, "5551234", "9123", "123", 1, 0, {}, {});
    QSettings file(historyFile(), QSettings::IniFormat);
    QCOMPARE(file.value("0/called").toString(), QStringLiteral("9123"));
    QVERIFY(dialer.showHistoryPage());
    QCOMPARE(dialer.findChild<QListWidget*>(QStringLiteral("listHistory"))->count(), 1);
    QCOMPARE(dialer.history()->lastIndirectOutgoing().called, QStringLiteral("9123"));
}

void TestDialer::dialKeyByCallState_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("in session") << "session";
    QTest::newRow("held") << "held";
    QTest::newRow("waiting for its release") << "releasing";
}

// The dial key during a call: hangs up a call in session, resumes a held one without a journal
// line, and ends at once a call whose release is already under way.
void TestDialer::dialKeyByCallState()
{
    QFETCH(QString, state);
    parseOuterGateways(outerGateways, QStringLiteral("1|ГТС|9%num%|5551234|123|1"));
    Dialer dialer(m_manager);
    dialer.updateGatewayMenu(0);
    TerminalChannel* indirect = m_manager->createIndirectChannel(66);
    dialer.setChannel(indirect);
    flush();
    key(&dialer, "btOpenDialer")->click();
    for (const char* k : {"bt4", "bt5", "bt6"})
        key(&dialer, k)->click();
    flush();
    dialer.dialButton()->click();
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    inject(statusFrame(sa.first().head.cid, statusRecord(8006, 66, CS_UP, "5551234", "9456")));
    QTRY_COMPARE(indirect->logicState(), ZURV::LogicS);
    // Confirms the starting point: the manager has linked the channel with session 8006. The last
    // branch later expects 0, meaning no session.
    QCOMPARE(m_manager->channelSessionId(indirect, false, false), 8006u);
    if (state == QLatin1String("held")) {
        dialer.dialButton()->setOnHold(true);
        QVERIFY(indirect->isOnHold());
    } else if (state == QLatin1String("releasing")) {
        // The state is set by hand, so no release has been sent for this call. Any release found
        // after the press would come from the dial key.
        indirect->setLogicState(ZURV::LogicWSD);
    }
    flush();

    dialer.dialButton()->click();
    const QList<QByteArray> sent = flush();
    // Only entries with flags 176 are kept. Key presses are journaled as well, with 162, and would
    // hide whether the hang-up itself was recorded.
    QStringList journal;
    for (const P1StatisticFix& fix : decoded<P1StatisticFix>(sent))
        if (fix.flags == 176)
            journal << QString::fromUtf8(fix.button);
    const QList<P1DeactivateChannel> released = decoded<P1DeactivateChannel>(sent);
    const QList<P1ControlChannel> resumed = controls(sent, SP_MEDIA_MODIFY);
    if (state == QLatin1String("session")) {
        QCOMPARE(released.size(), 1);
        QCOMPARE(released.first().session, 8006u);
        QCOMPARE(int(released.first().releaseCause), 16);
        QVERIFY(resumed.isEmpty());
        QCOMPARE(journal, QStringList{QStringLiteral("Отбой")});
    } else if (state == QLatin1String("held")) {
        QVERIFY(released.isEmpty());
        // Resuming is a media change on the existing session, so exactly one control frame is
        // expected and the call is neither released nor dialled again.
        QCOMPARE(resumed.size(), 1);
        QCOMPARE(int(resumed.first().mediaFlags), 3);
        QVERIFY(journal.isEmpty());
    } else {
        // Forced: the session is given up here, no second release goes out.
        QVERIFY(released.isEmpty());
        QCOMPARE(m_manager->channelSessionId(indirect, false, false), 0u);
        QCOMPARE(journal, QStringList{QStringLiteral("Отбой")});
    }
}

void TestDialer::codeEntry()
{
    parseOuterGateways(outerGateways, QStringLiteral("1|ГТС|9%num%|5551234|123|1,2|Other|7%num%|1|456|0"));
    Dialer dialer(m_manager);
    auto* code = key(&dialer, "btCode");
    auto* func = key(&dialer, "btFunc");
    auto* field = dialer.findChild<QLineEdit*>(QStringLiteral("edDialed"));
    // While the code key is checked, digits go to the code and not to the number field. The third
    // digit completes it: 456 matches gateway 2, the key releases itself, and the field is still
    // empty for the actual number.
    code->setChecked(true);
    for (const char* k : {"bt4", "bt5", "bt6"})
        key(&dialer, k)->click();
    QVERIFY(!code->isChecked());
    QCOMPARE(dialer.codeGateway(), 2);
    QVERIFY(field->text().isEmpty());
    QCOMPARE(code->findChild<QLabel*>()->text(), QStringLiteral("Other"));
    // From here digits reach the field again, and the gateway chosen by code applies: 8 through
    // 7%num% gives 78.
    key(&dialer, "bt8")->click();
    QCOMPARE(dialer.dialString(), QStringLiteral("78"));

    // Starting a new code drops the gateway chosen before. After the unknown code 999 the dialer
    // is therefore left with none, not with the previous one.
    code->setChecked(true);
    QCOMPARE(dialer.codeGateway(), -1);
    for (const char* k : {"bt9", "bt9", "bt9"})
        key(&dialer, k)->click();
    QCOMPARE(dialer.codeGateway(), -1);
    QVERIFY(code->findChild<QLabel*>()->text().isEmpty());
    QVERIFY(code->property("indicator_error").toBool()); // the key blinks

    QSignalSpy functions(&dialer, &Dialer::functionCodeEntered);
    // The two keys exclude each other, so digits have one destination at a time. Function 000 is
    // valid and arrives as 0, which means 0 cannot serve as a sign for "no function".
    func->setChecked(true);
    QVERIFY(!code->isChecked());
    for (const char* k : {"bt0", "bt0", "bt0"})
        key(&dialer, k)->click();
    QCOMPARE(functions.size(), 1);
    QCOMPARE(functions.first().first().toInt(), 0);
    func->setChecked(true);
    for (const char* k : {"bt9", "bt9", "bt9"})
        key(&dialer, k)->click();
    QCOMPARE(functions.size(), 1); // no function 999
}

// Opening the dialer and binding it to a channel clear an idle number, but neither is a press of the
// clear key: the operator-action journal gets no 162 for them, while the digits typed are journaled.
void TestDialer::clearingIsNoKeyPress()
{
    Dialer dialer(m_manager);
    TerminalChannel* first = m_manager->createIndirectChannel(64);
    TerminalChannel* second = m_manager->createIndirectChannel(65);
    dialer.setChannel(first);
    auto* field = dialer.findChild<QLineEdit*>(QStringLiteral("edDialed"));
    dialer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialer));
    key(&dialer, "btOpenDialer")->click();
    // The second round binds the dialer back to the first channel. Each round must pass a
    // different channel, since setChannel() does nothing when it gets the one already bound.
    for (int round = 0; round < 2; ++round) {
        flush();
        for (const char* k : {"bt1", "bt2"})
            QTest::mouseClick(key(&dialer, k), Qt::LeftButton);
        QCOMPARE(field->text(), QStringLiteral("12"));
        QCOMPARE(decoded<P1StatisticFix>(flush()).size(), 2);

        dialer.hide();
        dialer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialer));
        QVERIFY(field->text().isEmpty());
        QVERIFY(decoded<P1StatisticFix>(flush()).isEmpty());

        // A digit is typed again so that the binding has something to clear. Its own journal entry
        // is flushed away first, and any entry seen afterwards would come from the clearing.
        QTest::mouseClick(key(&dialer, "bt3"), Qt::LeftButton);
        flush();
        dialer.setChannel(round == 0 ? second : first);
        QVERIFY(field->text().isEmpty());
        QVERIFY(decoded<P1StatisticFix>(flush()).isEmpty());
    }
}

void TestDialer::queueAndBinding()
{
    Dialer dialer(m_manager);
    dialer.resize(404, 547);
    QSignalSpy counts(&dialer, &Dialer::queueChanged);
    auto* label = dialer.findChild<QLabel*>(QStringLiteral("indCnt"));
    // Ten entries take the counter to two digits, which is why the label's width is checked along
    // with its text.
    for (int i = 0; i < 10; ++i)
        dialer.addQueueButton(new QPushButton(QStringLiteral("call %1").arg(i)));
    QCOMPARE(dialer.queueEntryCount(), 10);
    QCOMPARE(label->text(), QStringLiteral("10"));
    QCOMPARE(label->width(), 26);
    QCOMPARE(counts.last().first().toInt(), 10);
    QVERIFY(!dialer.findChild<QLabel*>(QStringLiteral("lQueueEmpty"))->isVisibleTo(&dialer));

    TerminalChannel* indirect = m_manager->createIndirectChannel(63);
    dialer.setChannel(indirect);
    QCOMPARE(indirect->widget, dialer.dialButton());
    // Binding to nothing empties the queue, so the shortcut for the same channel is what protects
    // waiting calls from a repeated binding.
    dialer.setChannel(indirect); // the same channel again: nothing
    QCOMPARE(dialer.queueEntryCount(), 10);
    dialer.setChannel(nullptr); // unbinding empties the queue
    QTRY_COMPARE(counts.last().first().toInt(), 0);
    QCOMPARE(dialer.queueEntryCount(), 0);
    QCOMPARE(label->property("hasText").toString(), QStringLiteral("0"));
}

// A simplex history entry: pressing dials, releasing ends the call; a click alone does nothing.
void TestDialer::simplexHoldToCall()
{
    Dialer dialer(m_manager);
    TerminalChannel* indirect = m_manager->createIndirectChannel(64);
    dialer.setChannel(indirect);
    dialer.addHistoryItem(4, "sip:me@h", "sip:300@10.0.0.3", "Simplex", 1, 1, {}, ";p=1");
    dialer.addHistoryItem(4, "sip:me@h", "sip:301@10.0.0.3", "Duplex", 1, 0, {}, {});
    dialer.show();
    QTest::qWait(150); // the show's clear click
    QVERIFY(dialer.showHistoryPage());
    auto* list = dialer.findChild<QListWidget*>(QStringLiteral("listHistory"));
    // The newest entry is on top, so row 1 is the simplex call that was added first. Selecting it
    // switches the dial key to press-and-hold, which dialKind() reports as 1.
    list->setCurrentRow(1);
    QCOMPARE(dialer.dialKind(), 1);
    flush();
    // Press and release are sent separately. The activation must go out on the press alone, and
    // the key must still be down after the peer's answer arrives, because its release is what ends
    // the call.
    QTest::mousePress(dialer.dialButton(), Qt::LeftButton);
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    QCOMPARE(sa.first().called, QByteArray("sip:300@10.0.0.3;p=1"));
    inject(statusFrame(sa.first().head.cid, statusRecord(8003, 64, CS_UP, "a", "b")));
    QTRY_COMPARE(indirect->logicState(), ZURV::LogicS);
    QVERIFY(dialer.dialButton()->isDown());
    QTest::mouseRelease(dialer.dialButton(), Qt::LeftButton);
    QCOMPARE(decoded<P1DeactivateChannel>(flush()).size(), 1);

    // Another page: the key clicks again.
    indirect->setLogicState(ZURV::LogicNone);
    key(&dialer, "btOpenDialer")->click();
    QCOMPARE(dialer.dialKind(), 0);
}

void TestDialer::dtmfPad()
{
    DialerDTMF pad(m_manager);
    QCOMPARE(pad.property("lastactiontime").toInt(), 0);
    QCOMPARE(pad.findChildren<QPushButton*>().size(), 13);
    TerminalChannel* call = m_manager->createIndirectChannel(61);
    pad.setChannel(call);
    pad.show();
    QVERIFY(pad.property("lastactiontime").toLongLong() > 0);
    // Here the call is not yet in session. The pad is shown again because this state change hides
    // it, and a key pressed now must neither send a tone nor write into the field.
    call->setLogicState(ZURV::LogicWSA);
    pad.show();
    key(&pad, "bt5")->click();
    QVERIFY(controls(flush(), SP_DTMF_TRANSLATE).isEmpty());
    QVERIFY(pad.field()->text().isEmpty());

    m_manager->activateChannel(call, 0, QString());
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QCOMPARE(sa.size(), 1);
    inject(statusFrame(sa.first().head.cid, statusRecord(8002, 61, CS_UP, "a", "b")));
    QTRY_COMPARE(call->logicState(), ZURV::LogicS);
    // Shown once more so that the keys are pressed on an open pad, whatever the state changes
    // since the last show did to it.
    pad.show();
    for (const char* k : {"bt5", "btAsterisk", "btHash"})
        key(&pad, k)->click();
    const QList<P1ControlChannel> sent = controls(flush(), SP_DTMF_TRANSLATE);
    QCOMPARE(sent.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(int(sent.at(i).dtmfCode), QList<int>({5, 14, 15}).at(i));
        QCOMPARE(int(sent.at(i).dtmfMode), 2);
        QCOMPARE(int(sent.at(i).dtmfDuration), 0);
    }
    QCOMPARE(pad.field()->text(), QStringLiteral("5*#"));

    // The manager's signal is raised for a different channel, 62. The pad has to compare the
    // channel with its own and stay open; the short wait gives a delayed reaction time to appear.
    emit m_manager->incomingCallEnded(m_manager->createIndirectChannel(62)); // another call
    QTest::qWait(20);
    QVERIFY(pad.isVisible());
    // The value 1 is a marker. A repeated binding to the same call must empty the field but leave
    // this time alone, whereas binding or showing the pad for a new call sets a real time.
    pad.setProperty("lastactiontime", 1);
    pad.setChannel(call); // same channel: only the field empties
    QVERIFY(pad.field()->text().isEmpty());
    QCOMPARE(pad.property("lastactiontime").toLongLong(), 1);
    call->setLogicState(ZURV::LogicNone);
    QVERIFY(!pad.isVisible());

    // Bound to another call, the pad follows that one only: the first call's changes leave it open.
    TerminalChannel* other = m_manager->createIndirectChannel(63);
    pad.setChannel(other);
    pad.show();
    call->setLogicState(ZURV::LogicWSA);
    QVERIFY(pad.isVisible());
    other->setLogicState(ZURV::LogicWSA);
    QVERIFY(!pad.isVisible());
    // Back on the first call, which counts again, and the other no more.
    pad.setChannel(call);
    pad.show();
    other->setLogicState(ZURV::LogicNone);
    QVERIFY(pad.isVisible());
    call->setLogicState(ZURV::LogicNone);
    QVERIFY(!pad.isVisible());
}

// Another radio entering session while a panel PTT is held must not release the held one.
void TestDialer::pttPanelHoldSurvivesRebuild()
{
    PTTPanel panel(m_manager);
    // Set before the panel is expected to show itself. Building the buttons does not depend on it:
    // pttPanelLimitAndSwitches() never sets it and still counts them.
    panel.requested = true;
    TerminalChannel* r1 = m_manager->createButtonChannel(find<ZURVButton>("radio1"));
    TerminalChannel* r2 = m_manager->createButtonChannel(find<ZURVButton>("radio2"));
    r1->setLogicState(ZURV::LogicS);
    panel.updateChannel(r1);
    QVERIFY(panel.isVisible());
    // The panel's key is a separate button, named after the radio's own with the prefix
    // "PTTButton_". It carries its channel in the "rdchan" property.
    ZURVButton* held = panel.buttonOf(r1);
    QVERIFY(held);
    QCOMPARE(held->objectName(), QStringLiteral("PTTButton_radio1"));
    QCOMPARE(held->property("rdchan").value<TerminalChannel*>(), r1);
    QVERIFY(!held->displayVexasAtIdle()); // no idle device icons in its corner
    QSignalSpy released(held, &ZURVButton::buttonReleased);
    // The spy starts after the first radio's button exists, so the single signal expected below
    // belongs to the arrival of the second radio.
    QSignalSpy rebuilt(&panel, &PTTPanel::buttonsNeedEvents);
    QTest::mousePress(held, Qt::LeftButton);
    QVERIFY(held->isDown());

    r2->setLogicState(ZURV::LogicS);
    panel.updateChannel(r2);
    QCOMPARE(rebuilt.size(), 1);
    QCOMPARE(panel.buttonCount(), 2);
    // The pointer was taken before the rebuild, so the panel has to keep the existing button
    // object and add the new one beside it. Replacing the button would end the hold and with it
    // the transmission.
    QVERIFY(held->isDown());
    QCOMPARE(released.size(), 0);
    QTest::mouseRelease(held, Qt::LeftButton);
    QCOMPARE(released.size(), 1);

    panel.setChannels({r1, r2}); // same list: nothing
    QCOMPARE(rebuilt.size(), 1);
    // A radio leaving session drops out of buttonCount(), but its button object stays, merely
    // hidden. buttonOf() can therefore return a button that is not on view.
    r2->setLogicState(ZURV::LogicNone);
    panel.updateChannel(r2);
    QCOMPARE(panel.buttonCount(), 1);
    QVERIFY(panel.buttonOf(r2) && !panel.buttonOf(r2)->isVisible()); // hidden, kept
    panel.setChannels({});
    QVERIFY(!panel.isVisible());
}

void TestDialer::pttPanelLimitAndSwitches()
{
    PTTPanel panel(m_manager);
    QList<QLabel*> widgets;
    // Each radio gets its own button, with the object name and button id equal. The 21 radios
    // exceed the limit, so the extra ones must be refused without disturbing those already shown.
    for (int i = 0; i < 21; ++i) {
        auto* b = new ZURVButton(m_panel);
        b->setObjectName(QStringLiteral("r%1").arg(i));
        b->setButtonID(b->objectName());
        TerminalChannel* c = m_manager->createButtonChannel(b);
        c->setLogicState(ZURV::LogicS);
        panel.updateChannel(c);
    }
    QCOMPARE(panel.buttonCount(), PTTPanel::maxButtons);
    // A power switch never gets a button.
    panel.setChannels({});
    TerminalChannel* power = m_manager->createButtonChannel(find<ZURVButton>("radio1"));
    power->ownPowerSwitch = true;
    // The power switch is in session like a radio, so only its flag can keep it out. Both ways in
    // are tried, the single update and the whole list.
    power->setLogicState(ZURV::LogicS);
    panel.updateChannel(power);
    panel.setChannels({power});
    QCOMPARE(panel.buttonCount(), 0);
    power->ownPowerSwitch = false;
    panel.setChannels({});
    for (TerminalChannel* c : m_manager->channelList())
        if (c != power && c->logicState() == ZURV::LogicS)
            panel.updateChannel(c);
    QCOMPARE(panel.buttonCount(), PTTPanel::maxButtons);
    auto* grid = panel.findChild<QGridLayout*>(QStringLiteral("pttLayout"));
    int row = -1, column = -1, span = 0;
    // The span variable is passed for both the row span and the column span, as neither is
    // checked. Index 10 in the second row and first column shows that a row holds ten buttons.
    grid->getItemPosition(grid->indexOf(panel.buttonOf(panel.channels().at(10))), &row, &column, &span, &span);
    QCOMPARE(row, 1); // the 11th button starts the second row
    QCOMPARE(column, 0);
}

void TestDialer::interceptFromQueinText()
{
    interceptList list(m_manager);
    list.refresh(); // hidden: nothing
    QCOMPARE(list.tree()->topLevelItemCount(), 0);
    m_manager->setGuiReady(true);
    // Imitates a status message from another position that lists the calls waiting there. After
    // "QUEIN|" come comma-separated entries of call id, caller address and name, joined by plus
    // signs.
    P1StatusAddress text;
    text.address = "sip:pos7@10.0.0.7";
    text.status = AS_INCOMING_MSG;
    // A caller in international form keeps its "+" inside the entry's "+"-separated fields.
    text.texts[0] = QStringLiteral("QUEIN|00000000000000ab+sip:555@10.0.0.5+Tower,00000000000000ac+SIP:556@10.0.0.5+,"
                                   "00000000000000ad+sip:+74951234567@10.0.0.5+Городская,"
                                   "00000000000000ae+sip:+74951234568@10.0.0.5+,"
                                   "00000000000000af+sip:Дежурный%2C1%7C2%2541@10.0.0.5+")
                        .toUtf8();
    m_manager->P1AddressStatus(0, text);
    QCOMPARE(m_manager->remoteQueues.size(), 1);
    list.show();
    QCOMPARE(list.tree()->topLevelItemCount(), 5);
    QCOMPARE(list.tree()->topLevelItem(0)->text(0), QStringLiteral("pos7@10.0.0.7 < Tower"));
    // Without a name the entry shows the caller's address, with the scheme removed in either
    // letter case.
    QCOMPARE(list.tree()->topLevelItem(1)->text(0), QStringLiteral("pos7@10.0.0.7 < 556@10.0.0.5"));
    QCOMPARE(list.tree()->topLevelItem(2)->text(0), QStringLiteral("pos7@10.0.0.7 < Городская"));
    QCOMPARE(list.tree()->topLevelItem(3)->text(0), QStringLiteral("pos7@10.0.0.7 < +74951234568@10.0.0.5"));
    // An escaped address shows as the caller's own.
    QCOMPARE(list.tree()->topLevelItem(4)->text(0), QStringLiteral("pos7@10.0.0.7 < Дежурный,1|2%41@10.0.0.5"));
    QVERIFY(!list.findChild<QPushButton*>(QStringLiteral("btHistoryUp"))->isVisible());
    flush();
    // Making an entry current is enough to take the call; no further key is needed. The list
    // closes, and the call goes to the position where the caller waits, with the waiting call's id
    // after "INTERCEPT" in the caller field.
    list.tree()->setCurrentItem(list.tree()->topLevelItem(0));
    const QList<P1ActivateChannel> sa = decoded<P1ActivateChannel>(flush());
    QVERIFY(!list.isVisible());
    QCOMPARE(sa.size(), 1);
    QVERIFY2(sa.first().called.startsWith("sip:pos7@10.0.0.7"), sa.first().called.constData());
    QVERIFY2(sa.first().caller.contains("INTERCEPT00000000000000ab_"), sa.first().caller.constData());

    // More than five entries bring the scroll keys.
    QString six = QStringLiteral("QUEIN|");
    // arg() replaces every %1 in the text, so one number fills the id, the address and the name of
    // an entry. The comma after the last entry must not produce an empty seventh row.
    for (int i = 0; i < 6; ++i)
        six += QStringLiteral("00000000000000a%1+sip:55%1@10.0.0.5+P%1,").arg(i);
    text.texts[0] = six.toLatin1();
    // A new message from the same position replaces its earlier queue: six rows are expected, not
    // eleven.
    m_manager->P1AddressStatus(0, text);
    list.show();
    QCOMPARE(list.tree()->topLevelItemCount(), 6);
    QVERIFY(list.findChild<QPushButton*>(QStringLiteral("btHistoryDn"))->isVisible());

    // The last queue going empty hides an open list.
    list.show();
    // The bare prefix without entries means that the position's queue is now empty.
    text.texts[0] = "QUEIN|";
    m_manager->P1AddressStatus(0, text);
    list.refresh();
    QVERIFY(!list.isVisible());
}

void TestDialer::screenKeyboardKeys()
{
    ScreenKeyboard keyboard;
    const QList<QPushButton*> keys = keyboard.findChildren<QPushButton*>();
    QCOMPARE(keys.size(), 40);
    QStringList firstRows;
    // findChildren returns the keys in the order they were created, which is taken here as their
    // order on the keyboard, row by row.
    for (int i = 0; i < 10; ++i)
        firstRows << keys.at(i)->text();
    QCOMPARE(firstRows, QStringList({"А", "Б", "В", "Г", "Д", "Е/Ё", "Ж", "З", "И/Й", "К"}));
    QSignalSpy letters(&keyboard, &ScreenKeyboard::letterButtonClicked);
    // The loop follows the key order, so Б is clicked before Ш/Щ although the condition names them
    // the other way round. A key with two letters sends them as the alternation "(ш|щ)", the form
    // that the phone book filter joins into its pattern.
    for (QPushButton* k : keys)
        if (k->text() == QStringLiteral("Ш/Щ") || k->text() == QStringLiteral("Б"))
            k->click();
    QCOMPARE(letters.size(), 2);
    QCOMPARE(letters.at(0).first().toString(), QStringLiteral("б"));
    QCOMPARE(letters.at(1).first().toString(), QStringLiteral("(ш|щ)"));
    keyboard.show();
    // Five square keys a row, eight rows (251 x 401 with keys of 50 pixels).
    const int w = keys.first()->width();
    QVERIFY(w >= 50);
    // With keys of 50 pixels this gives 5 * 49 + 6 = 251 by 8 * 50 + 1 = 401. The formula uses the
    // real key width, so the check also holds where keys come out larger.
    const QSize fixed(5 * (w - 1) + 6, w * 8 + 1);
    QCOMPARE(keyboard.size(), fixed);
    keyboard.hide();
    QVERIFY(keyboard.wasHiddenRecently());
    // Showing the keyboard a second time must not change its size.
    keyboard.show();
    QCOMPARE(keyboard.size(), fixed);
}

void TestDialer::screenshots()
{
    // Pictures are taken only on request, through the environment variable. QSKIP leaves the test
    // at once, before any phone book data is loaded.
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("ZEDI_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    parseOuterGateways(outerGateways, QStringLiteral("1|ГТС|9%num%|5551234|123|1,2|Ведомственная|8%num%|1|124|1"));
    Dialer::fillPhonebookGroups(QStringLiteral("5|Диспетчеры|x"));
    Dialer::loadPhonebook(QStringLiteral("1|Вышка|sip:1@h,5|2|Подход|sip:2@h,3|Руление|sip:3@h"));
    Dialer dialer(m_manager);
    dialer.updateGatewayMenu(0);
    dialer.addHistoryItem(4, "5551234", "9123", "Городской 123", 1, 0, {}, {});
    dialer.addHistoryItem(3, "sip:200@10.0.0.3", "sip:me@h", "Смежный центр", 0, 1, {}, {});
    dialer.show();
    // The events are processed before each grab so that the layout and the posted page change are
    // in the picture.
    QApplication::processEvents();
    // The two arrays run in parallel: entry i of the first names the file for the page that key i
    // of the second opens. A new page needs an entry in both, and a new limit in the loop.
    static const char* const names[] = {"queue", "dialpad", "phonebook", "history"};
    static const char* const buttons[] = {"btOpenQueue", "btOpenDialer", "btOpenPhonebook", "btOpenHistory"};
    for (int i = 0; i < 4; ++i) {
        key(&dialer, buttons[i])->click();
        QApplication::processEvents();
        QVERIFY(dialer.grab().save(dir + QStringLiteral("/dialer-%1.png").arg(QLatin1String(names[i]))));
    }
    DialerDTMF pad(m_manager);
    pad.show();
    QVERIFY(pad.grab().save(dir + QStringLiteral("/dialerdtmf.png")));
    ScreenKeyboard keyboard;
    keyboard.show();
    QVERIFY(keyboard.grab().save(dir + QStringLiteral("/screenkeyboard.png")));
    Dialer::loadPhonebook(QString());
    Dialer::fillPhonebookGroups(QString());
}

ZEDI_TEST_MAIN(TestDialer)
#include "tst_dialer.moc"
