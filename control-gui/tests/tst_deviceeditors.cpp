// The element editor frame on a real embedded Firebird database: one gateway element 700 with two
// named MAC rows and additional addresses.
#include "appstate.h"
#include "testsupport/lenientxml.h"
#include "testsupport/timeoutscale.h"
#include "cguidbtestutil.h"
#include "controleditornoweb.h"
#include "elementeditorframe.h"
#include "cnorggwsetuper.h"
#include "csnmpvalue.h"
#include "dirueditor.h"
#include "ecsetuper.h"
#include "ui_dirueditor.h"
#include "fakesnmpdevice.h"
#include "fbtestsupport.h"
#include "filedownloader.h"
#include "pelogwconfigholder.h"
#include "pelogwradiotablemodel.h"
#include "norggwconfigmodel.h"
#include "norggweditor.h"
#include "norggwlineinterfaces.h"
#include "snmpcommunities.h"
#include "ui_norggweditor.h"
#include "ui_controleditornoweb.h"
#include "zurvdatabase.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QNetworkReply>
#include <QTableView>
#include <QGroupBox>
#include <QScrollBar>
#include <QTreeView>
#include <QTabWidget>
#include <QScopeGuard>
#include <QMenu>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

namespace {

// The rows are the smallest element the editors can load. eth1 is inserted before eth0, so a table
// that shows eth0 first proves sorting by name and not by insertion order. The MAC row with an
// empty host_macname carries the additional addresses. The description holds two blanks, a line
// break and another blank, so tests can tell the stored text from the collapsed form used in
// window titles.
const QStringList Fixture = {
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (950, 'Шлюз тест')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc, se_desc2, tech_status, tech_status_bak)"
    " values (700, 950, 'Шлюз  \n 1', '', 0, 0)",
    "insert into tb_ip_address (host_id, host_ip) values (700, '10.0.0.7')",
    "insert into tb_mac_address (host_id, host_macname, host_mac) values (700, 'eth1', 'dd:04')",
    "insert into tb_mac_address (host_id, host_macname, host_mac) values (700, 'eth0', 'aa:01')",
    "insert into tb_mac_address (host_id, host_macname, host_mac) values (700, '', '10.0.1.1')",
};

} // namespace

// Tests of the element editors, run as dialogs against a database copy and, for the gateway
// editors, against a fake SNMP device. QTest calls init() and cleanup() around each test function
// and each data row, so database changes do not carry over, while the global settings from
// initTestCase() and the geometry file stay for the whole class. Message boxes are answered
// through answerBoxes(), which collects their texts in m_boxes; a test then checks that list to
// prove that a box came or that none did.
class TestDeviceEditors : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. A QSKIP here skips the whole class, so a machine without a
    // usable embedded database reports a skip and not a row of failures. The globals set below are
    // read by the editors and are not put back afterwards.
    void initTestCase()
    {
        QString reason;
        if (!FbTest::prepareEmbedded(&reason))
            QSKIP(qPrintable(reason));
        QVERIFY(m_dir.isValid());
        // Window titles are compared in full later, and they start with this text.
        applicationTitle = QStringLiteral("ЗУРВ");
        // Points the saved window geometry into the temporary directory, so hiding an editor in a
        // test does not touch the settings of whoever runs it. geometryPerElement() and
        // ecTablePages() write their prepared values to the same file.
        geoConfigFile = QDir(m_dir.path()).filePath(QStringLiteral("control-gui_geo.conf"));
        snmpReadCommunity = QStringLiteral("tuxedo");
        // The Norg tests run with an empty write community and still expect their sets in the
        // device's log, so they also cover a gateway for which no write community is configured.
        setSnmpWriteCommunity(SnmpDeviceFamily::NorgGateway, QString());
        // The fake device has one read-write community.
        setSnmpWriteCommunity(SnmpDeviceFamily::EcGateway, QStringLiteral("tuxedo"));
    }

    // Builds a new database before each test function and each data row. The statements of the
    // fixture run in their listed order through exec(), which commits them one at a time, so the
    // editors see them as stored data.
    void init()
    {
        // The counter gives each copy its own name, editors-1.fdb, then editors-2.fdb and so on,
        // so a file that could not be removed does not collide with the next test's database.
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("editors-%1.fdb").arg(++m_copy));
        const QString error = FbTest::makePatchedDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        for (const QString& sql : Fixture)
            QVERIFY2(exec(sql), qPrintable(sql));
        // Texts collected by an earlier test would otherwise be counted in this test's box checks.
        m_boxes.clear();
    }

    // The order matters. Pending timers go first, so none fires while the rest is taken down; then
    // the connection is closed, and only then is its file removed. The editors hold the raw
    // pointer from m_db, so a test must have destroyed its editor before this runs; those on the
    // stack are gone by then.
    void cleanup()
    {
        qDeleteAll(findChildren<QTimer*>());
        m_db.reset();
        QFile::remove(m_file);
    }

    // Checks what the constructor alone loads: nothing is shown until the last lines, so the
    // values must be there before the first show event.
    void frameLoads()
    {
        ControlEditorNoWeb editor(700, m_db.get());
        Ui::ControlEditorNoWeb* ui = editor.form();
        QCOMPARE(editor.objectName(), QStringLiteral("ControlEditorNoWeb"));
        QCOMPARE(editor.property("hostid").toInt(), 700);
        // The run of blanks and the line break in the stored description becomes one blank in the
        // title, which keeps it on one line. The stored text itself is not altered, as
        // refusedInput() shows.
        QCOMPARE(editor.windowTitle(), QStringLiteral("ЗУРВ - Параметры Устройства: Шлюз 1"));
        QCOMPARE(ui->edHostID->text(), QStringLiteral("700"));
        QCOMPARE(ui->edHostType->text(), QStringLiteral("Шлюз тест"));
        QVERIFY(!ui->edHostType->isEnabled());
        QCOMPARE(ui->edIPAddress->text(), QStringLiteral("10.0.0.7"));
        // isHidden() looks at the widget's own hidden state. isVisible() would be false for every
        // child here, since the dialog has not been shown yet, and would prove nothing.
        QVERIFY(ui->btIPAddressCheck->isHidden());
        QVERIFY(!ui->btIPAddressCheck->icon().isNull());

        QTableWidget* t = ui->tbMACs;
        // Two named MAC rows sorted by name, then the row for the additional addresses: eth0,
        // eth1, extra. The value in row 1 therefore has to be that of eth1, which was inserted
        // first.
        QCOMPARE(t->rowCount(), 3);
        QCOMPARE(t->item(0, 0)->text(), QStringLiteral("eth0"));
        QCOMPARE(t->item(1, 1)->text(), QStringLiteral("dd:04"));
        // No flags at all, so a named MAC can be neither edited nor selected; the additional
        // addresses below are the one value in this table checked to be editable.
        QCOMPARE(t->item(1, 1)->flags(), Qt::NoItemFlags);
        QCOMPARE(t->item(2, 0)->text(), QStringLiteral("Дополнительные адреса"));
        QTableWidgetItem* extra = editor.extraAddressesItem();
        // Compares pointers, not texts: the accessor must return the very item in the table,
        // because other tests edit through it and expect the editor to notice.
        QCOMPARE(extra, t->item(2, 1));
        QVERIFY(extra->flags() & Qt::ItemIsEditable);
        QCOMPARE(extra->text(), QStringLiteral("10.0.1.1"));

        // Typing the loaded text back clears the change mark again.
        extra->setText(QStringLiteral("10.0.1.1,10.0.1.2"));
        // The mark follows the comparison with the loaded text, not the mere fact of an edit: a
        // second address sets it, and typing the single loaded address again removes it.
        QVERIFY(extra->data(ElementEditorFrame::ChangedRole).toBool());
        extra->setText(QStringLiteral("10.0.1.1"));
        QVERIFY(!extra->data(ElementEditorFrame::ChangedRole).toBool());
        editor.show();
        screenshot(&editor, QStringLiteral("controleditornoweb"));
    }

    // Changes all three editable values and confirms. The editor is on the heap because
    // configChanged is expected from its destruction, so the test has to choose that moment
    // itself.
    void acceptWritesChanges()
    {
        auto* editor = new ControlEditorNoWeb(700, m_db.get());
        // The spy keeps the recorded signals after its sender is gone, so it can still be read
        // after the delete below.
        QSignalSpy changed(editor, &ControlEditorNoWeb::configChanged);
        QSignalSpy hostChanged(m_db.get(), &ZURVDatabase::hostAddressChanged);
        editor->show();
        Ui::ControlEditorNoWeb* ui = editor->form();
        ui->edIPAddress->setText(QStringLiteral("10.0.0.8"));
        ui->edDescription->setPlainText(QStringLiteral(" Шлюз 2 "));
        editor->extraAddressesItem()->setText(QStringLiteral("10.0.1.1,10.0.1.3"));
        ui->btOk->click();
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        QVERIFY(!editor->isVisible());
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(value("select host_ip from tb_ip_address where host_id = 700").toString(), QStringLiteral("10.0.0.8"));
        // The description is stored with its outer blanks; nothing trims it on the way to the
        // database.
        QCOMPARE(value("select se_desc from tb_sys_elements where host_id = 700").toString(), QStringLiteral(" Шлюз 2 "));
        QCOMPARE(value("select host_mac from tb_mac_address where host_id = 700 and host_macname = ''").toString(),
                 QStringLiteral("10.0.1.1,10.0.1.3"));
        // One signal from the database for the changed host address, sent while the dialog is
        // being confirmed.
        QCOMPARE(hostChanged.count(), 1);
        // Confirming alone does not announce the change. The count goes from 0 to 1 with the
        // delete, so a listener hears of it only once the editor is going away, with all writes
        // done.
        QCOMPARE(changed.count(), 0);
        delete editor;
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 700);
        QCOMPARE(changed.at(0).at(1).value<quint8>(), quint8(2));
    }

    // In each row exactly one of the two inputs is unacceptable and the other is a valid new
    // value. That lets refusedInput() prove that nothing is written, not just that the bad field
    // is left alone.
    void refusedInput_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message");
        QTest::newRow("incomplete address") << "10.1" << "Шлюз" << "IP адрес указан не полностью: 10.1";
        QTest::newRow("blank description") << "10.0.0.9" << "  \n " << "Название не должно быть пустым!";
        // The name goes into action records and, as its resource's name, into the positions'
        // lists: their separators are refused.
        QTest::newRow("bar in the description") << "10.0.0.9" << "Шлюз|2" << "Название не может содержать символы \"|\", \",\" и \"-->\".";
        QTest::newRow("comma in the description") << "10.0.0.9" << "Шлюз, РЦ" << "Название не может содержать символы \"|\", \",\" и \"-->\".";
        QTest::newRow("arrow in the description") << "10.0.0.9" << "Шлюз-->2" << "Название не может содержать символы \"|\", \",\" и \"-->\".";
    }

    // A refused input has to show one message, keep the dialog open and leave both stored values
    // as the fixture wrote them. With an incomplete address the valid description is not stored
    // either, and the other way round, so the checks run ahead of the first write.
    void refusedInput()
    {
        QFETCH(QString, address);
        QFETCH(QString, description);
        QFETCH(QString, message);
        ControlEditorNoWeb editor(700, m_db.get());
        editor.show();
        editor.form()->edIPAddress->setText(address);
        editor.form()->edDescription->setPlainText(description);
        // Must be armed before the click: the box runs its own event loop inside click(), which
        // would not return if nobody closed the box.
        answerBoxes();
        editor.form()->btOk->click();
        QCOMPARE(m_boxes, QStringList{message});
        QVERIFY(editor.isVisible());
        QCOMPARE(value("select host_ip from tb_ip_address where host_id = 700").toString(), QStringLiteral("10.0.0.7"));
        QCOMPARE(value("select se_desc from tb_sys_elements where host_id = 700").toString(), QStringLiteral("Шлюз  \n 1"));
    }

    // A refused additional-address write (longer than the column) is shown and the dialog stays
    // open; the earlier description write stays committed.
    void failedExtraAddressesKeepDialog()
    {
        // Confirming writes the description before the additional addresses, and the steps do not
        // share one transaction. The test relies on that order to end with the first value changed
        // and the second unchanged.
        ControlEditorNoWeb editor(700, m_db.get());
        editor.show();
        editor.form()->edDescription->setPlainText(QStringLiteral("Шлюз 3"));
        // Nine characters repeated 40 times make 360 characters, more than the column takes, so
        // the refusal comes from the database and not from a check in the dialog.
        editor.extraAddressesItem()->setText(QStringLiteral("10.0.1.9,").repeated(40));
        answerBoxes();
        editor.form()->btOk->click();
        QCOMPARE(m_boxes.size(), 1);
        // The word comes from Firebird's own error text, which shows that the database's reason
        // reaches the user.
        QVERIFY2(m_boxes.at(0).contains(QStringLiteral("truncation")), qPrintable(m_boxes.at(0)));
        QVERIFY(editor.isVisible());
        // Rejected is also the result of a dialog that has not been finished, so together with the
        // visibility check it says that the failed write did not accept the dialog.
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(value("select se_desc from tb_sys_elements where host_id = 700").toString(), QStringLiteral("Шлюз 3"));
        QCOMPARE(value("select host_mac from tb_mac_address where host_id = 700 and host_macname = ''").toString(),
                 QStringLiteral("10.0.1.1"));
    }

    // Hidden while maximised: only "_M" is written; the stored position and size stay.
    void geometryPerElement()
    {
        {
            // The inner scope ends this settings object before the editor is created; its
            // destructor writes the values to the file the editor then reads.
            QSettings geo(geoConfigFile, QSettings::IniFormat);
            // The key is made of the editor's object name and the host id, ControlEditorNoWeb and
            // 700, so two elements keep separate window positions. The endings _P, _S and _M hold
            // position, size and the maximised state.
            geo.setValue("Geometry/ControlEditorNoWeb700_P", QPoint(30, 40));
            geo.setValue("Geometry/ControlEditorNoWeb700_S", QSize(700, 300));
        }
        ControlEditorNoWeb editor(700, m_db.get());
        // The stored size is applied by the constructor, before any show.
        QCOMPARE(editor.size(), QSize(700, 300));
        editor.showMaximized();
        editor.hide();
        // Opened after hide(), which is the moment the editor saves its geometry.
        QSettings geo(geoConfigFile, QSettings::IniFormat);
        QVERIFY(geo.value("Geometry/ControlEditorNoWeb700_M").toBool());
        QCOMPARE(geo.value("Geometry/ControlEditorNoWeb700_P").toPoint(), QPoint(30, 40));
        QCOMPARE(geo.value("Geometry/ControlEditorNoWeb700_S").toSize(), QSize(700, 300));
    }

    // The probe reads the build text; the tree is built and its groups read from the device.
    void norgConnectAndApply_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }

    // Follows one gateway from connection to apply, with a device that takes the trigger and with
    // one that refuses it. The trigger's OID is asked from the same setup class the editor uses,
    // so the test stays right if the numbering changes. The fake device's log then shows exactly
    // which sets arrived.
    void norgConnectAndApply()
    {
        QFETCH(bool, refuse);
        FakeSnmpDevice device;
        device.addTable(QStringLiteral("norg-v2.table"));
        QString trigger;
        {
            // A short-lived object used only to look up the OID. It is destroyed at the end of the
            // scope, before the fake device is started, and the 2 selects the second gateway
            // version, matching the table loaded above.
            CNorgGWSetuper probe(QStringLiteral("127.0.0.1"), 2, nullptr);
            trigger = probe.restarter->property(0)->primary()->oid();
        }
        // The last argument makes the device refuse a set on this row, while reading it still
        // works. The refusal is then logged with REFUSED in place of SET.
        if (refuse)
            device.addRow(trigger, QStringLiteral("integer"), QStringLiteral("0"), true);
        if (!startDevice(device))
            QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");

        NorgGwEditor editor(700, m_db.get(), 12);
        QCOMPARE(editor.windowTitle(), QStringLiteral("ЗУРВ - Параметры ЖУЗ-А ZUD: Шлюз 1"));
        QVERIFY(editor.form()->cbV2->isChecked());
        QVERIFY(!editor.form()->btApplyConfig->isEnabled());
        // The address has to be set before show(), because showing the editor starts the
        // connection. The address from the fixture would lead to a host that does not answer.
        editor.form()->edIPAddress->setText(device.address());
        editor.show();
        // The tree is enabled once the connection and the build have finished, which makes it the
        // signal to wait for. The limit is scaled, since the fake device can be slow on a loaded
        // machine.
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        QVERIFY(editor.form()->btApplyConfig->isEnabled());
        QStandardItem* root = editor.configModel()->item(0);
        QCOMPARE(root->text(), device.address());
        QStandardItem* vm = root->child(0);
        QCOMPARE(vm->text(), QStringLiteral("Состояние ВМ"));
        // Expanding the node triggers the reading of its values, and the next line checks without
        // waiting: the values are there when expand() returns.
        editor.form()->treeView->expand(vm->index());
        QCOMPARE(vm->child(2, 1)->text(), QStringLiteral("2.1.0 build 7"));
        // The network parameters were read by the build (expanded there).
        QStandardItem* globals = root->child(2);
        QCOMPARE(globals->text(), QStringLiteral("Основные параметры"));
        // The network group is taken as the last child instead of by a fixed row, so parameters
        // added above it do not break the test.
        QStandardItem* networks = globals->child(globals->rowCount() - 1);
        QCOMPARE(networks->text(), QStringLiteral("Сетевые параметры"));
        QCOMPARE(networks->child(0, 1)->text(), QStringLiteral("10.1.1.1"));
        QVERIFY(!editor.form()->btIPAddressCheck->icon().isNull());
        if (!refuse)
            screenshot(&editor, QStringLiteral("norggweditor"));

        QSignalSpy applied(&editor, &NorgGwEditor::monitoringConfigApply);
        QSignalSpy restarted(&editor, &NorgGwEditor::monitoringHostRestart);
        // Sets sent while connecting would otherwise appear in the exact comparison below.
        device.clearSetLog();
        answerBoxes();
        editor.form()->btApplyConfig->click();
        if (refuse) {
            QCOMPARE(device.setLog(), QStringList{QStringLiteral("REFUSED %1 integer 1").arg(trigger)});
            QCOMPARE(m_boxes.size(), 1);
            QVERIFY2(m_boxes.at(0).startsWith(QStringLiteral("Не удалось применить конфигурацию")),
                     qPrintable(m_boxes.at(0)));
            // On a refusal neither signal may go out, or the event log would record an apply that
            // never took place on the gateway.
            QCOMPARE(applied.count(), 0);
            QCOMPARE(restarted.count(), 0);
        } else {
            QCOMPARE(device.setLog(), QStringList{QStringLiteral("SET %1 integer 1").arg(trigger)});
            QVERIFY(m_boxes.isEmpty());
            QCOMPARE(applied.count(), 1);
            QCOMPARE(restarted.count(), 1);
            QCOMPARE(applied.at(0).at(0).toInt(), 700);
        }
        // In the accepted case no box came, so the answer armed above is still waiting and would
        // confirm some later dialog. Deleting the timers below this object withdraws it.
        qDeleteAll(findChildren<QTimer*>());
        if (refuse)
            return;

        // A second connection started from the events that the first lets through: the tree is
        // built once, by the newer attempt.
        QPushButton* connectButton = editor.form()->btIPAddressCheck;
        // The queued click runs inside the connection started by the next line, since that
        // connection processes events while it waits. The outer attempt is then the older one and
        // must stop without building.
        QTimer::singleShot(0, connectButton, [connectButton] { connectButton->click(); });
        connectButton->click();
        QVERIFY(editor.form()->treeView->isEnabled());
        // Fetched again because the reconnection rebuilt the tree; the item pointers from before
        // are no longer valid.
        root = editor.configModel()->item(0);
        QStringList groups;
        for (int r = 0; r < root->rowCount(); ++r)
            groups << root->child(r)->text();
        // Comparing the whole list catches an attempt that was overtaken and still added its
        // groups: the names would then appear twice.
        QCOMPARE(groups, (QStringList{"Состояние ВМ", "Состояние сетевых интерфейсов", "Основные параметры",
                                      "Интерфейсы"}));
    }

    // The type number alone chooses the version: 3 gives version 1, and 12 as well as 7 give
    // version 2, where only 12 adds ZUD to the title. The ggs switch matters for version 1, which
    // loses its routing and signalling pages without it; the last row shows that version 2 keeps
    // its five pages with the switch off.
    void norgUnreachable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("ggs");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("pages");
        const QString main = QStringLiteral("Основные параметры"), signalling = QStringLiteral("Параметры сигнализаций");
        const QStringList version2{main, "VoIP пиры", "Паттерны", "Файлы", signalling};
        QTest::newRow("version 1") << 3 << true << "Параметры ЖУЗ-А"
                                   << QStringList{main, "Внутренние таблицы маршрутизации", signalling, "Резервирование"};
        QTest::newRow("version 1 without routing") << 3 << false << "Параметры ЖУЗ-А"
                                                   << QStringList{main, "Резервирование"};
        QTest::newRow("version 2") << 12 << true << "Параметры ЖУЗ-А ZUD" << version2;
        QTest::newRow("any other type") << 7 << false << "Параметры ЖУЗ-А" << version2;
    }

    // A gateway that does not answer: the version's pages are there but stay disabled, as do the
    // tree and "Применить конфигурацию"; each change of the mode connects once more; "OK" writes the
    // element's fields all the same, an empty description too.
    void norgUnreachable()
    {
        QFETCH(int, type);
        QFETCH(bool, ggs);
        QFETCH(QString, title);
        QFETCH(QStringList, pages);
        const bool savedGgs = norgGwShowGgs;
        // Puts the global back on every way out. A failed QCOMPARE returns from the function at
        // once, so a plain assignment at the end would be skipped and the next row would run with
        // the wrong value.
        auto restore = qScopeGuard([&] { norgGwShowGgs = savedGgs; });
        norgGwShowGgs = ggs;

        auto* editor = new NorgGwEditor(700, m_db.get(), qint16(type));
        Ui::NorgGwEditor* ui = editor->form();
        QCOMPARE(editor->windowTitle(), QStringLiteral("ЗУРВ - %1: Шлюз 1").arg(title));
        QCOMPARE(ui->cbV1->isChecked(), type == 3);
        QCOMPARE(ui->cbV2->isChecked(), type != 3);
        // Each connection attempt inserts one new root item, even when the gateway does not
        // answer, so the number of insertions counts the attempts.
        QSignalSpy connections(editor->configModel(), &QStandardItemModel::rowsInserted);
        editor->show();
        const QString unreachable = QStringLiteral("Шлюз по адресу 10.0.0.7 недоступен!");
        QTRY_COMPARE_WITH_TIMEOUT(editor->configModel()->item(0)->text(), unreachable, TestSupport::ScaledMs(15000));
        QCOMPARE(connections.count(), 1);
        QVERIFY(ui->cbRW->isChecked());
        // Returns the tab titles when everything is closed, and otherwise a single text naming
        // what is open. One comparison with the expected titles thus checks both, and a failure
        // prints the cause. The first tab is left out of the enabled check and is covered by the
        // tree and the apply button.
        const auto closed = [&] {
            QStringList titles;
            for (int i = 0; i < ui->tabs->count(); ++i) {
                titles << ui->tabs->tabText(i);
                if (i > 0 && ui->tabs->widget(i)->isEnabled())
                    return QStringList{QStringLiteral("page %1 enabled").arg(i)};
            }
            if (ui->treeView->isEnabled() || ui->btApplyConfig->isEnabled())
                return QStringList{QStringLiteral("tree or apply enabled")};
            return titles;
        };
        QCOMPARE(closed(), pages);

        // "Текущая" and back to "Новая": one connection each, the same closed state.
        for (QCheckBox* mode : {ui->cbRO, ui->cbRW}) {
            const int before = connections.count();
            mode->click();
            QTRY_COMPARE_WITH_TIMEOUT(editor->configModel()->item(0)->text(), unreachable, TestSupport::ScaledMs(15000));
            // Exactly one more attempt. Two would mean that both check boxes of the pair start a
            // connection when one is switched on and the other off.
            QCOMPARE(connections.count(), before + 1);
            QCOMPARE(closed(), pages);
        }

        // This editor takes an empty description, whereas ControlEditorNoWeb refuses a blank one,
        // see refusedInput(). The difference is intended and must survive changes to the shared
        // frame.
        ui->edDescription->setPlainText(QString());
        ui->btOK->click();
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(value("select se_desc from tb_sys_elements where host_id = 700").toString(), QString());
        // Created after the confirmation, so its one signal can only come from the delete, the
        // same rule as in acceptWritesChanges().
        QSignalSpy finished(editor, &NorgGwEditor::configChanged);
        delete editor;
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(1).toInt(), 2);
    }

    // The VoIP peer page of a version 2 gateway: read when first shown, one set per edited cell,
    // a refused set shown and the device's value read back.
    void norgPeerTable()
    {
        // Follows one peer table through reading, a good edit, a refused edit, registration,
        // renaming and removal. The later steps build on the earlier ones: the URI written in row
        // 0 is the one that registration stores.
        FakeSnmpDevice device;
        device.addTable(QStringLiteral("norg-v2.table"));
        QString uri0, uri1;
        {
            CNorgGWSetuper probe(QStringLiteral("127.0.0.1"), 2, nullptr);
            // Property 2 of a record is shown in column 2 of the table, so these two OIDs belong
            // to the cells (0, 2) and (1, 2) that are edited below.
            uri0 = probe.voipPeersTable->records.at(0)->property(2)->primary()->oid();
            uri1 = probe.voipPeersTable->records.at(1)->property(2)->primary()->oid();
        }
        device.addRow(uri0, QStringLiteral("string"), QStringLiteral("RTP:239.1.1.1:5004"));
        // Readable but not writable, so an edit of row 1 fails and the old value can still be
        // fetched back.
        device.addRow(uri1, QStringLiteral("string"), QStringLiteral("sip:b@10.0.0.2"), true);
        if (!startDevice(device))
            QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");

        NorgGwEditor editor(700, m_db.get(), 12);
        editor.form()->edIPAddress->setText(device.address());
        editor.show();
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        QCOMPARE(editor.form()->tabs->count(), 5);
        QCOMPARE(editor.form()->tabs->widget(1), editor.tablePage(QStringLiteral("tabVoipPeers")));
        QCOMPARE(editor.form()->tabs->widget(4), editor.tablePage(QStringLiteral("tabSignalling")));
        QTableView* view = editor.tableView(QStringLiteral("tableVoipPeers"));
        QVERIFY(!view->isEnabled());
        editor.form()->tabs->setCurrentIndex(1);
        // Checked without waiting: the page is read within the tab change, and the view is enabled
        // when setCurrentIndex() returns.
        QVERIFY(view->isEnabled());
        auto* model = qobject_cast<QStandardItemModel*>(view->model());
        QCOMPARE(model->rowCount(), 256);
        QCOMPARE(model->columnCount(), 7);
        QVERIFY(view->isColumnHidden(0));
        QCOMPARE(model->item(0, 2)->text(), QStringLiteral("RTP:239.1.1.1:5004"));
        // A record for which the device has no value keeps its row and shows this placeholder, so
        // the row number still equals the record number.
        QCOMPARE(model->item(5, 2)->text(), QStringLiteral("<не поддерживается>"));
        screenshot(&editor, QStringLiteral("norggweditor-peers"));

        device.clearSetLog();
        answerBoxes();
        // Changing the item's text is what a cell editor does on commit. The set goes out inside
        // setText(), so the log can be read on the next line.
        model->item(0, 2)->setText(QStringLiteral("RTP:239.1.1.9:5004"));
        QCOMPARE(device.setLog(), QStringList{QStringLiteral("SET %1 string RTP:239.1.1.9:5004").arg(uri0)});
        QVERIFY(m_boxes.isEmpty());
        model->item(1, 2)->setText(QStringLiteral("sip:refused"));
        // Two entries in total, one for the good edit and one for the refused one. Putting the
        // device's value back into the cell changes the item again, and this count shows that it
        // does not send a third set.
        QCOMPARE(device.setLog().size(), 2);
        QVERIFY(device.setLog().at(1).startsWith(QStringLiteral("REFUSED %1").arg(uri1)));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(model->item(1, 2)->text(), QStringLiteral("sip:b@10.0.0.2"));
        qDeleteAll(findChildren<QTimer*>());

        // Registration: written twice, signalled twice, the URIs crosswise, the default name.
        QVERIFY(exec("update or insert into tb_removable_element_types (re_type_id, re_type_desc) values (1, 'CM')"
                     " matching (re_type_id)"));
        QVERIFY(exec("insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc)"
                     " values (7002, 1, 700, 0, 'CM')"));
        // This role in the first column holds the registration state of the peer: 0 before, 1
        // after peerRegister and 0 again after peerUnregister.
        QCOMPARE(model->item(0, 0)->data(Qt::UserRole + 9).toInt(), 0);
        QSignalSpy resources(&editor, &NorgGwEditor::gwResourceChanged);
        // peerRegister takes no argument and works on the current row, so the row has to be chosen
        // first.
        view->setCurrentIndex(model->index(0, 2));
        m_boxes.clear();
        answerBoxes();
        // Called by name, as the slot is not reachable directly from here. invokeMethod() returns
        // false when no such slot exists, so a renamed slot fails here and does not pass
        // unnoticed.
        QVERIFY(QMetaObject::invokeMethod(&editor, "peerRegister"));
        QCOMPARE(m_boxes, QStringList());
        qDeleteAll(findChildren<QTimer*>());
        QCOMPARE(resources.count(), 2);
        QCOMPARE(model->item(0, 0)->data(Qt::UserRole + 9).toInt(), 1);
        // The default name is put together from the host id and the peer number: host 700 and peer
        // 0 give PEER.700.0.
        QCOMPARE(model->item(0, 6)->text(), QStringLiteral("PEER.700.0"));
        // A peer belongs to no line interface and is stored with the interface number -1. Its URI
        // lands in turi, and it is the value edited above, not the one the device started with.
        QCOMPARE(CguiDbTest::value(*m_db, QStringLiteral("select turi from tb_norg_gw_resources"
                                                         " where host_id = 700 and li_number = -1")).toString(),
                 QStringLiteral("RTP:239.1.1.9:5004"));
        // A name typed into the name cell becomes the registration's description.
        device.clearSetLog();
        model->item(0, 6)->setText(QStringLiteral("Peer A"));
        // The name lives in the database alone, so this cell, unlike its neighbours, must not
        // cause a set on the gateway.
        QVERIFY(device.setLog().isEmpty());
        QCOMPARE(model->item(0, 6)->text(), QStringLiteral("Peer A"));
        QCOMPARE(resources.count(), 3);
        QVERIFY(QMetaObject::invokeMethod(&editor, "peerUnregister"));
        QCOMPARE(model->item(0, 0)->data(Qt::UserRole + 9).toInt(), 0);
        QCOMPARE(model->item(0, 6)->text(), QString());
    }

    // The standby page names its codes as soon as it is shown: mode, service, control mode and
    // state by name, and the service editor lists every service; a choice is written as its code.
    void norgStandbyNames()
    {
        // Serves numeric codes for one standby record and one status record, then checks the names
        // shown for them. The page is operated with real mouse and key events, since the editor in
        // the cell appears only through them.
        FakeSnmpDevice device;
        device.addTable(QStringLiteral("norg-v1.table"));
        QString serviceOid;
        {
            CNorgGWSetuper probe(QStringLiteral("127.0.0.1"), 1, nullptr);
            CNORGGWProperties* standby = probe.standbyTable->records.at(0);
            CNORGGWProperties* status = probe.standbyStatusTable->records.at(0);
            serviceOid = standby->property(2)->primary()->oid();
            // The expected names below belong to these values: mode 2 shows as Varnox, control
            // mode 1 as the standard one, and service 65793 as line interface 1, channel 1. The
            // status service 70000 is shown as the bare number, which covers a code without a
            // name.
            device.addRow(standby->property(1)->primary()->oid(), QStringLiteral("integer"), QStringLiteral("2"));
            device.addRow(serviceOid, QStringLiteral("integer"), QStringLiteral("65793"));
            device.addRow(standby->property(5)->primary()->oid(), QStringLiteral("integer"), QStringLiteral("1"));
            device.addRow(status->property(1)->primary()->oid(), QStringLiteral("integer"), QStringLiteral("1"));
            device.addRow(status->property(2)->primary()->oid(), QStringLiteral("integer"), QStringLiteral("70000"));
            device.addRow(status->property(4)->primary()->oid(), QStringLiteral("integer"), QStringLiteral("8"));
        }
        if (!startDevice(device))
            QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");

        NorgGwEditor editor(700, m_db.get(), 3);
        editor.form()->edIPAddress->setText(device.address());
        editor.show();
        // Mouse events need a window that is on the screen with its final layout; positions taken
        // earlier could miss the tab or the cell.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        QTabWidget* tabs = editor.form()->tabs;
        const int standbyTab = tabs->indexOf(editor.tablePage(QStringLiteral("tabStandby")));
        // indexOf() returns -1 for a page that is not among the tabs, and 0 would be the first
        // tab, so this one check excludes both.
        QVERIFY(standbyTab > 0);
        // A click in the middle of the tab goes the way a user takes, and it has to load the page
        // just as setCurrentIndex() does in other tests.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(standbyTab).center());
        QCOMPARE(tabs->currentIndex(), standbyTab);

        QTableView* view = editor.tableView(QStringLiteral("tableStandby"));
        QTableView* statusView = editor.tableView(QStringLiteral("tableStandbyStatus"));
        QTRY_VERIFY(view->isEnabled() && view->model()->rowCount() > 0);
        QCOMPARE(view->model()->index(0, 1).data().toString(), QStringLiteral("Varnox"));
        QCOMPARE(view->model()->index(0, 2).data().toString(), QStringLiteral("ЖУЗ-А. Линейный интерфейс 1 канал 1"));
        QCOMPARE(view->model()->index(0, 5).data().toString(), QStringLiteral("Стандартный"));
        QVERIFY(statusView->model()->rowCount() > 0);
        QCOMPARE(statusView->model()->index(0, 1).data().toString(), QStringLiteral("Standby"));
        QCOMPARE(statusView->model()->index(0, 2).data().toString(), QStringLiteral("70000"));
        QCOMPARE(statusView->model()->index(0, 4).data().toString(), QStringLiteral("Standby"));
        screenshot(&editor, QStringLiteral("norggweditor-standby"));

        // The service editor opened by a double click holds the 38 services, on the cell's own.
        const QRect cell = view->visualRect(view->model()->index(0, 2));
        // The first click makes the cell current and the double click opens its editor. The combo
        // box is created as a child of the viewport, which is where it is searched for.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QComboBox* combo = nullptr;
        QTRY_VERIFY((combo = view->viewport()->findChild<QComboBox*>()) != nullptr);
        QCOMPARE(combo->count(), 38);
        QCOMPARE(combo->currentText(), QStringLiteral("ЖУЗ-А. Линейный интерфейс 1 канал 1"));
        device.clearSetLog();
        answerBoxes();
        // One step down moves to the next service, and Return commits it. The list is in the order
        // of the codes here: from 65793 to 65794, that is from channel 1 to channel 2 of the same
        // interface.
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Return);
        // Waited for, because the view hands over the committed value through the event loop. The
        // log must hold the code and not the name, and one set only.
        QTRY_COMPARE(device.setLog(), QStringList{QStringLiteral("SET %1 integer 65794").arg(serviceOid)});
        QCOMPARE(view->model()->index(0, 2).data().toString(), QStringLiteral("ЖУЗ-А. Линейный интерфейс 1 канал 2"));
        QVERIFY(m_boxes.isEmpty());
        qDeleteAll(findChildren<QTimer*>());
    }

    // An edited network parameter is written with one set; a refused one is shown and the
    // device's value comes back into the cell.
    void norgEditWritesBack()
    {
        // The same rule as for the peer table, here for the parameter tree: the address row
        // accepts a set and the mask row refuses it.
        FakeSnmpDevice device;
        device.addTable(QStringLiteral("norg-v2.table"));
        QString refusedOid;
        {
            CNorgGWSetuper probe(QStringLiteral("127.0.0.1"), 2, nullptr);
            // Property 1 of the network group is the row with index 1 in the tree, so the refused
            // edit below goes to child(1, 1).
            refusedOid = probe.networks->property(1)->primary()->oid();
        }
        device.addRow(refusedOid, QStringLiteral("string"), QStringLiteral("255.255.255.0"), true);
        if (!startDevice(device))
            QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
        NorgGwEditor editor(700, m_db.get(), 12);
        editor.form()->edIPAddress->setText(device.address());
        editor.show();
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        QStandardItem* globals = editor.configModel()->item(0)->child(2);
        QStandardItem* networks = globals->child(globals->rowCount() - 1);
        QVERIFY(networks->child(0, 1)->isEditable());
        device.clearSetLog();
        // Written with the edit role, as an item delegate does. The log is complete when setData()
        // returns.
        networks->child(0, 1)->setData(QStringLiteral("10.1.1.5"), Qt::EditRole);
        QCOMPARE(device.setLog().size(), 1);
        QVERIFY2(device.setLog().at(0).startsWith(QStringLiteral("SET ")), qPrintable(device.setLog().at(0)));
        QVERIFY(device.setLog().at(0).endsWith(QStringLiteral("10.1.1.5")));

        device.clearSetLog();
        answerBoxes();
        networks->child(1, 1)->setData(QStringLiteral("255.0.0.0"), Qt::EditRole);
        QCOMPARE(m_boxes.size(), 1);
        // The cell must not keep the text that the gateway refused, otherwise the editor would
        // show a setting that is not in force.
        QCOMPARE(networks->child(1, 1)->text(), QStringLiteral("255.255.255.0"));
        qDeleteAll(findChildren<QTimer*>());
    }

    // Apply and restart each write their own trigger once; a refusing gateway shows the error
    // and the event log gets no signal.
    void ecApplyAndReboot_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }

    void ecApplyAndReboot()
    {
        QFETCH(bool, refuse);
        // These two OIDs are written out and not looked up in ECSetuper, so the test notices if
        // the class starts to write its triggers somewhere else.
        const QString apply = QStringLiteral(".1.3.6.1.4.1.48468.100.1000.0");
        const QString reboot = QStringLiteral(".1.3.6.1.4.1.48468.100.1001.0");
        FakeSnmpDevice device;
        device.addTable(QStringLiteral("ec.table"));
        device.addRow(QStringLiteral(".1.3.6.1.4.1.48468.100.1.2.1.2.0"), QStringLiteral("string"),
                      QStringLiteral("255.255.255.0"));
        if (refuse) {
            device.addRow(apply, QStringLiteral("integer"), QStringLiteral("0"), true);
            device.addRow(reboot, QStringLiteral("integer"), QStringLiteral("0"), true);
        }
        if (!startDevice(device))
            QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
        DiRuEditor editor(700, m_db.get());
        QCOMPARE(editor.windowTitle(), QStringLiteral("ЗУРВ - Параметры ЮФА: Шлюз 1"));
        editor.form()->edIPAddress->setText(device.address());
        editor.show();
        // The same sign of a finished connection as in the Norg editor: the tree and the two
        // buttons open together, as checked below.
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        QStandardItem* root = editor.configModel()->item(0);
        QCOMPARE(root->text(), device.address());
        QStandardItem* network = root->child(1)->child(0);
        QCOMPARE(network->text(), QStringLiteral("Параметры сети"));
        QCOMPARE(network->child(0, 1)->text(), QStringLiteral("10.5.0.7"));
        QVERIFY(network->child(0, 1)->isEditable());
        QVERIFY(!network->child(5, 1)->isEditable()); // "Адрес крейта"
        QVERIFY(editor.form()->btApplyConfig->isEnabled());
        QVERIFY(editor.form()->btReboot->isEnabled());
        // The form: the connect button's icon, the hidden version panel, the apply button taking
        // the row's spare width, the group boxes by name.
        QVERIFY(!editor.form()->btIPAddressCheck->icon().isNull());
        // The first half guards the second: the panel has to exist in the form and merely be
        // hidden.
        QVERIFY(editor.form()->pV1V2 && !editor.form()->pV1V2->isVisible());
        QCOMPARE(editor.form()->btApplyConfig->parentWidget(), editor.form()->pButtons);
        QVERIFY(editor.form()->btApplyConfig->width() > editor.form()->btReboot->width());
        for (const char* box : {"groupBox_3", "groupBox_4", "groupBox_5", "groupBox_6", "groupBox_7", "pPIB"})
            QVERIFY2(editor.findChild<QGroupBox*>(QLatin1String(box)), box);
        // Any expanded row is scrolled to the centre, not only the three groups read; twice.
        QTreeView* tree = editor.form()->treeView;
        const QModelIndex mainRow = root->child(1)->index();
        QCOMPARE(root->child(1)->text(), QStringLiteral("Основные параметры"));
        for (int round = 0; round < 2; ++round) {
            tree->collapse(mainRow);
            tree->verticalScrollBar()->setValue(0);
            // A condition for the check that follows. With the view at the top, the row must lie
            // below the middle, or centring it would not need to move the scroll bar and its value
            // would rightly stay 0.
            QVERIFY(tree->visualRect(mainRow).center().y() > tree->viewport()->height() / 2);
            // Done twice because the first expansion may also read values; the second shows that
            // the scrolling does not depend on that.
            tree->expand(mainRow);
            QVERIFY(tree->verticalScrollBar()->value() > 0);
        }
        if (!refuse)
            screenshot(&editor, QStringLiteral("dirueditor"));

        QSignalSpy applied(&editor, &DiRuEditor::monitoringConfigApply);
        QSignalSpy restarted(&editor, &DiRuEditor::monitoringHostRestart);
        device.clearSetLog();
        answerBoxes();
        editor.form()->btApplyConfig->click();
        // One call answers one box. The refusing device brings a box for each of the two buttons,
        // so the answer has to be armed again before the second click.
        answerBoxes();
        editor.form()->btReboot->click();
        const QString verb = refuse ? QStringLiteral("REFUSED") : QStringLiteral("SET");
        // The order of the entries also proves that each button writes its own trigger: apply
        // first, then reboot, with no set in between.
        QCOMPARE(device.setLog(), (QStringList{QStringLiteral("%1 %2 integer 1").arg(verb, apply),
                                               QStringLiteral("%1 %2 integer 1").arg(verb, reboot)}));
        QCOMPARE(m_boxes.size(), refuse ? 2 : 0);
        QCOMPARE(applied.count(), refuse ? 0 : 1);
        QCOMPARE(restarted.count(), refuse ? 0 : 1);
        qDeleteAll(findChildren<QTimer*>());
    }

    // The EC editor's table tabs: composed by the settings, read when shown; the standby and
    // PIB tables end at their first unused record, the button panel tables skip unused ones.
    void ecTablePages()
    {
        // Record layouts with gaps decide the row counts here. The status records of the standby
        // table hold 70000, 70001, 0 and 70003: reading stops at the 0, so two rows appear and the
        // fourth record is not shown. The button panels use records 0 and 2, and because the gap
        // is passed over, both appear.
        FakeSnmpDevice device;
        device.addTable(QStringLiteral("ec.table"));
        QStringList rows;
        {
            ECSetuper probe(QStringLiteral("127.0.0.1"), 0, nullptr);
            // Translates a record and a column into the OID behind that cell, so the device data
            // can be listed by table position.
            auto oid = [](CNORGGWProperties* record, int column) { return record->property(column)->primary()->oid(); };
            const QList<QPair<QString, QString>> values = {
                {oid(probe.hspStatusTable->records.at(0), 0), "70000"},
                {oid(probe.hspStatusTable->records.at(1), 0), "70001"},
                {oid(probe.hspStatusTable->records.at(2), 0), "0"},
                {oid(probe.hspStatusTable->records.at(3), 0), "70003"},
                {oid(probe.hspTable->records.at(0), 1), "70000"},
                {oid(probe.hspTable->records.at(0), 2), "12"},
                {oid(probe.btnStatusTable->records.at(0), 0), "1"},
                {oid(probe.btnStatusTable->records.at(2), 0), "2"},
                {oid(probe.btnTable->records.at(0), 0), "1"},
                {oid(probe.btnTable->records.at(2), 0), "3"},
                {oid(probe.btnTable->records.at(2), 1), "1"},
                {oid(probe.pibStatusTable->records.at(0), 0), "1"},
                {oid(probe.pibTable->records.at(0), 0), "1"},
            };
            for (const auto& v : values)
                device.addRow(v.first, QStringLiteral("integer"), v.second);
            // Kept for the edits below: first the cell of row 0, column 2 in the standby table,
            // then column 1 of button panel record 2.
            rows << oid(probe.hspTable->records.at(0), 2);
            rows << oid(probe.btnTable->records.at(2), 1);
        }
        if (!startDevice(device))
            QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
        const bool savedPib = diRuShowTabPib;
        const bool savedBtn = diRuShowTabBtn;
        // The two switches are global and decide which tabs exist. The guard restores them even
        // when a check fails half-way, so later tests see the usual tabs.
        auto restore = qScopeGuard([&] {
            diRuShowTabPib = savedPib;
            diRuShowTabBtn = savedBtn;
        });
        diRuShowTabPib = true;
        diRuShowTabBtn = true;
        {
            // Splitter sizes of an earlier session: the splitters are built after the geometry.
            QSettings geo(geoConfigFile, QSettings::IniFormat);
            // Unequal on purpose: 120 to 300 cannot be mistaken for an even split. The scope
            // writes the value to the file before the editor reads it.
            geo.setValue("Controls/splitterStandbyEC", QStringList{"120", "300"});
        }

        DiRuEditor editor(700, m_db.get());
        editor.form()->edIPAddress->setText(device.address());
        editor.show();
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        QTabWidget* tabs = editor.form()->tabs;
        QCOMPARE(tabs->count(), 5);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Интерфейсы и каналы"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Линейно-коммутационные интерфейсы"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("Кнопочные панели"));
        QCOMPARE(tabs->tabText(4), QStringLiteral("Резервирование"));
        // The views are found by their object names; the model is fetched at each call, so a
        // replaced model would not leave a stale pointer behind.
        auto modelOf = [&editor](const char* name) {
            return qobject_cast<QStandardItemModel*>(editor.tableView(QLatin1String(name))->model());
        };

        QVERIFY(!editor.tableView(QStringLiteral("tableStandby"))->isEnabled());
        tabs->setCurrentIndex(4);
        auto* standbySplitter = editor.findChild<QSplitter*>(QStringLiteral("splitterStandbyEC"));
        QVERIFY(standbySplitter);
        // The stored sizes are scaled to the space that is really there, so the test compares the
        // proportion and not the pixels. A margin of 40 separates it from an even split, and
        // waiting lets the layout settle.
        QTRY_VERIFY2(standbySplitter->sizes().value(0) + 40 < standbySplitter->sizes().value(1),
                     qPrintable(QStringLiteral("%1 %2").arg(standbySplitter->sizes().value(0))
                                    .arg(standbySplitter->sizes().value(1))));
        // The third status record holds 0, so it ends the table even though the fourth is in use.
        QCOMPARE(modelOf("tableStandbyStatus")->rowCount(), 2);
        QCOMPARE(modelOf("tableStandby")->rowCount(), 1);
        QStandardItem* hostCell = modelOf("tableStandby")->item(0, 2);
        QCOMPARE(hostCell->text(), QStringLiteral("12"));
        QVERIFY(hostCell->isEditable());
        QVERIFY(modelOf("tableStandby")->item(0, 0)->isCheckable());
        QVERIFY(!modelOf("tableStandbyStatus")->item(0, 1)->isEditable());
        device.clearSetLog();
        answerBoxes();
        hostCell->setText(QStringLiteral("13"));
        QCOMPARE(device.setLog().size(), 1);
        QVERIFY2(device.setLog().at(0).startsWith(QStringLiteral("SET %1 ").arg(rows.at(0))),
                 qPrintable(device.setLog().at(0)));
        QVERIFY(device.setLog().at(0).endsWith(QStringLiteral(" 13")));
        QVERIFY(m_boxes.isEmpty());

        tabs->setCurrentIndex(3);
        // Records 0 and 2 are in use and record 1 is not, which gives two rows here where the
        // standby rule would give one.
        QCOMPARE(modelOf("tableBtnPanelsStatus")->rowCount(), 2);
        QCOMPARE(modelOf("tableBtnPanels")->rowCount(), 2);
        QVERIFY(editor.tableView(QStringLiteral("tableBtnPanels"))->isColumnHidden(3));
        QVERIFY(modelOf("tableBtnPanels")->item(0, 1)->isEditable());
        QVERIFY(!modelOf("tableBtnPanels")->item(0, 4)->isEditable());
        // Record 1 is skipped, so row 1 shows record 2: its edit goes to record 2.
        QCOMPARE(modelOf("tableBtnPanels")->item(1, 0)->text(), QStringLiteral("3"));
        device.clearSetLog();
        modelOf("tableBtnPanels")->item(1, 1)->setText(QStringLiteral("4"));
        QCOMPARE(device.setLog().size(), 1);
        // The OID is that of record 2 although the edited row is 1. Deriving the record from the
        // row number would write to the unused record 1.
        QVERIFY2(device.setLog().at(0).startsWith(QStringLiteral("SET %1 ").arg(rows.at(1))),
                 qPrintable(device.setLog().at(0)));
        QVERIFY(m_boxes.isEmpty());

        tabs->setCurrentIndex(2);
        QCOMPARE(modelOf("tablePIBStatus")->rowCount(), 1);
        QVERIFY(editor.tableView(QStringLiteral("tablePIBStatus"))->isColumnHidden(5));
        QCOMPARE(modelOf("tablePIB")->rowCount(), 1);
        QVERIFY(editor.tableView(QStringLiteral("tablePIB"))->isColumnHidden(6));
        QVERIFY(!editor.tableView(QStringLiteral("tablePIB"))->isColumnHidden(7));

        // The state table is read at every visit, the configuration table once per connection.
        modelOf("tableStandbyStatus")->item(0, 0)->setData(true, Qt::UserRole + 50);
        modelOf("tableStandby")->item(0, 2)->setData(true, Qt::UserRole + 50);
        tabs->setCurrentIndex(4);
        QVERIFY(!modelOf("tableStandbyStatus")->item(0, 0)->data(Qt::UserRole + 50).isValid());
        QVERIFY(modelOf("tableStandby")->item(0, 2)->data(Qt::UserRole + 50).toBool());
        // The configuration table keeps the edited 13 from before, without having been read again.
        QCOMPARE(modelOf("tableStandby")->item(0, 2)->text(), QStringLiteral("13"));
        qDeleteAll(findChildren<QTimer*>());
    }

    // The EC line-interface tree: slots with a number from 1 to 8 only, "Канал 1" only for a
    // channel number of 1, description values read by the node's expansion, an edit written
    // once; in "Текущая" an interface of another type is left out.
    void ecLineInterfaces()
    {
        // Covers the line-interface page from first loading to reconnections in the middle of
        // loading. The interfaces are prepared so that each one shows a different rule, and the
        // sections below run in sequence on the same editor.
        FakeSnmpDevice device;
        device.addTable(QStringLiteral("ec.table"));
        QString typeOid, patternOid;
        {
            ECSetuper probe(QStringLiteral("127.0.0.1"), 0, nullptr);
            // Each parameter has two OIDs: the primary one serves the new configuration and the
            // alternative one the current configuration. Giving both a value lets the switch of
            // the mode further down change what is shown.
            auto add = [&device](CNORGGWProperty* p, const QString& newValue, const QString& currentValue) {
                device.addRow(p->primary()->oid(), QStringLiteral("integer"), newValue);
                device.addRow(p->alternative()->oid(), QStringLiteral("integer"), currentValue);
            };
            ECLineInterface* const* li = probe.lineInterfaces->interfaces;
            // Interface 0 has number 1, type 1 and channel number 1, so it appears with a channel
            // node in both modes. Interface 1 has the number 9 and interface 4 the number 0, both
            // outside the range, so neither appears.
            add(li[0]->desc->property(0), QStringLiteral("1"), QStringLiteral("1"));
            add(li[0]->desc->property(1), QStringLiteral("1"), QStringLiteral("1"));
            add(li[0]->channel->property(0), QStringLiteral("1"), QStringLiteral("1"));
            add(li[1]->desc->property(0), QStringLiteral("9"), QStringLiteral("9"));
            add(li[2]->desc->property(0), QStringLiteral("3"), QStringLiteral("3"));
            // Type 1 in the new configuration but 2 in the current one, so this interface is
            // listed at first and drops out after the switch. Its channel number 2 keeps the
            // channel node away.
            add(li[2]->desc->property(1), QStringLiteral("1"), QStringLiteral("2"));
            add(li[2]->channel->property(0), QStringLiteral("2"), QStringLiteral("2"));
            add(li[4]->desc->property(0), QStringLiteral("0"), QStringLiteral("0"));
            typeOid = li[0]->desc->property(1)->primary()->oid();
            patternOid = li[0]->desc->property(2)->primary()->oid();
            // Only the primary OID gets a pattern, since the pattern is edited only in the new
            // configuration.
            device.addRow(patternOid, QStringLiteral("octet"), QStringLiteral("00"));
        }
        if (!startDevice(device))
            QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");

        DiRuEditor editor(700, m_db.get());
        editor.form()->edIPAddress->setText(device.address());
        editor.show();
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        QTreeView* tree = editor.lineInterfaceTree();
        auto* model = qobject_cast<QStandardItemModel*>(tree->model());
        QVERIFY(!tree->isEnabled());
        editor.form()->tabs->setCurrentIndex(1);
        QVERIFY(tree->isEnabled());
        // Numbers 1 and 3 remain; the texts of the nodes show these numbers and not the array
        // positions 0 and 2.
        QCOMPARE(model->rowCount(), 2);
        QStandardItem* first = model->item(0);
        QCOMPARE(first->text(), QStringLiteral("Линейный интерфейс 1"));
        QCOMPARE(model->item(1)->text(), QStringLiteral("Линейный интерфейс 3"));
        QVERIFY(tree->isExpanded(first->index()));
        QCOMPARE(first->child(0, 1)->text(), QStringLiteral("1"));
        QVERIFY(!first->child(0, 1)->isEditable());
        QCOMPARE(first->child(1, 1)->text(), QStringLiteral("1"));
        QVERIFY(first->child(1, 1)->isEditable());
        QStringList groups;
        // Plain parameters have no children, so this gathers just the group nodes. The single
        // channel entry shows that the second interface has none.
        for (QStandardItem* node : {first, model->item(1)})
            for (int r = 0; r < node->rowCount(); ++r)
                if (node->child(r)->hasChildren())
                    groups << node->child(r)->text();
        QCOMPARE(groups, (QStringList{"Состояние ЛИ", "Канал 1", "Состояние ЛИ"}));
        // The last two rows of the first interface are the state group and the channel, so the
        // state is the second from the end.
        QStandardItem* state = first->child(first->rowCount() - 2);
        QCOMPARE(state->child(1, 1)->text(), QStringLiteral("1")); // the row number until read
        screenshot(&editor, QStringLiteral("dirueditor-lines"));
        QVERIFY(!state->child(1, 1)->isEditable());

        device.clearSetLog();
        answerBoxes();
        first->child(1, 1)->setData(QStringLiteral("2"), Qt::EditRole);
        // One set with the new type on the primary OID, sent before setData() returns.
        QCOMPARE(device.setLog(), QStringList{QStringLiteral("SET %1 integer 2").arg(typeOid)});
        QVERIFY(m_boxes.isEmpty());
        qDeleteAll(findChildren<QTimer*>());

        // A pattern file by double click on the pattern's value: only a file of exactly 64 bytes.
        const QString savedPatterns = patternsDir;
        // patternsDir is global, so it is restored however the test ends. Until then the file
        // dialog starts in the temporary directory where the files are written.
        auto restorePatterns = qScopeGuard([&] { patternsDir = savedPatterns; });
        patternsDir = m_dir.path();
        QStandardItem* pattern = first->child(2, 1);
        QCOMPARE(pattern->data(Qt::UserRole + 5).toInt(), 4);
        // The wrong lengths come first, one byte below and one above, so they are checked against
        // a cell that no pattern has changed yet; the accepted file comes last.
        for (int size : {63, 65, 64}) {
            const QString path = QDir(m_dir.path()).filePath(QStringLiteral("p%1.pattern").arg(size));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray bytes(size, '\x11');
            // A zero byte, a line feed and a byte above 127 at the front show that the file is
            // read as raw bytes: handling it as text would cut, convert or recode one of them.
            bytes[0] = '\x00';
            bytes[1] = '\x0a';
            bytes[2] = '\xff';
            file.write(bytes);
            file.close();
            device.clearSetLog();
            const QString before = pattern->data(Qt::EditRole).toString();
            m_boxes.clear();
            // Armed before the double click, because the file dialog blocks the call until it is
            // closed.
            CguiDbTest::onModal(this, [this, path](QWidget* w) {
                // A refused write would show its box next.
                answerBoxes();
                if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
                    // fileNameEdit is the object name of the input line in Qt's own file dialog. A
                    // native dialog of the platform has no such child.
                    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    if (edit)
                        edit->setText(path);
                    // Postponed until the event loop runs again, so the dialog has taken in the
                    // path. accept() is protected in QFileDialog, hence the call by name.
                    QTimer::singleShot(0, dialog, [dialog] { QMetaObject::invokeMethod(dialog, "accept"); });
                }
            });
            QVERIFY(QMetaObject::invokeMethod(&editor, "treeLI_doubleClicked", Q_ARG(QModelIndex, pattern->index())));
            qDeleteAll(findChildren<QTimer*>());
            // A file of the wrong length must leave the cell as it was and send nothing to the
            // device.
            if (size != 64) {
                QCOMPARE(pattern->data(Qt::EditRole).toString(), before);
                QVERIFY(device.setLog().isEmpty());
                continue;
            }
            QCOMPARE(m_boxes, QStringList());
            const QString text = pattern->data(Qt::EditRole).toString();
            // 64 bytes as two hex digits each, with 63 blanks between them: 128 + 63 = 191.
            QCOMPARE(text.size(), 191);
            QVERIFY2(text.startsWith(QStringLiteral("00 0a ff 11")), qPrintable(text));
            QCOMPARE(device.setLog().size(), 1);
            QVERIFY2(device.setLog().at(0).startsWith(QStringLiteral("SET %1 ").arg(patternOid)),
                     qPrintable(device.setLog().at(0)));
        }
        // A double click on a name cell opens nothing.
        bool opened = false;
        // The handler rejects a dialog that should not have come, so a wrong reaction fails the
        // check below and does not block the test run.
        CguiDbTest::onModal(this, [&opened](QWidget* w) {
            opened = true;
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
        });
        QVERIFY(QMetaObject::invokeMethod(&editor, "treeLI_doubleClicked",
                                          Q_ARG(QModelIndex, first->child(2, 0)->index())));
        QVERIFY(!opened);
        qDeleteAll(findChildren<QTimer*>());

        // Switching to the current configuration reconnects, which closes the page until it is
        // shown again.
        editor.form()->cbRO->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        QVERIFY(!tree->isEnabled());
        // The line-interface page is still the current tab, and loading is tied to showing it.
        // Leaving and returning provides that event.
        editor.form()->tabs->setCurrentIndex(0);
        editor.form()->tabs->setCurrentIndex(1);
        // Only interface 1 is left, because interface 3 has type 2 in the current configuration.
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->item(0)->text(), QStringLiteral("Линейный интерфейс 1"));
        QVERIFY(!model->item(0)->child(1, 1)->isEditable());

        // A reconnection from the events that the loaders let through: the line interfaces stop
        // loading (their groups went with the old tree) and a connection attempt that a newer one
        // overtook builds nothing more; the page loads afresh when it is shown next.
        QPushButton* connectButton = editor.form()->btIPAddressCheck;
        // The queued click hits a different loader in each round: in round 0 the line-interface
        // page is loading, in round 1 another connection attempt is being made. Both must cope
        // with the tree being replaced underneath them.
        for (int round = 0; round < 2; ++round) {
            editor.form()->tabs->setCurrentIndex(0);
            connectButton->click();
            QVERIFY(!tree->isEnabled());
            QTimer::singleShot(0, connectButton, [connectButton] { connectButton->click(); });
            if (round == 0)
                editor.form()->tabs->setCurrentIndex(1);
            else
                connectButton->click();
            QVERIFY(editor.form()->treeView->isEnabled());
            QStandardItem* root = qobject_cast<QStandardItemModel*>(editor.form()->treeView->model())->item(0);
            QStringList groups;
            for (int r = 0; r < root->rowCount(); ++r)
                groups << root->child(r)->text();
            // Two groups exactly; an overtaken attempt that continued would add them a second
            // time.
            QCOMPARE(groups, (QStringList{"Состояние", "Основные параметры"}));
            // The newest connection has not loaded this page yet, so it stays closed until it is
            // shown, which the next two lines do.
            QVERIFY(!tree->isEnabled());
            editor.form()->tabs->setCurrentIndex(0);
            editor.form()->tabs->setCurrentIndex(1);
            QCOMPARE(model->rowCount(), 1);
            QCOMPARE(model->item(0)->text(), QStringLiteral("Линейный интерфейс 1"));
        }
    }

    // Registering a channel from its menu creates the resource (and the radio channels the
    // database derives for a radio interface), updates it once more and signals twice.
    void norgRegisterChannel()
    {
        // Registers channel 0 of a radio interface and removes it again, through the context menu
        // and with the database as the judge. The interface needs both sides: a type on the device
        // and a removable element in the database.
        FakeSnmpDevice device;
        device.addTable(QStringLiteral("norg-v2.table"));
        {
            CNorgGWSetuper probe(QStringLiteral("127.0.0.1"), 2, nullptr);
            CNORGGWLineInterface* li = probe.lineInterfaces->interfaces[0];
            device.addRow(li->desc->property(0)->primary()->oid(), QStringLiteral("integer"), QStringLiteral("1"));
            // The two URIs are found by the parameter's name, as their position among the
            // channel's properties is of no interest here.
            for (int i = 0; i < li->channels[0]->count(); ++i) {
                CNORGGWProperty* p = li->channels[0]->property(i);
                if (p->name() == QStringLiteral("URI сетевой передачи"))
                    device.addRow(p->primary()->oid(), QStringLiteral("string"), QStringLiteral("rtp:239.0.0.1:5004"));
                if (p->name() == QStringLiteral("URI сетевого приема"))
                    device.addRow(p->primary()->oid(), QStringLiteral("string"), QStringLiteral("rtp:239.0.0.2:5006"));
            }
        }
        if (!startDevice(device))
            QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
        QVERIFY(exec("update or insert into tb_removable_element_types (re_type_id, re_type_desc) values (16, 'LI')"
                     " matching (re_type_id)"));
        // The place 0 ties the element to line interface 0. It is inserted before the editor is
        // created, because lineInterfaceCount() is already expected to count it right after
        // construction.
        QVERIFY(exec("insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc)"
                     " values (7001, 16, 700, 0, 'LI 0')"));

        NorgGwEditor editor(700, m_db.get(), 12);
        QCOMPARE(editor.lineInterfaceCount(), 1);
        editor.form()->edIPAddress->setText(device.address());
        editor.show();
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        // Group 3 of the root holds the interfaces. Their values are read upon expansion, so the
        // interface and then its channel group have to be expanded before a channel can be used.
        QStandardItem* li0 = editor.configModel()->item(0)->child(3)->child(0);
        QCOMPARE(li0->text(), QStringLiteral("0"));
        QTreeView* tree = editor.form()->treeView;
        tree->expand(li0->index());
        QStandardItem* channels = li0->child(li0->rowCount() - 1);
        QCOMPARE(channels->text(), QStringLiteral("Каналы"));
        tree->expand(channels->index());
        QStandardItem* channel0 = channels->child(0, 0);
        QCOMPARE(channels->child(0, 1)->text(), QStringLiteral("<не используется>"));
        QVERIFY(channel0->isEnabled()); // type 1: channel 0 only
        QVERIFY(!channels->child(1, 0)->isEnabled());

        // The menu is built for the current row, so the channel has to be selected before
        // prepareChannelMenu() is called.
        tree->setCurrentIndex(channel0->index());
        QVERIFY(editor.prepareChannelMenu());
        QList<QAction*> actions = editor.channelContextMenu()->actions();
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Зарегистрировать этот канал в системе"));
        QSignalSpy changed(&editor, &NorgGwEditor::gwResourceChanged);
        answerBoxes();
        actions.at(0)->trigger();
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(';')));
        QCOMPARE(changed.count(), 2);
        const QString id = value("select resource_id from tb_norg_gw_resources where host_id = 700"
                                 " and li_number = 0 and li_channel = 0").toString();
        QVERIFY(!id.isEmpty());
        // The stored URIs are crossed: the gateway's network transmission URI, port 5004, becomes
        // ruri, and its reception URI, port 5006, becomes turi, because what the gateway sends is
        // what the system receives. The channel's displayed text is taken as the description, the
        // placeholder included.
        QCOMPARE(value("select li_type || '|' || ruri || '|' || turi || '|' || resource_desc from tb_norg_gw_resources"
                       " where resource_id = ?", {id}).toString(),
                 QStringLiteral("1|rtp:239.0.0.1:5004|rtp:239.0.0.2:5006|<не используется>"));
        // These rows were not inserted by the test; they must have come into being along with the
        // resource.
        QVERIFY(value("select count(*) from tb_terminal_radio where gw_resource_id = ?", {id}).toInt() > 0);

        // Registered and equal: the menu now offers only the removal.
        QVERIFY(editor.prepareChannelMenu());
        actions = editor.channelContextMenu()->actions();
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Удалить регистрацию этого канала из системы"));
        actions.at(0)->trigger();
        // The removal signals once, which adds to the two signals of the registration.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(value("select count(*) from tb_norg_gw_resources where host_id = 700").toInt(), 0);
        qDeleteAll(findChildren<QTimer*>());
    }

    // The routing and signalling tree pages of a version 1 gateway: nodes per line interface, read
    // when first expanded, an edited cell written with one set, an interface node never written.
    void norgTreePages()
    {
        // Works through the two tree pages of version 1, including a second visit, a reconnection
        // and a change of the page set. All the steps use one editor, so each section starts from
        // the state the previous one left.
        FakeSnmpDevice device;
        device.addTable(QStringLiteral("norg-v1.table"));
        QString uriR, uriT, ivaOid;
        {
            CNorgGWSetuper probe(QStringLiteral("127.0.0.1"), 1, nullptr);
            // The first URI table of an interface is shown in the tree treeRoutesR and the second
            // in treeRoutesT. The chosen cells are the first row of the first interface and the
            // last row, 31, of the second, so both ends of the range are covered.
            uriR = probe.lineInterfaces->interfaces[0]->uriTables[0]->records.at(0)->property(3)->primary()->oid();
            uriT = probe.lineInterfaces->interfaces[1]->uriTables[1]->records.at(31)->property(3)->primary()->oid();
            ivaOid = probe.lineInterfaces->interfaces[1]->ivaTable->records.at(2)->property(1)->primary()->oid();
        }
        device.addRow(uriR, QStringLiteral("string"), QStringLiteral("sip:rx@10.0.0.1"));
        device.addRow(uriT, QStringLiteral("string"), QStringLiteral("sip:tx@10.0.0.2"));
        device.addRow(ivaOid, QStringLiteral("integer"), QStringLiteral("40"));
        if (!startDevice(device))
            QSKIP("no fake SNMP device here (net-snmp tools or python3 missing)");
        const int savedInterfaces = norgGwInterfaceCount;
        const int savedChannels = norgGwChannelCount;
        const bool savedGgs = norgGwShowGgs;
        // Three globals shape this editor's trees and pages; they are restored even after a failed
        // check.
        auto restore = qScopeGuard([&] {
            norgGwInterfaceCount = savedInterfaces;
            norgGwChannelCount = savedChannels;
            norgGwShowGgs = savedGgs;
        });
        norgGwInterfaceCount = 2;
        // More than 8, so that the limit on the signalling rows shows: min(12, 8) = 8.
        norgGwChannelCount = 12;
        norgGwShowGgs = true;

        NorgGwEditor editor(700, m_db.get(), 3);
        QVERIFY(editor.form()->cbV1->isChecked());
        editor.form()->edIPAddress->setText(device.address());
        editor.show();
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        QTabWidget* tabs = editor.form()->tabs;
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Внутренние таблицы маршрутизации"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Параметры сигнализаций"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("Резервирование"));

        // Routes: two trees, a node per interface with 32 rows, read after the short delay.
        auto* treeR = editor.findChild<QTreeView*>(QStringLiteral("treeRoutesR"));
        auto* treeT = editor.findChild<QTreeView*>(QStringLiteral("treeRoutesT"));
        QVERIFY(treeR && treeT);
        QVERIFY(!treeR->isEnabled());
        tabs->setCurrentWidget(editor.tablePage(QStringLiteral("tabRoutes")));
        QVERIFY(treeR->isEnabled() && treeT->isEnabled());
        auto* modelR = qobject_cast<QStandardItemModel*>(treeR->model());
        auto* modelT = qobject_cast<QStandardItemModel*>(treeT->model());
        QCOMPARE(modelR->rowCount(), 2);
        QCOMPARE(modelT->rowCount(), 2);
        QCOMPARE(modelR->item(1)->text(), QStringLiteral("Интерфейc 1"));
        QCOMPARE(modelR->item(0)->rowCount(), 32);
        // An interface node is a heading across the whole width, and it is neither editable nor
        // backed by a value on the device.
        QVERIFY(treeR->isFirstColumnSpanned(0, QModelIndex()));
        QVERIFY(!modelR->item(0)->isEditable());
        // Before it has been read, a cell shows its row number. The check has to come before the
        // waiting below, which lets the reading replace it.
        QCOMPARE(modelR->item(0)->child(5, 3)->text(), QStringLiteral("5"));
        // The flag under this role tells that a node has been read. The last node of the second
        // tree is waited for; the first node of the first tree is then checked without waiting, so
        // it must have been read earlier.
        QTRY_VERIFY(modelT->item(1)->data(Qt::UserRole + 2).toBool());
        QVERIFY(modelR->item(0)->data(Qt::UserRole + 2).toBool());
        QVERIFY(!editor.form()->pbReader->isVisible());
        QCOMPARE(modelR->item(0)->child(0, 3)->text(), QStringLiteral("sip:rx@10.0.0.1"));
        QCOMPARE(modelT->item(1)->child(31, 3)->text(), QStringLiteral("sip:tx@10.0.0.2"));
        QCOMPARE(modelR->item(0)->child(1, 3)->text(), QStringLiteral("<не поддерживается>"));
        QVERIFY(modelR->item(0)->child(0, 0)->isCheckable());
        QVERIFY(modelR->item(0)->child(0, 3)->isEditable());
        screenshot(&editor, QStringLiteral("norggweditor-routes"));

        device.clearSetLog();
        answerBoxes();
        modelR->item(0)->child(0, 3)->setText(QStringLiteral("sip:new@10.0.0.9"));
        QCOMPARE(device.setLog(), QStringList{QStringLiteral("SET %1 string sip:new@10.0.0.9").arg(uriR)});
        modelR->item(1)->setText(QStringLiteral("renamed node"));
        // Still the one entry of the edit above. A changed heading also reports an item change,
        // and the handler must not turn that into a set.
        QCOMPARE(device.setLog().size(), 1);
        QVERIFY(m_boxes.isEmpty());
        qDeleteAll(findChildren<QTimer*>());

        // Signalling: the page loads its current sub-page; min(channels, 8) rows per node.
        auto* treeIVA = editor.findChild<QTreeView*>(QStringLiteral("treeIVA"));
        auto* treeDTMF = editor.findChild<QTreeView*>(QStringLiteral("treeDTMF"));
        QVERIFY(treeIVA && treeDTMF);
        tabs->setCurrentWidget(editor.tablePage(QStringLiteral("tabSignalling")));
        // Waited for, as this page too reads with a short delay. The second sub-page stays closed,
        // since only the visible one is loaded.
        QTRY_VERIFY(treeIVA->isEnabled());
        QVERIFY(!treeDTMF->isEnabled());
        auto* modelIVA = qobject_cast<QStandardItemModel*>(treeIVA->model());
        QCOMPARE(modelIVA->rowCount(), 2);
        QCOMPARE(modelIVA->item(0)->rowCount(), 8);
        QVERIFY(treeIVA->isExpanded(modelIVA->item(1)->index()));
        QCOMPARE(modelIVA->item(1)->child(2, 1)->text(), QStringLiteral("40"));
        screenshot(&editor, QStringLiteral("norggweditor-iva"));
        auto* tabsSignallings = editor.findChild<QTabWidget*>(QStringLiteral("tabs_Signallings"));
        QVERIFY(tabsSignallings);
        tabsSignallings->setCurrentWidget(editor.tablePage(QStringLiteral("tabDTMF")));
        QVERIFY(treeDTMF->isEnabled());
        QCOMPARE(qobject_cast<QStandardItemModel*>(treeDTMF->model())->item(0)->rowCount(), 8);

        // Going back reads nothing again: the items are those of the first visit.
        modelR->item(0)->setData(true, Qt::UserRole + 50);
        tabs->setCurrentIndex(0);
        tabs->setCurrentWidget(editor.tablePage(QStringLiteral("tabRoutes")));
        QVERIFY(modelR->item(0)->data(Qt::UserRole + 50).toBool());
        QCOMPARE(modelR->item(0)->child(0, 3)->text(), QStringLiteral("sip:new@10.0.0.9"));

        // "Текущая": a reconnection, every page afresh, cells read-only, check boxes locked.
        editor.form()->cbRO->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        QVERIFY(!treeR->isEnabled());
        QVERIFY(!treeIVA->isEnabled());
        // The sub-page chosen earlier is still current, so after the reconnection it is the DTMF
        // tree that is loaded by showing the page.
        tabs->setCurrentWidget(editor.tablePage(QStringLiteral("tabSignalling")));
        QTRY_VERIFY(treeDTMF->isEnabled());
        auto* modelDTMF = qobject_cast<QStandardItemModel*>(treeDTMF->model());
        QVERIFY(!modelDTMF->item(0)->child(0, 1)->isEditable());
        // The items' flags do not cover the check boxes here: the delegate that draws them has its
        // own switch, and it has to follow the mode as well.
        QCOMPARE(treeDTMF->itemDelegate()->property("editable").toBool(), false);
        qDeleteAll(findChildren<QTimer*>());

        // Without the GGS pages a version 1 gateway shows the standby page only.
        norgGwShowGgs = false;
        // The switch is read at each connection, so a click on the connect button is enough to
        // apply it; the editor is not created again. The routing and signalling tabs go, which
        // leaves the main page and the standby page.
        editor.form()->btIPAddressCheck->click();
        QTRY_VERIFY_WITH_TIMEOUT(editor.form()->treeView->isEnabled(), TestSupport::ScaledMs(15000));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->widget(1), editor.tablePage(QStringLiteral("tabStandby")));
    }

private:
    // Returns false both when the needed programs are not installed and when the device fails to
    // start, and the callers then skip. The reason for a failed start goes to the log, since the
    // skip text names only the programs. Rows have to be added to the device before this call.
    bool startDevice(FakeSnmpDevice& device)
    {
        if (!SnmpTestSupport::MissingPrograms().isEmpty())
            return false;
        QString error;
        if (!device.start(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    // Runs one statement in a transaction of its own. dbExec() gives a null pointer for a failed
    // statement and otherwise a query that the caller owns.
    bool exec(const QString& sql)
    {
        if (!m_db->dbBeginTransaction())
            return false;
        QSqlQuery* q = m_db->dbExec(sql, {});
        const bool ok = q != nullptr;
        // Deleted before the commit, so no open query is left on the transaction. Deleting a null
        // pointer does nothing.
        delete q;
        // The commit stands first so that it runs after a failed statement too; the other way
        // round, the short circuit would leave the transaction open for the next call.
        return m_db->dbCommit() && ok;
    }
    // Saves a picture of the widget only when the environment variable names a directory. In an
    // ordinary run it does nothing, so no test may depend on it.
    static void screenshot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    QVariant value(const QString& sql, const QVariantList& values = {}) { return CguiDbTest::value(*m_db, sql, values); }
    // Records and confirms the next critical box.
    void answerBoxes()
    {
        // The handler runs when a modal widget appears. It ignores anything that is not a message
        // box, and it presses Ok, so it fits only boxes that have that button. If no box comes,
        // the answer stays pending, and the test has to delete the timers of this object before
        // its next dialog.
        CguiDbTest::onModal(this, [this](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                m_boxes << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
    }

    // Declared before m_db, so it is destroyed after it: the directory is removed when the
    // connection to the file inside it has been closed.
    QTemporaryDir m_dir;
    QString m_file;
    // Number of the last database copy; it only grows, so no name is used twice in a run.
    int m_copy = 0;
    // Owns the connection. Editors get the bare pointer and must not outlive it.
    std::unique_ptr<ZURVDatabase> m_db;
    // Texts of the message boxes in the order they were answered; emptied by init() and by tests
    // that check several steps separately.
    QStringList m_boxes;
};

// The Pelo gateway's radio list: parser, downloader against a real HTTP server, table model.
class TestPeloRadioList : public QObject
{
    Q_OBJECT

private slots:
    // Starts a real HTTP server on a directory that holds the radio list as a plain file. The file
    // carries the name of the gateway's page, so the download uses the same path ending.
    void initTestCase()
    {
        QVERIFY(m_pages.isValid());
        QFile list(QDir(m_pages.path()).filePath(QStringLiteral("RouterRadio.cgi")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(RadioList);
        list.close();
        m_server.setProgram(QStringLiteral("python3"));
        // With -u the output is unbuffered; otherwise the line with the port could stay in
        // Python's buffer, as the output is a pipe. Port 0 lets the system pick a free one, so
        // parallel runs do not clash, and the chosen number must then be read from that line.
        m_server.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                               QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("--directory"), m_pages.path()});
        m_server.start();
        if (!m_server.waitForStarted(5000))
            QSKIP("python3 is missing");
        QRegularExpression portLine(QStringLiteral("port (\\d+)"));
        QString out;
        // The comma expression appends the new output on each try before it searches all of it, so
        // the line is found even when it arrives in pieces.
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(m_server.readAllStandardOutput()),
                                  portLine.match(out).hasMatch()), TestSupport::ScaledMs(60000)); // python starts slowly on a loaded host
        m_port = portLine.match(out).captured(1).toInt();
    }

    void cleanupTestCase()
    {
        // Asks the server to end and waits, so that it is gone before the directory it serves is
        // removed.
        m_server.terminate();
        m_server.waitForFinished(3000);
    }

    // Feeds the parser the regular list, a truncated one and very deep ones, always through the
    // same holder. That also shows that a refused page leaves nothing behind that would disturb
    // the next one.
    void parseConfig()
    {
        PeloGwConfigHolder holder;
        holder.parseConfig(RadioList);
        holder.parseConfig(RadioList); // a second parse replaces, not appends
        // The list has six connections, and the one with the id 9 has no type element and is left
        // out. An empty type element is enough to be counted.
        QCOMPARE(holder.radios.size(), 5);
        const PeloGwRadioConnection& first = holder.radios.at(0);
        QCOMPARE(first.id, QStringLiteral("1"));
        QCOMPARE(first.name, QStringLiteral("Radio bold")); // nested markup, first of two names
        QCOMPARE(first.radio_rx_port, QStringLiteral(" 05004 ")); // verbatim
        QCOMPARE(first.radio_freq_no, QStringLiteral("118.100"));
        // The empty-type connection nested inside an element, then the inner connection of a connection.
        QCOMPARE(holder.radios.at(1).id, QStringLiteral("2"));
        // Blanks alone are a value as well; the layout between the elements is none.
        QCOMPARE(holder.radios.at(1).name, QStringLiteral("   "));
        QCOMPARE(holder.radios.at(1).radio_tx_port, QStringLiteral(" "));
        QCOMPARE(holder.radios.at(1).type, QStringLiteral("FM"));
        // The id is empty but not null, as the second check insists: QCOMPARE alone treats a null
        // string and an empty one as equal.
        QCOMPARE(holder.radios.at(2).id, QString(""));
        QVERIFY(!holder.radios.at(2).id.isNull());
        QCOMPARE(holder.radios.at(3).id, QStringLiteral("5"));
        QCOMPARE(holder.radios.at(4).id, QStringLiteral("4"));
        // The document ends in the middle. The list of the previous parse must be gone, and the
        // connection read before the end must not be kept.
        holder.parseConfig("<radios><connection><type>x</type>");
        QVERIFY(holder.radios.isEmpty());
        // A page nested far deeper than any gateway writes is refused at once, also behind each
        // byte the tree parser reads on past.
        const QByteArray radios = RadioList.mid(RadioList.indexOf("<router>"));
        QList<QByteArray> deepPages{QByteArray("<div a=\"1\" b=\"2\" c=\"3\">").repeated(4000) + radios +
                                    QByteArray("</div>").repeated(4000)};
        for (const TestSupport::LenientXml& kind : TestSupport::LenientXmlKinds())
            deepPages << TestSupport::LenientXmlDocument(kind, "html", TestSupport::NestedElements("div", 4000, radios));
        for (const QByteArray& deep : deepPages) {
            QElapsedTimer timer;
            timer.start();
            holder.parseConfig(deep);
            // The time counts as much as the result: a parser that first walks all 4000 levels
            // could still return an empty list, but too late for the user interface.
            QVERIFY2(timer.elapsed() < TestSupport::ScaledMs(1000), qPrintable(QString::number(timer.elapsed())));
            QVERIFY2(holder.radios.isEmpty(), deep.left(80).constData());
            holder.parseConfig(RadioList);
            QCOMPARE(holder.radios.size(), 5);
        }
    }

    // First the downloader, with a page that exists and one that does not; then the downloaded
    // data goes through the parser into the table model, the way the program's parts are chained.
    void downloadAndTable()
    {
        FileDownloader ok(QUrl(QStringLiteral("http://127.0.0.1:%1/RouterRadio.cgi").arg(m_port)));
        QSignalSpy done(&ok, &FileDownloader::downloaded);
        QTest::qWait(20);
        QCOMPARE(done.count(), 0); // construction alone fetches nothing
        // Busy from construction on, although nothing has been requested yet, and no longer once
        // the download has finished. A caller therefore cannot use it to find out whether
        // download() was called.
        QVERIFY(ok.isBusy());
        ok.download();
        QVERIFY(done.wait(10000));
        QCOMPARE(ok.errorString(), QString());
        QCOMPARE(ok.downloadedData(), RadioList);
        QVERIFY(!ok.isBusy());

        FileDownloader missing(QUrl(QStringLiteral("http://127.0.0.1:%1/cgi-bin/none.cgi").arg(m_port)));
        QSignalSpy failed(&missing, &FileDownloader::downloaded);
        missing.download();
        QVERIFY(failed.wait(10000));
        // The number is Qt's code for content not found and not the HTTP status 404.
        QVERIFY2(missing.errorString().endsWith(QStringLiteral("(203)")), qPrintable(missing.errorString()));
        QVERIFY(!missing.downloadedData().isEmpty()); // the server's error page

        // The table: one row per connection, statuses 0 to 4 in row order.
        PeloGwConfigHolder holder;
        holder.parseConfig(ok.downloadedData());
        PeloGwRadioTableModel model;
        RadioTableItemDelegate delegate;
        int status = 0;
        // qAsConst keeps the loop from detaching the shared list, which would copy it.
        for (const PeloGwRadioConnection& r : qAsConst(holder.radios)) {
            QList<QStandardItem*> row;
            // Eight columns, 0 to 7. The last one, the channel's name in the system, is empty in a
            // row that comes from the gateway.
            for (const QString& text : {r.id, r.type, QStringLiteral("RTP:%1:%2").arg(r.radio_rx_addr, r.radio_rx_port),
                                        QStringLiteral("RTP:%1:%2").arg(r.radio_tx_addr, r.radio_tx_port),
                                        r.radio_freq_no, r.radio_freq_chan, r.name, QString()})
                row << new QStandardItem(text);
            // The status runs from 0 to 4 along with the rows, so in the checks below a row number
            // is also its status.
            row.at(0)->setData(status++, PeloGwRadioTableModel::StatusRole);
            model.appendRow(row);
        }
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("Имя канала в системе"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("1"));
        // The first column shows an icon in place of the id. The id moves to the tool tip, and the
        // display role must be empty so that no text is drawn beside the icon.
        QVERIFY(!model.index(0, 0).data(Qt::DisplayRole).isValid());
        for (int s = 0; s < 4; ++s)
            QVERIFY2(!model.index(s, 0).data(Qt::DecorationRole).value<QPixmap>().isNull(), qPrintable(QString::number(s)));
        // Status 4 has no picture, and the role has to be invalid and not an empty pixmap.
        QVERIFY(!model.index(4, 0).data(Qt::DecorationRole).isValid()); // status 4

        QWidget host;
        QStyleOptionViewItem option;
        // An editor exists for column 7 only, and not with status 3: row 3 is refused for its
        // status, and row 1 is refused in column 6 but accepted in column 7.
        QVERIFY(!delegate.createEditor(&host, option, model.index(3, 7))); // status 3
        QVERIFY(!delegate.createEditor(&host, option, model.index(1, 6)));
        // Created with host as its parent, which deletes it at the end of the function.
        QWidget* editor = delegate.createEditor(&host, option, model.index(1, 7));
        QVERIFY(qobject_cast<QLineEdit*>(editor));
        QCOMPARE(delegate.sizeHint(option, model.index(1, 7)).width(), 360);
    }

    // The error text keeps what the gateway sent: a "%1" in its reason phrase does not take the code.
    void errorTextKeepsGatewayText()
    {
        // A hand-made server, since the reason phrase has to be chosen freely here. It lives in
        // this thread, so it answers only while the spy below runs the event loop.
        QTcpServer gateway;
        QVERIFY(gateway.listen(QHostAddress::LocalHost));
        connect(&gateway, &QTcpServer::newConnection, &gateway, [&gateway] {
            QTcpSocket* socket = gateway.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // Content-Length matches the four characters of the body, so the client knows the
                // reply is complete and does not depend on the closing of the connection.
                socket->write("HTTP/1.1 500 Busy%1now\r\nContent-Length: 4\r\nConnection: close\r\n\r\nbody");
                socket->disconnectFromHost();
            });
        });
        FileDownloader downloader(
            QUrl(QStringLiteral("http://127.0.0.1:%1/cgi-bin/RouterRadio.cgi").arg(gateway.serverPort())));
        QSignalSpy done(&downloader, &FileDownloader::downloaded);
        downloader.download();
        QVERIFY(done.wait(TestSupport::ScaledMs(10000)));
        const QString text = downloader.errorString();
        // If the message were built with one arg() call after another, the code would replace the
        // %1 inside the phrase, and the ending checked next would be wrong too.
        QVERIFY2(text.contains(QStringLiteral("Busy%1now")), qPrintable(text));
        // The ending is again Qt's error code: the HTTP status 500 is reported as
        // InternalServerError, whose value is 401.
        QVERIFY2(text.endsWith(QStringLiteral(" (%1)").arg(int(QNetworkReply::InternalServerError))), qPrintable(text));
        QCOMPARE(downloader.downloadedData(), QByteArray("body"));
    }

private:
    static const QByteArray RadioList;
    // Declared before m_server, so the directory outlives the process that serves it.
    QTemporaryDir m_pages;
    QProcess m_server;
    // The port the server reported; 0 until initTestCase() has read it.
    int m_port = 0;
};

// One document for all parser cases: nested markup and a second name in the first connection, a
// connection without a type, one inside a group with line breaks and blanks between its elements,
// one with nothing but an empty type, and one that contains another. parseConfig() checks exact
// positions, so a new connection belongs at the end or those indexes have to be adapted.
const QByteArray TestPeloRadioList::RadioList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<router><radios>"
    "<connection><id>1</id><name>Radio <b>bold</b></name><name>second</name><type>AM</type>"
    "<radio_rx_addr>239.1.1.1</radio_rx_addr><radio_rx_port> 05004 </radio_rx_port>"
    "<radio_tx_addr>239.1.1.2</radio_tx_addr><radio_tx_port>5006</radio_tx_port>"
    "<radio_freq_no>118.100</radio_freq_no><radio_freq_chan>3</radio_freq_chan></connection>"
    "<connection><id>9</id><name>no type</name></connection>"
    "<group>\n <connection>\n  <id>2</id>\n  <name>   </name><radio_tx_port> </radio_tx_port>\n  <type>FM</type>\n "
    "</connection>\n</group>"
    "<connection><type/></connection>"
    "<connection><id>5</id><type>outer</type><connection><id>4</id><type>inner</type></connection></connection>"
    "</radios></router>\n";

// Runs the two test classes in one program. A main of its own is needed because the usual QTest
// macros run a single class.
ZEDI_TEST_OWN_MAIN(tst_deviceeditors)
{
    // A widget application, needed by the dialogs and the delegate, and created before any test
    // object.
    QApplication app(argc, argv);
    int status = 0;
    {
        TestPeloRadioList pelo;
        // The results are combined bit by bit, so the exit code is zero only if both runs returned
        // zero. The inner scope destroys the test object, along with its server process and
        // directory, before the next class starts.
        status |= QTest::qExec(&pelo, argc, argv);
    }
    {
        // Destroyed at the end of the scope and so before the application object, which widgets
        // and timers still need.
        TestDeviceEditors editors;
        status |= QTest::qExec(&editors, argc, argv);
    }
    return status;
}
#include "tst_deviceeditors.moc"
