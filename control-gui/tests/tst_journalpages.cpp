// The journal and statistics pages of the main window on embedded Firebird: filters, refresh,
// counters, reset, call totals past 32 bits, CSV export onto a scratch drive; the text forms of
// a journal, the device watcher's datagrams and the flash drive menu through a fake mounter.
#include "appstate.h"
#include "alarmssqlquerymodel.h"
#include "testsupport/eventwait.h"
#include "testsupport/timeoutscale.h"
#include "cguidbtestutil.h"
#include "cguitestsupport.h"
#include "checkcombobox.h"
#include "eventlogsqlquerymodel.h"
#include "fbtestsupport.h"
#include "flashdrives.h"
#include "journaloutput.h"
#include "journalpages.h"
#include "journaltext.h"
#include "mainwindowform.h"
#include "mainwindowjournals.h"
#include "opssqlquerymodel.h"
#include "qdevicewatcher.h"
#include "scriptrunner.h"
#include "statisticssqlquerymodel.h"
#include "statssqlquerymodel.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTranslator>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QStyle>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include "testsupport/testmain.h"

#include <cmath>
#include <memory>

namespace {

// Terminals 500, 501 (type 1), a gateway 502 (type 900); 1500 monitoring rows every minute from
// 1 March 2026 with status i mod 5 (1000 shown); 30 radio transmissions of one day each (30 days
// of talk time), 2 receptions on the same channel, intercom calls on "sip:1001" and "1001", and
// one call whose button name holds a quote, a comma and a line feed.
const QStringList Fixture = {
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (500, 1, 'T1')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (501, 1, 'T2')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (502, 900, 'G1')",
    "insert into tb_terminal_channels (channel_id, channel_desc) values (9010, 'Radio 118.1')",
    "insert into tb_terminal_channels (channel_id, channel_desc) values (9020, 'sip:1001')",
    "insert into tb_terminal_channels (channel_id, channel_desc) values (9021, '1001')",
    "execute block as declare i integer = 0; begin while (i < 1500) do begin "
    "insert into tb_sys_monitoring_log (se_id, moment, status, description) values "
    "(500 + mod(:i, 3), dateadd(:i minute to timestamp '2026-03-01 00:00:00'), mod(:i, 5), 'ev ' || :i); "
    "i = i + 1; end end",
    "execute block as declare i integer = 0; begin while (i < 30) do begin "
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (:i, 500, 9010, 1, dateadd(:i minute to timestamp '2026-03-01 00:00:00'), 86400000, "
    "'r' || :i, 'a'); i = i + 1; end end",
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (100, 501, 9010, 9, timestamp '2026-03-01 01:00:00', 1000, 'rx', 'a')",
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (101, 501, 9010, 9, timestamp '2026-03-01 01:01:00', 2000, 'rx', 'a')",
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (102, 500, 9020, 0, timestamp '2026-03-01 02:00:00', 3000, 'b1', 'a')",
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (103, 501, 9021, 0, timestamp '2026-03-01 02:01:00', 4000, 'b2', 'a')",
    // Calls not answered (no answer, refused): 2147483647 minus the end cause.
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (105, 500, 9020, 0, timestamp '2026-03-01 02:03:00', 2147483631, 'b1', 'a')",
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (106, 501, 9021, 0, timestamp '2026-03-01 02:04:00', 2147483626, 'b2', 'a')",
    "insert into tb_alarms_statistic (alarm_run_id, alarm_id, alarm_name, alarm_start_time, alarm_owner_host_name) "
    "values ('runA', 1, 'Тревога: позиция 1 вызывает дежурную смену позиции 2 и руководителя полётов', "
    "timestamp '2026-03-01 03:00:00', 'Позиция 1')",
    "insert into tb_alarms_statistic (alarm_run_id, alarm_id, alarm_name, alarm_start_time) values "
    "('runB', 2, 'Flood', timestamp '2026-03-01 04:00:00')",
    "insert into tb_alarm_paths_statistic (alarm_run_id, path_address, path_name) values ('runA', 'a1', 'Позиция 2 (дежурный диспетчер)')",
    "insert into tb_alarm_paths_statistic (alarm_run_id, path_address, path_name) values ('runA', 'a2', 'pA2')",
    "insert into tb_alarm_paths_statistic (alarm_run_id, path_address, path_name) values ('runB', 'b1', 'pB1')",
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (104, 501, 9021, 2, timestamp '2026-03-01 02:02:00', 5000, "
    "'say \"hi\", then' || ascii_char(10) || 'go', 'a')",
    "insert into tb_terminal_operator_actions (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (1, 500, 9010, 160, timestamp '2026-03-01 05:00:00', 0, 'Radio', '')",
    "insert into tb_terminal_operator_actions (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (2, 501, 9021, 161, timestamp '2026-03-01 05:01:00', 0, '1001', '')",
};

const QDate Day(2026, 3, 1);

void setRange(JournalPageWidgets& w, const QDate& from, const QDate& to)
{
    w.startDate->setDate(from);
    w.startTime->setTime(QTime(0, 0));
    w.endDate->setDate(to);
    w.endTime->setTime(QTime(0, 0));
}

void tick(CheckComboBox* combo, int row, bool on = true)
{
    combo->model()->setData(combo->model()->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// The pages under test, for the waits below.
JournalPages* g_pages = nullptr;

// Waits until the pages that load on their loader's thread have their rows.
bool pagesLoaded()
{
    QElapsedTimer clock;
    clock.start();
    auto loading = [] {
        if (!g_pages)
            return false;
        for (BaseFilteredSqlQueryModel* model : std::initializer_list<BaseFilteredSqlQueryModel*>{
                 g_pages->eventLogModel, g_pages->statisticsModel, g_pages->statsModel, g_pages->opsModel})
            if (model && model->isLoading())
                return true;
        return g_pages->totalsLoading();
    };
    while (loading() && clock.elapsed() < TestSupport::EventWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !loading();
}

// Clicks the apply button, waits for the page's refresh click that it schedules and for the rows.
bool applyAndWait(QToolButton* apply, QToolButton* refresh)
{
    QSignalSpy clicked(refresh, &QToolButton::clicked);
    apply->click();
    return (clicked.count() > 0 || clicked.wait(30000)) && pagesLoaded();
}

// The CSV file's rows as read by Python's csv module, one JSON-ish line per row.
QStringList pythonCsvRows(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"), QStringLiteral("import csv,sys,json\n"
                                                  "for r in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')):\n"
                                                  "    print(json.dumps(r, ensure_ascii=False))"),
             path});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {QStringLiteral("python3 failed: ") + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Whether every cell text of the first rows fits its column, as the view paints it (the last,
// stretched column aside).
QString clippedCell(const QTableView* table)
{
    // In fractions of a pixel, as the view lays the line out: a text one rounding too wide is cut.
    const QFontMetricsF metrics(table->font());
    // The style's text margin on each side of a cell's text and icon.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const QAbstractItemModel* model = table->model();
    int last = model->columnCount() - 1;
    while (last > 0 && table->isColumnHidden(last))
        --last;
    for (int row = 0; row < qMin(20, model->rowCount()); ++row) {
        for (int column = 0; column < last; ++column) {
            if (table->isColumnHidden(column))
                continue;
            const QModelIndex index = model->index(row, column);
            const QVariant decoration = index.data(Qt::DecorationRole);
            const int icon = decoration.isNull() ? 0 : qvariant_cast<QPixmap>(decoration).width() + 2 * margin;
            const QString text = index.data().toString();
            const int needed = int(std::ceil(metrics.horizontalAdvance(text))) + 2 * margin + icon;
            if (table->columnWidth(column) >= needed)
                continue;
            // A view that wraps and sizes its rows to their texts shows a long text on more lines.
            if (table->wordWrap() && table->verticalHeader()->sectionResizeMode(row) == QHeaderView::ResizeToContents) {
                const int width = table->columnWidth(column) - 2 * margin - icon;
                // At words, as the style wraps an item's text.
                const qreal height =
                    metrics.boundingRect(QRectF(0, 0, width, 100000), Qt::TextWordWrap, text).height();
                if (std::ceil(height) <= table->rowHeight(row))
                    continue;
                return QStringLiteral("row %1 column %2 '%3': %4 px high for %5").arg(row).arg(column).arg(text)
                    .arg(table->rowHeight(row)).arg(height);
            }
            return QStringLiteral("row %1 column %2 '%3': %4 px for %5").arg(row).arg(column).arg(text)
                .arg(table->columnWidth(column)).arg(needed);
        }
    }
    return QString();
}

} // namespace

class TestJournalPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void csvCell_data();
    void csvCell();
    void textAndHtml();
    void deviceWatcher();
    void flashDrives();

    void eventFilters();
    void eventDetails_data();
    void eventDetails();
    void refreshKeepsRowAndCounts();
    void reset();
    void callTotals();
    void terminalPageFilters();
    void exportToDrive();
    void printing();
    void alarmPaths();
    void journalTotals_data();
    void journalTotals();
    void loadLeavesWindowLive_data();
    void loadLeavesWindowLive();
    void loadErrorReachesPage();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ZURVDatabase> m_db;
    std::unique_ptr<QMainWindow> m_window;
    Ui_MainWindow m_ui;
    MainWindowJournals* m_journals = nullptr;
    QStringList m_log;
    bool m_haveDb = false;
};

void TestJournalPages::initTestCase()
{
    m_window = std::make_unique<QMainWindow>();
    m_ui.setupUi(m_window.get());
    // The element tree as the scheme fills it: type items with element items below.
    auto addType = [this](int type, const QString& text, const QList<QPair<int, QString>>& elements) {
        auto* typeItem = new QTreeWidgetItem(m_ui.treeSE, {text});
        typeItem->setData(0, Qt::UserRole, type);
        typeItem->setData(0, Qt::UserRole + 1, type);
        for (const auto& [host, name] : elements) {
            auto* item = new QTreeWidgetItem(typeItem, {name});
            item->setData(0, Qt::UserRole, host);
            item->setData(0, Qt::UserRole + 1, type);
        }
    };
    addType(1, QStringLiteral("ВЕЛК"), {{500, QStringLiteral("T1")}, {501, QStringLiteral("T2")}});
    addType(900, QStringLiteral("Gate"), {{502, QStringLiteral("G1")}});
    m_journals = new MainWindowJournals(&m_ui, m_window.get());
    g_pages = m_journals->pages();
    connect(m_journals, &MainWindowJournals::logMessage, this, [this](const QString& line) { m_log << line; });
    m_journals->flashDrives()->usbRefreshTimer()->stop();
    // A maximized window on a 1280x1024 screen, less its title bar.
    m_window->resize(1280, 984);

    QString reason;
    if (!FbTest::prepareEmbedded(&reason)) {
        qWarning("database tests skipped: %s", qPrintable(reason));
        return;
    }
    QVERIFY(m_dir.isValid());
    const QString file = m_dir.filePath(QStringLiteral("journalpages.fdb"));
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QString());
    for (const QString& statement : Fixture) {
        QString text;
        QVERIFY2(m_db->dbExecuteInTransaction(statement, std::nullopt, text), qPrintable(statement + ": " + text));
    }
    m_journals->load(m_db.get(), nullptr, QStringLiteral("operator1"), 7);
    m_journals->output()->setupPrintMenu(QString());
    m_haveDb = true;
}

void TestJournalPages::cleanupTestCase()
{
    m_window.reset();
    m_db.reset();
}

void TestJournalPages::csvCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "abc" << "abc";
    QTest::newRow("comma") << "a,b" << "\"a,b\"";
    QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
    QTest::newRow("empty") << "" << "";
}

void TestJournalPages::csvCell()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(JournalText::csvCell(text), cell);
}

void TestJournalPages::textAndHtml()
{
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({"A", "B", "Hidden"});
    const QStringList cells = {"1", "2", "x", "<b>3</b>", "", "y", "5", "6", "z"};
    for (int i = 0; i < 9; ++i)
        model.setItem(i / 3, i % 3, new QStandardItem(cells[i]));
    model.item(1, 1)->setToolTip(QStringLiteral("tip"));
    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(2, true);
    view.setRowHidden(2, true);
    const JournalView journal{&model, &view, view.selectionModel(), false};

    // "Выделенные записи" with nothing selected takes all the rows the view shows.
    int count = 0;
    QCOMPARE(JournalText::journalText(journal, QStringLiteral("; "), true, &count, {}),
             QStringLiteral("1; 2\n<b>3</b>; tip\n"));
    QCOMPARE(count, 2);
    const QString html = JournalText::journalHtml(journal, true, &count, {});
    QCOMPARE(count, 2);
    QVERIFY(html.startsWith(QStringLiteral("<table border='1' style='margin:0;padding:0;border-collapse:collapse;"
                                           "border:1px solid #eeeeee;'><tbody><tr ><td style='padding:2px;'><b>A</b></td>")));
    QVERIFY(html.endsWith(QStringLiteral("</tbody></table>")));
    QVERIFY2(html.contains(QStringLiteral("&lt;b&gt;3&lt;/b&gt;")), qPrintable(html));
    QVERIFY(!html.contains(QStringLiteral("Hidden")));
    QVERIFY(!html.contains(QStringLiteral(">5<")));

    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(JournalText::journalText(journal, QStringLiteral(","), true, &count, {}), QStringLiteral("<b>3</b>,tip\n"));
    QCOMPARE(JournalText::csvHeader(journal), QStringLiteral("A,B"));

    // A cell with a quote, a comma and a line feed reads back whole with a standard CSV reader.
    model.item(0, 1)->setText(QStringLiteral("say \"hi\", then\ngo"));
    QTemporaryFile csv;
    QVERIFY(csv.open());
    csv.write((JournalText::csvHeader(journal) + '\n' + JournalText::csvRow(journal, 0) + '\n').toUtf8());
    csv.close();
    QCOMPARE(pythonCsvRows(csv.fileName()),
             (QStringList{"[\"A\", \"B\"]", "[\"1\", \"say \\\"hi\\\", then\\ngo\"]"}));
}

void TestJournalPages::deviceWatcher()
{
    QDeviceWatcher watcher;
    struct Receiver : QObject
    {
        QList<QPair<int, QString>> events;
        bool event(QEvent* e) override
        {
            if (e->type() != QDeviceChangeEvent::registeredType())
                return QObject::event(e);
            auto* change = static_cast<QDeviceChangeEvent*>(e);
            events << qMakePair(int(change->action()), change->device());
            return true;
        }
    } receiver;
    watcher.addEventReceiver(&receiver);
    QSignalSpy added(&watcher, &QDeviceWatcher::deviceAdded);
    QSignalSpy removed(&watcher, &QDeviceWatcher::deviceRemoved);
    QSignalSpy changed(&watcher, &QDeviceWatcher::deviceChanged);
    auto datagram = [](const char* header, const char* path) {
        return QByteArray(header) + '\0' + "ACTION=x" + '\0' + "DEVPATH=" + path + '\0' + "SUBSYSTEM=block";
    };
    watcher.parseDatagram(datagram("add@/devices/pci0/usb1/1-1/host6/target6/6:0:0:0/block/sdb",
                                   "/devices/pci0/usb1/1-1/host6/target6/6:0:0:0/block/sdb"));
    watcher.parseDatagram(datagram("REMOVE@/devices/x/block/sdb/sdb1", "/devices/x/block/sdb/sdb1"));
    watcher.parseDatagram(datagram("change@/devices/x/block/sdc", "/devices/x/block/sdc"));
    watcher.parseDatagram(datagram("add@/devices/pci0/usb1/1-1/1-1:1.0", "/devices/pci0/usb1/1-1/1-1:1.0"));
    watcher.parseDatagram(datagram("bind@/devices/x/block/sdd", "/devices/x/block/sdd"));
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("/dev/sdb"));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("/dev/sdb1"));
    QCOMPARE(changed.count(), 1);
    QCoreApplication::sendPostedEvents(&receiver);
    const QList<QPair<int, QString>> expected = {{0, "/dev/sdb"}, {1, "/dev/sdb1"}, {2, "/dev/sdc"}};
    QCOMPARE(receiver.events, expected);
    // A real start may be refused in a container; either way the watcher stays usable.
    if (watcher.start())
        QVERIFY(watcher.isRunning());
    watcher.stop();
    QVERIFY(!watcher.isRunning());
}

void TestJournalPages::flashDrives()
{
    CguiTest::FakeTools tools;
    QVERIFY(tools.isValid());
    QVERIFY(tools.setBehaviour(QStringLiteral("zedimounter"),
                               "case \"$1\" in list) printf '/dev/sdb1||/media/sdb1\\n/dev/sdc1|BACKUP|\\n\\n';;"
                               " mount) exit 32;; esac; exit 0"));
    FlashDrives* drives = m_journals->flashDrives();
    QSignalSpy records(drives, &FlashDrives::actionRecord);
    QSignalSpy listed(drives, &FlashDrives::devicesListed);
    drives->populateUSBDevices();
    QVERIFY(listed.wait(30000));
    QCOMPARE(listed.last().at(0).toStringList(),
             (QStringList{"/dev/sdb1|sdb1|/media/sdb1", "/dev/sdc1|BACKUP|"}));
    QList<QAction*> menus = drives->usbDeviceMenu()->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[0]->text(), QStringLiteral("sdb1"));
    const QList<QAction*> sdb1 = menus[0]->menu()->actions();
    QCOMPARE(sdb1.size(), 4);
    QCOMPARE(sdb1[0]->text(), QStringLiteral("Все записи"));
    QCOMPARE(sdb1[1]->data().toString(), QStringLiteral("/media/sdb1"));
    QCOMPARE(sdb1[1]->property("devlabel").toString(), QStringLiteral("sdb1"));
    QVERIFY(sdb1[1]->property("selected_only").toBool());
    QCOMPARE(sdb1[3]->text(), QStringLiteral("Отключить накопитель"));
    QCOMPARE(menus[1]->menu()->actions().size(), 1);
    // A second listing of the same drives leaves no actions of the first one behind.
    const int owned = drives->usbDeviceMenu()->findChildren<QObject*>().size();
    drives->populateUSBDevices();
    QVERIFY(listed.wait(30000));
    QCOMPARE(drives->usbDeviceMenu()->findChildren<QObject*>().size(), owned);
    menus = drives->usbDeviceMenu()->actions();
    m_window->show();
    QVERIFY(!m_window->findChild<QToolButton*>(QStringLiteral("btEventLogExport_Stat"))->isHidden());
    QVERIFY(m_ui.acDBFileman->isVisible());
    // The message boxes' export buttons offer the same drives.
    for (const char* message : {"btEventLogExp", "btEventLogExp_2"}) {
        auto* button = m_window->findChild<QToolButton*>(QLatin1String(message));
        QVERIFY2(button && !button->isHidden(), message);
        QCOMPARE(button->menu(), drives->usbDeviceMenu());
        QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
    }

    // A mount that fails: critical box with code and status, the action record, a new listing.
    QString boxText;
    CguiDbTest::onModal(this, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxText = box->text();
            box->accept();
        }
    });
    menus[1]->menu()->actions().at(0)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!boxText.isEmpty(), TestSupport::ScaledMs(30000));
    QCOMPARE(boxText, QStringLiteral("Ошибка подключения накопителя, код 32, статус 0"));
    QCOMPARE(records.count(), 1);
    QCOMPARE(records.at(0).at(0).toString(),
             QStringLiteral("325|/dev/sdc1|ошибка подключения накопителя, код 32, статус 0|operator1|7"));
    QVERIFY(drives->usbRefreshTimer()->isActive());
    QVERIFY(listed.wait(30000));
    QVERIFY(tools.calls(QStringLiteral("zedimounter")).contains(QStringLiteral("mount /dev/sdc1")));

    // A drive plugged in: event list line, listing 2000 ms later.
    QSignalSpy lines(drives, &FlashDrives::eventLogLine);
    QDeviceWatcher* watcher = m_journals->deviceWatcher();
    if (watcher) {
        watcher->parseDatagram(QByteArray("add@/devices/x/block/sdd") + '\0' + "SUBSYSTEM=block");
        QCOMPARE(lines.count(), 1);
        QCOMPARE(lines.at(0).at(0).toString(), QStringLiteral("Подключено USB устройство /dev/sdd"));
        QCOMPARE(drives->usbRefreshTimer()->interval(), 2000);
        QVERIFY(drives->usbRefreshTimer()->isActive());
        drives->usbRefreshTimer()->stop();
    }

    // An empty listing hides the export buttons again.
    drives->parseUSBDevices(QStringLiteral("\n\n"));
    QVERIFY(m_window->findChild<QToolButton*>(QStringLiteral("btEventLogExport"))->isHidden());
    QVERIFY(m_window->findChild<QToolButton*>(QStringLiteral("btEventLogExp"))->isHidden());
    QVERIFY(!m_ui.acDBFileman->isVisible());
}

void TestJournalPages::eventFilters()
{
    if (!m_haveDb)
        QSKIP("no embedded Firebird");
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    QCOMPARE(f->cbEventFilterSeverity->count(), 5);
    QCOMPARE(f->cbEventFilterSeType->count(), 2);

    // Severity: all five ticked give the statuses 4, 3, 2, 1, 0; none gives no condition.
    setRange(f->log, Day, Day.addDays(2));
    for (int row = 0; row < 5; ++row)
        tick(f->cbEventFilterSeverity, row);
    QVERIFY(applyAndWait(f->log.apply, f->log.refresh));
    QCOMPARE(pages->eventLogModel->statusFilter, (QVector<int>{4, 3, 2, 1, 0}));
    f->cbEventFilterSeverity->uncheckAll();
    tick(f->cbEventFilterSeverity, 4);
    pages->on_btEventLogFilterApply_clicked();
    QCOMPARE(pages->eventLogModel->statusFilter, QVector<int>{0});
    f->cbEventFilterSeverity->uncheckAll();

    // The element list follows the ticked types; a heading never counts as an element.
    tick(f->cbEventFilterSeType, 0);
    QCOMPARE(f->cbEventFilterSeId->count(), 3);
    QCOMPARE(f->cbEventFilterSeId->itemText(1), QStringLiteral("       T1"));
    tick(f->cbEventFilterSeId, 2);
    QCOMPARE(f->cbEventFilterSeId->checkedData(), QVector<int>{501});
    f->cbEventFilterSeId->uncheckAll();
    tick(f->cbEventFilterSeId, 0);
    QVERIFY(!f->cbEventFilterSeId->checkedData().contains(1));
    pages->on_btEventLogFilterApply_clicked();
    QCOMPARE(pages->eventLogModel->typeFilter, QVector<int>{1});
    tick(f->cbEventFilterSeType, 0, false);
    QCOMPARE(f->cbEventFilterSeId->count(), 0);
    pages->on_btEventLogFilterApply_clicked();
    QVERIFY(pages->eventLogModel->statusFilter.isEmpty() && pages->eventLogModel->typeFilter.isEmpty()
            && pages->eventLogModel->hostFilter.isEmpty());
    pages->on_btEventLogRefresh_clicked();
    QVERIFY(pagesLoaded());
    QCOMPARE(pages->eventLogModel->rowCount(), 1000);
}

void TestJournalPages::eventDetails_data()
{
    QTest::addColumn<bool>("statistics");
    QTest::addColumn<QString>("objectType");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("expected");
    QTest::newRow("object named after its type") << false << "Плата" << "Плата 3" << "Плата 3\nОтказ";
    QTest::newRow("type line first") << false << "Плата" << "Модуль 3" << "Плата\nМодуль 3\nОтказ";
    QTest::newRow("prefix compared with case") << false << "плата" << "Плата 3" << "плата\nПлата 3\nОтказ";
    QTest::newRow("no type") << false << "" << "Модуль 3" << "Модуль 3\nОтказ";
    // The statistics rows hold the object in column 5 and its type in column 6.
    QTest::newRow("statistics") << true << "Модуль 3" << "Плата" << "Плата\nОтказ";
}

// The details follow the current row: the source simplified, the description built from the
// object's texts.
void TestJournalPages::eventDetails()
{
    QFETCH(bool, statistics);
    QFETCH(QString, objectType);
    QFETCH(QString, object);
    QFETCH(QString, expected);
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    QStandardItemModel rows(1, 9);
    const QStringList texts{"1", "", "01.01.2027 10:00:00", "ВЕЛК", "  T1 \n пульт ", objectType, object, "Отказ", "500"};
    for (int c = 0; c < texts.size(); ++c)
        rows.setData(rows.index(0, c), texts[c]);
    rows.setData(rows.index(0, 1), QStringLiteral("<b>Авария</b>"), Qt::UserRole + 1);
    if (statistics)
        pages->tableEventLog_Statistics_currentRowChanged(rows.index(0, 2), QModelIndex());
    else
        pages->tableEventLog_currentRowChanged(rows.index(0, 2), QModelIndex());
    QCOMPARE((statistics ? f->edEventDesc_2 : f->edEventDesc)->toPlainText(), expected);
    QCOMPARE((statistics ? f->lEventSource_2 : f->lEventSource)->text(), QStringLiteral("T1 пульт"));
    QCOMPARE((statistics ? f->lEventSeverity_2 : f->lEventSeverity)->text(), QStringLiteral("<b>Авария</b>"));
    QCOMPARE((statistics ? f->lEventTime_2 : f->lEventTime)->text(), QStringLiteral("01.01.2027 10:00:00"));

    // An invalid index leaves the details as they are.
    pages->tableEventLog_currentRowChanged(QModelIndex(), QModelIndex());
    pages->tableEventLog_Statistics_currentRowChanged(QModelIndex(), QModelIndex());
    QCOMPARE((statistics ? f->edEventDesc_2 : f->edEventDesc)->toPlainText(), expected);
}

void TestJournalPages::refreshKeepsRowAndCounts()
{
    if (!m_haveDb)
        QSKIP("no embedded Firebird");
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    setRange(f->log, Day, Day.addDays(2));
    QVERIFY(applyAndWait(f->log.apply, f->log.refresh));
    QCOMPARE(pages->eventLogModel->rowCount(), 1000);
    QCOMPARE(f->log.totalLabel->text(), QStringLiteral("Всего событий: 1000"));
    // Counters over the 1000 newest rows (statuses cycle through 0..4): 200 each.
    int sum = 0;
    for (QToolButton* b : f->logCounters) {
        QCOMPARE(b->text(), QStringLiteral("200"));
        sum += b->text().toInt();
    }
    QCOMPARE(sum, 1000);
    QVERIFY(std::any_of(m_log.cbegin(), m_log.cend(), [](const QString& l) {
        return QRegularExpression(QStringLiteral("^refreshData: \\d+ms$")).match(l).hasMatch();
    }));

    // Row 7 stays current after a Refresh, and the details follow it.
    f->log.table->selectionModel()->setCurrentIndex(pages->eventLogModel->index(7, 1),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    pages->on_btEventLogRefresh_clicked();
    QVERIFY(pagesLoaded());
    QCOMPARE(f->log.table->selectionModel()->currentIndex().row(), 7);
    QCOMPARE(f->lEventTime->text(), pages->eventLogModel->index(7, 2).data().toString());

    // An empty result: no row, every counter "0", the details kept.
    const QString detail = f->lEventTime->text();
    setRange(f->log, Day.addDays(-10), Day.addDays(-9));
    QVERIFY(applyAndWait(f->log.apply, f->log.refresh));
    QCOMPARE(pages->eventLogModel->rowCount(), 0);
    QCOMPARE(f->log.totalLabel->text(), QStringLiteral("Всего событий: 0"));
    for (QToolButton* b : f->logCounters)
        QCOMPARE(b->text(), QStringLiteral("0"));
    QCOMPARE(f->lEventTime->text(), detail);
}

void TestJournalPages::reset()
{
    if (!m_haveDb)
        QSKIP("no embedded Firebird");
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    // The statistics tree with a ticked element and module; Reset unticks every level.
    QStandardItemModel* tree = pages->statisticsTreeModel();
    tree->clear();
    tree->setColumnCount(6);
    auto row = [](const QString& text, int id, int kind) {
        QList<QStandardItem*> cells;
        for (int c = 0; c < 6; ++c)
            cells << new QStandardItem;
        cells[0]->setText(text);
        cells[0]->setCheckable(true);
        cells[0]->setCheckState(Qt::Checked);
        cells[1]->setText(QString::number(id));
        cells[5]->setText(QString::number(kind));
        return cells;
    };
    QList<QStandardItem*> type = row(QStringLiteral("ВЕЛК"), 1, 0);
    QList<QStandardItem*> element = row(QStringLiteral("T1"), 500, 1);
    element[0]->appendRow(row(QStringLiteral("board"), 77, 2));
    type[0]->appendRow(element);
    tree->appendRow(type);
    setRange(f->statistics, Day, Day.addDays(1));
    f->edEventFilterRowCount_Statistics->setValue(300);
    QVERIFY(applyAndWait(f->statistics.apply, f->statistics.refresh));
    StatisticsSqlQueryModel* model = pages->statisticsModel;
    QCOMPARE(model->rowLimit, 300);
    QCOMPARE(model->elementTypeList, QVector<int>{1});
    QCOMPARE(model->elementList, QVector<int>{500});
    QCOMPARE(model->moduleList, QVector<int>{77});
    QVERIFY(pages->statisticScene);
    m_ui.mainTabs->setCurrentWidget(f->statistics.page);
    CguiTest::writeScreenshot(m_window.get(), QStringLiteral("journalpages_statistics.png"));

    QSignalSpy applied(f->statistics.apply, &QToolButton::clicked);
    f->statistics.reset->click();
    QVERIFY(applied.count() > 0 || applied.wait(30000));
    QCOMPARE(f->edEventFilterRowCount_Statistics->value(), 1000);
    QCOMPARE(model->rowLimit, 1000);
    QVERIFY(model->elementTypeList.isEmpty() && model->elementList.isEmpty() && model->moduleList.isEmpty());
    QCOMPARE(tree->item(0)->child(0)->child(0)->checkState(), Qt::Unchecked);
    QCOMPARE(f->statistics.startDate->date(), QDateTime::currentDateTime().addSecs(-7200).date());
}

void TestJournalPages::callTotals()
{
    if (!m_haveDb)
        QSKIP("no embedded Firebird");
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    setRange(f->stat, Day, Day.addDays(1));
    QVERIFY(applyAndWait(f->stat.apply, f->stat.refresh));
    QCOMPARE(pages->statsModel->rowCount(), 37);
    QVERIFY(pages->statTotalsTimer()->isActive());
    QCOMPARE(f->btEventCount_StatRadioOut->text(), QString());
    // The grouped pass runs on the loader: the GUI thread goes on at once.
    pages->onStatTotalsUpdateTimer_Timeout();
    QVERIFY(pages->totalsLoading());
    QCOMPARE(f->btEventCount_StatRadioOut->text(), QString());
    QVERIFY(pagesLoaded());
    // 30 days of talk time pass 32-bit milliseconds and still show.
    QCOMPARE(f->btEventCount_StatRadioOut->text(),
             QStringLiteral("30 / ") + formatDuration(2592000000LL, true, false, false, false, true));
    QVERIFY(f->btEventCount_StatRadioOut->text().startsWith(QStringLiteral("30 / 720 ч")));
    QCOMPARE(f->btEventCount_StatRadioIn->text(), QStringLiteral("2 / 3 сек"));
    QCOMPARE(f->btEventCount_StatCallOutInd->text(), QStringLiteral("0 / 0 мс"));
    // Two answered calls and two that were not: four calls, the answered ones' talk time.
    QCOMPARE(f->btEventCount_StatCallOut->text(), QStringLiteral("4 / 7 сек"));
    // Beside the channel tree of a 1280 pixel window every count shows whole, a month's too.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_ui.mainTabs->setCurrentWidget(f->stat.page);
    CguiTest::writeScreenshot(m_window.get(), QStringLiteral("journalpages_call_totals.png"));
    for (QToolButton* b : {f->btEventCount_StatRadioOut, f->btEventCount_StatRadioIn, f->btEventCount_StatCallOut,
                           f->btEventCount_StatCallOutInd, f->btEventCount_StatCallIn, f->btEventCount_StatCallInInd})
        QTRY_VERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= b->width(),
                     qPrintable(QStringLiteral("%1 (%2 px) in %3 px")
                                    .arg(b->text())
                                    .arg(b->fontMetrics().horizontalAdvance(b->text()))
                                    .arg(b->width())));

    // Per channel: the radio channel once with both kinds added, "sip:1001" and "1001" merged.
    QTreeWidget* tree = f->tableStatsByChannel;
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("1001"));
    QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("5"));
    QCOMPARE(tree->topLevelItem(0)->text(2), QStringLiteral("12 сек"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("Radio 118.1"));
    QCOMPARE(tree->topLevelItem(1)->text(1), QStringLiteral("32"));
    QCOMPARE(tree->topLevelItem(1)->text(2), formatDuration(2592003000LL, true, false, false, false, true));

    // Terminal T2 only (the list's third entry): its two receptions, no transmissions.
    tick(f->cbEventFilterSeId_Stat, 2);
    QCOMPARE(f->cbEventFilterSeId_Stat->checkedData(), QVector<int>{501});
    pages->on_btEventLogFilterApply_Stat_clicked();
    pages->onStatTotalsUpdateTimer_Timeout();
    QVERIFY(pagesLoaded());
    QCOMPARE(f->btEventCount_StatRadioOut->text(), QStringLiteral("0 / 0 мс"));
    QCOMPARE(f->btEventCount_StatRadioIn->text(), QStringLiteral("2 / 3 сек"));
    f->cbEventFilterSeId_Stat->uncheckAll();
    pages->on_btEventLogFilterApply_Stat_clicked();

    // Only "Косвенный вызов ГГС": its two buttons filled, the other four empty.
    tick(f->cbEventFilterSeverity_Stat, 2);
    pages->on_btEventLogRefresh_Stat_clicked();
    QVERIFY(pagesLoaded());
    pages->onStatTotalsUpdateTimer_Timeout();
    QVERIFY(pagesLoaded());
    QCOMPARE(f->btEventCount_StatCallOutInd->text(), QStringLiteral("0 / 0 мс"));
    QCOMPARE(f->btEventCount_StatCallInInd->text(), QStringLiteral("0 / 0 мс"));
    QCOMPARE(f->btEventCount_StatRadioOut->text(), QString());
    f->cbEventFilterSeverity_Stat->uncheckAll();
    QCOMPARE(JournalPages::callKinds({0, 4, 3}), (QVector<int>{1, 9, 0}));
}

// The call statistics and operator action pages: their terminal lists from the element tree, the
// call types' and action codes' items, what Apply hands the models and what Reset clears; the
// login page's Reset takes fourteen days either side.
void TestJournalPages::terminalPageFilters()
{
    if (!m_haveDb)
        QSKIP("no embedded Firebird");
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    for (CheckComboBox* list : {f->cbEventFilterSeId_Stat, f->cbEventFilterSeId_Actions}) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        QCOMPARE(texts, (QStringList{QStringLiteral("ВЕЛК"), QStringLiteral("       T1"), QStringLiteral("       T2")}));
        const auto* model = qobject_cast<QStandardItemModel*>(list->model());
        QVERIFY(model->item(0)->flags() & Qt::ItemIsDropEnabled);
        QVERIFY(!(model->item(1)->flags() & Qt::ItemIsDropEnabled));
    }
    QStringList types;
    for (int i = 0; i < f->cbEventFilterSeverity_Stat->count(); ++i)
        types << f->cbEventFilterSeverity_Stat->itemText(i);
    QCOMPARE(types, (QStringList{QStringLiteral("Исходящий вызов ГГС"), QStringLiteral("Входящий вызов ГГС"),
                                 QStringLiteral("Косвенный вызов ГГС"), QStringLiteral("Передача по радио"),
                                 QStringLiteral("Прием по радио")}));
    // Indirect calls and radio reception, on T1.
    tick(f->cbEventFilterSeverity_Stat, 2);
    tick(f->cbEventFilterSeverity_Stat, 4);
    tick(f->cbEventFilterSeId_Stat, 1);
    setRange(f->stat, Day, Day.addDays(1));
    QVERIFY(applyAndWait(f->stat.apply, f->stat.refresh));
    QCOMPARE(pages->statsModel->flagsFilter, (QVector<int>{4, 6, 9}));
    QCOMPARE(pages->statsModel->terminalFilter, QVector<int>{500});

    // The twenty action codes in code order; the ticked ones go to the model unchanged.
    CheckComboBox* codes = f->cbEventFilterSeverity_Actions;
    QCOMPARE(codes->count(), 20);
    QCOMPARE(codes->itemText(0), QStringLiteral("Кнопка нажата"));
    QCOMPARE(codes->itemData(10).toInt(), 176);
    QCOMPARE(codes->itemText(10), QStringLiteral("Функция активирована"));
    QCOMPARE(codes->itemText(19), QStringLiteral("Деактивация ПРД"));
    tick(codes, 1);
    tick(codes, 19);
    tick(f->cbEventFilterSeId_Actions, 2);
    setRange(f->actions, Day, Day.addDays(1));
    QVERIFY(applyAndWait(f->actions.apply, f->actions.refresh));
    QCOMPARE(pages->opsModel->flagsFilter, (QVector<int>{161, 195}));
    QCOMPARE(pages->opsModel->terminalFilter, QVector<int>{501});

    // Reset clears both lists and the types, so the applied filters are emptied, with the dates
    // back at their defaults.
    for (JournalPageWidgets* w : {&f->stat, &f->actions}) {
        QSignalSpy applied(w->apply, &QToolButton::clicked);
        w->reset->click();
        QVERIFY(applied.count() > 0 || applied.wait(30000));
        QVERIFY(pagesLoaded());
        QCOMPARE(w->startDate->date(), QDateTime::currentDateTime().addSecs(-7200).date());
        QCOMPARE(w->endDate->date(), QDateTime::currentDateTime().addSecs(28800).date());
    }
    QVERIFY(pages->statsModel->flagsFilter.isEmpty() && pages->statsModel->terminalFilter.isEmpty());
    QVERIFY(pages->opsModel->flagsFilter.isEmpty() && pages->opsModel->terminalFilter.isEmpty());
    QVERIFY(codes->checkedData().isEmpty());
    QSignalSpy applied(f->logins.apply, &QToolButton::clicked);
    f->logins.reset->click();
    QVERIFY(applied.count() > 0 || applied.wait(30000));
    QCOMPARE(f->logins.startDate->date(), QDateTime::currentDateTime().addDays(-14).date());
    QCOMPARE(f->logins.endDate->date(), QDateTime::currentDateTime().addDays(14).date());
}

void TestJournalPages::exportToDrive()
{
    if (!m_haveDb)
        QSKIP("no embedded Firebird");
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    QTemporaryDir media;
    QVERIFY(media.isValid());
    // The export is made in the program's temporary directory and leaves nothing there.
    QTemporaryDir programTmp;
    QVERIFY(programTmp.isValid());
    const QString savedTmp = tmpDir;
    tmpDir = programTmp.path();
    m_ui.mainTabs->setCurrentWidget(f->stat.page);
    setRange(f->stat, Day, Day.addDays(1));
    QVERIFY(applyAndWait(f->stat.apply, f->stat.refresh));
    pages->onStatTotalsUpdateTimer_Timeout();
    QVERIFY(pagesLoaded());

    QAction selected(QStringLiteral("Выделенные записи"));
    selected.setData(media.path() + QLatin1Char('/'));
    selected.setProperty("devlabel", QStringLiteral("sdb1"));
    selected.setProperty("selected_only", true);
    f->stat.table->clearSelection();
    QString boxText;
    int tmpFilesWhileAsked = -1;
    CguiDbTest::onModal(this, [&](QWidget* modal) {
        auto* input = qobject_cast<QInputDialog*>(modal);
        QVERIFY(input);
        QVERIFY(input->textValue().startsWith(QStringLiteral("journal_stats_01032026000000-02032026000000")));
        tmpFilesWhileAsked = QDir(programTmp.path()).entryList(QDir::Files).size();
        input->accept(); // the proposed name
        CguiDbTest::onModal(this, [&](QWidget* box) {
            boxText = static_cast<QMessageBox*>(box)->text();
            static_cast<QDialog*>(box)->accept();
        });
    });
    m_journals->output()->usbDeviceMenuItemSelected(&selected);
    QTRY_VERIFY(!boxText.isEmpty());
    QCOMPARE(tmpFilesWhileAsked, 1);
    QVERIFY2(boxText.startsWith(QStringLiteral("Файл создан успешно.")), qPrintable(boxText));
    // Named from the drive on, wherever it is mounted.
    QVERIFY2(boxText.endsWith(QStringLiteral("\nsdb1/journal_stats_01032026000000-02032026000000.csv")), qPrintable(boxText));
    const QString path = media.filePath(QStringLiteral("journal_stats_01032026000000-02032026000000.csv"));
    QVERIFY(QFile::exists(path));
    const QStringList rows = pythonCsvRows(path);
    // Header, 37 rows (nothing selected: all), then the totals and the counters block.
    QVERIFY2(rows.size() > 39, qPrintable(rows.join('\n')));
    // The call journal shows names on one line; the quote and the comma survive the round trip.
    QVERIFY2(rows.contains(QStringLiteral("[\"Входящий вызов ГГС\", \"T2\", \"say \\\"hi\\\", then go\", "
                                          "\"01.03.2026 02:02:00\", \"5 сек\", \"a\"]")),
             qPrintable(rows.join('\n')));
    QVERIFY(rows.join('\n').contains(QStringLiteral("Всего записей: 37")));
    QVERIFY(rows.join('\n').contains(QStringLiteral("Радио ПРД")));
    QCOMPARE(QDir(programTmp.path()).entryList(QDir::Files), QStringList());
    tmpDir = savedTmp;

    // A typed name with a path of its own never leaves the drive.
    QString shown;
    QTemporaryFile temp;
    QVERIFY(temp.open());
    QCOMPARE(JournalOutput::copyToDrive(temp.fileName(), media.path(), QStringLiteral("../escape"), &shown, "x"),
             QStringLiteral("Недопустимое имя файла: ../escape"));
    QCOMPARE(JournalOutput::copyToDrive(temp.fileName(), media.path(), QStringLiteral("a/b"), &shown, "x"),
             QStringLiteral("Недопустимое имя файла: a/b"));
    QVERIFY(!QFile::exists(QFileInfo(media.path()).dir().filePath(QStringLiteral("escape.csv"))));
    // A failed copy says why.
    const QString failure =
        JournalOutput::copyToDrive(temp.fileName(), media.filePath(QStringLiteral("missing")), "n", &shown, "x");
    QVERIFY(failure.startsWith(QStringLiteral("Ошибка при копировании временного файла на сменный носитель. ")));
    QVERIFY(failure.size() > QStringLiteral("Ошибка при копировании временного файла на сменный носитель. ").size());
    // The texts are the main window's: a translation of that context applies to them.
    struct MainWindowTranslation : QTranslator
    {
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            return QByteArray(context) == "MainWindow" && QString::fromUtf8(source).startsWith("Недопустимое")
                ? QStringLiteral("Invalid file name: %1")
                : QString();
        }
    } translation;
    QCoreApplication::installTranslator(&translation);
    const QString translated =
        JournalOutput::copyToDrive(temp.fileName(), media.path(), QStringLiteral("a/b"), &shown, "x");
    QCoreApplication::removeTranslator(&translation);
    QCOMPARE(translated, QStringLiteral("Invalid file name: a/b"));
    CguiTest::writeScreenshot(m_window.get(), QStringLiteral("journalpages_stats.png"));
}

void TestJournalPages::printing()
{
    if (!m_haveDb)
        QSKIP("no embedded Firebird");
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    JournalOutput* output = m_journals->output();
    m_ui.mainTabs->setCurrentWidget(f->log.page);
    setRange(f->log, Day, Day.addDays(2));
    QVERIFY(applyAndWait(f->log.apply, f->log.refresh));

    // No printer name: the print buttons stay hidden, and a choice goes line by line to the raw
    // printer.
    QVERIFY(m_window->findChild<QToolButton*>(QStringLiteral("btEventLogPrint"))->isHidden());
    QVERIFY(m_window->findChild<QToolButton*>(QStringLiteral("btEventLogPri"))->isHidden());
    QSignalSpy lines(output, &JournalOutput::printLine);
    QAction* selectedOnly = output->printMenu()->actions().at(0);
    QCOMPARE(selectedOnly->text(), QStringLiteral("Выделенные записи"));
    f->log.table->clearSelection();
    selectedOnly->trigger();
    // All 1000 rows (nothing selected) and the empty piece after the last line break.
    QCOMPARE(lines.count(), 1001);
    const QString first = lines.at(0).at(0).toString();
    QVERIFY2(first.startsWith(pages->eventLogModel->index(0, 2).data().toString() + QLatin1Char(' ')), qPrintable(first));
    QVERIFY(first.endsWith(QStringLiteral("\n")));

    // With a printer name the buttons show; the preview renders the journal table into a PDF.
    output->setupPrintMenu(QStringLiteral("somewhere"));
    QVERIFY(!m_window->findChild<QToolButton*>(QStringLiteral("btEventLogPrint_Logins"))->isHidden());
    // The message box's print button, pressed as the operator does, offers the same choice: the
    // selected message goes to the printer ("somewhere" is no queue here, so to the raw printer).
    {
        auto* message = m_window->findChild<QToolButton*>(QStringLiteral("btEventLogPri"));
        QVERIFY(message && message->isVisible());
        f->log.table->selectRow(0);
        lines.clear();
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY(QApplication::activePopupWidget());
            QWidget* menu = QApplication::activePopupWidget();
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(message, Qt::LeftButton);
        QTRY_VERIFY(lines.count() >= 1);
        QVERIFY2(lines.at(0).at(0).toString().startsWith(pages->eventLogModel->index(0, 2).data().toString()),
                 qPrintable(lines.at(0).at(0).toString()));
    }
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("journal.pdf")));
    int count = 0;
    const QString html = output->journalHtml(false, &count);
    QCOMPARE(count, 1000);
    QVERIFY(html.contains(QStringLiteral("<b>")));
    output->printPreviewRequested(&printer);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("journal.pdf"))).size() > 10000);
    output->setupPrintMenu(QString());

    // The scheme page has no journal.
    m_ui.mainTabs->setCurrentIndex(0);
    QCOMPARE(output->journalText(QStringLiteral("  "), false, &count), QString());
    QCOMPARE(count, 0);
    CguiTest::writeScreenshot(m_window.get(), QStringLiteral("journalpages_scheme.png"));
    m_ui.mainTabs->setCurrentWidget(f->log.page);
    CguiTest::writeScreenshot(m_window.get(), QStringLiteral("journalpages_log.png"));
    // The filter's date and time stay whole in a window of 1280 pixels.
    for (QAbstractSpinBox* e : std::initializer_list<QAbstractSpinBox*>{f->log.startDate, f->log.startTime, f->log.endDate, f->log.endTime})
        QVERIFY2(e->width() >= e->sizeHint().width(), qPrintable(e->objectName()));
    // The texts are measured in the font the table paints with, not one taken before it was styled.
    m_window->setFont(QFont(m_window->font().family(), 13));
    pages->on_btEventLogRefresh_clicked();
    QVERIFY(pagesLoaded());
    const QString clipped = clippedCell(f->log.table);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
}

void TestJournalPages::alarmPaths()
{
    if (!m_haveDb)
        QSKIP("no embedded Firebird");
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    setRange(f->sao, Day, Day.addDays(1));
    QVERIFY(applyAndWait(f->sao.apply, f->sao.refresh));
    QCOMPARE(pages->alarmsModel->rowCount(), 2);
    QVERIFY(f->sao.table->isColumnHidden(3));
    // The current run's paths only; a run chosen later lists its own.
    const int current = f->sao.table->selectionModel()->currentIndex().row();
    QCOMPARE(current, 0);
    const QString run = pages->alarmsModel->index(0, 3).data().toString();
    QCOMPARE(pages->alarmPathModel->rowCount(), run == QLatin1String("runA") ? 2 : 1);
    f->sao.table->selectionModel()->setCurrentIndex(pages->alarmsModel->index(1, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(pages->alarmPathModel->rowCount(), run == QLatin1String("runA") ? 1 : 2);
    m_ui.mainTabs->setCurrentWidget(f->sao.page);
    // Names and times whole in both tables (the alarm's name and the subscriber's in column 0).
    const int runA = run == QLatin1String("runA") ? 0 : 1;
    f->sao.table->selectionModel()->setCurrentIndex(pages->alarmsModel->index(runA, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(pages->alarmPathModel->rowCount(), 2);
    for (const QTableView* table : {static_cast<const QTableView*>(f->sao.table), static_cast<const QTableView*>(f->tableEventLog_AlarmPaths)}) {
        const QString clipped = clippedCell(table);
        QVERIFY2(clipped.isEmpty(), qPrintable(table->objectName() + QLatin1String(": ") + clipped));
    }
    CguiTest::writeScreenshot(m_window.get(), QStringLiteral("journalpages_sao.png"));
    // The runs keep 400 pixels whatever the window's width; the paths take the rest without
    // stretching their last column.
    QVERIFY(!f->tableEventLog_AlarmPaths->horizontalHeader()->stretchLastSection());
    // Widths follow the window's layout once it is shown, also when this test runs alone.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QSize size = m_window->size();
    int pathsWidth = 0;
    for (const int width : {1280, 1700, 1280}) {
        m_window->resize(width, size.height());
        QTRY_COMPARE(m_window->width(), width);
        QTRY_COMPARE(f->sao.table->width(), 400);
        if (pathsWidth)
            QTRY_VERIFY2(width > 1280 ? f->tableEventLog_AlarmPaths->width() > pathsWidth + 300
                                      : f->tableEventLog_AlarmPaths->width() < pathsWidth,
                         qPrintable(QStringLiteral("%1 px at %2, %3 before").arg(f->tableEventLog_AlarmPaths->width())
                                        .arg(width).arg(pathsWidth)));
        pathsWidth = f->tableEventLog_AlarmPaths->width();
    }
    // In a window of 1020 pixels a long alarm name takes more lines and every column of the runs
    // stays whole and in view; the run is chosen by a click on its start time.
    // At the desktop's 9 points, titles and cells (the page's style sheet holds the fonts): at the
    // offscreen default of 12 the three titles alone need more than the table's fixed 400 pixels. (The window keeps the minimum width of its pages, here
    // more than 1020.)
    f->sao.table->setStyleSheet(QStringLiteral("QTableView, QHeaderView { font-size: 9pt; }"));
    m_window->resize(1020, size.height());
    QTRY_COMPARE(f->sao.table->width(), 400);
    QTest::mouseClick(f->sao.table->viewport(), Qt::LeftButton, {},
                      f->sao.table->visualRect(pages->alarmsModel->index(1 - runA, 1)).center());
    QTRY_COMPARE(pages->alarmPathModel->rowCount(), 1);
    QTest::mouseClick(f->sao.table->viewport(), Qt::LeftButton, {},
                      f->sao.table->visualRect(pages->alarmsModel->index(runA, 1)).center());
    QTRY_COMPARE(pages->alarmPathModel->rowCount(), 2);
    QTRY_VERIFY2(f->sao.table->rowHeight(runA) > f->sao.table->rowHeight(1 - runA),
                 qPrintable(QString::number(f->sao.table->rowHeight(runA))));
    CguiTest::writeScreenshot(m_window.get(), QStringLiteral("journalpages_sao_1020.png"));
    // The name and the start time lie in view, and so does the host's name in the last column.
    const int margin = f->sao.table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, f->sao.table) + 1;
    const int host = f->sao.table->fontMetrics().horizontalAdvance(QStringLiteral("Позиция 1")) + 2 * margin;
    const auto outOfView = [&] {
        for (int column : {0, 1, 2}) {
            const int right = f->sao.table->columnViewportPosition(column) +
                              (column == 2 ? host : f->sao.table->columnWidth(column));
            if (f->sao.table->columnViewportPosition(column) < 0 || right > f->sao.table->viewport()->width())
                return QStringLiteral("column %1 ends at %2 of %3").arg(column).arg(right).arg(f->sao.table->viewport()->width());
        }
        return QString();
    };
    QTRY_VERIFY2(outOfView().isEmpty(), qPrintable(outOfView()));
    const QString clipped = clippedCell(f->sao.table);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    f->sao.table->setStyleSheet(QString());
    m_window->resize(size);
    // A reload without rows leaves the path list as it was.
    const int paths = pages->alarmPathModel->rowCount();
    setRange(f->sao, Day.addDays(-5), Day.addDays(-4));
    QVERIFY(applyAndWait(f->sao.apply, f->sao.refresh));
    QCOMPARE(pages->alarmsModel->rowCount(), 0);
    QCOMPARE(pages->alarmPathModel->rowCount(), paths);
}

// "Всего событий" under the operator action and alarm journals follows every reload, there and
// back (the filter applied by the mouse); the operator journal's call counters follow 1 s later
// with the calls of its terminals and period.
void TestJournalPages::journalTotals_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("rows");
    QTest::newRow("operator actions") << "actions" << 2;
    QTest::newRow("alarm notification") << "sao" << 2;
}

void TestJournalPages::journalTotals()
{
    if (!m_haveDb)
        QSKIP("no embedded Firebird");
    QFETCH(QString, page);
    QFETCH(int, rows);
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    JournalPageWidgets& w = page == QLatin1String("actions") ? f->actions : f->sao;
    const bool actions = &w == &f->actions;
    // The application's font (the printing case makes it larger).
    m_window->setFont(QApplication::font());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_ui.mainTabs->setCurrentWidget(w.page);
    const QStringList calls[] = {
        {QStringLiteral("30 / ") + formatDuration(2592000000LL, true, false, false, false, true),
         QStringLiteral("2 / 3 сек"), QStringLiteral("4 / 7 сек"), QStringLiteral("0 / 0 мс"),
         QStringLiteral("1 / 5 сек"), QStringLiteral("0 / 0 мс")},
        QVector<QString>(6, QStringLiteral("0 / 0 мс")).toList(),
    };
    const auto counters = [f] {
        QStringList texts;
        for (QToolButton* b : {f->btEventCount_StatRadioOut_2, f->btEventCount_StatRadioIn_2, f->btEventCount_StatCallOut_2,
                               f->btEventCount_StatCallOutInd_2, f->btEventCount_StatCallIn_2, f->btEventCount_StatCallInInd_2})
            texts << b->text();
        return texts;
    };
    for (int round = 0; round < 3; ++round) {
        const bool empty = round == 1;
        setRange(w, empty ? Day.addDays(-5) : Day, empty ? Day.addDays(-4) : Day.addDays(1));
        QSignalSpy refreshed(w.refresh, &QToolButton::clicked);
        QTest::mouseClick(w.apply, Qt::LeftButton);
        QVERIFY(refreshed.count() > 0 || refreshed.wait(30000));
        QVERIFY(pagesLoaded());
        QCOMPARE(w.totalLabel->text(), QStringLiteral("Всего событий: %1").arg(empty ? 0 : rows));
        if (actions) {
            QCOMPARE(counters(), QVector<QString>(6).toList());
            QTRY_COMPARE(counters(), calls[empty ? 1 : 0]);
        }
    }
    for (QToolButton* b : w.counterBar->findChildren<QToolButton*>())
        QVERIFY2(!b->icon().isNull() && CguiTest::clippedText(b).isEmpty(),
                 qPrintable(b->objectName() + QLatin1Char(' ') + CguiTest::clippedText(b)));
    const QString clipped = clippedCell(w.table);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    CguiTest::writeScreenshot(m_window.get(), QStringLiteral("journalpages_totals_%1.png").arg(page));
}

void TestJournalPages::loadLeavesWindowLive_data()
{
    QTest::addColumn<bool>("statistics");
    QTest::newRow("event log") << false;
    QTest::newRow("statistics") << true;
}

// A page with a large choice loads on the loader's thread: the window answers its timer all the
// while, shows that it is loading, and then shows the rows; of two quick refreshes only the
// second's rows are ever shown.
void TestJournalPages::loadLeavesWindowLive()
{
    if (!m_haveDb)
        QSKIP("no embedded Firebird");
    QFETCH(bool, statistics);
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    JournalPageWidgets& w = statistics ? f->statistics : f->log;
    BaseFilteredSqlQueryModel* model = statistics ? static_cast<BaseFilteredSqlQueryModel*>(pages->statisticsModel)
                                                  : pages->eventLogModel;
    // The device column of both pages names the element.
    const QHash<int, QString> names{{500, QStringLiteral("T1")}, {501, QStringLiteral("T2")}, {502, QStringLiteral("G1")}};
    m_ui.mainTabs->setCurrentWidget(w.page);
    setRange(w, Day, Day.addDays(2));
    QVERIFY(applyAndWait(w.apply, w.refresh));
    // One element of the fixture and a large choice of elements without rows: reading the choice
    // alone takes the database a while.
    auto choose = [&](int element, int others) {
        QVector<int> ids;
        if (element)
            ids << element;
        for (int i = 0; i < others; ++i)
            ids << 1000000 + i;
        if (statistics)
            pages->statisticsModel->elementList = ids;
        else
            pages->eventLogModel->hostFilter = ids;
    };
    auto onlyElement = [&](int element) {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 4).data().toString() != names.value(element))
                return false;
        return model->rowCount() > 0;
    };

    // The longest wait of a 10 ms timer while the page loads.
    QTimer ticker;
    ticker.setInterval(10);
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    connect(&ticker, &QTimer::timeout, this, [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
    QSignalSpy changed(model, SIGNAL(queryChanged()));
    // The rows have come: what the page then draws is no longer the load.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, &ticker, &QTimer::stop);
    choose(500, 100000);
    QElapsedTimer load;
    load.start();
    sinceTick.start();
    ticker.start();
    QTest::mouseClick(w.refresh, Qt::LeftButton);
    const qint64 clickMs = load.elapsed();
    // A page read on the GUI thread held the click for 1.3-1.7 s; the bound leaves a loaded
    // two-core host with sanitizers its slack.
    QVERIFY2(clickMs < TestSupport::ScaledMs(400), qPrintable(QStringLiteral("the click took %1 ms").arg(clickMs)));
    QVERIFY(model->isLoading());
    QCOMPARE(w.totalLabel->text(), QStringLiteral("Загрузка..."));
    // The picture and the repaint the click asked for are not the load: the timer's wait is
    // measured from when they are done.
    CguiTest::writeScreenshot(m_window.get(), QStringLiteral("journalpages_loading_%1.png").arg(statistics));
    QCoreApplication::processEvents();
    sinceTick.restart();
    longestGap = 0;
    QVERIFY(pagesLoaded());
    const qint64 loadMs = load.elapsed();
    QCOMPARE(changed.count(), 1);
    QVERIFY2(onlyElement(500), qPrintable(QString::number(model->rowCount())));
    QCOMPARE(model->rowCount(), 500);
    QCOMPARE(w.totalLabel->text(), QStringLiteral("Всего событий: 500"));
    QCOMPARE(w.table->selectionModel()->currentIndex().row(), 0);
    qInfo("load of a large choice: %lld ms, the click answered in %lld ms, longest timer wait %lld ms", loadMs, clickMs,
          longestGap);
    QVERIFY2(longestGap < TestSupport::ScaledMs(400), qPrintable(QString::number(longestGap)));

    // Two quick refreshes, the first of the slow choice: only the second's rows are shown, once;
    // a third, plain refresh loads as before.
    changed.clear();
    choose(501, 100000);
    QTest::mouseClick(w.refresh, Qt::LeftButton);
    choose(502, 0);
    QTest::mouseClick(w.refresh, Qt::LeftButton);
    QVERIFY(pagesLoaded());
    QCOMPARE(changed.count(), 1);
    QVERIFY(onlyElement(502));
    QTest::mouseClick(w.refresh, Qt::LeftButton);
    QVERIFY(pagesLoaded());
    QCOMPARE(changed.count(), 2);
    QVERIFY(onlyElement(502));
    QCOMPARE(w.totalLabel->text(), QStringLiteral("Всего событий: 500"));
    choose(0, 0);
}

// A load that fails on the loader's connection ends as a failed read on the GUI's did: the page
// leaves its loading state with no rows, and the error reaches the program's statement log.
void TestJournalPages::loadErrorReachesPage()
{
    if (!m_haveDb)
        QSKIP("no embedded Firebird");
    JournalPages* pages = m_journals->pages();
    JournalPagesForm* f = pages->form();
    StatisticsSqlQueryModel* model = pages->statisticsModel;
    m_ui.mainTabs->setCurrentWidget(f->statistics.page);
    setRange(f->statistics, Day, Day.addDays(2));
    QVERIFY(applyAndWait(f->statistics.apply, f->statistics.refresh));
    QCOMPARE(model->rowCount(), 1000);
    // An open start leaves its placeholder in the text, which the database refuses.
    model->periodFrom = QDateTime();
    QSignalSpy log(m_db.get(), &ZURVDatabase::LogMsg);
    QTest::mouseClick(f->statistics.refresh, Qt::LeftButton);
    QVERIFY(model->isLoading());
    QVERIFY(pagesLoaded());
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(f->statistics.totalLabel->text(), QStringLiteral("Всего событий: 0"));
    QVERIFY(std::any_of(log.cbegin(), log.cend(), [](const QList<QVariant>& line) {
        const QString text = line.at(0).toString();
        // "p(statement) error ms": a statement that ran has an empty error.
        return text.startsWith(QLatin1String("p(")) && text.contains(QLatin1String("%RANGE_D1%"))
            && !QRegularExpression(QStringLiteral("\\)  \\d+$")).match(text).hasMatch();
    }));
    // And back: the next refresh with a valid range loads its rows again.
    setRange(f->statistics, Day, Day.addDays(2));
    QVERIFY(applyAndWait(f->statistics.apply, f->statistics.refresh));
    QCOMPARE(model->rowCount(), 1000);
}

ZEDI_TEST_MAIN(TestJournalPages)
#include "tst_journalpages.moc"
