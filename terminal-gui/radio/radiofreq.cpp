/*
 * Shows the state of the radio selected in the list and turns the operator's input into manager
 * calls, channel changes or signals. setChannels fills the rows, and selecting a row runs
 * on_radiolistCurrentRowChanged, the one place that copies a channel's state into the controls.
 * Changes reported by the manager or by P1SessionInfo come back to that same slot through
 * refillQueued. While it runs, m_updating keeps the control changes it makes from being sent out
 * as commands. Hiding the dialog empties the list, so setChannels has to be called again before
 * the next use.
 */
#include "radio/radiofreq.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

#include "channel/terminalchannel.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "manager/terminalchannelmanager.h"
#include "radio/radiofreqform.h"
#include "radio/radiolistitemdelegate.h"
#include "gui/clickablelabel.h"
#include "widgets/textslider.h"

using namespace P1Protocol;

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString volumeText(float volume)
{
    QString text = QString::number(double(volume), 'f', 1);
    // Positive values and zero get an explicit plus, so 2.5 becomes "+2.5" with the unit on a
    // second line.
    if (!text.startsWith(QLatin1Char('-')))
        text.prepend(QLatin1Char('+'));
    return QCoreApplication::translate("radioFreq", "%1\n").arg(text) + QCoreApplication::translate("radioFreq", "дБ");
}

bool sameVolume(float a, float b)
{
    // The tolerance is one percent of the smaller magnitude: 5.00 and 5.01 are equal (1 <= 5), 5.0
    // and 5.1 are not (10 <= 5 fails). Zero equals only zero.
    return qAbs(a - b) * 100 <= qMin(qAbs(a), qAbs(b));
}

// A frequency the operator may send: a plain positive number of MHz.
bool validFrequency(const QString& text, float& frequency)
{
    // toFloat alone would also take "-5", "1e3" or "inf"; the pattern lets through only digits
    // with an optional point.
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d*)?$"));
    if (!number.match(text).hasMatch())
        return false;
    bool ok = false;
    frequency = text.toFloat(&ok);
    return ok && frequency > 0;
}

} // namespace

// The manager may be null: the dialog then still works as a window, but the calls that need the
// manager are skipped.
radioFreq::radioFreq(TerminalChannelManager* manager, QWidget* parent)
    : QDialog(parent)
    , ui(new RadioFreqForm)
    , m_manager(manager)
{
    qRegisterMetaType<TerminalChannel*>("TerminalChannelPtr");
    ui->setupUi(this);
    connect(ui->btSet, &QPushButton::clicked, this, &radioFreq::on_btSet_clicked);
    // The action is reported only when a manager with a p1 object exists; the dialog is hidden
    // either way.
    connect(ui->btClose, &QPushButton::clicked, this, [this] {
        if (m_manager && m_manager->p1)
            m_manager->p1->sendOperatorAction(162, windowTitle(), ui->btClose->accessibleName(), 0, 0,
                                                        quint64(nowMs()));
        hide();
    });
    for (QWidget* w : {static_cast<QWidget*>(ui->btClose2), ui->pEmptyNotice, ui->pParamStandby,
                       static_cast<QWidget*>(ui->btSQLOn)})
        w->hide();
    // Both timers are single-shot and restarted by each slider move, so a drag yields one command,
    // 100 ms after the slider comes to rest.
    m_sqlTimer = new QTimer(this);
    m_sqlTimer->setSingleShot(true);
    connect(m_sqlTimer, &QTimer::timeout, this, &radioFreq::sqlDelayTimer);
    m_volumeTimer = new QTimer(this);
    m_volumeTimer->setSingleShot(true);
    connect(m_volumeTimer, &QTimer::timeout, this, &radioFreq::volumeDelayTimer);
    // Buttons are told apart by their direct parent, so moving one to another panel in the form
    // changes which slot it gets. btClose shares the page panel but is already connected above.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->parentWidget() == ui->pNumbers) {
            b->setProperty("digit", true);
            connect(b, &QPushButton::clicked, this, &radioFreq::on_buttonNumberClicked);
        } else if (b->parentWidget() == ui->pPageButtons && b != ui->btClose) {
            connect(b, &QPushButton::toggled, this, &radioFreq::on_pageButtonToggled);
        }
    }
    static const QRegularExpression paramPanel(QStringLiteral("^pParam.*"));
    static const QRegularExpression paramLabel(QStringLiteral("^lParam.*"));
    for (QWidget* w : findChildren<QWidget*>(paramPanel)) {
        w->setProperty("radioparam", true);
        // on_paramButtonToggled picks the command by the button's parent panel, so these buttons
        // must stay direct children of their pParam panel.
        for (QPushButton* b : w->findChildren<QPushButton*>())
            connect(b, &QPushButton::toggled, this, &radioFreq::on_paramButtonToggled);
    }
    for (QLabel* l : findChildren<QLabel*>(paramLabel))
        l->setProperty("radioparam", true);
    setStyleSheet(styleSheet()); // the sheet selects on the properties just set
    ui->lwRadios->clear();
    ui->lwRadios->setItemDelegate(new RadioListItemDelegate(this));
    ui->lwRadios->setProperty("thinscrollbar", true);
    ui->lwRadios->setCurrentRow(0);
    connect(ui->lwRadios, &QListWidget::currentRowChanged, this, &radioFreq::on_radiolistCurrentRowChanged);
    connect(ui->btHistoryDn, &QPushButton::clicked, this, &radioFreq::on_listUpDownButtonClicked);
    connect(ui->btHistoryUp, &QPushButton::clicked, this, &radioFreq::on_listUpDownButtonClicked);
    ui->btHistoryUp->hide();
    ui->btHistoryDn->hide();
    // The fill moves this slider too; without the check it would send the radio's own value back
    // to it.
    connect(ui->sliderSQLValue, &QSlider::valueChanged, this, [this] {
        if (!m_updating)
            m_sqlTimer->start(100);
    });
    // Goes through the slider, so the reset takes the same delayed path as a drag and ends as
    // squelch off.
    connect(ui->lSQLValue, &ClickableLabel::clicked, this, [this] { ui->sliderSQLValue->setValue(0); });
    connect(ui->sliderSelflistenVolume, &QSlider::valueChanged, this, [this] {
        if (!m_updating)
            m_volumeTimer->start(100);
    });
    connect(ui->lSelflistenVolume, &ClickableLabel::clicked, this, [this] { ui->sliderSelflistenVolume->setValue(0); });
    ui->btOpenPhonebook->hide();
    ui->btOpenHistory->hide();
    // These notifications cover changes made outside this dialog; refreshChannel drops those for a
    // radio that is not selected.
    if (m_manager) {
        connect(m_manager, &TerminalChannelManager::radioStandbyActiveChanged, this,
                [this](TerminalChannel* r) { refreshChannel(r); });
        connect(m_manager, &TerminalChannelManager::radioSelcalSwitched, this,
                [this](TerminalChannel* r, bool) { refreshChannel(r); });
        connect(m_manager, &TerminalChannelManager::radioBssSwitched, this,
                [this](TerminalChannel* r, bool) { refreshChannel(r); });
        connect(m_manager, &TerminalChannelManager::radioFrequencyChanged, this,
                [this](TerminalChannel* r, float) { refreshChannel(r); });
    }
    setProperty("lastactiontime", 0);
}

radioFreq::~radioFreq()
{
    delete ui;
}

void radioFreq::stamp()
{
    setProperty("lastactiontime", nowMs());
}

// The rows hold bare channel pointers, so a channel must outlive its row. Null when no row is
// current, which each caller checks.
TerminalChannel* radioFreq::radio() const
{
    QListWidgetItem* item = ui->lwRadios->currentItem();
    return item ? item->data(Qt::UserRole).value<TerminalChannel*>() : nullptr;
}

QListWidgetItem* radioFreq::itemForChannel(TerminalChannel* channel) const
{
    for (int i = 0; i < ui->lwRadios->count(); ++i)
        if (ui->lwRadios->item(i)->data(Qt::UserRole).value<TerminalChannel*>() == channel)
            return ui->lwRadios->item(i);
    return nullptr;
}

// Queues the list's own signal so that the fill runs again for the same row; setCurrentRow with an
// unchanged row would emit nothing. The delay matters because callers may be inside a button's
// toggled signal, and the fill changes those same buttons.
void radioFreq::refillQueued()
{
    QMetaObject::invokeMethod(ui->lwRadios, "currentRowChanged", Qt::QueuedConnection,
                              Q_ARG(int, ui->lwRadios->currentRow()));
}

bool radioFreq::pttForbids(TerminalChannel* r) const
{
    const ZURV::ButtonLogicState ptt = r->logicStatePtt();
    return ptt == ZURV::LogicM || ptt == ZURV::LogicMO;
}

void radioFreq::setChannels(const QList<TerminalChannel*>& radios)
{
    setWindowTitle(tr("Параметры Радио"));
    // Blocked while the rows are replaced, so that the fill does not run on a half-built list;
    // setCurrentRow below then triggers it once.
    ui->lwRadios->blockSignals(true);
    ui->pEmptyNotice->hide();
    ui->lwRadios->clear();
    ui->btSet->setEnabled(false);
    for (TerminalChannel* r : radios) {
        auto* item = new QListWidgetItem(ui->lwRadios);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setData(Qt::UserRole, QVariant::fromValue(r));
    }
    ui->lwRadios->blockSignals(false);
    const int n = ui->lwRadios->count();
    // 61 pixels per row less one: two radios give 121, an empty list gives 0.
    ui->lwRadios->setFixedHeight(n ? 61 * n - 1 : 0);
    ui->btHistoryUp->setVisible(n > 2);
    ui->btHistoryDn->setVisible(n > 2);
    ui->pEmptyNotice->setVisible(n == 0);
    ui->pRadioControls->setEnabled(n >= 1);
    if (n >= 1) {
        // The page button follows the first radio, which is the one selected below; the frequency
        // panel itself is set for each radio by the fill.
        const bool allowed = radios.first()->radioFrequencyChangeAllowed();
        ui->btOpenFreq->setEnabled(allowed);
        // Leaves the frequency page through its button, so on_pageButtonToggled switches the stack
        // and stores the new page.
        if (!allowed && ui->btOpenFreq->isChecked())
            ui->btOpenParams->setChecked(true);
        ui->lwRadios->setCurrentRow(0);
    }
    adjustSize();
}

// The radio is taken from the current item; the row argument serves only the two arrows at the
// end. A null radio resets the title and leaves the parameter controls as they were.
void radioFreq::on_radiolistCurrentRowChanged(int row)
{
    // Stays set until the last line of the method. A return added in between would leave it set,
    // and later operator input would be ignored.
    m_updating = true;
    QListWidgetItem* item = ui->lwRadios->currentItem();
    ui->btSet->setEnabled(item != nullptr);
    TerminalChannel* r = radio();
    if (!r) {
        setWindowTitle(tr("Параметры Радио"));
    } else {
        setWindowTitle(tr("Параметры Радио") + QStringLiteral(": ") + r->title(true, true));
        const bool bss = r->bssSwitch();
        static const QRegularExpression paramPanel(QStringLiteral("^pParam.*"));
        for (QWidget* w : ui->pControls->findChildren<QWidget*>(paramPanel)) {
            // With bssSwitch on, only the BSS panel remains. Otherwise the standby and reserve
            // panels are left out here, because the choice between them depends on the available
            // subchannels.
            if (bss)
                w->setVisible(w == ui->pParamBss);
            else if (w != ui->pParamStandby && w != ui->pParamReserve)
                w->setVisible(true);
        }
        // A sent frequency is wiped at the first fill after it was sent, not on the press itself.
        if (m_clearFrequencyPending) {
            ui->edFreq->clear();
            m_clearFrequencyPending = false;
        }
        ui->pFreq->setEnabled(r->radioFrequencyChangeAllowed());
        if (bss) {
            ui->btBssOff->setEnabled(false);
            if (ui->btBssOff->isChecked())
                ui->btBssRx->setChecked(true);
            ui->pParamBss->setEnabled(true);
            ui->pParamBss->show();
        } else {
            (r->isOnReserve() ? ui->btReservReserv : ui->btReservMain)->setChecked(true);
            // Indexed from 1 to match the button names btStandby1 to btStandby4, while the channel
            // counts from 0; entry 0 is unused.
            bool available[5] = {false};
            for (int n = 1; n <= 4; ++n)
                available[n] = r->isRadioChannelAvailable(uint(n - 1));
            // Up to two subchannels are labelled as main and reserve; once a third or fourth is
            // available, the buttons carry numbers instead.
            const bool many = available[3] || available[4];
            ui->btStandby1->setText(many ? QStringLiteral("1") : tr("ОСН"));
            ui->btStandby2->setText(many ? QStringLiteral("2") : tr("РЕЗ"));
            ui->btStandby3->setText(available[3] ? QStringLiteral("3") : QString());
            ui->btStandby4->setText(available[4] ? QStringLiteral("4") : QString());
            // The receive index is the fallback when there is no active index. Adding one turns it
            // into a button number, so index 1 checks btStandby2, while -1 stays and checks none.
            int active = r->activeSubchannelIndex();
            if (active == -1)
                active = r->activeSubchannelIndexRx();
            if (active >= 0)
                ++active;
            for (int n = 1; n <= 4; ++n) {
                auto* b = ui->pParamStandby->findChild<QPushButton*>(QStringLiteral("btStandby%1").arg(n));
                if (!b)
                    continue;
                const int status = int(r->subchannelCalledStatus(n - 1));
                b->setProperty("addressstatus", status);
                // A changed property does not restyle a widget by itself; unpolish and polish make
                // the style sheet rules apply again.
                b->style()->unpolish(b);
                b->style()->polish(b);
                b->update();
                b->setEnabled(status != 1 && available[n]);
                // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity
                // is lifted to allow a state with no button checked.
                b->setAutoExclusive(false);
                b->setChecked(n == active && status != 1);
                b->setAutoExclusive(true);
            }
            // Exactly one of the two panels shows: standby as soon as any subchannel beyond the
            // first is available, reserve otherwise.
            ui->pParamStandby->setVisible(available[2] || available[3] || available[4]);
            ui->pParamReserve->setVisible(!(available[2] || available[3] || available[4]));

            const int code = r->radioSquelch();
            const bool linear = r->isRadioSquelchLinear();
            // Two buttons and the slider share the same grid cells, and the previous radio may
            // have used the other kind, so all four widgets are taken out before the right ones go
            // back in.
            ui->laySQL->removeWidget(ui->btSQLOff);
            ui->laySQL->removeWidget(ui->btSQLOn);
            ui->laySQL->removeWidget(ui->lSQLValue);
            ui->laySQL->removeWidget(ui->pSQLLinear);
            if (linear) {
                ui->laySQL->addWidget(ui->lSQLValue, 1, 0);
                ui->laySQL->addWidget(ui->pSQLLinear, 1, 1, 1, -1);
                ui->laySQL->setColumnStretch(1, 1);
            } else {
                ui->laySQL->addWidget(ui->btSQLOff, 1, 0, 1, 2);
                ui->laySQL->addWidget(ui->btSQLOn, 1, 2, 1, 2);
                ui->laySQL->setColumnStretch(1, 0);
            }
            ui->btSQLOn->setVisible(!linear);
            ui->btSQLOff->setVisible(!linear);
            ui->lSQLValue->setVisible(linear);
            ui->pSQLLinear->setVisible(linear);
            ui->pParamSQL->setEnabled(code != 0);
            if (linear) {
                // Linear squelch codes are the percentage plus 3: code 43 shows as 40.
                ui->sliderSQLValue->setValue(code - 3);
                ui->lSQLValue->setText(code - 3 ? QStringLiteral("%1\n%").arg(code - 3) : tr("ВЫКЛ"));
            } else if (code == 0) {
                // Code 0 selects neither on nor off, which an exclusive pair would not allow.
                ui->btSQLOff->setAutoExclusive(false);
                ui->btSQLOff->setChecked(false);
                ui->btSQLOn->setChecked(false);
                ui->btSQLOff->setAutoExclusive(true);
            } else {
                ui->btSQLOff->setChecked(code == 1);
                ui->btSQLOn->setChecked(code == 2);
            }

            if (r->selfListening())
                ((r->lastRadioFlags.radioFlags2 & 0x02) ? ui->btSelflistenLocal : ui->btSelflistenRemote)->setChecked(true);
            else
                ui->btSelflistenOff->setChecked(true);
            // The slider counts in tenths: a volume of 2.5 sits at 25, and volumeDelayTimer
            // divides by 10 again.
            ui->sliderSelflistenVolume->setValue(int(10 * r->selflistenVolume));
            ui->lSelflistenVolume->setText(volumeText(r->selflistenVolume));
            ui->pSelflistenVolume->setEnabled(r->selfListening());
            ui->btSelcal->setChecked(r->selcalOn());
            ui->btBssOff->setEnabled(true);
            ui->pParamBss->setEnabled(!r->isBssOn());
            ui->pParamBss->setVisible(!r->isBssOn());
        }
        const int mode = r->bssMode();
        // In an exclusive group checking one button clears the others, so the one matching the
        // mode decides the result.
        ui->btBssOff->setChecked(mode == 0);
        ui->btBssRx->setChecked(mode == 1);
        ui->btBssRTx->setChecked(mode == 2);
    }
    ui->btHistoryUp->setEnabled(item && row > 0);
    ui->btHistoryDn->setEnabled(item && row < ui->lwRadios->count() - 1);
    adjustSize();
    stamp();
    m_updating = false;
}

void radioFreq::on_paramButtonToggled(bool checked)
{
    auto* b = qobject_cast<QPushButton*>(sender());
    // A click in an exclusive group toggles two buttons; only the newly checked one is handled, so
    // one command goes out. A non-exclusive button is handled in both directions.
    if (m_updating || !b || (b->autoExclusive() && !checked))
        return;
    TerminalChannel* r = radio();
    if (!r)
        return;
    if (pttForbids(r)) {
        if (m_manager)
            m_manager->playAcousticSignal(4, false);
        // The button has already changed its look; the refill puts it back to the radio's real
        // state.
        refillQueued();
        stamp();
        return;
    }
    QWidget* panel = b->parentWidget();
    if (panel == ui->pParamReserve) {
        const uchar value = ui->btReservMain->isChecked() ? 0 : 1;
        // The same rule as the panel's reserve switch and the main/reserve indicator.
        if (m_manager && r->reserveInsideRadio())
            m_manager->setRadioRs(r, value);
        else if (m_manager)
            m_manager->setRadioReserve(r, value, 0);
    } else if (panel == ui->pParamStandby) {
        // The last character of the object name is the number: btStandby3 gives 3 and so index 2.
        // Renaming these buttons breaks the lookup.
        const int n = b->objectName().right(1).toInt();
        const P1CID rx = r->rxChannelId(n - 1);
        const P1CID tx = r->txChannelId(n - 1);
        // Refused only when the receive and transmit channels both have status 1.
        if (int(r->calledStatus(rx)) == 1 && int(r->calledStatus(tx)) == 1) {
            if (m_manager)
                m_manager->playAcousticSignal(4, false);
        } else if (m_manager) {
            // Equal ids need one command, different ids one each, and an id of 0 is skipped.
            if (rx != 0)
                m_manager->setRadioStandby(r, rx);
            if (tx != rx && tx != 0)
                m_manager->setRadioStandby(r, tx);
        }
    } else if (panel == ui->pParamSQL) {
        if (m_manager)
            m_manager->setRadioSquelch(r, ui->btSQLOn->isChecked() ? 2 : 1);
    } else if (panel == ui->pParamSelflisten) {
        // Remote and off both send 0 here; they differ in the self-listening state set on the
        // channel next, which must come before the volume panel reads it.
        if (m_manager)
            m_manager->setRadioSelf(r, b == ui->btSelflistenLocal ? 1 : 0);
        r->setSelfListening(b != ui->btSelflistenOff);
        ui->pSelflistenVolume->setEnabled(r->selfListening());
        emit selflistenVolumeChanged(r);
    } else if (panel == ui->pParamSelcal) {
        emit selcalSwitched(r);
    } else if (panel == ui->pParamBss) {
        // Written straight to the channel, without a manager call from here.
        r->setBssMode(b == ui->btBssOff ? 0 : b == ui->btBssRx ? 1 : 2);
    }
    stamp();
}

void radioFreq::on_buttonNumberClicked()
{
    auto* b = qobject_cast<QPushButton*>(sender());
    if (!b)
        return;
    QString text = ui->edFreq->text();
    if (b == ui->btDel) {
        text.chop(1);
    } else if (b == ui->btPoint) {
        // A point on an empty field is ignored. Pressed again, it cuts the decimals: "118.25"
        // becomes "118.".
        if (!text.isEmpty()) {
            const int point = text.indexOf(QLatin1Char('.'));
            if (point >= 0)
                text.truncate(point);
            text += QLatin1Char('.');
        }
    } else {
        const int point = text.indexOf(QLatin1Char('.'));
        // Allows five digits before the point and three after it: "118.25" has size 6 and point 3,
        // so one more digit fits, but "118.255" is full.
        if ((point < 0 && text.size() <= 4) || (point >= 0 && text.size() - point <= 3))
            text += b->text();
    }
    ui->edFreq->setText(text);
    stamp();
}

void radioFreq::on_btSet_clicked()
{
    TerminalChannel* r = radio();
    if (r) {
        float frequency = 0;
        // An empty or malformed field would retune a live radio to 0.
        if (pttForbids(r) || !validFrequency(ui->edFreq->text(), frequency)) {
            if (m_manager)
                m_manager->playAcousticSignal(4, false);
        } else {
            const P1RadioChanID chanID = r->activeSubchannelId(true);
            // Without a manager the signal still goes out, with session 0.
            const P1SessionID ssn = m_manager ? m_manager->channelSessionId(r, false, false) : 0;
            emit setFrequency(ssn, chanID, frequency);
            m_clearFrequencyPending = true;
        }
    }
    stamp();
}

void radioFreq::sqlDelayTimer()
{
    TerminalChannel* r = radio();
    if (!r)
        return;
    const int code = r->radioSquelch();
    const int v = ui->sliderSQLValue->value();
    if (v > 0) {
        // Nothing is sent when the radio already has this value, as after a drag that ends where
        // it began: slider 40 against code 43.
        if (code == v + 3)
            return;
        ui->lSQLValue->setText(QStringLiteral("%1\n%").arg(v));
        if (m_manager)
            m_manager->setRadioSquelch(r, uchar(v + 3));
    } else {
        // Zero on the slider is sent as code 1, the same off code the two-button squelch uses.
        if (code == 1)
            return;
        ui->lSQLValue->setText(tr("ВЫКЛ"));
        if (m_manager)
            m_manager->setRadioSquelch(r, 1);
    }
}

void radioFreq::volumeDelayTimer()
{
    TerminalChannel* r = radio();
    if (!r)
        return;
    const float value = ui->sliderSelflistenVolume->value() / 10.0f;
    if (sameVolume(r->selflistenVolume, value))
        return;
    r->selflistenVolume = value;
    emit selflistenVolumeChanged(r);
    // The volume label is written only by the fill, so the refill is what shows the new value.
    refillQueued();
}

void radioFreq::on_pageButtonToggled(bool checked)
{
    // Switching pages toggles two buttons; the one being unchecked only refreshes the action time.
    if (checked) {
        if (sender() == ui->btOpenParams)
            ui->stackPages->setCurrentWidget(ui->pageParams);
        else if (sender() == ui->btOpenFreq)
            ui->stackPages->setCurrentWidget(ui->pageFrequency);
        savePage();
    }
    stamp();
}

void radioFreq::savePage()
{
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue(QStringLiteral("radioFreq/Page"), ui->stackPages->currentIndex());
    // Writes the file at once, so the chosen page does not depend on a later flush.
    settings.sync();
}

void radioFreq::on_listUpDownButtonClicked()
{
    // No range check here: the fill disables each arrow at its end of the list.
    const int row = ui->lwRadios->currentRow();
    if (sender() == ui->btHistoryUp)
        ui->lwRadios->setCurrentRow(row - 1);
    else if (sender() == ui->btHistoryDn)
        ui->lwRadios->setCurrentRow(row + 1);
    stamp();
}

void radioFreq::on_buttonPlusMinusClicked() {}

void radioFreq::P1SessionInfo(uint cmdID, P1InfoChannel rec)
{
    if (!m_manager)
        return;
    TerminalChannel* r = m_manager->channelBySession(cmdID, rec.session);
    if (!r)
        return;
    if (rec.kind != INFO_RADIO_FLAGS && rec.kind != INFO_RADIO_INFO && rec.kind != 7 && rec.kind != 10)
        return;
    QListWidgetItem* item = itemForChannel(r);
    if (item && item->isSelected()) {
        ui->lwRadios->viewport()->update();
        // Being queued, the refill reads the channel after the handlers now running have returned.
        refillQueued();
    }
}

void radioFreq::refreshChannel(TerminalChannel* channel)
{
    if (!isVisible())
        return;
    QListWidgetItem* item = itemForChannel(channel);
    if (item && item->isSelected()) {
        ui->lwRadios->viewport()->update();
        refillQueued();
    }
}

void radioFreq::P1Error(uint, uint, QString) {}

void radioFreq::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    stamp();
}

void radioFreq::hideEvent(QHideEvent* event)
{
    // A volume change still waiting for its 100 ms is dropped.
    m_volumeTimer->stop();
    // Releases the bare channel pointers while hidden; radio() then returns null, so a late
    // squelch timer does nothing.
    ui->lwRadios->clear();
    QDialog::hideEvent(event);
}

void radioFreq::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}

void radioFreq::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}
