// The monitoring client's database side on an embedded database restored from the built-in
// backup and patched: element reloads, alarm snooze, active channels, option saves while the
// collector is away, and the event text dictionary.
#include "cp3monitoringclient.h"
#include "csemonitoringstatusholder.h"
#include "eventlanguagedictionary.h"
#include "fakep3collector.h"
#include "fbtestsupport.h"
#include "zurvdatabase.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

using namespace P3Protocol;

namespace {

// Rows the tests count on, run in list order by initTestCase, so types and hosts stand before the
// elements that use them. The "matching" statements overwrite a row that is already there; the
// plain inserts need ids that are free. Item ids start with their host's id: 90011 to 90019 belong
// to 9001. Expected names, counts and statuses below are derived from these rows, so a change here
// must be carried into the tests.
const QStringList Fixture = {
    "update or insert into db_options (option_name, str_value) values ('LANGUAGE', 'zz') matching (option_name)",
    "update or insert into tb_snmp_event_language (id_event, lang, status_text) values (700, 'zz', 'Норма') matching (id_event, lang)",
    "update or insert into tb_snmp_event_language (id_event, lang, status_text) values (701, 'zz', 'Канал %1 из %2') matching (id_event, lang)",
    "update or insert into tb_snmp_event_language (id_event, lang, status_text) values (702, 'zz', 'x %10 y') matching (id_event, lang)",
    "update or insert into tb_snmp_event_language (id_event, lang, status_text) values (703, 'zz', 'see %700%') matching (id_event, lang)",
    "update or insert into tb_snmp_event_language (id_event, lang, status_text) values (704, 'zz', '%704%%704%') matching (id_event, lang)",
    "update or insert into tb_snmp_event_language (id_event, lang, status_text) values (700, 'yy', 'Normal') matching (id_event, lang)",
    "update or insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (1, 'CPU', '') matching (re_type_id)",
    "insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (9101, 'Board', '')",
    "insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (9102, 'Slot', 'S#')",
    "insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (9103, 'Гарнитура', '')",
    "update or insert into tb_snmp_indicator_list (ind_type_id, name) values (161, 'Channels') matching (ind_type_id)",
    "insert into tb_snmp_indicator_list (ind_type_id, name) values (9150, 'State')",
    "insert into tb_sys_elements (host_id, tech_status) values (9001, 0)",
    "insert into tb_sys_elements (host_id, tech_status) values (9002, 2)",
    "insert into tb_sys_elements (host_id, tech_status) values (9003, 0)",
    "insert into tb_sys_elements (host_id, tech_status) values (9004, 0)",
    "insert into tb_sys_elements (host_id, tech_status) values (9005, 0)",
    // 9001: two numbered boards, a main unit, two slots whose signature forbids numbering, a headset.
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, status, status_desc, alarmstatus, re_hidden)"
    " values (90011, 9101, 9001, 0, '', 3, '700', 1, 0)",
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, status, status_desc, alarmstatus, re_hidden)"
    " values (90012, 9101, 9001, 1, 'left', 1, '701|2|4', 0, 0)",
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, status) values (90013, 1, 9001, 0, '', 0)",
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, status) values (90014, 9102, 9001, 0, 0)",
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, status) values (90015, 9102, 9001, 1, 0)",
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, status)"
    " values (90016, 9103, 9001, 0, 'Jabra~audio-head~', 0)",
    "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value, ind_hidden, ind_desc, alarmstatus)"
    " values (90017, 161, 9001, 2, '12', 0, 'in use', 0)",
    "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value, ind_hidden)"
    " values (90018, 9150, 9001, null, '700', 0)",
    "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value, ind_hidden)"
    " values (90019, 9150, 9001, 3, 'gone', 1)",
    // 9003: its only removable element is hidden.
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, status, re_hidden) values (90031, 9101, 9003, 0, 3, 1)",
    // 9004: the main unit is not determined.
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, status) values (90041, 1, 9004, 0, 4)",
    "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value) values (90042, 161, 9004, 0, '5')",
    // 9005: two alarms and a normal record.
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, status, status_desc, alarmstatus)"
    " values (90051, 9101, 9005, 0, 'A', 3, 'hot', 0)",
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, status, alarmstatus) values (90052, 1, 9005, 0, 0, 0)",
    "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value, alarmstatus)"
    " values (90053, 9150, 9005, 2, 'warm', 0)",
};

// A payload holding just the packet head with this code; a caller appends the body itself, as
// pushAndSettle does.
QByteArray headOf(quint8 code)
{
    QByteArray p;
    P3Head h;
    h.code = code;
    h.Write(p);
    return p;
}

// The packet that reports a change to one element. The tests send 0xFFFFFFFF as the id to have the
// client reload all elements instead of a single one.
QByteArray seOperation(quint32 seId, quint8 change)
{
    P3SEOperation op;
    op.seId = seId;
    op.changeCode = change;
    QByteArray p;
    op.Write(p);
    return p;
}

} // namespace

// One patched database serves the whole class, while each client test starts its own fake
// collector and client against it. Data then reaches the client's status holder in two ways: by
// reloads from the database and by packets pushed through the collector. Edits to the database
// outlive a test, so a test that changes a row others read must put it back.
class TestP3MonitoringDb : public QObject
{
    Q_OBJECT

private:
    // Declared before m_db on purpose: members are destroyed in reverse order, so the database
    // object goes before the folder holding its file is removed.
    QTemporaryDir m_dir;
    QString m_file;
    // Stays null if initTestCase skips; no test function runs in that case.
    std::unique_ptr<ZURVDatabase> m_db;

    // First column of the first row. A failed query and an empty result both give an invalid
    // QVariant, which toInt() turns into 0 and toString() into an empty string.
    QVariant value(const QString& sql)
    {
        // The query object belongs to the caller, hence the unique_ptr.
        std::unique_ptr<QSqlQuery> q(m_db->dbExec(sql, QVariantList{}));
        return q && q->next() ? q->value(0) : QVariant();
    }

    // Connects to a fake collector and waits for the link: the full reload has run by then.
    bool connectClient(CP3MonitoringClient& client, FakeP3Collector& fake, ZURVDatabase* db,
                       EventLanguageDictionary* dict, int* heldAtConnect = nullptr)
    {
        // The spy must exist before connectToCollector, or a signal emitted during that call would
        // be lost; the count check below covers that case, because wait() reacts only to a further
        // emission.
        QSignalSpy up(&client, &CP3MonitoringClient::P3Connected);
        // Takes the element count inside the signal itself. Read after the wait, it could not show
        // whether the reload came before or after P3Connected.
        if (heldAtConnect)
            connect(&client, &CP3MonitoringClient::P3Connected, this,
                    [&client, heldAtConnect] { *heldAtConnect = client.statusHolder()->count(); });
        client.connectToCollector(fake.hostPort(), db, dict);
        return up.count() == 1 || up.wait(10000);
    }

    // Pushes a payload and a sentinel, and waits for the sentinel.
    static bool pushAndSettle(FakeP3Collector& fake, CP3MonitoringClient& client, const QByteArray& payload)
    {
        // The sentinel is a backup list, answered by DB_BackupList. Packets are handled in the
        // order pushed, so once that signal arrives the payload has been dealt with too, even if
        // it emits nothing of its own.
        QSignalSpy list(&client, &CP3MonitoringClient::DB_BackupList);
        fake.push(payload);
        // The explicit length 2 is needed: without it QByteArray would stop at the literal's first
        // zero byte and append nothing.
        fake.push(headOf(P3_DB_BACKUP_LIST) + QByteArray("\x00\x00", 2));
        return list.wait(5000);
    }

private slots:
    // A QSKIP here skips every test of the class, so a machine without the embedded engine reports
    // a skip and not failures.
    void initTestCase()
    {
        QString reason;
        if (!FbTest::prepareEmbedded(&reason))
            QSKIP(qPrintable(reason));
        m_file = m_dir.filePath(QStringLiteral("REZE.FDB"));
        // An empty text means success; otherwise it says what went wrong and becomes the failure
        // message.
        const QString error = FbTest::makePatchedDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        for (const QString& sql : Fixture)
            QVERIFY2(m_db->dbExecute(sql), qPrintable(sql));
    }

    void dictionary_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // A bare number is looked up as an event id and replaced by its text; an id without a text
        // comes back unchanged.
        QTest::newRow("number") << "700" << "Норма";
        QTest::newRow("unknown number") << "999" << "999";
        // The part before the first bar is the event id, the rest fill %1, %2 and so on: "701|3|5"
        // takes text 701 and puts 3 and 5 into it. Surplus fields are dropped, and a placeholder
        // without a field stays visible.
        QTest::newRow("piped") << "701|3|5" << "Канал 3 из 5";
        QTest::newRow("piped, extra field") << "701|3|5|9" << "Канал 3 из 5";
        QTest::newRow("piped, field missing") << "701|3" << "Канал 3 из %2";
        // "%10" is read as %1 followed by a literal 0, so field "a" gives "a0". QString::arg would
        // take it for placeholder number ten.
        QTest::newRow("placeholder 10") << "702|a" << "x a0 y";
        // What a peer sends in a field is never read as a placeholder again.
        QTest::newRow("piped, placeholder in a field") << "701|%2|5" << "Канал %2 из 5";
        QTest::newRow("piped unknown") << "999|a" << "999|a";
        // A "|" in a text that is no record (a notice naming a file): its tokens still read.
        QTest::newRow("tokens, text with a bar") << "%700%: a|b" << "Норма: a|b";
        QTest::newRow("tokens") << "A %700% B %700%" << "A Норма B Норма";
        // Each token in turn on the text built so far: a later token in an event text is expanded
        // too, an earlier one stays.
        QTest::newRow("tokens, a later token in an event text") << "%703% %700%" << "see Норма Норма";
        QTest::newRow("tokens, an earlier token in an event text") << "%700% %703%" << "Норма see %700%";
        // Unlike an unknown bare number, an unknown token vanishes from the text.
        QTest::newRow("unknown token") << "%999%x" << "x";
        // 99999999999 does not fit into 32 bits; such a token is removed like an unknown one.
        QTest::newRow("token of no number") << "a%99999999999%b" << "ab";
    }
    void dictionary()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        EventLanguageDictionary dict(m_db.get());
        // The fixture gives 'zz' the texts 700 to 704, which makes five. The 'yy' text for 700
        // must not be loaded; a further 'zz' text in the fixture raises this number.
        QCOMPARE(dict.size(), 5);  // the installation's language only
        QCOMPARE(dict.translate(in), out);
    }

    // An event text naming its own token doubles the text at every turn: the expansion stops
    // before the text would pass its bound, the tokens left stay, and the cut is counted.
    void dictionaryExpansionBound()
    {
        EventLanguageDictionary dict(m_db.get());
        const QString token = QStringLiteral("%704%");
        // Each token of the input asks for one turn, and a turn replaces all occurrences, doubling
        // the text. Twenty tokens would mean twenty doublings, of which nine fit. The second pass
        // shows that the cut counter adds up over calls and that the result stays the same.
        for (int turns = 0; turns < 2; ++turns) {
            const QString out = dict.translate(token.repeated(20));
            // 20 tokens of 5 characters doubled nine times is 51200; the tenth turn would give 102400.
            QCOMPARE(out, token.repeated(20 << 9));
            QVERIFY(out.size() <= EventLanguageDictionary::MaxTranslatedLength);
            QCOMPARE(dict.cutTranslations(), quint64(turns + 1));
        }
        // Below the bound nothing is cut: 2 tokens doubled twice.
        QCOMPARE(dict.translate(token + token), token.repeated(8));
        QCOMPARE(dict.cutTranslations(), quint64(2));
    }

    void fullReloadBeforeConnected()
    {
        FakeP3Collector fake;
        QVERIFY(fake.start());
        EventLanguageDictionary dict(m_db.get());
        CP3MonitoringClient client;
        int heldAtConnect = -1;
        QVERIFY(connectClient(client, fake, m_db.get(), &dict, &heldAtConnect));
        CSEMonitoringStatusHolder* holder = client.statusHolder();
        // At least five, for hosts 9001 to 9005; the restored backup may bring more. The initial
        // -1 would remain if the signal never came.
        QVERIFY(heldAtConnect >= 5);
        // With false the holder only looks an element up and returns null if it is absent; with
        // true it creates it.
        CSEMonitoringData* e = holder->elementData(9001, false);
        QVERIFY(e);
        // The 3 comes from board 90011. The 4 that indicator 90018 gets for its null status does
        // not outrank it.
        QCOMPARE(e->status(), 3);  // snoozed alarms count in the recalculation
        QCOMPARE(e->techStatus(), 0);
        QCOMPARE(e->removableCount({}), 6);

        CSEMonitoringItem* b1 = e->removableElement(90011);
        // Two elements share type 9101, so both are numbered, from the stored place plus one:
        // place 0 gives "Board 1".
        QCOMPARE(b1->name, QStringLiteral("Board 1"));
        QCOMPARE(b1->place, 1);
        QVERIFY(b1->snoozed);
        QCOMPARE(b1->statusText, QStringLiteral("Норма"));
        QCOMPARE(b1->logId, quint64(-1));
        CSEMonitoringItem* b2 = e->removableElement(90012);
        // A description is added in brackets after the number, while baseName and desc keep the
        // parts separately.
        QCOMPARE(b2->name, QStringLiteral("Board 2 (left)"));
        QCOMPARE(b2->baseName, QStringLiteral("Board"));
        QCOMPARE(b2->desc, QStringLiteral("left"));
        QCOMPARE(b2->place, 2);
        QCOMPARE(b2->statusText, QStringLiteral("Канал 2 из 4"));
        QCOMPARE(e->removableElement(90013)->name, QStringLiteral("CPU"));  // one of its type
        // An element that is not numbered has place -1, whatever the database stores.
        QCOMPARE(e->removableElement(90013)->place, -1);
        // Two slots share this type, yet the "#" in the signature keeps them without a number.
        QCOMPARE(e->removableElement(90014)->name, QStringLiteral("Slot"));  // signature with "#"
        // A headset is numbered even as the only one of its type, and only the description's part
        // before the first "~" is shown.
        QCOMPARE(e->removableElement(90016)->name, QStringLiteral("Гарнитура (Jabra) #1"));

        QCOMPARE(e->indicatorCount(), 2);  // the hidden one is left out
        CSEMonitoringItem* ch = e->indicator(90017);
        QCOMPARE(ch->name, QStringLiteral("Channels"));
        QCOMPARE(ch->desc, QStringLiteral("in use"));
        QCOMPARE(ch->typeId, 161);
        QCOMPARE(e->indicator(90018)->status, 4);  // null status
        QCOMPARE(e->indicator(90018)->statusText, QStringLiteral("Норма"));

        QCOMPARE(holder->elementData(9002, false)->techStatus(), 2);
        QCOMPARE(holder->elementData(9002, false)->status(), 0);
        // Its one element has status 3 but is hidden, so it does not count.
        QCOMPARE(holder->elementData(9003, false)->status(), 0);

        // Needs both a channel indicator (type 161, here "12") and a determined main unit. 9004
        // has the indicator, "5", but its main unit's status is 4.
        QVERIFY(client.hasActiveChannels(9001));
        QVERIFY(!client.hasActiveChannels(9004));  // main unit not determined

        // One element again after another control GUI changed it.
        QVERIFY(m_db->dbExecute("update tb_removable_elements set status = 2 where re_id = 90013"));
        QVERIFY(pushAndSettle(fake, client, seOperation(9001, 2)));
        QCOMPARE(holder->elementData(9001, false)->removableElement(90013)->status, 2);
        QVERIFY(m_db->dbExecute("update tb_removable_elements set status = 0 where re_id = 90013"));
        // A remote deletion reloads everything: an element the database lacks is gone.
        holder->elementData(12345, true);
        QVERIFY(pushAndSettle(fake, client, seOperation(0xFFFFFFFF, 3)));
        QVERIFY(!holder->elementData(12345, false));
        QVERIFY(holder->elementData(9001, false));
        // A local data change reloads the element at once.
        holder->elementData(9002, false)->setTechStatus(0);
        client.sendElementOperation(9002, 2);
        QCOMPARE(holder->elementData(9002, false)->techStatus(), 2);
    }

    void failingIdQueryKeepsState()
    {
        // The embedded engine takes any user name; GUEST may not read the elements table.
        ZURVDatabase guest(QString(), m_file, QStringLiteral("GUEST"), QStringLiteral("x"));
        if (!guest.checkConnection())
            QSKIP("the embedded engine refused the unprivileged user");
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CP3MonitoringClient client;
        QVERIFY(connectClient(client, fake, &guest, nullptr));
        CSEMonitoringStatusHolder* holder = client.statusHolder();
        QCOMPARE(holder->count(), 0);
        P3REStatus re;
        re.seId = 9001;
        re.reId = 1;
        re.seStatus = 3;
        re.reStatus = 3;
        QByteArray p;
        re.Write(p);
        QVERIFY(pushAndSettle(fake, client, p));
        QCOMPARE(holder->count(), 1);
        // Asks for a full reload whose id query fails. The element learned from the status packet
        // must survive: clearing the holder before the query succeeded would leave a count of 0.
        QVERIFY(pushAndSettle(fake, client, seOperation(0xFFFFFFFF, 0)));
        QCOMPARE(holder->count(), 1);
        QCOMPARE(holder->elementData(9001, false)->removableElement(1)->status, 3);
    }

    void closedDatabaseLeavesState()
    {
        ZURVDatabase missing(QString(), m_dir.filePath("absent.fdb"), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CP3MonitoringClient client;
        // Has to be announced before the message appears; QTest also fails the test if the message
        // never comes. The link itself still comes up without a database.
        QTest::ignoreMessage(QtDebugMsg, "CP3MonitoringClient.ReloadDataFromDB FAIL");
        QVERIFY(connectClient(client, fake, &missing, nullptr));
        client.statusHolder()->elementData(9001, true);
        QTest::ignoreMessage(QtDebugMsg, "CP3MonitoringClient.ReloadDataFromDB FAIL");
        client.reloadElementData(-1);
        QCOMPARE(client.statusHolder()->count(), 1);
    }

    void snooze()
    {
        FakeP3Collector fake;
        QVERIFY(fake.start());
        CP3MonitoringClient client;
        QVERIFY(connectClient(client, fake, m_db.get(), nullptr));
        QSignalSpy snoozed(&client, &CP3MonitoringClient::alarmSnoozed);
        client.snoozeAlarm(9005);
        // Two alarms, 90051 and 90053; the normal record 90052 is passed over.
        QCOMPARE(snoozed.count(), 2);
        QList<uint> ids{snoozed.at(0).at(1).toUInt(), snoozed.at(1).at(1).toUInt()};
        // Sorted because the order of the signals is not part of what is checked.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<uint>{90051, 90053}));
        for (const auto& args : snoozed) {
            if (args.at(1).toUInt() == 90051)
                QCOMPARE(args, (QVariantList{9005u, 90051u, false, "A", "hot"}));
            else
                QCOMPARE(args, (QVariantList{9005u, 90053u, true, "State", "warm"}));
        }
        QCOMPARE(value("select alarmstatus from tb_removable_elements where re_id = 90051").toInt(), 1);
        QCOMPARE(value("select alarmstatus from tb_snmp_indicators_value where ind_id = 90053").toInt(), 1);
        QCOMPARE(value("select alarmstatus from tb_removable_elements where re_id = 90052").toInt(), 0);
        // Both alarms are already marked, so a repeated snooze emits nothing.
        client.snoozeAlarm(9005);
        QCOMPARE(snoozed.count(), 2);
        // The reload reads the marks back.
        client.reloadElementData(9005);
        QVERIFY(client.statusHolder()->elementData(9005, false)->removableElement(90051)->snoozed);
        QVERIFY(!client.statusHolder()->elementData(9005, false)->firstUnsnoozedAlarm());
    }

    void saveOptionWhileAway()
    {
        FakeP3Collector fake;
        QVERIFY(fake.start());
        // Read while the collector runs, so that the client dials a real address where nobody
        // listens after stop().
        const QString where = fake.hostPort();
        fake.stop();
        CP3MonitoringClient client;
        client.connectToCollector(where, m_db.get());
        QVERIFY(!client.isConnected());
        const QString before = value("select str_value from db_options where option_name = 'LANGUAGE'").toString();
        // "English" is no integer, so with type "Int" the stored value must stay as it was.
        client.dbSaveOption("LANGUAGE", "English", "Int");
        QCOMPARE(value("select str_value from db_options where option_name = 'LANGUAGE'").toString(), before);
        // The quote and the dashes must arrive as plain data; pasted into the SQL text they would
        // end the string and comment out the rest.
        client.dbSaveOption("LANGUAGE", "English'--", "string");
        QCOMPARE(value("select str_value from db_options where option_name = 'LANGUAGE'").toString(),
                 QStringLiteral("English'--"));
        // Puts back the language, which decides which event texts a dictionary loads.
        client.dbSaveOption("LANGUAGE", before, "string");
        QCOMPARE(value("select str_value from db_options where option_name = 'LANGUAGE'").toString(), before);
    }
};

ZEDI_TEST_GUILESS_MAIN(TestP3MonitoringDb)
#include "tst_p3monitoring_db.moc"
