// The main window's form on a host window, offscreen: object names, menus, pages and the
// automatic connection of "on_<object>_<signal>" slots. Writes a screenshot to ZEDI_SCREENSHOT_DIR.
#include "appstate.h"
#include "testsupport/lenientxml.h"
#include "testsupport/timeoutscale.h"
#include "cguitestsupport.h"
#include "faketerminalpeer.h"
#include "chalvomonitoring.h"
#include "clocktoolbar.h"
#include "cp3monitoringclient.h"
#include "controlguistartup.h"
#include "datetimedialog.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "diagramtextitem.h"
#include "diagramview.h"
#include "elementtypes.h"
#include "eventlogpanel.h"
#include "mainwindow.h"
#include "journalpages.h"
#include "checkcombobox.h"
#include "dropzone.h"
#include "mediabroadcaster.h"
#include "mediabroadcasterform.h"
#include "prober.h"
#include <QPushButton>
#include "mainwindowform.h"
#include "toolwindowfactory.h"
#include "cguidbtestutil.h"
#include "geoitem.h"
#include "flashdrives.h"
#include "mainwindowjournals.h"
#include "schemestore.h"
#include "geoitemtitle.h"
#include "arrow.h"
#include <QElapsedTimer>
#include <QPointer>
#include <QTabWidget>
#include <QScrollArea>
#include <QLabel>

#include <csignal>
#include <sys/resource.h>

#include <QAction>
#include "gui/aboutdialog.h"
#include "gui/idledetector.h"
#include "gui/screensaverex.h"
#include "gui/versioninfo.h"
#include "ui_aboutdialog.h"
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QTableView>
#include "dbtoolsremote.h"
#include <QMediaPlayer>
#include "monitoringalerter.h"
#include "terminaleditor.h"
#include "testsupport/stylesheetids.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QUdpSocket>
#include <QValidator>
#include <QAudio>
#include <QApplication>
#include <QSpinBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QTreeWidget>
#include <QToolBar>
#include <QWidgetAction>
#include <QToolButton>
#include <QGraphicsView>
#include <QSettings>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

namespace {

// Records which of the by-name slots fired.
class FormHost : public QMainWindow
{
    Q_OBJECT
public:
    // Empty until a test calls setupUi(&host), which creates the objects with the host as parent
    // and also connects the slots below by their names; no test connects them itself.
    Ui_MainWindow ui;
    // Filled in the order in which the slots run, so a comparison with a whole list checks the
    // order, missing calls and doubled calls together.
    QStringList calls;

public slots:
    // The slot names are the binding: Qt splits "on_acExitToTech_triggered" into the object's name
    // and the signal. Renaming an action or a slot breaks the connection without a compiler error.
    // The slots with an argument append it, so a toggle to on is recorded as "acShowProtocol 1".
    void on_acExitToTech_triggered() { calls << "acExitToTech"; }
    void on_acShowShemeTree_toggled(bool on) { calls << QStringLiteral("acShowShemeTree %1").arg(on); }
    void on_acShowProtocol_toggled(bool on) { calls << QStringLiteral("acShowProtocol %1").arg(on); }
    void on_acShemeHandPanning_toggled(bool on) { calls << QStringLiteral("acShemeHandPanning %1").arg(on); }
    void on_acSchemeItemsMovable_toggled(bool on) { calls << QStringLiteral("acSchemeItemsMovable %1").arg(on); }
    void on_acUserChange_triggered() { calls << "acUserChange"; }
    void on_acDBBackup_triggered() { calls << "acDBBackup"; }
    void on_acDBRestore_triggered() { calls << "acDBRestore"; }
    void on_acDBFileman_triggered() { calls << "acDBFileman"; }
    void on_acTrainerUpdater_triggered() { calls << "acTrainerUpdater"; }
    void on_acMonitoringSync_triggered() { calls << "acMonitoringSync"; }
    void on_acSchemeArrowView_toggled(bool on) { calls << QStringLiteral("acSchemeArrowView %1").arg(on); }
    void on_btAlarmSound_toggled(bool on) { calls << QStringLiteral("btAlarmSound %1").arg(on); }
    void on_btLastEvent_clicked() { calls << "btLastEvent"; }
    void on_sliderAlarmVolume_valueChanged(int value) { calls << QStringLiteral("sliderAlarmVolume %1").arg(value); }
};

// Entries of a menu or tool bar: object names, "-" for a separator.
QStringList entries(const QWidget* widget)
{
    QStringList names;
    // An action that opens a sub-menu is listed under the menu's object name, not the action's
    // own, because it is the menu that the form names. The separator test comes first, so a
    // separator gives "-" whatever else it carries.
    for (QAction* a : widget->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->objectName() : a->objectName());
    return names;
}

} // namespace

// A sender whose class name has no capitals, as some of the program's tool classes.
class lowercasesender : public QObject
{
    Q_OBJECT
signals:
    // Emitted by logLineNamesItsSender, where the class name without a capital makes the log fall
    // back to the first two letters, "lo".
    void line(const QString& text);
};

// The trainer tool as the main window sees it: signals and slots by name.
class FakeTrainerUpdater : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // These lists record the arguments of the slots below, so that trainerToolAndPresetMenu can
    // tell from outside that the window's signals arrived, once and with the right host or preset
    // id.
    QList<int> successes;
    QList<int> presets;
    QList<int> prepared;
signals:
    // The window knows this class through a QWidget pointer and its meta-object, so the
    // signatures, argument types included, are what joins the two. A change here has to match the
    // names the window connects.
    void logMessage(QString msg);
    void presetChanged();
    void prepareUpdateFiles(int hostId, uint uiversion);
    void updateTerminalConfig(int hostId, ZURVTerminalConfigFilesInfo filesInfo);
public slots:
    // Takes the host id out of the record because that is what the test compares; the other fields
    // play no part here.
    void on_trainerUpdateFilesPrepared(ZURVTerminalConfigFilesInfo filesInfo) { prepared << filesInfo.hostId; }
    void on_trainerUpdateSuccess(int hostId) { successes << hostId; }
    void selectPreset(int id) { presets << id; }
};

// Reads and closes each message box as it opens, so that a failure cannot hang the test.
class MessageBoxCloser
{
public:
    // Construct it before the action that may open a box. A modal box runs its own event loop,
    // which still serves this timer, so the box is accepted from inside the call that opened it
    // and that call returns.
    MessageBoxCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast leaves other modal windows alone: with no modal widget, or one that is not
            // a message box, the tick does nothing and the next one looks again 20 ms later.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        m_timer.start(20);
    }
    // Starts empty and is not cleared between boxes, so an empty string proves that no box has
    // appeared so far, and a test that expects a second box must compare with a text that differs
    // from the first.
    QString shown; // the text of the last box closed

private:
    // A member, so it ends with the closer; the lambda holds a plain pointer to the closer and
    // must not be called after that.
    QTimer m_timer;
};

// Each private slot without the suffix "_data" is a test, run once for every row its "_data"
// partner adds. The tests share the program's globals, such as currentUserRole, trainerEnabled and
// elementTypes: makeWindow resets some of them, and a test that changes others puts them back
// itself. Most windows live on a ScratchProgram, which is declared first so that its directory
// outlasts the window.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // The forms, pictures and style sheets are read through ":/" paths, so the resources have to
    // be registered before the first form is built.
    void initTestCase() { initControlGuiResources(); }

    // Builds the form on a bare host, without the program's window around it, so what is compared
    // here is the state right after setupUi. Things the real window later hides or adds are
    // covered by constructionHidesAndAdds.
    void formObjects()
    {
        FormHost host;
        host.ui.setupUi(&host);
        QCOMPARE(host.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(host.size(), QSize(1254, 1014));
        QCOMPARE(host.windowTitle(), QStringLiteral("МэйнУиндоу"));

        const QStringList actions{"acExitToTech", "miFileLoad", "miFileSave", "miSchemePrint", "miSetup",
                                  "acShowShemeTree", "acShowProtocol", "acShemeHandPanning", "acUserChange",
                                  "acDBBackup", "acDBRestore", "acPowerRestart", "acPowerShutdown",
                                  "acSchemeItemsMovable", "acPowerRestartApp", "acPowerCloseApp", "acTrainerUpdater",
                                  "acTrainerUpdaterPresetBtn", "acTrainerUpdaterPresetMenu", "acDBParameterUpdate",
                                  "acMonitoringComplect", "acResources", "acMonitoringSync", "acDBFileman",
                                  "acZURVControlConfig", "miSystemAccessControl", "acSchemeArrowView", "acProber",
                                  "acMediaBroadcaster", "acAgents"};
        // Guards the list itself: an entry lost from it by an edit would otherwise just leave one
        // action unchecked and the test would still pass.
        QCOMPARE(actions.size(), 30);
        QStringList checkable;
        for (const QString& name : actions) {
            const auto found = host.findChildren<QAction*>(name);
            // The size has to be exactly one: none means a missing or renamed action, two would
            // make findChild and the binding by name pick one of them silently.
            QVERIFY2(found.size() == 1, qPrintable(name));
            QCOMPARE(found.first()->parent(), &host);
            QVERIFY2(!found.first()->text().isEmpty(), qPrintable(name));
            if (found.first()->isCheckable())
                checkable << name;
        }
        // The names were collected while walking through the list above, so the expected order is
        // that of the list and not that of the form.
        QCOMPARE(checkable, (QStringList{"acShowShemeTree", "acShowProtocol", "acShemeHandPanning",
                                         "acSchemeItemsMovable", "acSchemeArrowView"}));
        QCOMPARE(host.ui.acShemeHandPanning->toolTip().count(QStringLiteral("<p>")), 3);
        QCOMPARE(host.ui.acAgents->menuRole(), QAction::NoRole);

        // Compares whole menus, separators included, so a moved or doubled entry fails as well as
        // a missing one. Sub-menus appear in their parent's list by name and are then checked by
        // themselves.
        QCOMPARE(entries(host.ui.menuBar), (QStringList{"miFile", "miOptions"}));
        QCOMPARE(entries(host.ui.miFile), (QStringList{"miDBTools", "-", "miSchemePrint", "-", "acUserChange",
                                                       "menuPower", "-", "acExitToTech"}));
        QCOMPARE(entries(host.ui.miDBTools), (QStringList{"acDBBackup", "acDBRestore", "-", "acDBFileman"}));
        QCOMPARE(entries(host.ui.menuPower),
                 (QStringList{"acPowerRestartApp", "acPowerCloseApp", "-", "acPowerRestart", "acPowerShutdown"}));
        QCOMPARE(entries(host.ui.miOptions),
                 (QStringList{"miSetup", "-", "miSystemAccessControl", "acZURVControlConfig", "-", "acResources",
                              "acAgents", "-", "acDBParameterUpdate", "acMonitoringComplect", "-", "acTrainerUpdater",
                              "acTrainerUpdaterPresetMenu"}));
        QCOMPARE(entries(host.ui.mainToolbar), (QStringList{"acExitToTech", "miFileLoad", "miFileSave"}));
        QCOMPARE(host.toolBarArea(host.ui.mainToolbar), Qt::TopToolBarArea);
        QVERIFY(!host.ui.mainToolbar->isMovable());

        auto* tabs = host.findChild<QTabWidget*>("mainTabs");
        QStringList titles, pages;
        // Titles and object names are gathered in one walk, so position i in both lists is the
        // same tab. Code that looks up a page uses its object name; the title is what the operator
        // reads.
        for (int i = 0; i < tabs->count(); ++i) {
            titles << tabs->tabText(i);
            pages << tabs->widget(i)->objectName();
        }
        QCOMPARE(pages, (QStringList{"tbScheme", "tbLog", "tbStats", "tbLogins", "tbOperatorActions", "tbSao",
                                     "tbStatistics"}));
        QCOMPARE(titles, (QStringList{"Схема Комплекса", "Журнал Мониторинга", "Статистика по ВЕЛК", "Журнал RAVA",
                                      "Журнал ВЕЛК", "Аварийное Оповещение", "Статистика отказов"}));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(host.findChild<QTabWidget*>("tabsSchemeTrees")->currentWidget()->objectName(),
                 QStringLiteral("tabTreeTypes"));

        // The splitters' panes, the navigation pane's limits, the counter bar's order.
        QCOMPARE(host.ui.splitterMainVert->widget(0), host.ui.widgetSchemeTop);
        QCOMPARE(host.ui.splitterMainVert->widget(1), host.ui.pMessageLogContainer);
        QCOMPARE(host.ui.splitterMainHorz->widget(0), host.ui.pNavPlaceholder);
        QCOMPARE(host.ui.splitterMainHorz->widget(1), host.ui.pScenePlaceholder);
        QVERIFY(!host.ui.splitterMainVert->childrenCollapsible() && !host.ui.splitterMainHorz->childrenCollapsible());
        QCOMPARE(host.ui.pNavPlaceholder->minimumWidth(), 200);
        QCOMPARE(host.ui.pNavPlaceholder->maximumWidth(), 400);
        QCOMPARE(host.ui.pSystemElementProps->parentWidget(), host.ui.pScenePlaceholder);
        QStringList bar;
        // Takes the widget of each layout item without a check, so the counter bar must consist of
        // widgets alone: a spacer or a nested layout would give a null pointer here.
        for (int i = 0; i < host.ui.horizontalLayout_3->count(); ++i)
            bar << host.ui.horizontalLayout_3->itemAt(i)->widget()->objectName();
        QCOMPARE(bar, (QStringList{"btAlarmSound", "sliderAlarmVolume", "frame", "btEventCountEmergency",
                                   "btEventCountError", "btEventCountAlarm", "btEventCountWarning", "btEventCountOk",
                                   "btEventCountInfo", "frameLine1", "btLastEvent"}));
        // Index 10 is the eleventh entry of the list above, btLastEvent. Its stretch of 1 gives it
        // the spare width, so the counters keep their place while the text of the last event
        // varies.
        QCOMPARE(host.ui.horizontalLayout_3->stretch(10), 1);
        QCOMPARE(host.ui.btEventCountAlarm->text(), QStringLiteral("9999"));
        QVERIFY(host.ui.btEventCountAlarm->isCheckable() && !host.ui.btEventCountAlarm->isChecked());
        QCOMPARE(host.ui.sliderAlarmVolume->value(), 100);

        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        CguiTest::writeScreenshot(&host, "mainwindow-form.png");
    }

    // setupUi gives the name "MainWindow" to a host without a name and leaves an existing one
    // alone. formObjects covers the first case, this test the second.
    void namedWindowKeepsItsName()
    {
        FormHost host;
        host.setObjectName("Other");
        host.ui.setupUi(&host);
        QCOMPARE(host.objectName(), QStringLiteral("Other"));
    }

    // The journal and statistics pages' objects by name: each object of its class in the widget
    // that holds it (a layout: the widget it is installed on).
    void journalPageForms_data()
    {
        // The row's tag is the object's own name, so a name can appear once in the table and a
        // failure names the object directly. The holder is the object name of the widget around
        // it.
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("holder");
        // The three strings are converted from Latin-1, which is enough because object and class
        // names are plain ASCII.
        const auto row = [](const char* object, const char* className, const char* holder) {
            QTest::newRow(object) << QString::fromLatin1(object) << QString::fromLatin1(className)
                                  << QString::fromLatin1(holder);
        };
        // tbLog
        for (auto [object, className, holder] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"verticalLayout", "QVBoxLayout", "tbLog"}, {"gridLayout_8", "QGridLayout", "widgetButtons1"},
                 {"horizontalLayout_5", "QHBoxLayout", "widgetFilters"}, {"horizontalLayout", "QHBoxLayout", "gbEventFilter"},
                 {"widget_3", "QWidget", "gbEventFilter"}, {"verticalLayout_9", "QVBoxLayout", "widget_3"},
                 {"widgetLogFilters", "QWidget", "gbEventFilter"}, {"formLayout_2", "QFormLayout", "widgetLogFilters"},
                 {"widget", "QWidget", "widgetLogFilters"}, {"horizontalLayout_7", "QHBoxLayout", "widget"},
                 {"widget_2", "QWidget", "widgetLogFilters"}, {"horizontalLayout_13", "QHBoxLayout", "widget_2"},
                 {"horizontalLayout_6", "QHBoxLayout", "gbEventInfo"}, {"pEventInfoTools", "QWidget", "gbEventInfo"},
                 {"verticalLayout_10", "QVBoxLayout", "pEventInfoTools"},
                 {"widgetLogMessageParams", "QWidget", "gbEventInfo"},
                 {"formLayout", "QFormLayout", "widgetLogMessageParams"},
                 {"label_15", "QLabel", "widgetLogMessageParams"}, {"label_20", "QLabel", "widgetLogMessageParams"},
                 {"label_22", "QLabel", "widgetLogMessageParams"},
                 {"verticalLayout_4", "QVBoxLayout", "pEventLogContainer"},
                 {"horizontalLayout_4", "QHBoxLayout", "pEventLogCounters"},
                 // tbStats
                 {"gridLayout_15", "QGridLayout", "tbStats"}, {"gridLayout_9", "QGridLayout", "widgetButtons1_Stat"},
                 {"horizontalLayout_8", "QHBoxLayout", "widgetFilters_Stat"},
                 {"horizontalLayout_2", "QHBoxLayout", "gbEventFilter_Stat"}, {"widget_4", "QWidget", "gbEventFilter_Stat"},
                 {"verticalLayout_11", "QVBoxLayout", "widget_4"}, {"widget_7", "QWidget", "gbEventFilter_Stat"},
                 {"formLayout_3", "QFormLayout", "widget_7"}, {"widget_8", "QWidget", "widget_7"},
                 {"horizontalLayout_16", "QHBoxLayout", "widget_8"}, {"widget_9", "QWidget", "widget_7"},
                 {"horizontalLayout_15", "QHBoxLayout", "widget_9"},
                 {"verticalLayout_6", "QVBoxLayout", "pEventLogContainer_Stat"},
                 {"horizontalLayout_11", "QHBoxLayout", "pEventLogCounters_Stat"},
                 {"gridLayout_16", "QGridLayout", "pEventLogContainer_StatChans"},
                 {"horizontalLayout_9", "QHBoxLayout", "gbEventInfo_Stat"},
                 {"gridLayout", "QGridLayout", "widgetLogMessageParams_2"},
                 // tbLogins
                 {"verticalLayout_8", "QVBoxLayout", "tbLogins"}, {"gridLayout_11", "QGridLayout", "widgetButtons1_Logins"},
                 {"horizontalLayout_10", "QHBoxLayout", "widgetFilters_Logins"},
                 {"horizontalLayout_17", "QHBoxLayout", "gbEventFilter_Logins"},
                 {"widget_5", "QWidget", "gbEventFilter_Logins"}, {"verticalLayout_12", "QVBoxLayout", "widget_5"},
                 {"widget_10", "QWidget", "gbEventFilter_Logins"}, {"formLayout_4", "QFormLayout", "widget_10"},
                 {"widget_11", "QWidget", "widget_10"}, {"horizontalLayout_12", "QHBoxLayout", "widget_11"},
                 {"widget_12", "QWidget", "widget_10"}, {"horizontalLayout_18", "QHBoxLayout", "widget_12"},
                 {"verticalLayout_7", "QVBoxLayout", "pEventLogContainer_Logins"},
                 {"horizontalLayout_14", "QHBoxLayout", "pEventLogCounters_Logins"},
                 // tbOperatorActions
                 {"verticalLayout_18", "QVBoxLayout", "tbOperatorActions"},
                 {"gridLayout_14", "QGridLayout", "widgetButtons1_Actions"},
                 {"horizontalLayout_26", "QHBoxLayout", "widgetFilters_Actions"},
                 {"horizontalLayout_27", "QHBoxLayout", "gbEventFilter_Actions"},
                 {"widget_18", "QWidget", "gbEventFilter_Actions"}, {"verticalLayout_17", "QVBoxLayout", "widget_18"},
                 {"widget_19", "QWidget", "gbEventFilter_Actions"}, {"formLayout_6", "QFormLayout", "widget_19"},
                 {"widget_20", "QWidget", "widget_19"}, {"horizontalLayout_28", "QHBoxLayout", "widget_20"},
                 {"widget_21", "QWidget", "widget_19"}, {"horizontalLayout_29", "QHBoxLayout", "widget_21"},
                 {"horizontalLayout_30", "QHBoxLayout", "gbEventInfo_Actions"},
                 {"gridLayout_13", "QGridLayout", "widgetLogMessageParams_3"},
                 {"verticalLayout_16", "QVBoxLayout", "pEventLogContainer_Actions"},
                 {"horizontalLayout_25", "QHBoxLayout", "pEventLogCounters_Actions"},
                 // tbSao
                 {"verticalLayout_15", "QVBoxLayout", "tbSao"}, {"gridLayout_12", "QGridLayout", "widgetButtons1_Sao"},
                 {"horizontalLayout_19", "QHBoxLayout", "widgetFilters_Sao"},
                 {"horizontalLayout_20", "QHBoxLayout", "gbEventFilter_Sao"}, {"widget_13", "QWidget", "gbEventFilter_Sao"},
                 {"verticalLayout_13", "QVBoxLayout", "widget_13"}, {"widget_14", "QWidget", "gbEventFilter_Sao"},
                 {"formLayout_5", "QFormLayout", "widget_14"}, {"widget_15", "QWidget", "widget_14"},
                 {"horizontalLayout_21", "QHBoxLayout", "widget_15"}, {"widget_16", "QWidget", "widget_14"},
                 {"horizontalLayout_22", "QHBoxLayout", "widget_16"},
                 {"verticalLayout_14", "QVBoxLayout", "pEventLogContainer_Sao"},
                 {"horizontalLayout_23", "QHBoxLayout", "pEventLogCounters_Sao"},
                 // tbStatistics
                 {"gridLayout_21", "QGridLayout", "tbStatistics"}, {"gridLayout_17", "QGridLayout", "widgetButtons1_2"},
                 {"horizontalLayout_31", "QHBoxLayout", "gbEventFilter_2"}, {"widget_6", "QWidget", "gbEventFilter_2"},
                 {"verticalLayout_19", "QVBoxLayout", "widget_6"}, {"widgetLogFilters_2", "QWidget", "gbEventFilter_2"},
                 {"formLayout_7", "QFormLayout", "widgetLogFilters_2"}, {"widget_22", "QWidget", "widgetLogFilters_2"},
                 {"horizontalLayout_32", "QHBoxLayout", "widget_22"}, {"widget_23", "QWidget", "widgetLogFilters_2"},
                 {"horizontalLayout_33", "QHBoxLayout", "widget_23"},
                 {"horizontalLayout_34", "QHBoxLayout", "gbEventInfo_2"},
                 {"pEventInfoTools_Statistics", "QWidget", "gbEventInfo_2"},
                 {"verticalLayout_20", "QVBoxLayout", "pEventInfoTools_Statistics"},
                 {"widgetLogMessageParams_4", "QWidget", "gbEventInfo_2"},
                 {"formLayout_8", "QFormLayout", "widgetLogMessageParams_4"},
                 {"label_17", "QLabel", "widgetLogMessageParams_4"}, {"label_23", "QLabel", "widgetLogMessageParams_4"},
                 {"gridLayout_20", "QGridLayout", "gridLayoutWidget"}, {"gridLayout_18", "QGridLayout", "tabTreeTypes_2"},
                 {"gridLayout_19", "QGridLayout", "tabTreeGeo_2"}, {"gridLayout_25", "QGridLayout", "gridLayoutWidget_4"},
                 {"gridLayout_22", "QGridLayout", "gridLayoutWidget_2"}, {"gridLayout_24", "QGridLayout", "gridLayoutWidget_3"},
                 {"horizontalLayout_35", "QHBoxLayout", "pEventLogCounters_2"}})
            row(object, className, holder);
    }

    // The page form is built into the main form, so host.ui.setupUi must run first. The search
    // starts at the host and covers both forms, which means that a page object sharing its name
    // with one of the main form fails here as two objects.
    void journalPageForms()
    {
        QFETCH(QString, object);
        QFETCH(QString, className);
        QFETCH(QString, holder);
        FormHost host;
        host.ui.setupUi(&host);
        JournalPagesForm pages;
        pages.setupUi(&host.ui);
        const QList<QObject*> found = host.findChildren<QObject*>(object);
        QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1 objects named %2").arg(found.size()).arg(object)));
        QCOMPARE(QString::fromLatin1(found.first()->metaObject()->className()), className);
        QWidget* owner = nullptr;
        // A layout is no widget, so the widget it serves is asked for instead. parentWidget()
        // climbs through enclosing layouts, and therefore a nested layout also yields the widget
        // it finally belongs to.
        if (auto* layout = qobject_cast<QLayout*>(found.first()))
            owner = layout->parentWidget();
        else
            owner = qobject_cast<QWidget*>(found.first())->parentWidget();
        QVERIFY(owner);
        QCOMPARE(owner->objectName(), holder);
        // Being parented to a widget does not yet mean being installed on it, hence the second
        // check. It is left out for a layout inside another layout, since widget->layout() then
        // returns the outer one.
        if (auto* layout = qobject_cast<QLayout*>(found.first()); layout && !layout->parent()->inherits("QLayout"))
            QCOMPARE(owner->layout(), layout);
    }

    // What the page tables fix besides names: the operator actions' filter row ends in a 2 x 20
    // spacer; the login and alarm pages' end labels align as their start labels, and their filter
    // rows give the stretch to the spacer.
    void journalPageFilterRows()
    {
        FormHost host;
        host.ui.setupUi(&host);
        JournalPagesForm pages;
        pages.setupUi(&host.ui);
        auto* actions = host.findChild<QHBoxLayout*>("horizontalLayout_26");
        QVERIFY(actions);
        // The count fixes the positions used below: item 1 takes the stretch and item 2 is the
        // spacer. With another item in the row the indexes would point at something else.
        QCOMPARE(actions->count(), 3);
        QVERIFY(actions->itemAt(2)->spacerItem());
        QCOMPARE(actions->itemAt(2)->sizeHint(), QSize(2, 20));
        QCOMPARE(actions->stretch(1), 1);
        for (const char* label : {"lEventFilterEndDate_Logins", "label_16"})
            QCOMPARE(host.findChild<QLabel*>(label)->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        // The counterpart of the loop above: the same kind of label on the event log page must not
        // have this alignment, so a change applied to all the pages alike is caught.
        QVERIFY(host.findChild<QLabel*>("lEventFilterEndDate")->alignment() != (Qt::AlignRight | Qt::AlignVCenter));
        for (const char* row : {"horizontalLayout_10", "horizontalLayout_19"}) {
            auto* layout = host.findChild<QHBoxLayout*>(row);
            // The spacer is looked for before its stretch is compared, because stretch(1) gives a
            // number for whatever item stands at that position.
            QVERIFY(layout && layout->itemAt(1)->spacerItem());
            QCOMPARE(layout->stretch(1), 1);
        }
        // Each button row's spacer keeps its own column, right after the last button or after a gap.
        for (auto [grid, column] : std::initializer_list<std::pair<const char*, int>>{
                 {"gridLayout_8", 7}, {"gridLayout_9", 5}, {"gridLayout_11", 4}, {"gridLayout_14", 4},
                 {"gridLayout_12", 1}, {"gridLayout_17", 7}}) {
            auto* layout = host.findChild<QGridLayout*>(grid);
            QVERIFY2(layout, grid);
            // itemAtPosition returns null for an empty cell, so a spacer that slid to a
            // neighbouring column fails the next check with the grid's name and is not
            // dereferenced.
            QLayoutItem* item = layout->itemAtPosition(0, column);
            QVERIFY2(item && item->spacerItem(), grid);
            QCOMPARE(item->sizeHint(), QSize(40, 20));
        }
    }

    // The journal pages' widget settings that the operator sees: export and print buttons found by
    // name (the message buttons are not), fixed filter groups, the alarm table's fixed width, the
    // date and time formats with their calendars, the totals trees as Qt draws a tree by default.
    void journalPageWidgetSettings()
    {
        FormHost host;
        host.ui.setupUi(&host);
        JournalPagesForm pages;
        pages.setupUi(&host.ui);
        // Both expressions need the whole word "Export" or "Print". "btEventLogExport_Stat"
        // matches, whereas "btEventLogExp" and "btEventLogPri_2", the buttons for a single
        // message, do not. The window gives its drive menu to what the export expression matches,
        // so a new button's name decides whether it gets one.
        const QRegularExpression exportName(QStringLiteral("^bt(EventLog|Report)Export.*"));
        const QRegularExpression printName(QStringLiteral("^bt(EventLog|Report)Print.*"));
        QStringList exports, prints;
        for (QToolButton* b : host.findChildren<QToolButton*>()) {
            if (exportName.match(b->objectName()).hasMatch()) {
                exports << b->objectName();
                QCOMPARE(b->popupMode(), QToolButton::InstantPopup);
            }
            if (printName.match(b->objectName()).hasMatch())
                prints << b->objectName();
        }
        // findChildren returns the buttons in the order of the object tree. Sorting both lists
        // makes the comparison independent of the order in which the pages are built.
        exports.sort();
        prints.sort();
        QCOMPARE(exports, (QStringList{"btEventLogExport", "btEventLogExport_Actions", "btEventLogExport_Logins",
                                       "btEventLogExport_Stat", "btEventLogExport_Statistics"}));
        QCOMPARE(prints, (QStringList{"btEventLogPrint", "btEventLogPrint_Actions", "btEventLogPrint_Logins",
                                      "btEventLogPrint_Stat", "btEventLogPrint_Statistics"}));
        for (const char* message : {"btEventLogExp", "btEventLogPri", "btEventLogExp_2", "btEventLogPri_2"})
            QVERIFY2(host.findChild<QToolButton*>(message), message);

        for (const char* box : {"gbEventFilter", "gbEventFilter_Stat", "gbEventFilter_Logins", "gbEventFilter_Actions",
                                "gbEventFilter_Sao", "gbEventFilter_2"}) {
            auto* group = host.findChild<QGroupBox*>(box);
            QVERIFY2(group, box);
            // Fixed policy and minimum width belong together here: the policy alone would let the
            // group follow its size hint, which changes with the labels' language.
            QCOMPARE(group->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(group->minimumWidth(), 400);
        }
        QTableView* alarms = pages.sao.table;
        // Minimum and maximum are both 400, so the table keeps its width whatever the splitter or
        // the layout offers; its last column then takes what the others leave.
        QCOMPARE(alarms->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(alarms->minimumWidth(), 400);
        QCOMPARE(alarms->maximumWidth(), 400);
        QCOMPARE(alarms->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(alarms->horizontalHeader()->stretchLastSection());
        QVERIFY(!pages.tableEventLog_AlarmPaths->horizontalHeader()->stretchLastSection());
        QCOMPARE(pages.tableEventLog_AlarmPaths->horizontalHeader()->defaultSectionSize(), 180);

        // Finds date edits and time edits together, as both QDateEdit and QTimeEdit derive from
        // QDateTimeEdit. The count keeps the loop below from passing over an edit that is missing.
        const QList<QDateTimeEdit*> edits = host.findChildren<QDateTimeEdit*>();
        QCOMPARE(edits.size(), 24);
        for (QDateTimeEdit* edit : edits) {
            // A successful cast to QTimeEdit picks the expected format: "HH:mm:ss" for a time edit
            // and "dd.MM.yyyy" for the rest. The calendar setting is expected on both kinds.
            const bool time = qobject_cast<QTimeEdit*>(edit);
            QCOMPARE(edit->displayFormat(), time ? QStringLiteral("HH:mm:ss") : QStringLiteral("dd.MM.yyyy"));
            QVERIFY2(edit->calendarPopup(), qPrintable(edit->objectName()));
        }
        QCOMPARE(pages.cbEventFilterSeType->maxVisibleItems(), 24);

        for (QTreeWidget* tree : {pages.tableStatsByChannel, pages.tableStatsByChannel_2}) {
            QVERIFY2(tree->rootIsDecorated(), qPrintable(tree->objectName()));
            QCOMPARE(tree->frameShape(), QFrame::NoFrame);
            QCOMPARE(tree->header()->minimumSectionSize(), 50);
        }
        // With Ignored the tree's size hint does not count vertically, so a long list of totals
        // cannot push the other parts of its page aside.
        QCOMPARE(pages.tableStatsByChannel_2->sizePolicy().verticalPolicy(), QSizePolicy::Ignored);

        for (auto [bar, spacing] : std::initializer_list<std::pair<const char*, int>>{
                 {"horizontalLayout_4", 6}, {"horizontalLayout_14", 20}, {"horizontalLayout_25", 20},
                 {"horizontalLayout_23", 20}, {"horizontalLayout_35", 6}})
            QCOMPARE(host.findChild<QHBoxLayout*>(bar)->spacing(), spacing);
        for (QToolButton* counter : pages.statisticsCounters) {
            QCOMPARE(counter->minimumWidth(), 82);
            QCOMPARE(counter->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(pages.statisticsCounters[0]->baseSize(), QSize(82, 0));
        QCOMPARE(pages.edEventFilterRowCount_Statistics->maximum(), 10000);
        QCOMPARE(pages.edEventFilterRowCount_Statistics->singleStep(), 100);
        QCOMPARE(host.findChild<QTabWidget*>("tabsSchemeTrees_2")->currentIndex(), 1);
        QVERIFY(!pages.splitterEventLog_Stat->childrenCollapsible());
        // The two splitters differ on purpose in this check: the statistics page's panes cannot be
        // collapsed by dragging, those of splitter_2 can.
        QVERIFY(host.findChild<QSplitter*>("splitter_2")->childrenCollapsible());
    }

    // Nothing is connected here by hand, so each recorded call proves that setupUi made the
    // connection. The checkable actions start unchecked and one trigger switches them on, which is
    // why their records end in 1.
    void slotsBoundByName()
    {
        FormHost host;
        host.ui.setupUi(&host);
        for (QAction* a : {host.ui.acExitToTech, host.ui.acUserChange, host.ui.acDBBackup, host.ui.acDBRestore,
                           host.ui.acDBFileman, host.ui.acTrainerUpdater, host.ui.acMonitoringSync,
                           host.ui.acShowShemeTree, host.ui.acShowProtocol, host.ui.acShemeHandPanning,
                           host.ui.acSchemeItemsMovable, host.ui.acSchemeArrowView})
            a->trigger();
        host.ui.btAlarmSound->click();
        host.ui.btLastEvent->click();
        // The slider starts at 100, so 40 is a real change. Setting the value it already has would
        // emit no valueChanged and leave no record.
        host.ui.sliderAlarmVolume->setValue(40);
        QCOMPARE(host.calls, (QStringList{"acExitToTech", "acUserChange", "acDBBackup", "acDBRestore", "acDBFileman",
                                          "acTrainerUpdater", "acMonitoringSync", "acShowShemeTree 1",
                                          "acShowProtocol 1", "acShemeHandPanning 1", "acSchemeItemsMovable 1",
                                          "acSchemeArrowView 1", "btAlarmSound 1", "btLastEvent",
                                          "sliderAlarmVolume 40"}));
    }

    // Works on the panel alone, with a timer owned by the test, so that the list's limit and the
    // counters can be checked without a window or a journal. The severity is the second argument
    // of addLine and decides counter, colour and icon.
    void eventListCapAndCounters()
    {
        FormHost host;
        host.ui.setupUi(&host);
        // A single shot of 600 ms that the panel starts when a line arrives. The test looks at
        // whether it is active and does not wait for it.
        QTimer refresh;
        refresh.setSingleShot(true);
        refresh.setInterval(600);
        EventLogPanel panel(&host.ui, &refresh);
        panel.initCounters();
        panel.resetCounters();
        QListWidget* list = host.ui.messageLog;
        for (int i = 0; i < 99; ++i)
            panel.addLine(QStringLiteral("line %1").arg(i), 4, 0, EventLogPanel::NoLogId);
        QCOMPARE(list->count(), 99);
        panel.addLine("line 99", 4, 0, EventLogPanel::NoLogId);
        QCOMPARE(list->count(), 100);
        panel.addLine("  line\n  100 ", 5, 0, EventLogPanel::NoLogId);
        QCOMPARE(list->count(), 70);
        QVERIFY(list->item(0)->text().endsWith(QStringLiteral("   line 31")));
        QVERIFY(list->item(69)->text().endsWith(QStringLiteral("   line 100")));
        // The counters count arrivals, not list entries: 100 lines of code 4 remain counted as
        // information although 31 of them have left the list, and the one line of code 5 went to
        // the other counter.
        QCOMPARE(host.ui.btEventCountInfo->text(), QStringLiteral("100"));
        QCOMPARE(host.ui.btEventCountOk->text(), QStringLiteral("1"));
        // None of the lines so far had a journal id, and none has reached the last event button.
        QVERIFY(host.ui.btLastEvent->text().isEmpty());

        // A warning whose counter is off stays out of the list but still counts.
        refresh.stop();
        host.ui.btEventCountWarning->setChecked(false);
        // The returned Line tells the caller whether the entry was listed. addLine also starts the
        // refresh timer for a line that was kept out, which is why the timer was stopped just
        // before.
        const EventLogPanel::Line hidden = panel.addLine("warn", 3, 0, EventLogPanel::NoLogId);
        QVERIFY(!hidden.listed);
        QCOMPARE(list->count(), 70);
        QCOMPARE(host.ui.btEventCountWarning->text(), QStringLiteral("1"));
        QVERIFY(refresh.isActive());

        // An emergency with a journal id becomes the last event; usage and unnamed codes.
        auto last = [&] { return list->item(list->count() - 1); };
        panel.addLine("<b>fire</b>", 0, 0, 77);
        QCOMPARE(host.ui.btLastEvent->text(), last()->text());
        // The angle brackets must survive: an event's text is shown as it came and is not taken
        // for markup.
        QVERIFY(host.ui.btLastEvent->text().endsWith(QStringLiteral("<b>fire</b>")));
        QCOMPARE(last()->background().color(), QColor(Qt::red).lighter(170));
        QCOMPARE(last()->data(Qt::UserRole).toString(), QStringLiteral("emergency"));
        panel.addLine("used", 254, 8, EventLogPanel::NoLogId);
        // The third argument, 8, is padded to three digits and joined to the category, giving
        // "usage/008".
        QCOMPARE(last()->data(Qt::UserRole).toString(), QStringLiteral("usage/008"));
        // Code 254 has no counter, so callers have to expect a null button for it.
        QVERIFY(!panel.counterButton(254));
        panel.addLine("odd", 7, 0, EventLogPanel::NoLogId);
        QCOMPARE(last()->data(Qt::UserRole).toString(), QString());
        QVERIFY(last()->icon().isNull());
        // From 70 entries the fire, usage and odd lines make 73. The warning with its counter
        // switched off is the fourth line and is missing here as intended.
        QCOMPARE(list->count(), 73);
        CguiTest::writeScreenshot(host.ui.pMessageLogContainer, "mainwindow-eventlist.png");
    }

    // Half way on the slider is half as loud to the ear, not half the amplitude, so the position
    // is converted from the logarithmic to the linear scale. The check that 50 does not give 50
    // fails if the conversion is dropped; 0 and 100 stay fixed points.
    void alarmVolume()
    {
        QCOMPARE(EventLogPanel::playerVolume(50),
                 qRound(100 * QAudio::convertVolume(0.5, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale)));
        QVERIFY(EventLogPanel::playerVolume(50) != 50);
        QCOMPARE(EventLogPanel::playerVolume(100), 100);
        QCOMPARE(EventLogPanel::playerVolume(0), 0);
    }

    // The offset moves local time across midnight; the UTC switch shows the system clock as it is.
    void clockWithTimeZoneOffset()
    {
        // Both are globals read by the clock at each tick, so they are set before the first one.
        // The offset goes back to 0 at the end because later tests read it too.
        appLocale = QLocale(QLocale::Russian, QLocale::Russia);
        timeZoneDiffHours = 3;
        ClockToolBar clock;
        // Replaces the system clock with a fixed instant, so the expected texts do not depend on
        // when the test runs. clockTimer() is then called directly in place of a tick.
        clock.setClockSource([] { return QDateTime(QDate(2024, 1, 2), QTime(23, 30, 0), Qt::UTC); });
        clock.clockTimer();
        // 23:30 UTC plus three hours is 02:30 on the next day. The date label must therefore show
        // 3 January, although the source still says the 2nd.
        QCOMPARE(clock.timeLabel()->text(), QStringLiteral("02:30:00"));
        // The UTC button's tool tip: the legend of its two pictures.
        const QString row = QStringLiteral("<tr style='vertical-align:middle;'><td style='padding:0px;'><img "
                                           "src=':/images/utc2_%1.png'>&nbsp;&nbsp;</td><td style='padding:0px;'>%2</td></tr>");
        QCOMPARE(clock.utcButton()->toolTip(),
                 QStringLiteral("<table border='0' style='margin:0;padding:0;border-collapse:separate;border-spacing:0;'>"
                                "<tbody>")
                     + row.arg(QStringLiteral("off"), QStringLiteral("локальное время"))
                     + row.arg(QStringLiteral("on"), QStringLiteral("время UTC")) + QStringLiteral("</tbody></table>"));
        QCOMPARE(clock.dateLabel()->text(), appLocale.toString(QDate(2024, 1, 3), QStringLiteral("ddd dd.MM.yyyy")));
        // The button takes effect with the next tick, hence the call that follows it; the offset
        // is then left out of both time and date.
        clock.utcButton()->setChecked(true);
        clock.clockTimer();
        QCOMPARE(clock.timeLabel()->text(), QStringLiteral("23:30:00"));
        QVERIFY(clock.dateLabel()->text().endsWith(QStringLiteral("02.01.2024")));
        // The real clock ticks every 100 ms.
        clock.setClockSource([] { return QDateTime(QDate(2024, 1, 2), QTime(5, 0, 0), Qt::UTC); });
        QTRY_COMPARE_WITH_TIMEOUT(clock.timeLabel()->text(), QStringLiteral("05:00:00"), TestSupport::ScaledMs(1000));
        timeZoneDiffHours = 0;
    }

    // The automation servers hear "Исправно" from a position whose monitoring is down, with the
    // comment saying so.
    void automationStateWithoutMonitoring()
    {
        // halvoMonitoring() exists because the configuration enables it. No monitoring client is
        // set up, so updateMonitoringStatus() meets the case where the state is sound but the
        // comment has to say that monitoring is down.
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n[CHalvoMonitoring]\nEnabled=true\n");
        QVERIFY(window->halvoMonitoring());
        window->updateMonitoringStatus();
        QCOMPARE(window->halvoMonitoring()->ownState(), QStringLiteral("Исправно"));
        QCOMPARE(window->halvoMonitoring()->ownComment(), QStringLiteral("Мониторинг недоступен"));
        // Switches the closing question off before the window goes out of scope; a question box
        // would run its own event loop with nobody there to answer it.
        window->setCloseWithoutConfirmation(true);
    }

    // The clock tool bar's last button opens the date and time dialog.
    void setClockButton()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QToolButton* button = window->clockToolBar()->setClockButton();
        QVERIFY(button->isVisible());
        QCOMPARE(button->toolTip(), QStringLiteral("Изменить системное время"));
        CguiTest::writeScreenshot(window->clockToolBar(), "controlgui-clock-toolbar.png");
        // Holds the class name as text, because the dialog itself is gone by the time the click
        // returns.
        QString shown;
        // Has to be scheduled before the click: the click opens a modal dialog and does not return
        // until that has closed. The timer fires inside the dialog's event loop, waits for it to
        // become the active modal widget and closes it with Escape.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget* dialog = QApplication::activeModalWidget();
            shown = dialog->metaObject()->className();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("DateTimeDialog"));
        window->setCloseWithoutConfirmation(true);
    }

    // One window per class and host id; a second open raises the first; closing deletes it.
    void toolWindowFactory()
    {
        // Serves as the windows' parent and is also part of their identity: find() takes it
        // together with the class name and the host id.
        QWidget main;
        ToolWindowFactory& factory = ToolWindowFactory::instance();
        // Counts real constructions, so that a reused window can be told from a second one that
        // merely looks the same. Four opens follow: one of an unknown class, two of the same
        // window and one global, and the count ends at 2.
        int made = 0;
        factory.registerWindow("QDialog", [&](QWidget* parent, int) {
            ++made;
            return new QDialog(parent);
        });
        QVERIFY(factory.isRegistered("QDialog"));
        // An unregistered class name gives null and does not stop the program, so callers have to
        // check the result.
        QVERIFY(!factory.open("NoSuchEditor", 5, &main));
        bool created = false;
        QPointer<QWidget> first = factory.open("QDialog", 5, &main, &created);
        QVERIFY(first && created);
        QCOMPARE(first->property("hostid").toInt(), 5);
        QVERIFY(first->isWindow());
        QVERIFY(first->windowFlags().testFlag(Qt::Tool));
        // Masks the flags down to the title bar's buttons and compares the rest exactly: title and
        // close are there, minimise and maximise are not. Testing the wanted flags alone would
        // miss an extra button.
        QCOMPARE(first->windowFlags() & (Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint
                                         | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
                 Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        QCOMPARE(first->parentWidget(), &main);
        // The flag "created" is written on this path as well. It was true from the first open and
        // has to turn false, since callers use it to decide whether a window still needs its first
        // set-up.
        QCOMPARE(factory.open("QDialog", 5, &main, &created), first.data());
        QVERIFY(!created);
        // The id -1 stands for a window without a host; it gets a window of its own beside the one
        // for host 5.
        QWidget* global = factory.open("QDialog", -1, &main, &created);
        QVERIFY(created && global != first);
        QCOMPARE(made, 2);
        QCOMPARE(ToolWindowFactory::find("QDialog", -1, &main), global);
        // Closing deletes the window through the event loop, so the guard pointer is polled and
        // not tested at once. Without the deletion a later open for host 5 would raise a closed
        // window.
        first->close();
        QTRY_VERIFY(first.isNull());
        QVERIFY(!ToolWindowFactory::find("QDialog", 5, &main));
    }

    // Date, time, hardware clock through the fake sudo; the first failing command is reported
    // and the dialog stays open.
    void dateTimeDialog()
    {
        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        CguiTest::FakeTools tools;
        // Never run the real date or hwclock: the test runs as root and would step the machine's clock.
        QVERIFY(tools.setBehaviour("sudo", "exit 0"));
        MessageBoxCloser boxes;
        DateTimeDialog dialog(nullptr);
        QCOMPARE(dialog.size(), QSize(400, 400));
        auto* calendar = dialog.findChild<QCalendarWidget*>("edDate");
        QCOMPARE(calendar->selectedDate(), QDate::currentDate());
        QCOMPARE(calendar->minimumDate(), QDate(2000, 8, 10));
        calendar->setSelectedDate(QDate(2024, 1, 2));
        // 2 January and 07:08:09 have one-digit parts, so the recorded commands also show that the
        // values are padded: "20240102" and "07:08:09".
        dialog.findChild<QTimeEdit*>("edTime")->setTime(QTime(7, 8, 9));
        auto* ok = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        QCOMPARE(ok->text(), QStringLiteral("Установить"));
        dialog.show();
        ok->click();
        QCOMPARE(boxes.shown, QString());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The order matters. The hardware clock is copied from the system clock, so "hwclock
        // --systohc" has to come after date and time are set, or it would store the old time.
        QCOMPARE(tools.calls("sudo"),
                 (QStringList{"date +%Y%m%d -s 20240102", "date +%T -s 07:08:09", "hwclock --systohc"}));

        // The second command fails: its text and code, nothing after it.
        QVERIFY(QFile::remove(tools.path("sudo.args")));
        // The fake sudo sees "date" as its first and the format as its second argument, so the
        // test on "$2" fails the time step with code 3 and lets the date step pass.
        QVERIFY(tools.setBehaviour("sudo", "[ \"$2\" = '+%T' ] && exit 3\nexit 0"));
        DateTimeDialog failing(nullptr);
        failing.findChild<QTimeEdit*>("edTime")->setTime(QTime(23, 0, 0));
        failing.show();
        failing.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(boxes.shown, QStringLiteral("Команда \"sudo date +%T -s 23:00:00\" не выполнена, код 3."));
        // Two calls, the date and the refused time: the hardware clock is not written from a
        // half-set system clock.
        QCOMPARE(tools.calls("sudo").size(), 2);
        QVERIFY(failing.isVisible());
        QVERIFY(failing.result() != int(QDialog::Accepted));

        // Cancel runs nothing.
        QVERIFY(QFile::remove(tools.path("sudo.args")));
        // The same dialog that just failed is cancelled, which shows that a failed attempt leaves
        // it usable. The argument record was removed before, so an empty list means that the
        // cancel ran no command.
        failing.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(failing.result(), int(QDialog::Rejected));
        QVERIFY(tools.calls("sudo").isEmpty());
    }
    // A step whose sudo asks on its input (a password without a terminal) is told nothing
    // and fails at once; one that never ends is ended after the step's bound. The window goes
    // on in both cases and says which step failed.
    void dateTimeDialogStepsThatWait_data()
    {
        // The first column is the script that the fake sudo runs, the second the whole text of the
        // expected box. Both rows fail at the date step, so the message names the same command and
        // differs in the code.
        QTest::addColumn<QByteArray>("sudo");
        QTest::addColumn<QString>("message");
        // Waits 5 s for a line (124 then), or fails at once at the end of its input.
        QTest::newRow("asks on its input") << QByteArray("timeout 5 sh -c 'read answer'\nexit $?")
                                           << QStringLiteral("Команда \"sudo date +%Y%m%d -s 20240102\" не выполнена, код 1.");
        // "exec" replaces the shell by the sleep, so ending the started process ends the sleep too
        // and nothing stays behind for ten minutes. The step then has no exit code of its own and
        // is reported as -1.
        QTest::newRow("never ends") << QByteArray("exec sleep 600")
                                    << QStringLiteral("Команда \"sudo date +%Y%m%d -s 20240102\" не выполнена, код -1.");
    }
    void dateTimeDialogStepsThatWait()
    {
        QFETCH(QByteArray, sudo);
        QFETCH(QString, message);
        CguiTest::ScratchProgram program;
        program.useSettingsPaths();
        CguiTest::FakeTools tools;
        QVERIFY(tools.setBehaviour("sudo", sudo));
        MessageBoxCloser boxes;
        DateTimeDialog dialog(nullptr);
        dialog.findChild<QCalendarWidget*>("edDate")->setSelectedDate(QDate(2024, 1, 2));
        dialog.show();
        // Measures the whole click. The commands run inside it, so the elapsed time is the time
        // for which the operator's window would wait.
        QElapsedTimer clock;
        clock.start();
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(boxes.shown, message);
        // One step limit plus a margin for a slow machine. Were the later steps tried after the
        // first had run out, the limit would be used up more than once and the bound exceeded.
        QVERIFY2(clock.elapsed() < DateTimeDialog::StepLimitMs + TestSupport::ScaledMs(5000), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(tools.calls("sudo").size(), 1);
        QVERIFY(dialog.isVisible());
    }
    // The window of a scratch program, before any login.
    static std::unique_ptr<MainWindow> makeWindow(const CguiTest::ScratchProgram& program, const QByteArray& mainConf)
    {
        // The configuration is written and the paths are set before the window is built, because
        // its constructor reads them. The globals are reset here for the same reason: a role or
        // trainer flag left by an earlier test would shape the new window. Set a role after this
        // call, not before it.
        program.writeConfig("control-gui.conf", mainConf);
        program.useSettingsPaths();
        resetCurrentUser();
        currentDbProfile = defaultDbProfile();
        trainerEnabled = false;
        return std::make_unique<MainWindow>();
    }
    // The same window with a user of the role logged in.
    static std::unique_ptr<MainWindow> makeWindowFor(int role, const CguiTest::ScratchProgram& program,
                                                     const QByteArray& mainConf = "[MAIN]\nLogLevel=0\n")
    {
        // The role comes after makeWindow, which resets the user, and applyUserRole then carries
        // it to menus, tools and view. Setting currentUserRole alone leaves these as they were.
        auto window = makeWindow(program, mainConf);
        currentUserRole = role;
        window->applyUserRole(false);
        return window;
    }
    // The three roles, of which only the administrator has the right of the column.
    static void administratorOnlyRows(const char* column)
    {
        // The caller passes the name of its right as the column's name, so it must equal the
        // variable that the test fetches: "draws" for the drawing tools, "deleteShown" for the
        // item menus.
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>(column);
        QTest::newRow("administrator") << 1 << true;
        QTest::newRow("engineer") << 2 << false;
        QTest::newRow("technician") << 3 << false;
    }

    // The element menu as the selection, the element's state and the role allow it.
    static QStringList visibleEntries(QMenu* menu, const QString& prefix = QString())
    {
        // Flattens the menu into paths such as "Управление/Включить вычислительный модуль", so
        // that equal texts in different sub-menus stay apart. A hidden sub-menu is skipped with
        // its whole content, just as the operator cannot reach it.
        QStringList texts;
        for (QAction* action : menu->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            texts << prefix + action->text();
            // The sub-menu's own entry was added just before, so a visible parent is listed even
            // when everything below it is hidden.
            if (action->menu() && !action->menu()->actions().isEmpty())
                texts << visibleEntries(action->menu(), prefix + action->text() + "/");
        }
        return texts;
    }

    // Each row gives lists of entries that must be there and must not be there, not the full menu,
    // so an unrelated new entry needs no change here. The rows set role, options, element type,
    // link state and presence in the database.
    void elementMenuByRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("inDatabase");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        const QString control = "Управление/";
        const QString reboot = control + "Выполнить &перезагрузку/";
        QTest::newRow("administrator, connected position")
            << 1 << 0 << 1 << true << true
            << QStringList{"&Обновить конфигурацию", "&Удалить объект", "Сменить роль", "Резервный режим",
                           "&Поставить на техобслуживание", reboot + "Со сменой IP адреса",
                           control + "Завершение работы вычислительного модуля"}
            << QStringList{control + "Включить вычислительный модуль", "Обновить конфигурацию (&Тренажер)"};
        QTest::newRow("technician with the reboot right")
            << 3 << 1 << 16 << true << true
            << QStringList{reboot + "Вычислительный модуль", reboot + "Системная служба", reboot + "Графический интерфейс"}
            << QStringList{reboot + "Со сменой IP адреса", control + "Завершение работы вычислительного модуля",
                           "&Обновить конфигурацию", "&Удалить объект"};
        // The reboot right alone opens no reboot entry outside the technician role.
        QTest::newRow("broadcaster role with the reboot right")
            << 4 << 1 << 16 << true << true << QStringList{}
            << QStringList{"Управление", reboot + "Вычислительный модуль"};
        // With the link down the one power command that makes sense is switching on; restart and
        // update need a running position. An engineer also lacks the delete entry.
        QTest::newRow("engineer, position switched off")
            << 2 << 0 << 1 << false << true << QStringList{control + "Включить вычислительный модуль"}
            << QStringList{control + "Выполнить &перезагрузку", "&Обновить конфигурацию", "&Удалить объект"};
        QTest::newRow("own gateway never goes to maintenance")
            << 1 << 0 << 3 << false << true << QStringList{"&Конфигурация объекта"}
            << QStringList{"&Поставить на техобслуживание"};
        // An element without a database record has nothing to configure or control, so deleting it
        // is what remains for the administrator, although its link is reported as up.
        QTest::newRow("missing from the database")
            << 1 << 0 << 1 << true << false << QStringList{"&Удалить объект"}
            << QStringList{"&Конфигурация объекта", "&Обновить конфигурацию", "Управление"};
    }

    void elementMenuByRole()
    {
        QFETCH(int, role);
        QFETCH(int, options);
        QFETCH(int, type);
        QFETCH(bool, connected);
        QFETCH(bool, inDatabase);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        // Each row gets a fresh program and window, so an entry made visible by one role cannot
        // leak into the next row.
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        currentUserRole = role;
        currentUserOptions = options;
        // The address is empty and the link state is written into the item's fields directly, so
        // the menu's rules can be checked without a peer to connect to.
        DiagramItem* item = window->scene()->createDiagramItem(type, "Объект", 5, QString());
        item->updaterConnected = connected;
        item->notInDatabase = !inDatabase;
        item->addMacAddress("aa:bb:cc:dd:ee:ff");
        item->setSelected(true);
        QMenu* menu = window->elementMenu();
        // The entries are adjusted when the menu is about to show. Emitting the signal runs that
        // step without opening a popup, which would need events to close it again.
        emit menu->aboutToShow();
        const QStringList entries = visibleEntries(menu);
        for (const QString& entry : shown)
            QVERIFY2(entries.contains(entry), qPrintable(entries.join(" ; ") + " lacks " + entry));
        for (const QString& entry : hidden)
            QVERIFY2(!entries.contains(entry), qPrintable(entries.join(" ; ") + " has " + entry));
        QVERIFY(menu->menuAction()->isVisible());
        // An update just started keeps the entry disabled for 2 s.
        if (entries.contains("&Обновить конфигурацию")) {
            // Found by its text after the visibility check, and kept as a pointer: the menu has to
            // update the same action the second time and must not replace it.
            QAction* update = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == "&Обновить конфигурацию")
                    update = action;
            QVERIFY(update && update->isEnabled());
            // The time of the start is set to now, which lies within the two seconds. The menu
            // reads it the next time it is about to show, hence the second signal.
            item->updateStartTime = QDateTime::currentMSecsSinceEpoch();
            emit menu->aboutToShow();
            QVERIFY(!update->isEnabled());
        }
        // Nothing selected: the menu and every command in it are disabled.
        window->scene()->clearSelection();
        // No aboutToShow is emitted before this check: the menu has to follow the scene's
        // selection by itself, since a shortcut can fire a command without the menu being opened.
        QVERIFY(!menu->isEnabled());
        QVERIFY(!menu->menuAction()->isEnabled());
        for (QAction* action : menu->actions())
            QVERIFY2(action->isSeparator() || !action->isEnabled(), qPrintable(action->text()));
        // The options are global, and the reboot right of this row must not reach the next test.
        currentUserOptions = 0;
        window->setCloseWithoutConfirmation(true);
    }

    // The creation menu is filled from elementTypeList when the tools menu first opens. The four
    // types fall into three groups: type 1 with the terminals, 3 with the gateways, and 900 and
    // 901, which belong to no known group, into the last one.
    void createElementMenuGroups()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        elementTypeList = {ElementTypeInfo{1, "ВЕЛК", {}}, ElementTypeInfo{3, "Шлюз", {}},
                           ElementTypeInfo{900, "R&D", {}}, ElementTypeInfo{901, "Прочий", {}}};
        QMenu* create = nullptr;
        for (QAction* action : window->toolsMenu()->actions())
            if (action->menu() && action->text() == "&Создать системный объект")
                create = action->menu();
        QVERIFY(create);
        // The category names reach a site's translation of them (one category left untranslated).
        class CategoryTranslator : public QTranslator
        {
        public:
            // A translator that reports itself empty is refused by installTranslator, whose result
            // is checked below.
            bool isEmpty() const override { return false; }
            QString translate(const char* context, const char* source, const char*, int) const override
            {
                // A null string means that this translator has no entry, and Qt then shows the
                // source text. This leaves the category "Терминалы" untranslated in the result.
                if (QLatin1String(context) != QLatin1String("QObject"))
                    return QString();
                const QString text = QString::fromUtf8(source);
                return text == QStringLiteral("Шлюзы, регистраторы") ? QStringLiteral("Gateways, recorders")
                    : text == QStringLiteral("Прочее")               ? QStringLiteral("Other")
                                                                      : QString();
            }
        } translator;
        // Installed before the menu is filled and removed right after, so the group names are
        // translated while they are built and other texts are untouched.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        emit window->toolsMenu()->aboutToShow();
        emit window->toolsMenu()->aboutToShow(); // filled once
        QCoreApplication::removeTranslator(&translator);
        QStringList groups;
        for (QAction* action : create->actions())
            groups << action->text() + ":" + QString::number(action->menu()->actions().size());
        // The numbers are the entries of each group. The second aboutToShow would give 2, 2 and 4
        // or six groups if the menu were filled again.
        QCOMPARE(groups, (QStringList{"Терминалы:1", "Gateways, recorders:1", "Other:2"}));
        // In a menu text a single "&" marks the shortcut letter and disappears, so the name "R&D"
        // has to be doubled to be shown with its ampersand.
        QCOMPARE(create->actions().last()->menu()->actions().first()->text(), QString("R&&D"));
        // The entry carries the type number as data; this, not the text, tells the slot what to
        // create.
        QCOMPARE(create->actions().last()->menu()->actions().first()->data().toInt(), 900);
        elementTypeList.clear();
        window->setCloseWithoutConfirmation(true);
    }

    // The rows cover a well-formed description, several stacks, none, blanks and forms that cannot
    // be read. In the input the roles are separated by "|".
    void positionRoles_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QStringList>("roles");
        // The double bar holds an empty part between the two names; the expected list has two
        // roles, so empty parts are dropped.
        const QByteArray stack = "<widget class=\"QStackedWidget\" name=\"rolestack\"><property name=\"accessibleDescription\">"
                                 "<string>Руководитель||Диспетчер</string></property></widget>";
        QTest::newRow("role stack") << QByteArray("<ui><widget class=\"QWidget\">" + stack + "</widget></ui>")
                                    << QStringList{"Руководитель", "Диспетчер"};
        QTest::newRow("the last stack wins")
            << QByteArray("<ui>" + stack + "<widget class=\"QStackedWidget\" name=\"other\"><property name=\"accessibleDescription\">"
                          "<string>Один</string></property></widget></ui>")
            << QStringList{"Один"};
        // The stack is there but without a description. It must give an empty list, not a list
        // with one empty role.
        QTest::newRow("no property") << QByteArray("<ui><widget class=\"QStackedWidget\" name=\"rolestack\"/></ui>")
                                     << QStringList();
        // The position's form loader reads a description of blanks alone as none; blanks beside a
        // name are a name.
        const auto described = [](const QByteArray& text) {
            return "<ui>\n <widget class=\"QStackedWidget\" name=\"rolestack\">\n  <property name=\"accessibleDescription\">"
                   "\n   <string>" + text + "</string>\n  </property>\n </widget>\n</ui>\n";
        };
        QTest::newRow("description of blanks") << described("   ") << QStringList();
        // Splitting " |A| " leaves the parts " ", "A" and " ". A part made of blanks is kept,
        // unlike an empty one, so the positions of the roles match what the position's own loader
        // counts.
        QTest::newRow("blanks beside names") << described(" |A| ") << QStringList{" ", "A", " "};
        QTest::newRow("not a form") << QByteArray("<ui><widget") << QStringList();
        // The stack nested far past the bound behind each byte the tree parser reads on past.
        for (const TestSupport::LenientXml& kind : TestSupport::LenientXmlKinds())
            QTest::newRow(kind.name) << TestSupport::LenientXmlDocument(kind, "ui", TestSupport::NestedElements("widget", 4000, stack))
                                     << QStringList();
    }

    // A form nested past the bound gives no roles, at once.
    void positionRoles()
    {
        QFETCH(QByteArray, form);
        QFETCH(QStringList, roles);
        // The forms nested 4000 deep must be turned down quickly as well as correctly, so the time
        // is checked after the result.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(MainWindow::rolesFromForm(form), roles);
        QVERIFY2(timer.elapsed() < TestSupport::ScaledMs(1000), qPrintable(QString::number(timer.elapsed())));
    }

    // whatsThis and data are the two fields a referral menu entry carries, and sent is the text
    // that goes to the terminal. Fixed entries such as "-" and "sip:" pass through unchanged.
    void referralTargets_data()
    {
        QTest::addColumn<QString>("whatsThis");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("sent");
        QTest::newRow("position") << "10.1.2.37:5060" << "РМ 37" << "РМ 37|sip:37@10.1.2.37:5060";
        QTest::newRow("no port") << "10.1.2.37:" << "РМ 37" << "РМ 37|sip:37@10.1.2.37:";
        // An empty text is a valid order: it switches forwarding off. It must not be mixed up with
        // "-", which returns the terminal to its own settings.
        QTest::newRow("off") << "" << "" << "";
        QTest::newRow("back to own settings") << "-" << "" << "-";
        QTest::newRow("other address asks") << "sip:" << "" << "sip:";
    }

    // referralTarget is static and needs no window, so the rows check the text alone;
    // positionCommandsOverTheLink shows it arriving at a terminal.
    void referralTargets()
    {
        QFETCH(QString, whatsThis);
        QFETCH(QString, data);
        QFETCH(QString, sent);
        QCOMPARE(MainWindow::referralTarget(whatsThis, data), sent);
    }

    // Reserve and referral entries reach the position's terminal over its control link.
    void positionCommandsOverTheLink()
    {
        // The peer plays the terminal on a real socket and has to listen before the item is
        // activated, because the item dials the address it was created with.
        FakeTerminalPeer peer;
        QVERIFY(peer.Listen());
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        currentUserRole = 1;
        DiagramItem* item = window->scene()->createDiagramItem(1, "РМ 1", 5, peer.Address());
        DiagramItem* phone = window->scene()->createDiagramItem(15, "Телефон", 6, "10.9.9.9");
        Q_UNUSED(phone)
        item->delayedActivate();
        // The commands travel over the item's control link, so nothing is ordered before it is up.
        // The limit is scaled for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(item->updaterConnected, TestSupport::ScaledMs(5000));
        item->setSelected(true);
        QMenu* reserve = nullptr;
        QMenu* refer = nullptr;
        // The two sub-menus are looked up once and reused; their content is rebuilt for each
        // opening, so their actions must be read again after each aboutToShow.
        for (QAction* action : window->elementMenu()->actions()) {
            if (action->text() == "Резервный режим")
                reserve = action->menu();
            if (action->text() == "Включить переадресацию ГГС")
                refer = action->menu();
        }
        QVERIFY(reserve && refer);
        // A reserve order the position's status does not follow (its panel has no reserve key,
        // and it ignores the order) is told to the technician; one it follows is not. There
        // and back, after the refused one.
        const int answerWaitMs = TestSupport::ScaledMs(1500);
        // Shortens the time after which a missing answer is reported, so the waits below take
        // seconds. The same value is used for them, which keeps the two in step.
        window->setReserveAnswerWait(answerWaitMs);
        // The notice is found by its object name among the visible top-level windows. It does not
        // block, so the test can go on giving orders while one is shown.
        const auto notices = [] {
            QStringList texts;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("reserveNotApplied") && w->isVisible())
                    texts << qobject_cast<QMessageBox*>(w)->text();
            return texts;
        };
        // "sent" is the total number of reserve frames so far, not the number for this order,
        // because the peer keeps what it received. The sub-menu has one entry, which offers the
        // opposite of the present state, so its text is compared before it is triggered.
        const auto order = [&](const QString& entry, int sent) {
            emit reserve->aboutToShow();
            QCOMPARE(reserve->actions().size(), 1);
            QCOMPARE(reserve->actions().first()->text(), entry);
            reserve->actions().first()->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(peer.ReceivedFromCode(0x8003).size(), sent, TestSupport::ScaledMs(3000));
            // Byte 10 is the command's type, 5 for the reserve mode, and the frame ends in the
            // character "1" to switch it on or "0" to switch it off.
            QCOMPARE(int(quint8(peer.ReceivedFromCode(0x8003).last().at(10))), 5);
            QVERIFY2(peer.ReceivedFromCode(0x8003).last().endsWith(entry == QStringLiteral("Активировать") ? "1" : "0"),
                     peer.ReceivedFromCode(0x8003).last().toHex().constData());
        };
        order("Активировать", 1);
        // The peer took the order but the item's status did not change, so one notice is expected
        // after the waiting time, naming the position.
        QTRY_COMPARE_WITH_TIMEOUT(notices(), QStringList{"Позиция «РМ 1» не перешла в резервный режим.\n"
                                                         "На её панели может не быть кнопки резервного режима."},
                                  answerWaitMs + TestSupport::ScaledMs(3000));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("reserveNotApplied"))
                w->close();
        QTRY_VERIFY(notices().isEmpty());
        order("Активировать", 2);
        // Plays the status report of a position that followed the order; 0x40 is the reserve bit
        // as the menu reads it below. It is set before the waiting time is over, so no notice may
        // come.
        item->remoteGuiStatus = 0x40;
        // Waits past the point at which the notice would have appeared. A shorter wait would prove
        // nothing.
        QTest::qWait(answerWaitMs + TestSupport::ScaledMs(500));
        QVERIFY(notices().isEmpty());
        order("Деактивировать", 3);
        // The order was to leave the reserve mode, so here a cleared bit is the sign of success.
        // The check has to compare with the state that was ordered and not just look for the bit.
        item->remoteGuiStatus = 0;
        QTest::qWait(answerWaitMs + TestSupport::ScaledMs(500));
        QVERIFY(notices().isEmpty());
        // Changing the status alone must not alter an open menu; the text follows when the signal
        // is emitted again.
        item->remoteGuiStatus = 0x40;
        emit reserve->aboutToShow();
        QCOMPARE(reserve->actions().first()->text(), QString("Деактивировать"));

        // The scheme's telephone with port 5060; the fixed entries while a referral is active.
        item->referralText = "sip:101";
        emit refer->aboutToShow();
        QStringList texts;
        for (QAction* action : refer->actions())
            if (!action->isSeparator())
                texts << action->text();
        QCOMPARE(texts, (QStringList{"Телефон", "Другой адрес...", "Вернуться к настройкам терминала", "Выключить переадресацию"}));
        // The first entry is the telephone from the scheme. The position itself is not in the
        // list, as it cannot be forwarded to its own address.
        refer->actions().first()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(peer.ReceivedFromCode(0x8005).size(), 1, TestSupport::ScaledMs(3000));
        QVERIFY(peer.ReceivedFromCode(0x8005).first().endsWith("Телефон|sip:9@10.9.9.9:5060"));
        // Each forwarding order is in the action journal (the event list shows the record), the
        // one that switches forwarding off too.
        QListWidget* events = window->form()->messageLog;
        // The event list puts a time before each record, so the text is cut from "338|" on, and
        // section 0 to 3 keeps the number, the position, its address and the target. Lines without
        // the mark are skipped.
        const auto records = [events] {
            QStringList found;
            for (int i = 0; i < events->count(); ++i) {
                const QString text = events->item(i)->text();
                const int at = text.indexOf(QLatin1String("338|"));
                if (at >= 0)
                    found << text.mid(at).section(QLatin1Char('|'), 0, 3);
            }
            return found;
        };
        QTRY_COMPARE(records(), QStringList{"338|РМ 1|" + peer.Address() + "|Телефон (sip:9@10.9.9.9:5060)"});
        // The entry that switches forwarding off is the last one while a referral is active; it
        // was shown because referralText had been set above.
        refer->actions().last()->trigger();
        // The order reaches the peer as a second frame, and only then is the journal compared.
        // Both records must be there, in the order of the commands.
        QTRY_COMPARE_WITH_TIMEOUT(peer.ReceivedFromCode(0x8005).size(), 2, TestSupport::ScaledMs(3000));
        QTRY_COMPARE(records(), (QStringList{"338|РМ 1|" + peer.Address() + "|Телефон (sip:9@10.9.9.9:5060)",
                                             "338|РМ 1|" + peer.Address() + "|выключить переадресацию"}));
        window->setCloseWithoutConfirmation(true);
    }

    // A position that stops answering its control link is reported in the event list as an
    // error though no update runs; the link then comes back and is lost again the same way.
    void positionLinkLossWithoutUpdate()
    {
        // The socket stays connected during the whole test; what stops are the answers to the
        // control ping. A closed connection would be noticed by the socket and would not exercise
        // the silence limit.
        FakeTerminalPeer peer;
        QVERIFY(peer.Listen());
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        QListWidget* events = window->form()->messageLog;
        // Two blanks in the name, one in the expected line: the event list collapses runs of
        // blanks, and the search below has to use the collapsed form.
        DiagramItem* item = window->scene()->createDiagramItem(1, "РМ  1", 5, peer.Address());
        item->delayedActivate();
        QTRY_VERIFY_WITH_TIMEOUT(item->updaterConnected, TestSupport::ScaledMs(5000));
        // Counts lines instead of testing for one, so that a loss reported twice in a round fails
        // as well as one not reported.
        const auto lossLines = [events] {
            int n = 0;
            for (int i = 0; i < events->count(); ++i)
                n += events->item(i)->text().endsWith(QStringLiteral("РМ 1: Потеряна связь с терминалом"));
            return n;
        };
        QSignalSpy lost(item, &DiagramItem::updaterDisconnected);
        QSignalSpy up(item, &DiagramItem::updaterConnectionUp);
        // The second round shows that the reconnection armed the silence check again and that the
        // first loss left nothing behind that would suppress the next report.
        for (int round = 1; round <= 2; ++round) {
            // Read at the start of each round, so the check asks for exactly one more error
            // whatever was counted before.
            const QString errorsBefore = window->form()->btEventCountError->text();
            // The peer still takes the pings and does not answer them, which is how a hung
            // terminal looks from this side.
            peer.SetAnswerControlPing(false);
            // The link is judged lost on the first ping tick after 16.25 s of silence, and dialled
            // again at once.
            QTRY_COMPARE_WITH_TIMEOUT(lossLines(), round, TestSupport::ScaledMs(25000));
            QCOMPARE(lost.count(), round);
            QCOMPARE(lost.last().at(1).toBool(), true);
            QCOMPARE(window->form()->btEventCountError->text(), QString::number(errorsBefore.toInt() + 1));
            // The item dials again at once after a loss, so answering is resumed right away;
            // otherwise the new link would be judged silent in its turn.
            peer.SetAnswerControlPing(true);
            QTRY_COMPARE_WITH_TIMEOUT(up.count(), round, TestSupport::ScaledMs(10000));
            QVERIFY(item->updaterConnected);
            // Coming back must not add a line: a reconnection is no loss.
            QCOMPARE(lossLines(), round);
        }
        window->setCloseWithoutConfirmation(true);
    }

    // A check for updates asks the positions again for their versions: one updated by another
    // control position meanwhile reports its new ones; a gateway's host id asks nobody.
    void positionVersionsAskedAgain()
    {
        // The first report comes from the connection itself. After it the peer changes its version
        // without a word, as if another control position had updated it, and the window has to ask
        // in order to learn of it.
        FakeTerminalPeer peer;
        QVERIFY(peer.Listen());
        peer.SetVersion(0, 5);
        peer.SetVersion(1, 7);
        peer.SetVersion(2, 3);
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        DiagramItem* item = window->scene()->createDiagramItem(1, "РМ 1", 5, peer.Address());
        window->scene()->createDiagramItem(3, "Шлюз", 6, "10.9.9.9");
        // Created before the activation, or the report that comes with the connection could be
        // missed and the count would start one short.
        QSignalSpy info(item, &DiagramItem::updaterReceivedVersionInfo);
        item->delayedActivate();
        QTRY_COMPARE_WITH_TIMEOUT(info.count(), 1, TestSupport::ScaledMs(8000));
        QCOMPARE(item->terminalVersions.value(1), 7u);
        // Lists the component numbers asked for. Frames of this code whose byte 11 is not 0 are
        // left out; of the others byte 10 is the component, so a full enquiry reads 0, 1, 2.
        const auto questions = [&peer] {
            QList<int> types;
            for (const QByteArray& packet : peer.ReceivedFromCode(0x8001))
                if (quint8(packet.at(11)) == 0)
                    types << quint8(packet.at(10));
            return types;
        };
        // Two different versions in turn: a single round would also pass if the window asked just
        // once in its life.
        for (quint32 version : {9u, 10u}) {
            peer.SetVersion(1, version);
            // Clears the record so that the list of questions below belongs to this round alone.
            peer.ClearReceived();
            const int reports = info.count();
            // Host id 6 is the gateway. It comes first so that a question it caused would stand in
            // front of the position's three and break the comparison.
            window->checkIfDeviceConfigUpdateNeeded(6u);
            window->checkIfDeviceConfigUpdateNeeded(5u);
            // One more report for the two calls, since the three answers are gathered into a
            // single report of the item.
            QTRY_COMPARE_WITH_TIMEOUT(info.count(), reports + 1, TestSupport::ScaledMs(5000));
            QCOMPARE(item->terminalVersions.value(1), version);
            QCOMPARE(questions(), (QList<int>{0, 1, 2}));
        }
        window->setCloseWithoutConfirmation(true);
    }

    // Chosen from the menu bar by the mouse, a position's restart or shutdown goes at once, on the
    // wire; switching all positions off asks first: "Нет" sends nothing and "Да" the command.
    void positionPowerCommandsAsk_data()
    {
        // The path is walked by the mouse, entry by entry, so its texts have to match the menus
        // exactly, mnemonic signs included. An empty question marks a command that goes without
        // one.
        QTest::addColumn<QStringList>("path"); // the menu bar's menu, then the entries
        QTest::addColumn<QString>("question"); // empty: none asked
        QTest::addColumn<int>("type");
        const QStringList control{"&Объект", "Управление"};
        const QStringList reboot = control + QStringList{"Выполнить &перезагрузку"};
        // The last column is the type byte expected on the wire. Switching off one position and
        // switching off all of them share type 3; they differ in whom it is sent to and in the
        // question.
        QTest::newRow("computer shutdown") << control + QStringList{"Завершение работы вычислительного модуля"} << QString() << 3;
        QTest::newRow("computer restart") << reboot + QStringList{"Вычислительный модуль"} << QString() << 0;
        QTest::newRow("service restart") << reboot + QStringList{"Системная служба"} << QString() << 1;
        QTest::newRow("interface restart") << reboot + QStringList{"Графический интерфейс"} << QString() << 2;
        QTest::newRow("all terminals off") << QStringList{"&Инструменты", "Управление питанием", "Выключить все терминалы"}
                                           << "Выполнить выключение всех терминалов системы?" << 3;
    }

    // Goes the operator's way: click on the scheme, open the menu bar, click the entry. Calling
    // the actions directly would hide an entry that is disabled or cannot be reached.
    void positionPowerCommandsAsk()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, question);
        QFETCH(int, type);
        FakeTerminalPeer peer;
        QVERIFY(peer.Listen());
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        currentUserRole = 1;
        DiagramItem* item = window->scene()->createDiagramItem(1, "РМ 1", 5, peer.Address());
        item->delayedActivate();
        QTRY_VERIFY_WITH_TIMEOUT(item->updaterConnected, TestSupport::ScaledMs(5000));
        // The menus have to fit below the menu bar and the scheme has to be visible for the
        // clicks, so the window gets its size before it is shown.
        window->resize(1280, 1024);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->form()->mainTabs->setCurrentWidget(window->form()->tbScheme);
        // The position selected with a click on the scheme.
        DiagramView* view = window->view();
        // The scene is much larger than the view. Centring on the item brings it into the
        // viewport, so that the mapped point is one the mouse can hit.
        view->centerOn(item);
        const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        // The click goes through the scene's own selection handling, which the element menu
        // depends on: without a selected item its entries stay disabled.
        QTRY_VERIFY(item->isSelected());

        // A box adds its text once per tick while it stays open, so the list would grow if the
        // answer did not close it. The later comparisons with a single text rely on that.
        QStringList asked;
        QString answer;
        QTimer player;
        connect(&player, &QTimer::timeout, [&] {
            // Runs inside the box's event loop while the menu click that opened it is still on the
            // stack. Until a box is active and visible the tick does nothing.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            asked << box->text();
            CguiTest::writeScreenshot(box, QStringLiteral("controlgui-question-%1.png")
                                               .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
            for (QAbstractButton* b : box->buttons())
                if (b->text() == answer) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    // Leaves at once, since the click may already have closed the box and the rest
                    // of its button list must not be used.
                    return;
                }
        });
        player.start(20);
        // Returns false when a step cannot be done, so the caller's check can print the path. The
        // entry has to be visible and enabled before it is clicked.
        const auto choose = [&](const QStringList& path) {
            QMenuBar* bar = window->form()->menuBar;
            QMenu* menu = nullptr;
            for (QAction* a : bar->actions())
                if (a->menu() && a->text() == path.first())
                    menu = a->menu();
            if (!menu || !CguiTest::openMenuBarMenu(bar, menu))
                return false;
            for (int i = 1; i < path.size(); ++i) {
                QAction* entry = CguiTest::menuEntry(menu, path.at(i));
                if (!entry || !entry->isVisible() || !entry->isEnabled() || !CguiTest::clickMenuEntry(menu, entry))
                    return false;
                // Becomes null behind the last entry, which has no sub-menu; the loop ends there
                // and the pointer is not used again.
                menu = entry->menu();
            }
            return true;
        };
        // All orders of this code are listed by type, in the order of arrival. Comparing the full
        // list shows at the same time that nothing else was sent.
        const auto sentTypes = [&] {
            QList<int> types;
            for (const QByteArray& frame : peer.ReceivedFromCode(0x8003))
                types << int(quint8(frame.at(10)));
            return types;
        };
        if (question.isEmpty()) {
            // Twice, each time at once and without a question.
            for (int round = 1; round <= 2; ++round) {
                QVERIFY2(choose(path), qPrintable(path.join(" > ")));
                // Builds a list of "round" equal types, {0} and then {0, 0} for a restart, so the
                // second click must add exactly one frame.
                QTRY_COMPARE(sentTypes(), QVector<int>(round, type).toList());
            }
            // Checked after both rounds: no question appeared at any time.
            QCOMPARE(asked, QStringList());
            window->setCloseWithoutConfirmation(true);
            return;
        }
        // Both replies that refuse are tried, the plain no and the cancel. Whether they sent
        // something is not visible yet, as a frame could still be under way.
        for (const QString& reply : {QStringLiteral("Нет"), QStringLiteral("Отмена")}) {
            answer = reply;
            asked.clear();
            QVERIFY2(choose(path), qPrintable(path.join(" > ")));
            QTRY_COMPARE(asked, QStringList{question});
        }
        // The reserve mode (type 5) as a marker on the same link: whatever the answers above had
        // sent would be there before it.
        QVERIFY(choose({"&Объект", "Резервный режим", "Активировать"}));
        // The link keeps the order of frames, so with the marker received and standing alone, the
        // refused orders cannot be still on their way. This replaces a wait of arbitrary length.
        QTRY_COMPARE(sentTypes(), QList<int>{5});
        answer = QStringLiteral("Да");
        asked.clear();
        QVERIFY2(choose(path), qPrintable(path.join(" > ")));
        QTRY_COMPARE(asked, QStringList{question});
        // The marker remains in the record, so the confirmed command is expected behind it.
        QTRY_COMPARE(sentTypes(), (QList<int>{5, type}));
        window->setCloseWithoutConfirmation(true);
    }

    // The trainer tool opens with the preset of the menu entry selected, joined to the window.
    void trainerToolAndPresetMenu()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        // Takes the place of the real tool under the class name the window asks for. The factory
        // is shared by the whole program, so the fake stays registered after this test.
        ToolWindowFactory::instance().registerWindow("TrainerUpdater", [](QWidget* parent, int) {
            auto* tool = new FakeTrainerUpdater(parent);
            tool->setWindowFlags(Qt::Tool);
            return tool;
        });
        QAction preset("Набор 1");
        // The id travels as a property of the menu entry; openTrainerUpdater reads it from the
        // action it is given and hands it to the tool's selectPreset.
        preset.setProperty("preset_id", 7);
        auto* tool = qobject_cast<FakeTrainerUpdater*>(window->openTrainerUpdater(&preset));
        QVERIFY(tool);
        QCOMPARE(tool->presets, QList<int>{7});
        // The signals belong to the window and the slots to the tool. That the values arrive shows
        // that opening the tool joined them, and a single value in each list that it did so once.
        emit window->trainerUpdateSuccess(5);
        QCOMPARE(tool->successes, QList<int>{5});
        ZURVTerminalConfigFilesInfo info;
        info.hostId = 9;
        emit window->trainerUpdateFilesPrepared(info);
        QCOMPARE(tool->prepared, QList<int>{9});
        emit tool->prepareUpdateFiles(123, 1); // no such item: nothing, and no crash

        // The preset menu: left alone without the trainer; else the set-up entry when nothing is stored.
        QMenu* menu = window->trainerPresetMenu();
        QVERIFY(menu);
        // The menu is empty here because the rebuild returns without the trainer and leaves it
        // alone. This comes first, while the menu has not been filled yet.
        trainerEnabled = false;
        window->rebuildTrainerPresetMenu();
        QVERIFY(menu->actions().isEmpty());
        trainerEnabled = true;
        window->rebuildTrainerPresetMenu();
        // Nothing is stored in the scratch program, so the single entry is the offer to set up a
        // preset.
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QString("Нет сохраненных наборов. Настроить?"));
        // A rebuild replaces what the previous one made: no sub-menus or entries pile up.
        const int menus = menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size();
        const int entries = menu->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly).size();
        window->rebuildTrainerPresetMenu();
        window->rebuildTrainerPresetMenu();
        QCOMPARE(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), menus);
        QCOMPARE(menu->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly).size(), entries);
        QCOMPARE(menu->actions().size(), 1);
        trainerEnabled = false;
        // The tool is deleted before the window, which has to cope with a tool that ends first.
        delete tool;
        window->setCloseWithoutConfirmation(true);
    }

    // The media broadcaster: one tool window per main window, shown again from its drop zone.
    void mediaBroadcasterOnce()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        // Searches the program's top-level widgets by class name, so a second broadcaster would be
        // found wherever it was opened from.
        auto broadcasters = [] {
            QList<QWidget*> found;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("MediaBroadcaster"))
                    found << w;
            return found;
        };
        window->form()->acMediaBroadcaster->trigger();
        QCOMPARE(broadcasters().size(), 1);
        auto* broadcaster = qobject_cast<MediaBroadcaster*>(broadcasters().first());
        QVERIFY(broadcaster->isVisible());
        QVERIFY(broadcaster->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(broadcaster->windowFlags() & Qt::Tool);
        // The id -1 marks a tool that belongs to no host, as in toolWindowFactory.
        QCOMPARE(broadcaster->property("hostid").toInt(), -1);
        // The directory for the broadcasts' files is made when the tool opens, inside the scratch
        // program and not beside the real one.
        QVERIFY(QDir(program.dir() + "/broadcasts/_files").exists());
        // Minimising hides the tool behind its small drop zone. The same menu action then has to
        // bring the existing tool back and put the zone away instead of building a second one.
        broadcaster->form()->btMinimize->click();
        QVERIFY(broadcaster->dropZone()->isVisible());
        window->form()->acMediaBroadcaster->trigger();
        QCOMPARE(broadcasters().size(), 1);
        QVERIFY(broadcaster->isVisible());
        QVERIFY(broadcaster->dropZone()->isHidden());
        // The guard turns null when the object is deleted. It is needed because closing deletes
        // the tool later, from the event loop, and the plain pointer gives no sign of that.
        QPointer<MediaBroadcaster> guard(broadcaster);
        broadcaster->form()->btClose->click();
        QTRY_VERIFY(guard.isNull());
        // Closing the main window with a broadcaster open (the P1 manager goes first).
        window->form()->acMediaBroadcaster->trigger();
        QCOMPARE(broadcasters().size(), 1);
        // Destroys the window with the tool still open. No event loop runs between this and the
        // next check, so the tool has to be gone when the destructor returns.
        window.reset();
        QCOMPARE(broadcasters().size(), 0);
    }

    // Every id selector of the program's style sheets names an object of its windows: the main
    // window, the technical control console, the media broadcaster, the monitoring alerter and
    // the terminal editor. A rule under a name no window carries applies to nothing.
    void styleSheetIdsNameBuiltObjects()
    {
        // All the windows are built and alive together, because the names are collected from
        // living objects. A window left out here would make the rules written for it look unused.
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        auto* prober = new Prober(window->p1Manager(), nullptr, window.get());
        window->form()->acMediaBroadcaster->trigger();
        MonitoringAlerter alerter;
        TerminalEditor editor(1, nullptr);
        // The alerter and the editor are added by hand and may come again with the top-level
        // widgets; the names go into a set, where a repetition has no effect.
        QList<QObject*> roots = {&alerter, &editor};
        for (QWidget* top : QApplication::topLevelWidgets())
            roots << top;
        const QSet<QString> names = TestSupport::ObjectNamesOf(roots);
        // Makes sure that the two tool windows were really among the roots. Otherwise the result
        // would be a long list of unknown names with a misleading cause.
        QVERIFY(names.contains(QStringLiteral("Prober")) && names.contains(QStringLiteral("MediaBroadcaster")));
        // Named only while the program runs: the header panel of each host in the console's
        // session table and each broadcast's panel.
        const QSet<QString> allowed = {QStringLiteral("proberPanel"), QStringLiteral("broadcastPanel")};
        QStringList unknown = TestSupport::UnknownStyleSheetIds({QStringLiteral(":/styles/")}, names, allowed);
        // The sheets the forms set on their own widgets select by object name the same way.
        unknown << TestSupport::UnknownOwnSheetIds(names, allowed);
        // Each unknown name is printed before the check fails, so a single run shows the whole
        // list and not just the number.
        for (const QString& line : unknown)
            qWarning("no object is named by %s", qPrintable(line));
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("%1 id selectors name no object").arg(unknown.size())));
        // Deleted while the window and its P1 manager still exist; the opposite order has a test
        // of its own in proberOpenAtExit.
        delete prober;
    }

    // The technical control console still open when the window ends: the window ends the P1
    // manager first, and the console's own end must not reach for it.
    void proberOpenAtExit()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        // A guard and not a plain pointer, since the check after the reset is about whether the
        // console was destroyed along with its window.
        QPointer<Prober> prober = new Prober(window->p1Manager(), nullptr, window.get());
        prober->show();
        window.reset();
        QVERIFY(prober.isNull());
    }

    // The scheme classes hosted by the window: their scene and view, the item hooks and the
    // change type the scene relays through queued connections.
    void schemeHosting()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        DiagramScene* scene = window->scene();
        QVERIFY(scene);
        QCOMPARE(scene->sceneRect(), QRectF(0, 0, 5000, 5000));
        QCOMPARE(window->view()->scene(), static_cast<QGraphicsScene*>(scene));
        // An argument sent through a queued connection is copied into an event, which Qt can do
        // just for types it knows by name. Without the registration the call would be dropped with
        // a warning at run time.
        QVERIFY(QMetaType::type("QGraphicsItem::GraphicsItemChange") != QMetaType::UnknownType);

        // The item hooks read the window's tables.
        QVERIFY(DiagramItem::storedIconBytes && DiagramItem::uiConfigName);
        // The table is filled after the window has been built. The hook therefore reads it at each
        // call and holds no copy, and an unknown type gives empty bytes.
        elementTypes.insert(77, ElementTypeInfo{77, "type", QByteArray("png bytes")});
        QCOMPARE(DiagramItem::storedIconBytes(77), QByteArray("png bytes"));
        QVERIFY(DiagramItem::storedIconBytes(78).isEmpty());
        elementTypes.clear();
        uiConfigNames.insert(12, qMakePair(QStringLiteral("Комплекс 1"), QStringLiteral("note")));
        QString name, info;
        // Returns whether the id is known and writes name and note through the pointers; for an
        // unknown id the result is false.
        QVERIFY(DiagramItem::uiConfigName(12, &name, &info));
        QCOMPARE(name + "|" + info, QStringLiteral("Комплекс 1|note"));
        QVERIFY(!DiagramItem::uiConfigName(13, &name, &info));
        uiConfigNames.clear();

        // Movability reaches the scene's items, except a link or an element's title.
        auto* text = new DiagramTextItem();
        scene->addItem(text);
        currentUserRole = 2;   // an engineer may move items
        // Starts from off so that the next line is a real change: setting a checked action to
        // checked emits nothing and the items would not be told.
        window->form()->acSchemeItemsMovable->setChecked(false);
        QVERIFY(!text->flags().testFlag(QGraphicsItem::ItemIsMovable));
        window->form()->acSchemeItemsMovable->setChecked(true);
        QVERIFY(text->flags().testFlag(QGraphicsItem::ItemIsMovable));
        // An inserted item puts the editing mode back to selection (only an administrator draws).
        currentUserRole = 1;
        // The action is already checked from the step above, so the slot is called directly to
        // apply the administrator's rights. The role alone changes nothing until then.
        window->on_acSchemeItemsMovable_toggled(true);
        window->modeButtonGroup()->button(DiagramScene::TextMode)->click();
        QCOMPARE(scene->mode(), DiagramScene::TextMode);
        QCOMPARE(window->modeButtonGroup()->checkedId(), int(DiagramScene::TextMode));
        // Plays the end of a drawing step. Scene mode and button group must go back together; a
        // button left down would show a tool that is no longer active.
        emit scene->itemInserted(text);
        QCOMPARE(scene->mode(), DiagramScene::PointerMode);
        QCOMPARE(window->modeButtonGroup()->checkedId(), int(DiagramScene::PointerMode));
        currentUserRole = 0;
    }

    // "scheme.dat" beside the program through the File menu: written, read back beside what is
    // shown, refused when it is no scheme, and kept as it was when the write fails.
    void schemeFileActions()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        DiagramScene* scene = window->scene();
        // The scheme file lies beside the test program and not in the scratch directory, so it is
        // removed before the test and after it.
        const QString path = QCoreApplication::applicationDirPath() + "/scheme.dat";
        QFile::remove(path);
        auto* area = new GeoItem(nullptr, 100, 60);
        area->titleItem()->setPlainText("Hall");
        auto* text = new DiagramTextItem();
        text->setPlainText("note");
        scene->addSchemeItem(area);
        scene->addSchemeItem(text);
        // Counts areas and texts alone. An area's title is an item in the scene too but of another
        // type, so one area and one text give 2.
        auto countKinds = [scene] {
            int n = 0;
            for (QGraphicsItem* item : scene->items())
                n += item->type() == GeoItem::Type || item->type() == DiagramTextItem::Type;
            return n;
        };
        QCOMPARE(countKinds(), 2);
        window->form()->miFileSave->trigger();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        file.close();
        // The file starts with four marker bytes and the number 4, high byte first. Changing the
        // stream's head would make files saved earlier unreadable, so it is fixed here.
        QVERIFY(saved.startsWith(QByteArray::fromHex("deadbeef00000004")));
        window->form()->miFileLoad->trigger();
        // Loading adds to what is shown: the two items from before and the two read back make
        // four.
        QCOMPARE(countKinds(), 4);

        // A failed write: the error box, the old file intact.
        QString shown;
        struct rlimit old;
        // The old limit is kept, as it has to be put back: the limit holds for the whole process
        // and would cut every later file of the test run.
        getrlimit(RLIMIT_FSIZE, &old);
        struct rlimit small = old;
        // With 16 bytes allowed the file can be opened and begun but not completed, which is the
        // case of a disk that fills up during the write.
        small.rlim_cur = 16;
        // Exceeding the limit raises SIGXFSZ, whose default action ends the process. Ignored, the
        // write returns an error instead, and that is what the window has to handle.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        // The handler runs while the error box is open and lifts the limit first, so that nothing
        // written meanwhile, a log line for instance, is cut as well.
        CguiDbTest::onModal(this, [&](QWidget* w) {
            setrlimit(RLIMIT_FSIZE, &old);
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                shown = box->text();
                box->accept();
            }
        });
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        window->form()->miFileSave->trigger();
        // Lifts the limit once more for the case that no box appeared; the check after it then
        // fails with the limit already gone.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY2(shown.startsWith(QStringLiteral("Ошибка при сохранении файла!\n\nФайл: ") + path + "\nОшибка: "), qPrintable(shown));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte for byte the file of the first save. The new content must therefore go somewhere
        // else until it is complete and replace the old file in one step.
        QCOMPARE(file.readAll(), saved);
        file.close();

        // Not a scheme stream: refused, nothing added.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no scheme here");
        file.close();
        // Forgets the text of the save error, so that the comparison below cannot pass on the
        // earlier box.
        shown.clear();
        CguiDbTest::onModal(this, [&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                shown = box->text();
                box->accept();
            }
        });
        window->form()->miFileLoad->trigger();
        QCOMPARE(shown, QStringLiteral("Ошибка при загрузке файла!\n\nФайл: %1\nОшибка: Invalid data").arg(path));
        QCOMPARE(countKinds(), 4);
        QFile::remove(path);
    }

    // The parts split out of the window speak for it: a site's translation of the window reaches
    // their texts on screen and in their results.
    void splitPartsUseTheWindowTranslation_data()
    {
        // One row for each part taken out of the window. The text serves as the source and, in
        // brackets, as the expected translation.
        QTest::addColumn<QString>("source");
        QTest::newRow("clock tool bar") << QStringLiteral("Изменить системное время");
        QTest::newRow("scheme file") << QStringLiteral("Invalid data");
        QTest::newRow("journal pages") << QStringLiteral("Итого по типам вызовов:");
        QTest::newRow("drive menu") << QStringLiteral("Все записи");
    }
    void splitPartsUseTheWindowTranslation()
    {
        QFETCH(QString, source);
        struct WindowTranslation : QTranslator
        {
            QString source;
            bool isEmpty() const override { return false; }
            QString translate(const char* context, const char* text, const char*, int) const override
            {
                // Answers for the context "MainWindow" alone. A part that translates under its own
                // class name gets nothing from here and shows the plain source, which fails the
                // test.
                return QByteArray(context) == "MainWindow" && QString::fromUtf8(text) == source
                    ? QStringLiteral("[%1]").arg(source)
                    : QString();
            }
        } translation;
        translation.source = source;
        // Installed before the window is built, as several of the texts are set in the
        // constructors and are not translated again later.
        QVERIFY(QCoreApplication::installTranslator(&translation));
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        const QByteArray part = QTest::currentDataTag();
        QString shown;
        if (part == "clock tool bar") {
            shown = window->clockToolBar()->findChild<QToolButton*>(QStringLiteral("btSetClock"))->toolTip();
        } else if (part == "scheme file") {
            // This part gives its text as a result and not on a widget: loadSchemeFile returns the
            // error for a file that is no scheme.
            QTemporaryDir dir;
            QFile file(dir.filePath(QStringLiteral("scheme.dat")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no scheme here");
            file.close();
            shown = window->schemeStore()->loadSchemeFile(file.fileName());
        } else if (part == "journal pages") {
            // The label's text is put together when the query changes, so the slot is called to
            // have it written with the translation in place.
            window->journals()->pages()->on_StatsQueryChanged();
            shown = window->findChild<QLabel*>(QStringLiteral("lEventLogTotalCount_Stat"))->text();
        } else {
            FlashDrives* drives = window->journals()->flashDrives();
            // One drive in the helper's format, device, label and mount point separated by bars,
            // the label left empty. The first entry of that drive's sub-menu carries the text in
            // question.
            drives->parseUSBDevices(QStringLiteral("/dev/sdb1||/media/sdb1\n\n"));
            QCOMPARE(drives->usbDeviceMenu()->actions().size(), 1);
            shown = drives->usbDeviceMenu()->actions().at(0)->menu()->actions().value(0)->text();
        }
        QCoreApplication::removeTranslator(&translation);
        QCOMPARE(shown, QStringLiteral("[%1]").arg(source));
        window->setCloseWithoutConfirmation(true);
    }

    // The view's own zoom moves the scale controls: truncated percent, the entry of its tens,
    // the first or last entry outside the list.
    void zoomSnapping_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("entry");
        // The slider stops at its ends and the list at its first and last entry. Thus 18% shows as
        // 20 on both, and 164% as 150 on both, while the view keeps its real zoom.
        QTest::newRow("18%") << 0.18 << 20 << "20%";
        // Shows the two roundings apart: 0.29 gives 29 on the slider, whose steps are single
        // percents, and "20%" in the list, since the tens are cut and not rounded.
        QTest::newRow("29%") << 0.29 << 29 << "20%";
        QTest::newRow("100%") << 1.0 << 100 << "100%";
        QTest::newRow("125%") << 1.25 << 125 << "120%";
        QTest::newRow("149.9%") << 1.499 << 149 << "140%";
        QTest::newRow("164%") << 1.64 << 150 << "150%";
        QTest::newRow("300%") << 3.0 << 150 << "150%";
    }
    void zoomSnapping()
    {
        QFETCH(double, factor);
        QFETCH(int, slider);
        QFETCH(QString, entry);
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        // Setting a transform directly does not go through the view's zoom, so the window's slot
        // is called by hand in place of the view's signal.
        window->view()->setTransform(QTransform::fromScale(factor, factor));
        window->viewScaleChanged();
        QCOMPARE(window->scaleSlider()->value(), slider);
        QCOMPARE(window->scaleCombo()->currentText(), entry);
        // The controls followed without zooming again.
        QCOMPARE(window->view()->transform().m11(), factor);
    }

    // Who may pan, select and move items on the scheme.
    void roleRules_data()
    {
        // panChecked and movableChecked are what the user's two switches say; dragMode and movable
        // are what the role makes of them. For a technician the switches have no effect in either
        // row.
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("panChecked");
        QTest::addColumn<bool>("movableChecked");
        QTest::addColumn<int>("dragMode");
        QTest::addColumn<bool>("movable");
        QTest::newRow("administrator selects") << 1 << false << true << int(QGraphicsView::RubberBandDrag) << true;
        // Panning and moving exclude each other here: with the hand active a drag moves the
        // scheme, so the items are not movable.
        QTest::newRow("administrator pans") << 1 << true << false << int(QGraphicsView::ScrollHandDrag) << false;
        QTest::newRow("engineer moves") << 2 << false << true << int(QGraphicsView::RubberBandDrag) << true;
        QTest::newRow("technician pans only") << 3 << false << true << int(QGraphicsView::ScrollHandDrag) << false;
        QTest::newRow("technician, panning on") << 3 << true << true << int(QGraphicsView::ScrollHandDrag) << false;
    }
    void roleRules()
    {
        QFETCH(int, role);
        QFETCH(bool, panChecked);
        QFETCH(bool, movableChecked);
        QFETCH(int, dragMode);
        QFETCH(bool, movable);
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        auto* text = new DiagramTextItem();
        window->scene()->addSchemeItem(text);
        currentUserRole = role;
        // The slots are called directly and in this order. Each one works out the result from the
        // role, so the outcome must not depend on whether the action's state really changed.
        window->on_acShemeHandPanning_toggled(panChecked);
        window->on_acSchemeItemsMovable_toggled(movableChecked);
        QCOMPARE(int(window->view()->dragMode()), dragMode);
        QCOMPARE(window->scene()->itemsMovable(), movable);
        // The scene's flag governs items added later, the item's flag those already there; both
        // have to agree.
        QCOMPARE(text->flags().testFlag(QGraphicsItem::ItemIsMovable), movable);
        resetCurrentUser();
    }

    // The z value follows the colliding element items in the order the scene reports them; text
    // items do not count.
    void stacking_data()
    {
        // "others" holds the z values of the elements that collide with the item. The item itself
        // starts at 3 and a text lies at 50, and neither value appears in an expected result.
        QTest::addColumn<QList<qreal>>("others");
        QTest::addColumn<bool>("front");
        QTest::addColumn<qreal>("z");
        QTest::newRow("front over one") << QList<qreal>{0.2} << true << 1.2;
        // The search starts from 0. An element at 0.2 is not below that, so the item goes to 0.0;
        // an element at -3 is, which gives -4.0. To the front the same start gives 0.2 + 1 = 1.2.
        QTest::newRow("back under one") << QList<qreal>{0.2} << false << 0.0;
        QTest::newRow("back under negative") << QList<qreal>{-3.0} << false << -4.0;
        QTest::newRow("front, only texts") << QList<qreal>{} << true << 0.0;
        // The highest of the colliding elements counts: 5.0 gives 6.0, and the 0.2 plays no part
        // any more.
        QTest::newRow("front over two") << QList<qreal>{0.2, 5.0} << true << 6.0;
    }

    void stacking()
    {
        QFETCH(QList<qreal>, others);
        QFETCH(bool, front);
        QFETCH(qreal, z);
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        auto* item = new DiagramItem(1);
        window->scene()->addItem(item);
        item->setZValue(3);
        auto* text = new DiagramTextItem();
        text->setPlainText("over the desk");
        text->setZValue(50);
        window->scene()->addItem(text);
        // Placed on the middle of the item so that it certainly collides. Otherwise the rows could
        // not show that texts are passed over.
        text->setPos(item->boundingRect().center());
        for (qreal value : others) {
            auto* other = new DiagramItem(3);
            // The elements stay at the scene's origin like the item under test, and therefore
            // overlap it without being moved.
            window->scene()->addItem(other);
            other->setZValue(value);
        }
        window->scene()->clearSelection();
        // bringToFront and sendToBack work on the selection, so the item has to be the one
        // selected element.
        item->setSelected(true);
        if (front)
            window->bringToFront();
        else
            window->sendToBack();
        QCOMPARE(item->zValue(), z);
    }

    // The first element of a type gets the plain name. With two of type 1 in the scene the
    // suggestion is "Desk #2"; the element of type 3 is not counted, or the number would be 3.
    void newElementName()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        QCOMPARE(window->defaultElementName(1, "Desk"), QStringLiteral("Desk"));
        window->scene()->addItem(new DiagramItem(1));
        window->scene()->addItem(new DiagramItem(1));
        window->scene()->addItem(new DiagramItem(3));
        QCOMPARE(window->defaultElementName(1, "Desk"), QStringLiteral("Desk #2"));
        QCOMPARE(window->defaultElementName(16, "Desk2"), QStringLiteral("Desk2"));
    }

    // The list is for a question box and must not grow beyond the screen. Of 25 elements the first
    // 20 are named and a line of dots stands for the rest, 21 lines in all; exactly 20 elements
    // need no dots.
    void deletionTitles()
    {
        QList<DiagramItem*> items;
        for (int i = 0; i < 25; ++i) {
            items << new DiagramItem(1);
            items.last()->setTitle(QStringLiteral("D%1").arg(i));
        }
        const QStringList all = MainWindow::deletionTitles(items).split('\n');
        QCOMPARE(all.size(), 21);
        QCOMPARE(all.at(19), QStringLiteral("D19"));
        QCOMPARE(all.last(), QStringLiteral("...."));
        const QStringList twenty = MainWindow::deletionTitles(items.mid(0, 20)).split('\n');
        QCOMPARE(twenty.size(), 20);
        QCOMPARE(twenty.last(), QStringLiteral("D19"));
        // The items were not put into a scene, which would have owned them, so the test deletes
        // them.
        qDeleteAll(items);
    }

    // Deleting texts and links: administrators on the scheme tab only; a link delete request of the
    // element command asks nothing.
    void deleteCommandsByRoleAndTab_data()
    {
        // Role and tab are both conditions, so the administrator appears twice, once on a tab
        // where the scheme is not seen.
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("schemeTab");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("administrator") << 1 << true << true;
        QTest::newRow("engineer") << 2 << true << false;
        QTest::newRow("technician") << 3 << true << false;
        QTest::newRow("administrator, other tab") << 1 << false << false;
    }

    void deleteCommandsByRoleAndTab()
    {
        QFETCH(int, role);
        QFETCH(bool, schemeTab);
        QFETCH(bool, deleted);
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        QTabWidget* tabs = window->form()->mainTabs;
        // Picks any page that is not the scheme: page 1 if the scheme stands first, otherwise page
        // 0.
        tabs->setCurrentWidget(schemeTab ? window->form()->tbScheme : tabs->widget(tabs->indexOf(window->form()->tbScheme) == 0 ? 1 : 0));
        currentUserRole = role;
        // A guard, because the command under test deletes the object; reading a plain pointer
        // afterwards would not be valid.
        QPointer<DiagramTextItem> text = new DiagramTextItem();
        window->scene()->addSchemeItem(text);
        text->setSelected(true);
        QAction* deleteEntry = nullptr;
        for (QAction* action : window->elementMenu()->actions())
            if (action->text() == "&Удалить объект")
                deleteEntry = action;
        QVERIFY(deleteEntry);
        // A text alone is no element: the element delete command would do nothing.
        QVERIFY(!deleteEntry->isEnabled());
        window->textitemDeleteItem();
        QCOMPARE(text.isNull(), deleted);

        auto* a = new DiagramItem(1);
        auto* b = new DiagramItem(3);
        window->scene()->addItem(a);
        window->scene()->addItem(b);
        auto* arrow = new Arrow(a, b);
        // A link is known to both of its ends as well as to the scene. All three have to be told
        // here, as the delete command takes it off from both elements.
        a->addArrow(arrow);
        b->addArrow(arrow);
        window->scene()->addItem(arrow);
        window->scene()->clearSelection();
        // Without this flag setSelected has no effect on a graphics item and the command would
        // find nothing selected.
        arrow->setFlag(QGraphicsItem::ItemIsSelectable);
        arrow->setSelected(true);
        // Links alone are taken off by the element delete command.
        QCOMPARE(deleteEntry->isEnabled(), role == 1);
        window->deleteItem();
        // The elements' lists are checked, not the link's pointer. An entry left in one of them
        // would point to a deleted link the next time the element moves.
        QCOMPARE(a->arrows().isEmpty(), deleted);
        QCOMPARE(b->arrows().isEmpty(), deleted);
        resetCurrentUser();
    }

    // One selected element on the scheme tab shows its information at the lower right; two, or
    // another tab, hide it. A long text scrolls within the main window less 100 pixels.
    void elementInformationWindow()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        window->resize(1200, 1000);
        window->form()->mainTabs->setCurrentWidget(window->form()->tbScheme);
        // The panel comes from the form but is a window of its own here, so its visibility does
        // not follow the tab widget by itself and has to be updated.
        QWidget* info = window->form()->pSystemElementProps;
        QVERIFY(info->isWindow());
        auto* a = new DiagramItem(1);
        a->hostId = 11;
        a->setTitle("  Desk   A ");
        auto* b = new DiagramItem(3);
        window->scene()->addItem(a);
        window->scene()->addItem(b);
        // Builds the texts of the element that the window shows; the argument has no bearing on
        // the comparison below.
        a->updateToolTip(false);
        a->setSelected(true);
        // Called directly at each step instead of waiting for the selection's signal, so the state
        // belongs to the change just made.
        window->updateSystemElementPropsWindow();
        QVERIFY(info->isVisible());
        // The title has its blanks trimmed and collapsed: "  Desk   A " becomes "Desk A".
        QCOMPARE(info->windowTitle(), QStringLiteral("Информация: Desk A"));
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            info->grab().save(QDir(shots).filePath("element-information.png"));
        // The property names the element whose data is shown, so that later reports can tell
        // whether the open window concerns them.
        QCOMPARE(info->property("hostID").toInt(), 11);
        QCOMPARE(window->form()->lTmp->text(), a->detailsHtml());
        b->setSelected(true);
        window->updateSystemElementPropsWindow();
        QVERIFY(!info->isVisible());
        b->setSelected(false);
        window->updateSystemElementPropsWindow();
        QVERIFY(info->isVisible());
        window->form()->mainTabs->setCurrentIndex(window->form()->mainTabs->indexOf(window->form()->tbScheme) == 0 ? 1 : 0);
        window->updateSystemElementPropsWindow();
        QVERIFY(!info->isVisible());

        QString tall;
        for (int i = 0; i < 200; ++i)
            tall += QStringLiteral("line %1<br>").arg(i);
        // Shows a free text with the id -1, which belongs to no element. Two hundred lines are
        // taller than the window allows, so the label has to scroll.
        window->int_showSystemElementPropsWindow(tall, "Tall", -1);
        QScrollArea* area = window->form()->scrollArea;
        QVERIFY(window->form()->lTmp->height() > 1000);
        // The window is 1200 by 1000, less 100 each way gives 1100 by 900. The area takes the full
        // height and the label's width plus 32 pixels, so no horizontal scrolling is needed beside
        // the vertical bar.
        QCOMPARE(area->minimumSize(), QSize(window->form()->lTmp->width() + 32, 900));
        QCOMPARE(info->maximumSize(), QSize(1100, 900));
        // Lower right of the window: its left edge plus the width of 1200, less the panel's own
        // width and a margin of 20.
        QCOMPARE(info->x(), window->x() + 1200 - info->width() - 20);
    }

    // Walks through zoom, font size and colour in one window, each part building on the last. The
    // numbers of the zoom part depend on the order: 50%, then 130%, then half of that.
    void drawingTools()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        // Building the scale controls changed nothing in the view.
        QCOMPARE(window->scaleCombo()->currentText(), QStringLiteral("100%"));
        // From 20% to 150% in steps of ten makes 14 entries.
        QCOMPARE(window->scaleCombo()->count(), 14);
        QCOMPARE(window->scaleSlider()->value(), 100);
        QCOMPARE(window->view()->transform().m11(), 1.0);
        // The shift is a marker: choosing a zoom must replace the scale and keep the position, or
        // the scheme would jump while zooming.
        window->view()->setTransform(QTransform::fromTranslate(7, 9));
        window->scaleCombo()->setCurrentText("50%");
        QCOMPARE(window->view()->transform().m11(), 0.5);
        QCOMPARE(window->view()->transform().dx(), 7.0);
        QCOMPARE(window->scaleSlider()->value(), 50);
        window->scaleSlider()->setValue(130);
        QCOMPARE(window->view()->transform().m22(), 1.3);
        QCOMPARE(window->scaleCombo()->currentText(), QStringLiteral("130%"));
        // The view's own zoom (Ctrl + wheel) moves the controls.
        window->view()->scale(0.5, 0.5);
        // Half of 1.3 is 0.65: the slider shows 65 and the list "60%". The view has to stay at
        // 0.65; if the list's new text were applied as a choice, it would fall to 0.6.
        emit window->view()->scaleChanged();
        QCOMPARE(window->scaleSlider()->value(), 65);
        QCOMPARE(window->scaleCombo()->currentText(), QStringLiteral("60%"));
        QCOMPARE(window->view()->transform().m11(), 0.65);

        // Font sizes: 47 even sizes, "14" first, typed sizes checked.
        QComboBox* sizes = window->fontSizeCombo();
        QCOMPARE(sizes->count(), 47);
        QCOMPARE(sizes->currentText(), QStringLiteral("14"));
        int pos = 0;
        // Too small, too large and not a number. Each may be intermediate or invalid to the
        // validator, since it is enough that it cannot be applied.
        for (const char* typed : {"5", "121", "abc"}) {
            QString t = typed;
            QVERIFY(sizes->validator()->validate(t, pos) != QValidator::Acceptable);
        }
        QString ok = "120";
        QCOMPARE(sizes->validator()->validate(ok, pos), QValidator::Acceptable);

        // Choosing red for texts: the button's band turns red and the scene draws in red.
        QToolButton* textButton = window->textColorButton();
        QAction* red = nullptr;
        for (QAction* a : textButton->menu()->actions())
            if (a->text() == "Красный")
                red = a;
        QVERIFY(red);
        QCOMPARE(textButton->menu()->defaultAction()->text(), QStringLiteral("Черный"));
        // The ten colours, in menu order, by their RGB values.
        QStringList colours;
        // Text and colour value are joined, so that a swapped pair, such as the dark and the plain
        // red, is noticed.
        for (QAction* a : textButton->menu()->actions())
            colours << a->text() + " " + a->data().value<QColor>().name();
        QCOMPARE(colours, (QStringList{"Черный #000000", "Серый #808080", "Красный #ff0000", "Зеленый #00ff00",
                                       "Синий #0000ff", "Желтый #ffff00", "Красный темный #800000",
                                       "Зеленый темный #008000", "Синий темный #000080", "Желтый темный #808000"}));
        // Actions without a text and the embedded combo boxes are passed over, which leaves the
        // three style actions.
        QStringList fontActions;
        for (QAction* a : window->findChild<QToolBar*>("textToolBar")->actions())
            if (!a->text().isEmpty() && !qobject_cast<QWidgetAction*>(a))
                fontActions << a->text();
        QCOMPARE(fontActions, (QStringList{"Bold", "Italic", "Underline"}));
        auto* text = new DiagramTextItem();
        window->scene()->addItem(text);
        // The colour goes to the selected texts at once and to the scene as the colour of the next
        // text; both are checked after the trigger.
        text->setSelected(true);
        red->trigger();
        QCOMPARE(window->scene()->textColor(), QColor(Qt::red));
        QCOMPARE(text->defaultTextColor(), QColor(Qt::red));
        // The button's picture carries the chosen colour as a band along its lower edge, so one
        // pixel in the middle near the bottom is enough to see it.
        const QImage icon = textButton->icon().pixmap(50, 80).toImage();
        QCOMPARE(icon.pixelColor(25, 70), QColor(Qt::red));
        // The fill button (white is not listed) has no colour entry to apply.
        QVERIFY(!window->findChild<QToolBar*>("colorToolBar")->isVisible());
    }

    // Links, areas and texts are drawn only with the editing right: a technician's click on the
    // area tool leaves the scene selecting, and a new area never appears.
    void drawingToolsFollowTheEditingRight_data() { administratorOnlyRows("draws"); }
    // Tries both ways to the tool. For a role that sees the button a real click is made; for the
    // others the button is triggered by code, which has to be refused by the scene's mode itself.
    void drawingToolsFollowTheEditingRight()
    {
        QFETCH(int, role);
        QFETCH(bool, draws);
        CguiTest::ScratchProgram program;
        auto window = makeWindowFor(role, program);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* areaButton = qobject_cast<QToolButton*>(window->modeButtonGroup()->button(DiagramScene::GeoAreaMode));
        QVERIFY(areaButton);
        // Visible and enabled are taken together: either one missing is enough to withhold the
        // tool.
        QCOMPARE(areaButton->isVisible() && areaButton->isEnabled(), draws);
        if (areaButton->isVisible())
            QTest::mouseClick(areaButton, Qt::LeftButton);
        else
            areaButton->click(); // a shortcut or a stale state must not switch the mode either
        QCOMPARE(window->scene()->mode() == DiagramScene::GeoAreaMode, draws);
        resetCurrentUser();
        window->setCloseWithoutConfirmation(true);
    }

    // The insertion tools follow the role, their feature and the scheme lock: a lock while the
    // text tool is active hides it and leaves the scene selecting; unlocking offers it again.
    void insertionToolsFollowTheLock()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindowFor(1, program);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QButtonGroup* tools = window->modeButtonGroup();
        QAbstractButton* text = tools->button(DiagramScene::TextMode);
        QVERIFY(text->isVisible() && text->isEnabled());
        // The link tool needs its feature, which is off by default.
        QVERIFY(!tools->button(DiagramScene::LinkMode)->isVisible());
        QTest::mouseClick(text, Qt::LeftButton);
        QCOMPARE(window->scene()->mode(), DiagramScene::TextMode);
        // The tool bar makes the button for an action itself, so it has to be asked for it. A
        // click there goes through the action like the operator's.
        QWidget* lock = window->findChild<QToolBar*>("optionsToolBar")->widgetForAction(window->form()->acSchemeItemsMovable);
        QVERIFY(lock && window->form()->acSchemeItemsMovable->isChecked());
        // Locked and unlocked twice, because the first unlocking must restore a state from which
        // the lock works again.
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(lock, Qt::LeftButton);
            QVERIFY(!window->form()->acSchemeItemsMovable->isChecked());
            // The tool bar lays its widgets out on its next layout pass.
            QTRY_VERIFY(!text->isVisible());
            // Hiding the tool while it is active is not enough. The scene has to leave the text
            // mode too, or the next click on the scheme would still insert a text.
            QCOMPARE(window->scene()->mode(), DiagramScene::PointerMode);
            QVERIFY(tools->button(DiagramScene::PointerMode)->isChecked());
            // click() works on a hidden button, so the refusal must come from the mode change and
            // not from the button being out of sight.
            text->click();
            QCOMPARE(window->scene()->mode(), DiagramScene::PointerMode);
            QTest::mouseClick(lock, Qt::LeftButton);
            QTRY_VERIFY(text->isVisible() && text->isEnabled());
            // Unlocking offers the tools that were there before and must not bring up the link
            // tool, whose feature is still off.
            QVERIFY(!tools->button(DiagramScene::LinkMode)->isVisible());
        }
        // A user who may not draw loses the tools and selects; an administrator gets them back.
        for (int round = 0; round < 2; ++round) {
            // The text tool is active at the moment the role changes, which is the case that needs
            // the mode to be put back.
            QTest::mouseClick(text, Qt::LeftButton);
            QCOMPARE(window->scene()->mode(), DiagramScene::TextMode);
            currentUserRole = 3;
            window->applyUserRole(false);
            QCOMPARE(window->scene()->mode(), DiagramScene::PointerMode);
            QVERIFY(tools->button(DiagramScene::PointerMode)->isChecked());
            QVERIFY(!text->isEnabled());
            // The way back needs the role and applyUserRole again; the layout pass of the tool bar
            // is waited for, as above.
            currentUserRole = 1;
            window->applyUserRole(false);
            QTRY_VERIFY(text->isVisible() && text->isEnabled());
        }
        resetCurrentUser();
        window->setCloseWithoutConfirmation(true);
    }

    // Each click on the link display button advances the mode 0 -> 1 -> 2 -> 0;
    // only mode 2 shows every link, and the button never stays down.
    void linkDisplayModeCycles()
    {
        CguiTest::ScratchProgram program;
        // The link tools are a feature that has to be switched on in the configuration, otherwise
        // the button checked below would not be visible.
        auto window = makeWindowFor(1, program, "[MAIN]\nLogLevel=0\n[Debug]\nShowLineFeatures=true\n");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* a = new DiagramItem(1);
        auto* b = new DiagramItem(3);
        window->scene()->addItem(a);
        window->scene()->addItem(b);
        auto* link = new Arrow(a, b);
        a->addArrow(link);
        b->addArrow(link);
        window->scene()->addItem(link);
        QAction* view = window->form()->acSchemeArrowView;
        QWidget* button = window->findChild<QToolBar*>("optionsToolBar")->widgetForAction(view);
        QVERIFY(button && button->isVisible());
        // The mode is kept as the data of the action and not as its checked state, since there are
        // three of them.
        QCOMPARE(view->data().toInt(), 0);
        // Goes once round and one step beyond, so the return from 2 to 0 and the start of a second
        // round are both seen.
        for (const int mode : {1, 2, 0, 1}) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(view->data().toInt(), mode);
            // The action is checkable and a click would leave it down. It is put back each time,
            // so the button tells nothing about the mode.
            QVERIFY(!view->isChecked());
            QCOMPARE(link->isVisible(), mode == 2);
        }
        resetCurrentUser();
        window->setCloseWithoutConfirmation(true);
    }

    // The area, text and link menus: the delete entry for an administrator with an item of the
    // kind selected; hidden for an engineer; a technician sees an empty menu.
    void itemMenusByRole_data() { administratorOnlyRows("deleteShown"); }
    // The same menu is opened with and without a selection. For an administrator it changes
    // between filled and empty, for the other roles it is empty both times.
    void itemMenusByRole()
    {
        QFETCH(int, role);
        QFETCH(bool, deleteShown);
        CguiTest::ScratchProgram program;
        auto window = makeWindowFor(role, program);
        auto* text = new DiagramTextItem();
        // addSchemeItem gives the item its menu, which is why it is used here and not the scene's
        // plain addItem.
        window->scene()->addSchemeItem(text);
        window->scene()->clearSelection();
        QMenu* menu = text->menu();
        QVERIFY(menu);
        for (const bool selected : {true, false}) {
            text->setSelected(selected);
            // As with the element menu, the entries are set when the menu is about to show; the
            // selection alone does not change them.
            emit menu->aboutToShow();
            QCOMPARE(visibleEntries(menu).isEmpty(), !(deleteShown && selected));
        }
        resetCurrentUser();
    }

    // Without "AlwaysMaximize" a window shown partly beyond the screen's right edge comes back
    // so that 600 pixels of it are on the screen; with it the window is left where it is.
    void placementWhenShown_data()
    {
        // The value goes into the configuration as text, since the window reads it while it is
        // built.
        QTest::addColumn<bool>("alwaysMaximize");
        QTest::newRow("placed") << false;
        QTest::newRow("left alone") << true;
    }
    // Moves the window so that its left edge is 100 pixels from the last column of the screen,
    // then shows it. On a screen from 0 to 1919 it starts at 1819 and must come back to 1320.
    void placementWhenShown()
    {
        QFETCH(bool, alwaysMaximize);
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, QByteArray("[MAIN]\nLogLevel=0\n[Debug]\nAlwaysMaximize=")
                                              + (alwaysMaximize ? "true" : "false") + "\n");
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        window->resize(700, 500);
        const QPoint start(area.right() - 100, area.top() + 120);
        // The second round hides the window and shows it again at the bad place, so the placement
        // has to happen at each showing and not at the first alone.
        for (int round = 0; round < 2; ++round) {
            window->move(start);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            if (alwaysMaximize) {
                // Leaves time for a placement that would come late; comparing at once would pass
                // even if the window moved a moment later.
                QTest::qWait(100);
                QCOMPARE(window->pos(), start);
            } else {
                // QRect::right() is the last column inside the rectangle, so 1 is added to get the
                // edge: 1919 + 1 - 600 = 1320. The height above the bottom is not touched.
                QTRY_COMPARE(window->x(), area.right() + 1 - 600);
                QCOMPARE(window->y(), start.y());
            }
            window->hide();
        }
        window->setCloseWithoutConfirmation(true);
    }

    // An area's entry in the location tree is found among the entries shown and selectable only.
    void areaEntryLookup()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        // Cleared first, so that the three rows made here are the only candidates and their order
        // is known.
        QTreeWidget* tree = window->form()->treeSEGeo;
        tree->clear();
        QList<QTreeWidgetItem*> rows;
        for (int i = 0; i < 3; ++i) {
            auto* row = new QTreeWidgetItem(tree, {QStringLiteral("area %1").arg(i)});
            // An entry is recognised by its kind in the first user role and its id in the next
            // one. All three rows carry the same id, so the lookup has to decide by their state.
            row->setData(0, Qt::UserRole, int(GeoItem::Type));
            row->setData(0, Qt::UserRole + 1, 5);
            rows << row;
        }
        rows[0]->setHidden(true);
        rows[1]->setFlags(rows[1]->flags() & ~Qt::ItemIsSelectable);
        // The first row is hidden and the second cannot be selected, so the third is found
        // although it comes last.
        QCOMPARE(window->findGeoTreeItem(5), rows[2]);
        rows[2]->setHidden(true);
        // With the last one hidden too the result is null: the callers must be ready for an area
        // that the tree's filter has taken out.
        QCOMPARE(window->findGeoTreeItem(5), nullptr);
        QCOMPARE(window->findGeoTreeItem(6), nullptr);
    }

    // Inner areas are listed in their area's child order, before the area's elements.
    void areaTreeChildOrder()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        // The location tab may have been taken out of the tree's tabs; it is put back because the
        // tree is looked at below.
        if (window->form()->tabsSchemeTrees->count() == 1)
            window->form()->tabsSchemeTrees->addTab(window->form()->tabTreeGeo, "geo");
        auto* hall = new GeoItem(nullptr, 400, 400);
        hall->titleItem()->setPlainText("Hall");
        window->scene()->addSchemeItem(hall);
        const struct
        {
            // The values are given out of order, 1, 2 and 1.5, so that the order of creation and
            // the stacking order differ.
            const char* title;
            qreal z;
        } inner[] = {{"low", 1}, {"high", 2}, {"middle", 1.5}};
        for (const auto& a : inner) {
            auto* area = new GeoItem(hall, 50, 50);
            area->titleItem()->setPlainText(a.title);
            area->setZValue(a.z);
        }
        auto* element = window->scene()->createDiagramItem(1, "Пульт", 9, QString());
        // The element becomes a child of the area as the last one made. It still has to stand
        // after all the inner areas in the tree.
        element->setParentItem(hall);
        QStringList expected;
        // The expected order is taken from childItems(), which sorts by stacking: low, middle,
        // high. The tree must use the same order so that the list and the picture agree.
        for (QGraphicsItem* child : hall->childItems())
            if (child->type() == GeoItem::Type)
                expected << static_cast<GeoItem*>(child)->titleItem()->toPlainText();
        expected << "Пульт";
        window->rebuildGeoTree(-1);
        QTreeWidget* tree = window->form()->treeSEGeo;
        QTreeWidgetItem* hallRow = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == "Hall")
                hallRow = tree->topLevelItem(i);
        QVERIFY(hallRow);
        QStringList rows;
        for (int i = 0; i < hallRow->childCount(); ++i)
            rows << hallRow->child(i)->text(0);
        QCOMPARE(rows, expected);
        window->setCloseWithoutConfirmation(true);
    }

    // Editor and tool windows belong to the scheme page: a journal page hides them (the scheme
    // menus and tool bars go inactive), the scheme page shows them again; closing the main
    // window closes them.
    void editorWindowsFollowTheSchemePage()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindowFor(1, program);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->form()->acMediaBroadcaster->trigger();
        // Guarded, because the tool is deleted at the end by the window's closing and its
        // disappearance is what is checked.
        QPointer<QWidget> tool;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("MediaBroadcaster"))
                tool = w;
        QVERIFY(tool && tool->isVisible());
        QTabWidget* tabs = window->form()->mainTabs;
        QTabBar* bar = tabs->tabBar();
        QToolBar* text = window->findChild<QToolBar*>("textToolBar");
        QToolBar* pointer = window->findChild<QToolBar*>("pointerToolBar");
        for (int round = 0; round < 2; ++round) {
            // A click on the tab itself, so that the whole chain from the tab bar to the tool
            // window is used. The scheme's page is reached the same way on the return.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(window->form()->tbLog)).center());
            QCOMPARE(tabs->currentWidget(), window->form()->tbLog);
            // The tool is hidden but must still exist: the operator's unsaved entries in an editor
            // have to survive a look at the journal.
            QVERIFY(tool && !tool->isVisible());
            // A hidden editor counts as open, so that whatever depends on an open editor does not
            // change with the page.
            QVERIFY(window->isEditorWindowOpen());
            QVERIFY(!window->elementMenu()->isEnabled());
            QVERIFY(!text->isEnabled() && !pointer->isEnabled());
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(window->form()->tbScheme)).center());
            QVERIFY(tool && tool->isVisible());
            QVERIFY(text->isEnabled() && pointer->isEnabled());
        }
        // The message another start of the program sends. It closes the main window without a
        // question, and the tool goes with it.
        window->singleappmessage("--closeall");
        QTRY_VERIFY(tool.isNull());
        resetCurrentUser();
    }

    // The file lists its tools in groups T1, T2 and so on, and reading ends at the first number
    // without one. The rows show what ends the list and what is a separator.
    void externalTools_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("entries");   // title, "-" for a separator, "!" ending a disabled entry
        QTest::newRow("none") << QByteArray() << QStringList();
        // T2 is missing, so T3 is not reached although it is complete.
        QTest::newRow("gap ends the list") << QByteArray("[T1]\ntitle=Один\ncmd=true\n[T3]\ntitle=Три\ncmd=true\n")
                                           << QStringList{"Один"};
        // An empty title makes a separator. A title without a command stays in the menu but
        // disabled, marked here with "!".
        QTest::newRow("separator and no command")
            << QByteArray("[T1]\ntitle=\n[T2]\ntitle=Без команды\n") << QStringList{"-", "Без команды!"};
        // Differs from the empty title in that the title key is absent altogether: the group then
        // counts as missing and ends the list at once.
        QTest::newRow("group 1 without title") << QByteArray("[T1]\ncmd=true\n[T2]\ntitle=Два\ncmd=true\n")
                                               << QStringList();
    }

    void externalTools()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, entries);
        CguiTest::ScratchProgram program;
        // Written before the window is made, since the menu is built with it and not refreshed
        // later.
        program.writeConfig("control-gui_extools.conf", file);
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        QStringList shown;
        for (QAction* a : window->externalToolsMenu()->actions())
            shown << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : "!"));
        QCOMPARE(shown, entries);
        // An empty tools menu is left out of "Инструменты", which ends with the separator after
        // "Состав комплекса" when the prober and broadcaster flags are off.
        const QList<QAction*> tools = window->toolsMenu()->actions();
        bool listed = false;
        for (QAction* a : tools)
            listed = listed || a->menu() == window->externalToolsMenu();
        // Compares in both directions: a filled tools menu has to be listed and an empty one must
        // not leave an entry that opens nothing.
        QCOMPARE(listed, !entries.isEmpty());
        QVERIFY(tools.last()->isSeparator());
        QCOMPARE(tools.at(tools.size() - 2)->text(), QStringLiteral("Состав комплекса"));
    }

    // A tool starts detached with its arguments up to the first missing number; the log says how it went.
    void externalToolStarts()
    {
        // Starts a real shell and reads what it wrote, because arguments and working directory
        // cannot be seen from the window's side.
        CguiTest::ScratchProgram program;
        CguiTest::UdpLogListener log;
        const QString script = program.dir() + "/tool.sh";
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The first line of the output is the directory the tool ran in, the second its
            // arguments as the shell received them.
            f.write("pwd > out.txt\necho \"$@\" >> out.txt\n");
        }
        program.writeConfig("control-gui_extools.conf",
                            "[T1]\ntitle=Запись\ncmd=/bin/sh\ndir=" + program.dir().toUtf8() + "\narg1=" + script.toUtf8()
                                + "\narg2=two\narg3=three\narg5=five\n"
                                  "[T2]\ntitle=Нет такой\ncmd=" + program.dir().toUtf8() + "/missing\n");
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\nLogAddress=" + log.address().toLatin1() + "\n");
        const QList<QAction*> entries = window->externalToolsMenu()->actions();
        QCOMPARE(entries.size(), 2);
        entries.at(0)->trigger();
        // arg4 is missing, so arg5 is not passed. The script's own path counts as the first
        // argument and therefore appears in the log line as well.
        QVERIFY(log.waitFor(QStringLiteral("Starting Запись [/bin/sh %1 two three]: OK").arg(script)));
        const auto written = [&program] {
            QFile f(program.dir() + "/out.txt");
            // An unreadable or missing file gives an empty list, so the function can be polled
            // while the tool is still starting.
            return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
        };
        // Two complete lines split into three parts, the last one empty behind the final line
        // break. Waiting for three ensures that the second line was written to its end.
        QTRY_VERIFY(written().size() >= 3);
        const QList<QByteArray> lines = written();
        // Both paths are made canonical, as the shell may print the temporary directory with its
        // symbolic links resolved.
        QCOMPARE(QFileInfo(QString::fromUtf8(lines.at(0))).canonicalFilePath(), QFileInfo(program.dir()).canonicalFilePath());
        QCOMPARE(lines.at(1), QByteArray("two three"));
        entries.at(1)->trigger();
        // A command that cannot be started gives no box; the log is where its failure shows. The
        // blank before the bracket separates the command from its empty list of arguments.
        QVERIFY(log.waitFor(QStringLiteral("Starting Нет такой [%1/missing ]: FAIL").arg(program.dir())));
    }

    // The rows give page size and page count, the next transaction and the collector's state. The
    // fixed figures are 100 for the oldest and 200 for the oldest active transaction.
    void databaseSummary_data()
    {
        QTest::addColumn<int>("collector");
        QTest::addColumn<quint64>("size");
        QTest::addColumn<quint64>("pages");
        QTest::addColumn<quint64>("nextTR");
        QTest::addColumn<QStringList>("parts");     // texts the summary holds
        QTest::addColumn<QStringList>("absent");    // texts it must not hold
        const QString red = "<span style='font-weight:bold;color:#f00'>";
        // Page size times pages is 1073741824 bytes, which is 1.00 GB. The gap is 1200 - 200 =
        // 1000 transactions, still just within the limit, so it must not be red.
        QTest::newRow("one gigabyte") << 1 << quint64(1) << quint64(1073741824) << quint64(1200)
                                      << QStringList{"Размер: <b>1.00 ГБ</b>", "НОРМА", "Коллектор: <b>активен, резервирование отключено</b>"}
                                      << QStringList{red + "1000"};
        // With no page count the first figure is taken as the whole size. The gap is now 1201 -
        // 200 = 1001 and is shown in red.
        QTest::newRow("size without pages") << 2 << quint64(1073741824) << quint64(0) << quint64(1201)
                                            << QStringList{"Размер: <b>1.00 ГБ</b>", "&nbsp;(" + red + "1001</span>)"}
                                            << QStringList();
        // 4 pages of 4096 bytes are 16384 bytes and show as 0.00 GB. The gap of 100 is too small
        // to be mentioned in brackets.
        QTest::newRow("small") << 1 << quint64(4096) << quint64(4) << quint64(300)
                               << QStringList{"Размер: <b>0.00 ГБ</b>", "<b>100</b> / <b>200</b> / <b>300</b>"}
                               << QStringList{"&nbsp;("};
        // In this state the database figures are left out although the report is the same as in
        // the row before: the collector's state decides what is worth showing.
        QTest::newRow("collector synchronising") << 3 << quint64(4096) << quint64(4) << quint64(300)
                                                 << QStringList{"Коллектор: <b>синхронизация резерва</b>"}
                                                 << QStringList{"Размер", "НОРМА"};
    }

    // The collector's database reports: the summary of the monitoring label, its copy rule, the
    // operation reports in the event list, and the regeneration's closing of the connection.
    void databaseSummary()
    {
        QFETCH(int, collector);
        QFETCH(quint64, size);
        QFETCH(quint64, pages);
        QFETCH(quint64, nextTR);
        QFETCH(QStringList, parts);
        QFETCH(QStringList, absent);
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        // Empty before any report, so the texts found later must come from the reports of this
        // test.
        QVERIFY(window->monitoringStatusLabel()->toolTip().isEmpty());
        window->onMonitoring_CollectorStatus(uchar(collector));
        // The collector's state alone is not enough for a summary; until a database report arrives
        // it says that monitoring is not available.
        QVERIFY(window->databaseSummary().contains("Мониторинг недоступен"));
        P3Protocol::P3DBStatus s;
        s.state = 0;
        s.creationTime = 1;
        s.pageSize = size;
        s.pages = pages;
        s.oldestTransaction = 100;
        s.oldestActiveTransaction = 200;
        s.nextTransaction = nextTR;
        window->onDB_StatusChanged(s);
        const QString summary = window->monitoringStatusLabel()->toolTip();
        for (const QString& part : parts)
            QVERIFY2(summary.contains(part), qPrintable(part + " in " + summary));
        for (const QString& part : absent)
            QVERIFY2(!summary.contains(part), qPrintable(part + " in " + summary));
        // A manual synchronisation makes sense in one collector state, 2, and the action appears
        // with that state alone.
        QCOMPARE(window->form()->acMonitoringSync->isVisible(), collector == 2);

        // A regeneration report keeps the figures of the last normal one.
        P3Protocol::P3DBStatus regen;
        regen.state = 2;
        regen.detail = 2;
        // A page size that would be easy to recognise: the regeneration report has no valid
        // figures, and this one must not replace those already stored.
        regen.pageSize = 999;
        window->onDB_StatusChanged(regen);
        QListWidget* events = window->form()->messageLog;
        QVERIFY(events->item(events->count() - 1)->text().endsWith("Мониторинг: начата регенерация БД"));
        QVERIFY(window->dbStatusText()->text().startsWith("РЕГЕНЕРАЦИЯ  Не подключен к БД!"));
        if (collector == 1)
            QVERIFY(window->databaseSummary().contains("Этап регенерации: <b>обновление</b>"));
        // The reconnection check rests while the collector regenerates.
        const int lines = events->count();
        // Called in place of the timer's tick. A check that tried to reconnect would write a line
        // to the event list, so an unchanged count shows that it rested.
        window->onDbReconnectTimer_Timeout();
        QCOMPARE(events->count(), lines);
    }

    // A left click on the monitoring state shows the database summary in the information
    // window, which follows the reports while it shows it and goes with the scheme's selection.
    void databaseInfoWindowOnClick()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        window->resize(1280, 1024);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWidget* info = window->form()->pSystemElementProps;
        QLabel* text = window->form()->lTmp;
        QLabel* state = window->monitoringStatusLabel();
        // The right button comes first, while the window is still hidden, so that its being
        // ignored can be seen.
        QTest::mouseClick(state, Qt::RightButton);
        QVERIFY(!info->isVisible());
        QTest::mouseClick(state, Qt::LeftButton);
        QVERIFY(info->isVisible());
        QCOMPARE(info->windowTitle(), QStringLiteral("Информация: Статус БД"));
        // The id -3 marks the database summary. Reports compare it before they refresh the window,
        // so that they do not overwrite an element's information.
        QCOMPARE(info->property("hostID").toInt(), -3);
        QCOMPARE(text->text(), window->databaseSummary());
        QVERIFY(text->text().contains("Мониторинг недоступен"));
        CguiTest::writeScreenshot(info, "mainwindow-database-info.png");
        // A report while it is shown refreshes it.
        window->onMonitoring_CollectorStatus(1);
        P3Protocol::P3DBStatus s;
        s.state = 0;
        s.creationTime = 1;
        s.pageSize = 4096;
        s.pages = 4;
        // Nothing in the test asks for a refresh: the open window has to follow the report by
        // itself and end up with the same text as databaseSummary().
        window->onDB_StatusChanged(s);
        QVERIFY2(text->text().contains("НОРМА"), qPrintable(text->text()));
        QCOMPARE(text->text(), window->databaseSummary());
        // Hidden with no element selected; a later report does not show it again.
        window->updateSystemElementPropsWindow();
        QVERIFY(!info->isVisible());
        // Changes a figure, so that the report is a new one and a window that wrongly reacts to it
        // would be shown again.
        s.nextTransaction = 5000;
        window->onDB_StatusChanged(s);
        QVERIFY(!info->isVisible());
        window->setCloseWithoutConfirmation(true);
    }

    // The operations' type and status come as numbers from the collector and are turned into a
    // line of the event list, the state shown in the summary and, for a failure, one more error.
    void databaseOperationReports()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        QListWidget* events = window->form()->messageLog;
        // The time in the line is read from the file name: "20240131235959" becomes "31.01.2024
        // 23:59:59".
        window->onDB_BackupOperationStatus("/backups/REZE20240131235959.fbk", P3Protocol::DbOperationType(0),
                                           P3Protocol::DbOperationStatus(0));
        QVERIFY2(events->item(events->count() - 1)->text().endsWith(
                     "Мониторинг: резервное копирование '31.01.2024 23:59:59': процесс стартовал"),
                 qPrintable(events->item(events->count() - 1)->text()));
        QCOMPARE(int(window->currentDbOperation()), 0);
        QVERIFY(window->databaseSummary().contains("Текущая операция: <b>резервное копирование</b>"));
        QCOMPARE(window->form()->btEventCountError->text(), QStringLiteral("0"));
        // The name "x" holds no time, and the line for this kind of operation has none. Status 3
        // is an end with errors, so it is counted as an error and the current operation is
        // cleared.
        window->onDB_BackupOperationStatus("x", P3Protocol::DbOperationType(8), P3Protocol::DbOperationStatus(3));
        QVERIFY(events->item(events->count() - 1)->text().endsWith("Мониторинг: инициализация данных: процесс завершен с ошибками"));
        QCOMPARE(window->form()->btEventCountError->text(), QStringLiteral("1"));
        // The value 255 stands for no operation in progress.
        QCOMPARE(int(window->currentDbOperation()), 255);
        // A normal report that asks for a regeneration says so on every report.
        P3Protocol::P3DBStatus s;
        // The state is normal; the request for a regeneration is a flag beside it, and so the
        // label gets its mark without the state changing.
        s.state = 0;
        s.flags = 1;
        window->onDB_StatusChanged(s);
        window->onDB_StatusChanged(s);
        QVERIFY(events->item(events->count() - 1)->text().endsWith("Мониторинг: ТРЕБУЕТСЯ РЕГЕНЕРАЦИЯ!"));
        QVERIFY(events->item(events->count() - 2)->text().endsWith("Мониторинг: ТРЕБУЕТСЯ РЕГЕНЕРАЦИЯ!"));
        QVERIFY(window->monitoringStatusLabel()->property("regen").toBool());
    }

    // The rows pair a status with an error code and name the counter that must go up, because a
    // failure counts as an error and everything else as information.
    void resyncStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("counter");   // the counter that counted it
        QTest::newRow("collector in reserve") << 2 << 2 << "Синхронизация: ошибка выполнения операции: коллектор находится в резерве"
                                              << "btEventCountError";
        // An error code without a text of its own is shown as its number, so that the line still
        // says something useful.
        QTest::newRow("unknown error") << 2 << 9 << "Синхронизация: ошибка выполнения операции: 9" << "btEventCountError";
        // The error code is 2 as in the first row but the status says done, so the code must be
        // ignored.
        QTest::newRow("done") << 3 << 2 << "Синхронизация: операция завершена" << "btEventCountInfo";
        QTest::newRow("running") << 0 << 0 << "Синхронизация: операция выполняется" << "btEventCountInfo";
        QTest::newRow("unknown status") << 7 << 0 << "Синхронизация: 7" << "btEventCountInfo";
    }

    void resyncStatus()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(QString, line);
        QFETCH(QString, counter);
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        // Found by name because the row decides which counter it is; its value before the report
        // is kept, as the window's start may already have counted a line.
        QToolButton* counted = window->findChild<QToolButton*>(counter);
        const int before = counted->text().toInt();
        P3Protocol::P3DBReSYNCStatus record;
        record.result = quint8(status);
        record.error = quint8(error);
        window->onDB_ResyncStatus(record);
        QListWidget* events = window->form()->messageLog;
        QVERIFY2(events->item(events->count() - 1)->text().endsWith(line), qPrintable(events->item(events->count() - 1)->text()));
        QCOMPARE(counted->text().toInt(), before + 1);
        // No new resynchronisation while one runs (a hidden action reads as disabled: show it).
        window->form()->acMonitoringSync->setVisible(true);
        // Status 0 means still running, the one case in which the action has to stay disabled. The
        // other rows, an unknown status among them, must enable it again.
        QCOMPARE(window->form()->acMonitoringSync->isEnabled(), status != 0);
    }

    // "LANGUAGE" changed at the collector: stored for the next start, one line, and the restart
    // question (declined here) since this position did not ask for it.
    void languageChange()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\nLang=ru\n");
        QStringList asked;
        // Answers the question from within its own event loop. The report is handled in a direct
        // call, which would not return before the box is closed.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked << box->text();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == "Отмена")
                        b->click();
            }
        });
        answer.start(20);
        P3Protocol::P3DBOptions other;
        other.name = "TIMEZONE_DIFF";
        // The value would be a valid language, but the option's name is another one. Nothing may
        // be asked or stored.
        other.value = "English";
        window->onDB_OptionsChanged(other);
        QVERIFY(asked.isEmpty());
        const auto stored = [&program] {
            // A new QSettings object for each reading, so that the value comes from the file and
            // not from something kept in memory.
            QSettings main(program.configPath("control-gui.conf"), QSettings::IniFormat);
            return main.value("MAIN/Lang").toString();
        };
        QCOMPARE(stored(), QStringLiteral("ru"));
        P3Protocol::P3DBOptions language;
        language.name = "LANGUAGE";
        // The length is given because the value has a zero byte in it: seven letters, the zero and
        // two more characters make 10. What follows the zero must not count, so the language is
        // "English".
        language.value = QByteArray("English\0xx", 10);
        window->onDB_OptionsChanged(language);
        QCOMPARE(stored(), QStringLiteral("en"));
        // One question for one change. It is declined, but the language was stored before the
        // answer: the choice is about the restart and not about the setting.
        QCOMPARE(asked, QStringList{"<b>Системный язык изменен.</b>"});
        QListWidget* events = window->form()->messageLog;
        QVERIFY(events->item(events->count() - 1)->text().endsWith(
            "Системный язык изменен. Требуется перезапуск графического интерфейса."));
        // The short form has to be understood as well as the full name, in either case of letters,
        // and is stored in lower case.
        language.value = "RU";
        window->onDB_OptionsChanged(language);
        QCOMPARE(stored(), QStringLiteral("ru"));
        QCOMPARE(asked.size(), 2);
    }

    // What an important line sets off: raw printing (also of a line its counter keeps out of the
    // list), the pop-up while an editor is open, the player volume, the quiet alarm indicator
    // without a collector and the blinking monitoring label.
    void eventLineSideEffects()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        Ui_MainWindow* ui = window->form();
        // An ordinary file in the scratch directory stands in for the printer device, so that the
        // raw output can be read back.
        const QString printer = program.dir() + "/printer";
        eventPrintingEnabled = true;
        eventPrinterName = printer;
        alerterEnabled = true;
        // Has a journal id, but its severity is too low to be printed. The line after it is
        // important enough but has no id. Neither may create the printer, which is made with its
        // first use.
        window->addEventLogLine("information", 4, 0, 7);
        window->addEventLogLine("alarm, no journal id", 2);
        QVERIFY(!window->rawPrinter());
        QVERIFY(!window->alerter()->isVisible());

        ui->btEventCountWarning->setChecked(false);
        // Taken after the counter was switched off, so the unchanged number below belongs to the
        // warning alone.
        const int listed = ui->messageLog->count();
        window->addEventLogLine("warning line", 3, 0, 8);
        QCOMPARE(ui->messageLog->count(), listed);
        QVERIFY(window->rawPrinter());
        const auto printed = [&printer] {
            QFile f(printer);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The output is written through the event loop and therefore polled. The ending shows the
        // blanks before the text and the line break that a raw printer needs to print the line.
        QTRY_VERIFY(printed().endsWith("   warning line\n"));
        // Kept out of the list, the warning shows no pop-up either.
        QVERIFY(!window->alerter()->isVisible());

        // A tool window is open: an error line raises the pop-up as an emergency.
        window->form()->acMediaBroadcaster->trigger();
        // The pop-up is for operators whose editor covers the event list, so an open tool window
        // is its condition. The broadcaster serves as one here.
        QVERIFY(window->isEditorWindowOpen());
        window->addEventLogLine("error line", 1);
        QVERIFY(window->alerter()->isVisible());
        QVERIFY(window->alerter()->emergencyShown);
        // These three are globals, so they are put back as soon as the printing and pop-up part is
        // over.
        eventPrintingEnabled = false;
        eventPrinterName.clear();
        alerterEnabled = false;

        // The volume follows the slider through the logarithmic scale; stopping before the first
        // sound makes no player.
        window->playSound(QString());
        // An empty path means stop. With no player yet there is nothing to stop, and one must not
        // be created for it.
        QVERIFY(!window->mediaPlayer());
        ui->sliderAlarmVolume->setValue(50);
        // The file need not exist: the player is created and its volume set before the sound is
        // loaded.
        window->playSound(program.dir() + "/no-such.wav");
        QVERIFY(window->mediaPlayer());
        QCOMPARE(window->playerVolume(),
                 qRound(100 * QAudio::convertVolume(0.5, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale)));
        window->playSound(QString());

        // Without a collector the indicator is quiet, the switch on or off.
        ui->btAlarmSound->setChecked(true);
        window->updateAlarmIndicator();
        // Severity 5 is the quiet end of the scale. The timer must stand still as well, or the
        // indicator would go on blinking.
        QCOMPARE(window->eventNotificationTimer()->property("severity").toInt(), 5);
        QVERIFY(!window->eventNotificationTimer()->isActive());

        // A collector outside its working states makes the label blink; a working one stops it.
        QLabel* label = window->monitoringStatusLabel();
        window->onMonitoring_CollectorStatus(3);
        QVERIFY(window->monitoringFlashReason());
        // Each call is one tick that turns the mark over. The ticks are made by hand, so on and
        // off can be told apart without waiting.
        window->monitoringFlashTimer();
        QVERIFY(label->property("alerton").toBool());
        window->monitoringFlashTimer();
        QVERIFY(!label->property("alerton").toBool());
        window->onMonitoring_CollectorStatus(1);
        QVERIFY(!window->monitoringFlashReason());
        // Two ticks after the reason is gone: one alone could leave the mark off by chance, while
        // two show that it no longer turns over.
        window->monitoringFlashTimer();
        window->monitoringFlashTimer();
        QVERIFY(!label->property("alerton").toBool());
        // Opens the journal page from the last event, as a click by the operator would; the page
        // must have changed when the click returns.
        ui->btLastEvent->click();
        QCOMPARE(ui->mainTabs->currentWidget(), ui->tbLog);
    }

    // The database options dialog closing with a changed language stores it for the next start.
    void languageChangedInDialog()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\nLang=ru\n");
        QStringList asked;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked << box->text();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == "Отмена")
                        b->click();
            }
        });
        answer.start(20);
        // A plain dialog stands in for the options dialog. The window recognises it by its object
        // name and reads the language from a property, so the class does not matter.
        auto* dialog = new QDialog(window.get());
        dialog->setObjectName("BaseParamDialog");
        dialog->setProperty("langchanged", "English");
        // The signal comes from the base class's destructor. The dialog part is gone by then, but
        // the name and the dynamic property can still be read, and the slot must ask for nothing
        // more.
        QObject::connect(dialog, &QObject::destroyed, window.get(), &MainWindow::editorDestroyed);
        // The restart question opens inside this call; the timer above declines it, and the delete
        // then completes.
        delete dialog;
        QSettings main(program.configPath("control-gui.conf"), QSettings::IniFormat);
        QCOMPARE(main.value("MAIN/Lang").toString(), QStringLiteral("en"));
        QCOMPARE(asked, QStringList{"<b>Системный язык изменен на English.</b>"});
    }

    // The three database tool actions open the collector's backup dialog in their mode; its
    // messages become action lines of this position. Restore and file manager work on the flash
    // drives: the drives are listed as the dialog opens and again 100 ms after it closed, since
    // the dialog may have mounted or ejected one behind the export menus' back.
    void databaseToolActions_data()
    {
        // The last column tells whether the dialog works on the flash drives, which is true of
        // restore and file manager. The slot's name is formed from the action's name.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("drives");
        QTest::newRow("backup") << "acDBBackup" << 0 << false;
        QTest::newRow("restore") << "acDBRestore" << 1 << true;
        QTest::newRow("files") << "acDBFileman" << 2 << true;
    }

    void databaseToolActions()
    {
        QFETCH(QString, action);
        QFETCH(int, mode);
        QFETCH(bool, drives);
        CguiTest::ScratchProgram program;
        CguiTest::FakeTools tools;   // the file manager's drive helper is never the real one
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        FlashDrives* flash = window->journals()->flashDrives();
        // The timer would list the drives by itself at some moment and spoil the count, so it is
        // stopped before the number of listings is taken.
        flash->usbRefreshTimer()->stop();
        // Counts the calls of the drive helper whose arguments begin with "list"; mounting or
        // ejecting goes through the same helper and must not count.
        const auto listings = [&] { return tools.calls("zedimounter").filter(QRegularExpression("^list")).size(); };
        const int listedBefore = listings();
        int seenMode = -1;
        bool flashShown = false;
        bool listedWhileOpen = false;
        // Started when the dialog is first seen, so that the waiting below is limited from that
        // moment and not from the start of the test.
        QElapsedTimer open;
        QTimer player;
        QObject::connect(&player, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<dbtoolsremote*>(QApplication::activeModalWidget())) {
                if (!open.isValid())
                    open.start();
                listedWhileOpen = listings() > listedBefore;
                // Leaves the dialog open until the drives have been listed, as the helper runs
                // beside it. After five seconds it goes on regardless, so a missing listing fails
                // the check at the end and does not hang the test.
                if (drives && !listedWhileOpen && open.elapsed() < TestSupport::ScaledMs(5000))
                    return;
                seenMode = dialog->mode();
                // The drives the journal pages list reach the file manager page.
                emit window->journals()->flashDrives()->devicesListed({"/dev/sdz1|STICK|/media/stick"});
                // Of the three modes the file manager alone has to show the drive that was just
                // announced.
                flashShown = dialog->findChild<QComboBox*>("cbFlash")->findText("STICK") >= 0;
                // Sent while the dialog is open, as the collector's answers would be; the window
                // turns it into a line of the event list.
                emit dialog->monitoringMessage("333|tester|7");
                dialog->reject();
            }
        });
        player.start(20);
        // The file manager's action is hidden on the window (so not triggerable): call the slot.
        QCOMPARE(window->findChild<QAction*>(action)->isVisible(), mode != 2);
        // Runs the slot directly and returns when the dialog has closed, so the values noted by
        // the timer are complete in the lines that follow.
        QVERIFY(QMetaObject::invokeMethod(window.get(), qPrintable("on_" + action + "_triggered")));
        QCOMPARE(seenMode, mode);
        QCOMPARE(flashShown, mode == 2);
        QListWidget* events = window->form()->messageLog;
        QVERIFY(events->item(events->count() - 1)->text().endsWith("333|tester|7"));
        // Looks for the dialog among the window's children: it must be deleted with its closing
        // and not pile up with each use.
        QVERIFY(!window->findChild<dbtoolsremote*>());
        if (drives) {
            QVERIFY(listedWhileOpen);
            QVERIFY(flash->usbRefreshTimer()->isActive());
            QCOMPARE(flash->usbRefreshTimer()->interval(), 100);
        } else {
            // A backup does not touch the drives, so the timer that was stopped above must still
            // stand still.
            QVERIFY(!flash->usbRefreshTimer()->isActive());
        }
    }

    // The journal page's counter buttons walk through the events of their severity, wrapping.
    void eventJournalCounters()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        // The counters and the table are found by their object names, so the names set here are
        // what connects them to the code under test.
        auto* counters = new QWidget(window.get());
        counters->setObjectName("pEventLogCounters");
        auto* error = new QToolButton(counters);
        error->setObjectName("btEventCountError_EventLog");
        auto* info = new QToolButton(counters);
        info->setObjectName("btEventCountInfo_EventLog");
        auto* table = new QTableView(window.get());
        table->setObjectName("tableEventLog");
        // The severity stands in the second column. By rows it is 0, 3, 1, 3, 0: code 3 in rows 1
        // and 3, code 0 in rows 0 and 4.
        QStandardItemModel model(0, 2);
        for (int status : {0, 3, 1, 3, 0}) {
            auto* cell = new QStandardItem;
            cell->setData(status, Qt::EditRole);
            model.appendRow({new QStandardItem("event"), cell});
        }
        table->setModel(&model);
        // Called after the model is set and the buttons are named. It marks each button it has
        // connected with the property checked next.
        window->connectEventLogCounters();
        QVERIFY(error->property("eventcnt").toBool());
        QList<int> rows;
        // Errors lead to rows 1, 3 and back to 1. Information then goes on from row 1 and finds
        // row 4 first, and after it wraps to row 0: the search starts behind the current row and
        // not at the top.
        for (QToolButton* b : {error, error, error, info, info}) {
            b->click();
            rows << table->currentIndex().row();
        }
        QCOMPARE(rows, (QList<int>{1, 3, 1, 4, 0}));
        QVERIFY(table->selectionModel()->isRowSelected(0, QModelIndex()));
        // The model is a local object that ends before the window, so the table is parted from it
        // first.
        table->setModel(nullptr);
    }

    // The setting is in minutes and the detector's interval in milliseconds: 3 * 60 * 1000 =
    // 180000. Zero and a missing entry both mean off.
    void screenSaverMinutes_data()
    {
        QTest::addColumn<QByteArray>("conf");
        QTest::addColumn<int>("interval");
        QTest::newRow("off") << QByteArray("SSaver=0\n") << 0;
        QTest::newRow("three minutes") << QByteArray("SSaver=3\n") << 180000;
        QTest::newRow("missing") << QByteArray() << 0;
    }

    // "MAIN/SSaver" sets the idle detector: minutes to milliseconds, its timer running only when on.
    void screenSaverMinutes()
    {
        QFETCH(QByteArray, conf);
        QFETCH(int, interval);
        CguiTest::ScratchProgram program;
        IdleDetector idle;
        // The window finds the detector through this global while it is built, so it has to be set
        // before and taken back after, as the detector is a local object.
        idleDetector = &idle;
        screensaverMinutes = 0;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n" + conf);
        idleDetector = nullptr;
        QCOMPARE(idle.interval, interval);
        // An interval of 0 must stop the timer; a running timer of that length would fire without
        // a pause.
        QCOMPARE(idle.timer->isActive(), interval > 0);
    }

    // Idleness starts the saver with the window's title; a key on it stops it, and an important
    // event line stops it too, each with its log line.
    void screenSaverIdleAndInput()
    {
        CguiTest::ScratchProgram program;
        CguiTest::UdpLogListener log;
        IdleDetector idle;
        idleDetector = &idle;
        screensaverMinutes = 0;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\nSSaver=5\nLogAddress=" + log.address().toLatin1() + "\n");
        QCOMPARE(idle.interval, 300000);
        // Queued, so that the saver is started from the event loop and not from inside the
        // detector's own timer handling.
        connect(&idle, &IdleDetector::userInactive, window.get(), &MainWindow::userIdle, Qt::QueuedConnection);
        ScreensaverEx* saver = window->screensaver();
        QVERIFY(saver);
        // The saver window carries the main window's title, so that the two look like one program
        // to whoever lists the windows.
        QCOMPARE(saver->title(), window->windowTitle());
        QVERIFY(!saver->isRunning());

        // A short interval stands in for the minutes.
        idle.interval = 50;
        // A changed interval takes effect with the restart; until then the detector would still
        // wait for the five minutes.
        idle.restart();
        QTRY_VERIFY(saver->isRunning());
        QVERIFY(saver->isVisible());
        QVERIFY(log.waitFor(QStringLiteral("CONFIG: saver time -> started")));
        // Another idle period while it runs starts nothing new.
        window->userIdle();

        // A long interval from here on, to see the stop restart the detector.
        idle.interval = 60000;
        // Stopped so that the check below can tell who started it: if it is active afterwards, the
        // stop of the saver did it.
        idle.timer->stop();
        QKeyEvent key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(saver, &key);
        QTRY_VERIFY(!saver->isRunning());
        QVERIFY(!saver->isVisible());
        QVERIFY(log.waitFor(QStringLiteral("CONFIG: saver stopped by gui event %1").arg(int(QEvent::KeyRelease))));
        QVERIFY(idle.timer->isActive());
        // More than 50 of the 60 seconds remain, so the detector began a full new period and did
        // not go on with an old one.
        QVERIFY(idle.timer->remainingTime() > 50000);

        window->userIdle();
        QVERIFY(saver->isRunning());
        // Severity 1 is important enough to end the saver at once, without the event loop in
        // between, so the operator sees the line.
        window->addEventLogLine(QStringLiteral("Авария"), 1);
        QVERIFY(!saver->isRunning());
        QVERIFY(log.waitFor(QStringLiteral("CONFIG: saver stopped by channel event")));
        const QStringList lines = log.lines();
        // A stop by an event line also logs the general stop with the event number 0, since no
        // input event caused it. That line must come before the one naming the channel event.
        const int gui = lines.lastIndexOf(QRegularExpression(".*CONFIG: saver stopped by gui event 0$"));
        const int channel = lines.lastIndexOf(QRegularExpression(".*CONFIG: saver stopped by channel event$"));
        QVERIFY2(gui >= 0 && gui < channel, qPrintable(lines.join('\n')));
        // userIdle ran three times, the second while the saver was already shown, so two starts
        // are logged.
        QCOMPARE(lines.filter(QStringLiteral("saver time -> started")).size(), 2);
        // Switches the detector off before the global pointer is cleared, so that no idle signal
        // can still arrive while the window ends.
        idle.interval = 0;
        idle.restart();
        idleDetector = nullptr;
    }

    // The help menu's entry runs the about box modally over the window, with this build's version.
    void aboutBoxShowsVersion()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        QAction* about = nullptr;
        for (QAction* a : window->findChildren<QAction*>())
            if (a->text() == QStringLiteral("&О программе..."))
                about = a;
        QVERIFY(about);
        QString info;
        bool modal = false;
        bool logo = false;
        bool saverOverBox = false;
        QWidget* parent = nullptr;
        // Runs inside the about box's event loop, since the trigger below does not return before
        // the box closes. The findings go into local variables and are checked afterwards, where a
        // failure ends the test.
        QTimer::singleShot(0, window.get(), [&] {
            auto* dialog = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            modal = dialog->isModal();
            parent = dialog->parentWidget();
            info = dialog->form()->edInfo->toPlainText();
            // The label returns a pointer, which is null without a picture; a picture that failed
            // to load is there but null itself, so both are asked.
            const QPixmap* picture = dialog->form()->llogo->pixmap();
            logo = picture && !picture->isNull();
            // The saver starting meanwhile runs over the box; the box closing by itself hands
            // it back to the window instead of taking it along.
            window->userIdle();
            // The saver becomes a child of the box so that it can take input while the box is
            // modal. Being a child it would also be deleted with the box, which is why it has to
            // be handed back.
            saverOverBox = window->screensaver()->isRunning() && window->screensaver()->parentWidget() == dialog;
            dialog->form()->btClose->click();
        });
        about->trigger();
        QVERIFY(modal);
        QVERIFY(logo);
        QCOMPARE(parent, window.get());
        QVERIFY2(info.contains(versionString()), qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("Версия")));
        // The box is gone once it closed; the saver stopped and stayed with the window.
        QVERIFY(window->findChildren<AboutDialog*>().isEmpty());
        QVERIFY(saverOverBox);
        // Guarded because a saver deleted together with the box would leave a pointer that must
        // not be read.
        QPointer<ScreensaverEx> saver = window->screensaver();
        QVERIFY(saver && !saver->isRunning());
        QCOMPARE(saver->parentWidget(), window.get());
        QVERIFY(window->findChildren<ScreensaverEx*>().contains(saver.data()));
    }

    // What the window hides and adds as it is built: the dead tools of the operator action page
    // go, the working print and export panels and counter bars stay; the export buttons wait for
    // a drive; the trainer's preset button on the main tool bar, which the user cannot hide.
    void constructionHidesAndAdds()
    {
        // Looks at the window as its constructor leaves it, before a login and, for the most part,
        // before it is shown. isHidden() is therefore used for widgets: isVisible() would be false
        // for every one of them.
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        Ui_MainWindow* ui = window->form();
        // Prints the name that was not found, since the checks below combine several conditions
        // and would not say which one failed.
        const auto widget = [&](const char* name) {
            QWidget* w = window->findChild<QWidget*>(QLatin1String(name));
            if (!w)
                qWarning("no widget %s", name);
            return w;
        };
        QVERIFY(!ui->acDBFileman->isVisible());
        for (const char* name : {"btEventLogCleanup_Actions", "gbEventInfo_Actions", "pEventLogCounters_Actions"})
            QVERIFY2(widget(name) && widget(name)->isHidden(), name);
        for (const char* name : {"pEventInfoTools", "pEventInfoTools_Statistics"})
            QVERIFY2(widget(name) && !widget(name)->isHidden(), name);
        // Moved out of its panel, a button could still be found by name; the parent shows that it
        // stands where the operator expects it.
        QCOMPARE(widget("btEventLogPri")->parentWidget(), widget("pEventInfoTools"));
        QCOMPARE(widget("btEventLogExp")->parentWidget(), widget("pEventInfoTools"));
        QCOMPARE(widget("btEventLogPri_2")->parentWidget(), widget("pEventInfoTools_Statistics"));
        QCOMPARE(widget("btEventLogExp_2")->parentWidget(), widget("pEventInfoTools_Statistics"));
        const auto exports =
            window->findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^bt(EventLog|Report)Export.*")));
        QVERIFY(exports.size() >= 5);
        // All export buttons share one menu, the one with the drives, so a drive that appears has
        // to be entered once. Until then they are hidden.
        for (QToolButton* b : exports)
            QVERIFY2(b->isHidden() && b->menu() && b->menu() == exports.first()->menu(), qPrintable(b->objectName()));

        auto* preset = qobject_cast<QToolButton*>(ui->mainToolbar->widgetForAction(ui->acTrainerUpdaterPresetBtn));
        QVERIFY(preset);
        // The tool button takes its menu from the action, so both have to be the one that
        // rebuildTrainerPresetMenu fills.
        QCOMPARE(preset->defaultAction()->menu(), window->trainerPresetMenu());
        QCOMPARE(preset->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(preset->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QCOMPARE(preset->text(), QStringLiteral("Загрузка конфигураций"));
        QCOMPARE(preset->toolTip(), QStringLiteral("Загрузка готовых наборов конфигураций"));
        // With this action enabled, the context menu of the tool bars would let a user hide the
        // main bar, and with it the exit.
        QVERIFY(!ui->mainToolbar->toggleViewAction()->isEnabled());
        // Shown only with the trainer, to those who may use it.
        currentUserRole = 2;
        // Both conditions are tested one after the other with the role unchanged, so the
        // difference comes from the trainer flag.
        trainerEnabled = true;
        window->applyUserRole(false);
        QVERIFY(ui->acTrainerUpdaterPresetBtn->isVisible());
        trainerEnabled = false;
        window->applyUserRole(false);
        QVERIFY(!ui->acTrainerUpdaterPresetBtn->isVisible());

        window->resize(1280, 1024);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        ui->mainTabs->setCurrentWidget(ui->tbOperatorActions);
        QVERIFY(!widget("pEventLogCounters_Actions")->isVisible());
        CguiTest::writeScreenshot(window.get(), "mainwindow-operator-actions.png");
        // The scheme page's view actions reach the window's own slots by name, there and back.
        const QList<QPair<QAction*, QWidget*>> views{{ui->acShowShemeTree, ui->treeSE}, {ui->acShowProtocol, ui->messageLog}};
        for (const auto& view : views) {
            // The full signature is looked up in the window's meta-object, since a slot that
            // exists under a slightly different name would simply not be connected.
            const QByteArray slot = "on_" + view.first->objectName().toLatin1() + "_toggled(bool)";
            QVERIFY2(window->metaObject()->indexOfSlot(slot.constData()) >= 0, slot.constData());
            // The three states are worked out before the loop begins: away from the present one,
            // back, and away again. Each is therefore a real change, whatever the action started
            // with.
            for (bool shown : {!view.first->isChecked(), view.first->isChecked(), !view.first->isChecked()}) {
                view.first->setChecked(shown);
                QCOMPARE(view.second->isHidden(), !shown);
            }
        }
        window->setCloseWithoutConfirmation(true);
    }

    // Address, port and level come from the main configuration. The rows cover missing, blank and
    // malformed values, each of which has to end in something usable.
    void logSettings_data()
    {
        QTest::addColumn<QByteArray>("conf");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("level");
        QTest::newRow("missing") << QByteArray() << "0.0.0.0" << 0 << 8;
        QTest::newRow("blanks") << QByteArray("LogAddress=\"   \"\n") << "0.0.0.0" << 0 << 8;
        // The level 264 is expected as 8, which is 264 modulo 256.
        QTest::newRow("host and port") << QByteArray("LogAddress=10.1.2.3:5140\nLogLevel=264\n") << "10.1.2.3" << 5140 << 8;
        // The colon is at index 5, too early for a complete IP address before it. The text is then
        // not split: all of it is kept as the address and the port is 0.
        QTest::newRow("colon too early") << QByteArray("LogAddress=1.2.3:5140\nLogLevel=0\n") << "1.2.3:5140" << 0 << 0;
        // A port that is no number becomes 0, while the address before the colon is still used.
        QTest::newRow("no port number") << QByteArray("LogAddress=10.1.2.3:abc\n") << "10.1.2.3" << 0 << 8;
    }

    void logSettings()
    {
        QFETCH(QByteArray, conf);
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(int, level);
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\n" + conf);
        QCOMPARE(window->logAddress(), address);
        QCOMPARE(int(window->logPort()), port);
        QCOMPARE(int(window->logLevel()), level);
        // Defaults are written back at the start, so that the file shows whoever edits it which
        // entries there are. The level must be in it for each row.
        QSettings main(program.configPath("control-gui.conf"), QSettings::IniFormat);
        QVERIFY(main.contains("MAIN/LogLevel"));
        if (conf.isEmpty()) {
            QCOMPARE(main.value("MAIN/LogLevel").toInt(), 8);
            QCOMPARE(main.value("MAIN/LogAddress").toString(), QStringLiteral("0.0.0.0:0"));
        }
        // The scheme placeholder is replaced by the view in the splitter.
        QVERIFY(!window->findChild<QWidget*>("pScenePlaceholder"));
        QCOMPARE(window->view()->parentWidget(), static_cast<QWidget*>(window->form()->splitterMainHorz));
        // Without a connection that was lost there is nothing to check, so the timer waits with
        // its interval already set.
        QVERIFY(!window->dbReconnectTimer()->isActive());
        QCOMPARE(window->dbReconnectTimer()->interval(), 5000);
    }

    // adminItems and engineerItems are the two groups of entries that the role opens: an
    // administrator has both, an engineer the second, the others neither. Role -1 is the state
    // before a login.
    void roles_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("trainer");
        QTest::addColumn<bool>("adminItems");
        QTest::addColumn<bool>("engineerItems");
        QTest::newRow("administrator") << 1 << false << true << true;
        QTest::newRow("engineer") << 2 << false << false << true;
        QTest::newRow("engineer, trainer") << 2 << true << false << true;
        QTest::newRow("technician") << 3 << true << false << false;
        QTest::newRow("nobody") << -1 << false << false << false;
    }

    // Applies each role to a new window and looks at the menus' own actions, since hiding a menu
    // is done through its menuAction().
    void roles()
    {
        QFETCH(int, role);
        QFETCH(bool, trainer);
        QFETCH(bool, adminItems);
        QFETCH(bool, engineerItems);
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n[Debug]\nShowStatistics=false\n");
        Ui_MainWindow* ui = window->form();
        currentUserRole = role;
        // A name that is valid markup: unless it is escaped, the label would show it in italics
        // and the tags would be lost.
        currentUserName = "<i>op</i>";
        trainerEnabled = trainer;
        window->applyUserRole(false);
        QCOMPARE(ui->miDBTools->menuAction()->isVisible(), adminItems);
        QCOMPARE(ui->menuPower->menuAction()->isVisible(), adminItems);
        QCOMPARE(ui->miSetup->isVisible(), adminItems);
        QCOMPARE(ui->acResources->isVisible(), adminItems);
        QVERIFY(!ui->miSystemAccessControl->isVisible());   // also needs "ShowAccessControl"
        QCOMPARE(ui->acProber->isVisible(), engineerItems);
        QCOMPARE(window->toolsMenu()->menuAction()->isVisible(), engineerItems);
        QCOMPARE(window->elementMenu()->menuAction()->isVisible(), engineerItems);
        QCOMPARE(ui->acExitToTech->isVisible(), engineerItems);
        QCOMPARE(ui->miOptions->menuAction()->isVisible(), engineerItems);
        // The tool needs the trainer and the engineer's right together; the technician's row has
        // the trainer and must still not see it.
        QCOMPARE(ui->acTrainerUpdater->isVisible(), trainer && engineerItems);
        QVERIFY(!ui->acZURVControlConfig->isVisible());
        if (!engineerItems)
            QCOMPARE(window->view()->dragMode(), QGraphicsView::ScrollHandDrag);
        // The user's name comes escaped; the statistics tab is gone, also after a second pass.
        QVERIFY(window->userLabel()->text().endsWith("<b>&lt;i&gt;op&lt;/i&gt;</b>"));
        QCOMPARE(ui->mainTabs->indexOf(ui->tbStatistics), -1);
        const int tabs = ui->mainTabs->count();
        // Applied twice on purpose: removing the statistics tab by a fixed position would take
        // away a second tab here.
        window->applyUserRole(false);
        QCOMPARE(ui->mainTabs->count(), tabs);
        // The built-in user has no name worth showing, so with the argument true the label says
        // that this is the default user.
        currentUserName = MainWindow::technicianUser();
        window->applyUserRole(true);
        QVERIFY(window->userLabel()->text().endsWith("<b>ПО УМОЛЧАНИЮ</b>"));
    }

    // A line logged for another object names it by the capitals of its class (the first two
    // letters when it has none); the window's own lines are bare. Read from the log's UDP copy.
    void logLineNamesItsSender()
    {
        QUdpSocket copy;
        // Port 0 lets the system choose a free one, so that parallel runs do not collide. The
        // number chosen goes into the window's configuration.
        QVERIFY(copy.bind(QHostAddress(QHostAddress::LocalHost), 0));
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, QStringLiteral("[MAIN]\nLogLevel=0\nLogAddress=127.0.0.1:%1\n")
                                              .arg(copy.localPort())
                                              .toUtf8());
        QLineEdit edit;
        lowercasesender plain;
        // Both are connected to the same slot; which prefix a line gets depends on the object that
        // sent the signal, not on the text.
        connect(&edit, &QLineEdit::textChanged, window.get(), &MainWindow::logMessage);
        connect(&plain, &lowercasesender::line, window.get(), &MainWindow::logMessage);
        edit.setText("first marked line");
        emit plain.line("second marked line");
        // A direct call has no sending object, so this line stays without a prefix.
        window->logMessage("third marked line");
        QStringList lines;
        const auto arrived = [&] {
            while (copy.hasPendingDatagrams()) {
                // The buffer gets the size of the waiting datagram beforehand, as a shorter one
                // would cut the line and lose its end, which is what the test compares.
                QByteArray datagram(int(copy.pendingDatagramSize()), '\0');
                copy.readDatagram(datagram.data(), datagram.size());
                lines << QString::fromUtf8(datagram);
            }
            return lines.filter("marked line").size() >= 3;
        };
        QVERIFY2(QTest::qWaitFor(arrived, TestSupport::ScaledMs(5000)), qPrintable(lines.join('\n')));
        const QStringList marked = lines.filter("marked line");
        QCOMPARE(marked.size(), 3);
        // QLineEdit has the capitals Q, L and E, hence "QLE::". The time before the bracket
        // varies, so just the end is compared.
        QVERIFY2(marked.at(0).endsWith("] QLE::first marked line"), qPrintable(marked.at(0)));
        QVERIFY2(marked.at(1).endsWith("] lo::second marked line"), qPrintable(marked.at(1)));
        QVERIFY2(marked.at(2).endsWith("] third marked line"), qPrintable(marked.at(2)));
    }

    // An engineer has no right to end the program, so both ways of closing are turned down and the
    // window stays. The message from a second start may close it, and of the two messages tried
    // only "-ca" does.
    void closingByRoleAndCloseAll()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        currentUserRole = 2;
        currentUserName = "engineer";
        window->applyUserRole(false);
        window->resize(1280, 800);
        window->show();
        CguiTest::writeScreenshot(window.get(), "mainwindow-engineer.png");
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        window->form()->acPowerCloseApp->trigger();
        QVERIFY(window->isVisible());
        window->singleappmessage("hello");
        QVERIFY(window->isVisible());
        // The short form of "--closeall", which editorWindowsFollowTheSchemePage uses.
        window->singleappmessage("-ca");
        QVERIFY(!window->isVisible());
    }

    // Saves the settings of one window and reads them into another. The values chosen differ from
    // the defaults, as otherwise a second window that restored nothing would pass too.
    void localSettingsRoundTrip()
    {
        CguiTest::ScratchProgram program;
        {
            // The inner block ends this window before the next one is built, so the two do not
            // live side by side and the second gets its values from the file alone.
            auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
            Ui_MainWindow* ui = window->form();
            // Defaults of a first start.
            QVERIFY(ui->acShemeHandPanning->isChecked());
            QCOMPARE(ui->sliderAlarmVolume->value(), ui->sliderAlarmVolume->maximum());
            ui->acShemeHandPanning->setChecked(false);
            ui->btAlarmSound->setChecked(true);
            ui->sliderAlarmVolume->setValue(50);
            ui->btEventCountWarning->setChecked(false);
            window->clockToolBar()->utcButton()->setChecked(true);
            window->view()->setTransform(QTransform::fromScale(1.25, 1.25));
            // The journals' column order is the window's too.
            const QList<QTableView*> journals = window->findChildren<QTableView*>(QRegularExpression("^tableEventLog.*"));
            QVERIFY(!journals.isEmpty());
            // Their models come with the database's load, before the restore after the show.
            for (QTableView* t : journals) {
                // The tables have no columns of their own without a database. A model of three
                // columns is enough to make an order that can be saved.
                t->setModel(new QStandardItemModel(1, 3, t));
                t->horizontalHeader()->moveSection(0, 1);
            }
            window->saveLocalSettings();
            // Saving without trouble leaves no trace in the event list; this count is the base for
            // the failure at the end.
            QCOMPARE(window->form()->messageLog->count(), 1);   // the version line only
        }
        QSettings main(program.configPath("control-gui.conf"), QSettings::IniFormat);
        QCOMPARE(main.value("Scheme/m11").toDouble(), 1.25);
        QVERIFY(main.contains("Controls/MainWindow"));
        currentUserRole = 1;   // a technician would always pan
        // Built directly and not by makeWindow, which would write a new configuration over the
        // saved one and reset the role.
        auto window = std::make_unique<MainWindow>();
        Ui_MainWindow* ui = window->form();
        QVERIFY(!ui->acShemeHandPanning->isChecked());
        QCOMPARE(window->view()->dragMode(), QGraphicsView::RubberBandDrag);
        // Put back right after the check that needed it. The rest of the test does not depend on a
        // role.
        currentUserRole = 0;
        QVERIFY(ui->btAlarmSound->isChecked());
        QCOMPARE(ui->sliderAlarmVolume->value(), 50);
        QVERIFY(!ui->btEventCountWarning->isChecked());
        QVERIFY(ui->btEventCountAlarm->isChecked());
        QVERIFY(window->clockToolBar()->utcButton()->isChecked());
        QCOMPARE(window->view()->transform().m11(), 1.25);
        // The scale controls show the restored zoom: the slider its percent, the list its tens.
        QCOMPARE(window->scaleSlider()->value(), 125);
        QCOMPARE(window->scaleCombo()->currentText(), QStringLiteral("120%"));
        const QList<QTableView*> journals = window->findChildren<QTableView*>(QRegularExpression("^tableEventLog.*"));
        QVERIFY(!journals.isEmpty());
        // The models must be there before the restore, because a header without sections has
        // nothing that a saved order could be applied to.
        for (QTableView* t : journals)
            t->setModel(new QStandardItemModel(1, 3, t));
        // The columns come back in a step of their own after the window is shown, when the
        // journals have their models, and not in the constructor.
        window->restoreAfterShow();
        for (QTableView* t : journals)
            QVERIFY2(t->horizontalHeader()->visualIndex(0) == 1, qPrintable(t->objectName()));

        // A main configuration that cannot be written: the failure shows as an emergency line.
        const QString blocked = program.dir() + "/blocked.conf";
        QVERIFY(QDir().mkpath(blocked + "/x"));
        // A directory with content stands at the path of the configuration file, so it can be
        // neither opened for writing nor replaced. This works for root too, whom file permissions
        // would not stop.
        mainConfigFile = blocked;
        window->saveLocalSettings();
        // The list of this second window held its version line, and the failure makes two.
        QCOMPARE(ui->messageLog->count(), 2);
        QVERIFY(ui->messageLog->item(1)->text().endsWith("Ошибка сохранения локальных настроек"));
    }

    // Counters belong to one connection to the monitoring. With a new client the events are
    // counted anew, so figures left from the old one would be counted twice.
    void newMonitoringClientRestartsCounters()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n[Debug]\nIgnoreLostMonitoring=true\n");
        window->addEventLogLine("warn", 3);
        QCOMPARE(window->form()->btEventCountWarning->text(), QStringLiteral("1"));
        const QStringList statistics{"btEventCountEmergency_Statistics", "btEventCountError_Statistics",
                                     "btEventCountAlarm_Statistics", "btEventCountWarning_Statistics",
                                     "btEventCountInfo_Statistics"};
        for (const QString& name : statistics) {
            auto* counter = window->findChild<QToolButton*>(name);
            QVERIFY2(counter, qPrintable(name));
            // Any figure other than 0 will do; it shows that the counter was really reset and not
            // just empty from the start.
            counter->setText("7");
        }
        // A keep-alive time-out replaces the client: the counters of the old one go, those of the
        // failure statistics page too.
        window->onP3ConnectionLost(true);
        QVERIFY(window->monitoringClient());
        QCOMPARE(window->form()->btEventCountWarning->text(), QStringLiteral("0"));
        for (const QString& name : statistics)
            QCOMPARE(window->findChild<QToolButton*>(name)->text(), QStringLiteral("0"));
        window->setCloseWithoutConfirmation(true);
    }

    // Dropping the client lets what was queued meanwhile run at once, against no client: a lost
    // connection reported for the old client neither replaces the new one later nor leaves a
    // second client behind. Twice, as every reconnect does it.
    void droppedClientEventsRunAtOnce()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n[Debug]\nIgnoreLostMonitoring=true\n");
        // The first call creates a client, so that the rounds below have an old one to drop.
        window->onP3ConnectionLost(true);
        for (int round = 0; round < 2; ++round) {
            bool ran = false;
            bool clientWhenRan = true;
            // Queued before the client is replaced. Both variables start with the values that
            // would fail, so a function that is not run, or run too late, is noticed.
            QMetaObject::invokeMethod(
                window.get(),
                [&] {
                    ran = true;
                    clientWhenRan = window->monitoringClient() != nullptr;
                },
                Qt::QueuedConnection);
            // A second report of the same loss is now waiting for the window as well. If it were
            // handled after the new client exists, it would drop that one again.
            emit window->p3ConnectionLost(true);
            window->onP3ConnectionLost(true);
            // The function ran inside onP3ConnectionLost, after the old client was gone and before
            // the new one was made; no event loop of the test came in between.
            QVERIFY(ran);
            QVERIFY(!clientWhenRan);
            CP3MonitoringClient* client = window->monitoringClient();
            QVERIFY(client);
            QCOMPARE(window->findChildren<CP3MonitoringClient*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
            // Handles whatever is still waiting. The client has to be the same afterwards, which
            // shows that the second report was used up and not merely delayed.
            QCoreApplication::processEvents();
            QCOMPARE(window->monitoringClient(), client);
        }
        window->setCloseWithoutConfirmation(true);
    }

    // The states 0 and 2 count as no loss, and neither does a state that follows another inactive
    // one. Just the step from an active state to an inactive one, here from 2 to 4, reports a lost
    // connection, and once.
    void collectorLeavesActiveState()
    {
        CguiTest::ScratchProgram program;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\n");
        QSignalSpy lost(window.get(), &MainWindow::p3ConnectionLost);
        window->onMonitoring_CollectorStatus(0);
        window->onMonitoring_CollectorStatus(2);
        QCOMPARE(lost.count(), 0);
        window->onMonitoring_CollectorStatus(4);
        QCOMPARE(lost.count(), 1);
        // The argument is false, since the connection itself is fine and the collector has changed
        // its role; the time-out tests above pass true.
        QCOMPARE(lost.at(0).at(0).toBool(), false);
        window->onMonitoring_CollectorStatus(4);
        window->onMonitoring_CollectorStatus(3);
        QCOMPARE(lost.count(), 1);
    }

    // Runs the real way out of the program, with the fake tools in place of sudo so that the
    // machine stays up. The exit leaves the window object alive, and the checks after it can still
    // read its state.
    void shutdownConfirmed()
    {
        CguiTest::ScratchProgram program;
        CguiTest::FakeTools tools;
        CguiTest::UdpLogListener log;
        auto window = makeWindow(program, "[MAIN]\nLogLevel=0\nLogAddress=" + log.address().toLatin1() + "\n");
        QVERIFY(log.waitFor("SYSTEM STARTED"));
        currentUserRole = 1;
        QStringList asked;
        // Read by the timer at each tick, so the same lambda first declines and later confirms.
        bool answerYes = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked << box->text();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == (answerYes ? "Да" : "Отмена"))
                        b->click();
            }
        });
        answer.start(20);
        window->form()->acPowerShutdown->trigger();
        // The cancelled question must leave everything as it was: no exit begun and no command
        // run. It is asked a second time below.
        QCOMPARE(asked, QStringList{"Завершение работы системы"});
        QVERIFY(!window->exitDone());
        QVERIFY(tools.calls("sudo").isEmpty());

        answerYes = true;
        // The journals' timers run no more once the exit has released the database.
        window->journals()->pages()->statTotalsTimer()->start();
        // Both timers are running when the exit begins, so finding them stopped afterwards is the
        // work of the exit and not their usual state.
        window->journals()->flashDrives()->usbRefreshTimer()->start();
        window->form()->acPowerShutdown->trigger();
        QVERIFY(window->exitDone());
        QVERIFY(!window->journals()->pages()->statTotalsTimer()->isActive());
        QVERIFY(!window->journals()->flashDrives()->usbRefreshTimer()->isActive());
        // The command is started detached and the fake tool records it a little later, hence the
        // polling.
        QTRY_COMPARE(tools.calls("sudo"), QStringList{"shutdown -h now"});
        QVERIFY(log.waitFor("LOGGING STOPPED"));
        const QStringList lines = log.lines();
        const int exitLine = lines.indexOf(QRegularExpression(".*appexit\\(sudo shutdown -h now\\)$"));
        QVERIFY2(exitLine >= 0, qPrintable(lines.join('\n')));
        // The closing line has to be the last one: anything logged after it would come from parts
        // that still run when the exit is done.
        QVERIFY(lines.last().endsWith("LOGGING STOPPED"));
        // The destructor does not run the exit again.
        window.reset();
        QCOMPARE(tools.calls("sudo").size(), 1);
    }
};

ZEDI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
