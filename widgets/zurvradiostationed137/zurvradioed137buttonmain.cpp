#include "zurvradioed137buttonmain.h"

#include "zurvpttstucksupervisor.h"

#include <QPainter>

ZURVRadioEd137ButtonMain::ZURVRadioEd137ButtonMain(QWidget *parent)
    : ZURVRadioEd137ButtonBase(parent),
      m_pttSupervisor(new ZURVPttStuckSupervisor(this))
{
    setProperty("radioMain", true);
    connect(m_pttSupervisor, &ZURVPttStuckSupervisor::markChanged, this, QOverload<>::of(&QWidget::update));
    connect(m_pttSupervisor, &ZURVPttStuckSupervisor::pttStuck, this, &ZURVRadioEd137ButtonMain::pttStuck);
    connect(m_pttSupervisor, &ZURVPttStuckSupervisor::pttStuckRelease, this, &ZURVRadioEd137ButtonMain::pttStuckRelease);
}

void ZURVRadioEd137ButtonMain::setLogicState(ZURV::ButtonLogicState state)
{
    const ZURV::ButtonLogicState previous = logicState();
    ZURVRadioEd137ButtonBase::setLogicState(state);
    if (state == previous)
        return;
    m_pttSupervisor->restart(state == ZURV::LogicM, radioPttStuckTime(), radioPttStuckReleaseTime());
    update();
}

bool ZURVRadioEd137ButtonMain::pttIsStuck() const
{
    return m_pttSupervisor->stuck();
}

bool ZURVRadioEd137ButtonMain::pttStuckFlashPhase() const
{
    return m_pttSupervisor->flashPhase();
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
    if (m_pttSupervisor->stuck() && m_pttSupervisor->flashPhase())
        drawFrame(painter, 20, QColor(255, 0, 0, 150));
    // Tells the editor's user which kind of station this is; it does not move when pressed.
    if (designerMode())
        ZURV::drawDesignerLabel(painter, font(), size(), tr("ED-137"), true);
}
