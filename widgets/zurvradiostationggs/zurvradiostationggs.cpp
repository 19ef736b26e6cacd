/*
 * Builds the station panel as a two-row grid of sub-buttons and turns their clicks into the
 * station's own signals. updateButtons derives from the layout modes which sub-buttons show, and
 * ends in updateEnabledState, which decides whether the panel can be used. The setters push state
 * down to the sub-buttons, while the int_ slots pass user actions up and leave the state to the
 * GUI. The plug-in class at the end offers the widget to form tools.
 */
#include "zurvradiostationggs.h"

#include "zurvstationplugin.h"

#include "vexadevicehelpers.h"
#include "zurveditorsupport.h"
#include "zurvstationhelpers.h"
#include "zurvsubbuttonpainting.h"
#include "zurvradioggsbuttonbase.h"
#include "zurvradioggsbuttonbss.h"
#include "zurvradioggsbuttonmain.h"
#include "zurvradioggsbuttonpower.h"
#include "zurvradioggsbuttonrx.h"
#include "zurvradioggsbuttonselcal.h"
#include "zurvradioggsbuttontx.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Switching a layout mode on clears the modes named here.
const ZURVRadioStationCore::ModeExclusions ggsModeExclusions = {
    {ZURVRadioStationCore::ListenOnlyMode,
     ZURVRadioStationCore::PowerSwitchMode | ZURVRadioStationCore::BssSwitchMode | ZURVRadioStationCore::SelcalMode},
    {ZURVRadioStationCore::PowerSwitchMode,
     ZURVRadioStationCore::ListenOnlyMode | ZURVRadioStationCore::BssSwitchMode | ZURVRadioStationCore::SelcalMode},
    {ZURVRadioStationCore::BssSwitchMode, ZURVRadioStationCore::ListenOnlyMode | ZURVRadioStationCore::PowerSwitchMode
                                              | ZURVRadioStationCore::SelcalMode
                                              | ZURVRadioStationCore::ReserveSwitchMode},
    {ZURVRadioStationCore::SelcalMode,
     ZURVRadioStationCore::BssSwitchMode | ZURVRadioStationCore::ListenOnlyMode | ZURVRadioStationCore::PowerSwitchMode},
    {ZURVRadioStationCore::ReserveSwitchMode, ZURVRadioStationCore::BssSwitchMode},
};

} // namespace

// Columns 0 to 5 hold best-signal, power, main, SELCAL, the reserve pair, and receive above
// transmit. The first four span both rows.
ZURVRadioStationGgs::ZURVRadioStationGgs(QWidget *parent)
    : QWidget(parent), ZURVRadioStationCore(this, ggsModeExclusions), m_layout(new QGridLayout)
{
    m_layout->setSpacing(1);
    m_layout->setContentsMargins(2, 2, 2, 2);
    setLayout(m_layout);

    m_bssButton = new ZURVRadioGgsButtonBss(this);
    m_bssButton->setText(tr("BSS"));
    m_bssButton->isBss = true;
    m_layout->addWidget(m_bssButton, 0, 0, 2, 1);
    // Stays hidden until updateButtons finds the best-signal mode on.
    m_bssButton->hide();

    m_powerButton = new ZURVRadioGgsButtonPower(this);
    m_powerButton->setText(tr("ПИТАНИЕ"));
    m_layout->addWidget(m_powerButton, 0, 1, 2, 1);
    m_powerButton->hide();

    m_mainButton = new ZURVRadioGgsButtonMain(this);
    m_mainButton->setText(tr("000.0 ТНГ"));
    m_layout->addWidget(m_mainButton, 0, 2, 2, 1);

    m_selcalButton = new ZURVRadioGgsButtonSelcal(this);
    m_selcalButton->setText(tr("S\nE\nL\nC\nA\nL"));
    m_layout->addWidget(m_selcalButton, 0, 3, 2, 1);

    m_reserveMainButton = new ZURVRadioGgsButtonBase(this);
    m_reserveMainButton->setText(tr("ОСН"));
    m_reserveResButton = new ZURVRadioGgsButtonBase(this);
    m_reserveResButton->setText(tr("РЕЗ"));
    int row = 0;
    for (ZURVRadioGgsButtonBase *reserve : {m_reserveMainButton, m_reserveResButton}) {
        // updateButtons finds the pair again by this property when it sets their common width.
        reserve->setProperty("radioChanSwitch", true);
        m_layout->addWidget(reserve, row++, 4, 1, 1);
        connect(reserve, &QAbstractButton::clicked, this, &ZURVRadioStationGgs::int_reserveClicked);
        connect(reserve, &QAbstractButton::pressed, this, &ZURVRadioStationGgs::int_reservePressed);
    }

    m_rxButton = new ZURVRadioGgsButtonRx(this);
    m_rxButton->setText(tr("ПРМ "));
    m_rxButton->isRx = true;
    m_layout->addWidget(m_rxButton, 0, 5, 1, 1);

    m_txButton = new ZURVRadioGgsButtonTx(this);
    m_txButton->setText(tr("ПРД "));
    m_txButton->isTx = true;
    m_layout->addWidget(m_txButton, 1, 5, 1, 1);
    connect(m_txButton, &QAbstractButton::clicked, this, &ZURVRadioStationGgs::int_clickedRadioTx);

    // The reserve pair is not in this list; its signals are connected in the loop above.
    attachSubButtons({m_mainButton, m_rxButton, m_txButton, m_bssButton, m_powerButton, m_selcalButton});
}

ZURVRadioStationGgs::~ZURVRadioStationGgs()
{
    if (designerMode())
        emit deleted();
}

void ZURVRadioStationGgs::setCaller(const QString &caller)
{
    m_caller = caller;
    updateEnabledState();
}

void ZURVRadioStationGgs::setCalled(const QString &called)
{
    m_called = called;
    updateEnabledState();
}

// Goes through updateButtons, which ends in the enabled test, so a new channel also decides
// whether the panel is usable.
void ZURVRadioStationGgs::setChannelID(uint id)
{
    m_channelID = id;
    updateButtons();
}

void ZURVRadioStationGgs::setLIStatus(ushort status)
{
    if (status != m_liStatus)
        m_liStatus = status;
}

// Designer, best-signal and power modes keep the panel enabled without an address. Otherwise
// channel 7 with an empty called address is disabled, and setCalled with a non-empty address
// enables it.
void ZURVRadioStationGgs::updateEnabledState()
{
    // Without channel and called address the intercom call cannot be placed.
    setEnabled(designerMode() || bssSwitch() || powerSwitch() || (m_channelID != 0 && !m_called.isEmpty()));
}

void ZURVRadioStationGgs::setLogicState(ZURV::ButtonLogicState state)
{
    if (state == m_logicState)
        return;
    m_logicState = state;
    // The GUI sets the receive and transmit states itself; idle resets the rest.
    if (state == ZURV::LogicNone) {
        m_mainButton->setLogicState(ZURV::LogicNone);
        m_reserveMainButton->setLogicState(ZURV::LogicNone);
        m_reserveResButton->setLogicState(ZURV::LogicNone);
    }
    refreshStyle();
}

// Flips alertOn every 300 ms, so a full on-off cycle takes 600 ms. The timer is made at the first
// alert and reused for later ones.
void ZURVRadioStationGgs::setAlerting(bool on)
{
    if (on == m_alerting)
        return;
    m_alerting = on;
    m_mainButton->setProperty("alerting", on);
    if (on) {
        if (!m_ringTimer) {
            m_ringTimer = new QTimer(this);
            m_ringTimer->setInterval(300);
            connect(m_ringTimer, &QTimer::timeout, this, [this] {
                m_mainButton->setProperty("alertOn", !m_mainButton->property("alertOn").toBool());
                // A changed dynamic property does not restyle a widget by itself.
                m_mainButton->refreshStyle();
            });
        }
        // The first phase shows at once.
        m_mainButton->setProperty("alertOn", true);
        m_ringTimer->start();
    } else {
        if (m_ringTimer)
            m_ringTimer->stop();
        // The timer can stop in either phase, so the lit one is cleared here.
        m_mainButton->setProperty("alertOn", false);
    }
    m_mainButton->refreshStyle();
    emit alertingChanged(on, false);
}

void ZURVRadioStationGgs::setCalledStatus(int status)
{
    if (status == m_calledStatus)
        return;
    // Stored before the loop; the sub-buttons get their own copy in addressStatus, where 1 makes
    // best-signal and power ignore a press.
    m_calledStatus = status;
    setProperty("addressstatus", status);
    refreshStyle();
    for (ZURVSubButtonBase *button : allSubButtons()) {
        button->addressStatus = status;
        // An unavailable radio has no voice to show.
        if (status == 1)
            button->setMediaOn(false, false);
        button->refreshStyle();
    }
}

// A null target is ignored. The values go through the target's setters, so its visible sub-buttons
// and enabled state follow. The size is copied, the position is not.
void ZURVRadioStationGgs::cloneTo(ZURVRadioStationGgs *target) const
{
    if (!target)
        return;
    copyConfigurationTo(target);
    target->setChannelID(m_channelID);
    target->setCaller(m_caller);
    target->setCalled(m_called);
    target->resize(size());
    target->refreshStyle();
}

void ZURVRadioStationGgs::ShowContextMenu(QPoint pos)
{
    // QT_TRANSLATE_NOOP only marks the text for translation; the source string itself is handed
    // on.
    m_editor->showContextMenu(pos, "ZURVRadioStationGgs",
                              QT_TRANSLATE_NOOP("ZURVRadioStationGgs", "&Удалить кнопку радиостанции"));
}

void ZURVRadioStationGgs::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange)
        return;
    // The transmit sub-button is created last, so a non-null pointer here means that the others
    // exist too.
    if (!m_txButton)
        return; // still under construction
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget *widget = m_layout->itemAt(i)->widget();
        if (!widget)
            continue;
        // The vertical SELCAL word needs a smaller font; a tiny station font still leaves it 1.
        widget->setFont(widget == m_selcalButton ? ZURV::smallerFont(font(), 4, 4) : font());
    }
    // The reserve width comes from font metrics and must be worked out again for the new font.
    updateButtons();
}

// Group 0 is a valid group; only a negative number means none.
void ZURVRadioStationGgs::int_bssSwitched(bool bssOn)
{
    // A station without a best-signal group has nothing to switch.
    if (radioGroupID() >= 0)
        emit radioBssSwitched(bssOn);
}

void ZURVRadioStationGgs::int_bssSwitchedPriority(bool bssPrioOn)
{
    if (radioGroupID() >= 0)
        emit radioBssSwitchedPriority(bssPrioOn);
}

// One slot serves both reserve sub-buttons and tells them apart by sender(), so it must be reached
// through a signal. A direct call would report the main channel.
void ZURVRadioStationGgs::int_reserveClicked()
{
    emit radioReserveClicked(qobject_cast<QPushButton *>(sender()) == m_reserveResButton);
}

void ZURVRadioStationGgs::int_reservePressed()
{
    emit radioReservePressed(qobject_cast<QPushButton *>(sender()) == m_reserveResButton);
}

// A pressable main sub-button reports the press whatever its kind. Otherwise the kind decides:
// NoFixationKind reports a press, FixationKind reports a click already at this moment.
void ZURVRadioStationGgs::int_pressedRadioMain()
{
    if (m_mainButton->pressable) {
        emit pressedRadioMain();
        return;
    }
    switch (buttonKind()) {
    case NoFixationKind:
        emit pressedRadioMain();
        break;
    case FixationKind:
        int_clickedRadioMain();
        break;
    }
}

void ZURVRadioStationGgs::int_proxy_geometrychanged()
{
    if (designerMode())
        emit geometryChanged();
}

bool ZURVRadioStationGgs::selcalIsOn() const
{
    return m_selcalButton->selcalOn();
}

void ZURVRadioStationGgs::updateButtons()
{
    // Power and best-signal modes replace the radio's own sub-buttons. With neither on, a
    // listen-only station shows receive but not main or transmit.
    const bool free = !powerSwitch() && !bssSwitch();
    m_bssButton->setVisible(bssSwitch());
    m_powerButton->setVisible(powerSwitch());
    m_mainButton->setVisible(free && !listenOnly());
    m_selcalButton->setVisible(selcal());
    m_reserveMainButton->setVisible(reserveSwitch());
    m_reserveResButton->setVisible(reserveSwitch());
    m_rxButton->setVisible(free);
    m_txButton->setVisible(free && !listenOnly());
    // Other modes may have cleared listen-only; the receive sub-button follows the station.
    if (m_rxButton->listenOnly != listenOnly()) {
        m_rxButton->listenOnly = listenOnly();
        m_rxButton->update();
    }

    // A positive width fixes the main sub-button, and the layout then keeps the panel from
    // shrinking below its minimum size. Zero or less returns both to normal.
    if (radioPttWidth() > 0) {
        ZURV::setFixedSubButtonWidth(m_mainButton, radioPttWidth());
        m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    } else {
        ZURV::clearFixedSubButtonWidth(m_mainButton);
        m_layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    }

    if (reserveSwitch()) {
        // Both reserve sub-buttons take the width of the main-channel text.
        const QRect text = QFontMetrics(m_reserveMainButton->font()).boundingRect(tr("ОСН"));
        // QRect::right() is left() + width() - 1, so this is the text width plus 12: a text 24
        // pixels wide gives 36.
        const int width = text.right() - text.left() + 13;
        for (ZURVSubButtonBase *button : allSubButtons()) {
            if (!button->property("radioChanSwitch").toBool())
                continue;
            ZURV::setFixedSubButtonWidth(button, width);
        }
    }
    // Comes last because the modes count in the enabled test as well.
    updateEnabledState();
}

// ---- designer and form-loader plug-in ----------------------------------------------------

class ZURVRadioStationGgsPlugin : public ZURVStationPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "local.norg.ZURVRadioStationGgsPlugin" FILE "zurvradiostationggs.json")

public:
    // The base gets the class name, the header and a factory that builds the station under the
    // given owner. Since this Q_OBJECT class is declared in a .cpp, the .moc include below is
    // needed.
    explicit ZURVRadioStationGgsPlugin(QObject *parent = nullptr)
        : ZURVStationPlugin(parent, QStringLiteral("ZURVRadioStationGgs"), QStringLiteral("zurvradiostationggs.h"),
                            [](QWidget *owner) -> QWidget * { return new ZURVRadioStationGgs(owner); })
    {
    }
};

#include "zurvradiostationggs.moc"
