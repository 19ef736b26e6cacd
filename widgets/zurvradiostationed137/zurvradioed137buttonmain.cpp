#include "zurvradioed137buttonmain.h"

#include <QPainter>
#include <QTimer>

ZURVRadioEd137ButtonMain::ZURVRadioEd137ButtonMain(QWidget *parent)
    : ZURVRadioEd137ButtonBase(parent),
      m_stuckTimer(new QTimer(this)),
      m_stuckFlasher(new QTimer(this)),
      m_releaseTimer(new QTimer(this))
{
    setProperty("radioMain", true);
    m_stuckTimer->setSingleShot(true);
    m_stuckFlasher->setInterval(1000);
    m_releaseTimer->setSingleShot(true);
    connect(m_stuckTimer, &QTimer::timeout, this, &ZURVRadioEd137ButtonMain::pttStuckTimer_Timeout);
    connect(m_stuckFlasher, &QTimer::timeout, this, &ZURVRadioEd137ButtonMain::pttStuckFlasherTimer_Timeout);
    connect(m_releaseTimer, &QTimer::timeout, this, &ZURVRadioEd137ButtonMain::pttStuckReleaseTimer_Timeout);
}

void ZURVRadioEd137ButtonMain::setLogicState(ZURV::ButtonLogicState state)
{
    const ZURV::ButtonLogicState previous = logicState();
    ZURVRadioEd137ButtonBase::setLogicState(state);
    if (state == previous)
        return;
    m_pttStuck = false;
    m_pttStuckFlash = false;
    m_stuckFlasher->stop();
    m_stuckTimer->stop();
    m_releaseTimer->stop();
    if (state == ZURV::LogicM) {
        // Both run from the moment the PTT became active.
        if (radioPttStuckTime() > 0)
            m_stuckTimer->start(radioPttStuckTime());
        if (radioPttStuckReleaseTime() > 0)
            m_releaseTimer->start(radioPttStuckReleaseTime());
    }
    update();
}

void ZURVRadioEd137ButtonMain::pttStuckTimer_Timeout()
{
    m_pttStuck = true;
    update();
    emit pttStuck();
    m_stuckFlasher->start();
}

void ZURVRadioEd137ButtonMain::pttStuckFlasherTimer_Timeout()
{
    m_pttStuckFlash = !m_pttStuckFlash;
    update();
    emit pttStuck();
}

void ZURVRadioEd137ButtonMain::pttStuckReleaseTimer_Timeout()
{
    emit pttStuckRelease();
}

void ZURVRadioEd137ButtonMain::updateVexasInfo()
{
    updatePttDeviceInfo();
}

void ZURVRadioEd137ButtonMain::mouseReleaseEvent(QMouseEvent *event)
{
    releaseReportingDragOut(event);
}

void ZURVRadioEd137ButtonMain::paintEvent(QPaintEvent *event)
{
    ZURVRadioEd137ButtonBase::paintEvent(event);
    QPainter painter(this);
    if (m_pttStuck && m_pttStuckFlash)
        drawFrame(painter, 20, QColor(255, 0, 0, 150));
    if (designerMode()) {
        // Tells the editor's user which kind of station this is; it does not move when pressed.
        QFont font = smallerFont(this->font(), 5, 5);
        font.setStyle(QFont::StyleNormal);
        font.setStrikeOut(false);
        font.setUnderline(false);
        font.setWeight(75);
        painter.setFont(font);
        painter.setPen(Qt::red);
        painter.drawText(QRect(QPoint(3, 0), QPoint(width() - 1, height() - 3)), Qt::AlignLeft | Qt::AlignTop,
                         tr("ED-137"));
    }
}
