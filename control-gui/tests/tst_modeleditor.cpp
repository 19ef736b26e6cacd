#include "appstate.h"
#include "fbtestsupport.h"
#include "monitoringcomplect.h"
#include "monitoringcomplectform.h"
#include "zurvdatabase.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

// The monitoring model editor and its record dialogs on a database restored from the built-in
// backup and patched, with a small model of its own: one fresh copy per test function.
class TestModelEditor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    int m_copy = 0;
    std::unique_ptr<ZURVDatabase> m_db;
    std::unique_ptr<QWidget> m_main;
    QStringList m_boxTexts;
    int m_host = 0;

    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery* q = m_db->dbExec(sql, values);
        QVariant v;
        if (q) {
            if (q->next())
                v = q->value(0);
            q->finish();
            delete q;
        }
        return v;
    }
    int count(const QString& sql, const QVariantList& values = {}) { return value(sql, values).toInt(); }
    bool run(const QString& sql, const QVariantList& values = {})
    {
        QString error;
        const bool ok = m_db->dbExecuteInTransaction(sql, values, error);
        if (!ok)
            qWarning() << sql << error;
        return ok;
    }

    static QByteArray pngBytes(Qt::GlobalColor colour)
    {
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Types 901 (used by a device), 902 (free), 903 (fixed set); module types 801, 802; variables
    // of the pairs; indicators 601 (variables of two types), 602 (none), 603 (with live values).
    bool makeFixture()
    {
        const QStringList statements{
            "insert into tb_sys_element_types (se_type_id, se_type_desc, se_type_icon, se_type_access) values "
            "(901, 'Fixture router', ?, 1)",
            "insert into tb_sys_element_types (se_type_id, se_type_desc, se_type_access) values (902, 'Fixture switch', 1)",
            "insert into tb_sys_element_types (se_type_id, se_type_desc, se_type_access) values (903, 'Fixture fixed', 0)",
            "insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (801, 'Fan', 'fan_#')",
            "insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (802, 'PSU', 'psu')",
            "insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (902, 801, 2, 0)",
            "insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (902, 802, 1, 1)",
            "insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (901, 801, 1, 0)",
        };
        for (int i = 0; i < statements.size(); ++i)
            if (!run(statements.at(i), i == 0 ? QVariantList{pngBytes(Qt::red)} : QVariantList{}))
                return false;
        struct Param {
            int id, se, re;
            const char* description;
        };
        const Param params[] = {{7001, 902, 801, "Fan speed"}, {7002, 902, 801, "Fan state"},
                                {7010, 902, 802, "Voltage"},   {7020, 901, 801, "Router fan"}};
        for (const Param& p : params)
            if (!run("insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, oid_by_place, scan_step, "
                     "is_trap_oid, method, timeout, retry_count, description, method_param) values "
                     "(?, '.1.3.6.1.4.1.99.X.1', ?, ?, 1, 30, 0, 'get_2c', 1, 0, ?, 'i:0')",
                     {p.id, p.se, p.re, QString::fromLatin1(p.description)}))
                return false;
        m_host = value("select host_id from add_sys_element('10.9.9.1', 901, 'Router A')").toInt();
        if (m_host <= 0)
            return false;
        if (!run("insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (601, 'Temperature', 'x')") ||
            !run("insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (602, 'Empty', '')") ||
            !run("insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (603, 'Live', '')") ||
            !run("insert into tb_snmp_indicator_params (ind_type_id, param_type_id) values (601, 7001)") ||
            !run("insert into tb_snmp_indicator_params (ind_type_id, param_type_id) values (601, 7020)") ||
            !run("insert into tb_snmp_indicator_params (ind_type_id, param_type_id) values (603, 7020)"))
            return false;
        if (count("select count(*) from tb_snmp_indicators_value where ind_type_id = 603") == 0 &&
            !run("insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id) "
                 "select coalesce(max(ind_id), 0) + 1, 603, ? from tb_snmp_indicators_value",
                 {m_host}))
            return false;
        return true;
    }

    std::unique_ptr<MonitoringComplect> openEditor()
    {
        auto editor = std::make_unique<MonitoringComplect>(m_db.get(), nullptr, m_main.get());
        editor->show();
        editor->activateWindow();
        if (!QTest::qWaitForWindowActive(editor.get()))
            qWarning() << "editor window not active";
        return editor;
    }

    // Answers the next message box with the button of that text and keeps the box's text.
    void answerNextBox(const QString& buttonText)
    {
        auto* timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [this, timer, buttonText] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer->stop();
            timer->deleteLater();
            m_boxTexts << box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == buttonText) {
                    b->click();
                    return;
                }
            box->reject();
        });
        timer->start();
    }

    static int rowOfId(QTableWidget* table, int id)
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0) && table->item(r, 0)->text().toInt() == id)
                return r;
        return -1;
    }
    static QList<int> ids(QTableWidget* table)
    {
        QList<int> result;
        for (int r = 0; r < table->rowCount(); ++r)
            result << table->item(r, 0)->text().toInt();
        return result;
    }
    static void focusTable(QTableWidget* table, int row)
    {
        table->setFocus(Qt::MouseFocusReason);
        table->selectRow(row);
    }
    void screenshot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        QString reason;
        if (!FbTest::prepareEmbedded(&reason))
            QSKIP(qPrintable(reason));
        applicationTitle = QStringLiteral("ЗУРВ Test");
    }

    void init()
    {
        m_file = QDir(m_dir.path()).filePath(QStringLiteral("modeleditor-%1.fdb").arg(++m_copy));
        const QString error = FbTest::makePatchedDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QVERIFY(makeFixture());
        m_main = std::make_unique<QWidget>();
        m_main->resize(1000, 700);
        m_boxTexts.clear();
    }

    void cleanup()
    {
        m_main.reset();
        m_db.reset();
        QFile::remove(m_file);
    }

    void frameAndFocusTracking()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        QCOMPARE(editor->windowTitle(), QStringLiteral("ЗУРВ Test - Редактор мониторинга"));
        QCOMPARE(editor->property("hostid").toInt(), -1);
        QCOMPARE(editor->size(), QSize(1000, 700));
        QCOMPARE(ui->tabWidget_1->count(), 5);
        QCOMPARE(ui->tabWidget_1->tabText(4), QStringLiteral("Словарь"));
        QCOMPARE(ui->buttonBox->buttons().value(0)->text(), QStringLiteral("Закрыть"));

        // Opening the tab: the type table has the focus and row 0, its caption is bold.
        ui->tabWidget_1->setCurrentIndex(1);
        QCOMPARE(editor->focusName(), QStringLiteral("tableWidget_1"));
        QCOMPARE(ui->tableWidget_1->currentRow(), 0);
        QVERIFY(ui->label->styleSheet().contains("bold"));
        QCOMPARE(ui->groupBox->title(), QStringLiteral("Системный объект"));

        ui->tabWidget_1->setCurrentIndex(1);
        ui->tableWidget_1->selectRow(rowOfId(ui->tableWidget_1, 902));
        focusTable(ui->tableWidget_2, 0);
        ui->tableWidget_3->setFocus(Qt::MouseFocusReason);
        QCOMPARE(editor->lastFocusName(), QStringLiteral("tableWidget_2"));
        QVERIFY(ui->label_2->styleSheet().contains("normal"));
        QVERIFY(ui->label_3->styleSheet().contains("bold"));
        QCOMPARE(ui->groupBox->title(), QStringLiteral("Переменная мониторинга"));
        QVERIFY(!ui->pushButton->isEnabled());
        QVERIFY(!ui->pushButton_3->isEnabled());
        QVERIFY(ui->pushButton_2->isEnabled());
        screenshot(editor.get(), QStringLiteral("editor-system"));

        // The live buttons follow tableWidget_7 and lose it again as soon as they take the focus.
        ui->tabWidget_1->setCurrentIndex(0);
        ui->tableWidget_7->setFocus(Qt::MouseFocusReason);
        QVERIFY(ui->pushButton_14->isEnabled());
        ui->pushButton_15->setFocus(Qt::MouseFocusReason);
        QVERIFY(!ui->pushButton_14->isEnabled());

        // Refresh timers run only with "Мониторинг" checked and the focus in their view.
        ui->treeView_3->setFocus(Qt::MouseFocusReason);
        QVERIFY(!editor->sysObjectTimer()->isActive());
        ui->checkBox_4->setChecked(true);
        ui->tableWidget_7->setFocus(Qt::MouseFocusReason);
        QVERIFY(editor->sysObjectTimer()->isActive());
        QCOMPARE(editor->sysObjectTimer()->interval(), 5000);
        ui->tabWidget_2->setCurrentIndex(1);
        ui->treeView_4->setFocus(Qt::MouseFocusReason);
        QVERIFY(!editor->sysObjectTimer()->isActive());
        QVERIFY(editor->indicatorTimer()->isActive());
        ui->checkBox_4->setFocus(Qt::MouseFocusReason);
        QVERIFY(!editor->indicatorTimer()->isActive());
    }

    void masterDetailFills()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(1);
        QTableWidget* types = ui->tableWidget_1;
        QVERIFY(rowOfId(types, 901) >= 0);
        QVERIFY(types->item(rowOfId(types, 901), 1)->icon().availableSizes().value(0) == QSize(28, 28) ||
                !types->item(rowOfId(types, 901), 1)->icon().isNull());
        QVERIFY(types->item(rowOfId(types, 902), 1)->icon().isNull());

        types->setCurrentCell(rowOfId(types, 902), 0);
        QCOMPARE(ids(ui->tableWidget_2), (QList<int>{801, 802}));
        QCOMPARE(ids(ui->tableWidget_3), (QList<int>{7001, 7002}));
        ui->tableWidget_2->setCurrentCell(1, 0);
        QCOMPARE(ids(ui->tableWidget_3), (QList<int>{7010}));
        // A type without modules: both detail tables empty; refilled tables keep their wiring.
        types->setCurrentCell(rowOfId(types, 903), 0);
        QCOMPARE(ui->tableWidget_2->rowCount(), 0);
        QCOMPARE(ui->tableWidget_3->rowCount(), 0);
        editor->populateSysElementType();
        types->setCurrentCell(rowOfId(types, 901), 0);
        QCOMPARE(ids(ui->tableWidget_3), (QList<int>{7020}));

        // The id column sorts numerically.
        types->sortItems(0, Qt::AscendingOrder);
        const QList<int> sorted = ids(types);
        QVERIFY(std::is_sorted(sorted.begin(), sorted.end()));
        QVERIFY(sorted.size() > 10);

        // Indicators: one row per type of its variables; one without variables has an empty type.
        ui->tabWidget_1->setCurrentIndex(2);
        QTableWidget* inds = ui->tableWidget_4;
        int temperatureRows = 0;
        for (int r = 0; r < inds->rowCount(); ++r)
            if (inds->item(r, 0)->text() == "601")
                ++temperatureRows;
        QCOMPARE(temperatureRows, 2);
        QCOMPARE(inds->item(rowOfId(inds, 602), 2)->text(), QString());
        inds->setCurrentCell(rowOfId(inds, 601), 0);
        QCOMPARE(ids(ui->tableWidget_5), (QList<int>{7001, 7020}));
        inds->setCurrentCell(rowOfId(inds, 602), 0);
        QCOMPARE(ui->tableWidget_5->rowCount(), 0);
        screenshot(editor.get(), QStringLiteral("editor-indicators"));
    }

    void deleteType_data()
    {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("device of the type") << 901 << "Да"
                                            << "Комплекс содержит системные объекты данного типа.\n Удаление невозможно!"
                                            << false;
        QTest::newRow("fixed set") << 903 << "Да"
                                   << "Тип системного объекта входит в фиксированный набор.\n Удаление невозможно!"
                                   << false;
        QTest::newRow("free type") << 902 << "Да" << QString() << true;
        QTest::newRow("answered no") << 902 << "Нет" << QString() << false;
    }

    void deleteType()
    {
        QFETCH(int, typeId);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(1);
        const int row = rowOfId(ui->tableWidget_1, typeId);
        const int rowsBefore = ui->tableWidget_1->rowCount();
        focusTable(ui->tableWidget_1, row);
        answerNextBox(answer);
        if (!message.isEmpty())
            answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(ui->pushButton_3, Qt::LeftButton);
        QCOMPARE(m_boxTexts.value(0), QStringLiteral("Удалить тип системного объекта \"%1-%2\"?")
                                          .arg(typeId)
                                          .arg(typeId == 901 ? "Fixture router" : typeId == 902 ? "Fixture switch"
                                                                                                 : "Fixture fixed"));
        QCOMPARE(m_boxTexts.value(1), message);
        QCOMPARE(count("select count(*) from tb_sys_element_types where se_type_id = ?", {typeId}), deleted ? 0 : 1);
        QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = ?", {typeId}) == 0, deleted || typeId == 903);
        QCOMPARE(ui->tableWidget_1->rowCount(), rowsBefore - (deleted ? 1 : 0));
        // The row index stays (it now shows the following row after a deletion).
        QCOMPARE(ui->tableWidget_1->currentRow(), row);
        // The window takes the activation back from the closed box (a window manager does it).
        QApplication::setActiveWindow(editor.get());
        QTRY_COMPARE(editor->focusName(), QStringLiteral("tableWidget_1"));
    }

    void unbindModuleKeepsVariables()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(1);
        ui->tableWidget_1->setCurrentCell(rowOfId(ui->tableWidget_1, 902), 0);
        focusTable(ui->tableWidget_2, 1);
        answerNextBox(QStringLiteral("Да"));
        QTest::mouseClick(ui->pushButton_3, Qt::LeftButton);
        QCOMPARE(m_boxTexts.value(0), QStringLiteral("Удалить элемент 802-PSU?"));
        QCOMPARE(ids(ui->tableWidget_2), (QList<int>{801}));
        // The last row went: the new last row is selected.
        QCOMPARE(ui->tableWidget_2->currentRow(), 0);
        QCOMPARE(count("select count(*) from tb_sys_element_complect where se_type_id = 902 and re_type_id = 802"), 0);
        QCOMPARE(count("select count(*) from tb_snmp_params where se_type_id = 902 and re_type_id = 802"), 1);
    }

    void deleteIndicator_data()
    {
        QTest::addColumn<int>("indicatorId");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("live values") << 603 << "По индикатору есть данные.\n Индикатор не был удален!" << false;
        QTest::newRow("two types") << 601 << QString() << true;
        QTest::newRow("no variables") << 602 << QString() << true;
    }

    void deleteIndicator()
    {
        QFETCH(int, indicatorId);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(2);
        focusTable(ui->tableWidget_4, rowOfId(ui->tableWidget_4, indicatorId));
        answerNextBox(QStringLiteral("Да"));
        if (!message.isEmpty())
            answerNextBox(QStringLiteral("OK"));
        QTest::mouseClick(ui->pushButton_6, Qt::LeftButton);
        QVERIFY(m_boxTexts.value(0).startsWith(QStringLiteral("Удалить индикатор \"%1-").arg(indicatorId)));
        QCOMPARE(m_boxTexts.value(1), message);
        QCOMPARE(count("select count(*) from tb_snmp_indicator_list where ind_type_id = ?", {indicatorId}),
                 deleted ? 0 : 1);
        QCOMPARE(rowOfId(ui->tableWidget_4, indicatorId) < 0, deleted);
    }

    void buttonsFollowLastTable()
    {
        auto editor = openEditor();
        Ui_MonitoringComplect* ui = editor->form();
        ui->tabWidget_1->setCurrentIndex(2);
        // Focus last on a widget outside the tables: the delete button asks nothing.
        QLineEdit other;
        other.setObjectName(QStringLiteral("lineEdit"));
        auto* edit = new QLineEdit(ui->tab_2);
        edit->setObjectName(QStringLiteral("lineEdit"));
        edit->show();
        edit->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(ui->pushButton_6, Qt::LeftButton);
        QCOMPARE(editor->lastFocusName(), QStringLiteral("lineEdit"));
        QVERIFY(m_boxTexts.isEmpty());
        // The same button acts on the indicator table focused last.
        focusTable(ui->tableWidget_4, 0);
        answerNextBox(QStringLiteral("Нет"));
        QTest::mouseClick(ui->pushButton_6, Qt::LeftButton);
        QVERIFY(m_boxTexts.value(0).startsWith(QStringLiteral("Удалить индикатор")));
    }
};

QTEST_MAIN(TestModelEditor)
#include "tst_modeleditor.moc"
