// The reserve group election, the operator list and its authentication, the per-operator
// settings file, the role selector and the login dialog with its own keys.
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

#include "core/sipaddressmatch.h"
#include "manager/operativesetup.h"
#include "operators/operatorlogindialog.h"
#include "operators/operatormanager.h"
#include "operators/reservemanager.h"
#include "operators/roleselector.h"

namespace {

const QString selfAddress = QStringLiteral("sip:2001@10.0.0.2:5060");
const QString partner = QStringLiteral("2002@10.0.0.3:5060");
const QString third = QStringLiteral("2003@10.0.0.4:5060");

// Builds one status record for the election tests. The default group 5 equals the group number
// most rows pass to setReserveInfo, so a row names a group only when the difference matters; a
// priority of -1 stands in the rows that are decided without one.
ReserveRecord record(const QString& address, int status, qint64 moment, bool self, int prio = -1, int group = 5)
{
    ReserveRecord r;
    r.address = address;
    r.status = status;
    r.moment = moment;
    r.isSelf = self;
    r.prio = prio;
    r.groupId = group;
    return r;
}

} // namespace

// Lets the record list travel in a QVariant, which the data column and QFETCH of the election test
// need. It has to stay at namespace scope, ahead of its first use as a metatype.
Q_DECLARE_METATYPE(QList<ReserveRecord>)

class TestOperators : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so the rows
    // share no manager or address list. The own address must be set before a ReserveManager gets
    // its member list, as the tests expect isSelf to be right directly after setReserveInfo.
    void init()
    {
        ownAddressList = QStringList{selfAddress};
        operatorManager = new OperatorManager;
    }
    void cleanup()
    {
        delete operatorManager;
        // The pointer is global, so it is reset along with the deletion; otherwise it would dangle
        // until the next init().
        operatorManager = nullptr;
        ownAddressList.clear();
    }

    void reserveMembers()
    {
        ReserveManager m;
        QSignalSpy init(&m, &ReserveManager::managerInitialized);
        // The third record's priority is no number: two members.
        m.setReserveInfo(5, QStringLiteral("1|h1|2001@10.0.0.2,2|h2|sip:2002@10.0.0.3,x|h3|2003@10.0.0.4,"));
        QCOMPARE(init.count(), 1);
        QCOMPARE(m.members.size(), 2);
        QVERIFY(m.members.at(0).isSelf);
        QVERIFY(!m.members.at(1).isSelf);
        // Two members make a configured reserve group; with the single member set further down the
        // same call returns false.
        QVERIFY(m.isConfigured());
        // The list gave this member without a port; asking with port 5060 must still find it.
        QVERIFY(m.isMember(QStringLiteral("sip:2002@10.0.0.3:5060")));
        // The address stood in the record that was dropped for its priority "x", so it must not
        // count as a member.
        QVERIFY(!m.isMember(QStringLiteral("sip:2003@10.0.0.4")));
        // The same group with another list keeps the statuses and does not re-initialise.
        m.statuses << record(partner, Active, 10, false);
        m.setReserveInfo(5, QStringLiteral("1|h1|2001@10.0.0.2"));
        QCOMPARE(init.count(), 1);
        QCOMPARE(m.statuses.size(), 1);
        QVERIFY(!m.isConfigured());
        // Changing the group number from 5 to -1 is what triggers the second initialisation, and
        // that also drops the statuses kept so far.
        m.setReserveInfo(-1, QString());
        QCOMPARE(init.count(), 2);
        QVERIFY(m.statuses.isEmpty());
    }

    // A row gives the group size, the records heard so far, the network state, the own group
    // number and the status electActive() must return. The moments only order the records against
    // each other, so small numbers are enough. Expected values are cast to int because the column
    // has that type.
    void election_data()
    {
        QTest::addColumn<int>("memberCount");
        QTest::addColumn<QList<ReserveRecord>>("records");
        QTest::addColumn<bool>("networkUp");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("expected");

        using L = QList<ReserveRecord>;
        const QString me = QStringLiteral("2001@10.0.0.2:5060");
        // With two passive records the earlier moment wins: own 200 against partner 100 leaves
        // this position Passive. The next row swaps the moments and gets Active.
        QTest::newRow("both passive, own later stays passive")
            << 2 << L{record(me, Passive, 200, true), record(partner, Passive, 100, false)} << true << 5 << int(Passive);
        QTest::newRow("both passive, own earlier becomes active")
            << 2 << L{record(me, Passive, 100, true), record(partner, Passive, 200, false)} << true << 5 << int(Active);
        // Priority is looked at before the moment. Own moment 100 is earlier than 200 and would
        // win by itself, but own priority 3 against the partner's 1 keeps this position Passive.
        QTest::newRow("both passive, higher prio stays passive")
            << 2 << L{record(partner, Passive, 200, false, 1), record(me, Passive, 100, true, 3)} << true << 5 << int(Passive);
        QTest::newRow("own ActiveNone outweighs partner Passive")
            << 2 << L{record(me, ActiveNone, 1, true), record(partner, Passive, 100, false)} << true << 5 << int(Active);
        // Between two active records the later moment wins, the reverse of the passive case:
        // partner 200 beats own 100, so this position steps back.
        QTest::newRow("partner active")
            << 2 << L{record(me, Active, 100, true), record(partner, Active, 200, false)} << true << 5 << int(Passive);
        QTest::newRow("own active, partner heard")
            << 2 << L{record(me, Active, 100, true), record(partner, Passive, 200, false)} << true << 5 << int(Active);
        // One record for two members means the partner has not been heard, and an otherwise active
        // position reports ActiveNone instead of Active.
        QTest::newRow("own active, partner unheard")
            << 2 << L{record(me, Active, 100, true)} << true << 5 << int(ActiveNone);
        QTest::newRow("no active, partner unheard")
            << 2 << L{record(me, Passive, 100, true)} << true << 5 << int(ActiveNone);
        // The moments are those of the first row, which gave Passive. Only the partner's group
        // differs, 6 instead of 5, and that turns the result into Active.
        QTest::newRow("different groups, equal status")
            << 2 << L{record(me, Passive, 200, true), record(partner, Passive, 100, false, -1, 6)} << true << 5 << int(Active);
        // The own moment 900 is the largest but belongs to a passive record, so it does not
        // compete. Among the active ones 200 beats 100, the third position is elected and this one
        // stays Passive.
        QTest::newRow("three: later of two active partners wins")
            << 3 << L{record(me, Passive, 900, true), record(partner, Active, 100, false), record(third, Active, 200, false)}
            << true << 5 << int(Passive);
        QTest::newRow("three: own active is the later one")
            << 3 << L{record(partner, Active, 100, false), record(me, Active, 300, true), record(third, Passive, 200, false)}
            << true << 5 << int(Active);
        // Two of three members are heard and neither is active. The earlier own moment does not
        // help here: an incomplete group without an active record gives ActiveNone.
        QTest::newRow("three: nobody active")
            << 3 << L{record(me, Passive, 100, true), record(partner, Passive, 200, false)} << true << 5 << int(ActiveNone);
        // The same records give Active in the row "own active, partner heard"; with the network
        // down they must not matter.
        QTest::newRow("no network whatever the records say")
            << 2 << L{record(me, Active, 100, true), record(partner, Passive, 200, false)} << false << 5 << int(ActiveNone);
        QTest::newRow("no group number, pair not fully heard")
            << 2 << L{record(me, Passive, 100, true, -1, -1)} << true << -1 << int(ActiveNone);
        QTest::newRow("no group number, one member: the status last set")
            << 1 << L{record(me, Passive, 100, true, -1, -1)} << true << -1 << int(Passive);
    }

    // Feeds a row's records straight into the manager, without going through updatePeerStatus(),
    // so only the election rule is under test.
    void election()
    {
        QFETCH(int, memberCount);
        QFETCH(QList<ReserveRecord>, records);
        QFETCH(bool, networkUp);
        QFETCH(int, group);
        ReserveManager m;
        QStringList members{QStringLiteral("1|h|2001@10.0.0.2"), QStringLiteral("1|h|2002@10.0.0.3"),
                            QStringLiteral("1|h|2003@10.0.0.4")};
        // The member list is cut to the row's size. It is set before the statuses because setting
        // a new group clears them.
        m.setReserveInfo(group, members.mid(0, memberCount).join(QLatin1Char(',')));
        m.statuses = records;
        m.networkUp = networkUp;
        // The spy starts after the setup, so what it holds comes from the election alone.
        QSignalSpy log(&m, &ReserveManager::managerLogMsg);
        QTEST(m.electActive(), "expected");
        // This check has to precede last(), which may not be called on an empty list. QVERIFY
        // leaves the function when it fails.
        QVERIFY(!log.isEmpty());
        QVERIFY(log.last().first().toString().startsWith(QStringLiteral("selfStatus -> ")));
    }

    // Follows one position through a sequence of peer messages. The steps build on each other: the
    // records and the signal count left by one block are the starting point of the next.
    void peerStatus()
    {
        ReserveManager m;
        m.setReserveInfo(5, QStringLiteral("1|h1|2001@10.0.0.2,1|h2|2002@10.0.0.3"));
        // Status changes are signalled only with this flag set; the last block clears it and
        // expects silence.
        m.guiReady = true;
        QSignalSpy changed(&m, &ReserveManager::selfStatusChanged);
        QSignalSpy log(&m, &ReserveManager::managerLogMsg);
        m.setSelfStatus(Active, true);
        // Setting the own status creates the own record and stamps it with a moment, which the
        // partner's messages are later measured against.
        QCOMPARE(m.statuses.size(), 1);
        QVERIFY(m.selfMoment() > 0);
        QCOMPARE(changed.count(), 0);

        // A stray position with the right group number changes nothing and is logged.
        QVERIFY(!m.updatePeerStatus(QStringLiteral("sip:6666@10.0.0.9"), QStringLiteral("5,9,0,99999999999999")));
        QCOMPARE(m.statuses.size(), 1);
        QCOMPARE(changed.count(), 0);
        bool logged = false;
        // The message may stand anywhere among the logged lines, so the whole log is searched.
        // qAsConst keeps the range loop from detaching the spy's list.
        for (const QList<QVariant>& args : qAsConst(log))
            logged = logged || args.first().toString().contains(QStringLiteral("6666@10.0.0.9"));
        QVERIFY(logged);

        // Too few fields or another group: ignored.
        QVERIFY(!m.updatePeerStatus(QStringLiteral("sip:2002@10.0.0.3"), QStringLiteral("5,1,0")));
        QVERIFY(!m.updatePeerStatus(QStringLiteral("sip:2002@10.0.0.3"), QStringLiteral("4,1,0,5")));

        // The partner active and later: this position goes passive.
        const QString later = QString::number(m.selfMoment() + 1000);
        // The first field is the group and the last one the moment. It is taken as the own moment
        // plus 1000, so the partner is later whatever the clock says, and of two active records
        // the later wins. True means that the peer is to be answered.
        QVERIFY(m.updatePeerStatus(QStringLiteral("sip:2002@10.0.0.3"), QStringLiteral("5,-1,0,") + later));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toInt(), int(Passive));
        // Alone in a group of two the own Active record elects ActiveNone.
        QCOMPARE(changed.first().at(1).toInt(), int(ActiveNone));
        QCOMPARE(changed.first().at(2).toBool(), false);
        // The same status and moment again: nothing to answer; a new moment: answer.
        QVERIFY(!m.updatePeerStatus(QStringLiteral("sip:2002@10.0.0.3"), QStringLiteral("5,-1,0,") + later));
        QVERIFY(m.updatePeerStatus(QStringLiteral("sip:2002@10.0.0.3:5060"), QStringLiteral("5,-1,0,1")));
        // The last message named the partner with a port, the earlier ones without. Both must
        // reach the same record, so there are still two: the own one and the partner's.
        QCOMPARE(m.statuses.size(), 2);

        // The partner's address goes away: this position is alone again.
        m.removePeer(QStringLiteral("sip:2002@10.0.0.3"));
        QCOMPARE(m.statuses.size(), 1);
        // With one record left in a group of two the partner counts as unheard, which gives
        // ActiveNone as in the election rows.
        QCOMPARE(changed.last().at(0).toInt(), int(ActiveNone));
        // An address without a record changes nothing; the election is still logged once.
        log.clear();
        // The count is kept so that the repeated removal can be checked for adding no signal.
        const int signalled = changed.count();
        m.removePeer(QStringLiteral("sip:2002@10.0.0.3"));
        QCOMPARE(m.statuses.size(), 1);
        QCOMPARE(changed.count(), signalled);
        int elections = 0;
        for (const QList<QVariant>& args : qAsConst(log))
            elections += args.first().toString().startsWith(QStringLiteral("->active rec is")) ? 1 : 0;
        // One such line is logged per election, so exactly one shows that the second removal ran
        // the election once, not zero or two times.
        QCOMPARE(elections, 1);

        // While the GUI is rebuilt nothing is signalled.
        m.guiReady = false;
        const int before = changed.count();
        m.updatePeerStatus(QStringLiteral("sip:2002@10.0.0.3"), QStringLiteral("5,-1,0,") + later);
        QCOMPARE(changed.count(), before);
    }

    void operatorList()
    {
        // A local manager is used, apart from the global one made in init(), so the list set here
        // reaches nothing else.
        OperatorManager m;
        // The digests are written out as fixed text so that a change of the algorithm or of the
        // text encoding fails here. Operator lists hold digests, and such a change would lock out
        // the operators in them. The second password is not ASCII, which makes the encoding count.
        const QString empty = QStringLiteral("6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7");
        const QString cyrillic = QStringLiteral("4cda9558fbca010e66a5a80f6abb9b0901b27aabbaa22ee6c9c062bc");
        QCOMPARE(OperatorManager::passwordDigest(QString()), empty);
        QCOMPARE(OperatorManager::passwordDigest(QStringLiteral("пароль")), cyrillic);

        // The fields are id, name, login, digest and number. Of six records two are dropped:
        // "2|short|x|y" has only four fields and "z" is no numeric id. The last record ends in a
        // bar, so its fifth field exists but is empty; it is kept and its number reads as 0.
        const int n = m.setOperators(QStringLiteral("1|Иванов|ivan|%1|5,2|short|x|y,z|Bad|b|%2|1,"
                                                    "3|Петров|ivan|%2|7,4|Upper|up|%3|1,5|Zero|zero|%1|")
                                         .arg(empty, cyrillic, cyrillic.toUpper()));
        QCOMPARE(n, 4);
        QCOMPARE(m.operators().at(0).number, 5);
        QCOMPARE(m.operators().at(3).number, 0);
        // Two operators share a login: the one whose digest matches.
        QCOMPARE(m.authenticate(QStringLiteral("ivan"), QString()).id, 1);
        // The same login as before, but this password's digest belongs to the record with id 3. A
        // lookup that stopped at the first matching login would fail here.
        QCOMPARE(m.authenticate(QStringLiteral("ivan"), QStringLiteral("пароль")).name, QStringLiteral("Петров"));
        // A single capital letter changes the digest, and no match is reported as an operator with
        // id -1. The login in the next check is case-sensitive too.
        QCOMPARE(m.authenticate(QStringLiteral("ivan"), QStringLiteral("Пароль")).id, -1);
        QCOMPARE(m.authenticate(QStringLiteral("Ivan"), QString()).id, -1);
        // A digest stored in upper case never matches.
        QCOMPARE(m.authenticate(QStringLiteral("up"), QStringLiteral("пароль")).id, -1);
        QVERIFY(m.currentOperatorName().isEmpty());
        m.currentId = 3;
        QCOMPARE(m.currentOperatorName(), QStringLiteral("Петров"));
        QVERIFY(m.hasOperator(5));
        // Id 2 was in the text, but its record was too short to be taken over.
        QVERIFY(!m.hasOperator(2));
        QCOMPARE(m.operatorByName(QStringLiteral("Zero")).login, QStringLiteral("zero"));
        QCOMPARE(m.operatorByName(QStringLiteral("none")).id, -1);
        // A record with the id of nobody does not name the position's operator before a login.
        OperatorManager forged;
        // The record itself is accepted, since -1 parses as a number. Its id equals the one that
        // stands for no operator, so looking up the current name by id alone would return this
        // entry.
        QCOMPARE(forged.setOperators(QStringLiteral("-1|Никто|nobody|%1|1").arg(empty)), 1);
        QVERIFY(forged.currentOperatorName().isEmpty());
    }

    void operativeFile()
    {
        QTemporaryDir dir;
        // The override is static and outlives this test. It is cleared on the last line, because
        // the temporary directory is deleted when the function ends.
        COperativeSetup::directoryOverride = dir.path();
        const QString name = COperativeSetup::fileNameForOperator(7);
        QCOMPARE(name, dir.path() + QStringLiteral("/operative7.conf"));
        // Without an operator the file name carries no number.
        QCOMPARE(COperativeSetup::fileNameForOperator(-1), dir.path() + QStringLiteral("/operative.conf"));
        {
            COperativeSetup setup(name);
            // Ten quick writes to one key: reads see the last value, 9, at once, while the file
            // must not exist yet.
            for (int i = 0; i < 10; ++i)
                setup.setValue(QStringLiteral("{CONFERENCE}"), QStringLiteral("talk-value"), QString::number(i));
            // An empty stored value must differ from a missing one. Both read as empty text, so
            // only the found flag tells them apart.
            setup.setValue(QStringLiteral("misc"), QStringLiteral("empty"), QString());
            bool found = false;
            QCOMPARE(setup.value(QStringLiteral("{CONFERENCE}"), QStringLiteral("talk-value"), &found), QStringLiteral("9"));
            QVERIFY(found);
            setup.value(QStringLiteral("misc"), QStringLiteral("empty"), &found);
            QVERIFY(found);
            setup.value(QStringLiteral("misc"), QStringLiteral("never"), &found);
            QVERIFY(!found);
            // The burst reaches the disk once, after the timer.
            QVERIFY(!QFile::exists(name));
            // Waiting here runs the event loop, without which the delayed write would not happen.
            // The limit is scaled for slow machines.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(name), TestSupport::ScaledMs(1000));
            // This value is set just before the block ends, so the destructor has to write it; the
            // block also makes sure the object is gone before the file is read back.
            setup.setValue(QStringLiteral("misc"), QStringLiteral("dispbr"), QStringLiteral("100"));
        }
        // The destructor writes what was pending.
        QSettings check(name, QSettings::IniFormat);
        // The file is read with plain QSettings, so the check does not lean on the class under
        // test. Section and key become one path joined by a slash.
        QCOMPARE(check.value(QStringLiteral("{CONFERENCE}/talk-value")).toString(), QStringLiteral("9"));
        QCOMPARE(check.value(QStringLiteral("misc/dispbr")).toString(), QStringLiteral("100"));

        // A list written without quotes still reads as its text.
        const QString edited = dir.filePath(QStringLiteral("edited.conf"));
        {
            // The inner block closes the file, and so flushes it, before it is opened again for
            // reading.
            QFile file(edited);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // In an INI file QSettings takes unquoted commas as separators and returns a string
            // list, whose toString() is empty for several entries. The first value must come back
            // joined as "7,99,9"; the quoted second one is a single string anyway.
            file.write("[tel1]\nptt-device-list=7,99,9\nptt-button-list=\"7:3,1\"\n");
        }
        COperativeSetup reread(edited);
        QCOMPARE(reread.value(QStringLiteral("tel1"), QStringLiteral("ptt-device-list")), QStringLiteral("7,99,9"));
        QCOMPARE(reread.value(QStringLiteral("tel1"), QStringLiteral("ptt-button-list")), QStringLiteral("7:3,1"));
        COperativeSetup::directoryOverride.clear();
    }

    void roleList()
    {
        QString current;
        QStringList roles;
        // The selector works on the caller's variables through these pointers; setRoles() later
        // changes current this way. They are declared first so that they outlive it.
        roleSelector selector(&current, &roles);
        QCOMPARE(selector.windowTitle(), QStringLiteral("Выбор роли"));
        auto* list = selector.findChild<QListWidget*>(QStringLiteral("listRoles"));
        QVERIFY(list);
        QSignalSpy chosen(&selector, &roleSelector::roleSelected);
        // An empty role list still shows one row, a notice. Clicking it closes the window but must
        // not pass the notice off as a role.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("РОЛИ НЕ НАСТРОЕНЫ"));
        selector.show();
        // The list is a scroll area, so clicks go to its viewport, and visualItemRect() gives the
        // row in viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QVERIFY(selector.isHidden());
        QCOMPARE(chosen.count(), 0);

        selector.setRoles(QStringLiteral("Ctl"), QStringList{QStringLiteral("Ctl"), QStringLiteral("Dir")});
        QCOMPARE(current, QStringLiteral("Ctl"));
        QCOMPARE(list->count(), 2);
        selector.show();
        // Row 0 is "Ctl", already the current role, so choosing it signals nothing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(chosen.count(), 0);
        // A click on a row closes the selector, hence the new show() before the next one.
        selector.show();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QVERIFY(selector.isHidden());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(0).toString(), QStringLiteral("Dir"));
        QCOMPARE(chosen.first().at(1).toBool(), false);

        // More roles than the view holds: after showing only the down button can scroll.
        QStringList many;
        for (int i = 0; i < 40; ++i)
            many << QStringLiteral("Роль %1").arg(i);
        selector.setRoles(QStringLiteral("Ctl"), many);
        auto* up = selector.findChild<QPushButton*>(QStringLiteral("btHistoryUp"));
        auto* down = selector.findChild<QPushButton*>(QStringLiteral("btHistoryDn"));
        QVERIFY(up && down);
        selector.show();
        QVERIFY(!up->isEnabled());
        QVERIFY(down->isEnabled());
        // One step down leaves rows above the view, so the up button must become usable.
        QTest::mouseClick(down, Qt::LeftButton);
        QVERIFY(up->isEnabled());
        selector.hide();
        // The list shrinks from 40 rows to one while the window is hidden. Both buttons must be
        // worked out anew, or the enabled up button of the scrolled list would remain.
        selector.setRoles(QStringLiteral("Ctl"), QStringList{QStringLiteral("Dir")});
        selector.show();
        QVERIFY(!up->isEnabled());
        QVERIFY(!down->isEnabled());

        // Slots and signals as string-based connections and the editor's property sheets see them.
        const QMetaObject* meta = selector.metaObject();
        QStringList own;
        // Starting at methodOffset() skips what the base classes declare. The order is compared as
        // well: signals come first, then slots. roleSelected appears twice because a default
        // argument makes moc register a shorter variant.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            own << QString::fromLatin1(meta->method(i).methodSignature());
        QCOMPARE(own, (QStringList{QStringLiteral("windowMoved()"), QStringLiteral("logMsg(QString)"),
                                   QStringLiteral("roleSelected(QString,bool)"), QStringLiteral("roleSelected(QString)"),
                                   QStringLiteral("on_listButtonClicked()"),
                                   QStringLiteral("rolelist_itemClicked(QListWidgetItem*)")}));
        const QMetaMethod chosenSignal = meta->method(meta->indexOfSignal("roleSelected(QString,bool)"));
        // Parameter names are part of the meta-object and are compared letter by letter, so
        // renaming one in the header fails here.
        QCOMPARE(chosenSignal.parameterNames(), (QList<QByteArray>{"roleName", "skipComfirmation"}));
    }

    void loginKeys()
    {
        // The dialog is handed no manager, so the operators go into the global one. The second
        // operator's password is "x", which is used below as a wrong password for the first.
        operatorManager->setOperators(QStringLiteral("1|Иванов Пётр|ivan|%1|5,2|Сидоров|sid|%2|3")
                                          .arg(OperatorManager::passwordDigest(QStringLiteral("Ab&1")),
                                               OperatorManager::passwordDigest(QStringLiteral("x"))));
        OperatorLoginDialog dialog(nullptr);
        QCOMPARE(dialog.maximumSize(), dialog.minimumSize()); // fixed to the form's size
        QCOMPARE(dialog.minimumSize(), dialog.size());
        QSignalSpy success(&dialog, &OperatorLoginDialog::authSuccess);
        dialog.showLogin(false);
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lwLogins"));
        auto* login = dialog.findChild<QLineEdit*>(QStringLiteral("edLogin"));
        auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("edPwd"));
        auto* authorize = dialog.findChild<QPushButton*>(QStringLiteral("btAuthorize"));
        auto* close = dialog.findChild<QPushButton*>(QStringLiteral("btClose"));
        QVERIFY(list && login && password && authorize && close);
        QVERIFY(close->isHidden());
        QCOMPARE(list->count(), 2);
        // With neither a login nor a password entered the button stays disabled; it is checked
        // again after the first password key.
        QVERIFY(!authorize->isEnabled());

        // Presses an on-screen key by the code in its "kbkey" property and returns false if no
        // button has that code, so a missing key fails the surrounding QVERIFY. Buttons without
        // the property read as 0.
        const auto key = [&](int code) {
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->property("kbkey").toInt() == code) {
                    button->click();
                    return true;
                }
            return false;
        };
        // Filter by a part of the name in the other case: "ПЁТ" on the second layout with Shift.
        QVERIFY(key(164));
        QVERIFY(key(Qt::Key_Shift));
        QVERIFY(key('G'));
        QCOMPARE(login->text(), QStringLiteral("П"));
        // Shift stays on until it is pressed again. Shift and layout are both put back here,
        // otherwise the X key below would not type a small Latin "x".
        QVERIFY(key(Qt::Key_Shift));
        QVERIFY(key(164));
        // One letter is enough to filter: "Сидоров" does not contain it, so only "Иванов Пётр"
        // remains.
        QCOMPARE(list->count(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        // Picking an operator makes the password field the active one, and the on-screen keys type
        // into it from then on.
        QCOMPARE(password->property("active").toBool(), true);

        // A wrong password: the button flashes, nothing is emitted, nothing is cleared.
        QVERIFY(key('X'));
        QVERIFY(authorize->isEnabled());
        authorize->click();
        // "x" is valid for the other operator. Refusing it shows that the password is checked
        // against the chosen login and not against the whole list.
        QCOMPARE(success.count(), 0);
        QCOMPARE(authorize->property("indicator_error").toBool(), true);
        QCOMPARE(password->text(), QStringLiteral("x"));

        // "Ab&1": Shift for the capital, "&&" types one "&".
        QVERIFY(key(Qt::Key_Clear));
        QVERIFY(key(Qt::Key_Shift));
        QVERIFY(key('A'));
        QVERIFY(key(Qt::Key_Shift));
        QVERIFY(key('B'));
        QVERIFY(key(Qt::Key_Shift));
        // With Shift the 7 key types "&". A button label needs "&&" to show one ampersand, since
        // Qt reads a single one as a shortcut mark, so the label cannot be typed as it stands.
        QVERIFY(key('7'));
        QVERIFY(key(Qt::Key_Shift));
        QVERIFY(key('1'));
        QCOMPARE(password->text(), QStringLiteral("Ab&1"));
        authorize->click();
        QCOMPARE(success.count(), 1);
        // The signal carries the whole operator record, and its id tells that the right one was
        // authenticated.
        QCOMPARE(success.first().first().value<OperatorInfo>().id, 1);

        // Escape does not dismiss it; a hide empties it for the next operator.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        dialog.hide();
        QVERIFY(password->text().isEmpty());
        dialog.showLogin(true);
        // The argument of showLogin() decides about the close button: hidden after false, shown
        // after true. The same dialog is reused, so the earlier hidden state must not stick.
        QVERIFY(close->isVisible());
    }
};

// The macro supplies main(). The moc output is included below it because a class with Q_OBJECT
// defined in a source file needs its generated code in the same translation unit.
ZEDI_TEST_MAIN(TestOperators)
#include "tst_operators.moc"
