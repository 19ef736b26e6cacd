#include "zurvradioed137buttonbase.h"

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

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QRect corners(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

} // namespace

ZURVRadioEd137ButtonBase::ZURVRadioEd137ButtonBase(QWidget *parent)
    : QPushButton(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setProperty("alerting", false);
    setProperty("alertOn", false);
    setProperty("alertExOn", false);

    m_stopTimer = new QTimer(this);
    m_stopTimer->setSingleShot(true);
    m_stopTimer->setInterval(3000);
    connect(m_stopTimer, &QTimer::timeout, this, &ZURVRadioEd137ButtonBase::flashStopperTimer_Timeout);

    // A release emitted while the button is still down is an auto-repeat step, not the end of the press.
    connect(this, &QAbstractButton::released, this, [this] {
        if (!isDown())
            m_releaseOwed = false;
    });
}

ZURVRadioEd137ButtonBase::~ZURVRadioEd137ButtonBase() = default;

QFont ZURVRadioEd137ButtonBase::smallerFont(const QFont &base, int pixelStep, int pointStep)
{
    QFont font = base;
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, font.pixelSize() - pixelStep));
    else if (font.pointSize() > 0)
        font.setPointSize(std::max(1, font.pointSize() - pointStep));
    return font;
}

void ZURVRadioEd137ButtonBase::setLogicState(ZURV::ButtonLogicState state)
{
    if (state == m_logicState)
        return;
    if (m_logicState == ZURV::LogicNone)
        setMediaOn(false, false, false);
    ZURV::setLogicStyleProperties(this, state);
    if (state == ZURV::LogicNone)
        setMediaOn(false, false, false);
    m_logicState = state;
    refreshStyle();
    // Voice seen without a session shows again once the sub-button is idle.
    if (m_sessionlessVoice && state == ZURV::LogicNone)
        setMediaOn(true, true, true);
}

void ZURVRadioEd137ButtonBase::setMediaOn(bool v, bool lz, bool sl)
{
    if (sl) {
        // Not even remembered while hidden, so it cannot reappear on the return to idle.
        if (!showSessionlessVad)
            return;
        m_sessionlessVoice = v;
        if (m_logicState == ZURV::LogicM) {
            emit logmsg(QStringLiteral("setMediaOn(v=%1,lz=%2,sl=%3,rx=%4)->HIDE")
                            .arg(flag(v), flag(lz), flag(true), flag(isRx)));
            return;
        }
    }
    emit logmsg(QStringLiteral("setMediaOn(v=%1,lz=%2,sl=%3,rx=%4)").arg(flag(v), flag(lz), flag(sl), flag(isRx)));

    if (v == m_alerting && !m_stopTimer->isActive())
        return;
    if (!v && lz) {
        m_stopTimer->start(m_stopTimer->interval());
        return;
    }
    m_stopTimer->stop();
    if (v == m_alerting)
        return;

    m_alerting = v;
    setProperty("alerting", m_alerting);
    if (m_alerting) {
        delete m_flashTimer;
        m_flashTimer = new QTimer(this);
        connect(m_flashTimer, &QTimer::timeout, this, &ZURVRadioEd137ButtonBase::flashButton);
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
        setProperty("alertExOn", false);
        refreshStyle();
        emit flashingChanged(false);
    }
    if (m_logicState != ZURV::LogicNone)
        emit alertingChanged(m_alerting, isRx);
}

void ZURVRadioEd137ButtonBase::flashButton()
{
    m_flashPhase = !m_flashPhase;
    setProperty("alertOn", false);
    setProperty("alertExOn", false);
    setProperty(m_logicState == ZURV::LogicM ? "alertOn" : "alertExOn", m_flashPhase);
    refreshStyle();
    emit flashingChanged(m_flashPhase);
}

void ZURVRadioEd137ButtonBase::flashStopperTimer_Timeout()
{
    setMediaOn(false, false, false);
}

void ZURVRadioEd137ButtonBase::setVoiceDetectFlashTimeout(int ms)
{
    m_stopTimer->setInterval(ms);
}

int ZURVRadioEd137ButtonBase::voiceDetectFlashTimeout() const
{
    return m_stopTimer->interval();
}

void ZURVRadioEd137ButtonBase::setDesignerMode(bool on)
{
    if (on == m_designerMode)
        return;
    m_designerMode = on;
    update(); // the main sub-button shows or hides its designer label
    if (!on)
        return; // the next device update recomputes the icons
    for (QString *icon : {&m_deviceIcon, &m_extra[0].icon, &m_extra[1].icon}) {
        if (*icon == noDeviceIcon)
            icon->clear();
    }
}

void ZURVRadioEd137ButtonBase::refreshStyle()
{
    ZURV::refreshStyle(this);
}

void ZURVRadioEd137ButtonBase::setPriority(int priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    update();
}

void ZURVRadioEd137ButtonBase::setBssOn(bool on)
{
    if (on == m_bssOn)
        return;
    m_bssOn = on;
    update();
}

void ZURVRadioEd137ButtonBase::setBssActiveChannel(bool on)
{
    if (on == m_bssActiveChannel)
        return;
    m_bssActiveChannel = on;
    update();
}

void ZURVRadioEd137ButtonBase::setRadioGroupID(int id)
{
    m_radioGroupID = id;
    update();
}

void ZURVRadioEd137ButtonBase::setBssPreferredTx(bool on)
{
    if (on == m_bssPreferredTx)
        return;
    m_bssPreferredTx = on;
    setProperty("radioBssPrefTx", on);
    refreshStyle();
}

void ZURVRadioEd137ButtonBase::setRadioPttStuckTime(int ms)
{
    m_radioPttStuckTime = ms;
}

void ZURVRadioEd137ButtonBase::setRadioPttStuckReleaseTime(int ms)
{
    m_radioPttStuckReleaseTime = ms;
}

void ZURVRadioEd137ButtonBase::setVexa(int id)
{
    if (id == m_vexa)
        return;
    m_vexa = id;
    updateVexasInfo();
}

void ZURVRadioEd137ButtonBase::setVexaExtraListener(int id)
{
    if (id == m_extra[0].id)
        return;
    m_extra[0].id = id;
    updateVexasExtraInfo();
}

void ZURVRadioEd137ButtonBase::setVexaExtraTalker(int id)
{
    if (id == m_extra[1].id)
        return;
    m_extra[1].id = id;
    updateVexasExtraInfo();
}

void ZURVRadioEd137ButtonBase::setVexaChannelsInfo(const QMap<int, QString> &info)
{
    if (info == m_vexaChannelsInfo)
        return;
    m_vexaChannelsInfo = info;
    updateVexasInfo();
}

bool ZURVRadioEd137ButtonBase::sideDevice(int id, bool receiveSide, QString &name, QString &colour) const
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
    // Only real ids have an absent form; AbsentDeviceKeyBase - (-1) would not fit an int.
    if (id >= 0 && m_vexaChannelsInfo.contains(AbsentDeviceKeyBase - id)) {
        name = m_vexaChannelsInfo.value(AbsentDeviceKeyBase - id);
        colour = QStringLiteral("red");
    } else {
        name = m_vexaChannelsInfo.value(commonKey);
    }
    return true;
}

void ZURVRadioEd137ButtonBase::updateVexasInfo()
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

void ZURVRadioEd137ButtonBase::updateVexasExtraInfo()
{
}

void ZURVRadioEd137ButtonBase::setMuxedVexaChannels(const QMap<unsigned int, QString> &devices)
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

void ZURVRadioEd137ButtonBase::updatePttDeviceInfo()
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
    updateVexasExtraInfo();
}

void ZURVRadioEd137ButtonBase::updateExtraDevice(ExtraDevice &record, bool listener)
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

void ZURVRadioEd137ButtonBase::updateExtraDevicesInfo()
{
    updateExtraDevice(m_extra[0], true);
    updateExtraDevice(m_extra[1], false);
    update();
}

void ZURVRadioEd137ButtonBase::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_releaseOwed = true;
    if (pressable) {
        QPushButton::mousePressEvent(event);
        return;
    }
    event->accept();
    emit pressed();
}

void ZURVRadioEd137ButtonBase::mouseMoveEvent(QMouseEvent *event)
{
    // Leaving a held sub-button neither releases it nor emits released().
    event->accept();
}

void ZURVRadioEd137ButtonBase::releaseReportingDragOut(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->localPos().toPoint();
    if (!rect().contains(at) && m_releaseOwed) {
        m_releaseOwed = false;
        emit released();
    }
}

void ZURVRadioEd137ButtonBase::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        setFont(font());
}

bool ZURVRadioEd137ButtonBase::pressedShift() const
{
    return isEnabled() && pressable && (isDown() || isChecked());
}

bool ZURVRadioEd137ButtonBase::pressedLook() const
{
    const QVariant allowed = property("radioPttAllowed");
    return pressedShift() && addressStatus != 1 && (!allowed.isValid() || allowed.toBool());
}

QRect ZURVRadioEd137ButtonBase::iconBox(IconBox which, bool pressed) const
{
    const int w = width();
    const int h = height();
    QRect box;
    switch (which) {
    case IconBox::Top:
        box = corners(w - 19, 3, w - 4, 18);
        break;
    case IconBox::Centred:
        box = corners(w - 19, h / 2 - 8, w - 4, h / 2 + 7);
        break;
    case IconBox::Bottom:
        box = corners(w - 19, h - 19, w - 4, h - 4);
        break;
    }
    return pressed ? box.translated(1, 1) : box;
}

void ZURVRadioEd137ButtonBase::drawIcon(QPainter &painter, const QRect &box, const QString &path) const
{
    if (path.isEmpty())
        return;
    const QPixmap pixmap(path);
    if (!pixmap.isNull())
        painter.drawPixmap(box, pixmap);
}

void ZURVRadioEd137ButtonBase::drawNumber(QPainter &painter, const QRect &iconRect, int position,
                                          const QString &iconPath, const QColor &colour) const
{
    const bool speaker = iconPath.contains(QLatin1String("~audio-speaker~"), Qt::CaseInsensitive)
                         || iconPath.contains(QLatin1String("Speaker"), Qt::CaseInsensitive);
    if (!(position > 1 || (position == 1 && speaker)))
        return;
    QFont font = this->font();
    font.setPixelSize(12);
    font.setStyle(QFont::StyleNormal);
    font.setWeight(75);
    font.setStrikeOut(false);
    font.setUnderline(false);
    font.setFamily(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(iconRect.translated(-15, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(position));
    painter.restore();
}

void ZURVRadioEd137ButtonBase::drawFrame(QPainter &painter, int percent, const QColor &colour) const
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

void ZURVRadioEd137ButtonBase::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    const bool look = pressedLook();
    const bool inMux = m_logicState == ZURV::LogicM;

    // Voice frame.
    if (showSessionlessVad && property("alertExOn").toBool())
        drawFrame(painter, 20, QColor(255, 255, 32, 220));

    // Device icons.
    const bool muxedShown = inMux && (!m_muxedIcon.isEmpty() || (isTx && !m_deviceIcon.isEmpty()))
                            && !(isRx && m_bssOn && !m_bssActiveChannel);
    if (muxedShown) {
        const QRect box = iconBox(centeredIcon ? IconBox::Centred : IconBox::Top, look);
        if (!m_muxedIcon.isEmpty()) {
            drawIcon(painter, box, m_muxedIcon);
            drawNumber(painter, box, m_muxedPosition, m_muxedIcon, Qt::white);
        } else {
            drawIcon(painter, box, m_deviceIcon);
            drawNumber(painter, box, m_devicePosition, m_deviceIcon, numberGrey);
        }
    } else if (isEnabled()) {
        const bool stateShowsDevice = m_logicState == ZURV::LogicWSA || m_logicState == ZURV::LogicWM
                                      || m_logicState == ZURV::LogicWD
                                      || (m_logicState == ZURV::LogicNone && displayVexasAtIdle);
        if (!m_deviceIcon.isEmpty() && (stateShowsDevice || m_designerMode || centeredIcon)) {
            const QRect box = iconBox(centeredIcon ? IconBox::Centred : IconBox::Top, look);
            drawIcon(painter, box, m_deviceIcon);
            drawNumber(painter, box, m_devicePosition, m_deviceIcon,
                       m_deviceIcon.contains(QLatin1String("red")) ? QColor(Qt::red) : numberGrey);
        }
        if (centeredIcon) {
            for (int i = 0; i < 2; ++i) {
                const ExtraDevice &record = m_extra[i];
                const bool useMuxed = inMux && !record.muxedIcon.isEmpty();
                const QString icon = useMuxed ? record.muxedIcon : record.icon;
                const int position = useMuxed ? record.muxedPosition : record.position;
                if (icon.isEmpty())
                    continue;
                const QRect box = iconBox(i == 0 ? IconBox::Top : IconBox::Bottom, look);
                drawIcon(painter, box, icon);
                QColor colour = numberGrey;
                if (icon.contains(QLatin1String("red")))
                    colour = Qt::red;
                else if (icon.contains(QLatin1String("white")))
                    colour = Qt::white;
                drawNumber(painter, box, position, icon, colour);
            }
        }
    }

    // Best-signal group text.
    if (isRx && m_bssOn && inMux) {
        QFont font = smallerFont(this->font(), 4, 3);
        font.setStyle(QFont::StyleNormal);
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
        painter.drawText(look ? corners(1, 1, w, h - 1) : corners(0, 0, w - 1, h - 2),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::AlignBottom,
                         tr("BSS: %1").arg(m_radioGroupID));
        painter.restore();
    }

    // Retransmission icon.
    if (retranslateMode != 0 && (isTx || (isRx && (retranslateMode & 2)))) {
        const QString icon = QStringLiteral(":/icons/retranslate%1.png").arg(inMux ? QStringLiteral("-white") : QString());
        drawIcon(painter,
                 look ? corners(w / 2 - 13, h - 15, w / 2 + 15, h - 2) : corners(w / 2 - 14, h - 16, w / 2 + 14, h - 3),
                 icon);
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
