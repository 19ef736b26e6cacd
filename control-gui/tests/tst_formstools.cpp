// The control GUI's tool windows as their classes build them, checked row by row against the
// form tables in tests/forms/tools; what a table cannot say is checked here.
#include <QBoxLayout>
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
#include <QtTest>

#include "appstate.h"
#include "cguitestsupport.h"
#include "controlguistartup.h"
#include "mediabroadcasterform.h"
#include "mediabroadcaster.h"
#include "terminallink/p1manager.h"
#include "zurvcontrolconfig.h"
#include "gui/clickablelabel.h"
#include "prober.h"
#include "proberform.h"
#include "probechannelmon.h"
#include "probehost.h"
#include "p1channel.h"
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

class TestFormsTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void proberBeyondTheTable();
    void mediaBroadcasterBeyondTheTable();
    void channelMonitorBeyondTheTable();
    void controlConfigBeyondTheTable();

private:
    CguiTest::ScratchProgram m_program;
    P1Manager* m_manager = nullptr;
    QSettings* m_settings = nullptr;
    ProbeHost* m_host = nullptr;
    P1Channel* m_channel = nullptr;
    FormTable::Forms m_forms;
};

void TestFormsTools::initTestCase()
{
    initControlGuiResources();
    QVERIFY(m_program.isValid());
    // The settings files in a scratch program folder, with the prober's log pane on.
    m_program.useSettingsPaths();
    tmpDir = m_program.dir() + "/tmp";
    QVERIFY(QDir().mkpath(tmpDir));
    m_program.writeConfig("control-gui.conf", "[Prober]\nLogEnabled=true\nLogPrefilter=false\n");
    applicationTitle = QStringLiteral("RAVA");
    m_settings = new QSettings(m_program.configPath("control-gui.conf"), QSettings::IniFormat);
    m_manager = new P1Manager(nullptr, m_program.dir());
    m_forms.add("Prober", [] { return new Prober(nullptr, nullptr, nullptr); });
    m_host = new ProbeHost(14, nullptr, nullptr);
    m_channel = new P1Channel(P1Channel::Radio, 14, nullptr);
    m_forms.add("ProbeChannelMon", [this] { return new ProbeChannelMon(m_host, m_channel, nullptr); });
    m_forms.add("ZURVControlConfig", [] { return new ZURVControlConfig(nullptr); });
    m_forms.add("ZURVControlConfigEdt", [this] { return new ZURVControlConfigEdt(1, m_settings, QString(), nullptr); });
    m_forms.add("MediaBroadcaster", [this] { return new MediaBroadcaster(m_manager, nullptr, nullptr); });
}

void TestFormsTools::cleanupTestCase()
{
    m_forms.clear();
    delete m_manager;
    m_manager = nullptr;
    delete m_channel;
    delete m_settings;
    delete m_host;
}

void TestFormsTools::properties_data()
{
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_TOOLS_DIR)));
}

void TestFormsTools::properties()
{
    FORM_TABLE_CHECK(m_forms);
}

// Layout stretches, the tab order, the log font's smoothing and the indicators' cursor.
void TestFormsTools::proberBeyondTheTable()
{
    auto* prober = qobject_cast<Prober*>(m_forms.get("Prober"));
    QVERIFY(prober);
    ProberForm* ui = prober->form();
    auto* outer = prober->findChild<QBoxLayout*>("verticalLayout_2");
    QVERIFY(outer);
    QCOMPARE(outer->stretch(0), 1);
    auto* work = prober->findChild<QBoxLayout*>("verticalLayout");
    QVERIFY(work);
    QCOMPARE(work->stretch(2), 1);
    // Past the tree's own parts the focus chain goes on to the close button.
    QWidget* next = ui->treeSE->nextInFocusChain();
    while (next && ui->treeSE->isAncestorOf(next))
        next = next->nextInFocusChain();
    QCOMPARE(next, static_cast<QWidget*>(ui->btClose));
    QCOMPARE(ui->edLog->font().styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
    for (QWidget* w : {static_cast<QWidget*>(ui->lAudioSpeaker), static_cast<QWidget*>(ui->lAudioMicrophone),
                       static_cast<QWidget*>(ui->lAudioVolume)})
        QCOMPARE(w->cursor().shape(), Qt::PointingHandCursor);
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
    const QList<int> rows{1, 10, 1, 5};
    for (int row = 0; row < rows.size(); ++row)
        QCOMPARE(grid->rowStretch(row), rows.at(row));
    QCOMPARE(grid->columnStretch(0), 7);
    QCOMPARE(grid->columnStretch(1), 10);
    QVERIFY(editor->findChild<QTableWidget*>("tableWidget_2")->isColumnHidden(1));
    for (QWidget* form : {editor, m_forms.get("ZURVControlConfigEdt")}) {
        auto* box = form->findChild<QDialogButtonBox*>("buttonBox");
        QVERIFY(box);
        QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    }
    ZURVControlConfigEdt key(2, m_settings, QStringLiteral("Prober"), nullptr);
    QCOMPARE(key.windowTitle(), QStringLiteral("Добавление параметра"));
}

ZEDI_TEST_MAIN(TestFormsTools)
#include "tst_formstools.moc"
