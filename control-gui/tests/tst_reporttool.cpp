// The reports window on embedded Firebird: directory, filters, address order, CSV export onto a
// scratch "medium" and raw printing when no system printer of the name exists.
#include "appstate.h"
#include "cguitestsupport.h"
#include "checkcombobox.h"
#include "directorytableaddressitem.h"
#include "fbtestsupport.h"
#include "rawprinter.h"
#include "reporttool.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include "testsupport/testmain.h"

#include <functional>
#include <memory>

namespace {

const QStringList Fixture = {
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')",
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (901, 'Radio  set')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (500, 900, 'G,  one')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (501, 900, 'G two')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (502, 901, 'R1')",
    "insert into tb_ip_address (host_id, host_ip) values (500, '10.0.0.10')",
    "insert into tb_ip_address (host_id, host_ip) values (500, '10.0.0.9')",
    "insert into tb_ip_address (host_id, host_ip) values (501, '192.168.1.2')",
    "insert into tb_ip_address (host_id, host_ip) values (502, '10.20.1.1')",
};

// Answers the modal dialogs an export opens, one answer each, in order.
class ModalDriver : public QObject
{
public:
    QStringList seen; // message texts and input labels
    QList<std::function<void(QWidget*)>> answers;

    ModalDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last)
                return;
            m_last = modal;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen << QStringLiteral("%1: %2").arg(box->windowTitle(), box->text());
                box->accept();
            } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                seen << QStringLiteral("%1: input").arg(input->windowTitle());
                if (!answers.isEmpty())
                    answers.takeFirst()(input);
                else
                    input->reject();
            }
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

std::function<void(QWidget*)> typeName(const QString& name)
{
    return [name](QWidget* w) {
        auto* input = static_cast<QInputDialog*>(w);
        input->setTextValue(name);
        input->accept();
    };
}

} // namespace

class TestReportTool : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void addressOrder_data();
    void addressOrder();
    void directoryAndFilters();
    void csvExport();
    void csvExportRefusesPaths_data();
    void csvExportRefusesPaths();
    void csvNothingToExport();
    void csvCopyFailureNamesCause();
    void rawPrintFallback();

private:
    QString readMedium(const QString& name) const;

    CguiTest::ScratchProgram m_program;
    QTemporaryDir m_dir;
    QString m_file;
    QString m_medium;
    std::unique_ptr<ZURVDatabase> m_db;
    std::unique_ptr<QAction> m_action;
};

void TestReportTool::initTestCase()
{
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY(m_dir.isValid() && m_program.isValid());
    m_program.useSettingsPaths();
    tmpDir = m_dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmpDir));
    m_file = m_dir.filePath(QStringLiteral("reports.fdb"));
    const QString error = FbTest::makePatchedDatabase(m_file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QString());
    for (const QString& statement : Fixture) {
        QString text;
        QVERIFY2(m_db->dbExecuteInTransaction(statement, std::nullopt, text), qPrintable(statement + ": " + text));
    }
}

void TestReportTool::init()
{
    // A drive mounted some folders down, as under /run/media/<user>/<label>.
    m_medium = m_dir.filePath(QStringLiteral("media/LABEL"));
    QDir(m_medium).removeRecursively();
    QVERIFY(QDir().mkpath(m_medium));
    m_action = std::make_unique<QAction>();
    m_action->setData(m_medium + QLatin1Char('/'));
    m_action->setProperty("devlabel", QStringLiteral("LABEL"));
}

QString TestReportTool::readMedium(const QString& name) const
{
    QFile file(QDir(m_medium).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void TestReportTool::addressOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    QTest::newRow("9 before 10") << "10.0.0.9" << "10.0.0.10" << true;
    QTest::newRow("10 after 9") << "10.0.0.10" << "10.0.0.9" << false;
    QTest::newRow("first part") << "192.168.1.2" << "10.20.1.1" << false;
    QTest::newRow("zero octets count") << "10.0.5.1" << "10.1.0.1" << true;
    QTest::newRow("zero octet against a number") << "10.0.0.9" << "10.20.1.1" << true;
    // Three addresses that a rule skipping zero octets ordered in a cycle.
    QTest::newRow("cycle a<b") << "10.0.0.10" << "10.0.1.10" << true;
    QTest::newRow("cycle b<c") << "10.0.1.10" << "10.0.2.1" << true;
    QTest::newRow("cycle a<c") << "10.0.0.10" << "10.0.2.1" << true;
    QTest::newRow("cycle c>a") << "10.0.2.1" << "10.0.0.10" << false;
    QTest::newRow("empty") << "" << "10.0.0.1" << true;
    QTest::newRow("empty not after itself") << "" << "" << false;
    QTest::newRow("no sections read as 0.0.0.0") << "fe80::1" << "0.0.0.1" << true;
    QTest::newRow("text decides between non-addresses") << "b" << "a" << false;
    QTest::newRow("equal numbers, text decides") << "10.0.0.01" << "10.0.0.1" << true;
}

void TestReportTool::addressOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    DirectoryTableAddressItem x(a);
    DirectoryTableAddressItem y(b);
    QCOMPARE(x < y, less);
}

void TestReportTool::directoryAndFilters()
{
    QVector<ReportTool::ElementType> types = {{900, QStringLiteral("Gate"), {}}, {901, QStringLiteral("Radio"), {}}};
    ReportTool tool(m_db.get(), nullptr, types);
    QCOMPARE(tool.property("hostid").toInt(), -1);
    QTableWidget* table = tool.tableDir;
    QCOMPARE(table->rowCount(), 4);
    tool.resize(900, 300);
    tool.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tool));
    // By address, as the user sorts: a click on the "IP адрес" header (twice when it was descending).
    QHeaderView* header = table->horizontalHeader();
    for (int click = 0; click < 2; ++click) {
        if (header->sortIndicatorSection() == 2 && header->sortIndicatorOrder() == Qt::AscendingOrder)
            break;
        const int x = header->sectionViewportPosition(2) + header->sectionSize(2) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    }
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QStringList addresses;
    for (int r = 0; r < table->rowCount(); ++r)
        addresses << table->item(r, 2)->text();
    QCOMPARE(addresses, (QStringList{"10.0.0.9", "10.0.0.10", "10.20.1.1", "192.168.1.2"}));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Gate"));
    QCOMPARE(table->item(0, 0)->data(Qt::UserRole + 1).toInt(), 900);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("G, one"));
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("Radio set"));
    QCOMPARE(table->item(2, 0)->data(Qt::DecorationRole).value<QPixmap>().size(), QSize(18, 18));
    QSignalSpy editor(&tool, &ReportTool::showEditor);
    emit table->itemDoubleClicked(table->item(2, 2));
    QCOMPARE(editor.count(), 1);
    QCOMPARE(editor.at(0).at(0).toInt(), 502);

    auto visible = [table] {
        int n = 0;
        for (int r = 0; r < table->rowCount(); ++r)
            n += table->isRowHidden(r) ? 0 : 1;
        return n;
    };
    auto* model = qobject_cast<QStandardItemModel*>(tool.cbDirFilterHostType->model());
    QCOMPARE(model->rowCount(), 2);
    model->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(visible(), 1);
    model->item(1)->setCheckState(Qt::Unchecked);
    QCOMPARE(visible(), 4);
    QTest::keyClicks(tool.edDirFilterText, QStringLiteral("ONE"));
    QCOMPARE(visible(), 2);
    tool.edDirFilterText->clear();
    QTest::keyClicks(tool.edDirFilterText, QStringLiteral("192.168"));
    QCOMPARE(visible(), 1);
    QTest::keyClicks(tool.edDirFilterText, QStringLiteral("zz"));
    QCOMPARE(visible(), 0);
    tool.edDirFilterText->clear();
    QTest::keyClicks(tool.edDirFilterText, QStringLiteral("g"));
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        tool.grab().save(QDir(dir).filePath(QStringLiteral("reporttool.png")));
}

void TestReportTool::csvExport()
{
    ReportTool tool(m_db.get());
    tool.tableDir->sortItems(2, Qt::AscendingOrder); // by address
    ModalDriver driver;
    driver.answers << typeName(QStringLiteral("report.csv"));
    tool.exportCsv(m_action.get());
    const QString csv = readMedium(QStringLiteral("report.csv.csv"));
    QCOMPARE(csv, QStringLiteral("Тип объекта,Название,IP адрес,Каналы\n"
                                 "Gate,\"G, one\",10.0.0.9,\n"
                                 "Gate,\"G, one\",10.0.0.10,\n"
                                 "Radio set,R1,10.20.1.1,\n"
                                 "Gate,G two,192.168.1.2,\n"
                                 "Всего записей: 4\n"));
    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen.at(1), QStringLiteral("Экспорт: Файл создан успешно.\nLABEL/report.csv.csv"));
    QVERIFY(QDir(tmpDir).entryList(QDir::Files).isEmpty());

    // Only the selected rows; an empty name keeps the proposal.
    m_action->setProperty("selected_only", true);
    tool.tableDir->selectRow(3);
    driver.seen.clear();
    driver.answers << typeName(QString());
    tool.exportCsv(m_action.get());
    const QString proposed = QStringLiteral("objects_%1.csv").arg(QDate::currentDate().toString("ddMMyyyy"));
    QCOMPARE(readMedium(proposed), QStringLiteral("Тип объекта,Название,IP адрес,Каналы\nGate,G two,192.168.1.2,\n"
                                                  "Всего записей: 1\n"));
    // Selected-only with an empty selection exports every visible row; the old file is replaced.
    tool.tableDir->clearSelection();
    driver.answers << typeName(QString());
    tool.exportCsv(m_action.get());
    QVERIFY(readMedium(proposed).endsWith(QStringLiteral("Всего записей: 4\n")));
}

void TestReportTool::csvExportRefusesPaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../x";
    QTest::newRow("absolute") << "/tmp/x";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("subfolder") << "a/b";
}

void TestReportTool::csvExportRefusesPaths()
{
    QFETCH(QString, name);
    // A file the name would reach outside the medium stays as it is.
    const QString outside = m_dir.filePath(QStringLiteral("media/x.csv"));
    QFile file(outside);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    ReportTool tool(m_db.get());
    ModalDriver driver;
    driver.answers << typeName(name);
    tool.exportCsv(m_action.get());
    QCOMPARE(driver.seen.size(), 2);
    QVERIFY2(driver.seen.at(1).startsWith(QStringLiteral("Экспорт: Недопустимое имя файла")), qPrintable(driver.seen.at(1)));
    QVERIFY(QDir(m_medium).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep"));
    QVERIFY(QDir(tmpDir).entryList(QDir::Files).isEmpty());
    QFile::remove(outside);
}

void TestReportTool::csvCopyFailureNamesCause()
{
    // The medium went away between the menu and the name: the message says why nothing was copied.
    m_action->setData(m_dir.filePath(QStringLiteral("media/GONE")));
    ReportTool tool(m_db.get());
    ModalDriver driver;
    driver.answers << typeName(QStringLiteral("report"));
    tool.exportCsv(m_action.get());
    QCOMPARE(driver.seen.size(), 2);
    const QString head = QStringLiteral("Экспорт: Ошибка при копировании временного файла на сменный носитель. ");
    QVERIFY2(driver.seen.at(1).startsWith(head) && driver.seen.at(1).size() > head.size(), qPrintable(driver.seen.at(1)));
    QVERIFY(QDir(tmpDir).entryList(QDir::Files).isEmpty());
}

void TestReportTool::csvNothingToExport()
{
    ReportTool tool(m_db.get());
    QTest::keyClicks(tool.edDirFilterText, QStringLiteral("no such thing"));
    ModalDriver driver;
    tool.exportCsv(m_action.get());
    QCOMPARE(driver.seen, QStringList{QStringLiteral("Экспорт: Нет данных для экспорта. Измените условия фильтров.")});
    QVERIFY(QDir(m_medium).entryList(QDir::Files).isEmpty());
    QVERIFY(QDir(tmpDir).entryList(QDir::Files).isEmpty());
    tool.exportCsv(nullptr); // nothing at all
    // The title follows a translation loaded after start-up, in the window's own context.
    struct TitleTranslation : QTranslator
    {
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* text, const char*, int) const override
        {
            return QByteArray(context) == "ReportTool" && QString::fromUtf8(text) == QStringLiteral("Экспорт")
                ? QStringLiteral("Export")
                : QString();
        }
    } translation;
    QVERIFY(QCoreApplication::installTranslator(&translation));
    tool.exportCsv(m_action.get());
    QCoreApplication::removeTranslator(&translation);
    QCOMPARE(driver.seen.value(1), QStringLiteral("Export: Нет данных для экспорта. Измените условия фильтров."));
}

void TestReportTool::rawPrintFallback()
{
    // No system printer has this name: the lines go out for the raw printer.
    RawPrinter::setPrintDevice(QStringLiteral("zedi-no-such-printer"));
    ReportTool tool(m_db.get());
    tool.tableDir->sortItems(2, Qt::AscendingOrder);
    QStringList lines;
    connect(&tool, &ReportTool::printData, this, [&lines](const QString& line) { lines << line; });
    QObject action;
    tool.printReport(&action);
    QCOMPARE(lines, (QStringList{"Gate G, one 10.0.0.9\n", "Gate G, one 10.0.0.10\n", "Radio set R1 10.20.1.1\n",
                                 "Gate G two 192.168.1.2\n", "\n"}));
    RawPrinter::setPrintDevice(QString());
}

ZEDI_TEST_MAIN(TestReportTool)
#include "tst_reporttool.moc"
