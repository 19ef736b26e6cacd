// Radio and generator states on the panel: the active radio sides and BSS switches kept in
// "radiostate.conf" and restored in three timed phases, the generators in "genstate.conf".
#include "mainwindow/terminalmain.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <memory>

#include "channel/terminalchannel.h"
#include "conference/conferenceroom.h"
#include "core/statustexts.h"
#include "core/terminalshared.h"
#include "core/p1/terminalp1processor.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

namespace {

// Each interval is both the wait before a phase and its marker: loadRadioButtonStates() reads the
// timer's interval back to learn which phase is due. The three values must therefore stay
// different from one another; anything but the Tx and Rx values counts as BSS.
constexpr int bssPhaseMs = 1400;
constexpr int txPhaseMs = 1500;
constexpr int rxPhaseMs = 1000;
constexpr int reservePassive = 1;

bool restorableRadio(const TerminalChannel* c)
{
    return c->kind == CT_RADIO || c->kind == CT_ED137 || c->kind == CT_SIP_RADIO;
}

// The codec is set right after construction, before any key is read or written, so button ids with
// non-ASCII letters read back as they were written. Changes reach the disk at sync() or when the
// object is destroyed.
std::unique_ptr<QSettings> stateFile(const QString& path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->setIniCodec("UTF-8");
    return settings;
}

} // namespace

void TerminalMain::connectRadioStates()
{
    connect(m_radioStatesTimer, &QTimer::timeout, this, &TerminalMain::loadRadioButtonStates);
    connect(m_pendingBssTimer, &QTimer::timeout, this, &TerminalMain::activatePendingRadioBss);
    // Every run of the device timer before the restore is done (re)starts it: this covers the
    // start of the program and the end of every configuration reload.
    connect(m_vexaDevicesTimer, &QTimer::timeout, this, &TerminalMain::vexaDevicesTimer);
    // Direct, not queued: a queued call would carry the channel pointer past a reload that
    // deletes the channel; the state file is written while the channel still exists.
    connect(m_chanManager, &TerminalChannelManager::generatorStateChanged, this,
            &TerminalMain::chanManagerGeneratorStateChanged);
    connect(m_chanManager, &TerminalChannelManager::vexaChannelInfoChanged, this,
            &TerminalMain::chanManagerVexaChannelInfoChanged);
    connect(m_chanManager, &TerminalChannelManager::handsetStateChanged, this,
            &TerminalMain::chanManagerVexaHandsetStateChanged, Qt::QueuedConnection);
}

// Runs one phase per timeout and starts the timer for the next. Started with 1400 it restores BSS
// and starts 1500, which brings it back for Tx; that starts 1000 for Rx. The Rx pass sets
// radioStatesRestored, without which saveRadioButtonStates() writes nothing.
void TerminalMain::loadRadioButtonStates()
{
    const int phase = m_radioStatesTimer->interval();
    const QString name = phase == rxPhaseMs ? QStringLiteral("Rx") : phase == txPhaseMs ? QStringLiteral("Tx") : QStringLiteral("BSS");
    const QString text = QStringLiteral("CONFIG: Restoring active Radios %1...").arg(name);
    // Passive mode finishes the restore without a click. Marking it restored does not open the
    // file for writing, because saveRadioButtonStates() checks passive mode itself.
    if (m_p1 && m_p1->passiveStatus == reservePassive) {
        writeLog(text + QStringLiteral("skipping, terminal in passive mode!"), 8);
        radioStatesRestored = true;
        onAfterLoadRadioButtonStates();
        return;
    }
    if (!m_chanManager || m_chanManager->activeDeviceChannels().isEmpty()) {
        writeLog(text + QStringLiteral("skipping, no vexas!"), 8);
        // Without devices the whole restore begins again at BSS, even when the Tx or Rx phase was
        // due.
        m_radioStatesTimer->start(bssPhaseMs);
        return;
    }
    writeLog(text, 8);
    m_radioRestoreRunning = true;
    // The restore's clicks are no operator's: no toolbar mode takes them, no confirmation tone.
    const bool bulkBefore = skipRxTxStateSaving;
    // While this is set saveRadioButtonStates() returns early, so a half restored panel cannot
    // overwrite the stored sides of radios not yet clicked. The end puts back the former value,
    // not false, because a surrounding bulk operation may have set it.
    skipRxTxStateSaving = true;
    yieldToSessions();
    // The manager may be replaced while events run; it is checked again below.
    if (!m_chanManager) {
        skipRxTxStateSaving = bulkBefore;
        m_radioRestoreRunning = false;
        return;
    }
    const auto file = stateFile(radioStateFilePath);
    // Channels are found by the groups in the file. SIP radios without a group are added because
    // the Tx and Rx phases consider them whatever the file holds.
    QList<TerminalChannel*> candidates = m_chanManager->channelsByButtonId(file->childGroups(), true);
    for (TerminalChannel* c : m_chanManager->radioChannels(false, true))
        if (c->kind == CT_SIP_RADIO && !candidates.contains(c))
            candidates << c;
    const auto flag = [&file](TerminalChannel* c, const char* key) {
        return file->value(c->buttonID() + QLatin1Char('/') + QLatin1String(key), false).toBool();
    };

    if (name == QLatin1String("BSS")) {
        // Each click is followed by yieldToSessions(), during which channels can be deleted or the
        // manager replaced. The guarded pointers turn null then, and both are checked again on
        // each pass.
        for (const QPointer<TerminalChannel>& c : guardedChannels(candidates)) {
            // A channel the manager let go of meanwhile waits only for its deletion.
            if (!c || !m_chanManager || !m_chanManager->containsChannel(c))
                continue;
            if (c->bssSwitch() && flag(c, "BSS") && !c->isBssOn()) {
                c->clickRadioBss(true);
                yieldToSessions();
            }
        }
        m_radioStatesTimer->start(txPhaseMs);
    } else {
        const bool tx = name == QLatin1String("Tx");
        for (const QPointer<TerminalChannel>& c : guardedChannels(candidates)) {
            if (!c || !m_chanManager || !m_chanManager->containsChannel(c) || !restorableRadio(c) || c->powerSwitch())
                continue;
            if (c->kind != CT_SIP_RADIO && !flag(c, tx ? "Tx" : "Rx"))
                continue;
            // Only a side still at LogicNone is clicked, so one that is already active is not
            // clicked a second time. A listen-only radio is passed over for Tx but can still get
            // its Rx click.
            const ZURV::ButtonLogicState side = tx ? c->logicStateTx() : c->logicStateRx();
            const bool unavailable = int(c->calledStatus(0)) == 1;
            if (side != ZURV::LogicNone || (unavailable && restoreSkipsUnavailableRadios()) || (tx && c->listenOnly()))
                continue;
            if (tx)
                c->clickRadioTx();
            else
                c->clickRadioRx();
            yieldToSessions();
        }
        if (tx) {
            m_radioStatesTimer->start(rxPhaseMs);
        } else {
            radioStatesRestored = true;
            onAfterLoadRadioButtonStates();
        }
    }
    skipRxTxStateSaving = bulkBefore;
    m_radioRestoreRunning = false;
}

void TerminalMain::saveRadioButtonStates()
{
    // Radios switched off all at once keep their stored states for the next restore.
    if (!radioStatesRestored || m_radioRestoreRunning || skipRxTxStateSaving || !m_chanManager ||
        !m_chanManager->guiReady)
        return;
    if (m_p1 && m_p1->passiveStatus == reservePassive)
        return;
    const auto file = stateFile(radioStateFilePath);
    for (TerminalChannel* c : m_chanManager->radioChannels(false, true)) {
        const QString id = c->buttonID();
        if (id.isEmpty())
            continue;
        if (c->bssSwitch()) {
            file->setValue(id + QStringLiteral("/BSS"), c->isBssOn());
            continue;
        }
        // A radio linked to calls, or an ED137 radio in tetra mode, keeps its earlier entries; its
        // present sides are not stored.
        const bool carriesCall = !c->linkedChannels(true).isEmpty() || !c->linkedChannels(false).isEmpty();
        if (carriesCall || (c->kind == CT_ED137 && c->tetraMode()))
            continue;
        // Only LogicM is stored as on. A side in LogicS, for instance, is written as false.
        file->setValue(id + QStringLiteral("/Rx"), c->logicStateRx() == ZURV::LogicM);
        file->setValue(id + QStringLiteral("/Tx"), c->logicStateTx() == ZURV::LogicM);
    }
    file->sync();
}

// stateType picks the letter for the log: 0 gives G, 1 P, 2 T, 3 R and anything else a question
// mark. Types 2 and 3 are the sides kept in the file, so only they lead to a save.
void TerminalMain::chanManagerChannelLogicStateChanged_Radio(TerminalChannel* channel, ZURV::ButtonLogicState logicState,
                                                             ZURV::ButtonLogicState prevLogicState, int stateType)
{
    if (!channel || logicState == prevLogicState)
        return;
    static const char letters[] = {'G', 'P', 'T', 'R'};
    const QChar letter = (stateType >= 0 && stateType <= 3) ? QChar(letters[stateType]) : QChar('?');
    writeLog(QStringLiteral("chanManagerChannelLogicStateChanged_Radio(%3: %1->%2) '%4'")
                 .arg(logicStateShortName(prevLogicState, false), logicStateShortName(logicState, false), letter,
                      channel->title(true, true)),
             8);
    if (stateType == 2 || stateType == 3) {
        if (restorableRadio(channel))
            saveRadioButtonStates();
        if (m_confRoom)
            m_confRoom->updateChannelState(channel);
    } else {
        if (m_confRoom)
            m_confRoom->updateChannelState(channel);
        if (stateType == 0 && (logicState == ZURV::LogicNone || logicState == ZURV::LogicS))
            updatePttPanel(false);
    }
    updatePttPanel(false, channel);
}

// Entries are found by button id, so the panel has to be built before this runs. It only switches
// on: a channel without an entry is left as it is.
void TerminalMain::restoreGeneratorStates()
{
    if (!storesGeneratorStates() || !ui->btGenerator->property("tbvis").toBool() || !m_chanManager)
        return;
    const auto file = stateFile(generatorStateFilePath);
    QList<TerminalChannel*> channels = m_chanManager->radioChannels(false, true);
    channels << m_chanManager->ownTelephoneChannels();
    for (TerminalChannel* c : channels)
        if (!c->buttonID().isEmpty() && file->value(c->buttonID() + QStringLiteral("/gen"), false).toBool())
            c->setGeneratorState(true, true);
}

// With a channel only its entry is written, from the on argument. With a null channel the entries
// of the radios and own telephones are rewritten from generatorState() and the argument is
// ignored.
void TerminalMain::saveGeneratorState(TerminalChannel* chan, bool on)
{
    if (!storesGeneratorStates() || !ui->btGenerator->property("tbvis").toBool() || !m_chanManager ||
        !m_chanManager->guiReady)
        return;
    const auto file = stateFile(generatorStateFilePath);
    const auto write = [&file](TerminalChannel* c, bool state) {
        if (c->buttonID().isEmpty())
            return;
        // Off is stored by removing the key; the restore reads a missing key as false.
        if (state)
            file->setValue(c->buttonID() + QStringLiteral("/gen"), true);
        else
            file->remove(c->buttonID() + QStringLiteral("/gen"));
    };
    if (chan) {
        write(chan, on);
    } else {
        QList<TerminalChannel*> channels = m_chanManager->radioChannels(false, true);
        channels << m_chanManager->ownTelephoneChannels();
        for (TerminalChannel* c : channels)
            write(c, c->generatorState());
    }
    file->sync();
}

void TerminalMain::chanManagerGeneratorStateChanged(TerminalChannel* chan, bool on)
{
    saveGeneratorState(chan, on);
}
