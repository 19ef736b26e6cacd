#include "zurvradioggsbuttonmain.h"

#include <QPainter>
#include <QTimer>

ZURVRadioGgsButtonMain::ZURVRadioGgsButtonMain(QWidget *parent)
    : ZURVRadioGgsButtonBase(parent),
      m_stuckTimer(new QTimer(this)),
      m_stuckFlasher(new QTimer(this)),
      m_releaseTimer(new QTimer(this))
{
    setProperty("radioMain", true);
    m_stuckTimer->setSingleShot(true);
    m_stuckTimer->setInterval(radioPttStuckTime());
    m_stuckFlasher->setInterval(1000);
    m_releaseTimer->setSingleShot(true);
    m_releaseTimer->setInterval(radioPttStuckReleaseTime());
    connect(m_stuckTimer, &QTimer::timeout, this, &ZURVRadioGgsButtonMain::pttStuckTimer_Timeout);
    connect(m_stuckFlasher, &QTimer::timeout, this, &ZURVRadioGgsButtonMain::pttStuckFlasherTimer_Timeout);
    connect(m_releaseTimer, &QTimer::timeout, this, &ZURVRadioGgsButtonMain::pttStuckReleaseTimer_Timeout);
}

void ZURVRadioGgsButtonMain::setLogicState(ZURV::ButtonLogicState state)
{
    const ZURV::ButtonLogicState previous = logicState();
    ZURVRadioGgsButtonBase::setLogicState(state);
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

void ZURVRadioGgsButtonMain::pttStuckTimer_Timeout()
{
    m_pttStuck = true;
    update();
    emit pttStuck();
    m_stuckFlasher->start();
}

void ZURVRadioGgsButtonMain::pttStuckFlasherTimer_Timeout()
{
    m_pttStuckFlash = !m_pttStuckFlash;
    update();
    emit pttStuck();
}

void ZURVRadioGgsButtonMain::pttStuckReleaseTimer_Timeout()
{
    emit pttStuckRelease();
}

void ZURVRadioGgsButtonMain::updateVexasInfo()
{
    // The main sub-button keeps no extra listener or talker.
    updatePttDeviceInfo();
}

void ZURVRadioGgsButtonMain::mouseReleaseEvent(QMouseEvent *event)
{
    releaseReportingDragOut(event);
}

void ZURVRadioGgsButtonMain::paintEvent(QPaintEvent *event)
{
    ZURVRadioGgsButtonBase::paintEvent(event);
    QPainter painter(this);
    if (m_pttStuck && m_pttStuckFlash)
        drawFrame(painter, 20, QColor(255, 0, 0, 150));
    if (designerMode())
        drawDesignerLabel(painter, tr("ZUD"));
}
