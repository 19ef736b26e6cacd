#include "zurvradiostationed137.h"

#include "vexadevicehelpers.h"
#include "zurveditorsupport.h"
#include "zurvstationhelpers.h"
#include "zurvradioed137buttonbase.h"
#include "zurvradioed137buttonbss.h"
#include "zurvradioed137buttonmain.h"
#include "zurvradioed137buttonpower.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradioed137buttonselcal.h"
#include "zurvradioed137buttontx.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int SubchannelCount = 4;
constexpr uint StationSubchannel = uint(-1);
constexpr int LargestWidgetSize = 16777215; // QWIDGETSIZE_MAX

// Address, frequency and multicast lists always have an entry per subchannel.
QStringList paddedToFour(QStringList list)
{
    while (list.size() < SubchannelCount)
        list.append(QString());
    return list;
}

bool firstFourEmpty(const QStringList &list)
{
    for (int i = 0; i < SubchannelCount; ++i) {
        if (!list.value(i).isEmpty())
            return false;
    }
    return true;
}

QString fixedWidthStyle(int width)
{
    return QStringLiteral("min-width:%1px;max-width:%1px;").arg(width);
}

} // namespace

qint64 ZURVRadioStationEd137::selectionClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ZURVRadioStationEd137::ZURVRadioStationEd137(QWidget *parent)
    : QWidget(parent),
      m_layout(new QGridLayout(this)),
      m_editor(new ZURVEditorSupport(this)),
      m_rxAddrList(paddedToFour({})),
      m_txAddrList(paddedToFour({})),
      m_rxFreqList(paddedToFour({})),
      m_txFreqList(paddedToFour({})),
      m_rxMcastList(paddedToFour({}))
{
    m_editor->takeContainerEvents();
    setMinimumSize(80, 50);
    setProperty("selectedInDesigner", false);
    setProperty("radioBssActive", false);
    setFocusPolicy(Qt::NoFocus);
    m_layout->setSpacing(1);
    m_layout->setContentsMargins(2, 2, 2, 2);

    connect(m_editor, &ZURVEditorSupport::selected, this, &ZURVRadioStationEd137::selected);
    connect(m_editor, &ZURVEditorSupport::geometryChanged, this, &ZURVRadioStationEd137::int_proxy_geometrychanged);
    connect(m_editor, &ZURVEditorSupport::editorCopyRequested, this, &ZURVRadioStationEd137::editorCopyRequested);
    connect(m_editor, &ZURVEditorSupport::editorCutRequested, this, &ZURVRadioStationEd137::editorCutRequested);

    // The creation order is the order in which the subchannel searches meet the sub-buttons.
    m_bssButton = new ZURVRadioEd137ButtonBss(this);
    m_bssButton->setText(tr("BSS"));
    m_bssButton->centeredIcon = true;
    m_bssButton->hide();
    m_layout->addWidget(m_bssButton, 0, 0, 2, 1);
    connect(m_bssButton, &ZURVRadioEd137ButtonBss::bssSwitched, this, &ZURVRadioStationEd137::int_bssSwitched);
    connect(m_bssButton, &ZURVRadioEd137ButtonBss::bssSwitchedPriority, this,
            &ZURVRadioStationEd137::int_bssSwitchedPriority);

    m_powerButton = new ZURVRadioEd137ButtonPower(this);
    m_powerButton->setText(tr("ПИТАНИЕ"));
    m_powerButton->hide();
    m_layout->addWidget(m_powerButton, 0, 1, 2, 1);
    connect(m_powerButton, &ZURVRadioEd137ButtonPower::powerSwitched, this, &ZURVRadioStationEd137::int_powerSwitched);

    m_mainButton = new ZURVRadioEd137ButtonMain(this);
    m_mainButton->setText(tr("000.0 ТНГ"));
    m_layout->addWidget(m_mainButton, 0, 2, 2, 1);
    connect(m_mainButton, &QAbstractButton::clicked, this, &ZURVRadioStationEd137::int_clickedRadioMain);
    connect(m_mainButton, &QAbstractButton::pressed, this, &ZURVRadioStationEd137::int_pressedRadioMain);
    connect(m_mainButton, &QAbstractButton::released, this, &ZURVRadioStationEd137::int_releasedRadioMain);
    connect(m_mainButton, &ZURVRadioEd137ButtonMain::pttStuck, this, &ZURVRadioStationEd137::int_pttStuck);
    connect(m_mainButton, &ZURVRadioEd137ButtonMain::pttStuckRelease, this, &ZURVRadioStationEd137::int_pttStuckRelease);

    m_selcalButton = new ZURVRadioEd137ButtonSelcal(this);
    m_selcalButton->setText(tr("S\nE\nL\nC\nA\nL"));
    m_layout->addWidget(m_selcalButton, 0, 3, 2, 1);
    connect(m_selcalButton, &ZURVRadioEd137ButtonSelcal::selcalClicked, this, &ZURVRadioStationEd137::int_selcalClicked);
    connect(m_selcalButton, &QAbstractButton::pressed, this, &ZURVRadioStationEd137::int_selcalPressed);

    const char *const standbyTexts[SubchannelCount] = {QT_TR_NOOP("1"), QT_TR_NOOP("2"), QT_TR_NOOP("3"),
                                                       QT_TR_NOOP("4")};
    for (int i = 0; i < SubchannelCount; ++i) {
        auto *standby = new ZURVRadioEd137ButtonBase(this);
        standby->setText(tr(standbyTexts[i]));
        standby->setProperty("radioChanSwitch", true);
        standby->setProperty("radiocid", i);
        standby->setProperty("radioatime", qint64(i == 0 ? 1 : 0));
        standby->setProperty("radioatimerx", qint64(-1));
        m_layout->addWidget(standby, i % 2, 4 + i / 2, 1, 1);
        connect(standby, &QAbstractButton::clicked, this, &ZURVRadioStationEd137::int_standbyClicked);
        connect(standby, &QAbstractButton::pressed, this, &ZURVRadioStationEd137::int_standbyPressed);
        m_standbyButtons.append(standby);
    }

    m_rxButton = new ZURVRadioEd137ButtonRx(this);
    m_rxButton->setText(tr("ПРМ "));
    m_rxButton->isRx = true;
    m_layout->addWidget(m_rxButton, 0, 6, 1, 1);
    connect(m_rxButton, &QAbstractButton::clicked, this, &ZURVRadioStationEd137::int_clickedRadioRx);

    m_txButton = new ZURVRadioEd137ButtonTx(this);
    m_txButton->setText(tr("ПРД "));
    m_txButton->isTx = true;
    m_layout->addWidget(m_txButton, 1, 6, 1, 1);
    connect(m_txButton, &ZURVRadioEd137ButtonTx::buttonClicked, this, &ZURVRadioStationEd137::int_clickedRadioTx);

    for (ZURVRadioEd137ButtonBase *voice : {static_cast<ZURVRadioEd137ButtonBase *>(m_rxButton),
                                            static_cast<ZURVRadioEd137ButtonBase *>(m_txButton)}) {
        connect(voice, &ZURVRadioEd137ButtonBase::alertingChanged, this, &ZURVRadioStationEd137::alertingChanged);
        connect(voice, &ZURVRadioEd137ButtonBase::flashingChanged, this, &ZURVRadioStationEd137::flashingChanged);
        connect(voice, &ZURVRadioEd137ButtonBase::logmsg, this, &ZURVRadioStationEd137::logmsg);
    }

    m_configButton = new ZURVRadioEd137ButtonBase(this);
    m_configButton->setIcon(QIcon(QStringLiteral(":/icons/config24.png")));
    m_configButton->setProperty("radioConfig", true);
    m_layout->addWidget(m_configButton, 0, 7, 2, 1);
    connect(m_configButton, &QAbstractButton::clicked, this, &ZURVRadioStationEd137::clickedRadioConfig);

    m_mainButton->setProperty("radioPttAllowed", false);
    updateTitle();
    updateButtons();
    // Once more from the event loop, when the form loader has applied the properties and fonts.
    QTimer::singleShot(1, this, &ZURVRadioStationEd137::updateButtons);
}

ZURVRadioStationEd137::~ZURVRadioStationEd137()
{
    if (designerMode())
        emit deleted();
}

QSize ZURVRadioStationEd137::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    const QSizePolicy policy = sizePolicy();
    return QSize(policy.horizontalPolicy() == QSizePolicy::Fixed ? width() : hint.width(),
                 policy.verticalPolicy() == QSizePolicy::Fixed ? height() : hint.height());
}

// ---- properties ----

void ZURVRadioStationEd137::setChannelID(uint id)
{
    m_channelID = id;
    updateChannelIDList(id);
}

void ZURVRadioStationEd137::updateChannelIDList(uint)
{
    m_channelIdList.clear();
    if (m_channelID != 0)
        m_channelIdList.append(m_channelID);
    updateButtons();
}

void ZURVRadioStationEd137::setCaller(const QString &caller)
{
    m_caller = caller;
    updateEnabledState();
}

void ZURVRadioStationEd137::setRxAddrList(const QStringList &list)
{
    m_rxAddrList = paddedToFour(list);
    updateButtons();
}

void ZURVRadioStationEd137::setTxAddrList(const QStringList &list)
{
    m_txAddrList = paddedToFour(list);
    updateButtons();
}

void ZURVRadioStationEd137::setRxFreqList(const QStringList &list)
{
    m_rxFreqList = paddedToFour(list);
}

void ZURVRadioStationEd137::setTxFreqList(const QStringList &list)
{
    m_txFreqList = paddedToFour(list);
}

void ZURVRadioStationEd137::setRxMcastList(const QStringList &list)
{
    m_rxMcastList = paddedToFour(list);
}

void ZURVRadioStationEd137::setVexaListener(int id)
{
    m_vexaListener = id;
    m_rxButton->setVexa(id);
    m_bssButton->setVexaExtraListener(id);
}

void ZURVRadioStationEd137::setVexaTalker(int id)
{
    m_vexaTalker = id;
    m_txButton->setVexa(id);
    m_bssButton->setVexaExtraTalker(id);
}

void ZURVRadioStationEd137::setVexaPtt(int id)
{
    m_vexaPtt = id;
    if (id == -1) {
        applyPttDeviceFromList();
        return;
    }
    m_mainButton->setVexa(id);
    m_bssButton->setVexa(id);
}

void ZURVRadioStationEd137::setVexaPttList(const QStringList &list)
{
    m_vexaPttList = list;
    applyPttDeviceFromList();
}

void ZURVRadioStationEd137::applyPttDeviceFromList()
{
    const int id = ZURV::pttDeviceIdFromList(m_vexaPttList);
    m_mainButton->setVexa(id);
    m_bssButton->setVexa(id);
}

void ZURVRadioStationEd137::setVexaPlayVolume(double volume)
{
    m_vexaPlayVolume = qBound(-20.0, volume, 20.0);
}

void ZURVRadioStationEd137::setVexaTalkVolume(double volume)
{
    m_vexaTalkVolume = qBound(-20.0, volume, 20.0);
}

void ZURVRadioStationEd137::setPttPriority(int priority)
{
    m_pttPriority = (priority >= -1 && priority <= 15) ? priority : -1;
}

void ZURVRadioStationEd137::setRxPriority(int priority)
{
    m_rxPriority = priority == 1 ? 1 : 0;
    m_rxButton->setPriority(m_rxPriority);
}

void ZURVRadioStationEd137::setTxHoldToActivate(bool on)
{
    m_txHoldToActivate = on;
    m_txButton->setHoldToActivate(on);
}

void ZURVRadioStationEd137::setShowSessionlessVad(bool on)
{
    m_showSessionlessVad = on;
    ZURV::setSubButtonFlag<ZURVRadioEd137ButtonBase>({m_rxButton, m_txButton}, &ZURVRadioEd137ButtonBase::showSessionlessVad,
                                                     on);
}

void ZURVRadioStationEd137::setVexaPttButtonList(const QString &text)
{
    m_vexaPttButtons.setText(text);
}

void ZURVRadioStationEd137::setVexaPttButtonList(const uint &channel, const QVector<uchar> &buttons)
{
    m_vexaPttButtons.setButtons(channel, buttons);
}

QVector<uchar> ZURVRadioStationEd137::vexaPttButtonList(const uint &channel) const
{
    return m_vexaPttButtons.buttons(channel);
}

void ZURVRadioStationEd137::setRadioGroupID(int id)
{
    m_radioGroupID = id;
    updateTitle();
    m_rxButton->setRadioGroupID(id);
}

void ZURVRadioStationEd137::setRadioPttWidth(int width)
{
    m_radioPttWidth = width;
    updateButtons();
}

void ZURVRadioStationEd137::setButtonKind(ZURVButtonKind kind)
{
    m_buttonKind = kind;
    // The first configured kind decides presses for the widget's life.
    if (m_effectiveButtonKind == UndefinedKind)
        m_effectiveButtonKind = kind;
}

void ZURVRadioStationEd137::setListenOnly(bool on)
{
    m_listenOnly = on;
    if (on) {
        m_powerSwitch = false;
        m_bssSwitch = false;
        m_selcal = false;
    }
    updateButtons();
}

void ZURVRadioStationEd137::setPowerSwitch(bool on)
{
    m_powerSwitch = on;
    if (on) {
        m_listenOnly = false;
        m_bssSwitch = false;
        m_selcal = false;
        m_standbySwitch = false;
    }
    updateButtons();
}

void ZURVRadioStationEd137::setBSSSwitch(bool on)
{
    m_bssSwitch = on;
    if (on) {
        m_listenOnly = false;
        m_powerSwitch = false;
        m_selcal = false;
        m_standbySwitch = false;
    }
    updateButtons();
}

void ZURVRadioStationEd137::setSelcal(bool on)
{
    m_selcal = on;
    if (on) {
        m_bssSwitch = false;
        m_listenOnly = false;
        m_powerSwitch = false;
    }
    updateButtons();
}

void ZURVRadioStationEd137::setStandbySwitch(bool on)
{
    m_standbySwitch = on;
    if (on) {
        m_powerSwitch = false;
        m_bssSwitch = false;
    }
    updateButtons();
}

bool ZURVRadioStationEd137::designerMode() const
{
    return m_editor->designerMode();
}

void ZURVRadioStationEd137::setDesignerMode(bool on)
{
    if (!m_editor->setDesignerMode(on))
        return;
    // The whole station takes the editor's clicks.
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        button->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    for (ZURVRadioEd137ButtonBase *button : findChildren<ZURVRadioEd137ButtonBase *>())
        button->setDesignerMode(on);
    updateEnabledState();
}

void ZURVRadioStationEd137::setRadioFrequency(float frequency)
{
    m_radioFrequency = frequency;
    updateTitle();
    emit frequencyChanged(frequency);
}

void ZURVRadioStationEd137::setRadioTitle(const QString &title)
{
    m_radioTitle = title;
    updateTitle();
}

// ---- layout and titles ----

void ZURVRadioStationEd137::updateButtons()
{
    const bool conf = m_conferenceMode;
    const bool modeHidesRadio = m_powerSwitch || m_bssSwitch;
    m_bssButton->setVisible(m_bssSwitch);
    m_powerButton->setVisible(m_powerSwitch);
    m_mainButton->setVisible(conf || !(modeHidesRadio || m_listenOnly));
    m_selcalButton->setVisible(!conf && m_selcal && !modeHidesRadio);
    m_rxButton->setVisible(conf || !modeHidesRadio);
    m_txButton->setVisible(!conf && !modeHidesRadio && !m_listenOnly);
    m_configButton->setVisible(conf);
    const bool standbyShown = !conf && m_standbySwitch && !modeHidesRadio && channelsAvailable() >= 2;
    const bool thirdAvailable = isThirdChannelAvailable();
    for (int i = 0; i < SubchannelCount; ++i)
        m_standbyButtons[i]->setVisible(standbyShown && (i < 2 || thirdAvailable));

    // The receive sub-button takes the transmit sub-button's cell when that one is hidden.
    m_layout->removeWidget(m_rxButton);
    m_layout->addWidget(m_rxButton, 0, 6, (m_listenOnly || conf) ? 2 : 1, 1);

    m_standbyButtons[0]->setText(thirdAvailable ? tr("1") : tr("ОСН"));
    m_standbyButtons[1]->setText(thirdAvailable ? tr("2") : tr("РЕЗ"));
    for (int i = 0; i < SubchannelCount; ++i) {
        m_standbyButtons[i]->setEnabled(isChannelAvailable(i));
        const uint cid = m_standbyButtons[i]->property("radiocid").toUInt();
        if (cid >= 1 && cid <= 3 && !m_calledStatusTable.contains(cid))
            m_calledStatusTable.insert(cid, 0);
    }

    if (m_radioPttWidth > 0) {
        m_mainButton->setFixedWidth(m_radioPttWidth);
        m_mainButton->setStyleSheet(fixedWidthStyle(m_radioPttWidth));
        m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    } else {
        // A free width: the main sub-button takes what the grid leaves. (A fixed width of the
        // largest widget size would also make that its minimum and push the grid apart.)
        m_mainButton->setMinimumWidth(0);
        m_mainButton->setMaximumWidth(LargestWidgetSize);
        m_mainButton->setStyleSheet(QString());
        m_layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    }

    if (!conf && m_standbySwitch) {
        const int width = QFontMetrics(m_standbyButtons[0]->font()).boundingRect(tr("ОСН")).width() + 12;
        for (ZURVRadioEd137ButtonBase *button : findChildren<ZURVRadioEd137ButtonBase *>()) {
            if (!button->property("radioChanSwitch").toBool())
                continue;
            button->setFixedWidth(width);
            button->setStyleSheet(fixedWidthStyle(width));
        }
    }
    updateEnabledState();
}

void ZURVRadioStationEd137::updateEnabledState()
{
    const bool configured = !m_channelIdList.isEmpty() && (!rxAddrListIsEmpty() || !txAddrListIsEmpty());
    setEnabled(designerMode() || m_bssSwitch || m_powerSwitch || configured);
}

QString ZURVRadioStationEd137::radioFrequencyStr(bool trimmed) const
{
    return ZURV::radioFrequencyText(m_radioFrequency, trimmed);
}

void ZURVRadioStationEd137::updateTitle()
{
    const QString frequency = radioFrequencyStr(false);
    if (m_listenOnly) {
        m_rxButton->setText(tr("%1%2\nПРМ").arg(m_radioTitle, frequency));
    } else if (m_powerSwitch) {
        m_powerButton->setText(tr("%1%2\n%3").arg(m_radioTitle, frequency, tr("ПИТАНИЕ")));
    } else if (m_bssSwitch) {
        m_bssButton->setText(tr("%1\nBSS:%2").arg(m_radioTitle, QString::number(m_radioGroupID)));
    } else {
        if (m_conferenceMode) {
            m_rxButton->setText(QString());
            m_rxButton->setIcon(QIcon(QStringLiteral(":/icons/headset24.png")));
        } else {
            m_rxButton->setText(tr("ПРМ %1").arg(QString()));
            m_rxButton->setIcon(QIcon()); // no headset left over from a conference
        }
        m_mainButton->setText(QStringLiteral("%1%2").arg(m_radioTitle, frequency));
    }
}

// ---- run-time marks ----

void ZURVRadioStationEd137::setPttAllowed(bool on)
{
    if (on == m_pttAllowed)
        return;
    m_pttAllowed = on;
    m_mainButton->setProperty("radioPttAllowed", on);
    m_mainButton->refreshStyle();
}

void ZURVRadioStationEd137::setLIStatus(ushort status)
{
    if (status != m_liStatus)
        m_liStatus = status;
}

void ZURVRadioStationEd137::setRetranslateMode(quint8 mode)
{
    const quint8 previous = m_retranslateMode;
    m_retranslateMode = mode;
    ZURV::setSubButtonFlag<ZURVRadioEd137ButtonBase>({m_rxButton, m_txButton}, &ZURVRadioEd137ButtonBase::retranslateMode,
                                                     mode);
    emit retranslateChanged(mode, previous);
}

void ZURVRadioStationEd137::toggleRetranslateMode(bool flag)
{
    setRetranslateMode(m_retranslateMode != 0 ? 0 : (flag ? 3 : 1));
}

void ZURVRadioStationEd137::cancelRetranslateMode()
{
    if (m_retranslateMode != 0)
        setRetranslateMode(0);
}

void ZURVRadioStationEd137::toggleRadioToTel()
{
    m_radioToTel = !m_radioToTel;
    m_rxButton->radioToTel = m_radioToTel;
    m_rxButton->update();
    emit radioToTelChanged(m_radioToTel);
}

void ZURVRadioStationEd137::cancelRadioToTelMode()
{
    if (m_radioToTel)
        toggleRadioToTel();
}

void ZURVRadioStationEd137::setRadioToTelSingle(bool on)
{
    if (on == m_radioToTelSingle)
        return;
    m_radioToTelSingle = on;
    ZURV::setSubButtonFlag<ZURVRadioEd137ButtonBase>({m_rxButton, m_txButton}, &ZURVRadioEd137ButtonBase::radioToTelSingle,
                                                     on);
}

void ZURVRadioStationEd137::setConfOn(bool on)
{
    if (on == m_confOn)
        return;
    m_confOn = on;
    setProperty("confon", on);
    m_mainButton->refreshStyle();
}

void ZURVRadioStationEd137::setConferenceMode(bool on)
{
    if (on == m_conferenceMode)
        return;
    m_conferenceMode = on;
    if (on) {
        // Only the kind in use changes: the configured buttonKind stays, so leaving the
        // conference restores exactly what the panel form configured.
        m_effectiveButtonKind = FixationKind;
        setDisplayVexasAtIdle(false);
        m_radioPttWidth = -1;
    } else {
        m_effectiveButtonKind = m_buttonKind;
    }
    updateButtons();
    updateTitle();
    setProperty("confmode", on);
    m_mainButton->refreshStyle();
}

void ZURVRadioStationEd137::setInvalid(bool on)
{
    if (on == m_invalid)
        return;
    m_invalid = on;
    ZURV::setSubButtonFlag(findChildren<ZURVRadioEd137ButtonBase *>(), &ZURVRadioEd137ButtonBase::invalid, on);
}

void ZURVRadioStationEd137::setInvalidHw(bool on)
{
    if (on == m_invalidHw)
        return;
    m_invalidHw = on;
    ZURV::setSubButtonFlag(findChildren<ZURVRadioEd137ButtonBase *>(), &ZURVRadioEd137ButtonBase::invalidHw, on);
}

void ZURVRadioStationEd137::setDisplayVexasAtIdle(bool on)
{
    m_displayVexasAtIdle = on;
    ZURV::setSubButtonFlag(findChildren<ZURVRadioEd137ButtonBase *>(), &ZURVRadioEd137ButtonBase::displayVexasAtIdle, on);
}

quint8 ZURVRadioStationEd137::changeGeometryMode() const
{
    return m_editor->changeGeometryMode();
}

QPoint ZURVRadioStationEd137::pressPos() const
{
    return m_editor->pressPos();
}

void ZURVRadioStationEd137::setInChangeGeometryMode(bool on)
{
    m_editor->setInChangeGeometryMode(on);
}

void ZURVRadioStationEd137::refreshStyle()
{
    ZURV::refreshStyle(this);
}

void ZURVRadioStationEd137::updateSelcalState()
{
    if (m_rxButton->logicState() == ZURV::LogicM && m_txButton->logicState() == ZURV::LogicM) {
        m_selcalButton->pressable = true;
        return;
    }
    m_selcalButton->pressable = false;
    if (m_selcalButton->selcalOn())
        int_selcalClicked(); // the GUI switches SELCAL off
}

void ZURVRadioStationEd137::setMuxedVexaChannels(const QMap<uint, QString> &rx, const QMap<uint, QString> &tx)
{
    m_rxButton->setMuxedVexaChannels(rx);
    m_txButton->setMuxedVexaChannels(tx);
}

void ZURVRadioStationEd137::setVexaChannelsInfo(const QMap<int, QString> &info)
{
    m_rxButton->setVexaChannelsInfo(info);
    m_txButton->setVexaChannelsInfo(info);
    m_mainButton->setVexaChannelsInfo(info);
    m_bssButton->setVexaChannelsInfo(info);
}

void ZURVRadioStationEd137::setRadioVoiceDetectFlashTimeout(int ms)
{
    m_rxButton->setVoiceDetectFlashTimeout(ms);
    m_txButton->setVoiceDetectFlashTimeout(ms);
}

void ZURVRadioStationEd137::setRadioPttStuckTime(int ms)
{
    m_mainButton->setRadioPttStuckTime(ms);
}

void ZURVRadioStationEd137::setRadioPttStuckReleaseTime(int ms)
{
    m_mainButton->setRadioPttStuckReleaseTime(ms);
}

// ---- subchannels ----

QList<ZURVRadioEd137ButtonBase *> ZURVRadioStationEd137::subchannelButtons() const
{
    QList<ZURVRadioEd137ButtonBase *> buttons;
    for (ZURVRadioEd137ButtonBase *button : findChildren<ZURVRadioEd137ButtonBase *>()) {
        if (button->property("radiocid").isValid())
            buttons.append(button);
    }
    return buttons;
}

ZURVRadioEd137ButtonBase *ZURVRadioStationEd137::standbyFor(uint subChannelId) const
{
    for (ZURVRadioEd137ButtonBase *button : subchannelButtons()) {
        if (button->property("radiocid").toUInt() == subChannelId)
            return button;
    }
    return nullptr;
}

int ZURVRadioStationEd137::latestSelection(const char *timeProperty) const
{
    qint64 best = -1;
    int result = -1;
    for (ZURVRadioEd137ButtonBase *button : subchannelButtons()) {
        const qint64 time = button->property(timeProperty).toLongLong();
        if (time > best) { // on equal times the earlier sub-button stays
            best = time;
            result = quint8(button->property("radiocid").toUInt());
        }
    }
    return result;
}

qint64 ZURVRadioStationEd137::nextStamp(const char *timeProperty) const
{
    // Later than every earlier selection of the direction, also within the same millisecond:
    // otherwise a selection made right after another one would lose to a lower subchannel.
    qint64 latest = -1;
    for (ZURVRadioEd137ButtonBase *button : subchannelButtons())
        latest = std::max(latest, button->property(timeProperty).toLongLong());
    return std::max(selectionClockMs(), latest + 1);
}

int ZURVRadioStationEd137::activeSubchannelId(bool) const
{
    const int id = latestSelection("radioatime");
    return id < 0 ? 0 : id;
}

int ZURVRadioStationEd137::activeSubchannelIdRx(bool flag) const
{
    const int id = latestSelection("radioatimerx");
    // Until a receive selection is made, receive follows transmit.
    return id < 0 ? activeSubchannelId(flag) : id;
}

bool ZURVRadioStationEd137::isSubchannelJustUsed(uint subChannelId, bool isRx) const
{
    const ZURVRadioEd137ButtonBase *button = standbyFor(subChannelId);
    if (!button)
        return false;
    const qint64 stamp = button->property(isRx ? "radioatimerx" : "radioatime").toLongLong();
    return selectionClockMs() - stamp <= 99;
}

bool ZURVRadioStationEd137::isSubchannelAvailable(int index, bool isRx) const
{
    if (index == -1)
        index = isRx ? activeSubchannelIdRx(false) : activeSubchannelId(false);
    if (index < 0)
        return false;
    return !(isRx ? m_rxAddrList : m_txAddrList).value(index).isEmpty();
}

bool ZURVRadioStationEd137::isChannelAvailable(int index) const
{
    if (index < -1)
        return false;
    const int rx = index == -1 ? activeSubchannelIdRx(false) : index;
    const int tx = index == -1 ? activeSubchannelId(false) : index;
    return !m_rxAddrList.value(rx).isEmpty() || !m_txAddrList.value(tx).isEmpty();
}

int ZURVRadioStationEd137::channelsAvailable() const
{
    int count = 0;
    for (int i = 0; i < SubchannelCount; ++i) {
        if (isChannelAvailable(i))
            ++count;
    }
    return count;
}

bool ZURVRadioStationEd137::isThirdChannelAvailable() const
{
    return isChannelAvailable(2) || isChannelAvailable(3);
}

bool ZURVRadioStationEd137::rxAddrListIsEmpty() const
{
    return firstFourEmpty(m_rxAddrList);
}

bool ZURVRadioStationEd137::txAddrListIsEmpty() const
{
    return firstFourEmpty(m_txAddrList);
}

void ZURVRadioStationEd137::setStandby(uchar subChannelId, uchar flags, bool stamp)
{
    const bool transmits = !(flags & 1);
    const bool receives = !(flags & 2);
    const bool inSession = m_logicState == ZURV::LogicS;
    if (ZURVRadioEd137ButtonBase *button = standbyFor(subChannelId)) {
        ZURV::ButtonLogicState state = ZURV::LogicNone;
        if (inSession)
            state = transmits ? ZURV::LogicM : (receives ? ZURV::LogicWM : ZURV::LogicNone);
        button->setLogicState(state);
        emit logmsg(QStringLiteral("setStandby(%1,%2,%3)->btn %4")
                        .arg(subChannelId)
                        .arg(flags)
                        .arg(stamp ? 1 : 0)
                        .arg(button->logicState() == ZURV::LogicM ? QStringLiteral("on") : QStringLiteral("off")));
        if (stamp) {
            if (transmits)
                button->setProperty("radioatime", nextStamp("radioatime"));
            if (receives)
                button->setProperty("radioatimerx", nextStamp("radioatimerx"));
        }
    }

    // Warn on the receive sub-button while the main radio is not the one transmitting.
    ZURVRadioEd137ButtonBase *main = m_standbyButtons[0];
    if (inSession && channelsAvailable() > 1 && !main->isHidden()) {
        const bool warning = main->logicState() != ZURV::LogicM || m_calledStatusTable[0] == 1;
        if (warning != m_rxButton->mainChannelWarning) {
            m_rxButton->mainChannelWarning = warning;
            m_rxButton->update();
        }
    }
}

void ZURVRadioStationEd137::updateStandbyStatus()
{
    const bool idle = std::all_of(m_subchannelStates.cbegin(), m_subchannelStates.cend(),
                                  [](ZURV::ButtonLogicState s) { return s == ZURV::LogicNone; });
    setLogicState(idle ? ZURV::LogicNone : ZURV::LogicS);
    if (m_logicState != ZURV::LogicS)
        return;
    const int tx = activeSubchannelId(false);
    const int rx = activeSubchannelIdRx(false);
    for (int i = 0; i < SubchannelCount; ++i)
        setStandby(uchar(i), uchar((i != tx ? 1 : 0) + (i != rx ? 2 : 0)), false);
}

bool ZURVRadioStationEd137::switchToNextAvailableSubchannel(bool isRx)
{
    const int current = isRx ? activeSubchannelIdRx(false) : activeSubchannelId(false);
    // The candidates follow the current subchannel round the four, which is never offered to itself.
    int candidate = current + 1 >= SubchannelCount ? 0 : current + 1;
    for (int n = 0; n < SubchannelCount && candidate != current; ++n, candidate = (candidate + 1) % SubchannelCount) {
        if (isSubchannelAvailable(candidate, isRx) && calledStatus(uint(candidate), isRx) == 0
            && !isSubchannelJustUsed(uint(candidate), isRx)) {
            setStandby(uchar(candidate), isRx ? 1 : 2, true);
            updateStandbyStatus();
            return true;
        }
    }
    return false;
}

void ZURVRadioStationEd137::setLogicState(ZURV::ButtonLogicState state)
{
    if (state == m_logicState)
        return;
    m_logicState = state;
    if (state == ZURV::LogicNone) {
        m_mainButton->setLogicState(ZURV::LogicNone);
        m_rxButton->setLogicState(ZURV::LogicNone);
        m_txButton->setLogicState(ZURV::LogicNone);
        m_selcalButton->setSelcalOn(false);
        // Shows every standby sub-button idle; the selection times stay.
        for (int i = 0; i < SubchannelCount; ++i)
            setStandby(uchar(i), 3, true);
    }
    refreshStyle();
}

// ---- called status ----

int ZURVRadioStationEd137::calledStatus(uint subChannelId, bool isRx) const
{
    if (subChannelId == StationSubchannel)
        return m_stationCalledStatus;
    const auto it = m_calledStatusTable.constFind(subchannelKey(subChannelId, isRx));
    if (it == m_calledStatusTable.constEnd() || it.value() == -1)
        return m_stationCalledStatus;
    return it.value();
}

void ZURVRadioStationEd137::applyAddressStatus(ZURVRadioEd137ButtonBase *button, int status)
{
    button->addressStatus = status;
    if (status == 1)
        button->setMediaOn(false, false, false);
    button->setProperty("addressstatus", status == 1 ? 1 : 0);
    button->refreshStyle();
}

void ZURVRadioStationEd137::setStationCalledStatus(int status, bool isRx)
{
    if (status == m_stationCalledStatus)
        return;
    const int previous = m_stationCalledStatus;
    m_stationCalledStatus = status;
    setProperty("addressstatus", status);
    refreshStyle();
    for (ZURVRadioEd137ButtonBase *button : findChildren<ZURVRadioEd137ButtonBase *>())
        applyAddressStatus(button, status);
    emit calledStatusChanged(status, previous, -1, isRx);
}

void ZURVRadioStationEd137::setCalledStatus(int status, uint subChannelId, bool isRx)
{
    if (subChannelId == StationSubchannel || channelsAvailable() == 1) {
        setStationCalledStatus(status, isRx);
        return;
    }
    // A report for a subchannel without an address in that direction belongs to no radio of
    // this station; an entry for it would only distort the station status.
    if (subChannelId >= uint(SubchannelCount) || !isSubchannelAvailable(int(subChannelId), isRx))
        return;
    const uint key = subchannelKey(subChannelId, isRx);
    const int previous = m_calledStatusTable.value(key, 0);
    if (status == previous)
        return;
    m_calledStatusTable.insert(key, status);
    emit calledStatusChanged(status, previous, int(subChannelId), isRx);

    // The station is unavailable when every radio it has an address for is. Entries of
    // subchannels without an address (made for the standby sub-buttons) do not count.
    bool considered = false;
    bool allUnavailable = true;
    for (auto it = m_calledStatusTable.cbegin(); it != m_calledStatusTable.cend(); ++it) {
        const bool rx = it.key() >= RxKeyOffset;
        const uint index = rx ? it.key() - RxKeyOffset : it.key();
        if (index >= uint(SubchannelCount) || !isSubchannelAvailable(int(index), rx))
            continue;
        considered = true;
        if (it.value() != 1)
            allUnavailable = false;
    }
    setStationCalledStatus(considered && allUnavailable ? 1 : 0, false);

    // Standby sub-buttons of the reserve radios show their own transmit status.
    for (ZURVRadioEd137ButtonBase *button : subchannelButtons()) {
        const uint cid = button->property("radiocid").toUInt();
        if (cid < 1 || cid > 3)
            continue;
        applyAddressStatus(button, m_calledStatusTable.value(cid, 0));
    }
}

int ZURVRadioStationEd137::findCalledIndex(const QString &addr, bool &isRx) const
{
    isRx = false;
    if (addr.isEmpty())
        return -1; // would only find the empty slots of unconfigured subchannels
    const int rx = m_rxAddrList.indexOf(addr);
    if (rx >= 0) {
        isRx = true;
        return rx;
    }
    return m_txAddrList.indexOf(addr);
}

QVector<int> ZURVRadioStationEd137::findCalledIndexes(const QString &addr, bool isRx) const
{
    static const QString defaultPort = QStringLiteral(":5060");
    const QStringList &list = isRx ? m_rxAddrList : m_txAddrList;
    const bool withPort = addr.endsWith(defaultPort);
    const QString shortened = withPort ? addr.left(addr.size() - defaultPort.size()) : QString();
    QVector<int> positions;
    if (addr.isEmpty())
        return positions; // would only find the empty slots of unconfigured subchannels
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i) == addr || (withPort && list.at(i) == shortened))
            positions.append(i);
    }
    return positions;
}

// ---- copy ----

void ZURVRadioStationEd137::cloneTo(ZURVRadioStationEd137 *target) const
{
    if (!target)
        return;
    target->setFont(font());
    target->setButtonKind(m_buttonKind);
    target->setListenOnly(m_listenOnly);
    target->setPowerSwitch(m_powerSwitch);
    target->setBSSSwitch(m_bssSwitch);
    target->m_bssAllowPreferredTxSelection = m_bssAllowPreferredTxSelection;
    target->setSelcal(m_selcal);
    target->m_rteModeNormal = m_rteModeNormal;
    target->m_rteModeSelcal = m_rteModeSelcal;
    target->setStandbySwitch(m_standbySwitch);
    target->setChannelID(m_channelID);
    target->setCaller(m_caller);
    target->setRxAddrList(m_rxAddrList);
    target->setTxAddrList(m_txAddrList);
    target->m_rxFreqList = paddedToFour(m_rxFreqList);
    target->m_txFreqList = paddedToFour(m_txFreqList);
    target->m_rxMcastList = paddedToFour(m_rxMcastList);
    target->setRadioTitle(m_radioTitle);
    target->setRadioFrequency(m_radioFrequency);
    target->m_radioFrequencyInit = m_radioFrequencyInit;
    target->m_radioFrequencyChangeAllowed = m_radioFrequencyChangeAllowed;
    target->setRadioGroupID(m_radioGroupID);
    target->setRadioPttWidth(m_radioPttWidth);
    target->m_bearingAddress = m_bearingAddress;
    target->m_sendBearing = m_sendBearing;
    target->m_tetraMode = m_tetraMode;
    target->setVexaListener(m_vexaListener);
    target->setVexaTalker(m_vexaTalker);
    target->setVexaPlayVolume(m_vexaPlayVolume);
    target->setVexaTalkVolume(m_vexaTalkVolume);
    target->setPttPriority(m_pttPriority);
    target->setRxPriority(m_rxPriority);
    target->setRxPreventOff(m_rxPreventOff);
    target->setRxPreventOffLocal(m_rxPreventOffLocal);
    target->setTxHoldToActivate(m_txHoldToActivate);
    target->setShowSessionlessVad(m_showSessionlessVad);
    target->m_excludeFromShortdoc = m_excludeFromShortdoc;
    target->m_excludeFromVolume = m_excludeFromVolume;
    target->m_excludeFromSplit = m_excludeFromSplit;
    target->m_volumeAdjustAllowed = m_volumeAdjustAllowed;
    target->setVexaPttList(m_vexaPttList);
    target->setVexaPttButtonList(vexaPttButtonList());
    target->m_dependentList = m_dependentList;
    target->resize(size());
    target->refreshStyle();
}

// ---- input ----

void ZURVRadioStationEd137::int_powerSwitched(bool powerOn)
{
    emit radioPowerSwitched(powerOn);
}

void ZURVRadioStationEd137::int_bssSwitched(bool bssOn)
{
    if (m_radioGroupID >= 0)
        emit radioBssSwitched(bssOn);
}

void ZURVRadioStationEd137::int_bssSwitchedPriority(bool bssPrioOn)
{
    if (m_radioGroupID >= 0)
        emit radioBssSwitchedPriority(bssPrioOn);
}

void ZURVRadioStationEd137::int_selcalClicked()
{
    emit radioSelcalClicked();
}

void ZURVRadioStationEd137::int_selcalPressed()
{
    emit radioSelcalPressed();
}

void ZURVRadioStationEd137::int_standbyClicked()
{
    if (QObject *button = sender())
        emit radioStandbyClicked(uchar(button->property("radiocid").toUInt()));
}

void ZURVRadioStationEd137::int_standbyPressed()
{
    if (QObject *button = sender())
        emit radioStandbyPressed(uchar(button->property("radiocid").toUInt()));
}

void ZURVRadioStationEd137::int_clickedRadioMain()
{
    emit clickedRadioMain();
}

void ZURVRadioStationEd137::int_clickedRadioRx()
{
    emit clickedRadioRx();
}

void ZURVRadioStationEd137::int_clickedRadioTx()
{
    emit clickedRadioTx();
}

void ZURVRadioStationEd137::int_pressedRadioMain()
{
    if (m_mainButton->pressable || m_effectiveButtonKind == NoFixationKind)
        emit pressedRadioMain();
    else if (m_effectiveButtonKind == FixationKind)
        int_clickedRadioMain(); // a latching press is a click
}

void ZURVRadioStationEd137::int_releasedRadioMain()
{
    emit releasedRadioMain();
}

void ZURVRadioStationEd137::int_pttStuck()
{
    emit pttStuck();
}

void ZURVRadioStationEd137::int_pttStuckRelease()
{
    emit pttStuckRelease();
}

void ZURVRadioStationEd137::int_proxy_geometrychanged()
{
    if (designerMode())
        emit geometryChanged();
}

void ZURVRadioStationEd137::ShowContextMenu(QPoint pos)
{
    m_editor->showContextMenu(pos, "ZURVRadioStationEd137",
                              QT_TRANSLATE_NOOP("ZURVRadioStationEd137", "&Удалить кнопку радиостанции"));
}

void ZURVRadioStationEd137::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange)
        return;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget *widget = m_layout->itemAt(i)->widget();
        if (!widget)
            continue;
        // The vertical SELCAL word needs a smaller font; never below 1.
        widget->setFont(widget == m_selcalButton ? ZURVRadioEd137ButtonBase::smallerFont(font(), 4, 4) : font());
    }
    updateButtons();
}
