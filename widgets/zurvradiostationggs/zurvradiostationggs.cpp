#include "zurvradiostationggs.h"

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

// Largest widget size: as a fixed width it leaves the main sub-button free (Qt takes it as no
// minimum and no maximum), so it takes the width the grid leaves.
constexpr int largestWidgetSize = 16777215;

QString fixedWidthStyleSheet(int width)
{
    return QStringLiteral("min-width:%1px;max-width:%1px;").arg(width);
}

// A new style sheet polishes the widget again; an unchanged one need not.
void setStyleSheetIfChanged(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace

ZURVRadioStationGgs::ZURVRadioStationGgs(QWidget *parent)
    : QWidget(parent), m_layout(new QGridLayout), m_editor(new ZURVEditorSupport(this))
{
    m_editor->takeContainerEvents();
    setMinimumSize(80, 50);
    setProperty("selectedInDesigner", false);
    setProperty("radioBssActive", false);
    setFocusPolicy(Qt::NoFocus);
    m_layout->setSpacing(1);
    m_layout->setContentsMargins(2, 2, 2, 2);
    setLayout(m_layout);

    connect(m_editor, &ZURVEditorSupport::selected, this, &ZURVRadioStationGgs::selected);
    connect(m_editor, &ZURVEditorSupport::geometryChanged, this, &ZURVRadioStationGgs::int_proxy_geometrychanged);
    connect(m_editor, &ZURVEditorSupport::editorCopyRequested, this, &ZURVRadioStationGgs::editorCopyRequested);
    connect(m_editor, &ZURVEditorSupport::editorCutRequested, this, &ZURVRadioStationGgs::editorCutRequested);

    m_bssButton = new ZURVRadioGgsButtonBss(this);
    m_bssButton->setText(tr("BSS"));
    m_bssButton->isBss = true;
    m_layout->addWidget(m_bssButton, 0, 0, 2, 1);
    connect(m_bssButton, &ZURVRadioGgsButtonBss::bssSwitched, this, &ZURVRadioStationGgs::int_bssSwitched);
    connect(m_bssButton, &ZURVRadioGgsButtonBss::bssSwitchedPriority, this,
            &ZURVRadioStationGgs::int_bssSwitchedPriority);
    m_bssButton->hide();

    m_powerButton = new ZURVRadioGgsButtonPower(this);
    m_powerButton->setText(tr("ПИТАНИЕ"));
    m_layout->addWidget(m_powerButton, 0, 1, 2, 1);
    connect(m_powerButton, &ZURVRadioGgsButtonPower::powerSwitched, this, &ZURVRadioStationGgs::int_powerSwitched);
    m_powerButton->hide();

    m_mainButton = new ZURVRadioGgsButtonMain(this);
    m_mainButton->setText(tr("000.0 ТНГ"));
    m_layout->addWidget(m_mainButton, 0, 2, 2, 1);
    connect(m_mainButton, &QAbstractButton::clicked, this, &ZURVRadioStationGgs::int_clickedRadioMain);
    connect(m_mainButton, &QAbstractButton::pressed, this, &ZURVRadioStationGgs::int_pressedRadioMain);
    connect(m_mainButton, &QAbstractButton::released, this, &ZURVRadioStationGgs::int_releasedRadioMain);
    connect(m_mainButton, &ZURVRadioGgsButtonMain::pttStuck, this, &ZURVRadioStationGgs::int_pttStuck);
    connect(m_mainButton, &ZURVRadioGgsButtonMain::pttStuckRelease, this, &ZURVRadioStationGgs::int_pttStuckRelease);

    m_selcalButton = new ZURVRadioGgsButtonSelcal(this);
    m_selcalButton->setText(tr("S\nE\nL\nC\nA\nL"));
    m_layout->addWidget(m_selcalButton, 0, 3, 2, 1);
    connect(m_selcalButton, &ZURVRadioGgsButtonSelcal::selcalClicked, this, &ZURVRadioStationGgs::int_selcalClicked);
    connect(m_selcalButton, &QAbstractButton::pressed, this, &ZURVRadioStationGgs::int_selcalPressed);

    m_reserveMainButton = new ZURVRadioGgsButtonBase(this);
    m_reserveMainButton->setText(tr("ОСН"));
    m_reserveResButton = new ZURVRadioGgsButtonBase(this);
    m_reserveResButton->setText(tr("РЕЗ"));
    int row = 0;
    for (ZURVRadioGgsButtonBase *reserve : {m_reserveMainButton, m_reserveResButton}) {
        reserve->setProperty("radioChanSwitch", true);
        m_layout->addWidget(reserve, row++, 4, 1, 1);
        connect(reserve, &QAbstractButton::clicked, this, &ZURVRadioStationGgs::int_reserveClicked);
        connect(reserve, &QAbstractButton::pressed, this, &ZURVRadioStationGgs::int_reservePressed);
    }

    m_rxButton = new ZURVRadioGgsButtonRx(this);
    m_rxButton->setText(tr("ПРМ "));
    m_rxButton->isRx = true;
    m_layout->addWidget(m_rxButton, 0, 5, 1, 1);
    connect(m_rxButton, &QAbstractButton::clicked, this, &ZURVRadioStationGgs::int_clickedRadioRx);

    m_txButton = new ZURVRadioGgsButtonTx(this);
    m_txButton->setText(tr("ПРД "));
    m_txButton->isTx = true;
    m_layout->addWidget(m_txButton, 1, 5, 1, 1);
    connect(m_txButton, &QAbstractButton::clicked, this, &ZURVRadioStationGgs::int_clickedRadioTx);

    for (ZURVRadioGgsButtonBase *button : {static_cast<ZURVRadioGgsButtonBase *>(m_rxButton),
                                           static_cast<ZURVRadioGgsButtonBase *>(m_txButton)}) {
        connect(button, &ZURVRadioGgsButtonBase::alertingChanged, this, &ZURVRadioStationGgs::alertingChanged);
        connect(button, &ZURVRadioGgsButtonBase::flashingChanged, this, &ZURVRadioStationGgs::flashingChanged);
    }

    m_mainButton->setProperty("radioPttAllowed", false);
    updateTitle();
    updateButtons();
    // Once more from the event loop, with the final font and form properties.
    QTimer::singleShot(1, this, &ZURVRadioStationGgs::updateButtons);
}

ZURVRadioStationGgs::~ZURVRadioStationGgs()
{
    if (designerMode())
        emit deleted();
}

QSize ZURVRadioStationGgs::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    if (sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
        hint.setWidth(width());
    if (sizePolicy().verticalPolicy() == QSizePolicy::Fixed)
        hint.setHeight(height());
    return hint;
}

void ZURVRadioStationGgs::setChannelID(uint id)
{
    m_channelID = id;
    updateButtons();
}

void ZURVRadioStationGgs::setVexaListener(int id)
{
    m_vexaListener = id;
    m_rxButton->setVexa(id);
    m_bssButton->setVexaExtraListener(id);
}

void ZURVRadioStationGgs::setVexaTalker(int id)
{
    m_vexaTalker = id;
    m_txButton->setVexa(id);
    m_bssButton->setVexaExtraTalker(id);
}

void ZURVRadioStationGgs::setVexaPtt(int id)
{
    m_vexaPtt = id;
    const int device = id != -1 ? id : ZURV::pttDeviceIdFromList(m_vexaPttList);
    m_mainButton->setVexa(device);
    m_bssButton->setVexa(device);
}

void ZURVRadioStationGgs::setVexaPttList(const QStringList &list)
{
    m_vexaPttList = list;
    const int device = ZURV::pttDeviceIdFromList(list);
    m_mainButton->setVexa(device);
    m_bssButton->setVexa(device);
}

void ZURVRadioStationGgs::setVexaPlayVolume(double volume)
{
    m_vexaPlayVolume = qBound(-20.0, volume, 20.0);
}

void ZURVRadioStationGgs::setVexaTalkVolume(double volume)
{
    m_vexaTalkVolume = qBound(-20.0, volume, 20.0);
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

void ZURVRadioStationGgs::setPttPriority(int priority)
{
    m_pttPriority = (priority >= -1 && priority <= 15) ? priority : -1;
}

void ZURVRadioStationGgs::setRxPriority(int priority)
{
    m_rxPriority = priority == 1 ? 1 : 0;
    m_rxButton->setPriority(m_rxPriority);
}

void ZURVRadioStationGgs::setVexaPttButtonList(const QString &text)
{
    m_vexaPttButtons.setText(text);
}

void ZURVRadioStationGgs::setVexaPttButtonList(const uint &channel, const QVector<uchar> &buttons)
{
    m_vexaPttButtons.setButtons(channel, buttons);
}

QVector<uchar> ZURVRadioStationGgs::vexaPttButtonList(const uint &channel) const
{
    return m_vexaPttButtons.buttons(channel);
}

void ZURVRadioStationGgs::setRadioGroupID(int id)
{
    m_radioGroupID = id;
    updateTitle();
    m_rxButton->setRadioGroupID(id);
}

void ZURVRadioStationGgs::setRadioPttWidth(int width)
{
    m_radioPttWidth = width;
    updateButtons();
}

void ZURVRadioStationGgs::setListenOnly(bool on)
{
    m_listenOnly = on;
    if (on) {
        m_powerSwitch = false;
        m_bssSwitch = false;
        m_selcal = false;
    }
    updateButtons();
}

void ZURVRadioStationGgs::setPowerSwitch(bool on)
{
    m_powerSwitch = on;
    if (on) {
        m_listenOnly = false;
        m_bssSwitch = false;
        m_selcal = false;
    }
    updateButtons();
}

void ZURVRadioStationGgs::setBSSSwitch(bool on)
{
    m_bssSwitch = on;
    if (on) {
        m_listenOnly = false;
        m_powerSwitch = false;
        m_selcal = false;
        m_reserveSwitch = false;
    }
    updateButtons();
}

void ZURVRadioStationGgs::setSelcal(bool on)
{
    m_selcal = on;
    if (on) {
        m_bssSwitch = false;
        m_listenOnly = false;
        m_powerSwitch = false;
    }
    updateButtons();
}

void ZURVRadioStationGgs::setReserveSwitch(bool on)
{
    m_reserveSwitch = on;
    if (on)
        m_bssSwitch = false;
    updateButtons();
}

bool ZURVRadioStationGgs::designerMode() const
{
    return m_editor->designerMode();
}

void ZURVRadioStationGgs::setDesignerMode(bool on)
{
    if (!m_editor->setDesignerMode(on))
        return;
    // In the editor the whole station takes the clicks.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    for (ZURVRadioGgsButtonBase *button : subButtons())
        button->setDesignerMode(on);
    updateEnabledState();
    update();
}

void ZURVRadioStationGgs::setRadioFrequency(float frequency)
{
    m_radioFrequency = frequency;
    updateTitle();
    emit frequencyChanged(m_radioFrequency);
}

void ZURVRadioStationGgs::setRadioTitle(const QString &title)
{
    m_radioTitle = title;
    updateTitle();
}

QString ZURVRadioStationGgs::radioFrequencyStr(bool trimmed) const
{
    return ZURV::radioFrequencyText(m_radioFrequency, trimmed);
}

void ZURVRadioStationGgs::updateTitle()
{
    const QString frequency = radioFrequencyStr(false);
    if (m_listenOnly) {
        m_rxButton->setText(tr("%1%2\nПРМ").arg(m_radioTitle, frequency));
    } else if (m_powerSwitch) {
        m_powerButton->setText(tr("%1%2\n%3").arg(m_radioTitle, frequency, tr("ПИТАНИЕ")));
    } else if (m_bssSwitch) {
        m_bssButton->setText(tr("%1\nBSS:%2").arg(m_radioTitle, QString::number(m_radioGroupID)));
    } else {
        m_rxButton->setText(tr("ПРМ %1").arg(QString()));
        m_mainButton->setText(QStringLiteral("%1%2").arg(m_radioTitle, frequency));
    }
}

void ZURVRadioStationGgs::setPttAllowed(bool on)
{
    if (on == m_pttAllowed)
        return;
    m_pttAllowed = on;
    m_mainButton->setProperty("radioPttAllowed", on);
    m_mainButton->refreshStyle();
}

void ZURVRadioStationGgs::setLIStatus(ushort status)
{
    if (status != m_liStatus)
        m_liStatus = status;
}

void ZURVRadioStationGgs::toggleRetranslateMode(bool flag)
{
    const quint8 previous = m_retranslateMode;
    m_retranslateMode = previous != 0 ? 0 : (flag ? 3 : 1);
    ZURV::setSubButtonFlag<ZURVRadioGgsButtonBase>({m_rxButton, m_txButton}, &ZURVRadioGgsButtonBase::retranslateMode,
                                                   m_retranslateMode);
    emit retranslateChanged(m_retranslateMode, previous);
}

void ZURVRadioStationGgs::cancelRetranslateMode()
{
    if (m_retranslateMode != 0)
        toggleRetranslateMode(false);
}

void ZURVRadioStationGgs::toggleRadioToTel()
{
    m_radioToTel = !m_radioToTel;
    m_rxButton->radioToTel = m_radioToTel;
    m_rxButton->update();
    emit radioToTelChanged(m_radioToTel);
}

void ZURVRadioStationGgs::cancelRadioToTelMode()
{
    if (m_radioToTel)
        toggleRadioToTel();
}

void ZURVRadioStationGgs::setMuxedVexaChannels(const QMap<uint, QString> &rx, const QMap<uint, QString> &tx)
{
    m_rxButton->setMuxedVexaChannels(rx);
    m_txButton->setMuxedVexaChannels(tx);
}

void ZURVRadioStationGgs::setVexaChannelsInfo(const QMap<int, QString> &info)
{
    m_rxButton->setVexaChannelsInfo(info);
    m_txButton->setVexaChannelsInfo(info);
    m_mainButton->setVexaChannelsInfo(info);
    m_bssButton->setVexaChannelsInfo(info);
}

void ZURVRadioStationGgs::setRadioVoiceDetectFlashTimeout(int ms)
{
    m_rxButton->setVoiceDetectFlashTimeout(ms);
    m_txButton->setVoiceDetectFlashTimeout(ms);
}

void ZURVRadioStationGgs::setRadioPttStuckTime(int ms)
{
    m_mainButton->setRadioPttStuckTime(ms);
}

void ZURVRadioStationGgs::setRadioPttStuckReleaseTime(int ms)
{
    m_mainButton->setRadioPttStuckReleaseTime(ms);
}

quint8 ZURVRadioStationGgs::changeGeometryMode() const
{
    return m_editor->changeGeometryMode();
}

void ZURVRadioStationGgs::setInChangeGeometryMode(bool on)
{
    m_editor->setInChangeGeometryMode(on);
}

void ZURVRadioStationGgs::updateSelcalState()
{
    if (m_rxButton->logicState() == ZURV::LogicM && m_txButton->logicState() == ZURV::LogicM) {
        m_selcalButton->pressable = true;
        return;
    }
    m_selcalButton->pressable = false;
    // SELCAL needs both directions: ask the GUI to switch it off.
    if (m_selcalButton->selcalOn())
        int_selcalClicked();
}

void ZURVRadioStationGgs::updateEnabledState()
{
    // Without channel and called address the intercom call cannot be placed.
    setEnabled(designerMode() || m_bssSwitch || m_powerSwitch || (m_channelID != 0 && !m_called.isEmpty()));
}

void ZURVRadioStationGgs::refreshStyle()
{
    ZURV::refreshStyle(this);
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

void ZURVRadioStationGgs::setCalledStatus(int status)
{
    if (status == m_calledStatus)
        return;
    m_calledStatus = status;
    setProperty("addressstatus", status);
    refreshStyle();
    for (ZURVRadioGgsButtonBase *button : subButtons()) {
        button->addressStatus = status;
        // An unavailable radio has no voice to show.
        if (status == 1)
            button->setMediaOn(false, false);
        button->refreshStyle();
    }
}

void ZURVRadioStationGgs::setInvalid(bool on)
{
    if (on == m_invalid)
        return;
    m_invalid = on;
    ZURV::setSubButtonFlag(subButtons(), &ZURVRadioGgsButtonBase::invalid, on);
}

void ZURVRadioStationGgs::setInvalidHw(bool on)
{
    if (on == m_invalidHw)
        return;
    m_invalidHw = on;
    ZURV::setSubButtonFlag(subButtons(), &ZURVRadioGgsButtonBase::invalidHw, on);
}

void ZURVRadioStationGgs::cloneTo(ZURVRadioStationGgs *target) const
{
    if (!target)
        return;
    target->setFont(font());
    target->setButtonKind(m_buttonKind);
    target->setListenOnly(m_listenOnly);
    target->setPowerSwitch(m_powerSwitch);
    target->setBSSSwitch(m_bssSwitch);
    target->setSelcal(m_selcal);
    target->m_rteModeNormal = m_rteModeNormal;
    target->m_rteModeSelcal = m_rteModeSelcal;
    target->setReserveSwitch(m_reserveSwitch);
    target->setChannelID(m_channelID);
    target->setCaller(m_caller);
    target->setCalled(m_called);
    target->setRadioTitle(m_radioTitle);
    target->setRadioFrequency(m_radioFrequency);
    target->m_radioFrequencyInit = m_radioFrequencyInit;
    target->m_radioFrequencyChangeAllowed = m_radioFrequencyChangeAllowed;
    target->setRadioGroupID(m_radioGroupID);
    target->setRadioPttWidth(m_radioPttWidth);
    target->m_bearingAddress = m_bearingAddress;
    target->m_sendBearing = m_sendBearing;
    target->setVexaListener(m_vexaListener);
    target->setVexaTalker(m_vexaTalker);
    target->setVexaPlayVolume(m_vexaPlayVolume);
    target->setVexaTalkVolume(m_vexaTalkVolume);
    target->setPttPriority(m_pttPriority);
    target->setRxPriority(m_rxPriority);
    target->setRxPreventOff(m_rxPreventOff);
    target->m_excludeFromShortdoc = m_excludeFromShortdoc;
    target->m_excludeFromVolume = m_excludeFromVolume;
    target->m_excludeFromSplit = m_excludeFromSplit;
    target->m_volumeAdjustAllowed = m_volumeAdjustAllowed;
    target->setVexaPttList(m_vexaPttList);
    target->setVexaPttButtonList(m_vexaPttButtons.text());
    target->m_dependentList = m_dependentList;
    target->resize(size());
    target->refreshStyle();
}

void ZURVRadioStationGgs::ShowContextMenu(QPoint pos)
{
    m_editor->showContextMenu(pos, "ZURVRadioStationGgs",
                              QT_TRANSLATE_NOOP("ZURVRadioStationGgs", "&Удалить кнопку радиостанции"));
}

void ZURVRadioStationGgs::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange)
        return;
    if (!m_txButton)
        return; // still under construction
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget *widget = m_layout->itemAt(i)->widget();
        if (!widget)
            continue;
        // The vertical SELCAL word needs a smaller font; a tiny station font still leaves it 1.
        widget->setFont(widget == m_selcalButton ? ZURV::smallerFont(font(), 4, 4) : font());
    }
    updateButtons();
}

void ZURVRadioStationGgs::int_powerSwitched(bool powerOn)
{
    emit radioPowerSwitched(powerOn);
}

void ZURVRadioStationGgs::int_bssSwitched(bool bssOn)
{
    // A station without a best-signal group has nothing to switch.
    if (m_radioGroupID >= 0)
        emit radioBssSwitched(bssOn);
}

void ZURVRadioStationGgs::int_bssSwitchedPriority(bool bssPrioOn)
{
    if (m_radioGroupID >= 0)
        emit radioBssSwitchedPriority(bssPrioOn);
}

void ZURVRadioStationGgs::int_selcalClicked()
{
    emit radioSelcalClicked();
}

void ZURVRadioStationGgs::int_selcalPressed()
{
    emit radioSelcalPressed();
}

void ZURVRadioStationGgs::int_reserveClicked()
{
    emit radioReserveClicked(qobject_cast<QPushButton *>(sender()) == m_reserveResButton);
}

void ZURVRadioStationGgs::int_reservePressed()
{
    emit radioReservePressed(qobject_cast<QPushButton *>(sender()) == m_reserveResButton);
}

void ZURVRadioStationGgs::int_clickedRadioMain()
{
    emit clickedRadioMain();
}

void ZURVRadioStationGgs::int_clickedRadioRx()
{
    emit clickedRadioRx();
}

void ZURVRadioStationGgs::int_clickedRadioTx()
{
    emit clickedRadioTx();
}

void ZURVRadioStationGgs::int_pressedRadioMain()
{
    if (m_mainButton->pressable) {
        emit pressedRadioMain();
        return;
    }
    switch (m_buttonKind) {
    case NoFixationKind:
        emit pressedRadioMain();
        break;
    case FixationKind:
        int_clickedRadioMain();
        break;
    }
}

void ZURVRadioStationGgs::int_releasedRadioMain()
{
    emit releasedRadioMain();
}

void ZURVRadioStationGgs::int_pttStuck()
{
    emit pttStuck();
}

void ZURVRadioStationGgs::int_pttStuckRelease()
{
    emit pttStuckRelease();
}

void ZURVRadioStationGgs::int_proxy_geometrychanged()
{
    if (designerMode())
        emit geometryChanged();
}

void ZURVRadioStationGgs::updateButtons()
{
    const bool free = !m_powerSwitch && !m_bssSwitch;
    m_bssButton->setVisible(m_bssSwitch);
    m_powerButton->setVisible(m_powerSwitch);
    m_mainButton->setVisible(free && !m_listenOnly);
    m_selcalButton->setVisible(m_selcal);
    m_reserveMainButton->setVisible(m_reserveSwitch);
    m_reserveResButton->setVisible(m_reserveSwitch);
    m_rxButton->setVisible(free);
    m_txButton->setVisible(free && !m_listenOnly);
    // Other modes may have cleared listen-only; the receive sub-button follows the station.
    if (m_rxButton->listenOnly != m_listenOnly) {
        m_rxButton->listenOnly = m_listenOnly;
        m_rxButton->update();
    }

    if (m_radioPttWidth > 0) {
        m_mainButton->setFixedWidth(m_radioPttWidth);
        setStyleSheetIfChanged(m_mainButton, fixedWidthStyleSheet(m_radioPttWidth));
        m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    } else {
        m_mainButton->setFixedWidth(largestWidgetSize);
        setStyleSheetIfChanged(m_mainButton, QString());
        m_layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    }

    if (m_reserveSwitch) {
        // Both reserve sub-buttons take the width of the main-channel text.
        const QRect text = QFontMetrics(m_reserveMainButton->font()).boundingRect(tr("ОСН"));
        const int width = text.right() - text.left() + 13;
        for (ZURVRadioGgsButtonBase *button : subButtons()) {
            if (!button->property("radioChanSwitch").toBool())
                continue;
            button->setFixedWidth(width);
            setStyleSheetIfChanged(button, fixedWidthStyleSheet(width));
        }
    }
    updateEnabledState();
}

QList<ZURVRadioGgsButtonBase *> ZURVRadioStationGgs::subButtons() const
{
    return findChildren<ZURVRadioGgsButtonBase *>();
}
