#include "zurvradiobuttonmain.h"

#include <QPainter>
#include <QTimer>

ZURVRadioButtonMain::ZURVRadioButtonMain(QWidget *parent)
    : ZURVRadioButtonBase(parent),
      m_stuckTimer(new QTimer(this)),
      m_stuckFlasher(new QTimer(this)),
      m_releaseTimer(new QTimer(this))
{
    setProperty("radioMain", true);
    m_stuckTimer->setSingleShot(true);
    m_stuckFlasher->setInterval(1000);
    m_releaseTimer->setSingleShot(true);
    connect(m_stuckTimer, &QTimer::timeout, this, &ZURVRadioButtonMain::pttStuckTimer_Timeout);
    connect(m_stuckFlasher, &QTimer::timeout, this, &ZURVRadioButtonMain::pttStuckFlasherTimer_Timeout);
    connect(m_releaseTimer, &QTimer::timeout, this, &ZURVRadioButtonMain::pttStuckReleaseTimer_Timeout);
}

void ZURVRadioButtonMain::setLogicState(ZURV::ButtonLogicState state)
{
    const ZURV::ButtonLogicState previous = logicState();
    ZURVRadioButtonBase::setLogicState(state);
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

void ZURVRadioButtonMain::pttStuckTimer_Timeout()
{
    m_pttStuck = true;
    update();
    emit pttStuck();
    m_stuckFlasher->start();
}

void ZURVRadioButtonMain::pttStuckFlasherTimer_Timeout()
{
    m_pttStuckFlash = !m_pttStuckFlash;
    update();
    emit pttStuck();
}

void ZURVRadioButtonMain::pttStuckReleaseTimer_Timeout()
{
    emit pttStuckRelease();
}

void ZURVRadioButtonMain::updateVexasInfo()
{
    updatePttDeviceInfo();
}

void ZURVRadioButtonMain::updateVexasExtraInfo()
{
    updateExtraDevicesInfo();
}

void ZURVRadioButtonMain::mouseReleaseEvent(QMouseEvent *event)
{
    releaseReportingDragOut(event);
}

void ZURVRadioButtonMain::paintEvent(QPaintEvent *event)
{
    ZURVRadioButtonBase::paintEvent(event);
    QPainter painter(this);
    if (m_pttStuck && m_pttStuckFlash)
        drawFrame(painter, 20, QColor(255, 0, 0, 150));
    if (selcalInprogress)
        drawFrame(painter, 10, QColor(0, 0, 255, 100));
}
