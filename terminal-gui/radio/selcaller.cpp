/*
 * Runs the SELCAL dialog for one radio channel at a time: the operator enters a code by key or
 * picks one from the history, then calls, saves or deletes it. setChannel binds the dialog to a
 * channel and switches that channel's SELCAL state, and hiding the dialog releases it again. The
 * code shown in lDial is the shared state; updateKeys derives from it which keys are usable and
 * must run after each change. Call progress arrives through P1SessionInfo and is kept as a
 * property of btDial, which blocks call, save and delete while it is set.
 */
#include "radio/selcaller.h"

#include "log/onepassargs.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "channel/terminalchannel.h"
#include "core/p1/terminalp1processor.h"
#include "core/stylehelpers.h"
#include "core/terminalshared.h"
#include "manager/terminalchannelmanager.h"
#include "radio/selcalcodestore.h"
#include "radio/selcallerform.h"

using namespace P1Protocol;

// Evaluated while a dialog is being built, so it has to be set before the constructor runs.
bool Selcaller::selcal32 = true;
int Selcaller::callProgressTimeoutMs = 20000;

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Letters order before digits; '9' is the largest key.
quint16 orderValue(QChar c)
{
    // Shifts '0' to '9' to 138 to 147, above 'Z' at 90, so digits compare as larger than capital
    // letters.
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return quint16(c.unicode() + 90);
    if (c.category() == QChar::Number_DecimalDigit)
        return 90;
    return c.unicode();
}

} // namespace

Selcaller::Selcaller(TerminalChannelManager* manager, QWidget* parent)
    : QDialog(parent)
    , ui(new SelcallerForm)
    , m_manager(manager)
{
    ui->setupUi(this);
    // Reports the action while the dialog is still up, then hides it. hideEvent does the rest and
    // releases the channel.
    connect(ui->btClose, &QPushButton::clicked, this, [this] {
        if (m_manager && m_manager->p1)
            m_manager->p1->sendOperatorAction(162, windowTitle(), ui->btClose->accessibleName(), 0, 0,
                                                        quint64(nowMs()));
        hide();
    });
    // Sorts the buttons by caption: one character makes a letter key with press and release
    // handling, anything else a tool button. A new button with a one-character caption would
    // therefore type that character.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->text().size() == 1) {
            connect(b, &QPushButton::pressed, this, &Selcaller::on_buttonLetterPressed);
            connect(b, &QPushButton::released, this, &Selcaller::on_buttonLetterReleased);
            b->setProperty("htime", 0);
            b->setProperty("letter", true);
            m_letterKeys << b;
            // Leaves A to S when the 32-tone set is off: 'S' gives 83 - 65 = 18 and stays, 'T'
            // gives 19 and is hidden. A digit lies below 65, wraps round to a large unsigned
            // number and is hidden too.
            if (!selcal32 && quint16(b->text().at(0).unicode() - 65) > 18)
                b->hide();
        } else {
            connect(b, &QPushButton::clicked, this, &Selcaller::on_buttonToolClicked);
        }
    }
    if (!selcal32) {
        ui->verticalLayout_2->addWidget(ui->btDial);
        ui->verticalLayout_2->addWidget(ui->btClose);
    }
    // The frequency label lies on top of the call button as its child, and it carries the two
    // indicators in turn.
    m_freqLabel = new QLabel(ui->btDial);
    m_freqLabel->setObjectName(QStringLiteral("btFreq"));
    m_freqLabel->setFocusPolicy(Qt::NoFocus);
    m_freqLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_freqLabel->setAlignment(Qt::AlignCenter);
    placeFreqLabel();
    ui->btRx->setParent(m_freqLabel);
    ui->btTx->setParent(m_freqLabel);
    ui->btRx->move(1, 1);
    ui->btTx->move(1, 15);
    ui->btRx->setText(QString());
    ui->btTx->setText(QString());
    // These widgets cover part of the call button. Letting the mouse pass through makes a press on
    // them count as a press on the button.
    for (QWidget* w : {static_cast<QWidget*>(ui->btRx), static_cast<QWidget*>(ui->btTx), static_cast<QWidget*>(m_freqLabel)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Moves the label one pixel down and right so that it follows the pressed look of the button.
    connect(ui->btDial, &QPushButton::pressed, this, [this] {
        if (ui->btDial->property("callinprogress").toBool())
            return;
        if (auto* label = ui->btDial->findChild<QLabel*>()) {
            label->move(label->pos() + QPoint(1, 1));
            m_freqLabelShifted = true;
        }
    });
    // Only a press that moved the label moves it back: one made while a call ran left it in place,
    // and moving it back then would shift it a pixel further at every such press.
    connect(ui->btDial, &QPushButton::released, this, [this] {
        if (!m_freqLabelShifted)
            return;
        m_freqLabelShifted = false;
        if (auto* label = ui->btDial->findChild<QLabel*>())
            label->move(label->pos() - QPoint(1, 1));
    });
    ui->listHistory->setProperty("thinscrollbar", true);
    connect(ui->btHistoryUp, &QPushButton::clicked, this, &Selcaller::on_listButtonClicked);
    connect(ui->btHistoryDn, &QPushButton::clicked, this, &Selcaller::on_listButtonClicked);
    connect(ui->listHistory, &QListWidget::currentRowChanged, this, &Selcaller::on_listCurrentRowChanged);
    connect(ui->listHistory, &QListWidget::itemClicked, this, &Selcaller::on_listItemClicked);
    // Must exist before reloadHistory below reads it. Up to 50 codes are kept.
    m_codeStore = new SelcalCodeStore(selcalHistoryFilePath, QStringLiteral("codes"), 50, 2);
    updateKeys();
    reloadHistory();
    m_statusTimer = new QTimer(this);
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setInterval(3000);
    connect(m_statusTimer, &QTimer::timeout, this, &Selcaller::on_statusTimer);
    // A lost end report must not keep call, save and delete blocked for good.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setSingleShot(true);
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (!ui->btDial->property("callinprogress").toBool())
            return;
        if (m_manager)
            emit m_manager->LogMsg(QStringLiteral("SELCAL: no end of the call reported within %1 ms, call released")
                                       .arg(callProgressTimeoutMs));
        setCallInProgress(false);
        stamp();
    });
    // Fixes the size only after the buttons have been hidden or moved, so the window fits what is
    // left.
    adjustSize();
    setFixedSize(size());
    setProperty("lastactiontime", 0);
}

Selcaller::~Selcaller()
{
    // The store and the form are not QObjects, so no parent deletes them.
    delete m_codeStore;
    delete ui;
}

// Drops the spaces the display may contain: "AB CD" is sent and stored as "ABCD".
QString Selcaller::codeText() const
{
    return ui->lDial->text().simplified().remove(QLatin1Char(' '));
}

void Selcaller::stamp()
{
    setProperty("lastactiontime", nowMs());
}

// Keeps the property and the watchdog timer in step. A further report that the call is running
// starts the timer again, so the limit counts from the latest such report.
void Selcaller::setCallInProgress(bool on)
{
    setPropertyAndPolish(ui->btDial, "callinprogress", on);
    if (on)
        m_progressTimer->start(callProgressTimeoutMs);
    else
        m_progressTimer->stop();
}

// Puts the label at its absolute rest position, so a shift still pending from a press no longer
// has to be undone and the flag is cleared.
void Selcaller::placeFreqLabel()
{
    m_freqLabelShifted = false;
    m_freqLabel->setGeometry(10, 8, ui->btDial->width() - 20, 30);
}

void Selcaller::updateKeys()
{
    const QString text = ui->lDial->text();
    const int n = text.size();
    // 64 lies just below 'A', so with no character or two entered no key is marked and a new pair
    // may start with any of them.
    QChar r(64);
    // Within a pair the second character has to rank above the first. After "C" the keys A, B and
    // C are marked bad and D onwards stays good; after "CD" nothing is marked.
    if (n == 1 || n == 3)
        r = text.at(n - 1);
    else if (n == 4)
        r = QLatin1Char('9');
    for (QPushButton* key : qAsConst(m_letterKeys)) {
        const QString keyText = key->text();
        const bool bad = !keyText.isEmpty() && orderValue(r) >= orderValue(keyText.at(0));
        setPropertyAndPolish(key, "badletter", bad);
        // A marked key stays enabled, since holding it long enough still enters its character.
        key->setEnabled(n <= 3);
    }
    ui->btDel->setEnabled(n > 0);
    ui->btDial->setEnabled(n > 3);
    setPropertyAndPolish(ui->btDial, "ready", ui->btDial->isEnabled());
    ui->btHistoryAdd->setEnabled(ui->btDial->isEnabled());
    ui->btHistoryDel->setEnabled(ui->btDial->isEnabled());
}

// Cuts to five characters, enough for four letters with a space between the pairs, then trims the
// ends.
void Selcaller::setCode(const QString& code)
{
    ui->lDial->setText(QString());
    ui->lDial->setText(code.left(5).simplified());
    updateKeys();
}

void Selcaller::appendCharacter(QChar c)
{
    // Four characters make a full code; more input is ignored.
    if (ui->lDial->text().size() > 3)
        return;
    ui->lDial->setText(OnePass(QStringLiteral("%1%2"), ui->lDial->text(), c).trimmed());
    updateKeys();
}

void Selcaller::removeLastCharacter()
{
    QString text = ui->lDial->text();
    text.chop(1);
    // Removes a separating space along with the character after it: "AB C" becomes "AB".
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    ui->lDial->setText(text);
    updateKeys();
}

void Selcaller::reloadHistory()
{
    setCode(QString());
    ui->listHistory->clear();
    for (const QString& code : m_codeStore->codes()) {
        auto* item = new QListWidgetItem(code, ui->listHistory);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // The newest code is put on the display, ready to be called again.
    if (!m_codeStore->codes().isEmpty())
        setCode(m_codeStore->codes().first());
    // Emitted from the event loop, because the scroll bar range is not up to date until the list
    // has laid out its new rows. The handler then sets the arrow buttons.
    QMetaObject::invokeMethod(ui->listHistory, "currentRowChanged", Qt::QueuedConnection, Q_ARG(int, 0));
}

void Selcaller::on_buttonToolClicked()
{
    auto* b = qobject_cast<QPushButton*>(sender());
    if (!b)
        return;
    if (b == ui->btDial || b == ui->btHistoryAdd || b == ui->btHistoryDel) {
        // While a call runs the click changes nothing except the time of the last action.
        if (!ui->btDial->property("callinprogress").toBool()) {
            const QString code = codeText();
            if (b == ui->btDial && m_manager)
                m_manager->sendRadioSelcal(m_channel, code.toUtf8(), 1);
            // Calling a code also saves it, so only the delete button takes the removing path.
            const bool remove = b == ui->btHistoryDel;
            m_codeStore->update(code, remove);
            // Deleting an item also takes it out of the list widget. The new item then goes to the
            // top, in line with the order in the store.
            for (QListWidgetItem* item : ui->listHistory->findItems(code, Qt::MatchFixedString))
                delete item;
            if (!remove) {
                auto* item = new QListWidgetItem(code);
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                ui->listHistory->insertItem(0, item);
            }
            QMetaObject::invokeMethod(ui->listHistory, "currentRowChanged", Qt::QueuedConnection, Q_ARG(int, 0));
        }
    } else if (b == ui->btDel) {
        removeLastCharacter();
    }
    stamp();
}

void Selcaller::on_buttonLetterClicked() {}

void Selcaller::on_buttonLetterPressed()
{
    if (QObject* key = sender())
        key->setProperty("htime", nowMs());
    stamp();
}

void Selcaller::on_buttonLetterReleased()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (!key)
        return;
    if (ui->lDial->text().size() > 3) {
        if (m_manager)
            m_manager->playAcousticSignal(4, false);
        return;
    }
    const bool bad = key->property("badletter").toBool();
    const quint64 held = quint64(nowMs() - key->property("htime").toLongLong());
    // A key that breaks the order is ignored on a short press. Held for 4000 ms or more, it sounds
    // the signal and enters its character anyway; at 3999 ms it still does nothing.
    if (!(bad && held <= 3999)) {
        if (bad && m_manager)
            m_manager->playAcousticSignal(4, false);
        if (!key->text().isEmpty())
            appendCharacter(key->text().at(0));
    }
    key->setProperty("htime", 0);
    stamp();
}

void Selcaller::on_statusTimer()
{
    // Takes back the completed mark, which P1SessionInfo sets for the 3 seconds of this timer.
    if (ui->btDial->property("callcompleted").toBool())
        setPropertyAndPolish(ui->btDial, "callcompleted", false);
}

void Selcaller::on_listButtonClicked()
{
    QScrollBar* bar = ui->listHistory->verticalScrollBar();
    // Scrolls by one visible page. The bar limits the value to its range, so the ends need no
    // check here, and the arrows are enabled afterwards from the position reached.
    if (sender() == ui->btHistoryUp)
        bar->setValue(bar->value() - bar->pageStep());
    else if (sender() == ui->btHistoryDn)
        bar->setValue(bar->value() + bar->pageStep());
    ui->btHistoryUp->setEnabled(bar->minimum() != bar->maximum() && bar->value() > bar->minimum());
    ui->btHistoryDn->setEnabled(bar->minimum() != bar->maximum() && bar->value() < bar->maximum());
    stamp();
}

void Selcaller::on_listCurrentRowChanged(int)
{
    auto* list = qobject_cast<QListWidget*>(sender());
    if (!list)
        return;
    if (list == ui->listHistory) {
        QScrollBar* bar = ui->listHistory->verticalScrollBar();
        ui->btHistoryUp->setEnabled(bar->minimum() != bar->maximum() && bar->value() > bar->minimum());
        ui->btHistoryDn->setEnabled(bar->minimum() != bar->maximum() && bar->value() < bar->maximum());
        // The list serves only for picking a code, so no row is left highlighted.
        for (QListWidgetItem* item : ui->listHistory->selectedItems())
            item->setSelected(false);
    }
    stamp();
}

void Selcaller::on_listItemClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    setCode(item->text());
    item->setSelected(false);
    stamp();
}

void Selcaller::on_channelFlashingChanged(bool)
{
    if (!m_channel)
        return;
    setPropertyAndPolish(ui->btRx, "alertOn", m_channel->rxButtonProperty("alertOn"));
    setPropertyAndPolish(ui->btTx, "alertOn", m_channel->txButtonProperty("alertOn"));
}

void Selcaller::on_channelLogicStateChangedRadioPtt(ZURV::ButtonLogicState, ZURV::ButtonLogicState) {}

// Ignores its arguments and reads both states from the channel. This lets one slot serve two
// signals and lets setChannel call it with placeholder values for the first update.
void Selcaller::on_channelLogicStateChangedRadioRxTx(ZURV::ButtonLogicState, ZURV::ButtonLogicState)
{
    if (!m_channel)
        return;
    const ZURV::ButtonLogicState rx = m_channel->logicStateRx();
    const ZURV::ButtonLogicState tx = m_channel->logicStateTx();
    setPropertyAndPolish(ui->btRx, "logic_wmux", rx == ZURV::LogicWM);
    setPropertyAndPolish(ui->btRx, "logic_inmux", rx == ZURV::LogicM);
    setPropertyAndPolish(ui->btTx, "logic_wmux", tx == ZURV::LogicWM);
    setPropertyAndPolish(ui->btTx, "logic_inmux", tx == ZURV::LogicM);
}

// Releases the current channel completely before taking the new one; null only releases. Setting
// the same channel again does nothing, so an entered code is kept.
void Selcaller::setChannel(TerminalChannel* channel)
{
    if (channel == m_channel)
        return;
    m_statusTimer->stop();
    if (m_channel) {
        // Without this the old channel would go on changing the indicators of the new one.
        disconnect(m_channel, nullptr, this, nullptr);
        // Puts the old radio back into its normal mode, but only if that differs from the SELCAL
        // mode, which saves a needless command.
        if (m_manager && m_channel->rteModesDiffer())
            m_manager->setRadioRte(m_channel, uchar(m_channel->rteModeNormal()));
        m_channel->setSelcalOn(false);
    }
    m_channel = channel;
    if (channel) {
        setWindowTitle(QStringLiteral("SELCAL: ") + channel->title(true, true));
        m_freqLabel->setText(channel->radioFrequencyText());
        connect(channel, &TerminalChannel::flashingChanged, this, &Selcaller::on_channelFlashingChanged);
        connect(channel, &TerminalChannel::logicStateRxChanged, this, &Selcaller::on_channelLogicStateChangedRadioRxTx);
        connect(channel, &TerminalChannel::logicStateTxChanged, this, &Selcaller::on_channelLogicStateChangedRadioRxTx);
        on_channelLogicStateChangedRadioRxTx(ZURV::LogicNone, ZURV::LogicNone);
        on_channelLogicStateChangedRadioPtt(ZURV::LogicNone, ZURV::LogicNone);
        // A call may already be running on this channel, so the state is taken from its last known
        // flags instead of being assumed idle.
        setCallInProgress(channel->lastRadioFlags.radioFlags2 & 0x10);
        // The timer that would clear this mark was stopped above, so it has to be cleared here.
        setPropertyAndPolish(ui->btDial, "callcompleted", false);
        channel->setSelcalOn(true);
        if (m_manager && channel->rteModesDiffer())
            m_manager->setRadioRte(channel, uchar(channel->rteModeSelcal()));
    } else {
        setCallInProgress(false);
    }
    reloadHistory();
}

void Selcaller::P1SessionInfo(uint cmdID, P1InfoChannel rec)
{
    // Reports for other channels' sessions are dropped, as is everything that arrives while no
    // channel is set.
    if (!m_manager || !m_channel || m_manager->channelBySession(cmdID, rec.session) != m_channel)
        return;
    if (rec.kind != INFO_RADIO_FLAGS)
        return;
    // The completed bit is tested first, so a report carrying both bits ends the call.
    if (rec.radioFlags2 & 0x20) {
        setCallInProgress(false);
        setPropertyAndPolish(ui->btDial, "callcompleted", true);
        m_statusTimer->start();
        stamp();
        return;
    }
    // With neither bit set the call ends without the completed mark.
    const bool inProgress = rec.radioFlags2 & 0x10;
    setCallInProgress(inProgress);
    // While a call runs the last action time is 0 instead of a real time; it is stamped again when
    // the call ends.
    if (inProgress)
        setProperty("lastactiontime", 0);
    else
        stamp();
}

void Selcaller::P1Error(uint, uint, QString) {}

void Selcaller::showEvent(QShowEvent* event)
{
    if (m_channel)
        m_channel->setSelcalOn(true);
    QDialog::showEvent(event);
    // The button has its final width only once the dialog is laid out, so the label position from
    // the constructor is replaced here.
    placeFreqLabel();
    stamp();
}

void Selcaller::hideEvent(QHideEvent* event)
{
    // Hiding drops the channel, so setChannel has to be called again for the next use.
    if (m_channel) {
        m_channel->setSelcalOn(false);
        setChannel(nullptr);
    }
    QDialog::hideEvent(event);
}

void Selcaller::closeEvent(QCloseEvent* event)
{
    // The hide that follows a close finds no channel left and does not release it twice.
    if (m_channel) {
        m_channel->setSelcalOn(false);
        setChannel(nullptr);
    }
    QDialog::closeEvent(event);
}

void Selcaller::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Lets other code follow the dialog when it is moved.
    emit windowMoved();
}

void Selcaller::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}
