/*
 * Drives the terminal editor window through signals, key presses and mouse clicks, and checks its
 * property panel, its canvas, the exported form text and, where an embedded Firebird can be used,
 * the database behind it. Cases that need widgets of several kinds share one form builder with
 * fixed ids, so selection, saving and export can be compared exactly. The feature settings are
 * global and outlive an editor: a case that changes one does so before creating its editor and
 * puts it back. Each database case works on its own numbered copy and creates a position in it
 * before opening an editor. Modal dialogs are answered by handlers or timers installed before the
 * call that opens them, since that call returns only when the dialog is gone.
 */
#include "appstate.h"
#include "controlguistartup.h"
#include "buttonstyle.h"
#include "cguidbtestutil.h"
#include "cguitestsupport.h"
#include "fbtestsupport.h"
#include "simplesortedtablewidgetitem.h"
#include "simplechecklistselectdialog.h"
#include "sipuri.h"
#include "uiconfselectordialog.h"
#include "terminaleditor.h"
#include "terminaleditorfields.h"
#include "terminaleditorfixture.h"
#include "terminaleditorform.h"
#include "vexadisplaynames.h"
#include "zurvbutton.h"
#include "zurvdatabase.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"
#include "zurvtabwidget.h"
#include "testsupport/eventwait.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QCheckBox>
#include <QSignalSpy>
#include <QScrollArea>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QLabel>
#include <QInputDialog>
#include <QLineEdit>

#include <memory>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <QtTest>
#include "testsupport/testmain.h"

// Reaches the editor's private state (the canvas, the role list, the database-change mark).
class TerminalEditorTest : public QObject
{
    Q_OBJECT

    CguiTest::ScratchProgram m_program;
    // Holds the database copies of the cases. The directory is removed with the test object, so a
    // copy stays available for the whole run.
    QTemporaryDir m_dir;
    // Set once in initTestCase. The cases that need a database look at it first and skip when it
    // is false, so a machine without the embedded server still runs the rest.
    bool m_haveDb = false;
    // Raised before each use, so the first copy is te-1.fdb and the next te-2.fdb. A case can
    // therefore change its data and even its stored procedures without touching what another case
    // sees.
    int m_copy = 0;

    // Builds an editor with its form tab in front. The tab is set here and not assumed, because a
    // new editor restores the tab that an earlier one left (see rememberedLayout), and widgets on
    // a page that is not current are neither visible nor able to take the focus. Without a
    // database the editor gets null and works on what the case puts into it.
    static std::unique_ptr<TerminalEditor> makeEditor(ZURVDatabase* db = nullptr, int host = 1)
    {
        auto editor = std::make_unique<TerminalEditor>(host, db);
        editor->ui->mainTabs->setCurrentWidget(editor->ui->tabEditor);
        return editor;
    }

    static QStackedWidget* stack(TerminalEditor& e) { return e.findRoleStack(); }

    // A user's press of a control of the property panel: focus and the space key.
    static void userClick(QAbstractButton* control)
    {
        // The focus has to come first: the editor tells a user's change from a program's by it. In
        // checkBoxRules the same box changed without focus follows the enabling rules but saves
        // nothing. The space key then toggles or clicks the control as a button does on its
        // release.
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Space);
    }

    // Collects the tab titles of the panels below the given widget, at any depth and so across all
    // role pages. The root itself is not searched. The titles are compared as shown text, after
    // any escaping of the form file has been undone.
    static QStringList panelTitles(QWidget* root)
    {
        QStringList titles;
        for (ZURVTabWidget* panel : root->findChildren<ZURVTabWidget*>())
            for (int i = 0; i < panel->count(); ++i)
                titles << panel->tabText(i);
        return titles;
    }

    // A widget added through the panel's own add action (announced, wired and selected).
    template <class W>
    static W* added(ZURVTabWidget* panel, void (ZURVTabWidget::*add)())
    {
        // The add action returns nothing, so the new widget is found by difference: the widgets of
        // this class on the current page are listed before the call, and the first one not in that
        // list afterwards is the new one. The action must add to the current page for this to
        // work.
        const QList<W*> before = panel->currentWidget()->findChildren<W*>();
        (panel->*add)();
        for (W* w : panel->currentWidget()->findChildren<W*>())
            if (!before.contains(w))
                return w;
        // Reached when the action put no widget of this class on the current page.
        return nullptr;
    }

    // The fixture's form: three roles; role 1 holds a panel with the tab "R&D <1>", two call buttons
    // and the three radio station kinds. Fixed ids keep the export reproducible.
    static void buildFixtureForm(TerminalEditor& e)
    {
        // Version -1 gives an empty form with one role, one panel and one call button (see
        // emptyVersion). That button is taken as the first of the two call buttons below, so one
        // more is added and not two.
        QVERIFY(e.loadConfiguration(-1));
        ZURVTabWidget* panel = e.roleStack()->findChild<ZURVTabWidget*>();
        QVERIFY(panel);
        // The characters &, < and > must be escaped in the exported XML and come back unchanged on
        // loading. exportForm looks for both forms of this title.
        panel->setTabText(0, QStringLiteral("R&D <1>"));
        QWidget* page = panel->widget(0);
        ZURVButton* first = page->findChild<ZURVButton*>();
        QVERIFY(first);
        // Replaces the generated id. With generated ids two builds of the same form would export
        // different text, and the cases could not name a widget in the circular and dependent
        // lists.
        first->setButtonID(QStringLiteral("{call-1}"));
        first->setText(QStringLiteral("РЦ & <1>"));
        // The widgets are laid out with 4 pixels between them, so none covers another and a click
        // at 5,5 inside a widget hits that widget. Across: 4 + 140 = 144, the next starts at 148.
        // Down: 4 + 54 = 58, the next starts at 62, then 62 + 70 = 132 and 136, then 206 and 210.
        first->setGeometry(4, 4, 140, 54);
        ZURVButton* second = added<ZURVButton>(panel, &ZURVTabWidget::on_newButtonButtonClicked);
        second->setButtonID(QStringLiteral("{call-2}"));
        second->setText(QStringLiteral("Подход"));
        second->setGeometry(148, 4, 140, 54);
        auto* radio = added<ZURVRadioStation>(panel, &ZURVTabWidget::on_newRadioButtonClicked);
        radio->setButtonID(QStringLiteral("{radio-1}"));
        radio->setGeometry(4, 62, 180, 70);
        auto* ggs = added<ZURVRadioStationGgs>(panel, &ZURVTabWidget::on_newRadioGgsButtonClicked);
        ggs->setButtonID(QStringLiteral("{ggs-1}"));
        ggs->setGeometry(4, 136, 180, 70);
        auto* ed = added<ZURVRadioStationEd137>(panel, &ZURVTabWidget::on_newRadioEd137ButtonClicked);
        ed->setButtonID(QStringLiteral("{ed137-1}"));
        ed->setGeometry(4, 210, 180, 70);
        e.on_btRoleAdd_clicked();
        e.on_btRoleAdd_clicked();
        // Adding a role also shows it, so after two additions the third page is in front. The
        // cases expect the filled first role, and the panel's add actions and the trees work on
        // what is shown.
        stack(e)->setCurrentIndex(0);
    }

private slots:
    void initTestCase()
    {
        // The settings paths are set before the first editor is created, because an editor
        // restores its window size and its tabs from the settings while it is constructed.
        QVERIFY(m_program.isValid());
        m_program.useSettingsPaths();
        applicationTitle = QStringLiteral("ЗУРВ");
        // The values the cases start from. A case that needs another value inserts it before
        // creating its editor and inserts this one again afterwards, since the map is shared by
        // all cases that follow.
        featureSettings.insert(QStringLiteral("ShowRoleFeatures"), true);
        featureSettings.insert(QStringLiteral("ShowResources"), true);
        featureSettings.insert(QStringLiteral("TerminalConferenceMode"), 1);
        // Lets the editor's form loader create the panel, button and station classes of a stored
        // form. Loaders do not share their paths, so the cases that use a QUiLoader of their own
        // add the same directory to it.
        TerminalEditor::addWidgetPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        QString reason;
        // A failure here is no test failure: the reason is logged as a warning and the database
        // cases skip.
        m_haveDb = FbTest::prepareEmbedded(&reason);
        if (!m_haveDb)
            qWarning("database tests skip: %s", qPrintable(reason));
    }

    void splitSipUri_data()
    {
        // The result is user, host and port. For "sip:1001@gw:5070;transport=udp" the scheme goes,
        // the text from the semicolon on goes, and 1001, gw and 5070 remain. Without a port the
        // third part is 5060, and empty input still gives three parts, two of them empty.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("full with parameters") << "sip:1001@gw:5070;transport=udp" << QStringList{"1001", "gw", "5070"};
        QTest::newRow("host only") << "10.0.0.5" << QStringList{"", "10.0.0.5", "5060"};
        QTest::newRow("prefix in capitals") << "SIP:2002@host" << QStringList{"2002", "host", "5060"};
        QTest::newRow("empty") << "" << QStringList{"", "", "5060"};
        // A further colon gives a further part, so the list can be longer than three. Code that
        // reads it by position must not take the last part for the port.
        QTest::newRow("extra separators") << "1001@host:5070:9" << QStringList{"1001", "host", "5070", "9"};
    }
    void splitSipUri()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, parts);
        // The leading colons are needed: inside the class the name means this test slot, which
        // hides the free function under test.
        QCOMPARE(::splitSipUri(address), parts);
    }

    void sortedItems_data()
    {
        // The order the rows pin down: plain numbers first and by value, then texts by their name,
        // and by the trailing number only when the names are equal. With such an order any three
        // entries compare consistently, which the sort relies on.
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("numbers") << QStringList{"10", "9", "100"} << QStringList{"9", "10", "100"};
        QTest::newRow("trailing numbers") << QStringList{"Канал 10", "Канал 2"} << QStringList{"Канал 2", "Канал 10"};
        // 99999999999 is above 2147483647, the largest 32-bit int, so it has no usable number and
        // the whole texts are compared: "a 2" comes before "a 99999999999" because the character 2
        // is below 9.
        QTest::newRow("number too long for an int falls back to text")
            << QStringList{"a 99999999999", "a 2"} << QStringList{"a 2", "a 99999999999"};
        QTest::newRow("names") << QStringList{"b", "a", "5"} << QStringList{"5", "a", "b"};
        // Trailing numbers of any two names by value, the rest by text, was a cycle:
        // "Сигнал 1" < "Аварийный 3" < "Вызов" < "Сигнал 1"; and 9 < 10 < 1x < 9.
        QTest::newRow("names before their numbers") << QStringList{"Сигнал 1", "Вызов", "Аварийный 3"}
                                                    << QStringList{"Аварийный 3", "Вызов", "Сигнал 1"};
        // "1x" does not count as a number, so it follows both 9 and 10, which are ordered by
        // value.
        QTest::newRow("numbers before texts") << QStringList{"1x", "10", "9"} << QStringList{"9", "10", "1x"};
        QTest::newRow("same name by number") << QStringList{"Sector 10", "Alpha 3", "Sector 9"}
                                             << QStringList{"Alpha 3", "Sector 9", "Sector 10"};
    }
    void sortedItems()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, sorted);
        QTableWidget table(texts.size(), 1);
        for (int i = 0; i < texts.size(); ++i)
            table.setItem(i, 0, new SimpleSortedTableWidgetItem(texts.at(i)));
        // The table sorts through the items' own comparison, so the row order afterwards shows the
        // result of that comparison. The table owns the items and deletes them with itself.
        table.sortItems(0, Qt::AscendingOrder);
        QStringList out;
        for (int i = 0; i < texts.size(); ++i)
            out << table.item(i, 0)->text();
        QCOMPARE(out, sorted);
    }

    void gradientAndNames()
    {
        // The first colour is the top of the gradient, the second its bottom and the third the
        // text. The alpha of 100 does not reach the style sheet: the first colour is written as
        // #ff0000.
        QCOMPARE(buttonGradientStyleSheet(QColor(255, 0, 0, 100), QColor("#800000"), Qt::white),
                 QStringLiteral("background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ff0000, "
                                "stop: 1 #800000); color: #ffffff; font-weight: bold;"));
        // In the stored form the brackets hold the device name up to the first tilde, the device
        // kind, an optional AGC flag and the number. The flag becomes the Russian abbreviation
        // behind the name, and the number moves out of the brackets. The Box row shows that a
        // missing number is given as #1.
        QCOMPARE(getVexaDisplayNameDb(QStringLiteral("Гарнитура (Jabra~audio-head~:AGC:_#2)"), -1),
                 QStringLiteral("Гарнитура (Jabra, АРУ) #2"));
        QCOMPARE(getVexaDisplayNameDb(QStringLiteral("Гарнитура (Jabra~audio-head~_#2)"), -1),
                 QStringLiteral("Гарнитура (Jabra) #2"));
        QCOMPARE(getVexaDisplayNameDb(QStringLiteral("Динамик (Box~audio-speaker~:AGC:)"), -1),
                 QStringLiteral("Динамик (Box) #1"));
        QCOMPARE(getVexaDisplayNameDb(QStringLiteral("Трубка #1 (Handset_#1)"), -1), QStringLiteral("Трубка #1"));
        // The number shown is counted within the kind and is not the number in the device name:
        // Headset_#6 is shown as headset speaker 2. The Encoder row has a fixed name, whatever
        // position comes with it.
        QCOMPARE(getVexaDisplayName(QStringLiteral("Headset_#6"), -1), QStringLiteral("Гарнитурный динамик #2"));
        QCOMPARE(getVexaDisplayName(QStringLiteral("Encoder"), 5), QStringLiteral("Регулятор"));
        QVERIFY(getVexaIconNameDb(QStringLiteral("Трубка #1 (Handset_#1)")).startsWith(QLatin1String(":/images/vexa/")));

        // The talker answer and the position are two results of one call. Headset_#2 is a talker
        // and Headset_#6 is not, although the two names differ only in the number; both hand their
        // number out as the position.
        struct Case { const char* name; bool prefix; bool talker; int position; };
        const Case cases[] = {{"Headset_#6", false, false, 6}, {"Headset_#2", false, true, 2},
                              {"Speaker_#1", false, false, 0}, {"Table_microphone_#1", false, true, 1},
                              {"Old Handset_#1", true, false, 0}};
        for (const Case& c : cases) {
            // Starts at -1 for every name, so that an expected 0, as for Speaker_#1, proves that
            // the function wrote the position and did not just leave it alone.
            int position = -1;
            QCOMPARE(isVexaTalkerDevice(QLatin1String(c.name), position, c.prefix), c.talker);
            QCOMPARE(position, c.position);
        }
    }

    void gridAndSections()
    {
        // A column is the nearest multiple of 88 with a half going down, plus 4. 44 is exactly
        // half a step and stays at 0 + 4 = 4, 45 goes to 88 + 4 = 92. One step further 132 is
        // still 92 and 133 becomes 176 + 4 = 180. Rows work the same with a step of 58: 29 gives 4
        // and 30 gives 62.
        QCOMPARE(TerminalEditor::gridX(44), 4);
        QCOMPARE(TerminalEditor::gridX(45), 92);
        QCOMPARE(TerminalEditor::gridY(29), 4);
        QCOMPARE(TerminalEditor::gridY(30), 62);
        QCOMPARE(TerminalEditor::gridX(0), 4);
        QCOMPARE(TerminalEditor::gridX(132), 92);
        QCOMPARE(TerminalEditor::gridX(133), 180);
        const QByteArray text("<a>one</a><a>two</a><b>open");
        // Of two sections with the same name the later one counts. A section without its closing
        // tag reads as empty, the same as a section that does not exist, so a caller cannot tell
        // the two apart.
        QCOMPARE(TerminalEditor::readConfigSection(text, "a"), QStringLiteral("two"));
        QCOMPARE(TerminalEditor::readConfigSection(text, "b"), QString());
        QCOMPARE(TerminalEditor::readConfigSection(text, "c"), QString());
        // The length is passed because the text contains a zero byte and would otherwise end
        // there: 3 + 2 + 1 + 2 + 4 = 12 bytes. The value read ends before that byte.
        QCOMPARE(TerminalEditor::readConfigSection(QByteArray("<z>ab\0cd</z>", 12), "z"), QStringLiteral("ab"));
    }

    // Construction: title, fixed entries, version placeholders, update lock.
    void construction()
    {
        auto e = makeEditor();
        Ui::TerminalEditor* ui = e->ui;
        QCOMPARE(e->windowTitle(), QStringLiteral("ЗУРВ - Редактор Терминала"));
        // The position's id is kept as a property of the window, where code that holds the window
        // only as a plain object can read it.
        QCOMPARE(e->property("hostid").toInt(), 1);
        QCOMPARE(ui->cbDocRadioType->currentText(), QStringLiteral("Линия звукозаписи магнитофона #1"));
        QCOMPARE(ui->cbDocRoomType->currentText(), QStringLiteral("Линия звукозаписи магнитофона #2"));
        // Recorder address panels only for the recorder entries; the RTSP part only for RTSP.
        for (QWidget* w : std::initializer_list<QWidget*>{ui->pDocRadioRTP, ui->lDocRadioRTP, ui->pDocGgsRTP, ui->pDocRoomRTP, ui->lDocRoomType})
            QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
        // Entry 2 is a recorder without RTSP, entry 3 the one with it. Going from 2 to 3 keeps the
        // address panel and adds its RTSP part, so the two steps check both conditions separately.
        ui->cbDocRadioType->setCurrentIndex(2);
        QVERIFY(!ui->pDocRadioRTP->isHidden());
        QVERIFY(ui->pDocRadioRTP1_RTSP->isHidden());
        ui->cbDocRadioType->setCurrentIndex(3);
        QVERIFY(!ui->pDocRadioRTP1_RTSP->isHidden());
        ui->cbDocRoomType->setCurrentIndex(3);
        QVERIFY(ui->pDocRoomRTP->isHidden()); // no room device chosen
        // The entries carry the device id as data, with -1 for none. The recorder type was already
        // set to entry 3 above, so once a real device (8) is chosen the stream type row and the
        // address panel appear together.
        ui->cbDocRoomVexa->addItem(QStringLiteral("none"), -1);
        ui->cbDocRoomVexa->addItem(QStringLiteral("mic"), 8);
        ui->cbDocRoomVexa->setCurrentIndex(1);
        QVERIFY(!ui->lDocRoomType->isHidden());
        QVERIFY(!ui->pDocRoomRTP->isHidden());
        QCOMPARE(ui->lVersionsInfo->text(), QStringLiteral("Версии конфигурации:  Интерфейс ?   Звук ?   Каналы ?"));
        // One entry more than the 16 priorities 0 to 15, because the list begins with an entry of
        // its own. Priority n is therefore at index n + 1, and 15 is at index 16. The default
        // priority box has no such entry and holds 16.
        QCOMPARE(ui->cbRadioPttPrio->count(), 17);
        QCOMPARE(ui->cbRadioPttPrio->itemText(16), QStringLiteral("15 - минимальный"));
        // The counts pin the lists of what an export writes. A property or class added to or
        // removed from them changes the text of stored forms, so the number here and the form
        // fixture have to change together.
        QCOMPARE(e->exportPropertyNames.size(), 84);
        QCOMPARE(e->exportClassNames.size(), 8);
        // The button and the first entry of its menu both send the request. The click locks the
        // button for 5000 ms, yet the menu entry triggered right after it still gets through,
        // which makes two requests. The second argument of the menu's request is 4.
        QSignalSpy requests(e.get(), &TerminalEditor::configUpdateRequested);
        ui->btUpdateConfig->click();
        QVERIFY(!ui->btUpdateConfig->isEnabled());
        ui->btUpdateConfig->menu()->actions().first()->trigger();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).at(1).value<signed char>(), (signed char)4);
        QVERIFY(e->updateLockTimer->isActive());
        QCOMPARE(e->updateLockTimer->interval(), 5000);
        // Widgets the editor keeps out of sight, and the prepared views.
        for (QWidget* w : std::initializer_list<QWidget*>{ui->cbVoiceVersion, ui->l1, ui->btSelectChannel_Radio,
                                                          ui->btSelectChannel2_Radio, ui->btSelectChannel4_Radio,
                                                          ui->lSelectChannel2_Radio})
            QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
        QCOMPARE(ui->cbVoiceVersion->view()->minimumWidth(), 400);
        QCOMPARE(ui->cbPrioCallAnswer->view()->minimumWidth(), 250);
        QCOMPARE(ui->cbIndirectChannelID->view()->minimumWidth(), 250);
        // The exact class name is compared, so a delegate derived from this class would fail here
        // as well.
        for (QComboBox* box : {ui->cbVexaListener, ui->cbDocRadioType, ui->cbColorTheme})
            QCOMPARE(box->itemDelegate()->metaObject()->className(), "QStyledItemDelegate");
        QCOMPARE(ui->scrollMiscGgs->backgroundRole(), QPalette::Window);
        QVERIFY(ui->treeSips->columnWidth(7) > 0);
    }

    // Choosing a device in the property panel with the keyboard saves the selected widget's properties.
    void vexaDeviceChoiceSaves_data()
    {
        // The rows name the boxes by their object names in the form, and the test finds them by
        // these names. A box renamed in the form fails at the lookup.
        QTest::addColumn<QString>("box");
        QTest::newRow("listener") << "cbVexaListener";
        QTest::newRow("talker") << "cbVexaTalker";
        QTest::newRow("ptt priority") << "cbRadioPttPrio";
    }
    void vexaDeviceChoiceSaves()
    {
        // For each box the path is the same: a station is selected, the device page opened, the
        // box focused, and then each step of the Down key must change the entry and save exactly
        // once.
        QFETCH(QString, box);
        auto e = makeEditor();
        buildFixtureForm(*e);
        e->show();
        e->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        QWidget* page = e->roleStack()->findChild<ZURVTabWidget*>()->widget(0);
        // The editor selects a widget when that widget sends this signal. Sending it directly
        // needs no position on the screen and no visible canvas.
        emit page->findChild<ZURVRadioStation*>()->selected();
        auto* combo = e->findChild<QComboBox*>(box);
        QVERIFY(combo);
        // The panel's page of the devices, as the operator opens it.
        e->ui->pPropEditor->show();
        e->ui->toolBoxPropEdit->setCurrentWidget(e->ui->propVexa);
        QVERIFY2(combo->isVisible(), "the device box is not on screen");
        // Two steps down need three entries, and without a database a device box may hold fewer.
        // An entry added when the box has one gets the text "device 1" and the data 101. Boxes
        // that are long enough, such as the priorities, are left as they are.
        while (combo->count() < 3)
            combo->addItem(QStringLiteral("device %1").arg(combo->count()), combo->count() + 100);
        combo->setCurrentIndex(0);
        QApplication::setActiveWindow(e.get()); // the offscreen platform does not activate on its own
        combo->setFocus(Qt::TabFocusReason);
        QVERIFY2(combo->hasFocus(), "the device box cannot take the focus");
        // A save goes through the click signal of the save button, also when the editor starts it
        // itself, so the spy counts saves. It is created after the entry was reset and the focus
        // set, so only the two key presses can count.
        QSignalSpy saves(e->ui->btSaveProps, &QAbstractButton::clicked);
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(saves.count(), 1);
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(saves.count(), 2);
    }

    // The codec list's buttons move the chosen codec and mark the main settings changed; the
    // system's list switches the own list off and back on.
    void codecListControls()
    {
        auto e = makeEditor();
        Ui::TerminalEditor* ui = e->ui;
        // Brings the codec list on screen whatever tabs it lies in. The parent of a tab page is
        // the tab widget's inner stack and the parent of that is the tab widget, so at each step
        // up from the list the grandparent is tested. Where it is a tab widget, the current widget
        // is a page of it and is made current. The parent is checked for null first, since the
        // walk ends at the window.
        for (QWidget* w = ui->lwCodecsDefault; w; w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                tabs->setCurrentWidget(w);
        e->show();
        QApplication::setActiveWindow(e.get()); // the offscreen platform does not activate on its own
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        // The order of the numbers is the order of the rows: 8 comes first and 0 second. The row
        // with 0 is the G.711 u-Law entry moved below.
        e->fillCodecList(QStringLiteral("8,0"));
        // The own list can only be used while the system's list is off.
        ui->cbCodecsSystem->setChecked(false);
        QListWidget* list = ui->lwCodecsDefault;
        QVERIFY2(list->isVisible(), "the codec list is not on screen");
        // The check box above the list shows its whole text.
        CguiTest::writeScreenshot(ui->pCodecsDefault->parentWidget(), QStringLiteral("terminaleditor-codecs.png"));
        // A box narrower than its size hint would cut its text. The failure message gives both
        // widths.
        QVERIFY2(ui->cbCodecsSystem->width() >= ui->cbCodecsSystem->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 px for %2").arg(ui->cbCodecsSystem->width())
                                .arg(ui->cbCodecsSystem->sizeHint().width())));
        // Stopped, so that a running timer after the move can only have been started by the move.
        e->mainChangeTimer->stop();
        // Item views take their mouse events on the viewport, and the item's rectangle is in
        // viewport coordinates too, so the click goes there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(list->currentRow(), 1);
        QVERIFY(ui->btCodecUp->isEnabled());
        // Moving down is possible from the second row, so the list holds more codecs than the two
        // passed in.
        QVERIFY(ui->btCodecDn->isEnabled());
        QTest::mouseClick(ui->btCodecUp, Qt::LeftButton);
        QCOMPARE(list->item(0)->text(), QStringLiteral("G.711 u-Law"));
        // The selection travels with the codec, so the buttons can be pressed again for the same
        // one. At row 0 there is nothing above and the Up button goes off.
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(!ui->btCodecUp->isEnabled());
        QVERIFY(e->mainChangeTimer->isActive());
        QTest::mouseClick(ui->btCodecDn, Qt::LeftButton);
        QCOMPARE(list->item(1)->text(), QStringLiteral("G.711 u-Law"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(list->count() - 1)).center());
        QVERIFY(!ui->btCodecDn->isEnabled());
        // Twice, so that switching the system's list off is also seen to give the list and its
        // buttons back. The last row is current at this point, which is why the Up button comes
        // back enabled. The click goes to the left end of the box, onto its indicator, because the
        // box is wider than its text needs.
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(ui->cbCodecsSystem, Qt::LeftButton, {}, QPoint(8, ui->cbCodecsSystem->height() / 2));
            QVERIFY(ui->cbCodecsSystem->isChecked());
            QVERIFY(!list->isEnabled());
            QVERIFY(!ui->btCodecUp->isEnabled());
            QTest::mouseClick(ui->cbCodecsSystem, Qt::LeftButton, {}, QPoint(8, ui->cbCodecsSystem->height() / 2));
            QVERIFY(!ui->cbCodecsSystem->isChecked());
            QVERIFY(list->isEnabled());
            QVERIFY(ui->btCodecUp->isEnabled());
        }
    }

    void conferenceMode_data()
    {
        // The two flags say which of the tabs is expected to be present. Value 0 takes the
        // conference tab away and 2 the form tab; 1 and 3 keep both.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("conf");
        QTest::addColumn<bool>("editor");
        QTest::newRow("0 removes the conference tab") << 0 << false << true;
        QTest::newRow("1 keeps both") << 1 << true << true;
        QTest::newRow("2 removes the form tab") << 2 << true << false;
        QTest::newRow("3 keeps both") << 3 << true << true;
    }
    void conferenceMode()
    {
        QFETCH(int, mode);
        featureSettings.insert(QStringLiteral("TerminalConferenceMode"), mode);
        TerminalEditor e(1, nullptr);
        // The constructor has already read the setting, so it is put back at once. The checks
        // below return from the test when they fail, and a later reset would then be skipped.
        featureSettings.insert(QStringLiteral("TerminalConferenceMode"), 1);
        // A removed tab still exists as a widget, so its presence is tested by its index in the
        // tab bar, which is -1 after the removal.
        QTEST(e.ui->mainTabs->indexOf(e.ui->tabConf) >= 0, "conf");
        QTEST(e.ui->mainTabs->indexOf(e.ui->tabEditor) >= 0, "editor");
    }

    void detachedPropertyPanel()
    {
        // The setting is read while the editor is constructed and makes the panel a window of its
        // own. It is needed for that moment first and is switched on again further down, where
        // loading and clicking depend on it too.
        featureSettings.insert(QStringLiteral("ShowPropsDetached"), true);
        TerminalEditor e(1, nullptr);
        featureSettings.insert(QStringLiteral("ShowPropsDetached"), false);
        QWidget* panel = e.ui->pPropEditor;
        QVERIFY(panel->isWindow());
        QVERIFY(panel->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(panel->windowTitle(), QStringLiteral("Параметры"));
        QCOMPARE(panel->minimumSize(), QSize(100, 100));
        QCOMPARE(panel->property("moved").toInt(), 0);
        // Every load hides the detached panel; a click on a widget of the canvas shows it again.
        {
            featureSettings.insert(QStringLiteral("ShowPropsDetached"), true);
            // Puts the setting back when the block is left, including the early return of a failed
            // check, so later editors get their panel inside the window again.
            struct FlagOff { ~FlagOff() { featureSettings.insert(QStringLiteral("ShowPropsDetached"), false); } } flagOff;
            e.ui->mainTabs->setCurrentWidget(e.ui->tabEditor);
            e.show();
            QVERIFY(QTest::qWaitForWindowExposed(&e));
            QVERIFY(e.loadConfiguration(-1)); // an empty form gets one panel with one call button
            // The form just loaded is exported and fed back, so the two rounds below work on a
            // form the editor itself has written.
            const QByteArray form = e.exportFormText();
            for (int round = 0; round < 2; ++round) {
                // Loading returns an error text, and an empty one means success.
                QCOMPARE(e.loadFormIntoDesigner(form), QString());
                QVERIFY(panel->isHidden());
                // Looked up again in each round, because a load builds the widgets of the form
                // anew.
                ZURVButton* call = e.roleStack()->findChild<ZURVButton*>();
                QVERIFY(call);
                QTest::mouseClick(call, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
                QVERIFY(e.selectedButton == call);
                QVERIFY(panel->isVisible());
            }
        }
        // With the setting off the panel is a part of the editor window and stays hidden until
        // something is selected.
        TerminalEditor inside(2, nullptr);
        QVERIFY(!inside.ui->pPropEditor->isWindow());
        QVERIFY(inside.ui->pPropEditor->isHidden());
    }

    // Hiding remembers the window per position and the tabs for all editors.
    void rememberedLayout()
    {
        QSize shown;
        {
            TerminalEditor first(41, nullptr);
            // Indices other than the first tab, so that a restored value can be told from the
            // default.
            first.ui->mainTabs->setCurrentIndex(2);
            first.ui->miscTabs->setCurrentIndex(1);
            first.resize(1100, 900);
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            // Read after the window is on screen, because the window system may have changed the
            // requested size. This is the size that hiding stores.
            shown = first.size();
            first.hide();
        }
        // The restore happens in the constructor: the tabs and the size are checked without
        // showing this window.
        TerminalEditor again(41, nullptr);
        QCOMPARE(again.ui->mainTabs->currentIndex(), 2);
        QCOMPARE(again.ui->miscTabs->currentIndex(), 1);
        // The restore fits the size into the (small offscreen) screen; the other position keeps its own.
        const QSize restored = again.size();
        TerminalEditor other(42, nullptr);
        // The tab index is shared by the positions and so is 2 here too, while the size is stored
        // under a key with the position's number. Position 42 has no stored size and keeps its
        // default.
        QCOMPARE(other.ui->mainTabs->currentIndex(), 2);
        QVERIFY(other.size() != restored);
        QSettings geo(geoConfigFile, QSettings::IniFormat);
        QCOMPARE(geo.value(QStringLiteral("Geometry/TerminalEditor41_S")).toSize(), shown);
        // Back to the first tab for the tests that follow.
        other.ui->mainTabs->setCurrentIndex(0);
        other.ui->miscTabs->setCurrentIndex(0);
        // The tabs are written when the window hides, and a window that was never shown gets no
        // hide event. The editor is therefore shown for a moment.
        other.show();
        other.hide();
    }

    // Cut and paste moves the widget and empties every panel's clipboard; a pasted call button
    // keeps its devices.
    void cutAndPaste()
    {
        auto e = makeEditor();
        QVERIFY(e->loadConfiguration(-1));
        ZURVTabWidget* panel = e->roleStack()->findChild<ZURVTabWidget*>();
        ZURVButton* source = panel->currentWidget()->findChild<ZURVButton*>();
        // A device number other than the default, to be found again in the pasted copy.
        source->setVexaListener(7);
        // After the cut the button still exists. The editor and the panel both point to it, and
        // the paste makes a new button from it and lets the old one go.
        emit source->editorCutRequested();
        QCOMPARE(e->clipboardControl.data(), source);
        QCOMPARE(panel->clipboardControl(), source);
        // The slot is called by name, and the point is given in global coordinates, as a context
        // menu would give it.
        QVERIFY(QMetaObject::invokeMethod(panel, "pasteClipboardControl",
                                          Q_ARG(QPoint, panel->currentWidget()->mapToGlobal(QPoint(100, 100)))));
        // The cut button is deleted with a delay. No event loop runs between here and the count
        // below, so the pending deletion is carried out by hand; otherwise two buttons would be
        // found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<ZURVButton*> buttons = panel->currentWidget()->findChildren<ZURVButton*>();
        QCOMPARE(buttons.size(), 1);
        // The old pointer is only compared here. The button it pointed to is already deleted.
        QVERIFY(buttons.first() != source);
        QCOMPARE(buttons.first()->vexaListener(), 7);
        QVERIFY(!e->clipboardControl);
        QCOMPARE(panel->clipboardControl(), nullptr);
        QCOMPARE(e->selectedWidget(), nullptr);
    }

    // Alarm buttons take their alarm's colours; without colours red, without alarm the normal look.
    // Every field the selection fills and the save writes exists on the form and on the widget class.
    void propertyFieldTables()
    {
        auto e = makeEditor();
        // Holds a table by its address, so the functions that hand the tables out have to return
        // references to lists that live on, not temporaries.
        struct Table { const QVector<PanelField>* fields; const QMetaObject* meta; };
        const Table tables[] = {
            {&buttonPanelFields(), &ZURVButton::staticMetaObject},
            {&radioPanelFields(), &ZURVRadioStation::staticMetaObject},
            {&radioGgsPanelFields(), &ZURVRadioStationGgs::staticMetaObject},
            {&radioEd137PanelFields(), &ZURVRadioStationEd137::staticMetaObject},
            {&vexaPanelFields(false), &ZURVButton::staticMetaObject},
            {&vexaPanelFields(true), &ZURVRadioStationGgs::staticMetaObject}};
        for (const Table& t : tables) {
            // The tables name controls and properties as strings, which the compiler cannot check.
            // A misspelt or renamed name shows up here with that name as the message, not as a
            // field that silently stays empty.
            for (const PanelField& f : *t.fields) {
                QVERIFY2(e->ui->pPropEditor->findChild<QWidget*>(QLatin1String(f.control)), f.control);
                QVERIFY2(t.meta->indexOfProperty(f.property) >= 0, f.property);
            }
        }
    }

    // Selecting each class shows its page title and enabled pages; a new selection moves the mark.
    void selectionPages()
    {
        auto e = makeEditor();
        buildFixtureForm(*e);
        QWidget* page = e->roleStack()->findChild<ZURVTabWidget*>()->widget(0);
        ZURVButton* call = page->findChild<ZURVButton*>();
        auto* radio = page->findChild<ZURVRadioStation*>();
        auto* ggs = page->findChild<ZURVRadioStationGgs*>();
        auto* ed = page->findChild<ZURVRadioStationEd137*>();
        QToolBox* box = e->ui->toolBoxPropEdit;
        // Lists the pages that can be opened. Pages 0 and 5 are on for call buttons and stations
        // alike; page 1 belongs to buttons and 2, 3 and 4 to the three station classes; 6 comes
        // with a call button and 7 with a station. An alarm button is left with 0 and 1.
        auto enabledPages = [box] {
            QList<int> pages;
            for (int i = 0; i < box->count(); ++i)
                if (box->isItemEnabled(i))
                    pages << i;
            return pages;
        };
        // Nothing is selected after the form is built anew from the case's view: the panel is
        // locked until a widget reports its selection.
        QVERIFY(!e->ui->pPropEditor->isEnabled());
        emit radio->selected();
        QVERIFY(e->ui->pPropEditor->isEnabled());
        QCOMPARE(enabledPages(), (QList<int>{0, 2, 5, 7}));
        // The button page shown before is disabled: the station's own page comes up.
        QCOMPARE(box->currentIndex(), 2);
        QVERIFY(radio->property("selectedInDesigner").toBool());
        // Asked relative to the page, because the window is not shown in this test and plain
        // visibility would be false for every widget.
        QVERIFY(e->ui->wRadioRxDelayMux->isVisibleTo(e->ui->propVexa));
        emit call->selected();
        QVERIFY(!radio->property("selectedInDesigner").toBool());
        QVERIFY(call->property("selectedInDesigner").toBool());
        QCOMPARE(enabledPages(), (QList<int>{0, 1, 5, 6}));
        QCOMPARE(box->currentIndex(), 1);
        QCOMPARE(box->itemText(1), QStringLiteral("Параметры кнопки ГГС"));
        QVERIFY(!e->ui->wRadioRxDelayMux->isVisibleTo(e->ui->propVexa));
        // The editor keeps one pointer per widget class, and a new selection has to clear the
        // others. A stale one would let a save write into a widget that is no longer selected.
        QVERIFY(e->selectedButton && !e->selectedRadioStation);
        // The panel page stays when it is still enabled.
        box->setCurrentIndex(0);
        emit ggs->selected();
        QCOMPARE(enabledPages(), (QList<int>{0, 3, 5, 7}));
        QCOMPARE(box->currentIndex(), 0);
        // A station in BSS mode loses its channel on selection; an unknown channel is marked.
        ed->setChannelID(77);
        emit ed->selected();
        QCOMPARE(enabledPages(), (QList<int>{0, 4, 5, 7}));
        QCOMPARE(e->ui->btSelectChannel_RadioEd137->text(), QStringLiteral("Неизвестное оборудование"));
        QVERIFY(e->ui->btSelectChannel_RadioEd137->property("invalid").toBool());
        // The id of an unknown channel is kept in the selector although its text says that the
        // equipment is unknown. The widget's binding is shown as broken, not replaced.
        QCOMPARE(e->ui->btSelectChannel_RadioEd137->property("chanid").toUInt(), 77u);
        ggs->setChannelID(5);
        ggs->setBSSSwitch(true);
        emit ggs->selected();
        // Both places are emptied: the station itself and the selector in the panel. Had the
        // selector kept 5, the next save would write it back into the station.
        QCOMPARE(ggs->channelID(), 0u);
        QCOMPARE(e->ui->btSelectChannel_RadioGgs->property("chanid").toUInt(), 0u);
        // A shown page that the new selection disables gives way to the class page, not to the
        // enabled page next to it.
        box->setCurrentIndex(7);
        emit call->selected();
        QCOMPARE(box->currentIndex(), 1);
        box->setCurrentIndex(6);
        emit ggs->selected();
        QCOMPARE(box->currentIndex(), 3);
        // An alarm button hides the call rows and keeps only its own page.
        QVERIFY(QMetaObject::invokeMethod(page->parentWidget()->parentWidget(), "on_newAlarmButtonButtonClicked"));
        ZURVButton* alarm = nullptr;
        // The add slot returns nothing, so the alarm button is found by its kind. It is the first
        // one on this page, so the search is unambiguous.
        for (ZURVButton* b : page->findChildren<ZURVButton*>())
            if (b->isAlarmButton())
                alarm = b;
        QVERIFY(alarm);
        // The list is filled by hand, with the placeholder first and one scheme with id 4. The
        // button below asks for scheme 9, which is not in the list, so the box falls back to the
        // placeholder and is marked invalid.
        e->ui->cbAlarm->clear();
        e->ui->cbAlarm->addItem(QStringLiteral("< Схема оповещения не выбрана >"), -1);
        e->ui->cbAlarm->addItem(QStringLiteral("Пожар"), 4);
        alarm->setAlarmId(9);
        emit alarm->selected();
        QCOMPARE(box->itemText(1), QStringLiteral("Параметры кнопки Аварийного Оповещения"));
        QCOMPARE(enabledPages(), (QList<int>{0, 1}));
        QVERIFY(e->ui->pAlarm->isVisibleTo(e->ui->propButton));
        QVERIFY(!e->ui->edDTMF->isVisibleTo(e->ui->propButton));
        QCOMPARE(e->ui->cbAlarm->currentIndex(), 0);
        QVERIFY(e->ui->cbAlarm->property("invalid").toBool());
        // Clearing the selection locks the panel, takes the mark off the widget and gives the
        // channel selector its neutral text again.
        e->clearSelection();
        QVERIFY(!e->ui->pPropEditor->isEnabled());
        QVERIFY(!alarm->property("selectedInDesigner").toBool());
        QCOMPARE(e->ui->btSelectChannel->text(), QStringLiteral("Выбрать канал"));
    }

    void saveButtonCallers_data()
    {
        QTest::addColumn<QStringList>("callers");
        // The expected text keeps the place of each caller. "-1" and "17" give ",17", so 17 still
        // belongs to the second address. When no caller is set the result is empty, without the
        // lone comma. In the last row "-1" is also a part of a typed number, and only the entry
        // that consists of it alone counts as unset.
        QTest::addColumn<QString>("stored");
        QTest::newRow("unset and set") << QStringList{"-1", "17"} << ",17";
        QTest::newRow("all unset") << QStringList{"-1", "-1"} << "";
        QTest::newRow("typed number with -1 inside") << QStringList{"8-10-1234", "-1"} << "8-10-1234,";
    }

    // Typed fields and check boxes go into the button; the caller list keeps typed numbers whole.
    void saveButtonCallers()
    {
        QFETCH(QStringList, callers);
        QFETCH(QString, stored);
        // The sequence is select, type, tick, fill the address table and save, then the same
        // button is selected and saved once more. The second part shows that what was stored reads
        // back into the table without being changed.
        auto e = makeEditor();
        QVERIFY(e->loadConfiguration(-1));
        e->resize(1356, 1032);
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        ZURVButton* call = e->roleStack()->findChild<ZURVButton*>();
        emit call->selected();
        e->ui->toolBoxPropEdit->setCurrentIndex(1);
        QTextEdit* title = e->ui->edButtonTitle;
        title->setFocus();
        // The typed text replaces the title that the selection put into the field.
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Tower 2"));
        userClick(e->ui->cbAutoAnswer);
        QVERIFY(e->ui->cbAutoAnswer->isChecked());
        // The three lists belong together by position: address, caller and resource of one row
        // each. Two addresses give two rows, and the two unset resources are stored as an empty
        // text.
        e->populateAddressTable(QStringLiteral("sip:101@10.0.0.1,a:3"), callers.join(','), QStringLiteral("-1,-1"));
        QCOMPARE(e->ui->tableAddresses->rowCount(), 2);
        userClick(e->ui->btSaveProps);
        CguiTest::writeScreenshot(e.get(), QStringLiteral("terminaleditor-button-page.png"));
        QCOMPARE(call->text(), QStringLiteral("Tower 2"));
        QVERIFY(call->autoanswer());
        QCOMPARE(call->caller(), stored);
        QCOMPARE(call->calledResources(), QString());
        QCOMPARE(call->called(), QStringLiteral("sip:101@10.0.0.1,a:3"));
        // An empty text is contained in everything, so for the row without callers the title is
        // looked for instead.
        QVERIFY(QString::fromUtf8(e->exportFormText()).contains(stored.isEmpty() ? QStringLiteral("Tower 2") : stored));
        // Selected again and saved again, the stored lists stay as they were.
        e->clearSelection();
        // An empty or partly empty caller list has to come back into the right rows: for ",17" the
        // first row stays unset and the second gets 17.
        emit call->selected();
        userClick(e->ui->btSaveProps);
        QCOMPARE(call->caller(), stored);
        QCOMPARE(call->called(), QStringLiteral("sip:101@10.0.0.1,a:3"));
    }

    // Moving a default codec marks the main settings, moving it back clears the mark; the system
    // list switch locks the list.
    void defaultCodecControls()
    {
        auto e = makeEditor();
        e->ui->mainTabs->setCurrentWidget(e->ui->tabProps);
        e->ui->miscTabs->setCurrentWidget(e->ui->tabMiscMisc);
        e->ui->cbCodecsSystem->setChecked(false);
        e->fillCodecList(QStringLiteral("8,0"));
        // The state to compare with, taken after the list is filled and the system switch is off.
        // Taken earlier, the preparation itself would count as a change.
        e->rememberMainSettings();
        e->resize(1356, 1032);
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        QListWidget* list = e->ui->lwCodecsDefault;
        // The row's data is the codec number, which does not depend on the text shown.
        QCOMPARE(list->item(0)->data(Qt::UserRole).toInt(), 8);
        list->setCurrentRow(1);
        QVERIFY(e->ui->btCodecUp->isEnabled());
        QVERIFY(e->ui->btCodecDn->isEnabled());
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(e->ui->btCodecUp, Qt::LeftButton);
            QCOMPARE(list->item(0)->data(Qt::UserRole).toInt(), 0);
            QCOMPARE(list->currentRow(), 0);
            QVERIFY(!e->ui->btCodecUp->isEnabled());
            // The mark is set by a timer that runs after the change, so the check waits for it.
            QTRY_VERIFY(e->ui->btSaveMainSettings->property("changed").toBool());
            QTest::mouseClick(e->ui->btCodecDn, Qt::LeftButton);
            QCOMPARE(list->item(0)->data(Qt::UserRole).toInt(), 8);
            // The mark goes away once the order is the remembered one again. The values are
            // compared, and it does not matter that there were two moves.
            QTRY_VERIFY(!e->ui->btSaveMainSettings->property("changed").toBool());
        }
        userClick(e->ui->cbCodecsSystem);
        QVERIFY(!list->isEnabled());
        QVERIFY(!e->ui->btCodecUp->isEnabled());
        // The switch is one of the main settings itself, so setting it marks a change and taking
        // it back clears the mark, with the list's order untouched.
        QTRY_VERIFY(e->ui->btSaveMainSettings->property("changed").toBool());
        userClick(e->ui->cbCodecsSystem);
        QVERIFY(list->isEnabled());
        QTRY_VERIFY(!e->ui->btSaveMainSettings->property("changed").toBool());
    }

    // The bearing details of a station follow their switch, on selection and on a click.
    void bearingRowFollowsItsSwitch()
    {
        auto e = makeEditor();
        buildFixtureForm(*e);
        auto* ed = e->roleStack()->findChild<ZURVRadioStationEd137*>();
        QVERIFY(ed);
        // Set before the selection, so the page opens with the box off and the details hidden.
        ed->setProperty("sendBearing", false);
        e->resize(1356, 1032);
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        // A real click on the canvas, so the selection runs through the widget's own mouse
        // handling.
        QTest::mouseClick(ed, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(e->selectedRadioStationEd137 == ed);
        e->ui->toolBoxPropEdit->setCurrentWidget(e->ui->propRadioEd137);
        QCheckBox* box = e->ui->cbRadioSendBearingEd137;
        QVERIFY(!box->isChecked());
        QVERIFY(e->ui->wRadioSendBearingEd137->isHidden());
        for (int round = 0; round < 2; ++round) {
            // The click alone is enough: the station's property changes with no press of the save
            // button. The second round shows that both directions can be repeated.
            userClick(box);
            QVERIFY(ed->property("sendBearing").toBool());
            QVERIFY(!e->ui->wRadioSendBearingEd137->isHidden());
            userClick(box);
            QVERIFY(!ed->property("sendBearing").toBool());
            QVERIFY(e->ui->wRadioSendBearingEd137->isHidden());
        }
    }

    // A talk device chosen in its drop-down list is stored at once, without the delayed save.
    void talkDeviceChoiceSavesAtOnce()
    {
        auto e = makeEditor();
        QVERIFY(e->loadConfiguration(-1));
        QComboBox* listener = e->ui->cbVexaListener;
        // Two devices are appended behind what the box already holds. The two steps down in the
        // loop land on 7 and then on 8, so the selected button must start at the entry just above
        // them.
        listener->addItem(QStringLiteral("Динамик #1"), 7);
        listener->addItem(QStringLiteral("Динамик #2"), 8);
        e->resize(1356, 1032);
        e->show();
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        ZURVButton* call = e->roleStack()->findChild<ZURVButton*>();
        QTest::mouseClick(call, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(e->selectedButton == call);
        e->ui->toolBoxPropEdit->setCurrentWidget(e->ui->propVexa);
        listener->setFocus(Qt::TabFocusReason);
        // The focus may arrive only after events have been handled, so the check waits. Without
        // the focus the change would not count as the user's.
        QTRY_VERIFY(listener->hasFocus());
        for (int expected : {7, 8}) {
            // The value before the key press is compared as well, so the final check cannot pass
            // on a value that was there already.
            const int before = call->vexaListener();
            QTest::keyPress(listener, Qt::Key_Down); // no event loop runs: the timer cannot save
            QCOMPARE(listener->currentData().toInt(), expected);
            QVERIFY(before != expected);
            QCOMPARE(call->vexaListener(), expected);
            QTest::keyRelease(listener, Qt::Key_Down);
        }
    }

    // BSS mode zeroes the channels; receive priority is exclusive within one station class.
    void saveRadioStation()
    {
        auto e = makeEditor();
        buildFixtureForm(*e);
        auto* panel = e->roleStack()->findChild<ZURVTabWidget*>();
        QWidget* page = panel->widget(0);
        auto* first = page->findChild<ZURVRadioStation*>();
        auto* second = added<ZURVRadioStation>(panel, &ZURVTabWidget::on_newRadioButtonClicked);
        auto* ggs = page->findChild<ZURVRadioStationGgs*>();
        // Two holders of the receive priority, one of the same class as the station to be saved
        // and one of another. After the save the first has lost it and the second still has it.
        first->setRxPriority(1);
        ggs->setRxPriority(1);
        QComboBox* rx1 = e->ui->cbChannel_Radio_Rx1;
        // Without a database the box has no stations, so one is put in by hand. Its data is
        // unsigned like the ids the editor stores.
        rx1->addItem(QStringLiteral("Канал 5"), 5u);
        e->resize(1356, 1032);
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        emit second->selected();
        e->ui->toolBoxPropEdit->setCurrentIndex(2);
        // The new entry is the last one. This is a change by program, which saves nothing by
        // itself; the save button pressed below reads the box.
        rx1->setCurrentIndex(rx1->count() - 1);
        userClick(e->ui->cbRadioRxPrio);
        QVERIFY(e->ui->cbRadioRxPrio->isChecked());
        userClick(e->ui->btSaveProps);
        QCOMPARE(second->rxChannels.value(0), 5u);
        QCOMPARE(second->rxPriority(), 1);
        QCOMPARE(first->rxPriority(), 0);
        QCOMPARE(ggs->rxPriority(), 1);
        // Channels that are 0 mean unbound and do not appear in the list: one bound receiver gives
        // one id.
        QCOMPARE(e->radioStationChannelIds(second), (QList<uint>{5}));
        QVERIFY(!second->invalid());
        CguiTest::writeScreenshot(e.get(), QStringLiteral("terminaleditor-radio-page.png"));

        // The box is set by program, so nothing is cleared yet. Saving in BSS mode then zeroes the
        // four receive and four transmit channels and puts the box back to its empty entry.
        e->ui->cbRadioBSSSwitch->setChecked(true);
        userClick(e->ui->btSaveProps);
        QVERIFY(second->bssSwitch());
        QCOMPARE(second->rxChannels.mid(0, 4), (QVector<uint>{0, 0, 0, 0}));
        QCOMPARE(second->txChannels.mid(0, 4), (QVector<uint>{0, 0, 0, 0}));
        QCOMPARE(rx1->currentIndex(), 0);
        // A station without channels counts as invalid in validationMarks; in BSS mode it does
        // not, since it has none by its nature.
        QVERIFY(!second->invalid());
    }

    // A widget moved and moved back leaves the form unchanged; main settings follow their remembered values.
    void changeMarks()
    {
        // The shipped style sheets, as start-up installs them, draw the marks.
        initControlGuiResources();
        // The style sheet belongs to the whole application. The old one is kept and put back by
        // the guard when the test ends, also after a failed check.
        const QString oldSheet = qApp->styleSheet();
        qApp->setStyleSheet(builtInStyleSheets());
        const auto restoreSheet = qScopeGuard([&] { qApp->setStyleSheet(oldSheet); });
        // Draws the widget into an image and looks at one point, in the middle of its width and 3
        // pixels from the top. This tests what the style sheet really paints, not just the
        // property it reacts to. The widget does not have to be on screen for that.
        const auto looksRed = [](QWidget* w) {
            const QColor c = w->grab().toImage().pixelColor(w->width() / 2, 3);
            return c.red() > 200 && c.green() < 180 && c.blue() < 180;
        };
        auto e = makeEditor();
        buildFixtureForm(*e);
        // The form was built here and not loaded, so its present text is declared to be the saved
        // one.
        e->savedFormText = e->exportFormText();
        // Called directly, so the test does not wait for the timer that normally starts it.
        e->checkUIChanges();
        QVERIFY(!e->ui->btEditorFileSave->property("changed").toBool());
        QVERIFY(!looksRed(e->ui->btEditorFileSave));
        QCOMPARE(e->ui->lUiConfigName->palette().color(QPalette::WindowText), QColor(Qt::darkGreen));
        ZURVButton* call = e->roleStack()->findChild<ZURVButton*>();
        emit call->selected();
        const Qt::KeyboardModifiers move = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
        // The arrow key with these three modifiers moves the selected widget by one pixel. The key
        // goes to the editor window, which handles it for whatever is selected.
        QTest::keyClick(e.get(), Qt::Key_Right, move);
        e->checkUIChanges();
        QVERIFY(e->ui->btEditorFileSave->property("changed").toBool());
        QVERIFY(e->ui->lUiConfigName->property("changed").toBool());
        QVERIFY(looksRed(e->ui->btEditorFileSave));
        QCOMPARE(e->ui->lUiConfigName->palette().color(QPalette::WindowText), QColor(Qt::red));
        // One pixel back makes the exported text equal to the saved one again, and the marks go.
        // The change is found by comparing texts, so a detour leaves no trace.
        QTest::keyClick(e.get(), Qt::Key_Left, move);
        e->checkUIChanges();
        QVERIFY(!e->ui->btEditorFileSave->property("changed").toBool());
        QVERIFY(!e->ui->lUiConfigName->property("changed").toBool());
        QVERIFY(!looksRed(e->ui->btEditorFileSave));
        QCOMPARE(e->ui->lUiConfigName->palette().color(QPalette::WindowText), QColor(Qt::darkGreen));

        e->ui->mainTabs->setCurrentWidget(e->ui->tabProps);
        e->ui->edIPAddress->setText(QStringLiteral("10.1.1.21"));
        e->rememberMainSettings();
        e->checkMAINChanges();
        QVERIFY(!e->ui->btSaveMainSettings->property("changed").toBool());
        e->ui->edIPAddress->setFocus();
        // Setting a text leaves the cursor at its end, so Backspace removes the last digit, which
        // is a 1. Typing a 1 below restores the remembered address.
        QTest::keyClick(e->ui->edIPAddress, Qt::Key_Backspace);
        e->checkMAINChanges();
        QVERIFY(e->ui->btSaveMainSettings->property("changed").toBool());
        QTest::keyClicks(e->ui->edIPAddress, QStringLiteral("1"));
        e->checkMAINChanges();
        QVERIFY(!e->ui->btSaveMainSettings->property("changed").toBool());
        // A priority outside the list ends at its last entry: 16 entries, so index 15.
        e->setDefaultRadioPriority(999);
        QCOMPARE(e->ui->cbRadioPrioDefault->currentIndex(), 15);
        QVERIFY(!e->mainSettingsChanged(false));
    }

    // Channels of the form: each once, unbound widgets and switched stations add nothing.
    void usedChannels()
    {
        auto e = makeEditor();
        buildFixtureForm(*e);
        QWidget* page = e->roleStack()->findChild<ZURVTabWidget*>()->widget(0);
        const QList<ZURVButton*> calls = page->findChildren<ZURVButton*>();
        // One button is bound to channel 5 and the other to none. Channel 0 stands for no binding
        // and does not appear in the list.
        calls.at(0)->setChannelID(5);
        calls.at(1)->setChannelID(0);
        QCOMPARE(e->usedChannelIds(false), QStringLiteral("5"));
        auto* radio = page->findChild<ZURVRadioStation*>();
        // Channel 5 is now used by a button, by this station for receiving and sending, and by the
        // next one. It is still listed once. 8 comes from this station and 11 from the last, which
        // gives 5,8,11.
        radio->rxChannels = {5, 8, 0, 0};
        radio->txChannels = {5, 0, 0, 0};
        page->findChild<ZURVRadioStationGgs*>()->setChannelID(5);
        page->findChild<ZURVRadioStationEd137*>()->setChannelID(11);
        QCOMPARE(e->usedChannelIds(true), QStringLiteral("5,8,11"));
        // A switch station drops out of the list. With it goes 8, which nobody else uses, while 5
        // stays because a button and another station hold it.
        radio->setPttSwitch(true);
        QCOMPARE(e->usedChannelIds(true), QStringLiteral("5,11"));
        QCOMPARE(e->usedChannelIds(false), QStringLiteral("5,11"));
    }

    // Alarm schemes from the database; the paths of the chosen scheme without the excluded ones;
    // an unchecked path is saved as the button's exclusion.
    void alarmSchemes()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        const QString file = m_dir.filePath(QStringLiteral("te-%1.fdb").arg(++m_copy));
        // Returns the reason of a failure, or an empty text when the copy is ready.
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QString e;
        const TerminalEditorFixture::Position pos = TerminalEditorFixture::create(db, &e);
        QVERIFY2(pos.hostId > 0, qPrintable(e));
        // All rows are written before the editor is opened, because it reads the schemes and the
        // gateways while it is constructed. Scheme 9 gets three paths: one bound to this position,
        // one with host 0 and stray blanks in its name, and one marked as excluded. Scheme 11 has
        // none.
        const QStringList setup = {
            "insert into tb_alarms (alarm_id, alarm_name, button_color) values (9, 'Fire', '#00ff00:#000000')",
            "insert into tb_alarms (alarm_id, alarm_name) values (11, 'Flood')",
            QStringLiteral("insert into tb_alarm_paths (alarm_id, path_id, host_id) values (9, 1, %1)").arg(pos.hostId),
            "insert into tb_alarm_paths (alarm_id, path_id, host_id, custom_name) values (9, 3, 0, ' Chief  of shift')",
            "insert into tb_alarm_paths (alarm_id, path_id, host_id, custom_name, excluded) values (9, 4, 0, 'Gone', 1)",
            "insert into tb_outer_gw (outer_gw_id, gw_name, gw_dialstring, gw_desc, gw_callerid)"
            " values (2, 'City', '9XXXXXXX', 'PSTN', '4951234567')"};
        for (const QString& sql : setup)
            QVERIFY2(db.dbExecute(sql), qPrintable(sql));

        auto editor = makeEditor(&db, pos.hostId);
        QComboBox* alarms = editor->ui->cbAlarm;
        // The placeholder and the two schemes. The scheme's id is the data of an entry, and its
        // colours are kept under the next role.
        QCOMPARE(alarms->count(), 3);
        QCOMPARE(alarms->itemText(0), QStringLiteral("< Схема оповещения не выбрана >"));
        QCOMPARE(alarms->itemData(0).toInt(), -1);
        QCOMPARE(alarms->itemData(1).toInt(), 9);
        QCOMPARE(alarms->itemData(1, Qt::UserRole + 1).toString(), QStringLiteral("#00ff00:#000000"));
        QCOMPARE(alarms->currentIndex(), 0);
        // A gateway not attached to the version: not available, its own caller id.
        QCOMPARE(editor->ui->treeSIPRoutes->topLevelItemCount(), 1);
        QTreeWidgetItem* gateway = editor->ui->treeSIPRoutes->topLevelItem(0);
        QCOMPARE(gateway->text(0), QStringLiteral("City"));
        QCOMPARE(gateway->text(3), QStringLiteral("4951234567"));
        QCOMPARE(gateway->text(4), QStringLiteral("нет"));
        QCOMPARE(gateway->data(0, Qt::UserRole).toInt(), 2);
        QCOMPARE(editor->ui->cbRadioPttPrio->count(), 17);
        QCOMPARE(editor->ui->cbRadioPrioDefault->count(), 16);
        QVERIFY(editor->ui->cbRadioPttPrio->itemText(16).endsWith(QStringLiteral(" - минимальный")));
        QVERIFY(editor->ui->cbRadioPrioDefault->itemText(0).endsWith(QStringLiteral(" - максимальный")));

        editor->resize(1356, 1032);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        ZURVTabWidget* panel = editor->roleStack()->findChild<ZURVTabWidget*>();
        QVERIFY(QMetaObject::invokeMethod(panel, "on_newAlarmButtonButtonClicked"));
        ZURVButton* alarm = nullptr;
        for (ZURVButton* b : panel->findChildren<ZURVButton*>())
            if (b->isAlarmButton())
                alarm = b;
        QVERIFY(alarm);
        emit alarm->selected();
        editor->ui->toolBoxPropEdit->setCurrentIndex(1);
        QVERIFY(editor->ui->pAlarm->isVisible());
        alarms->setFocus();
        // The box has the focus, so this counts as the user's choice and fills the list of paths
        // for the new scheme.
        QTest::keyClick(alarms, Qt::Key_Down);
        QCOMPARE(alarms->currentIndex(), 1);
        QListWidget* paths = editor->ui->listAlarmPathsExclusions;
        QStringList names;
        for (int i = 0; i < paths->count(); ++i)
            names << paths->item(i)->text();
        // Two of the three paths: the excluded one is left out. The blanks around and inside the
        // custom name are reduced to single ones.
        QCOMPARE(names.size(), 2);
        QVERIFY(names.contains(QStringLiteral("Chief of shift")));
        userClick(editor->ui->cbAlarmMode3);
        userClick(editor->ui->btSaveProps);
        QCOMPARE(alarm->alarmId(), 9);
        QCOMPARE(alarm->alarmMode(), ZURVButton::AlarmModeFp);
        // The stored colours are background and text. The background "#00ff00" gives the bottom of
        // the gradient and a lighter shade of it the top, and "#000000" gives the black text.
        QCOMPARE(alarm->styleSheet(),
                 buttonGradientStyleSheet(QColor("#00ff00").lighter(160), QColor("#00ff00"), Qt::black));
        QListWidgetItem* chief = paths->findItems(QStringLiteral("Chief of shift"), Qt::MatchExactly).value(0);
        QVERIFY(chief);
        // Taking the check mark away is stored at once, without the save button. The path's id
        // goes into the list, not its name.
        chief->setCheckState(Qt::Unchecked);
        QCOMPARE(alarm->alarmPathsExclusions(), QStringList{QStringLiteral("3")});
        // The next scheme has no paths.
        QTest::keyClick(alarms, Qt::Key_Down);
        QCOMPARE(paths->count(), 0);

        // A second button of the same scheme, selected while the panel page is open, shows its own
        // exclusions (none), not those the first button left in the list, and saves none.
        alarm->setAlarmId(9);
        // Set again directly, because the last key press has moved the first button to the other
        // scheme.
        alarm->setAlarmPathsExclusions({QStringLiteral("3")});
        emit alarm->selected();
        QCOMPARE(paths->findItems(QStringLiteral("Chief of shift"), Qt::MatchExactly).value(0)->checkState(),
                 Qt::Unchecked);
        QVERIFY(QMetaObject::invokeMethod(panel, "on_newAlarmButtonButtonClicked"));
        ZURVButton* second = nullptr;
        for (ZURVButton* b : panel->findChildren<ZURVButton*>())
            if (b->isAlarmButton() && b != alarm)
                second = b;
        QVERIFY(second);
        second->setAlarmId(9);
        second->setAlarmMode(ZURVButton::AlarmModeFp);
        // The panel's own page is shown, so the page with the alarm list is not in front when the
        // second button is selected. The list has to be filled all the same.
        editor->ui->toolBoxPropEdit->setCurrentIndex(0);
        emit second->selected();
        QCOMPARE(editor->ui->toolBoxPropEdit->currentIndex(), 0);
        QCOMPARE(alarms->currentData().toInt(), 9);
        QCOMPARE(paths->count(), 2);
        for (int i = 0; i < paths->count(); ++i)
            QCOMPARE(paths->item(i)->checkState(), Qt::Checked);
        // The save reads the check marks. Had the list still shown the first button's state, path
        // 3 would end up in the second button as an exclusion.
        editor->ui->btSaveProps->click();
        QVERIFY(second->alarmPathsExclusions().isEmpty());
    }

    // Opening the editor and clicking alarm keys, again and again, leaves no query open: the
    // connection's transactions (counted by another attachment) and the wrapper's live count
    // stay as they were before each step; a query a step does leave open is counted and logged.
    void alarmKeysReleaseTheirQueries()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        const QString file = m_dir.filePath(QStringLiteral("te-%1.fdb").arg(++m_copy));
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QStringList log;
        connect(&db, &ZURVDatabase::LogMsg, this, [&log](const QString& line) { log << line; });
        QString e;
        const TerminalEditorFixture::Position pos = TerminalEditorFixture::create(db, &e);
        QVERIFY2(pos.hostId > 0, qPrintable(e));
        // One path per scheme, so a click on either key has to run a query that returns a row, and
        // the row tells which scheme was read.
        for (const QString& sql : {QStringLiteral("insert into tb_alarms (alarm_id, alarm_name) values (9, 'Fire')"),
                                   QStringLiteral("insert into tb_alarms (alarm_id, alarm_name) values (11, 'Flood')"),
                                   QStringLiteral("insert into tb_alarm_paths (alarm_id, path_id, host_id, custom_name) values (9, 1, 0, 'Chief')"),
                                   QStringLiteral("insert into tb_alarm_paths (alarm_id, path_id, host_id, custom_name) values (11, 1, 0, 'Dam')")})
            QVERIFY2(db.dbExecute(sql), qPrintable(sql));
        int attachment = -1;
        // Asks the server for the number of this connection, by which the second connection finds
        // its transactions. The query is destroyed with the if statement, so it is gone before
        // anything is counted.
        if (std::unique_ptr<QSqlQuery> q{db.dbQuery(QStringLiteral("select current_connection from rdb$database"))}; q && q->next())
            attachment = q->value(0).toInt();
        QVERIFY(attachment > 0);

        // A connection of its own, because counting through the connection under test would itself
        // add a query and a transaction to the figures.
        QSqlDatabase monitor = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("te-monitor"));
        monitor.setDatabaseName(file);
        monitor.setUserName(QStringLiteral("SYSDBA"));
        const auto cleanup = qScopeGuard([&] {
            // The variable has to let go of the connection before it is removed by name. While a
            // handle to it exists, Qt regards the connection as in use.
            monitor = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("te-monitor"));
        });
        QVERIFY2(monitor.open(), qPrintable(monitor.lastError().text()));
        // Counts the open transactions of the connection under test. The query is finished after
        // each reading, so the next call starts a new one and sees current figures. A failure
        // gives -1, which the check of the first reading catches.
        const auto transactions = [&] {
            QSqlQuery q(monitor);
            q.prepare(QStringLiteral("select count(*) from mon$transactions where mon$attachment_id = ?"));
            q.addBindValue(attachment);
            const int n = q.exec() && q.next() ? q.value(0).toInt() : -1;
            q.finish();
            return n;
        };
        // Work that is still queued from the preparation is carried out first, so it does not fall
        // into the first measured step.
        QCoreApplication::processEvents();
        const int openBefore = transactions();
        const int liveBefore = db.liveQueryCount();
        QVERIFY(openBefore >= 0 && liveBefore >= 0);

        // Opening: the alarm schemes and the outer gateways are read.
        auto editor = makeEditor(&db, pos.hostId);
        editor->resize(1356, 1032);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        // Shows that the schemes were read, so the equal counts below are not equal merely because
        // nothing was asked.
        QCOMPARE(editor->ui->cbAlarm->count(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(transactions(), openBefore);
        QCOMPARE(db.liveQueryCount(), liveBefore);

        ZURVTabWidget* panel = editor->roleStack()->findChild<ZURVTabWidget*>();
        QList<ZURVButton*> keys;
        for (int alarmId : {9, 11}) {
            QVERIFY(QMetaObject::invokeMethod(panel, "on_newAlarmButtonButtonClicked"));
            for (ZURVButton* b : panel->findChildren<ZURVButton*>())
                if (b->isAlarmButton() && !keys.contains(b))
                    keys << b;
            QVERIFY(!keys.isEmpty());
            // The inner loop appends the one button that was not in the list yet, so the last
            // entry is the new one and gets this scheme.
            keys.last()->setAlarmId(alarmId);
            // The keys stand side by side, the first at x = 10 and the second at 160, so a click
            // meant for one does not hit the other.
            keys.last()->move(10 + 150 * (keys.size() - 1), 200);
        }
        QCOMPARE(keys.size(), 2);
        editor->clearSelection();
        editor->ui->toolBoxPropEdit->setCurrentIndex(1);
        const QStringList pathOf{QStringLiteral("Chief"), QStringLiteral("Dam")};
        // The two keys take turns, three times each, so every click changes the selection and
        // loads the other scheme's path. The path's name shows that the right one was read, and
        // both counts must be back at their first values after each click.
        for (int step = 0; step < 6; ++step) {
            ZURVButton* key = keys.at(step % 2);
            QTest::mouseClick(key, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            QListWidget* paths = editor->ui->listAlarmPathsExclusions;
            QVERIFY(editor->ui->pAlarm->isVisible());
            QCOMPARE(paths->count(), 1);
            QCOMPARE(paths->item(0)->text(), pathOf.at(step % 2));
            QCoreApplication::processEvents();
            QCOMPARE(transactions(), openBefore);
            QCOMPARE(db.liveQueryCount(), liveBefore);
        }
        QVERIFY2(log.filter(QStringLiteral("still open")).isEmpty(), qPrintable(log.filter(QStringLiteral("still open")).join('\n')));
        CguiTest::writeScreenshot(editor.get(), QStringLiteral("terminal-editor-alarm-key.png"));

        // A query left open by a step: counted, and said once the step is over.
        QSqlQuery* left = db.dbQuery(QStringLiteral("select alarm_id from tb_alarms"));
        QVERIFY(left && left->next());
        QCOMPARE(db.liveQueryCount(), liveBefore + 1);
        QCOMPARE(transactions(), openBefore + 1);
        // On a busy host the editor's own deferred work may hand out queries in the same step, one
        // of them first: they are counted among the step's, and none of them stays open.
        const QRegularExpression leftOpen(QStringLiteral(
            "^Database: 1 of the (\\d+) queries of the last step still open \\((\\d+) in all\\), the first: (.*)$"));
        // The message is written after the step, when control is back in the event loop. It is
        // waited for, with the log as the failure text.
        QTRY_VERIFY2_WITH_TIMEOUT(!log.filter(leftOpen).isEmpty(), qPrintable(log.filter(QStringLiteral("Database:")).join('\n')),
                                  TestSupport::EventWaitMs);
        // The three captured parts are the queries of the step, the open ones in all, and the text
        // of the first. The second is the starting count plus the one left open.
        const QRegularExpressionMatch said = leftOpen.match(log.filter(leftOpen).last());
        QCOMPARE(said.captured(2).toInt(), liveBefore + 1);
        // With more than one query in the step the first need not be the one left open here, so
        // its text is compared only when the step had a single query.
        if (said.captured(1).toInt() == 1)
            QCOMPARE(said.captured(3), QStringLiteral("select alarm_id from tb_alarms"));
        // Deleting the query is what releases it.
        delete left;
        QCOMPARE(db.liveQueryCount(), liveBefore);
    }

    // Check box rules: a user's change follows the rules and saves; a program's change only enables.
    void checkBoxRules()
    {
        auto e = makeEditor();
        buildFixtureForm(*e);
        e->resize(1356, 1032);
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        QWidget* page = e->roleStack()->findChild<ZURVTabWidget*>()->widget(0);
        ZURVButton* call = page->findChild<ZURVButton*>();
        emit call->selected();
        e->ui->toolBoxPropEdit->setCurrentIndex(1);
        // Set beforehand, so that the next click has something to clear. A change by program
        // leaves the button itself unchanged.
        e->ui->cbConfCircular->setChecked(true);
        QVERIFY(!call->simplex());
        userClick(e->ui->cbSimplex);
        // Simplex brings two options with it and locks them in the checked state, and it excludes
        // the circular conference, which is cleared and locked.
        QVERIFY(e->ui->cbNoFixation->isChecked() && !e->ui->cbNoFixation->isEnabled());
        QVERIFY(e->ui->cbAutoAnswer->isChecked() && !e->ui->cbAutoAnswer->isEnabled());
        QVERIFY(!e->ui->cbConfCircular->isChecked() && !e->ui->cbConfCircular->isEnabled());
        QVERIFY(call->simplex()); // saved at once
        QCOMPARE(call->buttonKind(), ZURVButton::NoFixationKind);
        // The same change by program: enabling rules only, no save.
        e->clearSelection();
        emit call->selected();
        // Without the focus the next change counts as the program's. The dependent boxes are
        // enabled again, but the button keeps simplex, since nothing is saved.
        e->ui->cbSimplex->clearFocus();
        e->ui->cbSimplex->setChecked(false);
        QVERIFY(e->ui->cbAutoAnswer->isEnabled());
        QVERIFY(call->simplex());

        // While a page is being filled the slot does nothing, not even on a direct call.
        e->propertyPanelFilling = true;
        // While this flag is up the rules are not applied: automatic answer stays free although
        // simplex is now checked. Filling a page changes many boxes one after another, and the
        // rules would act on a half-filled page.
        e->ui->cbSimplex->setChecked(true);
        e->on_PropCheckboxStateChanged(-1);
        QVERIFY(e->ui->cbAutoAnswer->isEnabled());
        e->propertyPanelFilling = false;
        // The same call with the flag down applies the rules to the boxes as they stand.
        e->on_PropCheckboxStateChanged(-1);
        QVERIFY(!e->ui->cbAutoAnswer->isEnabled() && e->ui->cbAutoAnswer->isChecked());
        QVERIFY(call->simplex());
        e->ui->cbSimplex->setChecked(false);

        auto* radio = page->findChild<ZURVRadioStation*>();
        emit radio->selected();
        e->ui->toolBoxPropEdit->setCurrentIndex(2);
        // The BSS type clears the page's other options but keeps its own.
        e->ui->cbRadioRxPrio->setChecked(true);
        // An option that belongs to the BSS type. The click below must clear the receive priority
        // but leave this one, and it also frees the preferred transmitter option, which was locked
        // until then.
        e->ui->cbRadioBssHoldToActivate->setChecked(true);
        QVERIFY(!e->ui->cbRadioBssAllowPreferredTxSelection->isEnabled());
        userClick(e->ui->cbRadioBSSSwitch);
        QVERIFY(e->ui->cbRadioBSSSwitch->isChecked());
        QVERIFY(!e->ui->cbRadioRxPrio->isChecked());
        QVERIFY(e->ui->cbRadioBssHoldToActivate->isChecked() && !e->ui->cbRadioBssHoldToActivate->isHidden());
        QVERIFY(!e->ui->cbRadioCarrierSpacing->isHidden());
        QVERIFY(e->ui->cbRadioBssAllowPreferredTxSelection->isEnabled());
        e->ui->cbRadioBssAllowPreferredTxSelection->setChecked(true);
        e->ui->cbRadioRxPrio->setChecked(true);
        // The power switch type clears the options of the normal station and of the BSS type. The
        // preferred transmitter option is both cleared and locked again, and the frequency rows
        // disappear while the channel rows stay.
        userClick(e->ui->cbRadioPowerSwitch);
        QVERIFY(e->ui->cbRadioPowerSwitch->isChecked());
        QVERIFY(!e->ui->cbRadioRxPrio->isChecked() && !e->ui->cbRadioBssHoldToActivate->isChecked());
        QVERIFY(!e->ui->cbRadioBssAllowPreferredTxSelection->isChecked()
                && !e->ui->cbRadioBssAllowPreferredTxSelection->isEnabled());
        QVERIFY(!e->ui->widgetRadioChannels->isHidden());
        QVERIFY(e->ui->pRadioFreq->isHidden() && e->ui->lRadioParamsExTitle->isHidden());
        QVERIFY(e->ui->cbRadioBssHoldToActivate->isHidden() && e->ui->cbRadioCarrierSpacing->isHidden());
        QVERIFY(radio->powerSwitch());
        // Back to the standard type: the rows come back.
        userClick(e->ui->cbRadioTypeNormal);
        QVERIFY(!e->ui->pRadioFreq->isHidden() && !e->ui->lRadioParamsExTitle->isHidden());
        QVERIFY(!radio->powerSwitch());

        auto* ed = page->findChild<ZURVRadioStationEd137*>();
        emit ed->selected();
        e->ui->toolBoxPropEdit->setCurrentIndex(4);
        // In TETRA mode the further address rows are hidden and the first receive address stays.
        // The mode is saved into the station with the click, and a second click brings the rows
        // back.
        userClick(e->ui->cbRadioTetraModeEd137);
        QVERIFY(e->ui->edRadioEd137_RxAddr2->isHidden() && e->ui->edRadioEd137_TxAddr4->isHidden());
        QVERIFY(!e->ui->edRadioEd137_RxAddr1->isHidden());
        QVERIFY(ed->tetraMode());
        userClick(e->ui->cbRadioTetraModeEd137);
        QVERIFY(!e->ui->edRadioEd137_RxAddr2->isHidden() && !e->ui->edRadioEd137_TxAddr4->isHidden());
        QVERIFY(!ed->tetraMode());

        // The two alarm modes exclude each other; with neither the scheme goes back to none.
        QVERIFY(QMetaObject::invokeMethod(e->roleStack()->findChild<ZURVTabWidget*>(), "on_newAlarmButtonButtonClicked"));
        ZURVButton* alarm = nullptr;
        for (ZURVButton* b : e->roleStack()->findChildren<ZURVButton*>())
            if (b->isAlarmButton())
                alarm = b;
        QVERIFY(alarm);
        emit alarm->selected();
        e->ui->toolBoxPropEdit->setCurrentIndex(1);
        QVERIFY(e->ui->pAlarm->isVisible());
        QComboBox* schemes = e->ui->cbAlarm;
        // Without a database there may be no scheme to choose, so one is added.
        if (schemes->count() < 2)
            schemes->addItem(QStringLiteral("Пожар"), 9);
        schemes->setCurrentIndex(1);
        // The list of excluded paths is of use in this mode only: it is enabled here and locked
        // again as soon as the other mode is chosen.
        userClick(e->ui->cbAlarmMode3);
        QVERIFY(e->ui->cbAlarmMode3->isChecked() && e->ui->listAlarmPathsExclusions->isEnabled());
        QVERIFY(e->ui->lAlarmPathsExclusions->isEnabled());
        userClick(e->ui->cbAlarmMode1);
        QVERIFY(e->ui->cbAlarmMode1->isChecked() && !e->ui->cbAlarmMode3->isChecked());
        QVERIFY(!e->ui->listAlarmPathsExclusions->isEnabled() && !e->ui->lAlarmPathsExclusions->isEnabled());
        // Changing from one mode to the other keeps the chosen scheme. It is dropped further down,
        // when the last mode is switched off.
        QCOMPARE(schemes->currentIndex(), 1);
        userClick(e->ui->cbAlarmMode1);
        QVERIFY(!e->ui->cbAlarmMode1->isChecked());
        QCOMPARE(schemes->currentIndex(), 0);
        QVERIFY(!e->ui->listAlarmPathsExclusions->isEnabled());
    }

    // Invalid and hardware-fault marks of the form's widgets.
    void validationMarks()
    {
        // Switched off before the editor is created and on again at the end, like the other
        // feature settings.
        featureSettings.insert(QStringLiteral("ShowResources"), false);
        auto e = makeEditor();
        buildFixtureForm(*e);
        QWidget* page = e->roleStack()->findChild<ZURVTabWidget*>()->widget(0);
        const QList<ZURVButton*> calls = page->findChildren<ZURVButton*>();
        auto* radio = page->findChild<ZURVRadioStation*>();
        auto* ggs = page->findChild<ZURVRadioStationGgs*>();
        auto* ed = page->findChild<ZURVRadioStationEd137*>();
        // The position's own address, against which the called addresses are compared below.
        e->ui->edIPAddress->setText(QStringLiteral("10.1.1.21"));
        ZURVButton* call = calls.at(0);
        // A channel alone is not enough: without anyone to call the button is invalid. A circular
        // list makes up for the missing number, as the next check shows.
        call->setChannelID(12);
        e->markInvalidHardware({});
        QVERIFY(call->invalid());
        call->setCircularList({QStringLiteral("{call-2}")});
        e->markInvalidHardware({});
        QVERIFY(!call->invalid());
        call->setCircularList({});
        // A call to the position's own address is refused when it names no port. With another
        // port, as set below, the same host is accepted, because the call then goes to a different
        // endpoint.
        call->setCalled(QStringLiteral("sip:200@10.1.1.21"));
        e->markInvalidHardware({});
        QVERIFY(call->invalid());
        call->setCalled(QStringLiteral("sip:200@10.1.1.21:5070"));
        e->markInvalidHardware({});
        QVERIFY(!call->invalid());
        // The station has no channel at this point. One receive channel makes it valid below.
        QVERIFY(radio->invalid());
        radio->rxChannels = {5, 0, 0, 0};
        ggs->setChannelID(7);
        ggs->setCalled(QStringLiteral("sip:300@10.2.2.2"));
        ed->setChannelID(9);
        // An address in the third place is enough; the empty ones before it do not matter.
        ed->setTxAddrList({QString(), QString(), QStringLiteral("10.5.5.5")});
        calls.at(1)->setChannelID(7);
        // The list holds the channels with faulty hardware. 5 marks the first station and 7 the
        // second one and the second button; the widgets on 12 and 9 stay free. Being invalid and
        // having a hardware fault are separate marks.
        e->markInvalidHardware({5, 7});
        QVERIFY(!radio->invalid() && !ggs->invalid() && !ed->invalid());
        QVERIFY(radio->invalidHw() && ggs->invalidHw() && calls.at(1)->invalidHw());
        QVERIFY(!call->invalidHw() && !ed->invalidHw());
        // Each call works the marks out anew, so an empty list takes all the hardware marks off.
        e->markInvalidHardware({});
        QVERIFY(!radio->invalidHw() && !ggs->invalidHw() && !calls.at(1)->invalidHw());
        featureSettings.insert(QStringLiteral("ShowResources"), true);
    }

    void alarmColours()
    {
        auto e = makeEditor();
        QVERIFY(e->loadConfiguration(-1));
        QComboBox* alarms = e->ui->cbAlarm;
        alarms->clear();
        alarms->addItem(QStringLiteral("none"), 0);
        alarms->addItem(QStringLiteral("green"), 5);
        // Background and text colour of the scheme, separated by a colon and stored under the role
        // after the id. The entry with id 6 gets none.
        alarms->setItemData(1, QStringLiteral("#00ff00:#000000"), Qt::UserRole + 1);
        alarms->addItem(QStringLiteral("plain"), 6);
        ZURVTabWidget* panel = e->roleStack()->findChild<ZURVTabWidget*>();
        ZURVButton* call = panel->currentWidget()->findChild<ZURVButton*>();
        // New call buttons take the default devices, alarm buttons never.
        e->defaultSpeakerId = 3;
        e->defaultMicrophoneId = 4;
        ZURVButton* fresh = added<ZURVButton>(panel, &ZURVTabWidget::on_newButtonButtonClicked);
        QCOMPARE(fresh->vexaListener(), 3);
        QCOMPARE(fresh->vexaTalker(), 4);
        // The defaults are still set here, so the listener of -1 below shows that they are not
        // used for alarm buttons.
        QVERIFY(QMetaObject::invokeMethod(panel, "on_newAlarmButtonButtonClicked"));
        ZURVButton* alarm = nullptr;
        for (ZURVButton* b : panel->currentWidget()->findChildren<ZURVButton*>())
            if (b->isAlarmButton())
                alarm = b;
        QVERIFY(alarm);
        QCOMPARE(alarm->vexaListener(), -1);
        // The colours depend on the mode as well as on the scheme, so a mode is set before the
        // schemes are tried.
        alarm->setAlarmMode(ZURVButton::AlarmModeTdo);
        struct Case { int id; QString sheet; };
        // Scheme 5 gives its own green with black text, scheme 6 has no colours and falls back to
        // red with white text, and 0 means no scheme and so no style sheet.
        const Case cases[] = {
            {5, buttonGradientStyleSheet(QColor("#00ff00").lighter(160), QColor("#00ff00"), Qt::black)},
            {6, buttonGradientStyleSheet(QColor("#ff0000").lighter(160), QColor("#ff0000"), Qt::white)},
            {0, QString()}};
        for (const Case& c : cases) {
            alarm->setAlarmId(c.id);
            e->refreshButtonStyles();
            QCOMPARE(alarm->styleSheet(), c.sheet);
        }
        alarm->setAlarmId(5);
        // A button with a scheme but without a mode has the normal look again.
        alarm->setAlarmMode(ZURVButton::AlarmModeNone);
        e->refreshButtonStyles();
        QCOMPARE(alarm->styleSheet(), QString());
        QCOMPARE(call->styleSheet(), QString());
    }

    // Version -1: one role "Роль 1", one panel at 4,4 300 x 350 with one call button.
    void emptyVersion()
    {
        auto e = makeEditor();
        QVERIFY(e->loadConfiguration(-1));
        QStackedWidget* s = stack(*e);
        QVERIFY(s);
        QCOMPARE(s->count(), 1);
        QCOMPARE(e->roleNames(), QStringList{"Роль 1"});
        // The page of a role has no object name. Its name lives in the role list, which is
        // exported as one text.
        QVERIFY(s->widget(0)->objectName().isEmpty());
        const QList<ZURVTabWidget*> panels = e->ui->guiContainer->findChildren<ZURVTabWidget*>();
        QCOMPARE(panels.size(), 1);
        QCOMPARE(panels.first()->geometry(), QRect(4, 4, 300, 350));
        QCOMPARE(panels.first()->count(), 1);
        QCOMPARE(panels.first()->findChildren<ZURVButton*>().size(), 1);
        // A new button gets an id of its own at once, since the lists of other widgets refer to
        // buttons by id.
        QVERIFY(!panels.first()->findChild<ZURVButton*>()->buttonID().isEmpty());
        QCOMPARE(e->ui->guiContainer->size(), QSize(937, 691));
        QVERIFY(!e->ui->btEditorLoadUiVersionLeft->isEnabled());
        QCOMPARE(e->ui->widgetRoles->findChildren<QToolButton*>().size(), 1);
    }

    // Roles: numbering by page count, clone names, refused names, moves, delete.
    void roles()
    {
        auto e = makeEditor();
        QVERIFY(e->loadConfiguration(-1));
        e->on_btRoleAdd_clicked();
        e->on_btRoleAdd_clicked();
        QCOMPARE(e->roleNames(), (QStringList{"Роль 1", "Роль 2", "Роль 3"}));
        // An added role is also shown.
        QCOMPARE(stack(*e)->currentIndex(), 2);

        // Delete the second, add one: the new one is named by the page count.
        QAction entry;
        // The slot reads which role is meant from the action that triggered it, so it has to be
        // reached through a signal of such an action and cannot just be called.
        entry.setProperty("roleindex", 1);
        // Installed before the action is triggered, because the trigger returns only after the
        // question has been answered.
        CguiDbTest::onModal(e.get(), [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
        connect(&entry, &QAction::triggered, e.get(), &TerminalEditor::roleButton_menuDeleteTriggered);
        entry.trigger();
        QCOMPARE(e->roleNames(), (QStringList{"Роль 1", "Роль 3"}));
        e->on_btRoleAdd_clicked();
        // After the deletion two pages are left, so the new one is number 3 although that name
        // exists. Names can occur twice, and a role is identified by its index.
        QCOMPARE(e->roleNames(), (QStringList{"Роль 1", "Роль 3", "Роль 3"}));

        // Clone of the set button appends "*" and copies the panels.
        e->roleButtonClicked(0);
        e->updateRoleSelector();
        e->on_btRoleClone_clicked();
        QCOMPARE(e->roleNames().last(), QStringLiteral("Роль 1*"));
        QCOMPARE(stack(*e)->currentWidget()->findChildren<ZURVTabWidget*>().size(), 1);
        QCOMPARE(stack(*e)->currentWidget()->findChildren<ZURVButton*>().size(), 1);
        // The clone has become the shown role, so this clones the clone and the name gets a second
        // star.
        e->on_btRoleClone_clicked();
        QCOMPARE(e->roleNames().last(), QStringLiteral("Роль 1**"));

        // Names that the stored list cannot keep are refused; the list stays.
        const QStringList before = e->roleNames();
        // The names are exported as one text separated by "|", so a name with this character would
        // be read back as two roles.
        for (const QString& bad : {QStringLiteral("A|B"), QStringLiteral("A,B"), QStringLiteral("A\nB"), QStringLiteral("  ")})
            QVERIFY2(!e->renameRole(0, bad), qPrintable(bad));
        QCOMPARE(e->roleNames(), before);
        QVERIFY(e->renameRole(0, QStringLiteral("Запад")));
        QCOMPARE(e->roleNames().first(), QStringLiteral("Запад"));

        // Through the dialog: "|" is refused with what is wrong, a blank name as empty, then the
        // dialog is cancelled.
        QAction rename;
        rename.setProperty("roleindex", 0);
        rename.setProperty("rolename", QStringLiteral("Запад"));
        connect(&rename, &QAction::triggered, e.get(), &TerminalEditor::roleButton_menuRenameTriggered);
        QStringList warnings;
        int step = 0;
        // Each dialog runs its own event loop inside the trigger call, so a timer plays the user.
        // Even steps belong to the input dialog and odd ones to the warning: 0 types the bar, 1
        // confirms the warning, 2 types blanks, 3 confirms again and 4 cancels.
        QTimer driver;
        connect(&driver, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* input = qobject_cast<QInputDialog*>(w)) {
                if (step == 0 || step == 2) {
                    // Typed over the old name, then OK pressed, as the user does.
                    auto* edit = input->findChild<QLineEdit*>();
                    edit->selectAll();
                    QTest::keyClicks(edit, step == 0 ? QStringLiteral("North|South") : QStringLiteral("  "));
                    // Counted up before Return is pressed. The key can open the warning while the
                    // key call is still running, and the timer must then find the next step and
                    // not type again.
                    ++step;
                    QTest::keyClick(edit, Qt::Key_Return);
                } else if (step == 4) {
                    ++step;
                    input->reject();
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                warnings << box->text();
                ++step;
                box->accept();
            }
        });
        driver.start(5);
        rename.trigger();
        driver.stop();
        QCOMPARE(warnings, (QStringList{"Название роли не может содержать символы \"|\", \",\" и перевод строки.",
                                        "Название не может быть пустым!"}));
        QCOMPARE(e->roleNames().first(), QStringLiteral("Запад"));

        // Moving the first role up changes nothing; down exchanges names and pages.
        e->roleButtonClicked(0);
        QWidget* first = stack(*e)->widget(0);
        // The argument true means up. The first role has nowhere to go, so its page stays where it
        // is.
        e->roleMoveUpDn(true);
        QCOMPARE(stack(*e)->widget(0), first);
        e->roleMoveUpDn(false);
        // The page is compared by its pointer: the same widget has moved, with its panels, and was
        // not built again.
        QCOMPARE(stack(*e)->widget(1), first);
        QCOMPARE(e->roleNames().at(1), QStringLiteral("Запад"));
        QVERIFY(e->ui->btRoleMoveUp->isEnabled());

        // The roles menu lists the pages when it opens, the shown one checked; an entry shows its role.
        QMenu* rolesMenu = e->ui->btEditorRoles->menu();
        QVERIFY(rolesMenu);
        for (int round = 0; round < 2; ++round) {
            // The entries are made when the menu is about to open, so the signal is sent without
            // opening it. The second round would find doubled entries if the old ones were not
            // removed.
            emit rolesMenu->aboutToShow();
            QStringList texts;
            for (QAction* a : rolesMenu->actions())
                texts << a->text();
            QCOMPARE(texts, e->roleNames());
            const int shown = stack(*e)->currentIndex();
            QVERIFY(rolesMenu->actions().at(shown)->isChecked());
            const int other = shown == 0 ? 1 : 0;
            rolesMenu->actions().at(other)->trigger();
            QCOMPARE(stack(*e)->currentIndex(), other);
            QVERIFY(e->roleButtons->button(other)->isChecked());
        }
    }

    // Grid alignment moves to the nearest cell; a taken cell keeps the widget where it is.
    void gridAlign()
    {
        auto e = makeEditor();
        QVERIFY(e->loadConfiguration(-1));
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        ZURVTabWidget* panel = e->roleStack()->findChild<ZURVTabWidget*>();
        // Large enough for both buttons at their targets.
        panel->resize(600, 400);
        QWidget* page = panel->widget(0);
        ZURVButton* a = page->findChild<ZURVButton*>();
        // 44 and 29 are the last values that still belong to the first column and row, so the
        // button goes to 4,4. One pixel further in both directions, as set below, it goes to
        // 92,62.
        a->setGeometry(44, 29, 80, 50);
        ZURVButton* b = added<ZURVButton>(panel, &ZURVTabWidget::on_newButtonButtonClicked);
        b->setGeometry(200, 150, 80, 50);
        e->on_acEditorButtonsAlign_triggered();
        QCOMPARE(a->pos(), QPoint(4, 4));
        // Across: 200 is nearest to 2 x 88 = 176, plus 4 gives 180. Down: 150 is nearest to 3 x 58
        // = 174, plus 4 gives 178.
        QCOMPARE(b->pos(), QPoint(180, 178));
        a->move(45, 30);
        e->on_acEditorButtonsAlign_triggered();
        QCOMPARE(a->pos(), QPoint(92, 62));
        // A cell covered by another panel widget stays taken.
        b->setGeometry(180, 120, 80, 50);
        // The nearest cell for 170,110 is 180,120, which is exactly where the other button stands.
        // The button is not sent to the next free cell; it stays.
        a->move(170, 110);
        e->on_acEditorButtonsAlign_triggered();
        QCOMPARE(a->pos(), QPoint(170, 110));
        e->hide();
    }

    // Size presets and the default font of the selected widget.
    void sizePresetAndFont()
    {
        auto e = makeEditor();
        QVERIFY(e->loadConfiguration(-1));
        ZURVTabWidget* panel = e->roleStack()->findChild<ZURVTabWidget*>();
        auto* radio = added<ZURVRadioStation>(panel, &ZURVTabWidget::on_newRadioButtonClicked);
        // A widget added by the user is selected at once, which the preset and the font below rely
        // on.
        QVERIFY2(e->selectedWidget() == radio, e->selectedWidget() ? e->selectedWidget()->metaObject()->className() : "none");
        QVERIFY(e->ui->toolBoxPropEdit->isItemEnabled(2));
        e->ui->toolBoxPropEdit->setCurrentIndex(2);
        QAction* preset = nullptr;
        // The preset is found by its text. The first number is the width and the second the
        // height.
        for (QAction* a : e->sizeMenu->actions())
            if (a->text() == QLatin1String("150 x 80"))
                preset = a;
        QVERIFY(preset);
        preset->trigger();
        QCOMPARE(radio->size(), QSize(150, 80));
        // Ctrl+Shift+arrows resize by one pixel, with Alt they move; Ctrl alone passes on.
        const QRect start = radio->geometry();
        QTest::keyClick(e.get(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        // One pixel wider with the position unchanged. The next step adds Alt and moves the whole
        // rectangle down by one, which keeps the width just gained.
        QCOMPARE(radio->geometry(), start.adjusted(0, 0, 1, 0));
        QTest::keyClick(e.get(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        QCOMPARE(radio->geometry(), start.adjusted(0, 1, 1, 1));
        QTest::keyClick(e.get(), Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(radio->geometry(), start.adjusted(0, 1, 1, 1));
        // The field in the panel follows the keys: 150 from the preset plus 1. A field left at 150
        // would undo the change with the next save.
        QCOMPARE(e->ui->edButtonW_Radio->value(), 151);
        e->on_acSetDefaultFont();
        // The default depends on the class: 16 points for a station and 18 for a call button.
        QCOMPARE(radio->font().pointSize(), 16);
        QVERIFY(radio->font().bold());
        ZURVButton* button = panel->widget(0)->findChild<ZURVButton*>();
        emit button->selected();
        e->on_acSetDefaultFont();
        QCOMPARE(button->font().pointSize(), 18);
    }

    // The export: escaped names and titles, no foreign widgets, stable text, loadable by QUiLoader.
    void exportForm()
    {
        auto e = makeEditor();
        buildFixtureForm(*e);
        ZURVTabWidget* panel = e->roleStack()->findChild<ZURVTabWidget*>();
        // Two widgets on the page that do not belong to the editor's classes, one of them a stack
        // like the one that holds the roles. Neither may appear in the text.
        auto* label = new QLabel(QStringLiteral("not exported"), panel->widget(0));
        label->setObjectName(QStringLiteral("foreignLabel"));
        auto* other = new QStackedWidget(panel->widget(0));
        other->setObjectName(QStringLiteral("otherStack"));
        // Quotes and an ampersand in an object name end up in an XML attribute, where the quotes
        // need escaping as well.
        panel->setObjectName(QStringLiteral("panel \"A&B\""));

        const QByteArray text = e->exportFormText();
        // Two exports in a row give the same bytes. The editor compares texts to find changes, so
        // anything that varies from call to call would mark an untouched form as changed.
        QCOMPARE(e->exportFormText(), text);
        if (qEnvironmentVariableIsSet("ZEDI_DUMP")) qInfo("%s", text.constData());
        const QString s = QString::fromUtf8(text);
        QVERIFY(s.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n")));
        QVERIFY(s.contains(QLatin1String("<string>R&amp;D &lt;1&gt;</string>")));
        QVERIFY(s.contains(QLatin1String("name=\"panel &quot;A&amp;B&quot;\"")));
        QVERIFY(s.contains(QStringLiteral("<string>РЦ &amp; &lt;1&gt;</string>")));
        QVERIFY(s.contains(QLatin1String("<enum>QTabWidget::North</enum>")));
        QVERIFY(!s.contains(QLatin1String("foreignLabel")));
        QVERIFY(!s.contains(QLatin1String("otherStack")));
        QVERIFY(!s.contains(QLatin1String("sizePolicy")));
        QVERIFY(s.contains(QStringLiteral("<property name=\"accessibleDescription\">\n   <string>Роль 1|Роль 2|Роль 3</string>")));
        // The editor's own data is kept in XML comments behind the form, one per section. A form
        // loader passes over them, so the text remains an ordinary form file.
        for (const char* section : {"defvexachannels", "indirectchannels", "general", "toolbar", "toolbar0", "toolbar1",
                                    "confg", "confs"})
            QVERIFY2(s.contains(QStringLiteral("\n<!--\n<%1>").arg(QLatin1String(section))), section);
        // Twelve default devices, none of them set, since there is no database here.
        QCOMPARE(TerminalEditor::readConfigSection(text, "defvexachannels"), QStringLiteral("-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1"));

        QUiLoader loader;
        // This loader is independent of the editor and proves that the text is valid without the
        // editor's own reading.
        loader.addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        QByteArray bytes = text;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        std::unique_ptr<QWidget> loaded(loader.load(&buffer));
        QVERIFY2(loaded, qPrintable(loader.errorString()));
        QCOMPARE(loaded->objectName(), QStringLiteral("rolestack"));
        QVERIFY(panelTitles(loaded.get()).contains(QStringLiteral("R&D <1>")));
        QCOMPARE(loaded->findChildren<ZURVButton*>().size(), 2);
        QCOMPARE(loaded->findChildren<ZURVRadioStationEd137*>().size(), 1);

        // And again through the editor: the same text comes out.
        auto second = makeEditor();
        // Loading gives back an error text, so empty means success.
        QVERIFY(second->loadFormIntoDesigner(text).isEmpty());
        QCOMPARE(second->roleNames(), (QStringList{"Роль 1", "Роль 2", "Роль 3"}));
        QVERIFY(panelTitles(second->ui->guiContainer).contains(QStringLiteral("R&D <1>")));

        // With this variable set the run also writes the form file that the database cases use.
        // Writing replaces the old fixture, so it is meant for a deliberate change of the format.
        if (qEnvironmentVariableIsSet("ZEDI_WRITE_TERMINAL_EDITOR_FIXTURE")) {
            // Saved forms come from a shown editor, whose layouts have placed the pages.
            auto clean = makeEditor();
            buildFixtureForm(*clean);
            clean->show();
            QVERIFY(QTest::qWaitForWindowExposed(clean.get()));
            QFile out(TerminalEditorFixture::formPath());
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(clean->exportFormText());
        }
    }

    // A form the database does not hand out: its error is shown and the rest of the first load
    // still runs, on an empty canvas.
    void storedFormLoadError()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        const QString file = m_dir.filePath(QStringLiteral("te-%1.fdb").arg(++m_copy));
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QString e;
        const TerminalEditorFixture::Position pos = TerminalEditorFixture::create(db, &e);
        QVERIFY2(pos.hostId > 0, qPrintable(e));
        // The procedure is replaced before the editor opens. It keeps its parameters and columns
        // and returns one row that says FAIL, so the call itself works and the editor has to
        // notice the result.
        QVERIFY(db.dbExecute(QStringLiteral(
            "create or alter procedure load_terminal_conf (host_id integer, ui_conf_version integer, conf_type integer) "
            "returns (voice_version integer, system_conf_version integer, terminal_conf_cfg blob sub_type 1, "
            "result varchar(64)) as begin result = 'FAIL'; suspend; end")));

        auto editor = makeEditor(&db, pos.hostId);
        QCOMPARE(editor->ui->lLoadError->text(),
                 QStringLiteral("Ошибка при загрузке конфигурации: dbGetUIConfig. Внутренняя ошибка БД. FAIL"));
        // The version is known although its form could not be read.
        QCOMPARE(editor->configVersions.value(1), pos.version);
        QVERIFY(stack(*editor));
        // One canvas is in place, so the steps after the load have something to work on.
        QCOMPARE(editor->ui->layUI->count(), 1);
        // Later steps: the version's title, the radio station boxes with their empty first entry.
        QCOMPARE(editor->ui->lUiConfigName->text(), QStringLiteral("Fixture "));
        QCOMPARE(editor->ui->cbChannel_Radio_Rx1->count(), 1);
        QCOMPARE(editor->ui->cbChannel_Radio_Rx1->itemData(0).toUInt(), 0u);
    }

    // A stored form loads and exports byte for byte; closing delivers database changes once.
    void storedForm()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        const QByteArray fixture = TerminalEditorFixture::formText();
        QVERIFY(!fixture.isEmpty());
        const QString file = m_dir.filePath(QStringLiteral("te-%1.fdb").arg(++m_copy));
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QString e;
        const TerminalEditorFixture::Position pos = TerminalEditorFixture::create(db, &e);
        QVERIFY2(pos.hostId > 0, qPrintable(e));
        // A second position without a stored form, needed at the end of the test, where delivering
        // a new version has to fail.
        const TerminalEditorFixture::Position bare =
            TerminalEditorFixture::create(db, &e, QStringLiteral("10.1.1.22"), QByteArray());
        QVERIFY2(bare.hostId > 0, qPrintable(e));
        // The "indirectchannels" section follows the position's SIP endpoints: none here, as in the
        // fixture form (the chooser then holds only its placeholder, -1).
        for (const QString& id : CguiDbTest::column(db, QStringLiteral("select channel_id from get_sip_endpoints(?)"),
                                                    {pos.hostId}))
            QVERIFY(db.dbExecute(QStringLiteral("execute procedure del_sip_endpoint(?)"), QVariantList{id.toInt()}));

        auto editor = makeEditor(&db, pos.hostId);
        QVERIFY2(editor->ui->lLoadError->text().isEmpty(), qPrintable(editor->ui->lLoadError->text()));
        editor->resize(1356, 1032);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        CguiTest::writeScreenshot(editor.get(), QStringLiteral("terminaleditor-stored-form.png"));
        QCOMPARE(editor->configVersions.value(1), pos.version);
        QCOMPARE(editor->roleNames(), (QStringList{"Роль 1", "Роль 2", "Роль 3"}));
        const QByteArray exported = editor->exportFormText();
        // Replaces the fixture by the text just exported and then skips, so that a run that writes
        // the file does not also report a comparison as passed.
        if (qEnvironmentVariableIsSet("ZEDI_WRITE_TERMINAL_EDITOR_FIXTURE")) {
            // The sections read back from the database (devices, host id) are part of the stored form.
            QFile out(TerminalEditorFixture::formPath());
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(exported);
            QSKIP("fixture written");
        }
        // Compared as text first, because a failure then shows readable strings. The second
        // comparison is of the bytes themselves.
        QCOMPARE(QString::fromUtf8(exported), QString::fromUtf8(fixture));
        QCOMPARE(exported, fixture);
        QCOMPARE(editor->exportFormText(), exported);
        // A single version has no neighbours in the history.
        QVERIFY(!editor->ui->btEditorLoadUiVersionLeft->isEnabled());
        QVERIFY(!editor->ui->btEditorLoadUiVersionRight->isEnabled());
        // The same version built apart, as the role import does.
        std::unique_ptr<QWidget> detached(editor->loadDetachedForm(pos.version));
        QVERIFY(detached);
        QCOMPARE(detached->objectName(), QStringLiteral("rolestack"));
        QCOMPARE(detached->accessibleDescription(), QStringLiteral("Роль 1|Роль 2|Роль 3"));
        QCOMPARE(detached->findChildren<ZURVButton*>().size(), 2);
        detached.reset();
        QCOMPARE(editor->loadDetachedForm(-1), nullptr);

        // Import of one role from the delivered version: the chosen role arrives with its panels,
        // the shown role stays.
        QStringList offered;
        QTimer importer;
        // The import opens two dialogs in turn, first the choice of a version and then of its
        // roles, both inside one call. The timer looks which of them is active and answers it.
        connect(&importer, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* chooser = qobject_cast<UIConfSelectorDialog*>(w)) {
                auto* tree = chooser->findChild<QTreeWidget*>();
                // The version is found by its number, which is the data of the entry, and not by
                // the text or the position in the list.
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == pos.version)
                        tree->setCurrentItem(tree->topLevelItem(i));
                chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            } else if (auto* list = qobject_cast<SimpleCheckListSelectDialog*>(w)) {
                auto* items = list->findChild<QListWidget*>();
                for (int i = 0; i < items->count(); ++i) {
                    offered << items->item(i)->text();
                    if (items->item(i)->text() == QStringLiteral("Роль 1"))
                        items->item(i)->setCheckState(Qt::Checked);
                }
                list->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            }
        });
        importer.start(5);
        editor->on_btRoleAddEx_clicked();
        importer.stop();
        QCOMPARE(offered, (QStringList{"Роль 1", "Роль 2", "Роль 3"}));
        // The imported role keeps its name although there is one like it already, and it is put at
        // the end.
        QCOMPARE(editor->roleNames(), (QStringList{"Роль 1", "Роль 2", "Роль 3", "Роль 1"}));
        QCOMPARE(stack(*editor)->currentIndex(), 0);
        QCOMPARE(stack(*editor)->widget(3)->findChildren<ZURVButton*>().size(), 2);
        QVERIFY(panelTitles(stack(*editor)->widget(3)).contains(QStringLiteral("R&D <1>")));
        QVERIFY(editor->exportFormText() != exported);
        // Loading the stored version again discards the imported role, and the text is the stored
        // one to the byte.
        QVERIFY(editor->loadConfiguration(pos.version));
        QCOMPARE(editor->exportFormText(), exported);
        // The position's local devices, sorted into the listener, talker and PTT groups.
        Ui::TerminalEditor* ui = editor->ui;
        QCOMPARE(ui->cbVexaListener->itemText(0), QStringLiteral("< Устройство по умолчанию >"));
        QCOMPARE(ui->cbVexaListenerDefault->itemData(0).toInt(), -1);
        const int speaker3 = ui->cbVexaListener->findText(QStringLiteral("Динамик #3"));
        QVERIFY(speaker3 > 0);
        QCOMPARE(editor->defaultSpeakerId, ui->cbVexaListener->itemData(speaker3).toInt());
        // A headset appears among the listeners and the talkers, a loudspeaker among the listeners
        // only, and a pedal not among the listeners. The handset is offered for PTT in both
        // places.
        QVERIFY(ui->cbVexaListener->findText(QStringLiteral("Гарнитура")) > 0);
        QVERIFY(ui->cbVexaTalker->findText(QStringLiteral("Гарнитура")) > 0);
        QCOMPARE(ui->cbVexaTalker->findText(QStringLiteral("Динамик #1")), -1);
        QCOMPARE(ui->cbVexaListener->findText(QStringLiteral("PEDAL")), -1);
        QVERIFY(ui->cbVexaPtt->findText(QStringLiteral("Трубка")) > 0);
        QVERIFY(!ui->listRadioPtt->findItems(QStringLiteral("Трубка"), Qt::MatchExactly).isEmpty());
        QCOMPARE(ui->listRadioPtt->findItems(QStringLiteral("Динамик #1"), Qt::MatchExactly).size(), 0);
        // The device is found in reverse, from its stored name to its id, and the id then leads to
        // the short name.
        QCOMPARE(editor->vexaChannelsInfo.value(editor->vexaChannelNames.key(QStringLiteral("Громкоговоритель 3 (SPEAKER_#3)"))),
                 QStringLiteral("SPEAKER_#3"));

        // The new version the close delivers is the position's panel version in tb_terminal_loading.
        const QString versions = QStringLiteral("select max(conf_version) from tb_terminal_loading "
                                                "where host_id = %1 and conf_type = 1").arg(pos.hostId);
        // The highest version of this kind for the position. It is read from the database before
        // and after, so the check does not depend on what the editor believes.
        QCOMPARE(CguiDbTest::value(db, versions).toInt(), pos.version);
        editor->setDatabaseChanged(true);
        QStringList closeBoxes;
        // The handler would record and close any message box. The list must stay empty: a
        // successful delivery at closing is silent.
        CguiDbTest::onModal(editor.get(), [&closeBoxes](QWidget* w) {
            closeBoxes << static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        });
        editor->close();
        QCOMPARE(closeBoxes, QStringList());
        QVERIFY(!editor->databaseChanged());
        const int delivered = CguiDbTest::value(db, versions).toInt();
        QVERIFY2(delivered > pos.version, qPrintable(QString::number(delivered)));
        // The mark was cleared by the first close, so the second finds nothing to deliver and the
        // version does not rise again.
        editor->close();
        QCOMPARE(CguiDbTest::value(db, versions).toInt(), delivered);
        QCOMPARE(closeBoxes, QStringList());
        editor.reset();

        // Without a stored version the call fails: its error shows once and the mark stays.
        auto failing = makeEditor(&db, bare.hostId);
        failing->setDatabaseChanged(true);
        QStringList boxes;
        CguiDbTest::onModal(failing.get(), [&boxes](QWidget* w) {
            boxes << static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        });
        failing->close();
        // The error names the call that failed. The mark stays set, because the changes have not
        // reached the terminal.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QLatin1String("dbTriggerUIConfVersion")), qPrintable(boxes.first()));
        QVERIFY(failing->databaseChanged());
        // A second close tries again without a second box.
        failing->close();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(failing->databaseChanged());
    }

    // The demo's panel, saved by the editor and pushed, lays out on the terminal as the installed
    // one does and keeps its title: the export writes no layouts and takes the title from the
    // position's name.
    void demoPanelSurvivesEditorSave()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        // The demo's panel is a template with names between @ signs in place of its values.
        QFile demo(QStringLiteral(ZEDI_DEMO_PANEL));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        const QString file = m_dir.filePath(QStringLiteral("te-%1.fdb").arg(++m_copy));
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        // The demo's rule: the title is the position's name, which the fixture gives as "Пульт".
        QString text = QString::fromUtf8(demo.readAll()).replace(QStringLiteral("@TITLE@"),
                                                                  QString::fromLatin1(QByteArray("Пульт").toBase64()));
        // The title has been put in before this step, as Base64 of its UTF-8 text. All other
        // placeholders become 1. In the other order the title's placeholder would be replaced by 1
        // too.
        const QByteArray installed = text.replace(QRegularExpression(QStringLiteral("@[A-Z_]+@")), QStringLiteral("1")).toUtf8();
        QString e;
        const TerminalEditorFixture::Position pos = TerminalEditorFixture::create(db, &e, QStringLiteral("10.1.1.23"), installed);
        QVERIFY2(pos.hostId > 0, qPrintable(e));
        auto editor = makeEditor(&db, pos.hostId);
        editor->resize(1356, 1032);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        CguiTest::writeScreenshot(editor.get(), QStringLiteral("terminaleditor-demo-panel.png"));
        const QByteArray saved = editor->exportFormText();

        // Each form in the terminal's panel area on the demo's screen (1280 x 1024).
        const auto tabsRect = [](const QByteArray& form) {
            QWidget area;
            area.resize(1194, 948);
            auto* layout = new QVBoxLayout(&area);
            layout->setContentsMargins(0, 0, 0, 0);
            QUiLoader loader;
            loader.addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
            QByteArray bytes = form;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QWidget* root = loader.load(&buffer, &area);
            if (!root)
                return QRect();
            layout->addWidget(root);
            area.show();
            // Makes the layout set the sizes now. Otherwise they would be computed later, when
            // events are handled, and the old geometry would be measured.
            layout->activate();
            auto* tabs = root->findChild<ZURVTabWidget*>(QStringLiteral("tabs"));
            return tabs ? QRect(tabs->mapTo(&area, QPoint()), tabs->size()) : QRect();
        };
        const QRect atStart = tabsRect(installed);
        // A border of 9 pixels on each side: 1194 - 18 = 1176 wide and 948 - 18 = 930 high. The
        // literal also keeps two empty rectangles from passing as equal.
        QCOMPARE(atStart, QRect(9, 9, 1176, 930));
        QCOMPARE(tabsRect(saved), atStart);
        // Saved a second time, from what the first save stored.
        auto again = makeEditor();
        QCOMPARE(again->loadFormIntoDesigner(saved), QString());
        again->show();
        QVERIFY(QTest::qWaitForWindowExposed(again.get()));
        QCOMPARE(tabsRect(again->exportFormText()), atStart);
        // Reads the title out of the general section: its entries are separated by "|", the one
        // with the title starts with "TT=", and the rest after these three characters is Base64 of
        // UTF-8. Without such an entry the result is empty.
        const auto title = [](const QByteArray& form) {
            for (const QString& entry : TerminalEditor::readConfigSection(form, QStringLiteral("general")).split(QLatin1Char('|')))
                if (entry.startsWith(QLatin1String("TT=")))
                    return QString::fromUtf8(QByteArray::fromBase64(entry.mid(3).toLatin1()));
            return QString();
        };
        QCOMPARE(title(installed), QStringLiteral("Пульт"));
        QCOMPARE(title(saved), title(installed));
    }

    // Both trees list the stations of the current role page by title and frequency; the
    // circular tree also the call buttons. Switch stations, alarm buttons and id-less buttons stay out.
    void radioTrees()
    {
        auto e = makeEditor();
        buildFixtureForm(*e);
        auto* panel = e->roleStack()->findChild<ZURVTabWidget*>();
        QWidget* page = panel->widget(0);
        auto* radio = page->findChild<ZURVRadioStation*>();
        auto* ggs = page->findChild<ZURVRadioStationGgs*>();
        auto* ed = page->findChild<ZURVRadioStationEd137*>();
        // Blanks around the title and repeated ones inside it, to see that the trees show it as
        // "Old tower".
        radio->setRadioTitle(QStringLiteral("  Old   tower "));
        ggs->setRadioTitle(QStringLiteral("Ground"));
        ggs->setRadioFrequency(121.5f);
        // Three station kinds that the trees leave out or keep are prepared here: a power switch
        // and a BSS station, which are left out, next to two normal ones.
        ed->setPowerSwitch(true);
        auto* bss = added<ZURVRadioStation>(panel, &ZURVTabWidget::on_newRadioButtonClicked);
        bss->setButtonID(QStringLiteral("{radio-bss}"));
        bss->setBSSSwitch(true);
        auto* noId = added<ZURVButton>(panel, &ZURVTabWidget::on_newButtonButtonClicked);
        // Without an id a button cannot be named in the list of another widget, so it has no place
        // in the trees.
        noId->setButtonID(QString());
        QVERIFY(QMetaObject::invokeMethod(panel, "on_newAlarmButtonButtonClicked"));
        for (ZURVButton* b : page->findChildren<ZURVButton*>())
            if (b->isAlarmButton())
                b->setButtonID(QStringLiteral("{alarm-1}"));
        e->populateCircularTree();
        e->populateRadiosDepTree();

        // Turns a tree into lines of text and id, taking just the entries without children. The
        // headings for the panel pages are thereby left out.
        auto leaves = [](QTreeWidget* tree) {
            QStringList out;
            for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::NoChildren); *it; ++it)
                out << (*it)->text(0) + QLatin1Char('=') + (*it)->data(0, Qt::UserRole).toString();
            return out;
        };
        // The frequency is put in brackets behind the title. The other station has none set and
        // shows the title alone.
        const QString ggsText = QStringLiteral("Ground (%1)").arg(ggs->radioFrequencyStr(true));
        QVERIFY(!ggs->radioFrequencyStr(true).isEmpty());
        QCOMPARE(leaves(e->ui->treeRadiosDep),
                 (QStringList{"Old tower={radio-1}", ggsText + "={ggs-1}"}));
        QCOMPARE(leaves(e->ui->treeCircular), (QStringList{"РЦ & <1>={call-1}", "Подход={call-2}",
                                                           "Old tower={radio-1}", ggsText + "={ggs-1}"}));
        QTreeWidgetItem* pageItem = e->ui->treeCircular->topLevelItem(0);
        QCOMPARE(e->ui->treeCircular->topLevelItemCount(), 1);
        QCOMPARE(pageItem->text(0), QStringLiteral("R&D <1>"));
        // A page heading is enabled but can be neither chosen nor checked. For the leaf, 49 is the
        // sum 1 + 16 + 32: selectable, checkable and enabled.
        QCOMPARE(int(pageItem->flags()), int(Qt::ItemIsEnabled));
        QCOMPARE(int(pageItem->child(0)->flags()), 49);
        QCOMPARE(pageItem->child(0)->checkState(0), Qt::Unchecked);
        // Another role page has its own (empty) trees.
        stack(*e)->setCurrentIndex(1);
        e->populateCircularTree();
        QCOMPARE(e->ui->treeCircular->topLevelItemCount(), 0);
        stack(*e)->setCurrentIndex(0);
        e->populateCircularTree();

        // A check in either tree saves the selected widget at once; a rebuild saves nothing.
        emit radio->selected();
        QTreeWidgetItem* ggsLeaf = e->ui->treeRadiosDep->topLevelItem(0)->child(1);
        // The selected station is in its own tree but hidden, so it cannot be made dependent on
        // itself. The other station therefore has index 1 and not 0.
        QVERIFY(e->ui->treeRadiosDep->topLevelItem(0)->child(0)->isHidden());
        ggsLeaf->setCheckState(0, Qt::Checked);
        QCOMPARE(radio->dependentList(), QStringList{"{ggs-1}"});
        // A rebuild sets the check marks from the station's list. If that counted as a change by
        // the user, the list could be overwritten while the tree is only half filled.
        e->populateRadiosDepTree();
        QCOMPARE(radio->dependentList(), QStringList{"{ggs-1}"});
        QList<ZURVButton*> calls = page->findChildren<ZURVButton*>();
        emit calls.at(0)->selected();
        e->ui->treeCircular->topLevelItem(0)->child(1)->setCheckState(0, Qt::Checked);
        QCOMPARE(calls.at(0)->circularList(), QStringList{"{call-2}"});

        // Three deletions within the timer: one rebuild of each tree, the deleted ones gone.
        QSignalSpy circularResets(e->ui->treeCircular->model(), &QAbstractItemModel::modelReset);
        QSignalSpy radioResets(e->ui->treeRadiosDep->model(), &QAbstractItemModel::modelReset);
        delete calls.at(1);
        delete ggs;
        delete noId;
        // Nothing has been rebuilt directly by the deletions. They only start the timer, which is
        // why the three of them end in one rebuild.
        QCOMPARE(circularResets.count(), 0);
        QTRY_COMPARE(circularResets.count(), 1);
        QCOMPARE(radioResets.count(), 1);
        QCOMPARE(leaves(e->ui->treeCircular), (QStringList{"РЦ & <1>={call-1}", "Old tower={radio-1}"}));
        // Time for a further rebuild to show itself, if there were one.
        QTest::qWait(200);
        QCOMPARE(circularResets.count(), 1);
        // While a role operation runs the timer rebuilds nothing.
        e->treeRebuildSuspended = true;
        delete radio;
        QTest::qWait(200);
        QCOMPARE(circularResets.count(), 1);
        QCOMPARE(leaves(e->ui->treeRadiosDep).size(), 1);
        e->treeRebuildSuspended = false;
    }

    // The busy triples of the main settings: blocking implies the busy indication, silencing needs it.
    void busyIndicationRules_data()
    {
        QTest::addColumn<int>("triple");
        QTest::newRow("GGS") << 0;
        QTest::newRow("radio receive") << 1;
        QTest::newRow("radio transmit") << 2;
    }

    void busyIndicationRules()
    {
        QFETCH(int, triple);
        auto e = makeEditor();
        Ui::TerminalEditor* ui = e->ui;
        // In each list the order is blocking, busy indication, silencing. The second and third
        // depend on each other and on the first as the steps below show.
        const QList<QList<QCheckBox*>> triples = {{ui->cbMuteGGSOnGgs, ui->cbBusyOnGgs, ui->cbSilentGgsOnGgs},
                                                  {ui->cbMuteGGSOnRadioRx, ui->cbBusyOnRadioRx, ui->cbSilentGgsOnRadioRx},
                                                  {ui->cbMuteGGSOnRadioPtt, ui->cbBusyOnRadioTx, ui->cbSilentGgsOnRadioPtt}};
        QCheckBox* blocks = triples.at(triple).at(0);
        QCheckBox* busy = triples.at(triple).at(1);
        QCheckBox* silent = triples.at(triple).at(2);
        ui->mainTabs->setCurrentWidget(ui->tabProps);
        e->resize(1356, 1032);
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        for (QCheckBox* box : triples.at(triple))
            box->setChecked(false);
        // The starting state of the rule: without the busy indication there is nothing to silence.
        // The boxes were cleared by program, so this is set by hand.
        silent->setEnabled(false);
        userClick(blocks);
        QVERIFY(blocks->isChecked() && busy->isChecked() && silent->isEnabled());
        // The priority for answering calls belongs to the first group alone, and it follows
        // blocking, not the busy indication.
        if (triple == 0)
            QVERIFY(ui->lPrioCallAnswer->isEnabled() && ui->cbPrioCallAnswer->isEnabled());
        // While blocking is on, the busy indication cannot be taken away: the click leaves it
        // checked.
        userClick(busy);
        QVERIFY(busy->isChecked());
        userClick(silent);
        QVERIFY(silent->isChecked());
        userClick(blocks);
        // Taking blocking away leaves the other two as they are. What it had switched on is not
        // taken back.
        QVERIFY(!blocks->isChecked() && busy->isChecked() && silent->isChecked());
        if (triple == 0)
            QVERIFY(!ui->lPrioCallAnswer->isEnabled() && !ui->cbPrioCallAnswer->isEnabled());
        userClick(busy);
        // Now the busy indication can go, and silencing goes with it: cleared and locked.
        // Switching the indication on again frees silencing but does not check it.
        QVERIFY(!busy->isChecked() && !silent->isEnabled() && !silent->isChecked());
        userClick(busy);
        QVERIFY(busy->isChecked() && silent->isEnabled() && !silent->isChecked());
    }

    // Radio stations from the database fill the channel boxes; a user's choice fills the empty
    // partner box; a gateway change elsewhere reloads them and keeps the station selected.
    void radioChannelBoxes()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        const QString file = m_dir.filePath(QStringLiteral("te-%1.fdb").arg(++m_copy));
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QString e;
        const TerminalEditorFixture::Position pos = TerminalEditorFixture::create(db, &e);
        QVERIFY2(pos.hostId > 0, qPrintable(e));
        // A station has to hang on a line of a gateway, so a gateway and a module in it are
        // created first. The procedures return the new ids, or a value that is not positive when
        // they fail.
        const int gateway = CguiDbTest::value(db, QStringLiteral("select host_id from add_sys_element('10.3.0.5', 3, 'GW')")).toInt();
        QVERIFY(gateway > 0);
        QVERIFY(CguiDbTest::value(db, QStringLiteral("select out_re_id from add_removable_element(?, 16, 1, 1)"),
                                  {gateway}).toInt() > 0);
        // The stations differ in line, address and name; the rest is the same. A result of 1 means
        // that the station was stored.
        auto addStation = [&](int line, const QString& uri, const QString& name) {
            return CguiDbTest::value(db, QStringLiteral("select result from add_norg_gw_resource(-1, ?, 1, ?, 1, ?, "
                                                        "'rtp:10.9.9.9:6000', ?)"),
                                     {gateway, line, uri, name}).toInt();
        };
        QCOMPARE(addStation(0, QStringLiteral("rtp:10.0.0.5:4000"), QStringLiteral("Tower")), 1);
        QCOMPARE(addStation(1, QStringLiteral("rtp:10.0.0.6:4002"), QStringLiteral("Approach")), 1);
        auto channelOf = [&](const QString& name) {
            return CguiDbTest::value(db, QStringLiteral("select channel_id from get_radio_stations where channel_desc = ?"),
                                     {name}).toUInt();
        };
        const uint tower = channelOf(QStringLiteral("Tower"));
        const uint approach = channelOf(QStringLiteral("Approach"));
        QVERIFY(tower > 0 && approach > 0);

        auto editor = makeEditor(&db, pos.hostId);
        Ui::TerminalEditor* ui = editor->ui;
        // One receive box, one transmit box and a conference box stand for all that are filled the
        // same way. The stations are sorted by name, so Approach comes before Tower although it
        // was added later, and the empty entry with channel 0 is at the top.
        for (QComboBox* box : {ui->cbChannel_Radio_Rx1, ui->cbChannel_Radio_Tx4, ui->cbConfSourceChanRx}) {
            QCOMPARE(box->count(), 3);
            QCOMPARE(box->itemText(0), QString());
            QCOMPARE(box->itemData(0).toUInt(), 0u);
            QCOMPARE(box->itemText(1), QStringLiteral("Approach"));
            QCOMPARE(box->itemData(1).toUInt(), approach);
            QCOMPARE(box->itemData(2).toUInt(), tower);
        }
        QCOMPARE(ui->btChannel_Radio_Rx2->toolTip(), QStringLiteral("Удалить привязку"));

        editor->resize(1356, 1032);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        auto* radio = editor->roleStack()->findChild<ZURVRadioStation*>();
        QVERIFY(radio);
        emit radio->selected();
        ui->toolBoxPropEdit->setCurrentWidget(ui->propRadio);
        QComboBox* rx2 = ui->cbChannel_Radio_Rx2;
        QComboBox* tx2 = ui->cbChannel_Radio_Tx2;
        // The focus marks the following change as the user's. For that kind of change the transmit
        // box with the same number takes over the station, as long as it is empty.
        rx2->setFocus();
        QTest::keyClick(rx2, Qt::Key_Down);
        QCOMPARE(rx2->currentIndex(), 1);
        QCOMPARE(tx2->currentIndex(), 1);
        QCOMPARE(rx2->toolTip(), QStringLiteral("<b><nobr>Approach</nobr></b><br><br><b>Номер канала</b> %1"
                                                "<br><b>Адрес</b> 10.9.9.9:6000").arg(approach));
        // A partner that already holds a station keeps it.
        QTest::keyClick(rx2, Qt::Key_Down);
        QCOMPARE(rx2->currentIndex(), 2);
        // The two boxes now differ: the receive box has gone on to the second station and the
        // transmit box has kept the first.
        QCOMPARE(tx2->currentIndex(), 1);
        // The reset button empties its box; the empty entry has no tooltip.
        userClick(ui->btChannel_Radio_Rx2);
        QCOMPARE(rx2->currentIndex(), 0);
        QCOMPARE(rx2->toolTip(), QString());
        // A transmit choice fills the empty receive box in every case, a listen-only receive choice
        // leaves the transmit box alone.
        radio->setListenOnly(true);
        QComboBox* tx3 = ui->cbChannel_Radio_Tx3;
        tx3->setFocus();
        QTest::keyClick(tx3, Qt::Key_Down);
        QCOMPARE(ui->cbChannel_Radio_Rx3->currentIndex(), 1);
        QComboBox* rx4 = ui->cbChannel_Radio_Rx4;
        rx4->setFocus();
        QTest::keyClick(rx4, Qt::Key_Down);
        QCOMPARE(rx4->currentIndex(), 1);
        QCOMPARE(ui->cbChannel_Radio_Tx4->currentIndex(), 0);
        // A program change only sets the tooltip.
        ui->cbChannel_Radio_Rx1->clearFocus();
        // Changed without the focus, so the partner box stays empty and nothing is saved until the
        // save button is pressed below.
        ui->cbChannel_Radio_Rx1->setCurrentIndex(2);
        QCOMPARE(ui->cbChannel_Radio_Tx1->currentIndex(), 0);
        QVERIFY(ui->cbChannel_Radio_Rx1->toolTip().contains(QStringLiteral("Tower")));

        // Saved into the station, then a gateway change elsewhere: the station stays selected and
        // its boxes show the reloaded list.
        userClick(ui->btSaveProps);
        QCOMPARE(radio->rxChannels.value(0), tower);
        QCOMPARE(addStation(2, QStringLiteral("rtp:10.0.0.7:4004"), QStringLiteral("Beacon")), 1);
        // The station selected before is selected again after the lists have been reloaded. The
        // box had Tower at index 2; Beacon now takes that place and Tower moves to 3, so the
        // choice has to be restored by the channel's id and not by the index.
        editor->gwResourceChangedInAnotherEditor();
        QCOMPARE(editor->selectedRadioStation.data(), radio);
        QVERIFY(radio->property("selectedInDesigner").toBool());
        QCOMPARE(ui->cbChannel_Radio_Rx1->count(), 4);
        QCOMPARE(ui->cbChannel_Radio_Rx1->itemText(2), QStringLiteral("Beacon"));
        QCOMPARE(ui->cbChannel_Radio_Rx1->currentData().toUInt(), tower);
        QVERIFY(ui->pPropEditor->isEnabled());

        // The reconciliation keeps known radio channels and drops unknown ones.
        radio->setRxChannels({tower, 999999, 0, 0});
        editor->validateWidgetChannels();
        // The known channel keeps its place and the unknown one becomes 0. The places are not
        // moved up, since each belongs to a box of its own.
        QCOMPARE(radio->rxChannels.mid(0, 4), (QVector<uint>{tower, 0, 0, 0}));
        // This sets the channel used in the designer and does not touch the receive channels.
        editor->resetRadioStationChannels();
        QCOMPARE(radio->channelID2(), ZURVRadioStation::DesignerChannelId);
        QCOMPARE(radio->rxChannels.value(0), tower);
    }

    // The channel chooser reloads the titles before it shows the chosen connection; a widget
    // without channel takes the first SIP connection when selected.
    void channelChoosers()
    {
        if (!m_haveDb)
            QSKIP("no embedded Firebird");
        const QString file = m_dir.filePath(QStringLiteral("te-%1.fdb").arg(++m_copy));
        const QString error = FbTest::makePatchedDatabase(file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QString e;
        const TerminalEditorFixture::Position pos = TerminalEditorFixture::create(db, &e);
        QVERIFY2(pos.hostId > 0, qPrintable(e));
        // The SIP tree lists the position's endpoints: the automatic one goes, so the tree starts empty.
        for (const QString& id : CguiDbTest::column(db, QStringLiteral("select channel_id from get_sip_endpoints(?)"),
                                                    {pos.hostId}))
            QVERIFY(db.dbExecute(QStringLiteral("execute procedure del_sip_endpoint(?)"), QVariantList{id.toInt()}));
        auto editor = makeEditor(&db, pos.hostId);
        Ui::TerminalEditor* ui = editor->ui;
        // The endpoint is added behind the editor's back, after it has read its titles, so the
        // title is still unknown to it.
        const int channel = db.dbAddSipEndpoint(-1, pos.hostId, "udp", "10.1.1.21", 5070, "sip", "10.1.1.21",
                                                "9000-9099", 10, "Dispatcher", false, e);
        QVERIFY2(channel > 0, qPrintable(e));
        QCOMPARE(editor->channelTitle(channel), QStringLiteral("Неизвестное оборудование"));
        editor->resize(1356, 1032);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
        auto* call = editor->roleStack()->findChild<ZURVButton*>();
        emit call->selected();
        // Selecting a button without channel would bind it to the first SIP connection, but the
        // editor's tree is empty.
        QCOMPARE(call->channelID(), 0u);

        // Cancelled: nothing changes.
        CguiDbTest::onModal(editor.get(), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        // A cancelled choice changes nothing, including the titles, which are not reloaded.
        ui->btSelectChannel->click();
        QCOMPARE(ui->btSelectChannel->property("chanid").toInt(), 0);
        QCOMPARE(editor->channelTitle(channel), QStringLiteral("Неизвестное оборудование"));
        // Accepted with the connection chosen.
        CguiDbTest::onModal(editor.get(), [](QWidget* w) {
            auto* tree = w->findChild<QTreeWidget*>();
            QTreeWidgetItemIterator it(tree);
            // Walks through the tree until the name is found or the end is reached; only then is
            // an entry chosen.
            while (*it && (*it)->text(0) != QLatin1String("Dispatcher"))
                ++it;
            if (*it)
                tree->setCurrentItem(*it);
            static_cast<QDialog*>(w)->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        ui->btSelectChannel->click();
        // The titles were read again before the choice was shown, so the button has the name and
        // not the text for unknown equipment. The choice is stored in the widget at once.
        QCOMPARE(ui->btSelectChannel->property("chanid").toInt(), channel);
        QCOMPARE(ui->btSelectChannel->text(), QStringLiteral("Dispatcher"));
        QCOMPARE(ui->btSelectChannel->toolTip(), QStringLiteral("%1 Dispatcher").arg(channel));
        QVERIFY(!ui->btSelectChannel->property("invalid").toBool());
        QCOMPARE(call->channelID(), uint(channel));

        // Automatic binding from the top of the SIP tree; an empty tree binds nothing.
        auto* second = editor->roleStack()->findChildren<ZURVButton*>().value(1);
        // The second button still has no channel, which the next steps need.
        QVERIFY(second && second->channelID() == 0);
        // Hand-made rows below: they are not endpoint edits to store.
        QObject::disconnect(ui->treeSips, &QTreeWidget::itemChanged, nullptr, nullptr);
        ui->treeSips->clear();
        emit second->selected();
        QCOMPARE(second->channelID(), 0u);
        // The row belongs to the tree. The channel is the data of its first column, and that is
        // what the binding reads.
        auto* sip = new QTreeWidgetItem(ui->treeSips, QStringList{QStringLiteral("Dispatcher")});
        sip->setData(0, Qt::UserRole, channel);
        emit second->selected();
        QCOMPARE(second->channelID(), uint(channel));
        QCOMPARE(ui->btSelectChannel->text(), QStringLiteral("Dispatcher"));
        auto* radio = editor->roleStack()->findChild<ZURVRadioStation*>();
        emit radio->selected();
        // SIP connections are bound to call buttons only; the station stays without a channel.
        QCOMPARE(radio->rxChannels.value(0), 0u);
        // The first connection is now another one. Selecting a button that already has a channel
        // does not change it, even though its channel is no longer in the tree.
        sip->setData(0, Qt::UserRole, 77);
        emit call->selected();
        QCOMPARE(call->channelID(), uint(channel));
        // The reconciliation rebinds a channel that is no connection of the position any more to
        // the first one, and to none without connections.
        editor->validateWidgetChannels();
        QCOMPARE(call->channelID(), 77u);
        QCOMPARE(second->channelID(), 77u);
        // With an empty tree there is nothing to bind to, and the channel becomes 0.
        ui->treeSips->clear();
        editor->validateWidgetChannels();
        QCOMPARE(call->channelID(), 0u);
    }

    void radioSubchannels_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<uint>("index");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<bool>("standby");
        // The place in the station decides which button is used: 1 is the one without a number in
        // its name, 2 and 3 have theirs. A station in the second place is a reserve and turns the
        // standby switch on; in the first place it does not.
        QTest::newRow("reset of the third") << 0 << 3u << "btSelectChannel3_Radio" << false;
        QTest::newRow("reserve station") << 25 << 2u << "btSelectChannel2_Radio" << true;
        QTest::newRow("main station") << 25 << 1u << "btSelectChannel_Radio" << false;
    }

    // A sub-channel selector shows the station with its menu; a reserve station turns the
    // standby switch on; every change is saved at once.
    void radioSubchannels()
    {
        QFETCH(int, id);
        QFETCH(uint, index);
        QFETCH(QString, selector);
        QFETCH(bool, standby);
        auto e = makeEditor();
        buildFixtureForm(*e);
        // The title for station 25, which would otherwise come from the database.
        e->terminalChannels.insert(25, QStringLiteral("Main RX"));
        auto* radio = e->roleStack()->findChild<ZURVRadioStation*>();
        emit radio->selected();
        auto* button = e->ui->propRadio->findChild<QToolButton*>(selector);
        QVERIFY(button);
        auto* menu = new QMenu(button);
        // The selector keeps its menu in a property, so that the menu can be taken off when the
        // selector is empty and put back when it has a station.
        button->setProperty("pmenu", QVariant::fromValue(menu));
        QSignalSpy saves(e->ui->btSaveProps, &QAbstractButton::clicked);
        e->setRadioSubchannel(id, index);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(button->property("chanid").toInt(), id);
        QCOMPARE(e->ui->cbRadioStandby->isChecked(), standby);
        if (id == 0) {
            QCOMPARE(button->text(), QStringLiteral("Выбрать радиостанцию"));
            QCOMPARE(button->menu(), nullptr);
            QCOMPARE(button->popupMode(), QToolButton::DelayedPopup);
        } else {
            QCOMPARE(button->text(), QStringLiteral("Main RX"));
            QCOMPARE(button->toolTip(), QStringLiteral("25 Main RX"));
            QCOMPARE(button->menu(), menu);
            QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        }
        // The action of the menu clears its sub-channel.
        QAction* reset = menu->addAction(QStringLiteral("x"));
        // The action carries the place it clears, and the slot reads it from the action that sent
        // the signal. It therefore has to be triggered and not called.
        reset->setProperty("chanidh", index);
        QObject::connect(reset, &QAction::triggered, e.get(), &TerminalEditor::resetChannelRadio);
        reset->trigger();
        QCOMPARE(button->property("chanid").toInt(), 0);
        QCOMPARE(button->menu(), nullptr);
        QCOMPARE(saves.count(), 2);
        // There is no selector for place 9, so nothing is changed and nothing is saved.
        e->setRadioSubchannel(25, 9);
        QCOMPARE(saves.count(), 2);
    }

    // The show-panel button grows from one arrow line to five; a shown panel leaves five at once.
    void propertyEditorFlash()
    {
        auto e = makeEditor();
        buildFixtureForm(*e);
        e->resize(1356, 1032);
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        QToolButton* flash = e->ui->btShowPropEditor;
        // The button is hidden when the panel is shown. The selection then writes the final text
        // straight away.
        flash->hide();
        auto* call = e->roleStack()->findChild<ZURVButton*>();
        emit call->selected();
        QCOMPARE(flash->text(), QStringLiteral(">\n>\n>\n>\n>"));
        // With the button visible the text starts at one line and is built up by a timer, which
        // the check below waits for.
        flash->show();
        emit call->selected();
        QCOMPARE(flash->text(), QStringLiteral(">"));
        QTRY_COMPARE(flash->text(), QStringLiteral(">\n>\n>\n>\n>"));
        // The text stays at five lines, so the timer has stopped.
        QTest::qWait(120);
        QCOMPARE(flash->text(), QStringLiteral(">\n>\n>\n>\n>"));
    }

    // Main settings options: their companion rows follow them, a partial state counts as off.
    void mainSettingOptions()
    {
        auto e = makeEditor();
        Ui::TerminalEditor* ui = e->ui;
        // Needed so that the box can take the partial state at all.
        ui->cbLongDoc->setTristate(true);
        ui->cbLongDoc->setCheckState(Qt::Checked);
        QVERIFY(ui->edLongDocTime->isEnabled() && ui->lLongDocTime->isEnabled());
        ui->cbLongDoc->setCheckState(Qt::PartiallyChecked);
        QVERIFY(!ui->edLongDocTime->isEnabled() && !ui->lLongDocTime->isEnabled());
        ui->cbScreensaver->setChecked(true);
        QVERIFY(ui->edScreensaverTo->isEnabled() && ui->cbScreensaverOffGgs->isEnabled());
        ui->cbScreensaver->setChecked(false);
        QVERIFY(!ui->edScreensaverTo->isEnabled() && !ui->lScreensaverTo->isEnabled());
        ui->cbBSSSupportPriority->setChecked(true);
        QVERIFY(ui->edRadioRxPriorityVolumeBss->isEnabled());
        ui->cbBSSSupportPriority->setChecked(false);
        QVERIFY(!ui->lRadioRxPriorityVolumeBss->isEnabled());
        // The room's stream type row follows the room device; its own rows follow again.
        ui->cbDocRoomVexa->addItem(QStringLiteral("Микрофон #1"), 40);
        // The stream type is set before a device is chosen, so that the device alone decides
        // whether the row and its address part appear.
        ui->cbDocRoomType->setCurrentIndex(ui->cbDocRoomType->findData(QStringLiteral("rtsp:")));
        ui->cbDocRoomVexa->setCurrentIndex(ui->cbDocRoomVexa->count() - 1);
        QVERIFY(ui->cbDocRoomType->isVisibleTo(ui->tabDoc) && ui->pDocRoomRTP->isVisibleTo(ui->tabDoc));
        ui->cbDocRoomVexa->setCurrentIndex(0);
        QVERIFY(!ui->cbDocRoomType->isVisibleTo(ui->tabDoc) && !ui->lDocRoomType->isVisibleTo(ui->tabDoc));
        QVERIFY(!ui->pDocRoomRTP->isVisibleTo(ui->tabDoc));
        // The caller-identity delete button follows the table's current row.
        ui->tableAONs->setRowCount(1);
        ui->tableAONs->setColumnCount(1);
        ui->tableAONs->setItem(0, 0, new QTableWidgetItem(QStringLiteral("4951234567")));
        ui->tableAONs->setCurrentCell(0, 0);
        QVERIFY(ui->btAONDel->isEnabled());
        ui->tableAONs->setRowCount(0);
        QVERIFY(!ui->btAONDel->isEnabled());
    }

    // The property panel beside the fixed-size canvas: rows of a label and a field wrap the label
    // so the field stays whole; the address buttons take two rows.
    void propertyPanelWidth()
    {
        auto e = makeEditor();
        buildFixtureForm(*e);
        e->resize(1356, 1032);
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        e->adjustEditorControls();
        Ui::TerminalEditor* ui = e->ui;
        QVERIFY(ui->pPropEditor->isVisible());
        auto viewportOf = [](QWidget* page) {
            // A page of a tool box lies in a scroll area: its parent is the viewport and the
            // parent of that is the area. If it is not, the width is 0 and the check of the width
            // fails.
            auto* area = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
            return area ? area->viewport()->width() : 0;
        };
        emit e->roleStack()->findChild<ZURVRadioStation*>()->selected();
        ui->toolBoxPropEdit->setCurrentWidget(ui->propRadio);
        // The layout is brought up to date when events are handled, so a short time is given for
        // it.
        QTest::qWait(20);
        const int radioViewport = viewportOf(ui->propRadio);
        QVERIFY(radioViewport > 0);
        // The row must fit the visible width even at its smallest, or the page would have to be
        // scrolled sideways.
        QVERIFY2(ui->wRadioPttWidth->minimumSizeHint().width() <= radioViewport,
                 qPrintable(QString::number(ui->wRadioPttWidth->minimumSizeHint().width())));
        QVERIFY(ui->edRadioPttWidth->width() >= ui->edRadioPttWidth->sizeHint().width());
        CguiTest::writeScreenshot(ui->pPropEditor, QStringLiteral("terminaleditor-radio-panel.png"));
        auto* call = e->roleStack()->findChild<ZURVButton*>();
        emit call->selected();
        ui->toolBoxPropEdit->setCurrentWidget(ui->propButton);
        QTest::qWait(20);
        QVERIFY(ui->pMaxCallSilence->minimumSizeHint().width() <= viewportOf(ui->propButton));
        // One row of buttons is as high as one button. More than one and a half times that height
        // means that there are two rows.
        QVERIFY(ui->pAddrToolbar->minimumSizeHint().height() > ui->btAddrAdd->minimumSizeHint().height() * 3 / 2);

        e->resize(1700, 1032);
        emit call->selected();
        QTest::qWait(20);
        // With more room the panel gets wider, up to a width of 550 at this window size.
        QCOMPARE(ui->pPropEditor->width(), 550);
        CguiTest::writeScreenshot(e.get(), QStringLiteral("terminaleditor-button-panel.png"));
    }
};

// Supplies the main function that runs the slots of the class. The moc file has to be included
// below, because the class with its Q_OBJECT macro is declared in this source file and not in a
// header.
ZEDI_TEST_MAIN(TerminalEditorTest)
#include "tst_terminaleditor.moc"
