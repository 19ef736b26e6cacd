/*
 * Builds the terminal configuration dialog and ties its widgets to the editing slots. The
 * constructor creates the form, splash and timers first, then has helper methods fill the combos,
 * menus, delegates and connections, and loads the configuration near the end, when those are in
 * place. Edits of the codec list restart a single-shot timer, so a burst of changes leads to one
 * check after the input pauses. The methods share the form through ui, the pointers to the
 * selected button or station, and the timers. The destructor cuts the form's signals and stops the
 * timers before it frees the form structure.
 */
#include "terminaleditor.h"
#include "terminaleditordelegates.h"

#include "addressresourceitemdelegate.h"
#include "appstate.h"
#include "resourcemodel.h"
#include "terminaleditorform.h"
#include "terminaleditorresources.h"
#include "toolbareditor.h"
#include "toolbareditorbuttonrepo.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"

#include <QAudioOutput>
#include <QButtonGroup>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSplashScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QPushButton>
#include <QToolButton>
#include <QListWidget>
#include <QTreeWidget>

namespace {

bool feature(const char* key)
{
    // An invalid QVariant converts to false, so a key without a value counts as a feature that is
    // off.
    return featureSettings.value(QLatin1String(key)).toBool();
}

// Input widgets of the properties page whose edits the change checks follow.
bool isPropertyInputWidget(QObject* object)
{
    static const char* const classes[] = {"QLineEdit", "QTextEdit", "QDoubleSpinBox", "QComboBox",
                                          "QCheckBox", "QSpinBox", "QTreeWidget", "QTableWidget"};
    // inherits() follows the whole class chain, so a subclass counts too: a SpecialSpinBox matches
    // through "QSpinBox". A new kind of input needs its own entry unless it derives from one
    // listed here.
    for (const char* name : classes)
        if (object->inherits(name))
            return true;
    return false;
}

} // namespace

TerminalEditor::TerminalEditor(int hostID, ZURVDatabase* database, QWidget* parent)
    : QDialog(parent), ui(new Ui::TerminalEditor), hostId(hostID), db(database)
{
    setProperty("hostid", hostId);
    // Makes the pointer type known to Qt by name at run time, as queued signal arguments and
    // lookups by type name require.
    qRegisterMetaType<QMenu*>("QMenu*");
    initTerminalEditorResources();
    setupTerminalEditorForm(*ui, this);

    editorTitle = tr("Редактор Терминала");
    setWindowTitle(QStringLiteral("%1 - %2").arg(applicationTitle, editorTitle));
    connect(ui->btCloseEditor, &QAbstractButton::clicked, this, &TerminalEditor::onCloseEditorClicked);

    splash = new QSplashScreen(this, QPixmap(QStringLiteral(":/images/splash.png")),
                               Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    splash->adjustSize();
    // Pushes the wait cursor and shows the splash; both stay until hideBusy() runs.
    showBusy(tr("Загрузка конфигурации...."));

    // Calling start() on a running timer begins its interval again, so the slot runs once after
    // the last edit. With 200 ms, edits at 0, 100 and 150 ms give a single check at about 350 ms.
    auto makeTimer = [this](int ms, void (TerminalEditor::*slot)()) {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, slot);
        return t;
    };
    uiChangeTimer = makeTimer(200, &TerminalEditor::checkUIChanges);
    mainChangeTimer = makeTimer(200, &TerminalEditor::checkMAINChanges);
    toolbarChangeTimer = makeTimer(200, &TerminalEditor::checkTOOLBARChanges);
    dependencyTimer = makeTimer(150, &TerminalEditor::updateDependenciesOnButtonDeletion);
    savePropsTimer = makeTimer(1000, &TerminalEditor::delayedSaveProps);
    // Ends the pause after a configuration request: the update button is disabled when the request
    // is sent and comes back 5 seconds later.
    updateLockTimer = makeTimer(5000, &TerminalEditor::onUpdateLockTimeout);

    for (QWidget* w : {static_cast<QWidget*>(ui->lOutParamAON), static_cast<QWidget*>(ui->wOutParamAON),
                       static_cast<QWidget*>(ui->lInParamAON), static_cast<QWidget*>(ui->edInParamAON)})
        w->hide();
    // The codec panel's width suits a narrower font than this one: its check box keeps its text.
    ui->cbCodecsSystem->ensurePolished();
    ui->pCodecsDefault->setMaximumWidth(
        qMax(ui->pCodecsDefault->maximumWidth(), ui->cbCodecsSystem->sizeHint().width()));
    ui->mainTabs->setCurrentIndex(0);
    ui->miscTabs->setCurrentIndex(0);

    // Mode 2 removes the editor tab, mode 0 removes the conference tab, and other values, such as
    // 1, keep both. toUInt() gives 0 for a missing or non-numeric setting, so that case also loses
    // the conference tab.
    const uint conferenceMode = featureSettings.value(QStringLiteral("TerminalConferenceMode")).toUInt();
    if (conferenceMode == 2)
        ui->mainTabs->removeTab(ui->mainTabs->indexOf(ui->tabEditor));
    else if (conferenceMode == 0)
        ui->mainTabs->removeTab(ui->mainTabs->indexOf(ui->tabConf));

    for (QWidget* w : {ui->widgetButtons0, ui->widgetButtons1, ui->fmSIPConButtons, ui->widgetButtons3,
                       ui->widgetButtonsToolbar})
        w->setProperty("toolbarlike", true);

    ui->acEditorLockControls->setChecked(true);
    // A tool button takes its text, icon, enabled and checked state from its default action, so
    // change the action rather than the button.
    ui->btEditorFileSave->setDefaultAction(ui->acEditorFileSave);
    ui->btEditorButtonsAlign->setDefaultAction(ui->acEditorButtonsAlign);
    ui->btEditorTabWidgetAdd->setDefaultAction(ui->acEditorTabWidgetAdd);
    ui->btEditorLockControls->setDefaultAction(ui->acEditorLockControls);

    roleButtons = new QButtonGroup(this);
    roleButtons->setExclusive(true);
    connect(roleButtons, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &TerminalEditor::roleButtonClicked);
    connect(ui->btRoleMoveUp, &QAbstractButton::clicked, this, [this] { roleMoveUpDn(true); });
    connect(ui->btRoleMoveDn, &QAbstractButton::clicked, this, [this] { roleMoveUpDn(false); });

    ui->pPropEditor->hide();
    ui->btShowPropEditor->hide();
    showVersionPlaceholders();
    // Prepares the panel for one of two layouts. Docked, the Ignored policy lets the layout set
    // the width whatever the size hint says; detached, the panel keeps a preferred width and a
    // minimum size. Its window flags follow near the end of the constructor.
    if (feature("ShowPropsDetached")) {
        ui->pPropEditor->setMinimumSize(100, 100);
        ui->pPropEditor->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        ui->pPropEditor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    }

    ui->edDeviceID->setEnabled(false);
    // Each octet runs from 0 to 255 without leading zeros, so "256" and "01" cannot be typed. An
    // unfinished address such as "10.0.0" stays Intermediate: the field shows it, but
    // hasAcceptableInput() is false.
    ui->edIPAddress->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
                                          "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])")),
        ui->edIPAddress));
    ui->edIPAddress->setFocus();

    clearDesigner();

    exportClassNames = QStringList{"QWidget", "ZURVTabWidget", "ZURVButton", "ZURVAlarmButton", "ZURVRadioStation",
                                   "ZURVRadioStationGgs", "ZURVRadioStationEd137", "QStackedWidget"};
    pageStackClasses = QStringList{"QStackedWidget"};
    exportPropertyNames = QStringList{
        "geometry", "sizePolicy", "currentIndex", "tabPosition", "accessibleName", "accessibleDescription", "title",
        "text", "checkable", "buttonKind", "caller", "called", "calledResources", "simultaneousActivate", "buttonID",
        "channelID", "rxChannelsStr", "txChannelsStr", "radioFrequency", "radioFrequencyInit",
        "radioFrequencyChangeAllowed", "radioTitle", "vexaListener", "vexaTalker", "vexaPtt", "pttPriority",
        "vexaPlayVolume", "vexaTalkVolume", "vexaPttList", "vexaPttButtonList", "dependentList", "circularList",
        "rxAddrList", "txAddrList", "rxFreqList", "txFreqList", "rxMcastList", "rxDelayedMuxValuesStr", "autoanswer",
        "simplex", "halfduplex", "emergency", "listenOnly", "powerSwitch", "bssSwitch", "pttSwitch",
        "bssAllowPreferredTxSelection", "carrierSpacing", "pttOnAllChannels", "selcal", "rteModeNormal",
        "rteModeSelcal", "reserveSwitch", "standbySwitch", "rxPriority", "volumeAdjustAllowed", "muteIncomingCall",
        "parallelChannel", "playMoh", "maxCallSilence", "requireRxVadEvents", "rxPreventOff", "rxPreventOffLocal",
        "txHoldToActivate", "bssHoldToActivate", "rxActivateWithTx", "showSessionlessVad", "tetraMode",
        "excludeFromShortdoc", "excludeFromVolume", "excludeFromSplit", "excludeFromGlobalHeadset", "confCircular",
        "font", "radioGroupID", "radioPttWidth", "sendBearing", "bearingAddress", "alarmMode", "alarmId",
        "isAlarmButton", "alarmPathsExclusions", "DTMF", "DTMFNeedDialer"};
    // Keeps the same names as Latin-1 bytes, the form in which Qt's meta-object system reports
    // property names. The set is filled from the list, so a new property has to be added to the
    // list above this loop.
    for (const QString& name : exportPropertyNames)
        exportPropertySet.insert(name.toLatin1());
    mainToolbarOnlyFunctions = QStringList{"btVexas", "btGlobalHangup", "btGlobalAnswer", "btIndirect", "btConfigUpdate"};
    uncheckedByDefaultFunctions = QStringList{"btConfigUpdate", "btLogin"};

    ui->toolBoxPropEdit->setCurrentIndex(1);
    // The explicit element type is needed because the widgets have different pointer types, from
    // which a plain braced list cannot deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->btSaveProps, ui->cbVexaPtt, ui->lVexaPtt, ui->lRadiosDep, ui->cbRadioBssAllowPreferredTxSelection,
             ui->cbRadioFreqInitGgs, ui->cbRadioFreqChangeAllowedGgs, ui->lRadioTypeGgs, ui->cbRadioPowerSwitchGgs,
             ui->cbRadioBSSSwitchGgs, ui->cbNoFixation_RadioGgs, ui->cbRadioReserveGgs, ui->cbRadioPreventRxOffGgs,
             ui->cbRadioPreventRxOffLocalGgs, ui->cbRadioRxPrioGgs, ui->cbRadioPowerSwitchEd137,
             ui->cbRadioBSSSwitchEd137, ui->lRadioFrequencyEd137, ui->edRadioFrequencyEd137,
             ui->cbRadioFreqInitEd137, ui->cbRadioFreqChangeAllowedEd137, ui->cbRadioSelcalEd137,
             ui->pRadioRTEModeEd137, ui->cbRadioReserveEd137, ui->cbRadioPreventRxOffEd137,
             ui->cbRadioPreventRxOffLocalEd137, ui->cbRadioBssAllowPreferredTxSelectionEd137, ui->btSelectSizePanel})
        w->hide();

    // The dialog also filters its own events, so eventFilter() can be called with the dialog
    // itself as the watched object.
    installEventFilter(this);
    installInputFilters();
    setupDocumentationTypes();
    setupSectionInputs();
    setupConferenceSettings();
    fillFixedCombos();
    prepareViews();
    buildMenus();
    setupVersionMenus();
    setupSubscriptionMenu();
    connectAonTable();
    connectAddressTable();
    connectEditorSignals();
    connectCodecList();
    connectPropertyCheckBoxes();
    connectDependentControls();

    ui->widgetRoleEditor->setVisible(feature("ShowRoleFeatures"));
    ui->btOutParamAON->setVisible(feature("ShowResources"));
    ui->btConfSourceCalled->setVisible(feature("ShowResources"));
    ui->lSpinner->hide();
    // QTableWidget derives from QTableView, so this search reaches the item-based tables as well
    // as the model-based ones.
    for (QTableView* view : findChildren<QTableView*>())
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Type -1 replaces the whole map, so all three versions start as unknown and the label shows
    // "?" for each.
    setConfigVersions(QHash<int, int>{{0, -1}, {1, -1}, {2, -1}}, -1);
    if (feature("ShowPropsDetached")) {
        // setParent() clears the window type, so the flags have to be set after it.
        // WA_ShowWithoutActivating leaves the keyboard focus in the editor when the panel appears.
        ui->pPropEditor->setParent(this);
        ui->pPropEditor->setAttribute(Qt::WA_ShowWithoutActivating);
        ui->pPropEditor->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint
                                        | Qt::CustomizeWindowHint);
        ui->pPropEditor->setWindowTitle(tr("Параметры"));
        ui->pPropEditor->setProperty("moved", 0);
    }

    buildToolbarFunctionTree();
    resourceTypeNames();
    loadInitialConfiguration();
    restoreEditorLayout();
    // Value 0 is displayed as this text while value() still returns 0; valueFromText() maps the
    // text back to 0 when the field is read.
    ui->edMaxCalls->setValueText(0, tr("Разрешен только симплекс, прио, вторж"));
}

void TerminalEditor::installInputFilters()
{
    // The search covers widgets that exist at this moment; inputs added to the page later get no
    // filter from here.
    for (QWidget* w : ui->tabProps->findChildren<QWidget*>()) {
        if (!isPropertyInputWidget(w))
            continue;
        // The duration is in milliseconds, so a tooltip may stay for ten minutes, long enough to
        // read a lengthy explanation.
        w->setToolTipDuration(600000);
        w->installEventFilter(this);
        // The drop-down list is a widget of its own and receives its own events, which a filter on
        // the combo box does not see.
        if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->view()->installEventFilter(this);
    }
    for (QWidget* w : ui->pPropEditor->findChildren<QWidget*>()) {
        const QWidget* parent = w->parentWidget();
        // Widgets directly inside a size panel are left out; buildMenus() connects the spin boxes
        // of those panels to buttonSizeValueChanged(). The comparison ignores case, so
        // "pSizeButton" matches "psize". Just the immediate parent is tested, so a widget nested
        // deeper still gets the filter.
        if (!parent || !parent->objectName().startsWith(QLatin1String("psize"), Qt::CaseInsensitive))
            w->installEventFilter(this);
    }
    ui->treeSips->installEventFilter(this);
}

void TerminalEditor::setupDocumentationTypes()
{
    static const QRegularExpression ggsOrRoom(QStringLiteral("Ggs|Room"));
    for (QComboBox* box : {ui->cbDocRadioType, ui->cbDocGgsType, ui->cbDocRoomType}) {
        box->clear();
        const QIcon line(QStringLiteral(":/images/vexa/line_interface.png"));
        const QIcon recorder(QStringLiteral(":/images/vexa/recorder.png"));
        // The user data decides how onDocTypeChanged() treats an entry: an integer means a
        // recorder line, a string an address scheme. Keep this distinction when adding entries.
        box->addItem(line, tr("Линия звукозаписи магнитофона #1"), 1);
        box->addItem(line, tr("Линия звукозаписи магнитофона #2"), 2);
        box->addItem(recorder, tr("RTP G.711 A-law"), QStringLiteral("rtp:"));
        box->addItem(recorder, tr("RTSP G.711 A-law"), QStringLiteral("rtsp:"));
        // Radio starts on line #1, GGS and room on line #2, chosen by the object name:
        // "cbDocGgsType" matches and gets index 1, "cbDocRadioType" does not and gets 0.
        box->setCurrentIndex(ggsOrRoom.match(box->objectName()).hasMatch() ? 1 : 0);
        box->setItemDelegate(new QStyledItemDelegate(this));
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), box,
                [this, box](int index) { onDocTypeChanged(box, index); }, Qt::DirectConnection);
        // The index was set before the signal was connected, so the handler is called once by hand
        // to bring the address rows in line with the starting choice.
        onDocTypeChanged(box, box->currentIndex());
    }
    connect(ui->cbDocRoomVexa, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TerminalEditor::onDocRoomVexaChanged);
}

void TerminalEditor::onDocRoomVexaChanged(int index)
{
    // Index 0 and -1, which means no selection, both hide the row.
    ui->lDocRoomType->setVisible(index > 0);
    ui->cbDocRoomType->setVisible(index > 0);
    // Every handler of the room's stream type runs again, not only the row visibility.
    emit ui->cbDocRoomType->currentIndexChanged(ui->cbDocRoomType->currentIndex());
}

// Line entries carry a line number, recorder entries an address scheme ("rtp:", "rtsp:").
void TerminalEditor::onDocTypeChanged(QComboBox* combo, int index)
{
    const QVariant data = combo->itemData(index);
    bool isNumber = false;
    data.toString().toInt(&isNumber);
    // Traced: data 2 becomes "2", parses as a number and gives false; "rtp:" does not parse and
    // gives true. Index -1 yields an invalid QVariant, whose empty text would also fail to parse,
    // hence the isValid() test.
    const bool address = data.isValid() && !isNumber;
    const bool rtsp = data.toString() == QLatin1String("rtsp:");
    QWidget* label = nullptr;
    QWidget* panel = nullptr;
    bool show = address;
    // The rows are picked by a word in the combo's object name, so renaming a combo in the form
    // can detach it from its panel.
    if (combo->objectName().contains(QLatin1String("Radio"), Qt::CaseInsensitive)) {
        label = ui->lDocRadioRTP;
        panel = ui->pDocRadioRTP;
    } else if (combo->objectName().contains(QLatin1String("Ggs"), Qt::CaseInsensitive)) {
        label = ui->lDocGgsRTP;
        panel = ui->pDocGgsRTP;
    } else if (combo->objectName().contains(QLatin1String("Room"), Qt::CaseInsensitive)) {
        label = ui->lDocRoomRTP;
        panel = ui->pDocRoomRTP;
        // The room's address row needs two conditions: an address entry and a chosen room channel.
        // This is why onDocRoomVexaChanged() has the type's handlers run again.
        show = address && ui->cbDocRoomVexa->currentIndex() > 0;
    }
    // The label and the panel are set together in each branch, so testing one covers both; a combo
    // with none of the three names changes nothing.
    if (!panel)
        return;
    label->setVisible(show);
    panel->setVisible(show);
    static const QRegularExpression rtspPanel(QStringLiteral("^pDoc.*_RTSP$"));
    // Widgets such as a panel named "pDoc..._RTSP" hold details for RTSP alone, so plain RTP shows
    // the address row without them. Setting this on children of a hidden panel is fine: the flag
    // takes effect once the panel is shown.
    for (QWidget* w : panel->findChildren<QWidget*>())
        if (rtspPanel.match(w->objectName()).hasMatch())
            w->setVisible(rtsp);
}

void TerminalEditor::fillFixedCombos()
{
    ui->cbGgsPrioDefault->clear();
    ui->cbGgsPrioDefault->addItem(tr("Стандартный"), 0);
    ui->cbGgsPrioDefault->addItem(tr("Повышенный"), 1);
    ui->cbGgsPrioDefault->addItem(tr("Высокий"), 2);
    ui->cbPrioCallAnswer->clear();
    ui->cbPrioCallAnswer->addItem(tr("Поставить соединения на удержание"), 0);
    ui->cbPrioCallAnswer->addItem(tr("Завершить соединения"), 1);
    // This list is appended to without being cleared first, unlike the others here, so a second
    // call would double its entries. The first entry has no user data, so currentData() is invalid
    // for it.
    ui->cbColorTheme->addItem(tr("< Системная схема по умолчанию >"));
    ui->cbColorTheme->addItem(tr("Стандартная"), QString(""));
    ui->cbColorTheme->addItem(tr("Зелёная"), QStringLiteral("green"));
    // The position in this list becomes the entry's value: 0 is "not used", 1 is N0N and 7 is J3E.
    // Inserting or reordering entries changes the meaning of the numbers.
    const QStringList rteModes{tr("Не использовать"),
                               tr("N0N - излучение с модулированной несущей"),
                               tr("A1B - амплитудный телетайп"),
                               tr("F1B - одноканальный частотный телетайп"),
                               tr("G1B - одноканальный фазовый телетайп"),
                               tr("H3E - однополосная амплитудная телефония с полной несущей"),
                               tr("R3E - однополосная амплитудная телефония с ослабленной несущей"),
                               tr("J3E - однополосная амплитудная телефония с подавленной несущей")};
    for (QComboBox* box : {ui->cbRadioRTEModeNormal, ui->cbRadioRTEModeSelcal, ui->cbRadioRTEModeNormalGgs,
                           ui->cbRadioRTEModeSelcalGgs}) {
        box->clear();
        for (int i = 0; i < rteModes.size(); ++i)
            box->addItem(rteModes.at(i), i);
        box->setCurrentIndex(0);
        box->setItemDelegate(new QStyledItemDelegate(this));
    }
    fillPriorityCombos();
}

// Drop-down widths, plain delegates (so the style sheet draws every list alike), the SIP tree's
// columns, the hidden legacy selectors, and the device boxes whose choice saves the properties.
void TerminalEditor::prepareViews()
{
    // activated() is sent when the user picks an entry, not when code sets the index, so filling
    // these boxes from a selected widget does not start the slot.
    for (QComboBox* box : {ui->cbVexaListener, ui->cbVexaTalker, ui->cbVexaPtt, ui->cbRadioPttPrio})
        connect(box, QOverload<int>::of(&QComboBox::activated), this, &TerminalEditor::on_VexaComboboxActivated);
    for (QComboBox* box : {ui->cbIndirectChannelID, ui->cbRadioPrioDefault, ui->cbGgsPrioDefault,
                           ui->cbPrioCallAnswer}) {
        box->view()->setMinimumWidth(250);
        box->view()->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    }
    // A view does not take ownership of its delegate, so the dialog is made the parent and deletes
    // them all.
    for (QComboBox* box : findChildren<QComboBox*>())
        box->setItemDelegate(new QStyledItemDelegate(this));
    for (QListWidget* list : findChildren<QListWidget*>())
        list->setItemDelegate(new QStyledItemDelegate(this));

    ui->cbVoiceVersion->view()->setMinimumWidth(400);
    ui->cbVoiceVersion->setMinimumWidth(250);
    ui->cbVoiceVersion->hide();
    ui->l1->hide();
    ui->scrollMiscGgs->setBackgroundRole(QPalette::Window);
    ui->scrollMiscRadio->setBackgroundRole(QPalette::Window);

    // The loop bound below has to equal the number of widths here.
    static const int sipColumnWidths[] = {170, 100, 100, 60, 60, 150, 170, 170};
    for (int column = 0; column < 8; ++column)
        ui->treeSips->setColumnWidth(column, sipColumnWidths[column]);
    // Sizing to contents measures the rows that are laid out, so the tree is expanded first;
    // otherwise long texts in collapsed branches would not count.
    ui->treeSips->expandAll();
    ui->treeSips->header()->resizeSections(QHeaderView::ResizeToContents);

    // Matches "btSelectChannel_Radio" and, with one digit, "btSelectChannel2_Radio"; the end
    // anchor keeps out names such as "btSelectChannel_RadioGgs".
    static const QRegularExpression radioSelectors(QStringLiteral("^btSelectChannel\\d?_Radio$"));
    for (QToolButton* button : ui->propRadio->findChildren<QToolButton*>(radioSelectors))
        button->hide();
    ui->lSelectChannel2_Radio->hide();
    ui->btSelectChannel_Radio->hide();
}

void TerminalEditor::fillPriorityCombos()
{
    ui->cbRadioPrioDefault->clear();
    ui->cbRadioPttPrio->clear();
    // This extra entry shifts the indexes of the PTT list by one: priority 5 is index 5 in
    // cbRadioPrioDefault but index 6 here. Select entries by their data, not by index.
    ui->cbRadioPttPrio->addItem(tr("Приоритет терминала по умолчанию"), -1);
    for (QComboBox* box : {ui->cbRadioPrioDefault, ui->cbRadioPttPrio})
        for (int i = 0; i < 16; ++i) {
            QString text = QString::number(i);
            // A lower number means a higher priority: 0 is the strongest and 15 the weakest.
            if (i == 0)
                text += tr(" - максимальный");
            else if (i == 15)
                text += tr(" - минимальный");
            box->addItem(text, i);
        }
}

void TerminalEditor::buildMenus()
{
    auto* fontMenu = new QMenu(this);
    fontMenu->addAction(QIcon(QStringLiteral(":/images/checkbox_checked.png")),
                        tr("&Сбросить настройки шрифта на значения по умолчанию"), this,
                        &TerminalEditor::on_acSetDefaultFont);
    // The four buttons share one menu. setMenu() does not take ownership, so the menu belongs to
    // the dialog and outlives any single button.
    for (QToolButton* b : {ui->btSelectFont, ui->btSelectFont_Radio, ui->btSelectFont_RadioGgs,
                           ui->btSelectFont_RadioEd137})
        b->setMenu(fontMenu);
    // The slot's name fits btSelectFont in Qt's connection by name; these three buttons have other
    // names and need an explicit connection.
    for (QToolButton* b : {ui->btSelectFont_Radio, ui->btSelectFont_RadioGgs, ui->btSelectFont_RadioEd137})
        connect(b, &QAbstractButton::clicked, this, &TerminalEditor::on_btSelectFont_clicked);

    auto* saveMenu = new QMenu(this);
    saveMenu->addAction(ui->acEditorFileSaveAs);
    ui->btEditorFileSave->setMenu(saveMenu);
    auto* loadMenu = new QMenu(this);
    loadMenu->addAction(ui->acEditorFileLoadFromHistory);
    loadMenu->addAction(ui->acEditorFileLoadFromOther);
    ui->btEditorLoadUiVersion->setMenu(loadMenu);
    ui->btVoiceVersionCreate->hide();
    auto* voiceMenu = new QMenu(this);
    // The button for creating a voice version is hidden, so this menu entry of the save button
    // leads to its slot instead.
    connect(voiceMenu->addAction(QIcon(QStringLiteral(":/images/saveas.png")),
                                 tr("&Сохранить конфигурацию под новым названием...")),
            &QAction::triggered, this, &TerminalEditor::on_btVoiceVersionCreate_clicked);
    ui->btVoiceVersionSave->setMenu(voiceMenu);
    auto* rolesMenu = new QMenu(ui->btEditorRoles);
    connect(rolesMenu, &QMenu::aboutToShow, this, &TerminalEditor::menuRoles_aboutToShow);
    ui->btEditorRoles->setMenu(rolesMenu);
    ui->btEditorRoles->hide();

    // valueChanged() is also sent when code calls setValue(), so code filling these boxes has to
    // block their signals if the slot should not run.
    for (QSpinBox* box : ui->pSizePanel->findChildren<QSpinBox*>() + ui->pSizeButton->findChildren<QSpinBox*>()
                             + ui->pSizeRadio->findChildren<QSpinBox*>() + ui->pSizeRadioGgs->findChildren<QSpinBox*>()
                             + ui->pSizeRadioEd137->findChildren<QSpinBox*>())
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &TerminalEditor::buttonSizeValueChanged);

    // An empty text stands for a separator.
    const QStringList sizes{"120 x 100", "120 x 110", "120 x 120", "",        "140 x 90",
                            "140 x 100", "140 x 120", "",          "150 x 70", "150 x 80",
                            "150 x 90",  "",          "170 x 70",  "170 x 80", "170 x 90"};
    sizeMenu = new QMenu(this);
    for (const QString& size : sizes) {
        if (size.isEmpty())
            sizeMenu->addSeparator();
        else
            sizeMenu->addAction(size, this, &TerminalEditor::on_acSetSelectedSize);
    }
    for (QToolButton* b : {ui->btSelectSize, ui->btSelectSize_Radio, ui->btSelectSize_RadioGgs,
                           ui->btSelectSize_RadioEd137})
        b->setMenu(sizeMenu);

    auto* updateMenu = new QMenu(this);
    updateMenu->addAction(QIcon(QStringLiteral(":/images/upload_red.png")), tr("Без подтверждения"), this,
                          &TerminalEditor::onUpdateWithoutConfirmation);
    ui->btUpdateConfig->setMenu(updateMenu);
}

void TerminalEditor::connectEditorSignals()
{
    ui->tableAddresses->setToolTipDuration(120000);
    // The delegates receive pointers to the editor's own containers. Change the contents in place;
    // the containers have to stay at the same address while the delegates are in use.
    ui->tableAddresses->setItemDelegateForColumn(
        1, new Address_ResourceItemDelegate(&routeResourceNames, &agentResourceLists, this));
    ui->tableAddresses->setItemDelegateForColumn(2, new Address_AONItemDelegate(&terminalAons, this));
    ui->treeSips->setItemDelegate(new SIPEndpointItemDelegate(this));
    ui->treeToolbarFunctions->setItemDelegate(new ToolbarFunctionItemDelegate(this));
    ui->lwCodecsDefault->setItemDelegate(new QStyledItemDelegate(this));
    ui->btAONDel->setEnabled(false);
    connect(ui->btUpdateConfig, &QAbstractButton::clicked, this, &TerminalEditor::onUpdateConfigClicked);
}

// The codec list's order is the order of preference: moving, checking or switching to the
// system's list is a change of the main settings.
void TerminalEditor::connectCodecList()
{
    QListWidget* list = ui->lwCodecsDefault;
    // With three codecs, row 0 allows just down, row 2 just up, and row 1 both. Without a current
    // row (-1) both buttons are off.
    auto updateButtons = [this, list] {
        const int row = list->currentRow();
        ui->btCodecUp->setEnabled(row > 0);
        ui->btCodecDn->setEnabled(row >= 0 && row < list->count() - 1);
    };
    // Reports moves made inside the model, such as dragging a row; the arrow buttons take another
    // path and start the timer themselves.
    connect(list->model(), &QAbstractItemModel::rowsMoved, this, [this, updateButtons] {
        updateButtons();
        mainChangeTimer->start();
    });
    connect(list, &QListWidget::itemChanged, this, [this] { mainChangeTimer->start(); });
    connect(list, &QListWidget::itemSelectionChanged, this, updateButtons);
    auto move = [this, list, updateButtons](int step) {
        const int row = list->currentRow();
        const int target = row + step;
        // The row needs its own test: without a current row, moving down gives target -1 + 1 = 0,
        // which would pass both checks of the target.
        if (row < 0 || target < 0 || target >= list->count())
            return;
        // takeItem() hands the item to the caller and insertItem() gives it back to the list, so
        // nothing may return between the two. The item keeps its text and check state.
        QListWidgetItem* item = list->takeItem(row);
        list->insertItem(target, item);
        // Makes the moved codec current again, so repeated clicks carry the same entry further.
        list->setCurrentRow(target);
        updateButtons();
        mainChangeTimer->start();
    };
    connect(ui->btCodecUp, &QAbstractButton::clicked, this, [move] { move(-1); });
    connect(ui->btCodecDn, &QAbstractButton::clicked, this, [move] { move(1); });
    connect(ui->cbCodecsSystem, &QCheckBox::toggled, this, [this, updateButtons](bool system) {
        // Disabling a direct child also disables what is inside it, so deeper levels need no
        // visit. The check box is skipped because the user could not switch the system list off
        // again if it were disabled too.
        for (QWidget* w : ui->pCodecsDefault->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w != ui->cbCodecsSystem)
                w->setEnabled(!system);
        // The loop has just enabled both arrow buttons whatever the row; this limits them to the
        // moves possible from the current one.
        if (!system)
            updateButtons();
        mainChangeTimer->start();
    });
    updateButtons();
}

TerminalEditor::~TerminalEditor()
{
    destroying = true;
    // The form widgets die with the dialog's children, after this object stopped being an editor:
    // their last signals must not reach it.
    for (QObject* o : ui->guiContainer->findChildren<QObject*>())
        o->disconnect(this);
    // A timeout arriving later would run a slot of an editor whose form is gone.
    for (QTimer* t : {uiChangeTimer, mainChangeTimer, toolbarChangeTimer, dependencyTimer, savePropsTimer,
                      updateLockTimer})
        t->stop();
    selectedButton = nullptr;
    selectedRadioStation = nullptr;
    selectedRadioStationGgs = nullptr;
    selectedRadioStationEd137 = nullptr;
    for (QAudioOutput* out : audioOutputs)
        out->stop();
    // The pointer leaves the list before its object is deleted, so the list does not hold a
    // dangling entry at any point.
    while (!audioOutputs.isEmpty())
        delete audioOutputs.takeLast();
    // Sent while ui is still valid. Directly connected receivers run right here, with the timers
    // already stopped and the selection cleared, so they should rely on the arguments rather than
    // on the editor's state.
    emit configChanged(hostId, 2);
    // Frees just the structure holding the pointers; the widgets are children of the dialog and go
    // with it afterwards.
    delete ui;
    ui = nullptr;
}

void TerminalEditor::showVersionPlaceholders()
{
    ui->lVersionsInfo->setText(tr("Версии конфигурации: ") + QStringLiteral("?"));
}

void TerminalEditor::setConfigVersions(const QHash<int, int>& versions, int setupType)
{
    // Type -1 replaces all versions, any other type updates a single entry. With {0:3, 1:5, 2:7}
    // stored, a call with {1:6} and type 1 leaves 3, 6, 7. If the map lacks the requested type,
    // that version becomes unknown (-1).
    if (setupType == -1)
        configVersions = versions;
    else
        configVersions.insert(setupType, versions.value(setupType, -1));
    auto text = [this](int type) {
        const int v = configVersions.value(type, -1);
        // -1 is reserved for "unknown"; other values are printed as unsigned, so a number past the
        // signed range does not appear negative: a stored -2 shows as 4294967294.
        return v == -1 ? QStringLiteral("?") : QString::number(uint(v));
    };
    // The display order differs from the type numbers: interface is type 1, sound type 2 and
    // channels type 0.
    ui->lVersionsInfo->setText(tr("Версии конфигурации: ")
                               + tr(" Интерфейс %1   Звук %2   Каналы %3").arg(text(1), text(2), text(0)));
}

void TerminalEditor::buildToolbarFunctionTree()
{
    mainToolbarEditor = new ToolbarEditor(this);
    mainToolbarEditor->setObjectName(QStringLiteral("toolbarMain"));
    secondaryToolbarEditor = new ToolbarEditor(this);
    secondaryToolbarEditor->setObjectName(QStringLiteral("toolbarSec"));
    toolbarButtonRepo = new ToolbarEditorButtonRepo(this);
    toolbarButtonRepo->setObjectName(QStringLiteral("toolbarRepo"));
    // Each lives in its scroll area of the toolbar page.
    ui->scToolbarMain->setWidget(mainToolbarEditor);
    ui->scToolbarSecondary->setWidget(secondaryToolbarEditor);
    ui->scToolbarRepo->setWidget(toolbarButtonRepo);
    for (ToolbarEditor* e : {mainToolbarEditor, secondaryToolbarEditor})
        connect(e, &ToolbarEditor::configChanged, this, &TerminalEditor::toolbarConfigChanged);
    // Comes last, when both toolbars and the button repository exist.
    setupToolbarFunctions();
}

void TerminalEditor::on_acSetDefaultFont()
{
    // A selected button takes precedence over a selected station. The starting font is read from a
    // newly built widget, so family and style return to their defaults along with the size: 18
    // bold for a button, 16 bold for a station.
    if (selectedButton) {
        QFont font;
        {
            ZURVButton fresh;
            font = fresh.font();
        }
        font.setPointSize(18);
        font.setWeight(QFont::Bold);
        selectedButton->setFont(font);
    } else {
        // Takes the first station pointer that is set, in this order; if none is, station stays
        // null and no font changes.
        QWidget* station = selectedRadioStation ? static_cast<QWidget*>(selectedRadioStation)
                           : selectedRadioStationGgs ? static_cast<QWidget*>(selectedRadioStationGgs)
                                                     : static_cast<QWidget*>(selectedRadioStationEd137);
        if (station) {
            QFont font;
            {
                QPushButton fresh;
                font = fresh.font();
            }
            font.setPointSize(16);
            font.setWeight(QFont::Bold);
            station->setFont(font);
        }
    }
    ui_buttonGeometryChanged();
}

void TerminalEditor::onCloseEditorClicked()
{
    close();
}

void TerminalEditor::onUpdateLockTimeout()
{
    ui->btUpdateConfig->setEnabled(true);
}

void TerminalEditor::onUpdateConfigClicked()
{
    // Disabled before the request goes out and for 5 seconds after, so quick repeated clicks do
    // not send a series of requests.
    ui->btUpdateConfig->setEnabled(false);
    updateLockTimer->start();
    emit configUpdateRequested(hostId, -1);
}

void TerminalEditor::onUpdateWithoutConfirmation()
{
    ui->btUpdateConfig->setEnabled(false);
    updateLockTimer->start();
    // Shares the lock with the ordinary update; the second argument tells the two apart, 4 here
    // and -1 there.
    emit configUpdateRequested(hostId, 4);
}

void TerminalEditor::showBusy(const QString& text)
{
    // Override cursors form a stack. Pushing one just when the wait cursor is not on top lets
    // several calls with new texts be undone by a single hideBusy().
    if (!QApplication::overrideCursor() || QApplication::overrideCursor()->shape() != Qt::WaitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    splash->show();
    splash->showMessage(text, Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter, Qt::white);
    // Paints the splash now, since the caller goes on working without returning to the event loop.
    // User input is held back and delivered later, but timers and other events can still run their
    // handlers here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TerminalEditor::hideBusy()
{
    splash->hide();
    splash->clearMessage();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Pops the cursor just if the top one is the wait cursor, so a call without a matching
    // showBusy() leaves another override cursor in place.
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
        QApplication::restoreOverrideCursor();
}
