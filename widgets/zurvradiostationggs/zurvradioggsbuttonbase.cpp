#include "zurvradioggsbuttonbase.h"

#include "vexadevicehelpers.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace {

const QString noDeviceIcon = QStringLiteral(":/icons/vexa/nodevice.png");
const QColor numberGrey(88, 88, 88);

// The font made smaller: by pixels when it is sized in pixels, else by points; never below 1.
QFont smallerFont(const QFont &base, int pixelStep, int pointStep)
{
    QFont font = base;
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, font.pixelSize() - pixelStep));
    else if (font.pointSize() > 0)
        font.setPointSize(std::max(1, font.pointSize() - pointStep));
    return font;
}

QRect corners(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

QColor numberColour(const QString &icon, bool whiteAllowed)
{
    if (icon.contains(QLatin1String("red")))
        return Qt::red;
    if (whiteAllowed && icon.contains(QLatin1String("white")))
        return Qt::white;
    return numberGrey;
}

} // namespace

ZURVRadioGgsButtonBase::ZURVRadioGgsButtonBase(QWidget *parent)
    : QPushButton(parent)
{
    setProperty("alerting", false);
    setProperty("alertOn", false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);

    m_stopTimer = new QTimer(this);
    m_stopTimer->setSingleShot(true);
    m_stopTimer->setInterval(3000);
    connect(m_stopTimer, &QTimer::timeout, this, &ZURVRadioGgsButtonBase::flashStopperTimer_Timeout);

    // A release emitted while the button is still down is an auto-repeat step, not the end of
    // the press; any other one settles the press.
    connect(this, &QAbstractButton::released, this, [this] {
        if (!isDown())
            m_releaseOwed = false;
    });
}

ZURVRadioGgsButtonBase::~ZURVRadioGgsButtonBase() = default;

void ZURVRadioGgsButtonBase::setLogicState(ZURV::ButtonLogicState state)
{
    if (state == m_logicState)
        return;
    m_logicState = state;
    ZURV::setLogicStyleProperties(this, state);
    if (state == ZURV::LogicNone)
        setMediaOn(false, false);
    refreshStyle();
}

void ZURVRadioGgsButtonBase::setMediaOn(bool on, bool delayedOff)
{
    if (on == m_alerting && !m_stopTimer->isActive())
        return;
    if (on) {
        // Voice is shown only on a multiplexed channel.
        if (m_logicState != ZURV::LogicM)
            return;
        m_stopTimer->stop();
    } else {
        if (delayedOff) {
            m_stopTimer->start();
            return;
        }
        m_stopTimer->stop();
    }
    if (on == m_alerting)
        return;

    m_alerting = on;
    setProperty("alerting", m_alerting);
    if (m_alerting) {
        delete m_flashTimer;
        m_flashTimer = new QTimer(this);
        connect(m_flashTimer, &QTimer::timeout, this, &ZURVRadioGgsButtonBase::flashButton);
        m_flashPhase = false;
        flashButton();
        m_flashTimer->start(300);
    } else {
        if (m_flashTimer) {
            m_flashTimer->disconnect(this);
            m_flashTimer->stop();
            delete m_flashTimer;
            m_flashTimer = nullptr;
        }
        m_flashPhase = false;
        setProperty("alertOn", false);
        refreshStyle();
        emit flashingChanged(false);
    }
    emit alertingChanged(m_alerting, isRx);
}

void ZURVRadioGgsButtonBase::flashButton()
{
    m_flashPhase = !m_flashPhase;
    // Set false first so that the style sheet is evaluated again.
    setProperty("alertOn", false);
    setProperty("alertOn", m_flashPhase);
    refreshStyle();
    emit flashingChanged(m_flashPhase);
}

void ZURVRadioGgsButtonBase::flashStopperTimer_Timeout()
{
    setMediaOn(false, false);
}

void ZURVRadioGgsButtonBase::setVoiceDetectFlashTimeout(int ms)
{
    m_stopTimer->setInterval(ms);
}

int ZURVRadioGgsButtonBase::voiceDetectFlashTimeout() const
{
    return m_stopTimer->interval();
}

void ZURVRadioGgsButtonBase::setDesignerMode(bool on)
{
    if (on == m_designerMode)
        return;
    m_designerMode = on;
    if (!on)
        return; // the next device update computes the icons again
    // The editor shows no "missing device" marks.
    bool cleared = false;
    for (QString *icon : {&m_deviceIcon, &m_extra[0].icon, &m_extra[1].icon}) {
        if (*icon == noDeviceIcon) {
            icon->clear();
            cleared = true;
        }
    }
    if (cleared)
        update();
}

void ZURVRadioGgsButtonBase::refreshStyle()
{
    ZURV::refreshStyle(this);
}

void ZURVRadioGgsButtonBase::setPriority(int priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    update();
}

void ZURVRadioGgsButtonBase::setRadioGroupID(int id)
{
    if (id == m_radioGroupID)
        return;
    m_radioGroupID = id;
    update();
}

void ZURVRadioGgsButtonBase::setBssOn(bool on)
{
    if (on == m_bssOn)
        return;
    m_bssOn = on;
    update();
}

void ZURVRadioGgsButtonBase::setBssActiveChannel(bool on)
{
    if (on == m_bssActiveChannel)
        return;
    m_bssActiveChannel = on;
    update();
}

void ZURVRadioGgsButtonBase::setRadioPttStuckTime(int ms)
{
    m_radioPttStuckTime = ms;
}

void ZURVRadioGgsButtonBase::setRadioPttStuckReleaseTime(int ms)
{
    m_radioPttStuckReleaseTime = ms;
}

void ZURVRadioGgsButtonBase::setVexa(int id)
{
    if (id == m_vexa)
        return;
    m_vexa = id;
    updateVexasInfo();
}

void ZURVRadioGgsButtonBase::setVexaExtraListener(int id)
{
    if (id == m_extra[0].id)
        return;
    m_extra[0].id = id;
    updateVexasExtraInfo();
}

void ZURVRadioGgsButtonBase::setVexaExtraTalker(int id)
{
    if (id == m_extra[1].id)
        return;
    m_extra[1].id = id;
    updateVexasExtraInfo();
}

void ZURVRadioGgsButtonBase::setVexaChannelsInfo(const QMap<int, QString> &info)
{
    if (info == m_vexaChannelsInfo)
        return;
    m_vexaChannelsInfo = info;
    updateVexasInfo();
}

bool ZURVRadioGgsButtonBase::sideDevice(int id, bool receiveSide, QString &name, QString &colour) const
{
    const int widgetKey = receiveSide ? -3 : -4;
    const int commonKey = receiveSide ? -1 : -2;
    colour.clear();
    if (m_vexaChannelsInfo.contains(widgetKey)) {
        name = m_vexaChannelsInfo.value(widgetKey);
        return true;
    }
    if (!m_vexaChannelsInfo.contains(commonKey))
        return false;
    // Only real ids have an absent form: AbsentDeviceKeyBase - id does not fit an int for id < 0.
    if (id >= 0 && m_vexaChannelsInfo.contains(AbsentDeviceKeyBase - id)) {
        name = m_vexaChannelsInfo.value(AbsentDeviceKeyBase - id);
        colour = QStringLiteral("red");
    } else {
        name = m_vexaChannelsInfo.value(commonKey);
    }
    return true;
}

void ZURVRadioGgsButtonBase::updateVexasInfo()
{
    m_devicePosition = -1;
    QString name;
    QString colour;
    if (m_vexa != -1 && m_vexaChannelsInfo.contains(m_vexa)) {
        name = m_vexaChannelsInfo.value(m_vexa);
        m_deviceIcon = ZURV::getVexaIconNameForButton(name, QString());
        m_devicePosition = getVexaDevicePosition(name, true);
    } else if (m_designerMode) {
        m_deviceIcon.clear();
    } else if (sideDevice(m_vexa, isRx, name, colour)) {
        m_deviceIcon = ZURV::getVexaIconNameForButton(name, colour);
        m_devicePosition = getVexaDevicePosition(name, true);
    } else {
        m_deviceIcon = noDeviceIcon;
    }
    // The headspk side of a headset shows as its own device at the headset's position.
    if (m_devicePosition >= 5 && m_devicePosition <= 8 && m_deviceIcon.contains(QLatin1String("/headset"))) {
        m_devicePosition -= 4;
        m_deviceIcon.replace(QLatin1String("/headset"), QLatin1String("/headspk"));
    }
    update();
    updateVexasExtraInfo();
}

void ZURVRadioGgsButtonBase::updateVexasExtraInfo()
{
}

void ZURVRadioGgsButtonBase::setMuxedVexaChannels(const QMap<uint, QString> &devices)
{
    m_muxedVexa = -1;
    m_muxedPosition = -1;
    m_muxedVexaName.clear();
    m_muxedIcon.clear();
    for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
        const QString &name = it.value();
        if (name.isEmpty() || name.contains(QLatin1String("line"), Qt::CaseInsensitive))
            continue;
        m_muxedVexa = int(it.key());
        m_muxedVexaName = name;
        m_muxedIcon = ZURV::getVexaIconNameForButton(name, QStringLiteral("white"));
        m_muxedPosition = getVexaDevicePosition(name, true);
        break;
    }
    if (m_muxedPosition >= 5 && m_muxedPosition <= 8 && m_muxedIcon.contains(QLatin1String("/headset"))) {
        m_muxedPosition -= 4;
        m_muxedIcon.replace(QLatin1String("/headset"), QLatin1String("/headspk"));
    }
    update();
}

void ZURVRadioGgsButtonBase::updatePttDeviceInfo()
{
    m_devicePosition = -1;
    m_muxedPosition = -1;
    m_deviceIcon.clear();
    m_muxedIcon.clear();
    auto fromName = [this](const QString &name) {
        m_deviceIcon = ZURV::getVexaIconNameForButton(name, QString());
        m_devicePosition = getVexaDevicePosition(name, true);
        m_muxedIcon = ZURV::getVexaIconNameForButton(name, QStringLiteral("white"));
        m_muxedPosition = m_devicePosition;
    };
    if (m_vexa != -1 && m_vexaChannelsInfo.contains(m_vexa)) {
        fromName(m_vexaChannelsInfo.value(m_vexa));
    } else if (!m_designerMode) {
        // -5: the PTT device name the GUI gives, "*" for several, "-" for none.
        const QString ptt = m_vexaChannelsInfo.value(-5);
        if (ptt.isEmpty()) {
            m_deviceIcon = noDeviceIcon;
            m_muxedIcon = noDeviceIcon;
        } else if (ptt == QLatin1String("*")) {
            m_deviceIcon = QStringLiteral(":/icons/vexa/multiptt.png");
            m_muxedIcon = QStringLiteral(":/icons/vexa/multiptt-white.png");
        } else if (ptt != QLatin1String("-")) {
            fromName(ptt);
        }
    }
    update();
}

void ZURVRadioGgsButtonBase::updateExtraDevice(ExtraDevice &record, bool listener)
{
    record.position = -1;
    record.muxedPosition = -1;
    record.icon.clear();
    record.muxedIcon.clear();
    QString name;
    QString colour;
    if (record.id != -1 && m_vexaChannelsInfo.contains(record.id)) {
        name = m_vexaChannelsInfo.value(record.id);
    } else if (m_designerMode) {
        return;
    } else if (!sideDevice(record.id, listener, name, colour)) {
        record.icon = noDeviceIcon;
        return;
    }
    record.icon = ZURV::getVexaIconNameForButton(name, colour);
    record.position = getVexaDevicePosition(name, true);
    record.muxedIcon = ZURV::getVexaIconNameForButton(name, QStringLiteral("white"));
    record.muxedPosition = record.position;
}

void ZURVRadioGgsButtonBase::updateExtraDevicesInfo()
{
    updateExtraDevice(m_extra[0], true);
    updateExtraDevice(m_extra[1], false);
    update();
}

void ZURVRadioGgsButtonBase::mousePressEvent(QMouseEvent *event)
{
    if (!pressable) {
        event->accept();
        emit pressed();
        return;
    }
    QPushButton::mousePressEvent(event);
    // Only a press that took the button down is owed a release.
    if (event->button() == Qt::LeftButton)
        m_releaseOwed = isDown();
}

void ZURVRadioGgsButtonBase::mouseMoveEvent(QMouseEvent *event)
{
    // Leaving a held sub-button neither releases it nor emits released().
    event->accept();
}

void ZURVRadioGgsButtonBase::releaseReportingDragOut(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (!rect().contains(event->localPos().toPoint()) && m_releaseOwed) {
        m_releaseOwed = false;
        emit released();
    }
}

void ZURVRadioGgsButtonBase::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        setFont(font());
}

bool ZURVRadioGgsButtonBase::pressedShift() const
{
    return isEnabled() && pressable && (isDown() || isChecked());
}

bool ZURVRadioGgsButtonBase::pressedLook() const
{
    const QVariant allowed = property("radioPttAllowed");
    return pressedShift() && addressStatus != 1 && (!allowed.isValid() || allowed.toBool());
}

QRect ZURVRadioGgsButtonBase::iconBox(int top, bool pressed) const
{
    const QRect box = corners(width() - 19, top, width() - 4, top + 15);
    return pressed ? box.translated(1, 1) : box;
}

void ZURVRadioGgsButtonBase::drawIcon(QPainter &painter, const QRect &box, const QString &path) const
{
    if (path.isEmpty())
        return;
    const QPixmap pixmap(path);
    if (!pixmap.isNull())
        painter.drawPixmap(box, pixmap);
}

void ZURVRadioGgsButtonBase::drawNumber(QPainter &painter, const QRect &iconRect, int position,
                                        const QString &iconPath, const QColor &colour) const
{
    // Position 1 is implied, except for speakers, which have no other mark of their place.
    const bool speaker = iconPath.contains(QLatin1String("~audio-speaker~"), Qt::CaseInsensitive)
                         || iconPath.contains(QLatin1String("Speaker"), Qt::CaseInsensitive);
    if (!(position > 1 || (position == 1 && speaker)))
        return;
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(75);
    font.setFamily(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(iconRect.translated(-15, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(position));
    painter.restore();
}

void ZURVRadioGgsButtonBase::drawFrame(QPainter &painter, int percent, const QColor &colour) const
{
    const int w = width();
    const int h = height();
    const int p = std::min(w, h) * percent / 100;
    QPen pen(colour);
    pen.setWidth(p);
    pen.setJoinStyle(Qt::MiterJoin);
    QRect frame = corners(p / 2 + 2, p / 2 + 2, w - p / 2 - 3, h - p / 2 - 3);
    if (pressedShift())
        frame.translate(1, 1);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    painter.restore();
}

void ZURVRadioGgsButtonBase::drawDesignerLabel(QPainter &painter, const QString &text) const
{
    QFont font = smallerFont(this->font(), 5, 5);
    font.setWeight(75);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::red);
    painter.drawText(corners(3, 0, width() - 1, height() - 3), Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

void ZURVRadioGgsButtonBase::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    const bool look = pressedLook();
    const bool inMux = m_logicState == ZURV::LogicM;
    const int mainTop = isBss ? h / 2 - 8 : 3;

    // Device icons. A receive channel that is not the one best signal selected shows no
    // multiplexed device.
    if (inMux && !(isRx && m_bssOn && !m_bssActiveChannel)) {
        const QRect box = iconBox(mainTop, look);
        if (!m_muxedIcon.isEmpty()) {
            drawIcon(painter, box, m_muxedIcon);
            drawNumber(painter, box, m_muxedPosition, m_muxedIcon, Qt::white);
        } else if (!m_deviceIcon.isEmpty()) {
            drawIcon(painter, box, m_deviceIcon);
            drawNumber(painter, box, m_devicePosition, m_deviceIcon, Qt::white);
        }
    } else if (isEnabled() && !m_deviceIcon.isEmpty()) {
        const bool stateShowsDevice = m_logicState == ZURV::LogicNone || m_logicState == ZURV::LogicWSA
                                      || m_logicState == ZURV::LogicWM || m_logicState == ZURV::LogicWD;
        if (stateShowsDevice || m_designerMode || isBss) {
            const QRect box = iconBox(mainTop, look);
            drawIcon(painter, box, m_deviceIcon);
            drawNumber(painter, box, m_devicePosition, m_deviceIcon, numberColour(m_deviceIcon, false));
        }
    }
    if (isBss && isEnabled()) {
        for (int i = 0; i < 2; ++i) {
            const ExtraDevice &record = m_extra[i];
            const bool useMuxed = inMux && !record.muxedIcon.isEmpty();
            const QString icon = useMuxed ? record.muxedIcon : record.icon;
            if (icon.isEmpty())
                continue;
            const QRect box = iconBox(i == 0 ? 3 : h - 19, look);
            drawIcon(painter, box, icon);
            drawNumber(painter, box, useMuxed ? record.muxedPosition : record.position, icon,
                       numberColour(icon, true));
        }
    }

    // Best-signal group of a receive channel in a best-signal selection.
    if (isRx && m_bssOn && inMux) {
        QFont font = smallerFont(this->font(), 4, 3);
        if (!m_bssActiveChannel)
            font.setWeight(QFont::Normal);
        QColor colour;
        if (m_bssActiveChannel)
            colour = m_flashPhase ? QColor(Qt::red) : QColor(0, 0, 160);
        else
            colour = m_flashPhase ? QColor(Qt::black) : QColor(Qt::white);
        painter.save();
        painter.setFont(font);
        painter.setPen(colour);
        QRect area = corners(0, 0, w - 1, h - 2);
        if (look)
            area.translate(1, 1);
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignBottom, tr("BSS: %1").arg(m_radioGroupID));
        painter.restore();
    }

    // Retransmission.
    if ((isTx && retranslateMode != 0) || (isRx && retranslateMode == 3)) {
        QRect box = corners(w / 2 - 14, h - 16, w / 2 + 14, h - 3);
        if (look)
            box.translate(1, 1);
        drawIcon(painter, box, QStringLiteral(":/icons/retranslate%1.png").arg(inMux ? QStringLiteral("-white") : QString()));
    }

    if (invalid)
        painter.fillRect(corners(0, 0, w - 1, h - 1), QColor(255, 0, 0, 30));

    if (invalidHw) {
        painter.save();
        painter.setPen(QPen(Qt::red, 1));
        painter.drawLine(4, 4, w - 4, h - 4);
        painter.drawLine(4, h - 4, w - 4, 4);
        painter.restore();
    }
}
