#include "zurvradiobuttonmain.h"

#include "zurvpttstucksupervisor.h"

#include <QPainter>

ZURVRadioButtonMain::ZURVRadioButtonMain(QWidget *parent)
    : ZURVRadioButtonBase(parent),
      m_pttSupervisor(new ZURVPttStuckSupervisor(this))
{
    setProperty("radioMain", true);
    connect(m_pttSupervisor, &ZURVPttStuckSupervisor::markChanged, this, QOverload<>::of(&QWidget::update));
    connect(m_pttSupervisor, &ZURVPttStuckSupervisor::pttStuck, this, &ZURVRadioButtonMain::pttStuck);
    connect(m_pttSupervisor, &ZURVPttStuckSupervisor::pttStuckRelease, this, &ZURVRadioButtonMain::pttStuckRelease);
}

void ZURVRadioButtonMain::setLogicState(ZURV::ButtonLogicState state)
{
    const ZURV::ButtonLogicState previous = logicState();
    ZURVRadioButtonBase::setLogicState(state);
    if (state == previous)
        return;
    m_pttSupervisor->restart(state == ZURV::LogicM, radioPttStuckTime(), radioPttStuckReleaseTime());
    update();
}

bool ZURVRadioButtonMain::pttIsStuck() const
{
    return m_pttSupervisor->stuck();
}

bool ZURVRadioButtonMain::pttStuckFlashPhase() const
{
    return m_pttSupervisor->flashPhase();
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
    if (m_pttSupervisor->stuck() && m_pttSupervisor->flashPhase())
        drawFrame(painter, 20, QColor(255, 0, 0, 150));
    if (selcalInprogress)
        drawFrame(painter, 10, QColor(0, 0, 255, 100));
}
