#include "zurvradioggsbuttonmain.h"

#include "zurvpttstucksupervisor.h"

#include <QPainter>

ZURVRadioGgsButtonMain::ZURVRadioGgsButtonMain(QWidget *parent)
    : ZURVRadioGgsButtonBase(parent),
      m_pttSupervisor(new ZURVPttStuckSupervisor(this))
{
    setProperty("radioMain", true);
    connect(m_pttSupervisor, &ZURVPttStuckSupervisor::markChanged, this, QOverload<>::of(&QWidget::update));
    connect(m_pttSupervisor, &ZURVPttStuckSupervisor::pttStuck, this, &ZURVRadioGgsButtonMain::pttStuck);
    connect(m_pttSupervisor, &ZURVPttStuckSupervisor::pttStuckRelease, this, &ZURVRadioGgsButtonMain::pttStuckRelease);
}

void ZURVRadioGgsButtonMain::setLogicState(ZURV::ButtonLogicState state)
{
    const ZURV::ButtonLogicState previous = logicState();
    ZURVRadioGgsButtonBase::setLogicState(state);
    if (state == previous)
        return;
    m_pttSupervisor->restart(state == ZURV::LogicM, radioPttStuckTime(), radioPttStuckReleaseTime());
    update();
}

bool ZURVRadioGgsButtonMain::pttIsStuck() const
{
    return m_pttSupervisor->stuck();
}

bool ZURVRadioGgsButtonMain::pttStuckFlashPhase() const
{
    return m_pttSupervisor->flashPhase();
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
    if (m_pttSupervisor->stuck() && m_pttSupervisor->flashPhase())
        drawFrame(painter, 20, QColor(255, 0, 0, 150));
    if (designerMode())
        drawDesignerLabel(painter, tr("ZUD"));
}
