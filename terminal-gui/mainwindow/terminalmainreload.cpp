// The configuration reload: the section reader, the fixed reload sequence and its section
// reloaders, and the general settings pushed into the window.
#include "mainwindow/terminalmain.h"
#include "BSS/source/bssprocessor.h"

#include "alarms/alarmerincoming.h"
#include "alarms/emergencymenu.h"
#include "channel/terminalchannel.h"
#include "conference/conferencemanager.h"
#include "conference/conferenceroom.h"
#include "config/panelconfigfile.h"
#include "core/agentdirectory.h"
#include "core/generalsettings.h"
#include "core/numberlists.h"
#include "core/outergateways.h"
#include "core/p1/terminalp1processor.h"
#include "core/radioinfolist.h"
#include "core/resourcedirectory.h"
#include "core/sipaddressmatch.h"
#include "core/stylehelpers.h"
#include "core/terminalshared.h"
#include "core/terminalstartup.h"
#include "dialer/dialer.h"
#include "dialer/pttpanel.h"
#include "gui/flowlayout.h"
#include "gui/idledetector.h"
#include "log/qlog.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "operators/operatormanager.h"
#include "operators/reservemanager.h"
#include "radio/selcaller.h"
#include "radio/shortdoc.h"
#include "saoalarmlist.h"
#include "gui/screensaverex.h"
#include "widgets/textslider.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <memory>

namespace {

// Lets timers, queued calls and repaints run between the reload's steps. User input and socket
// events stay queued until a later normal pass, so nobody can click a half-built panel and this
// thread's sockets deliver nothing into it.
void yieldEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

std::unique_ptr<QSettings> openSettings()
{
    auto settings = std::make_unique<QSettings>(settingsFilePath, QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}

// Keeps the first occurrence and the order, so "3,5,3" becomes 3 and 5. The order matters to
// reloadIndirectChannels(), which uses the first entry.
QStringList withoutDuplicates(const QStringList& list)
{
    QStringList unique;
    for (const QString& entry : list)
        if (!unique.contains(entry))
            unique << entry;
    return unique;
}

} // namespace

// During a reload the sections come from the one file object behind m_reloadConfig; at other times
// the file is loaded afresh into a local object that lives until the return. The result is true
// only for a successful lookup. Most callers ignore it and parse whatever text they got.
bool TerminalMain::readConfigSection(const QString& name, QString& text)
{
    const QString prefix = QStringLiteral("CONFIG: reading %1....").arg(name);
    if (logsConfigReadStart())
        writeLog(prefix, 8);
    PanelConfigFile local;
    const PanelConfigFile* config = m_reloadConfig;
    if (!config) {
        local.load(uiConfigFilePath);
        config = &local;
    }
    const PanelConfigFile::Lookup result = config->section(name, text);
    writeLog(prefix + config->logSuffix(result), 8);
    return result == PanelConfigFile::Lookup::Ok;
}

// The tool windows are given null channels before the manager is initialised anew, so that none of
// them still works on a channel of the old panel.
void TerminalMain::detachToolWindows()
{
    ui->btRadioToTelSingle->setChecked(false);
    m_selcaller->setChannel(nullptr);
    m_dialer->setChannel(nullptr);
    m_emergency->setChannel(nullptr);
    m_alarmer->setChannel(nullptr);
    m_shortDoc->init();
    if (m_pttPanel)
        m_pttPanel->setChannels({});
}

void TerminalMain::endConferences()
{
    ConferenceManager::instance()->reset();
}

// Replaces the whole configuration in a fixed order: detach the tools from the old panel, end its
// sessions, initialise the manager, read the sections, build the panel, then apply what needs
// finished channels. When an operator login is pending the panel build is left out and the
// position stays not ready. The last steps start the devices timer, which leads to the radio
// restore.
void TerminalMain::P1GuiReloadRequiredEvent()
{
    writeLog(QStringLiteral("CONFIG: Updating configuration..."), 8);
    m_updateLimitTimer->stop();
    // Taken now: the link may be lost while this runs (its loss reaches the window in the events
    // the reload lets through), and then the form is awaited again.
    m_formAwaited = false;
    // One read of the file and one variant for every section and the panel build.
    PanelConfigFile config;
    config.load(uiConfigFilePath);
    // The pointer refers to a local object, so it has to be cleared before this method returns; a
    // later readConfigSection() would otherwise use a destroyed object.
    m_reloadConfig = &config;
    setGuiLoading(true);
    startP1Processor(false);
    if (passiveModeTimer)
        passiveModeTimer->stop();
    ui->btRadioToTelSingle->setChecked(false);
    dialerFunctionCodeEntered(0);
    detachToolWindows();
    endConferences();
    // The panel goes as a whole: its calls and radios end on the server, not only here.
    m_chanManager->endSessionsOf(m_chanManager->panelChannels());
    // Comes after the detaching and the ending of sessions, since both still work with the old
    // panel's channels.
    m_chanManager->init(false);
    // The reload occupies this thread for long stretches, so pings are sent explicitly between its
    // larger steps.
    m_p1->sendPing(QStringLiteral("-"));

    // The conference window reloads in this order too: one sequence for both windows, with the
    // alarms read before the panel whose alarm buttons use them and the conference sources read
    // by the panel build itself.
    reloadLogSettings();
    reloadTheme();
    reloadToolbarSettings();
    // Settles authSupport, which is read further down to decide whether the panel is built now.
    reloadOperators();
    reloadAudioCodecsInfo();
    reloadSipsInfo();
    reloadAonsInfo();
    reloadResourcesInfo();
    reloadAgentsInfo();
    reloadRadioChannelsInfo();
    // The indirect channel is created once per reload, either here or after the phonebook; the
    // same condition, negated, guards the second place.
    if (indirectChannelBeforePanel())
        reloadIndirectChannels();
    reloadSaoConfig();
    reloadVexaChannels();
    yieldEvents();
    loadDefaultVexaChannels();
    m_p1->sendPing(QStringLiteral("-"));

    // Read only after reloadOperators(), which can switch the login off for an empty operator list
    // or for an operator already known. The copy keeps the later decisions in step with each
    // other: no panel and no conference sources with a login pending, both without one.
    const bool login = operatorManager->authSupport;
    if (!login) {
        yieldEvents();
        reloadUi(0);
        yieldEvents();
    }
    m_p1->sendPing(QStringLiteral("-"));
    reloadOuterGateways();
    reloadPhonebook();
    if (!indirectChannelBeforePanel())
        reloadIndirectChannels();
    reloadEmergencyMenu();
    // Applied after the panel build, so that the settings pushed into the channel manager meet the
    // new panel's channels.
    reloadGeneralSettings();
    activateRadioPowerSwitches();
    activateSignalPlayers();
    yieldEvents();
    m_p1->sendPing(QStringLiteral("-"));
    // The argument 0 reads the reserve group from the configuration; any other value would only
    // clear it.
    reloadReserveInfo(0);
    refreshToolFunctions();
    restoreGeneratorStates();

    ui->btGlobalHandset->setChecked(false);
    ui->btGlobalHeadset->setChecked(false);
    ui->btSplit->setChecked(false);
    updateToolbarButtonsState();
    writeLog(QStringLiteral("CONFIG: Configuration updated. Setting GUI ready."), 8);
    setTerminalLock(false);
    setGuiLoading(false);
    // With a login pending the panel is not ready for use. The radio and generator savers test
    // guiReady too, so an unbuilt panel does not overwrite their files.
    if (login)
        m_chanManager->setGuiReady(false);
    m_p1->operatorLoggedIn = !login;
    m_p1->sendPing(QStringLiteral("-"));
    if (!login)
        reloadConferenceRoomSources();

    // Both id lists are taken from the manager at this point, after the new channels exist, and
    // sent as a keyword, a bar and the ids.
    m_p1->sendMessage(m_p1->nextCommandId(), QByteArray(),
                      QStringLiteral("RXPRVNT|%1").arg(uintVectorToString(m_chanManager->rxPreventChannelIds())).toUtf8());
    m_p1->sendMessage(m_p1->nextCommandId(), QByteArray(),
                      QStringLiteral("RETRST|%1").arg(uintVectorToString(m_chanManager->retranslateChannelIds())).toUtf8());
    yieldEvents();
    // The new panel's radios are restored once its devices are up, as after the start.
    radioStatesRestored = false;
    m_vexaDevicesTimer->start(100);
    if (generalSettings.LongDoc > 0) {
        // The manager is the timer's context object: if it is destroyed before the delay has
        // passed, the call is dropped with it. LongDoc is read again when the timer fires, so a
        // value changed meanwhile is the one used.
        const int delay = m_shortdocDelay;
        // A delay of seconds is kept to the millisecond; a short one may drift.
        QTimer::singleShot(delay, delay >= 2000 ? Qt::PreciseTimer : Qt::CoarseTimer, m_chanManager,
                           [cm = m_chanManager] { cm->activateShortdocRecorder(generalSettings.LongDoc); });
    }
    // Counted at the end, so reloadOperators() sees 0 during the first reload and a positive
    // number in later ones.
    ++m_reloadCount;
    // The last section to be read, and still from the shared file object; the pointer is cleared
    // right after it.
    reloadLanguage();
    m_reloadConfig = nullptr;
    configurationReloaded();
}

// Reads "key=value" parts separated by bars and acts only on a value that differs from the present
// one. Keys that are absent leave their setting alone. The log connection is rebuilt only for a
// changed address.
void TerminalMain::reloadLogSettings()
{
    writeLog(QStringLiteral("CONFIG: Reloading log settings..."), 8);
    QString text;
    readConfigSection(QStringLiteral("logs"), text);
    QMap<QString, QString> map;
    for (const QString& part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString simple = part.simplified();
        // The first equals sign divides the part, so a value may contain further ones. A part
        // without one is ignored: "LogLevel = 5|x" yields just LogLevel with 5.
        const int eq = simple.indexOf(QLatin1Char('='));
        if (eq >= 0)
            map.insert(simple.left(eq).simplified(), simple.mid(eq + 1).simplified());
    }
    auto settings = openSettings();
    bool changed = false;
    if (map.contains(QStringLiteral("LogLevel"))) {
        // The level is kept to one byte: 300 becomes 44. Text that is not a number gives 0.
        const int level = int(map.value(QStringLiteral("LogLevel")).toUInt() & 0xFF);
        if (level != terminalLogLevel) {
            terminalLogLevel = level;
            settings->setValue(QStringLiteral("MAIN/LogLevel"), level);
            changed = true;
        }
    }
    const QString address = map.value(QStringLiteral("LogAddress"));
    // The comparison is between the texts as stored, so another spelling of the same address
    // counts as a change.
    const QString oldAddress = settings->value(QStringLiteral("MAIN/LogAddress"), QStringLiteral("0.0.0.0:0")).toString();
    if (map.contains(QStringLiteral("LogAddress")) && address != oldAddress) {
        settings->setValue(QStringLiteral("MAIN/LogAddress"), address);
        QString value = address.trimmed();
        if (value.isEmpty())
            value = QStringLiteral("0.0.0.0:0");
        QString host = value;
        quint16 port = 0;
        const int colon = value.indexOf(QLatin1Char(':'));
        if (colon >= 7) {
            host = value.left(colon);
            port = value.mid(colon + 1).toUShort();
        }
        // Written while the old log object still exists, so the message about the change goes out
        // through it.
        writeLog(QStringLiteral("CONFIG: Log address changed from %1 to %2").arg(oldAddress, address), 8);
        // No log line may be written between this delete and the creation of the new object below,
        // because m_log dangles in between.
        delete m_log;
        m_logHost = QHostAddress(host);
        m_logPort = port;
        m_log = new LogSubsystem::QLog(m_logHost, m_logPort, this);
        changed = true;
    }
    settings->sync();
    if (changed)
        writeLog(QStringLiteral("CONFIG: Reloading log settings...level %1, addr %2").arg(terminalLogLevel).arg(address), 8);
    else
        writeLog(QStringLiteral("CONFIG: Reloading log settings...not needed"), 8);
}

// The theme is applied only when its name differs from the stored one; an unchanged name ends the
// method before anything is restyled.
void TerminalMain::reloadTheme()
{
    writeLog(QStringLiteral("CONFIG: Reloading theme..."), 8);
    QString theme;
    readConfigSection(QStringLiteral("theme"), theme);
    auto settings = openSettings();
    const QString old = settings->value(QStringLiteral("Misc/Theme")).toString();
    writeLog(QStringLiteral("CONFIG: Reloading theme...old='%1' new='%2'").arg(old, theme), 8);
    if (old == theme) {
        writeLog(QStringLiteral("CONFIG: Reloading theme...not needed"), 8);
        return;
    }
    settings->setValue(QStringLiteral("Misc/Theme"), theme);
    settings->sync();
    // Releases the settings object before loadTheme() runs, with the new name already synced to
    // the file.
    settings.reset();
    writeLog(QStringLiteral("CONFIG: Reloading theme...applying '%1'").arg(theme), 8);
    loadTheme();
}

// Chooses between the login page and the panel. No login support shows the panel, and an empty
// list does the same after switching the login off. A known last operator in a later reload keeps
// working without a new login. Otherwise, as in the first reload, a login is requested.
void TerminalMain::reloadOperators()
{
    const bool known = loadOperatorList();
    if (!operatorManager->authSupport) {
        ui->stackMain->setCurrentWidget(ui->pageGui);
    } else if (operatorManager->operators().isEmpty()) {
        switchLoginOff();
        ui->stackMain->setCurrentWidget(ui->pageGui);
    } else if (known && m_reloadCount > 0) {
        // Cleared so that the running reload builds the panel straight away instead of waiting for
        // a login.
        operatorManager->authSupport = false;
        ui->stackMain->setCurrentWidget(ui->pageGui);
    } else {
        requestOperatorLogin(0);
        // authSupport is read again because the request just made may have changed it.
        ui->stackMain->setCurrentWidget(operatorManager->authSupport ? ui->pageLogin : ui->pageGui);
    }
    logLoginSupport();
}

// Returns whether the last stored operator is in the new list, even with login support off. The
// current id is stricter: it needs both, and is -1 otherwise. It is set before operatorChanged()
// is emitted, so that receivers read the new value.
bool TerminalMain::loadOperatorList()
{
    writeLog(QStringLiteral("CONFIG: Reloading operators..."), 8);
    QString text;
    readConfigSection(QStringLiteral("opers"), text);
    operatorManager->setOperators(text);
    auto settings = openSettings();
    const int last = settings->value(QStringLiteral("Misc/LastOper"), -1).toInt();
    const bool known = operatorManager->isKnownOperator(last);
    writeLog(QStringLiteral("CONFIG: Last active operator %1 -> %2").arg(last).arg(known ? QStringLiteral("valid") : QStringLiteral("invalid!")), 8);
    operatorManager->currentId = (known && operatorManager->authSupport) ? last : -1;
    emit operatorManager->operatorChanged();
    m_chanManager->loadOperativeSetup();
    return known;
}

void TerminalMain::switchLoginOff()
{
    // The position stays usable, but somebody has to see that nobody logs in.
    writeLog(QStringLiteral("CONFIG: operator login is configured but the operator list is empty or unreadable, "
                            "login switched off"),
             0);
    // Both flags go together with the button: hide() removes it now, and the tbvis property, which
    // other toolbar checks read, marks it as not shown.
    operatorManager->authSupport = false;
    operatorManager->reportOperator = false;
    ui->btLogin->hide();
    ui->btLogin->setProperty("tbvis", false);
}

void TerminalMain::logLoginSupport()
{
    writeLog(QStringLiteral("CONFIG: operator auth support %1")
                 .arg(operatorManager->authSupport ? QStringLiteral("ON") : QStringLiteral("OFF")),
             8);
}

// Only the part named Audio counts. "Audio=0,8,x|Other=3" leaves 0 and 8, since x is not a number
// and the other part is skipped.
void TerminalMain::reloadAudioCodecsInfo()
{
    writeLog(QStringLiteral("CONFIG: Reloading audio codecs info..."), 8);
    QString text;
    readConfigSection(QStringLiteral("codecs"), text);
    audioPayloadTypes.clear();
    for (const QString& part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (part.section(QLatin1Char('='), 0, 0) != QLatin1String("Audio"))
            continue;
        for (const QString& entry : part.section(QLatin1Char('='), 1, 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const ushort type = entry.toUShort(&ok);
            if (ok)
                audioPayloadTypes << uchar(type);
        }
    }
}

// Fills two lists from one section: the addresses as written, with an empty entry at the end, and
// their normalised forms without that entry.
void TerminalMain::reloadSipsInfo()
{
    writeLog(QStringLiteral("CONFIG: Reloading sips info..."), 8);
    QString text;
    readConfigSection(QStringLiteral("sips"), text);
    ownSipAddresses = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    ownSipAddresses << QString();
    // The same addresses in the form the channel manager and the reserve group compare.
    ownAddressList.clear();
    for (const QString& address : qAsConst(ownSipAddresses))
        if (!address.isEmpty())
            ownAddressList << normalizeQueueAddress(address);
}

void TerminalMain::reloadAonsInfo()
{
    writeLog(QStringLiteral("CONFIG: Reloading aons info..."), 8);
    QString text;
    readConfigSection(QStringLiteral("aons"), text);
    aonsTable.clear();
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!part.contains(QLatin1Char('|')))
            continue;
        aonsTable.insert(part.section(QLatin1Char('|'), 0, 0).toInt(), part.section(QLatin1Char('|'), 1, 1));
    }
    // An id that is not a number was converted to 0, so this removes those entries along with a
    // literal 0. From "12|abc,x|def,7" only 12 remains; 7 has no bar and was never inserted.
    aonsTable.remove(0);
}

void TerminalMain::reloadResourcesInfo()
{
    writeLog(QStringLiteral("CONFIG: Reloading resources info..."), 8);
    QString text;
    readConfigSection(QStringLiteral("resources"), text);
    // The directory is loaded before the conference room is told to take its subscribers, so the
    // room does not work from the previous list.
    resourceDirectory->load(text);
    m_confRoom->setNetworkSubscribers();
}

void TerminalMain::reloadAgentsInfo()
{
    writeLog(QStringLiteral("CONFIG: Reloading agents info..."), 8);
    QString text;
    readConfigSection(QStringLiteral("agents"), text);
    agentDirectory->load(text);
}

void TerminalMain::reloadRadioChannelsInfo()
{
    writeLog(QStringLiteral("CONFIG: Reloading radio channels info..."), 8);
    QString text;
    readConfigSection(QStringLiteral("radios"), text);
    radioInfoList->setText(text);
}

// Alarms are read first, because the path records are attached to alarms that already exist and
// are dropped when their id is unknown.
void TerminalMain::reloadSaoConfig()
{
    writeLog(QStringLiteral("CONFIG: Reloading sao config..."), 8);
    m_alarms->clear();
    QString alarms;
    QString paths;
    readConfigSection(QStringLiteral("alarms"), alarms);
    readConfigSection(QStringLiteral("alarmpaths"), paths);
    auto number = [](const QStringList& fields, int index) { return fields.value(index).toInt(); };
    for (const QString& record : alarms.split(QLatin1Char(','))) {
        const QStringList fields = record.split(QLatin1Char('|'));
        bool ok = false;
        const int id = fields.value(0).toInt(&ok);
        // An id, a name and a duration are the minimum. The fields after them may be missing:
        // value() then gives an empty text, which becomes 0 for the numbers. The single empty
        // record that splitting an empty section yields fails here as well.
        if (fields.size() < 3 || !ok)
            continue;
        SaoAlarm alarm;
        alarm.id = id;
        alarm.alarmName = fields.at(1);
        alarm.signalDuration = number(fields, 2);
        alarm.signalFileId = number(fields, 3);
        if (readsAlarmButtonColours())
            alarm.buttonColor = fields.value(4);
        alarm.voiceFileId = number(fields, 5);
        alarm.voiceSelfPlay = number(fields, 6);
        m_alarms->insert(alarm);
    }
    // Records are separated by a double bar, so single bars stay inside a record: "7=a|b||9=c"
    // gives alarm 7 the text "a|b" and alarm 9 the text "c".
    for (const QString& part : paths.split(QStringLiteral("||"))) {
        const int eq = part.indexOf(QLatin1Char('='));
        // Ten characters are enough for any positive int, so an equals sign further on cannot
        // follow a valid id.
        if (eq < 0 || eq > 10)
            continue;
        bool ok = false;
        const int id = part.left(eq).toInt(&ok);
        if (!ok || m_alarms->isEmpty())
            continue;
        if (SaoAlarm* alarm = m_alarms->alarm(id))
            alarm->setAsText(part.mid(eq + 1));
    }
}

void TerminalMain::reloadVexaChannels()
{
    writeLog(QStringLiteral("CONFIG: Reloading vexa channels..."), 8);
    // The old indicators go first: a widget holds one layout, and Qt does not install a second one
    // on the button while the former is in place.
    clearVexaDeviceIndicators();
    const QStringList entries = vexaChannelEntries();
    addVexaIndicators(entries, new FlowLayout(ui->btVexas, 1, 0, entries.size() > 16 ? 0 : -1));
}

// Repeated entries are dropped because each remaining one gets its own label and device channel.
QStringList TerminalMain::vexaChannelEntries()
{
    QString text;
    readConfigSection(QStringLiteral("vexachannels"), text);
    return withoutDuplicates(text.split(QLatin1Char(','), Qt::SkipEmptyParts));
}

// Creates a label and a device channel per entry and hands the label to the channel. The small
// style depends on the total, so it is decided once before the loop: 12 entries keep the normal
// look, 13 get the small one.
void TerminalMain::addVexaIndicators(const QStringList& entries, QLayout* layout)
{
    const bool small = entries.size() > 12;
    for (const QString& entry : entries) {
        const int n = entry.toInt();
        auto* label = new QLabel(this);
        label->setProperty("vexa_indicator", true);
        label->setProperty("vexa_indicator_small", small);
        label->setFixedSize(18, 18);
        label->setAlignment(Qt::AlignCenter);
        label->setToolTip(tr("Канал %1").arg(n));
        label->setProperty("vexa_devicetype", QStringLiteral("unknown"));
        // A style sheet rule that depends on a dynamic property is not evaluated again by itself;
        // unpolish and polish make the label take on the properties just set.
        label->style()->unpolish(label);
        label->style()->polish(label);
        label->update();
        layout->addWidget(label);
        m_chanManager->createDeviceChannel(P1Protocol::P1CID(n), label);
    }
    // The button's own icon gives way to the labels placed on it and stays when there are none.
    if (!entries.isEmpty())
        ui->btVexas->setIcon(QIcon());
}

// Loads the default devices first and then completes the conference's own settings from them. Only
// a device id of -1 is filled, so a device already chosen is kept, and the settings are saved only
// if something was filled. A missing default leaves -1.
void TerminalMain::loadDefaultVexaChannels()
{
    writeLog(QStringLiteral("CONFIG: Getting default vexa channels..."), 8);
    QString text;
    readConfigSection(QStringLiteral("defvexachannels"), text);
    ::loadDefaultVexaChannels(text);
    ChannelDeviceSettings conference = m_chanManager->readChannelDeviceSettings(QStringLiteral("{CONFERENCE}"));
    bool filled = false;
    if (conference.playDeviceId == -1) {
        conference.playDeviceId = defaultPlayDeviceIds.value(1, -1);
        filled = true;
    }
    if (conference.talkDeviceId == -1) {
        conference.talkDeviceId = defaultTalkDeviceIds.value(1, -1);
        filled = true;
    }
    if (filled)
        m_chanManager->saveChannelDevices(QStringLiteral("{CONFERENCE}"), conference);
}

void TerminalMain::reloadOuterGateways()
{
    writeLog(QStringLiteral("CONFIG: Reloading outer gateways..."), 8);
    QString text;
    readConfigSection(QStringLiteral("outergws"), text);
    parseOuterGateways(outerGateways, text);
    updateGatewayMenus();
}

// Either dialer may be absent, so each is checked before its menu is rebuilt from the gateways.
void TerminalMain::updateGatewayMenus()
{
    if (m_dialer)
        m_dialer->updateGatewayMenu(0);
    if (m_confRoom && m_confRoom->dialer())
        m_confRoom->dialer()->updateGatewayMenu(0);
}

void TerminalMain::reloadPhonebook()
{
    writeLog(QStringLiteral("CONFIG: Reloading phonebook..."), 8);
    QString pb;
    QString pbg;
    readConfigSection(QStringLiteral("pb"), pb);
    readConfigSection(QStringLiteral("pbg"), pbg);
    // The groups are filled before the entries are loaded, and the conference room takes over the
    // phonebook once both are in place.
    Dialer::fillPhonebookGroups(pbg);
    Dialer::loadPhonebook(pb);
    m_confRoom->setPhonebook();
}

// An unreadable section falls back to the first call channel, whereas a readable but empty one
// means no indirect channel. Of several entries only the first is used: "4,9" creates channel 4.
void TerminalMain::reloadIndirectChannels()
{
    writeLog(QStringLiteral("CONFIG: Reloading indirect channels..."), 8);
    QString text;
    if (!readConfigSection(QStringLiteral("indirectchannels"), text))
        text = QString::number(m_chanManager->firstCallChannelId());
    const QStringList entries = withoutDuplicates(text.split(QLatin1Char(','), Qt::SkipEmptyParts));
    TerminalChannel* channel = nullptr;
    if (!entries.isEmpty()) {
        const uint n = uint(entries.first().toInt());
        writeLog(QStringLiteral("CONFIG: Creating indirect channel %1").arg(n), 8);
        indirectChannelId = n;
        m_chanManager->indirectChannelId = n;
        channel = m_chanManager->createIndirectChannel(n);
    }
    // Without an entry this passes null on purpose, leaving the dialer and the emergency menu
    // without a channel as after detachToolWindows().
    m_dialer->setChannel(channel);
    m_emergency->setChannel(channel);
    m_confRoom->updateDialerSource();
}

void TerminalMain::reloadEmergencyMenu()
{
    writeLog(QStringLiteral("CONFIG: Reloading emergency menu..."), 8);
    QString emenu;
    QString emenubt;
    readConfigSection(QStringLiteral("emenu"), emenu);
    readConfigSection(QStringLiteral("emenubt"), emenubt);
    m_emergency->setScenarios(emenu, emenubt);
}

// Any value but 0 clears the group by passing -1 and reads nothing.
void TerminalMain::reloadReserveInfo(int reset)
{
    if (!m_newReserveManager)
        return;
    if (reset != 0) {
        reserveManager->setReserveInfo(-1, QString());
        return;
    }
    writeLog(QStringLiteral("CONFIG: Reloading reserve info..."), 8);
    QString info;
    QString reserves;
    readConfigSection(QStringLiteral("reserveinfo"), info);
    readConfigSection(QStringLiteral("reserves"), reserves);
    const QStringList entries = info.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // "group:priority" as the configuration tool writes it; the priority is taken too so that
    // two simultaneously active positions resolve by it before their moments.
    bool ok = false;
    // Only the first entry counts: "3:10,4:1" gives group 3 with priority 10, and "3" gives group
    // 3 with priority -1. An empty or non-numeric group becomes -1.
    const int group = entries.isEmpty() ? -1 : entries.first().section(QLatin1Char(':'), 0, 0).toInt(&ok);
    bool prioOk = false;
    const int prio = entries.value(0).section(QLatin1Char(':'), 1, 1).toInt(&prioOk);
    // Set before setReserveInfo(), so the priority is already the new one when the group is taken
    // over.
    reserveManager->prio = prioOk ? prio : -1;
    reserveManager->setReserveInfo(ok ? group : -1, reserves);
}

void TerminalMain::reloadLanguage()
{
    writeLog(QStringLiteral("CONFIG: Reloading language..."), 8);
    QString lang;
    readConfigSection(QStringLiteral("lang"), lang);
    switchLanguage(lang, false);
}

void TerminalMain::reloadGeneralSettings()
{
    writeLog(QStringLiteral("CONFIG: Reloading general settings..."), 8);
    // Both name labels start hidden; applyGeneralSettingsToWindow() shows each again only if its
    // text is not empty.
    ui->lTerminalName->hide();
    ui->lTerminalNameEx->hide();
    QString text;
    readConfigSection(QStringLiteral("general"), text);
    generalSettings.load(text);
    // The global settings must be loaded before this and the window update, since both take their
    // values from them.
    BssProcessor::instance()->applySettings();
    applyGeneralSettingsToWindow();
}

void TerminalMain::applyGeneralSettingsToWindow()
{
    const GeneralSettings& s = generalSettings;
    m_screensaver->setText(s.TT, true, true);
    // The first line becomes the title and the others are joined into the second label: "A", "B"
    // and "C" on separate lines give "A" and "B C". An empty text gives no lines, and value(0) is
    // then empty, so both labels stay hidden.
    const QStringList lines = s.TT.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString first = lines.value(0);
    ui->lTerminalName->setText(first.simplified());
    ui->lTerminalName->setVisible(!first.isEmpty());
    const QString rest = lines.mid(1).join(QLatin1Char(' ')).simplified();
    ui->lTerminalNameEx->setText(rest);
    ui->lTerminalNameEx->setVisible(!rest.isEmpty());
    // The three labels use the plain title style only while there is no second line, so they
    // change together.
    for (QWidget* label : {static_cast<QWidget*>(ui->lTerminalName), static_cast<QWidget*>(ui->lClockDate),
                           static_cast<QWidget*>(ui->lClockTime)})
        setPropertyAndPolish(label, "plaintitle", rest.isEmpty());
    if (!s.TT2.isEmpty())
        m_screensaver->setText(s.TT2, false, true);
    setPropertyAndPolish(ui->lTerminalName, "TM", s.TM);
    m_chanManager->applyGeneralSettings();
    if (m_p1) {
        // The flags are copied first and then sent in one go, so the message carries the new
        // values.
        m_p1->busyOnRadioRx = s.BusyOnRadioRx;
        m_p1->busyOnRadioTx = s.BusyOnRadioTx;
        m_p1->busyOnGgs = s.BusyOnGgs;
        m_p1->sendConfigFlags();
    }
    if (s.WndTO > 0)
        m_idleTimer->start();
    else
        m_idleTimer->stop();
    ui->btVolume->setEnabled(s.MVOL);
    ui->sliderVolume->setEnabled(s.MVOL);
    if (!s.MVOL) {
        // The button is switched on and off again with the slider set to 0 after each step, so
        // that a slider moved by either toggle still ends at 0. The controls were disabled above,
        // which does not block these calls.
        ui->btVolume->setChecked(true);
        ui->sliderVolume->setValue(0);
        ui->btVolume->setChecked(false);
        ui->sliderVolume->setValue(0);
        if (!ui->sliderVolume->text().isEmpty()) {
            ui->sliderVolume->setText(QString());
            ui->sliderVolume->repaint();
        }
    }
    if (idleDetector) {
        // The interval is assigned before the restart, so that the detector starts over with the
        // new value.
        idleDetector->interval = s.SSVR;
        idleDetector->restart();
    }
    if (s.SSVR == 0)
        restartIdleDetector();
}
