// The main window's panel: loading the form or building the XML configuration, binding every
// panel widget to its channel and handlers, roles, and the conference room's sources.
#include "mainwindow/terminalmain.h"

#include "channel/terminalchannel.h"
#include "conference/conferencemanager.h"
#include "conference/conferenceroom.h"
#include "config/panelbuilder.h"
#include "config/panelconfigfile.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "dialer/dialer.h"
#include "dialer/pttpanel.h"
#include "mainwindow/terminalmainform.h"
#include "settings/settingstext.h"
#include "manager/terminalchannelmanager.h"
#include "saoalarmlist.h"
#include "xml/panelform.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"
#include "zurvtabwidget.h"

#include <QBuffer>
#include <QCollator>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLayout>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QUiLoader>
#include <memory>

namespace {

// Events of the excluded kinds are not dropped: Qt keeps them and delivers them at a later pass
// that does not exclude them.
constexpr QEventLoop::ProcessEventsFlags nonUserEvents =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;

// Keeps painting, timers and posted events going during a long reload. Timer and queued handlers
// can therefore run at each call, so code around it must not assume that the rest of the program
// stands still. Clicks and network data wait, so no key can act on a half-bound panel.
void yieldEvents()
{
    QCoreApplication::processEvents(nonUserEvents);
}

// Reads one key freshly from the settings file, so a value written and synced just before, such as
// the role stored by switchRole, is what comes back.
QString settingsValue(const QString& key)
{
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    // The codec has to be set before the first read; otherwise role names outside Latin-1 would
    // not match the names taken from the panel.
    settings.setIniCodec("UTF-8");
    return settingsText(settings.value(key));
}

// One signal and slot pair in the text form made by SIGNAL and SLOT. Only the pointers are held,
// so the strings must outlive the table; the macros yield static strings.
struct Binding
{
    const char* signal;
    const char* slot;
};

// Connects every row of the table from the widget to the window. Such connections are matched by
// text at run time, so a misspelt or changed signature still compiles and shows up only as a Qt
// warning when the panel loads.
void bindAll(QObject* widget, QObject* window, std::initializer_list<Binding> table)
{
    for (const Binding& b : table)
        QObject::connect(widget, b.signal, window, b.slot);
}

// The %...% marks are filled in by bindPanel. The two property rules come after the plain and
// pressed ones and weigh no less, so a switched-on key keeps its look while it is held down; with
// both properties set, the dashed border of the last rule wins. Qt evaluates property selectors
// when the widget is polished, so a changed property needs a new polish to show.
const QString alarmStyleTemplate = QStringLiteral(
    "QPushButton { background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 %BUTTON1%, stop: 1 "
    "%BUTTON2%); color: %TEXT%; }QPushButton:pressed { background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: "
    "1, stop: 0 %BUTTON1%, stop: 1 %BUTTON2%); color: %TEXT%; }QPushButton[logic_inmux=\"true\"] { "
    "background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 %BUTTON1_S%, stop: 1 "
    "%BUTTON2_S%);color: %TEXT_S%; border: 2px solid #8f8f91; border-style: inset; }"
    // Switched on and waiting for its calls or its recorder: never the idle look.
    "QPushButton[logic_wmux=\"true\"] { background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
    "%BUTTON1_S%, stop: 1 %BUTTON2_S%);color: %TEXT_S%; border: 2px dashed %TEXT_S%; }");

} // namespace

// Tears the old panel down completely before building the new one: channels first, then widgets,
// then load, arrange, show and bind. A mode other than 0 stops at the placeholder. When the file
// cannot be opened the area stays empty, because the old panel is gone by then.
void TerminalMain::reloadUi(int mode)
{
    panelAboutToGo();
    // Channels still bound to widgets of the old panel go with it (a role switch or a login
    // reloads without resetting the channel manager).
    QSet<QObject*> panelWidgets;
    // findChildren returns descendants only, so the root itself is added separately. The set is
    // built while the widgets still exist, as the next loop compares the channels' widget pointers
    // with it.
    for (int i = 0; i < ui->guiLayout->count(); ++i)
        if (QWidget* root = ui->guiLayout->itemAt(i)->widget()) {
            panelWidgets.insert(root);
            for (QObject* child : root->findChildren<QObject*>())
                panelWidgets.insert(child);
        }
    // This has to come before the widgets are deleted, or the channels would be left with pointers
    // to freed widgets. Channels without a widget, or with one outside the panel, stay.
    for (TerminalChannel* channel : m_chanManager->channelList())
        if (channel->widget && panelWidgets.contains(channel->widget))
            m_chanManager->deleteChannel(channel);
    // takeAt hands the item over to the caller and moves the rest up, so index 0 is taken until
    // null comes back. Deleting a layout item does not delete its widget, hence the two deletes; a
    // null widget is harmless here.
    while (QLayoutItem* item = ui->guiLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (mode != 0) {
        panelPlaceholder();
        return;
    }
    writeLog(QStringLiteral("CONFIG: Reloading UI..."), 8);
    // Opened only to find out whether it can be read and to log the reason if not; the content is
    // read again by whichever builder is chosen below.
    QFile file(uiConfigFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        writeLog(QStringLiteral("CONFIG: %1").arg(QStringLiteral("Error loading ui file! ") + uiConfigFilePath +
                                                  QStringLiteral(" > ") + file.errorString()),
                 8);
        return;
    }
    file.close();
    yieldEvents();
    // The variant of the running reload decides, the same one the section reader used.
    PanelConfigFile::Variant variant = PanelConfigFile::Missing;
    // During a configuration reload the document is already parsed and is reused; on a role switch
    // or login without one, the file is parsed here just to learn its variant.
    if (m_reloadConfig) {
        variant = m_reloadConfig->variant();
    } else {
        PanelConfigFile config;
        config.load(uiConfigFilePath);
        variant = config.variant();
    }
    // Everything that is not a form goes to the XML builder, including a missing configuration,
    // for which that builder returns an empty widget. Both builders return a valid widget, so no
    // null check follows.
    QWidget* root = variant == PanelConfigFile::Form ? loadUiForm() : buildUiFromConfiguration();
    // From here on only the widget returned by arrangePanel counts: it is the one placed in the
    // layout, shown and searched for keys and radios.
    root = arrangePanel(root);
    ui->guiLayout->addWidget(root);
    root->show();
    yieldEvents();
    bindPanel(root);
}

// Works in stages that depend on each other: channels for buttons, channels for radios, then the
// links between radios, which need all radio channels to exist, and last the volumes and the
// reserve role key, which needs the role names set by the builder.
void TerminalMain::bindPanel(QWidget* root)
{
    TerminalChannelManager* cm = m_chanManager;
    writeLog(QStringLiteral("CONFIG: Reloading UI...binding ggs events"), 8);
    for (QPushButton* pushButton : root->findChildren<QPushButton*>()) {
        // Plain push buttons of the form give null here and are left without handlers or channel.
        auto* button = qobject_cast<ZURVButton*>(pushButton);
        // A dialer placed in the panel handles its own dial key.
        if (!button || (m_dialer && m_dialer->isAncestorOf(button)))
            continue;
        // The slots are connected before the channel is created, so a signal the button emits
        // during that step already reaches the window.
        bindAll(button, this,
                {{SIGNAL(buttonPressed()), SLOT(ui_buttonPressed())},
                 {SIGNAL(buttonReleased()), SLOT(ui_buttonReleased())},
                 {SIGNAL(buttonClicked()), SLOT(ui_buttonClicked())},
                 {SIGNAL(calledStatusChanged(int, int, int)), SLOT(ui_buttonCalledStatusChanged(int, int, int))}});
        if (button->isAlarmButton())
            bindAll(button, this,
                    {{SIGNAL(alarmStatusChanged(bool)), SLOT(ui_buttonAlarmStatusChanged(bool))},
                     {SIGNAL(alarmReleased()), SLOT(ui_buttonAlarmReleased())},
                     {SIGNAL(alarmCallStatusChanged(QString, ZURVButton::AlarmCallStatus)),
                      SLOT(ui_buttonAlarmCallStatusChanged(QString, ZURVButton::AlarmCallStatus))}});
        TerminalChannel* channel = cm->createButtonChannel(button);
        // Only a button with an alarm mode, a channel and an alarm found under its id gets
        // devices, icons and colours; otherwise it keeps the look it was built with.
        if (button->alarmMode() != 0 && channel) {
            if (const SaoAlarm* alarm = m_alarms->alarm(button->alarmId())) {
                // The value -1 is passed when no default device is stored under key 2.
                button->setVexaListener(defaultPlayDeviceIds.value(2, -1));
                button->setVexaTalker(defaultTalkDeviceIds.value(2, -1));
                const bool modeOne = button->alarmMode() == 1;
                // Both icons belong to alarm mode 1 only. The listener icon needs self-play
                // switched on, the talker icon an alarm without a voice file; in any other mode
                // both are turned off.
                button->showListenerIcon = modeOne && alarm->voiceSelfPlay > 0;
                button->repaint();
                button->showTalkerIcon = modeOne && alarm->voiceFileId == 0;
                button->repaint();
                const QString colours = alarm->buttonColor;
                // The colour is stored as "background:text". "#00aa00:#000000" has its colon at
                // index 7 and gives "#00aa00" and "#000000". Without a colon the text colour stays
                // empty and no sheet is set.
                const int colon = colours.indexOf(QLatin1Char(':'));
                const QString background = colon >= 0 ? colours.left(colon) : colours;
                const QString foreground = colon >= 0 ? colours.mid(colon + 1) : QString();
                // White on pure red is left out on purpose here: such a button keeps its own style
                // instead of getting a sheet.
                if (!background.isEmpty() && !foreground.isEmpty() &&
                    !(background == QLatin1String("#ff0000") && foreground == QLatin1String("#ffffff"))) {
                    const QColor bg(background);
                    // Both colours go into the sheet as "#rrggbb" only: no configured text can add
                    // rules of its own.
                    const QString text = QColor(foreground).name();
                    QString sheet = alarmStyleTemplate;
                    // The switched-on look starts at a third of the background's brightness and
                    // ends at the background itself, since darker(100) changes nothing; #3060c0
                    // gives about #102040 at the top. The idle look runs from a 1.6 times brighter
                    // shade to the background. The marks end in %, so %BUTTON1% never matches
                    // inside %BUTTON1_S%.
                    sheet.replace(QLatin1String("%BUTTON1_S%"), bg.darker(300).name())
                        .replace(QLatin1String("%BUTTON2_S%"), bg.darker(100).name())
                        .replace(QLatin1String("%TEXT_S%"), text)
                        .replace(QLatin1String("%BUTTON1%"), bg.lighter(160).name())
                        .replace(QLatin1String("%BUTTON2%"), bg.name())
                        .replace(QLatin1String("%TEXT%"), text);
                    button->setStyleSheet(sheet);
                }
            }
        }
        yieldEvents();
    }

    yieldEvents();
    writeLog(QStringLiteral("CONFIG: Reloading UI...binding radio events"), 8);
    // Switches are only collected in the loop below. The radios they act on may come later in the
    // widget tree, so the links are made after it.
    QList<TerminalChannel*> powerSwitches;
    QList<TerminalChannel*> bssSwitches;
    int highestGroup = 0;
    // Tracks the highest radio group in use, from which the private groups are numbered later.
    // Every kind of radio has to report here, or a private group could coincide with a configured
    // one. A null channel is ignored.
    auto noteGroup = [&highestGroup](TerminalChannel* channel) {
        if (channel)
            highestGroup = qMax(highestGroup, channel->radioGroupID());
    };
    // Each widget is handled by the first branch whose cast succeeds; those matching none are
    // passed over.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (qobject_cast<ZURVTabWidget*>(widget)) {
            // One connection per page container, whichever variant built it.
            connect(widget, SIGNAL(currentTabChanged(int, QString)), this,
                    SLOT(ui_tabWidgetCurrentTabChanged(int, QString)), Qt::UniqueConnection);
        } else if (auto* ggs = qobject_cast<ZURVRadioStationGgs*>(widget)) {
            ggs->setDesignerMode(false);
            bindAll(ggs, this,
                    {{SIGNAL(pressedRadioMain()), SLOT(ui_pressedRadioGgsMain())},
                     {SIGNAL(releasedRadioMain()), SLOT(ui_releasedRadioGgsMain())},
                     {SIGNAL(clickedRadioRx()), SLOT(ui_clickedRadioGgsRx())},
                     {SIGNAL(clickedRadioTx()), SLOT(ui_clickedRadioGgsTx())}});
            // Its sides stay idle here instead of being preset to selected (6): the radio restore
            // switches on every idle intercom side with its session, and would pass a preset one
            // by, leaving it shown selected without a session.
            noteGroup(cm->createGgsChannel(ggs));
        } else if (auto* ed = qobject_cast<ZURVRadioStationEd137*>(widget)) {
            ed->setDesignerMode(false);
            bindAll(ed, this,
                    {{SIGNAL(radioStandbyClicked(uchar)), SLOT(ui_radioEd137StandbyClicked(quint8))},
                     {SIGNAL(radioStandbyPressed(uchar)), SLOT(ui_radioEd137StandbyPressed(quint8))},
                     {SIGNAL(clickedRadioMain()), SLOT(ui_clickedRadioEd137Main())},
                     {SIGNAL(pressedRadioMain()), SLOT(ui_pressedRadioEd137Main())},
                     {SIGNAL(releasedRadioMain()), SLOT(ui_releasedRadioEd137Main())},
                     {SIGNAL(clickedRadioRx()), SLOT(ui_clickedRadioEd137Rx())},
                     {SIGNAL(clickedRadioTx()), SLOT(ui_clickedRadioEd137Tx())},
                     {SIGNAL(calledStatusChanged(int, int, int, bool)),
                      SLOT(ui_radioEd137CalledStatusChanged(int, int, int, bool))}});
            noteGroup(cm->createEd137Channel(ed));
            yieldEvents();
        } else if (auto* radio = qobject_cast<ZURVRadioStation*>(widget)) {
            radio->setDesignerMode(false);
            bindAll(radio, this,
                    {{SIGNAL(radioPowerSwitched(bool)), SLOT(ui_radioPowerSwitched(bool))},
                     {SIGNAL(radioBssSwitched(bool)), SLOT(ui_radioBssSwitched(bool))},
                     {SIGNAL(radioBssSwitchedPriority(bool)), SLOT(ui_radioBssSwitchedPriority(bool))},
                     {SIGNAL(radioSelcalClicked()), SLOT(ui_radioSelcalClicked())},
                     {SIGNAL(radioSelcalPressed()), SLOT(ui_radioSelcalPressed())},
                     {SIGNAL(radioReserveClicked(bool)), SLOT(ui_radioReserveClicked(bool))},
                     {SIGNAL(radioReservePressed(bool)), SLOT(ui_radioReservePressed(bool))},
                     {SIGNAL(radioStandbyClicked(int, uint, uint)), SLOT(ui_radioStandbyClicked(int, quint32, quint32))},
                     {SIGNAL(radioStandbyPressed(int, uint, uint)), SLOT(ui_radioStandbyPressed(int, quint32, quint32))},
                     {SIGNAL(clickedRadioMain()), SLOT(ui_clickedRadioMain())},
                     {SIGNAL(pressedRadioMain()), SLOT(ui_pressedRadioMain())},
                     {SIGNAL(releasedRadioMain()), SLOT(ui_releasedRadioMain())},
                     {SIGNAL(pttSwitchClicked()), SLOT(ui_pttSwitchClicked())},
                     {SIGNAL(pttSwitchPressed()), SLOT(ui_pttSwitchPressed())},
                     {SIGNAL(pttSwitchReleased()), SLOT(ui_pttSwitchReleased())},
                     {SIGNAL(pttStuck()), SLOT(ui_pttStuck())},
                     {SIGNAL(pttStuckRelease()), SLOT(ui_pttStuckRelease())},
                     {SIGNAL(clickedRadioRx()), SLOT(ui_clickedRadioRx())},
                     {SIGNAL(clickedRadioTx()), SLOT(ui_clickedRadioTx())},
                     {SIGNAL(frequencyChanged(float)), SLOT(ui_radioFrequencyChanged(float))},
                     {SIGNAL(alertingChanged(bool, bool)), SLOT(ui_radioAlertingChanged(bool, bool))},
                     {SIGNAL(calledStatusChanged(int, int, int)), SLOT(ui_radioCalledStatusChanged(int, int, int))},
                     {SIGNAL(logmsg(QString)), SLOT(ui_radioLogmsg(QString))}});
            // Unlike the two kinds above, these radios can also be power or best-signal switches,
            // so their channel is kept for the lists.
            TerminalChannel* channel = cm->createRadioChannel(radio);
            noteGroup(channel);
            if (channel && channel->powerSwitch())
                powerSwitches << channel;
            if (channel && channel->bssSwitch())
                bssSwitches << channel;
            yieldEvents();
        }
    }

    yieldEvents();
    writeLog(QStringLiteral("CONFIG: Reloading UI...radio misc"), 8);
    // Taken after the loop, so the stages below work on the channels of the whole panel.
    const QList<TerminalChannel*> radios = cm->radioChannels(false, false);
    // Hands the present state of each power switch to the other radios that use its channel. A
    // switch on channel 12 that is on sets power for channel 12 in a radio with channels 12 and
    // 13, and leaves 13 alone. The button id check keeps the switch from being applied to itself.
    for (TerminalChannel* p : qAsConst(powerSwitches)) {
        const P1Protocol::P1CID n = p->channelId;
        for (TerminalChannel* r : radios)
            if (r->buttonID() != p->buttonID() && r->channelIDs(0, 0).contains(n))
                r->setPowerStatus(p->isPowerOn(0), n);
    }
    writeLog(QStringLiteral("CONFIG: Reloading UI...bss acts"), 8);
    // Cleared for all radios first, so one whose group has no switch ends with null and not with a
    // pointer from an earlier binding.
    for (TerminalChannel* r : radios)
        r->bssGroupSwitchRadio = nullptr;
    // Ordinary radios point to the switch of their own group. Switches are never linked to one
    // another, and if two share a group the later one in the list stays.
    for (TerminalChannel* b : qAsConst(bssSwitches))
        for (TerminalChannel* r : radios)
            if (!r->bssSwitch() && r->radioGroupID() == b->radioGroupID())
                r->bssGroupSwitchRadio = b;
    writeLog(QStringLiteral("CONFIG: Reloading UI...bss private groups"), 8);
    // Own best-signal groups lie above every configured radio group; a group below the limit is
    // a configured one.
    const int base = highestGroup + privateBssGroupGap();
    // The limit must be above the highest configured group even with a gap of 0. With highest
    // group 7 and a gap of 100, base and limit are 107 and the first radio gets 108; with a gap of
    // 0, base is 7, the limit 8 and the first radio gets 8, which is still not below the limit.
    cm->bssGroupLimit = qMax(base, highestGroup + 1);
    int k = 0;
    // The counter is raised before use, so numbering starts at base + 1 and no two radios get the
    // same private group.
    for (TerminalChannel* r : radios)
        r->setBssGroupId(uint(base + ++k));
    // Receive priority is passed on from a radio to the channels on its dependent list, but only
    // to those of kind 1.
    for (TerminalChannel* r : radios) {
        if (!r->hasRxPriority())
            continue;
        for (TerminalChannel* dep : cm->channelsByButtonId(r->dependentList(), true))
            if (dep->kind == 1)
                dep->setRxPriority(true);
    }

    writeLog(QStringLiteral("CONFIG: Reloading UI...misc"), 8);
    loadMainVolumes();
    replayToggled(ui->btVolume);

    // The key is touched only if its "tbvis" property is true. It then offers the way to the
    // reserve role, or, when that role is already loaded, the way back.
    if (ui->btReserveRole->property("tbvis").toBool()) {
        if (reserveRoleName.isEmpty() || !roleNames.contains(reserveRoleName)) {
            ui->btReserveRole->hide();
        } else if (currentRoleName == reserveRoleName) {
            // switchRole stored this name before changing roles. With roles A and B, B in reserve,
            // a switch from A to B stores A, so the key now leads back to A. A name that the
            // present panel does not know is dropped and the key hidden, as there is nowhere to
            // return to.
            QString previous = settingsValue(QStringLiteral("Misc/PrevRole"));
            if (!roleNames.contains(previous))
                previous.clear();
            if (previous.isEmpty()) {
                ui->btReserveRole->hide();
            } else {
                ui->btReserveRole->setProperty("PrevRole", previous);
                ui->btReserveRole->setText(tr("Основная\nроль"));
                ui->btReserveRole->show();
            }
        } else {
            ui->btReserveRole->setText(tr("Резервная\nроль"));
            ui->btReserveRole->show();
        }
    }
    writeLog(QStringLiteral("CONFIG: Reloading UI...done"), 8);
}

// Decides which role is loaded and returns its page index. roleNames must already hold the names
// of the new panel. The wish of a role switch arrives through the settings file: switchRole writes
// LastRole, and it is read back here and checked against the names.
int TerminalMain::takeRoleChoice(int defaultPage)
{
    const QString last = settingsValue(QStringLiteral("Misc/LastRole"));
    const PanelRoleChoice choice = choosePanelRole(roleNames, defaultPage, last);
    writeLog(defaultRoleLogLine(choice.defaultRole), 8);
    writeLog(QStringLiteral("CONFIG: Last loaded role '%1' -> %2")
                 .arg(last, choice.lastValid ? QStringLiteral("valid") : QStringLiteral("invalid!")),
             8);
    currentRoleName = choice.current;
    writeLog(QStringLiteral("CONFIG: Loading role '%1'").arg(currentRoleName), 8);
    return choice.page;
}

// Loads the form and returns just the page of the chosen role, or the whole widget if the form is
// not a stack of pages. The result is never null and belongs to the window: on failure it is an
// empty widget.
QWidget* TerminalMain::loadUiForm()
{
    QFile file(uiConfigFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return new QWidget(this);
    writeLog(QStringLiteral("CONFIG: Reloading UI...loader started"), 8);
    QWidget* loaded = m_loader->load(&file, this);
    file.close();
    if (!loaded) {
        writeLog(QStringLiteral("CONFIG: Reloading UI...EMPTY!"), 8);
        loaded = new QWidget(this);
    }
    writeLog(QStringLiteral("CONFIG: Reloading UI...loader finished"), 8);
    yieldEvents();
    auto* stack = qobject_cast<QStackedWidget*>(loaded);
    if (!stack) {
        // Without pages there are no roles, so the names left by a previous panel are cleared;
        // otherwise they would still be offered for this one.
        currentRoleName.clear();
        roleNames.clear();
        reserveRoleName.clear();
        writeLog(QStringLiteral("CONFIG: UI missing roles support"), 8);
        return loaded;
    }
    // A form carries its roles in the accessibility texts of the stack: the name is the reserve
    // role, the description lists all roles in page order. "North|South" gives page 0 to North and
    // page 1 to South.
    reserveRoleName = stack->accessibleName();
    roleNames = stack->accessibleDescription().split(QLatin1Char('|'));
    // QStackedWidget returns null for an index outside its pages, which is what the check below
    // relies on.
    QWidget* page = stack->widget(takeRoleChoice(stack->currentIndex()));
    // A role named without a page of its own (a form from the network) gets the default page.
    if (!page)
        page = stack->widget(qMax(0, stack->currentIndex()));
    if (page) {
        // removeWidget leaves the page a child of the stack. It needs the new parent before the
        // stack is deleted, or it would be destroyed along with the other pages.
        stack->removeWidget(page);
        page->setParent(this);
    }
    stack->deleteLater();
    return page ? page : new QWidget(this);
}

// Builds the form on trial and returns the reason if that fails. An empty string means no
// objection, which is also the answer for content that is not a form, as the loader has no say in
// it.
QString TerminalMain::formLoaderRefusal(const QByteArray& form) const
{
    // The loader itself, with its plug-ins: its reader knows only the elements and attributes of
    // the form's grammar, and it creates only the classes it has.
    if (PanelForm::DetectVariant(form) != PanelForm::Variant::Form)
        return QString();
    // QBuffer takes a pointer to a non-const array, so it works on a copy that lives until the
    // load is done.
    QByteArray bytes = form;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return buffer.errorString();
    // Loaded without a parent and never shown; the pointer destroys the trial widget on return, so
    // the running panel is not affected.
    const std::unique_ptr<QWidget> built(m_loader->load(&buffer, nullptr));
    if (built)
        return QString();
    // A refusal must not be empty, since the caller would take that for acceptance; hence the
    // substitute text when the loader gives none.
    return m_loader->errorString().isEmpty() ? QStringLiteral("no widget") : m_loader->errorString();
}

// Builds only the current role's widgets into a new root. Without a usable document the root comes
// back empty and the role names stay as they were.
QWidget* TerminalMain::buildUiFromConfiguration()
{
    auto* root = new QWidget(this);
    // Declared at this level because config may point to it until the end of the method.
    PanelConfigFile local;
    const PanelConfigFile* config = m_reloadConfig;
    if (!config) {
        local.load(uiConfigFilePath);
        config = &local;
    }
    if (config->variant() == PanelConfigFile::Missing || config->document().isNull())
        return root;
    // The names have to be stored before takeRoleChoice, which picks from them and sets the
    // current role used for building.
    const PanelXmlRoles roles = readPanelXmlRoles(config->document(), reserveRoleName);
    roleNames = roles.names;
    reserveRoleName = roles.reserve;
    // The returned page index is not needed: an XML role is built by its name. The first role is
    // the default.
    takeRoleChoice(0);
    buildPanelXmlRole(config->document(), currentRoleName, root, ui->guiContainer->size());
    return root;
}

// Stores the choice, then either restarts the program or swaps the panel in place. In place the
// order matters: calls and radios are stopped, channels removed, the panel rebuilt, and only then
// the parts that depend on its widgets and role are reloaded.
void TerminalMain::switchRole(const QString& role, bool forceRestart)
{
    {
        // The block ends the settings object, with everything written, before a restart or
        // reloadUi reads the file again. currentRoleName still holds the old role here; reloadUi
        // replaces it.
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.setValue(QStringLiteral("Misc/PrevRole"), currentRoleName);
        settings.setValue(QStringLiteral("Misc/LastRole"), role);
        settings.sync();
    }
    writeLog(QStringLiteral("CONFIG: Role changed to '%1'").arg(role), 8);
    if (m_p1)
        m_p1->sendOperatorAction(176, ui->btSelectRole->accessibleName(), role, 0, 0,
                                 quint64(QDateTime::currentMSecsSinceEpoch()));
    if (forceRestart) {
        restartApp();
        return;
    }
    // Paired with the call near the end; a return added in between would leave the window in its
    // loading state.
    setGuiLoading(true);
    hideSubwindows();
    endConferences();
    deactivateRadios(true);
    deactivateGgs();
    // The push-to-talk panel lets go of its channels before they are removed below.
    if (m_pttPanel)
        m_pttPanel->setChannels({});
    m_chanManager->deactivateShortdocPlayer();
    // Run-time calls of the old role go too, not only the channels of its widgets.
    m_chanManager->removePanelChannels();
    refreshToolFunctions();
    reloadUi(0);
    // Has to follow reloadUi, because it collects its sources from the widgets of the new panel.
    reloadConferenceRoomSources();
    reloadPhonebook();
    reloadEmergencyMenu();
    chanManagerVexaChannelInfoChanged();
    restoreGeneratorStates();
    setGuiLoading(false);
    restartIdleDetector();
    // Until the new role's radios are restored, nothing of the switch may be saved as their state.
    if (!m_radioStatesTimer->isActive()) {
        radioStatesRestored = false;
        m_radioStatesTimer->start(1400);
    }
}

// The role is taken by value and copied into the callback, which runs after this method has
// returned. Choosing the role already loaded does nothing.
void TerminalMain::roleSelected(QString role, bool skipConfirmation)
{
    if (role == currentRoleName)
        return;
    if (skipConfirmation) {
        switchRole(role, false);
        return;
    }
    // The box does not block: the panel keeps working while it waits for the answer.
    // The box takes rich text: the role name goes in escaped, shown as typed.
    askConfirmation(tr("Выбрана роль <b>%1</b>.").arg(role.toHtmlEscaped()) + QLatin1Char('\n') + tr("Интерфейс будет перезапущен."),
                    tr("Продолжить?"),
                    [this, role] {
                        // Checked again, because the role may have been changed elsewhere while
                        // the box was open.
                        if (role != currentRoleName)
                            switchRole(role, false);
                    },
                    nullptr, false);
}

// Offers the keys and radios of the current panel to the conference room, in the order buttons,
// radios, ED-137 radios. The list holds plain pointers into the panel, so it has to be rebuilt
// after each change of the panel.
void TerminalMain::reloadConferenceRoomSources()
{
    writeLog(QStringLiteral("CONFIG: Reloading Conference Room GUI sources..."), 8);
    // Notes on each widget the title of the tab it sits on, used below for sorting. Widgets
    // outside a tab container get no title from this loop.
    for (ZURVTabWidget* tabs : ui->guiContainer->findChildren<ZURVTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            for (QWidget* widget : tabs->widget(i)->findChildren<QWidget*>())
                widget->setProperty("tabTitle", tabs->tabText(i));
    QList<ZURVButton*> buttons;
    QList<QWidget*> radios;
    QList<QWidget*> ed137;
    // A widget's own state counts, not the panel area's: a locked terminal disables the whole
    // area, and a role switched meanwhile must still offer its keys.
    QWidget* area = ui->guiContainer;
    for (QWidget* widget : area->findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<ZURVButton*>(widget)) {
            // Joining the circular list treats one made up of empty entries like an empty one: two
            // empty strings join to an empty string, so the button is still offered.
            if (b->isEnabledTo(area) && !b->invalid() && !b->isAlarmButton() && b->circularList().join(QString()).isEmpty())
                buttons << b;
        } else if (auto* r = qobject_cast<ZURVRadioStation*>(widget)) {
            // Power, best-signal and push-to-talk switches are controls and not something to bring
            // into a conference, so they are left out.
            if (r->isEnabledTo(area) && !r->invalid() && !r->powerSwitch() && !r->bssSwitch() && !r->pttSwitch())
                radios << r;
        } else if (auto* e = qobject_cast<ZURVRadioStationEd137*>(widget)) {
            if (e->isEnabledTo(area) && !e->invalid())
                ed137 << e;
        }
    }
    QCollator collator;
    // Sorted by tab title and, within a tab, by caption: "Zulu" on tab "A" comes before "Alpha" on
    // tab "B". The collator compares by the rules of the locale. Equal entries keep their order in
    // the widget tree, so the list does not shuffle between reloads.
    std::stable_sort(buttons.begin(), buttons.end(), [&collator](ZURVButton* a, ZURVButton* b) {
        const int byTab = collator.compare(a->property("tabTitle").toString(), b->property("tabTitle").toString());
        return byTab != 0 ? byTab < 0 : collator.compare(a->text(), b->text()) < 0;
    });
    auto byTitle = [&collator](QWidget* a, QWidget* b) {
        return collator.compare(a->property("radioTitle").toString(), b->property("radioTitle").toString()) < 0;
    };
    std::stable_sort(radios.begin(), radios.end(), byTitle);
    std::stable_sort(ed137.begin(), ed137.end(), byTitle);
    QList<QWidget*> sources;
    // Added one at a time because a list of ZURVButton pointers does not convert to a list of
    // QWidget pointers; the two radio lists already have the right type.
    for (ZURVButton* b : qAsConst(buttons))
        sources << b;
    sources << radios << ed137;
    m_confRoom->setButtonSources(sources);
    writeLog(QStringLiteral("CONFIG: Reloading Conference Room GUI sources...done"), 8);
}
