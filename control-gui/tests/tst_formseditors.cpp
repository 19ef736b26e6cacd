#include "appstate.h"
#include "cguitestsupport.h"
#include "fbtestsupport.h"
#include "monitoringcomplect.h"
#include "trainerupdater.h"
#include "zurvdatabase.h"
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

#include <QDir>
#include <QSpinBox>
#include <QTableWidget>
#include <QLayout>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The control GUI's editor windows and their dialogs, each built by its own constructor on a
// patched database restored from the built-in backup, checked against the rows of their tables.
class TestFormsEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void modelEditorColumns();

private:
    CguiTest::ScratchProgram m_program;
    QTemporaryDir m_dir;
    std::unique_ptr<ZURVDatabase> m_db;
    std::unique_ptr<QWidget> m_main;
    FormTable::Forms m_forms;
};

void TestFormsEditors::initTestCase()
{
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY(m_dir.isValid());
    QVERIFY(m_program.isValid());
    m_program.useSettingsPaths();
    applicationTitle = QStringLiteral("ЗУРВ Test");
    geoConfigFile = m_dir.filePath(QStringLiteral("geometry.conf"));
    const QString file = m_dir.filePath(QStringLiteral("forms.fdb"));
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    m_main = std::make_unique<QWidget>();
    m_main->resize(1000, 700);

    m_forms.add(QStringLiteral("MonitoringComplect"),
                [this] { return new MonitoringComplect(m_db.get(), nullptr, m_main.get()); });
    m_forms.add(QStringLiteral("TrainerUpdater"), [this] { return new TrainerUpdater(m_db.get()); });
    // The pair panels come with the count the user sets; rows name the first as "complexPanel".
    m_forms.add(QStringLiteral("complexPanel"), [this] {
        auto* dialog = new TrainerUpdater(m_db.get());
        dialog->findChild<QSpinBox*>(QStringLiteral("edAutonomCfgCount"))->setValue(2);
        return dialog;
    });
}

void TestFormsEditors::cleanupTestCase()
{
    m_forms.clear();
    m_main.reset();
    m_db.reset();
}

void TestFormsEditors::properties_data()
{
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_EDITORS_DIR)));
}

void TestFormsEditors::properties()
{
    FORM_TABLE_CHECK(m_forms);
}

// Column widths and hidden columns, which the table rows do not reach.
void TestFormsEditors::modelEditorColumns()
{
    auto* editor = m_forms.get(QStringLiteral("MonitoringComplect"));
    QVERIFY(editor);
    auto table = [editor](const char* name) { return editor->findChild<QTableWidget*>(QLatin1String(name)); };
    QTableWidget* types = table("tableWidget_1");
    QTableWidget* modules = table("tableWidget_2");
    QTableWidget* variables = table("tableWidget_3");
    QVERIFY(types->rowCount() > 0 && modules->rowCount() > 0);
    QCOMPARE(types->columnWidth(0), 40);
    // The id column is asked for 20 px and keeps the header's minimum section size.
    const QList<int> moduleWidths{qMax(20, modules->horizontalHeader()->minimumSectionSize()), 200, 130};
    for (int c = 0; c < moduleWidths.size(); ++c)
        QCOMPARE(modules->columnWidth(c), moduleWidths.at(c));
    QVERIFY(modules->isColumnHidden(3));
    QCOMPARE(modules->columnWidth(4), 50);
    QCOMPARE(variables->columnWidth(0), 40);
    QCOMPARE(variables->columnWidth(1), 200);
    for (int c = 0; c < 9; ++c)
        QCOMPARE(variables->isColumnHidden(c), c >= 3);
    // The dictionary page's two panes lie in grids without margins.
    for (const char* name : {"label_13", "label_14"})
        QCOMPARE(editor->findChild<QWidget*>(QLatin1String(name))->parentWidget()->layout()->contentsMargins(),
                 QMargins(0, 0, 0, 0));
}

ZEDI_TEST_MAIN(TestFormsEditors)
#include "tst_formseditors.moc"
