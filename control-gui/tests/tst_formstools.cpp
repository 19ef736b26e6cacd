// The control GUI's tool windows as their classes build them, checked row by row against the
// form tables in tests/forms/tools; what a table cannot say is checked here.
#include <QBoxLayout>
#include <QListWidget>
#include <QCalendarWidget>
#include <QFormLayout>
#include <QLabel>
#include <QElapsedTimer>
#include <QTimer>
#include <QCheckBox>
#include <QSet>
#include <QTableView>
#include <memory>
#include <QDialogButtonBox>
#include <QTableWidget>
#include <QDir>
#include <QGridLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QPushButton>
#include <QComboBox>
#include <QGroupBox>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyleOptionProgressBar>
#include <QtTest>

#include "accesscontrol/systemaccesscontrol.h"
#include "agents/agentseditor.h"
#include "appstate.h"
#include "fbtestsupport.h"
#include "resources/resourceseditor.h"
#include "zurvdatabase.h"
#include "cguitestsupport.h"
#include "controlguistartup.h"
#include "broadcastpanel.h"
#include "broadcaststore.h"
#include "mediabroadcasterform.h"
#include "dropzone.h"
#include "mediabroadcaster.h"
#include "terminallink/p1manager.h"
#include "zurvcontrolconfig.h"
#include "mainwindow/datetimedialog.h"
#include "selectiondialogs/getparamsdialog.h"
#include "selectiondialogs/sipentrydialogs.h"
#include "selectiondialogs/voiceselectdialog.h"
#include "selectiondialogs/ceditsedetail.h"
#include "gui/clickablelabel.h"
#include "prober.h"
#include "proberform.h"
#include "probechannelmon.h"
#include "probehost.h"
#include "p1channel.h"
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

namespace {

// The widget Tab moves to from this one: the next in the focus chain, past the widget's own
// parts, that takes the focus by Tab.
QWidget* toolFormsNextTabStop(QWidget* from)
{
    // The focus chain is a ring, so the walk ends at the latest when it comes back to the starting
    // widget. It looks only at ancestry and focus policy, so a hidden or disabled widget still
    // counts as a stop.
    QWidget* next = from->nextInFocusChain();
    // The isAncestorOf() test steps over inner parts such as an editor's own line edit or scroll
    // bars, which sit in the chain as separate widgets. Qt::TabFocus is one bit, also contained in
    // StrongFocus and WheelFocus, so the mask accepts those policies and rejects ClickFocus and
    // NoFocus.
    while (next && next != from && (from->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus)))
        next = next->nextInFocusChain();
    // When nothing else takes Tab this is the starting widget itself, so a caller comparing it
    // with another widget fails as it should.
    return next;
}

} // namespace

// Qt Test runs initTestCase() first, then the test slots in the order they are declared, and
// cleanupTestCase() last. Start-up registers one builder per form name in m_forms; the tests fetch
// forms by that name, mostly find the children by object name, and compare them with fixed values.
// Renaming a form, a child or a layout in the program therefore breaks the tests here.
class TestFormsTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // By Qt Test's naming rule this is not a test itself: it supplies the rows for properties(),
    // as resourceSelectorModes_data() does for resourceSelectorModes().
    void properties_data();
    void properties();
    void proberBeyondTheTable();
    void mediaBroadcasterBeyondTheTable();
    void channelMonitorBeyondTheTable();
    void controlConfigBeyondTheTable();
    void accessControlBeyondTheTable();
    void resourcesEditorBeyondTheTable();
    void agentsEditorBeyondTheTable();
    void compositionEditorBeyondTheTable();
    void broadcastPanelBeyondTheTable();
    void widenedTextsWhole();
    void smallDialogsBeyondTheTable();
    void dropZoneBeyondTheTable();
    void sipDialogsBeyondTheTable();
    void voiceDialogBeyondTheTable();
    void resourceSelectorModes_data();
    void resourceSelectorModes();

private:
    // Declared before the other members, so it is destroyed after them: the settings file and the
    // database file lie in its folder.
    CguiTest::ScratchProgram m_program;
    P1Manager* m_manager = nullptr;
    QSettings* m_settings = nullptr;
    // The forms that read the central database, built only when embedded Firebird runs here.
    QString m_noDatabase;
    // Stays null when the database could not be set up. Tests of the database forms check this
    // pointer and skip, giving m_noDatabase as the reason.
    std::unique_ptr<ZURVDatabase> m_db;
    QWidget m_mainWindow;
    // These are the forms whose builders pass m_db. A new form that needs the database has to be
    // named here too, or properties() will build it with a null pointer instead of skipping its
    // rows.
    const QSet<QString> m_databaseForms{"SystemAccessControl", "ResourcesEditor", "AgentsEditor", "ceditsedetail", "VoiceSelectDialog"};
    MediaBroadcaster* m_broadcaster = nullptr; // holds the panels
    Prober* m_panelHost = nullptr; // holds a host's header panel
    ProbeHost* m_host = nullptr;
    P1Channel* m_channel = nullptr;
    // The builders kept here capture this and read the members above when they run, so those
    // members have to be set before a form is requested and stay alive until the forms are
    // cleared.
    FormTable::Forms m_forms;
};

// The order matters: resources and settings paths come first, then the configuration file, then
// the shared objects, and the builders that use them last. A QVERIFY that fails here makes Qt Test
// skip the test functions.
void TestFormsTools::initTestCase()
{
    initControlGuiResources();
    QVERIFY(m_program.isValid());
    // The settings files in a scratch program folder, with the prober's log pane on.
    m_program.useSettingsPaths();
    // The variable is neither a local nor a member of this class but one the program shares, so
    // the value set here holds for the whole test run.
    tmpDir = m_program.dir() + "/tmp";
    QVERIFY(QDir().mkpath(tmpDir));
    // Written before the QSettings object below opens the same file, so that object finds these
    // keys from the start.
    m_program.writeConfig("control-gui.conf", "[Prober]\nLogEnabled=true\nLogPrefilter=false\n");
    applicationTitle = QStringLiteral("RAVA");
    m_settings = new QSettings(m_program.configPath("control-gui.conf"), QSettings::IniFormat);
    m_manager = new P1Manager(nullptr, m_program.dir());
    m_forms.add("Prober", [] { return new Prober(nullptr, nullptr, nullptr); });
    // The host and the channel are given the same number, 14, and go together into the channel
    // monitor. Both are owned by this class, not by the monitor.
    m_host = new ProbeHost(14, nullptr, nullptr);
    m_channel = new P1Channel(P1Channel::Radio, 14, nullptr);
    m_forms.add("ProbeChannelMon", [this] { return new ProbeChannelMon(m_host, m_channel, nullptr); });
    m_forms.add("ZURVControlConfig", [] { return new ZURVControlConfig(nullptr); });
    // Built with 1 as its first argument and no group name; controlConfigBeyondTheTable() builds
    // another with 2 and a group to cover the other title.
    m_forms.add("ZURVControlConfigEdt", [this] { return new ZURVControlConfigEdt(1, m_settings, QString(), nullptr); });
    // There are two ways to end without a database: embedded Firebird does not start, and
    // m_noDatabase receives the reason through the pointer, or creating the file fails and the
    // text is returned.
    if (FbTest::prepareEmbedded(&m_noDatabase)) {
        const QString file = m_program.dir() + "/forms.fdb";
        // An empty result means success, so m_noDatabase is also cleared when the database is
        // ready. Any other text leaves m_db null and shows up in the skip messages.
        m_noDatabase = FbTest::makePatchedDatabase(file);
        if (m_noDatabase.isEmpty())
            m_db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    }
    // The main window opens the access control window over itself, at its size.
    m_mainWindow.resize(1000, 700);
    // The database forms are registered even when m_db is null. Registering only stores the
    // builder; the skips in the tests keep it from being run with a null database.
    m_forms.add("SystemAccessControl", [this] { return new SystemAccessControl(m_db.get(), nullptr, &m_mainWindow); });
    m_forms.add("ResourcesEditor", [this] { return new ResourcesEditor(0, m_db.get(), {}, -1, nullptr); });
    m_forms.add("AgentsEditor", [this] { return new AgentsEditor(0, m_db.get(), -1, nullptr); });
    m_forms.add("ceditsedetail", [this] { return new ceditsedetail(999999, m_db.get(), nullptr, nullptr); });
    m_forms.add("broadcastPanel", [this] {
        // The builder returns only the panel, so the broadcaster around it is kept in a member for
        // cleanupTestCase() to delete.
        m_broadcaster = new MediaBroadcaster(m_manager, nullptr, nullptr);
        m_broadcaster->form()->btBroadcastAdd->click(); // a new broadcast, as the user adds one
        // value() yields a null pointer when the click produced no panel, so the QVERIFY in the
        // tests reports it instead of an access out of range.
        return m_broadcaster->broadcastPanels().value(0);
    });
    m_forms.add("GetParamsDialog", [] {
        // Two field names go with two starting values. smallDialogsBeyondTheTable() relies on this
        // call: it looks for the second text in bold in the information row and for the first
        // field as edit_0.
        return new GetParamsDialog(QStringLiteral("Новый шлюз"), QStringLiteral("Адрес шлюза"),
                                   {QStringLiteral("Название"), QStringLiteral("Адрес")},
                                   {QStringLiteral("Шлюз 1"), QStringLiteral("sip:gw@10.0.0.1")}, nullptr);
    });
    m_forms.add("DateTimeDialog", [] { return new DateTimeDialog(nullptr); });
    m_forms.add("DropZone", [] { return new DropZone(nullptr); });
    m_forms.add("createsipreg", [] { return new createsipreg(true, {QStringLiteral("reg1")}, nullptr); });
    m_forms.add("createsipsub", [] { return new createsipsub(nullptr); });
    m_forms.add("cmakerouteavalible", [] { return new cmakerouteavalible(nullptr); });
    m_forms.add("VoiceSelectDialog", [this] { return new VoiceSelectDialog(m_db.get(), true, nullptr); });
    m_forms.add("proberPanel", [this] {
        // As with the broadcast panel, the builder hands out only a part of the window, so the
        // prober that made it is kept for cleanup.
        m_panelHost = new Prober(nullptr, nullptr, nullptr);
        return m_panelHost->buildHostPanel(QStringLiteral("Пульт 1"), QPixmap());
    });
    m_forms.add("MediaBroadcaster", [this] { return new MediaBroadcaster(m_manager, nullptr, nullptr); });
}

void TestFormsTools::cleanupTestCase()
{
    // The forms go first, because they were built with pointers to the manager, channel, settings,
    // database and host that are released below.
    m_forms.clear();
    // This broadcaster and the panel's prober are created only if their builders ran, for example
    // not when a single test is chosen on the command line. Deleting a null pointer does nothing,
    // so no check is needed. The broadcaster has to go before the manager it was given.
    delete m_broadcaster;
    delete m_panelHost;
    delete m_manager;
    m_manager = nullptr;
    delete m_channel;
    delete m_settings;
    m_db.reset();
    delete m_host;
}

void TestFormsTools::properties_data()
{
    FormTable::addColumn();
    // The folder comes from a macro set by the build, so a new table file there adds rows to
    // properties() with no change in this class.
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_TOOLS_DIR)));
}

void TestFormsTools::properties()
{
    QFETCH(FormTable::Row, row);
    // The skip applies to the current row only, so rows of forms that need no database are still
    // checked in the same run.
    if (!m_db && m_databaseForms.contains(row.form))
        QSKIP(qPrintable("no embedded Firebird: " + m_noDatabase));
    FORM_TABLE_CHECK(m_forms);
}

// Layout stretches, the tab order, the log font's smoothing and the indicators' cursor.
void TestFormsTools::proberBeyondTheTable()
{
    // The cast gives null for a missing form as well as for one of another class, so the single
    // QVERIFY below covers both.
    auto* prober = qobject_cast<Prober*>(m_forms.get("Prober"));
    QVERIFY(prober);
    ProberForm* ui = prober->form();
    auto* outer = prober->findChild<QBoxLayout*>("verticalLayout_2");
    QVERIFY(outer);
    // The index is the item's position in the layout: inserting something ahead of it moves the
    // stretch and fails this check even if the window looks right.
    QCOMPARE(outer->stretch(0), 1);
    auto* work = prober->findChild<QBoxLayout*>("verticalLayout");
    QVERIFY(work);
    QCOMPARE(work->stretch(2), 1);
    QCOMPARE(toolFormsNextTabStop(ui->treeSE), static_cast<QWidget*>(ui->btClose));
    // The style strategy is a combination of flags, so only the NoAntialias bit is compared and
    // other bits may be set beside it.
    QCOMPARE(ui->edLog->font().styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
    // The casts give the braced list one element type, without which the loop over labels of
    // differing classes would not compile.
    for (QWidget* w : {static_cast<QWidget*>(ui->lAudioSpeaker), static_cast<QWidget*>(ui->lAudioMicrophone),
                       static_cast<QWidget*>(ui->lAudioVolume)})
        QCOMPARE(w->cursor().shape(), Qt::PointingHandCursor);
    // Compared with the window's own font rather than a fixed size, so the check holds under any
    // system font.
    QCOMPARE(ui->edACPCaller->font().pointSize(), prober->font().pointSize());
    QCOMPARE(ui->edACPCalled->font().pointSize(), prober->font().pointSize());
}

// Stretches, the scroll area's widget and the icons the buttons share.
void TestFormsTools::mediaBroadcasterBeyondTheTable()
{
    auto* window = qobject_cast<MediaBroadcaster*>(m_forms.get("MediaBroadcaster"));
    QVERIFY(window);
    MediaBroadcasterForm* ui = window->form();
    auto* upper = window->findChild<QBoxLayout*>("verticalLayout");
    QVERIFY(upper);
    // Looking the list up by indexOf() keeps the check valid when items are added before it. If
    // the list left this layout, the index would be -1 and the comparison would fail.
    QCOMPARE(upper->stretch(upper->indexOf(ui->pList)), 1);
    auto* broadcasts = window->findChild<QGridLayout*>("gridLayout_6");
    auto* playlists = window->findChild<QGridLayout*>("gridLayout_3");
    auto* files = window->findChild<QGridLayout*>("gridLayout_4");
    QVERIFY(broadcasts && playlists && files);
    QCOMPARE(broadcasts->rowStretch(1), 1);
    QCOMPARE(playlists->rowStretch(1), 1);
    QCOMPARE(playlists->columnStretch(2), 1);
    QCOMPARE(files->rowStretch(1), 1);
    QCOMPARE(ui->scrollBroadcasts->widget(), ui->scrollBroadcastsContents);
    // Copies of one QIcon share their cache key, while icons loaded separately from the same file
    // get different ones. Equal keys thus show that the buttons reuse the icon of btAdd, or of
    // btDel in the next loop, and not merely a picture that looks the same.
    for (QToolButton* b : {ui->btBroadcastAdd, ui->btPlaylistCreate, ui->btFileAdd})
        QCOMPARE(b->icon().cacheKey(), ui->btAdd->icon().cacheKey());
    for (QToolButton* b : {ui->btBroadcastDel, ui->btPlaylistDelete, ui->btFileDel, ui->btFilesDel})
        QCOMPARE(b->icon().cacheKey(), ui->btDel->icon().cacheKey());
}

// The graph takes the extra height; a spacer row closes the radio flags.
void TestFormsTools::channelMonitorBeyondTheTable()
{
    QWidget* monitor = m_forms.get("ProbeChannelMon");
    QVERIFY(monitor);
    auto* channel = monitor->findChild<QBoxLayout*>("verticalLayout");
    QVERIFY(channel);
    QCOMPARE(channel->stretch(2), 1);
    auto* flags = monitor->findChild<QGridLayout*>("gridLayout");
    QVERIFY(flags);
    // Row 9 takes the spare height, which keeps the flags above it together at the top instead of
    // spreading them out.
    QCOMPARE(flags->rowStretch(9), 1);
    auto* margins = monitor->findChild<QBoxLayout*>("verticalLayout_2");
    QVERIFY(margins);
    QCOMPARE(margins->contentsMargins().left(), 8);
    QCOMPARE(margins->contentsMargins().top(), 8);
    QCOMPARE(margins->contentsMargins().right(), 8);
}

// The editor's grid stretches, the hidden path column and the button box's texts.
void TestFormsTools::controlConfigBeyondTheTable()
{
    QWidget* editor = m_forms.get("ZURVControlConfig");
    QVERIFY(editor);
    auto* grid = editor->findChild<QGridLayout*>("gridLayout");
    QVERIFY(grid);
    // Stretches divide the height in proportion, as far as minimum sizes allow. They add up to 17,
    // so 170 px would go as 10, 100, 10 and 50.
    const QList<int> rows{1, 10, 1, 5};
    for (int row = 0; row < rows.size(); ++row)
        QCOMPARE(grid->rowStretch(row), rows.at(row));
    QCOMPARE(grid->columnStretch(0), 7);
    QCOMPARE(grid->columnStretch(1), 10);
    QVERIFY(editor->findChild<QTableWidget*>("tableWidget_2")->isColumnHidden(1));
    // focusWidget() tells which child was last given the focus even while the window is not shown,
    // so the starting focus can be checked without showing the editor.
    QCOMPARE(editor->focusWidget(), editor->findChild<QWidget*>("tableWidget_1"));
    for (QWidget* form : {editor, m_forms.get("ZURVControlConfigEdt")}) {
        auto* box = form->findChild<QDialogButtonBox*>("buttonBox");
        QVERIFY(box);
        QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    }
    // Built directly because m_forms holds the variant made with 1. This one, made with 2 and the
    // group "Prober", has to carry the title for adding a parameter.
    ZURVControlConfigEdt key(2, m_settings, QStringLiteral("Prober"), nullptr);
    QCOMPARE(key.windowTitle(), QStringLiteral("Добавление параметра"));
}

// Place, the close button's text, the stretches of the tab rows and panes, column widths and
// hidden columns.
void TestFormsTools::accessControlBeyondTheTable()
{
    if (!m_db)
        QSKIP(qPrintable("no embedded Firebird: " + m_noDatabase));
    QWidget* w = m_forms.get("SystemAccessControl");
    QVERIFY(w);
    QCOMPARE(w->pos(), QPoint(-8, -4));
    CguiTest::writeScreenshot(w, "formstools-accesscontrol.png");
    QCOMPARE(w->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Close)->text(),
             QStringLiteral("Закрыть"));
    for (const char* name : {"splitter", "splitter_2", "splitter_3"}) {
        auto* splitter = w->findChild<QWidget*>(name);
        QVERIFY(splitter);
        // The tab's layout is reached through the splitter's parent, so the splitter has to stay a
        // direct item of its tab page.
        auto* tab = qobject_cast<QBoxLayout*>(splitter->parentWidget()->layout());
        QVERIFY(tab);
        // The first row's stretch differs between tabs, hence the two accepted values. The
        // splitter's 50 leaves that row only a sliver of the extra height: 10 px of 510 at 1 to
        // 50. The name in the message tells which pass of the loop failed.
        QVERIFY2(tab->stretch(0) == 1 || tab->stretch(0) == 2, name);
        QCOMPARE(tab->stretch(1), 50);
    }
    for (int n : {2, 3}) {
        auto* table = w->findChild<QTableWidget*>(QStringLiteral("tableWidget_%1").arg(n));
        auto* pane = qobject_cast<QBoxLayout*>(table->parentWidget()->layout());
        QVERIFY(pane);
        // The pane's second and third items share extra height 10 to 4, for example 100 px and 40
        // px out of 140.
        QCOMPARE(pane->stretch(1), 10);
        QCOMPARE(pane->stretch(2), 4);
    }
    // Table number, then column, then the wanted width in pixels. Columns not listed have no width
    // checked.
    const QMap<int, QMap<int, int>> widths{{1, {{0, 20}}},
                                           {2, {{0, 20}, {1, 300}, {2, 20}}},
                                           {3, {{0, 20}, {1, 300}, {2, 20}}},
                                           {4, {{0, 40}}},
                                           {5, {{0, 20}, {1, 320}, {2, 20}}},
                                           {6, {{0, 20}, {1, 200}, {2, 120}, {5, 20}}},
                                           {7, {{0, 40}}},
                                           {8, {{0, 20}, {1, 300}, {2, 20}}},
                                           {9, {{0, 20}, {1, 300}, {2, 20}}}};
    for (auto t = widths.cbegin(); t != widths.cend(); ++t) {
        auto* table = w->findChild<QTableWidget*>(QStringLiteral("tableWidget_%1").arg(t.key()));
        QVERIFY(table);
        // Departs: narrow columns keep the header's font-bound minimum, which shows "ID" and two digits.
        const int least = table->horizontalHeader()->minimumSectionSize();
        // A header does not go below its minimum section size, so the expected width is the larger
        // of the two. With a minimum of 34, a wanted 20 is expected as 34, while 300 stays 300.
        for (auto c = t.value().cbegin(); c != t.value().cend(); ++c)
            QVERIFY2(table->columnWidth(c.key()) == qMax(c.value(), least),
                     qPrintable(QStringLiteral("%1 column %2: %3").arg(table->objectName()).arg(c.key()).arg(table->columnWidth(c.key()))));
    }
    auto* functions = w->findChild<QTableWidget*>("tableWidget_6");
    // Each column is compared both ways, so a column that should be visible and is hidden fails
    // just like the reverse. A column added after the seventh is expected to be visible.
    for (int c = 0; c < functions->columnCount(); ++c)
        QCOMPARE(functions->isColumnHidden(c), c == 3 || c == 4 || c == 6 || c == 7);
    auto* elements = w->findChild<QTableWidget*>("tableWidget_9");
    for (int c = 0; c < elements->columnCount(); ++c)
        QCOMPARE(elements->isColumnHidden(c), c == 3);
}

// The hidden model columns, the sort indicator, the table's stretch and the tab order.
void TestFormsTools::resourcesEditorBeyondTheTable()
{
    if (!m_db)
        QSKIP(qPrintable("no embedded Firebird: " + m_noDatabase));
    QWidget* w = m_forms.get("ResourcesEditor");
    QVERIFY(w);
    auto* table = w->findChild<QTableView*>("tableRes");
    QVERIFY(table);
    CguiTest::writeScreenshot(w, "formstools-resources.png");
    // The columns are hidden in the view only; the model still has them, and their numbers are
    // model positions that shift if a column is inserted before them.
    for (int c : {7, 8, 9})
        QVERIFY(table->isColumnHidden(c));
    QVERIFY(table->horizontalHeader()->isSortIndicatorShown());
    auto* pane = qobject_cast<QBoxLayout*>(table->parentWidget()->layout());
    QVERIFY(pane);
    QCOMPARE(pane->stretch(pane->indexOf(table)), 1);
    // Each name is checked against the one after it, so the nine names give eight steps. The step
    // from btClose back to the start is not checked.
    const QStringList order{"treeSE", "tableRes", "edResName", "edResSipname", "btResAdd",
                            "btResDel", "btResSave", "btResCancel", "btClose"};
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = toolFormsNextTabStop(w->findChild<QWidget*>(order.at(i)));
        // The message names the expected start and the widget Tab really reached, with its class,
        // since a widget without an object name could not be told otherwise.
        QVERIFY2(next && next->objectName() == order.at(i + 1), qPrintable(order.at(i) + " -> " + (next ? next->objectName() + next->metaObject()->className() : QString())));
    }
}

void TestFormsTools::resourceSelectorModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("subscriptions");
    // Columns are the mode and whether the subscription box is to be shown; only mode 2 goes
    // without it.
    QTest::newRow("several, with subscriptions") << 1 << true;
    QTest::newRow("several") << 2 << false;
    QTest::newRow("one") << 3 << true;
}

// The selector's own shape: the list group instead of the editing panel, OK and "Отмена", the
// subscription box ticked where it shows, a read-only table.
void TestFormsTools::resourceSelectorModes()
{
    if (!m_db)
        QSKIP(qPrintable("no embedded Firebird: " + m_noDatabase));
    QFETCH(int, mode);
    QFETCH(bool, subscriptions);
    // A fresh selector is made for each row and destroyed at its end, because the editor
    // registered in m_forms is the mode 0 one with the editing panel.
    ResourcesEditor selector(mode, m_db.get(), {}, -1, nullptr);
    // The selector's mode is kept in the property with its sign turned: mode 2 gives -2.
    QCOMPARE(selector.property("hostid").toInt(), -mode);
    // The selector is never shown here, so isVisible() would be false for all its children.
    // isHidden() tells instead whether a child was hidden explicitly.
    QVERIFY(!selector.findChild<QWidget*>("pSelect")->isHidden());
    QVERIFY(selector.findChild<QWidget*>("pEdit")->isHidden());
    QVERIFY(!selector.findChild<QWidget*>("btSelect")->isHidden());
    QCOMPARE(selector.findChild<QPushButton*>("btClose")->text(), QStringLiteral("Отмена"));
    auto* subs = selector.findChild<QCheckBox*>("cbCreateSubs");
    // The same flag drives both checks: where the box is hidden it must also be unticked, so that
    // no subscriptions are asked for unseen.
    QCOMPARE(!subs->isHidden(), subscriptions);
    QCOMPARE(subs->isChecked(), subscriptions);
    QCOMPARE(selector.findChild<QTableView*>("tableRes")->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// The splitter's stretch, the agent list's sort indicator, the size and the resources' share.
void TestFormsTools::agentsEditorBeyondTheTable()
{
    if (!m_db)
        QSKIP(qPrintable("no embedded Firebird: " + m_noDatabase));
    QWidget* w = m_forms.get("AgentsEditor");
    QVERIFY(w);
    QCOMPARE(w->size(), QSize(1074, 695));
    CguiTest::writeScreenshot(w, "formstools-agents.png");
    auto* outer = qobject_cast<QBoxLayout*>(w->layout());
    QVERIFY(outer);
    QCOMPARE(outer->stretch(0), 1);
    QVERIFY(w->findChild<QTableWidget*>("tableAgents")->horizontalHeader()->isSortIndicatorShown());
    QWidget* resources = w->findChild<QWidget*>("pResources");
    auto* edit = qobject_cast<QBoxLayout*>(resources->parentWidget()->layout());
    QVERIFY(edit);
    // Only a share above zero is required; the exact number may change without breaking this test.
    QVERIFY(edit->stretch(edit->indexOf(resources)) > 0);
}

// The tree's column widths and stretch, and the bottom bar's spacer before the close button.
void TestFormsTools::compositionEditorBeyondTheTable()
{
    if (!m_db)
        QSKIP(qPrintable("no embedded Firebird: " + m_noDatabase));
    QWidget* w = m_forms.get("ceditsedetail");
    QVERIFY(w);
    auto* tree = w->findChild<QTreeWidget*>("treeRE");
    QVERIFY(tree);
    QCOMPARE(tree->columnWidth(0), 220);
    QCOMPARE(tree->columnWidth(1), 300);
    QVERIFY(tree->columnWidth(2) >= 100);
    QCOMPARE(tree->columnWidth(3), 200);
    auto* outer = w->findChild<QBoxLayout*>("verticalLayout");
    QCOMPARE(outer->stretch(1), 1);
    auto* bottom = w->findChild<QBoxLayout*>("horizontalLayout");
    // spacerItem() is null for an item that holds a widget, so this fails if the spacer is
    // replaced or something is put before it.
    QVERIFY(bottom->itemAt(0)->spacerItem());
}

// The panel's timers kept in its properties: an invalid elapsed timer and a stopped 700 ms progress
// timer with nothing accumulated.
void TestFormsTools::broadcastPanelBeyondTheTable()
{
    QWidget* panel = m_forms.get("broadcastPanel");
    QVERIFY(panel);
    // The property carries a pointer. value() gives null if the property is missing or holds
    // another type, and the next line catches that.
    auto* progress = panel->property("ptimer").value<QTimer*>();
    QVERIFY(progress);
    // With the panel as its parent, the timer is deleted together with the panel.
    QCOMPARE(progress->parent(), panel);
    QCOMPARE(progress->interval(), 700);
    QVERIFY(!progress->isActive());
    // The accumulated time is a property of the timer object, not of the panel like the two
    // timers.
    QCOMPARE(progress->property("etimerz").toLongLong(), 0LL);
    auto* elapsed = panel->property("etimer").value<QElapsedTimer*>();
    // A QElapsedTimer is invalid until it is started, so this shows that no playing time is being
    // measured yet.
    QVERIFY(elapsed && !elapsed->isValid());
}

// The parameter dialog's information row, size range and focus; the clock dialog's buttons and
// its calendar and time on now.
// Sizes kept wider than the forms ask, where the fonts installed here would cut the texts: the
// prober's listening mode box (200 px cuts its title and elides its first key) and its sessions
// table's titles, a broadcast panel's progress bar (150 px cuts the played and whole time) and
// repeat selector (120 px cuts "Плейлист бесконечно").
void TestFormsTools::widenedTextsWhole()
{
    auto* prober = qobject_cast<Prober*>(m_forms.get("Prober"));
    QVERIFY(prober);
    ProberForm* ui = prober->form();
    prober->show();
    // Widths are final only after the window has been shown and laid out, so the measuring below
    // has to wait for this.
    QVERIFY(QTest::qWaitForWindowExposed(prober));
    // The controls of a probed terminal host, as a selected host shows them.
    ui->stackHostControl->setCurrentWidget(ui->pageHostP1);
    ui->pHostControl->show();
    // The macro keeps processing events and tries again until the box is visible or its time runs
    // out, which gives the page switch time to take effect.
    QTRY_VERIFY(ui->gbP1InspectionMode->isVisible());
    // An empty string means nothing is cut. Comparing with it, rather than testing for emptiness,
    // makes a failure print what the helper returned.
    QCOMPARE(CguiTest::clippedText(ui->gbP1InspectionMode), QString());
    // The sessions table's fixed columns: 40 px cuts "Уровень".
    QCOMPARE(CguiTest::clippedText(ui->tableSessions->horizontalHeader()), QString());
    prober->hide();

    QWidget* panel = m_forms.get("broadcastPanel");
    QVERIFY(panel);
    // The panel sits inside the broadcaster, so its top-level window is shown; showing the panel
    // alone would not make it visible in a hidden window.
    panel->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel->window()));
    auto* bar = panel->findChild<QProgressBar*>("pbPlay");
    QVERIFY(bar);
    // Twelve seconds into a file of 3:05, as a playing broadcast shows it.
    bar->setRange(0, 185000);
    // The values are milliseconds: 12000 is 0:12, and 185000 is 185 seconds, or 3:05. The same
    // pair goes to the format below so that text and bar agree.
    bar->setValue(12000);
    bar->setFormat(broadcastProgressFormat(12000, 185000));
    bar->setTextVisible(true);
    QStyleOptionProgressBar option;
    // initFrom() copies only what widgets have in common, such as the rectangle, state and font.
    // The text fields belong to progress bars and are filled in by hand, because a style may use
    // them to work out the label's rectangle.
    option.initFrom(bar);
    option.text = bar->text();
    option.textVisible = true;
    const QRect label = bar->style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, bar);
    // The text is trimmed first, as blanks at its ends may be cut without harm to the reader.
    QVERIFY2(bar->fontMetrics().horizontalAdvance(bar->text().trimmed()) <= label.width(),
             qPrintable(QStringLiteral("\"%1\" in %2 px").arg(bar->text()).arg(label.width())));
    auto* repeat = panel->findChild<QComboBox*>("cbRepeat");
    QVERIFY(repeat);
    // The size hint stands for the width the selector needs for its texts. It is retried because
    // the layout may still settle after the window is exposed.
    QTRY_VERIFY2(repeat->width() >= repeat->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(repeat->width()).arg(repeat->sizeHint().width())));
    panel->window()->hide();
}

void TestFormsTools::smallDialogsBeyondTheTable()
{
    QWidget* params = m_forms.get("GetParamsDialog");
    QVERIFY(params);
    auto* form = qobject_cast<QFormLayout*>(params->layout());
    QVERIFY(form);
    // The information label takes the whole first row, across the name and field columns, so it is
    // found only under the spanning role.
    QLayoutItem* info = form->itemAt(0, QFormLayout::SpanningRole);
    QVERIFY(info && qobject_cast<QLabel*>(info->widget()));
    const QString infoText = static_cast<QLabel*>(info->widget())->text();
    QVERIFY(infoText.contains("<img src=':/images/info4.png'>"));
    QVERIFY(infoText.contains("<b>Адрес шлюза</b>"));
    // Together with the next line this lets the user widen the dialog up to twice its least width
    // but not change its height.
    QCOMPARE(params->maximumWidth(), 2 * params->minimumWidth());
    QCOMPARE(params->maximumHeight(), params->minimumHeight());
    QCOMPARE(params->focusWidget(), params->findChild<QWidget*>("edit_0"));
    auto* paramsBox = params->findChild<QDialogButtonBox*>("buttonBox");
    QCOMPARE(paramsBox->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    QCOMPARE(paramsBox->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));

    QWidget* clock = m_forms.get("DateTimeDialog");
    QVERIFY(clock);
    auto* clockBox = clock->findChild<QDialogButtonBox*>("buttonBox");
    // The standard OK button keeps its role but carries the text for setting the clock, so it is
    // looked up by role and not by text.
    QCOMPARE(clockBox->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Установить"));
    QCOMPARE(clockBox->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QCOMPARE(clock->findChild<QCalendarWidget*>("edDate")->selectedDate(), QDate::currentDate());
    auto* spacer = clock->findChild<QGridLayout*>("gridLayout")->itemAtPosition(2, 1);
    // The position may be empty or hold a widget, so both the item and its spacer are checked
    // before the policy is read.
    QVERIFY(spacer && spacer->spacerItem());
    // Fixed keeps the gap at one height when the dialog grows.
    QCOMPARE(spacer->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

// The drop zone's window flags, attributes, cursor and style rule.
void TestFormsTools::dropZoneBeyondTheTable()
{
    QWidget* zone = m_forms.get("DropZone");
    QVERIFY(zone);
    const Qt::WindowFlags flags = zone->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::X11BypassWindowManagerHint));
    // The zone may appear without taking the focus from the window the user is working in.
    QVERIFY(zone->testAttribute(Qt::WA_ShowWithoutActivating));
    // Mouse events over the picture pass to the zone beneath, so the label does not get in the way
    // of dragging it.
    QVERIFY(zone->findChild<QLabel*>("lImage")->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(zone->cursor().shape(), Qt::SizeAllCursor);
    // By class: the broadcaster renames its drop zone, and a rule under the name would miss it.
    QCOMPARE(zone->styleSheet(), QStringLiteral("DropZone {\n background-color: transparent;\n}"));
}

// The three SIP dialogs: their button texts, their size range and the registration's tab order.
void TestFormsTools::sipDialogsBeyondTheTable()
{
    for (const char* name : {"createsipreg", "createsipsub", "cmakerouteavalible"}) {
        QWidget* dialog = m_forms.get(name);
        QVERIFY(dialog);
        auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
        // The dialog's name goes into the message because the same checks run for three dialogs.
        QVERIFY2(box, name);
        QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Сохранить"));
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QCOMPARE(dialog->maximumWidth(), 2 * dialog->minimumWidth());
        QCOMPARE(dialog->maximumHeight(), dialog->minimumHeight());
    }
    QWidget* reg = m_forms.get("createsipreg");
    const QStringList order{"edRegDesc", "edRegAddress", "edLogin", "edPasswd", "sbInterval", "cbRegPublish"};
    for (int i = 0; i + 1 < order.size(); ++i) {
        // Six names give five steps, with the same walk as in the resources editor.
        QWidget* next = toolFormsNextTabStop(reg->findChild<QWidget*>(order.at(i)));
        QVERIFY2(next && next->objectName() == order.at(i + 1), qPrintable(order.at(i)));
    }
}

// The voice dialog's buttons, the placeholder that cannot be chosen and the strip's spacers.
void TestFormsTools::voiceDialogBeyondTheTable()
{
    if (!m_db)
        QSKIP(qPrintable("no embedded Firebird: " + m_noDatabase));
    QWidget* w = m_forms.get("VoiceSelectDialog");
    QVERIFY(w);
    auto* box = w->findChild<QDialogButtonBox*>("buttonBox");
    QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    // OK starts disabled, since the list's first entry is only a placeholder and nothing has been
    // chosen yet.
    QVERIFY(!box->button(QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    auto* list = w->findChild<QListWidget*>("lwFiles");
    // Without any flags the item can be neither selected nor enabled. The -1 checked next marks it
    // as having no voice behind it.
    QCOMPARE(list->item(0)->flags(), Qt::NoItemFlags);
    QCOMPARE(list->item(0)->data(Qt::UserRole).toInt(), -1);
    auto* strip = w->findChild<QGridLayout*>("gridLayout_3");
    QVERIFY(strip);
    // Either a missing item or one holding a widget ends as null here, so one QVERIFY covers both
    // cases for both spacers.
    QSpacerItem* fixed = strip->itemAtPosition(2, 0) ? strip->itemAtPosition(2, 0)->spacerItem() : nullptr;
    QSpacerItem* stretch = strip->itemAtPosition(5, 0) ? strip->itemAtPosition(5, 0)->spacerItem() : nullptr;
    QVERIFY(fixed && stretch);
    QCOMPARE(fixed->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // The expanding spacer in row 5 takes the spare height, while the fixed one in row 2 keeps a
    // constant gap.
    QCOMPARE(stretch->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

ZEDI_TEST_MAIN(TestFormsTools)
#include "tst_formstools.moc"
