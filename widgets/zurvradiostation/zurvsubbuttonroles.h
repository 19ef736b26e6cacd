#ifndef ZURVSUBBUTTONROLES_H
#define ZURVSUBBUTTONROLES_H

#include "zurvholdtoactivate.h"
#include "zurvpttstucksupervisor.h"
#include "zurvsubbuttonbase.h"

#include <QMouseEvent>
#include <QPainter>

class QProgressBar;

// The role sub-buttons that work alike in every radio station family. Each template sits
// between a family's sub-button base (Base) and the family's own role class (Derived), which
// declares the role's signals, so that every family keeps its class and signal names while
// the behaviour is written once. That class also declares the private slots int_clicked() (and,
// for the hold roles, int_released()), each handing on to the role's handleClicked() and
// handleReleased(), and befriends its role, which connects clicked() and released() to them.

// Power: always hold-to-activate; a release after 20 auto-repeat steps asks for the opposite
// power state. Power on looks like a sub-button in session (logic state 3).
template <class Derived, class Base>
class ZURVPowerSubButton : public Base
{
public:
    static constexpr int HoldSteps = 20;

    explicit ZURVPowerSubButton(QWidget *parent = nullptr)
        : Base(parent), m_hold(this, HoldSteps)
    {
        this->setProperty("radioPower", true);
        this->setIconSize(QSize(48, 48));
        this->setAutoRepeat(true);
        QObject::connect(this, &QAbstractButton::clicked, static_cast<Derived *>(this), &Derived::int_clicked);
        QObject::connect(this, &QAbstractButton::released, static_cast<Derived *>(this), &Derived::int_released);
    }

    bool powerOn() const { return m_powerOn; }
    void setPowerOn(bool on)
    {
        m_powerOn = on;
        this->setLogicState(on ? ZURV::LogicS : ZURV::LogicNone);
        this->refreshStyle();
        this->update();
    }
    int holdSteps() const { return m_hold.steps(); }
    QProgressBar *holdProgressBar() const { return m_hold.progressBar(); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override { this->releaseReportingDragOut(event); }

    void handleClicked()
    {
        if (this->addressStatus != 1 && this->isDown())
            m_hold.step();
    }
    void handleReleased()
    {
        if (this->isDown())
            return; // an auto-repeat step
        // An unavailable radio is never switched; the bar still ends with the press.
        if (this->addressStatus != 1 && m_hold.steps() > HoldSteps - 1)
            emit static_cast<Derived *>(this)->powerSwitched(!m_powerOn);
        m_hold.reset();
    }

private:
    bool m_powerOn = false;
    ZURVHoldToActivate m_hold;
};

// Best signal: shows the PTT device centred with the extra listener and talker above and
// below it. With priority support or hold to activate, a release after 15 auto-repeat steps
// toggles best signal and (with priority support) a shorter press toggles priority; otherwise
// every click toggles best signal. Best signal on looks multiplexed (logic state 6).
template <class Derived, class Base>
class ZURVBssSubButton : public Base
{
public:
    static constexpr int HoldSteps = 15;

    explicit ZURVBssSubButton(QWidget *parent = nullptr)
        : Base(parent), m_hold(this, HoldSteps)
    {
        this->setProperty("radioBSS", true);
        QObject::connect(this, &QAbstractButton::clicked, static_cast<Derived *>(this), &Derived::int_clicked);
        QObject::connect(this, &QAbstractButton::released, static_cast<Derived *>(this), &Derived::int_released);
    }

    // Switching best signal off also drops the priority.
    void setBssOn(bool on) override
    {
        Base::setBssOn(on);
        this->setLogicState(on ? ZURV::LogicM : ZURV::LogicNone);
        if (!on && m_bssPrioOn) {
            setBssPrioOn(false);
            emit static_cast<Derived *>(this)->bssSwitchedPriority(false);
        }
        this->refreshStyle();
        this->update();
    }
    bool bssPrioOn() const { return m_bssPrioOn; }
    void setBssPrioOn(bool on)
    {
        m_bssPrioOn = on;
        this->setProperty("radioBssPrio", on);
        this->refreshStyle();
        this->update();
    }
    bool bssSupportPrio() const { return m_bssSupportPrio; }
    void setBssSupportPrio(bool on)
    {
        m_bssSupportPrio = on;
        this->setAutoRepeat(holdMode());
    }
    bool bssHoldToActivate() const { return m_bssHoldToActivate; }
    void setBssHoldToActivate(bool on)
    {
        m_bssHoldToActivate = on;
        this->setAutoRepeat(holdMode());
    }
    int holdSteps() const { return m_hold.steps(); }
    QProgressBar *holdProgressBar() const { return m_hold.progressBar(); }

    void updateVexasInfo() override { this->updatePttDeviceInfo(); }
    void updateVexasExtraInfo() override { this->updateExtraDevicesInfo(); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override { this->releaseReportingDragOut(event); }

    void handleClicked()
    {
        if (this->addressStatus == 1)
            return;
        if (!holdMode()) {
            emit static_cast<Derived *>(this)->bssSwitched(!this->bssOn());
            return;
        }
        if (this->isDown())
            m_hold.step();
    }
    void handleReleased()
    {
        if (!holdMode() || this->isDown())
            return; // a plain click acted already, or an auto-repeat step
        // An unavailable radio is never switched; the bar still ends with the press.
        if (this->addressStatus != 1) {
            if (m_hold.steps() > HoldSteps - 1)
                emit static_cast<Derived *>(this)->bssSwitched(!this->bssOn());
            else if (m_bssSupportPrio)
                emit static_cast<Derived *>(this)->bssSwitchedPriority(!m_bssPrioOn);
        }
        m_hold.reset();
    }

private:
    bool holdMode() const { return m_bssSupportPrio || m_bssHoldToActivate; }

    bool m_bssPrioOn = false;
    bool m_bssSupportPrio = false;
    bool m_bssHoldToActivate = false;
    ZURVHoldToActivate m_hold;
};

// Main (PTT): shows the PTT device (with ExtraDevices also the extra listener and talker),
// supervises a PTT held too long while multiplexed and ends every press that took it down
// with one released(), also when the pointer slid off before the release. After the stuck
// frame the family base paints its own marks (Base::paintMainMarks(QPainter &)).
template <class Derived, class Base, bool ExtraDevices = false>
class ZURVMainSubButton : public Base
{
public:
    explicit ZURVMainSubButton(QWidget *parent = nullptr)
        : Base(parent), m_pttSupervisor(new ZURVPttStuckSupervisor(this))
    {
        this->setProperty("radioMain", true);
        QObject::connect(m_pttSupervisor, &ZURVPttStuckSupervisor::markChanged, this,
                         QOverload<>::of(&QWidget::update));
        QObject::connect(m_pttSupervisor, &ZURVPttStuckSupervisor::pttStuck, this,
                         [this] { emit static_cast<Derived *>(this)->pttStuck(); });
        QObject::connect(m_pttSupervisor, &ZURVPttStuckSupervisor::pttStuckRelease, this,
                         [this] { emit static_cast<Derived *>(this)->pttStuckRelease(); });
    }

    // Any change of state ends the PTT-stuck supervision; state 6 starts it again.
    void setLogicState(ZURV::ButtonLogicState state) override
    {
        const ZURV::ButtonLogicState previous = this->logicState();
        Base::setLogicState(state);
        if (state == previous)
            return;
        m_pttSupervisor->restart(state == ZURV::LogicM, this->radioPttStuckTime(), this->radioPttStuckReleaseTime());
        this->update();
    }
    bool pttIsStuck() const { return m_pttSupervisor->stuck(); }
    bool pttStuckFlashPhase() const { return m_pttSupervisor->flashPhase(); }

    void updateVexasInfo() override { this->updatePttDeviceInfo(); }
    void updateVexasExtraInfo() override
    {
        if (ExtraDevices)
            this->updateExtraDevicesInfo();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override { this->releaseReportingDragOut(event); }
    void paintEvent(QPaintEvent *event) override
    {
        Base::paintEvent(event);
        QPainter painter(this);
        if (m_pttSupervisor->stuck() && m_pttSupervisor->flashPhase())
            this->drawFrame(painter, 20, QColor(255, 0, 0, 150));
        this->paintMainMarks(painter);
    }

private:
    ZURVPttStuckSupervisor *m_pttSupervisor;
};

// Receive: the radio-to-telephone icon and the receive priority mark (antialiased unless the
// family base says otherwise in AntialiasedPriorityMark), then the family base's own marks
// (Base::paintRxMarks(QPainter &, int shift, bool inMux)).
template <class Derived, class Base>
class ZURVRxSubButton : public Base
{
public:
    explicit ZURVRxSubButton(QWidget *parent = nullptr)
        : Base(parent)
    {
        this->setProperty("radioRX", true);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Base::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int shift = this->pressedShift() ? 1 : 0;
        const bool inMux = this->logicState() == ZURV::LogicM;
        if (this->radioToTel || this->radioToTelSingle)
            ZURV::drawRadioTelIcon(painter, this->size(), shift, inMux);
        if (this->priority() > 0)
            ZURV::paintPriorityMark(painter, this->size(), shift, inMux && !this->flashPhase(),
                                    Base::AntialiasedPriorityMark);
        this->paintRxMarks(painter, shift, inMux);
    }
};

// Transmit with optional hold to activate: the click is reported only after the sub-button
// was held until its bar is full (50 steps after a 200 ms delay, 10 ms per step); in state 6
// one click ends an active transmission, and as the preferred transmitter every press is
// reported, once, at its real release. Base provides radioToTelSingle.
template <class Derived, class Base>
class ZURVTxSubButton : public Base
{
public:
    static constexpr int HoldSteps = 50;

    explicit ZURVTxSubButton(QWidget *parent = nullptr)
        : Base(parent), m_hold(this, HoldSteps)
    {
        this->setProperty("radioTX", true);
        this->setAutoRepeatDelay(200);
        this->setAutoRepeatInterval(10);
        QObject::connect(this, &QAbstractButton::clicked, static_cast<Derived *>(this), &Derived::int_clicked);
        QObject::connect(this, &QAbstractButton::released, static_cast<Derived *>(this), &Derived::int_released);
    }

    bool generator = false; // written by the GUI, followed by a repaint

    bool holdToActivate() const { return m_holdToActivate; }
    void setHoldToActivate(bool on)
    {
        if (on == m_holdToActivate)
            return;
        m_holdToActivate = on;
        this->setAutoRepeat(on);
    }
    int holdSteps() const { return m_hold.steps(); }
    QProgressBar *holdProgressBar() const { return m_hold.progressBar(); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override { this->releaseReportingDragOut(event); }
    void paintEvent(QPaintEvent *event) override
    {
        Base::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int shift = this->pressedShift() ? 1 : 0;
        const bool inMux = this->logicState() == ZURV::LogicM;
        if (this->radioToTelSingle)
            ZURV::drawRadioTelIcon(painter, this->size(), shift, inMux);
        if (generator)
            ZURV::drawGeneratorIcon(painter, this->size(), shift, inMux);
    }

    void handleClicked()
    {
        if (m_holdToActivate && this->addressStatus != 1 && this->isDown() && this->logicState() != ZURV::LogicM)
            m_hold.step();
    }
    void handleReleased()
    {
        if (!m_holdToActivate) {
            emit static_cast<Derived *>(this)->buttonClicked();
            return;
        }
        // With auto-repeat on, a release while still down is a repetition.
        if (this->isDown())
            return;
        if (this->bssPreferredTx() || this->addressStatus == 1 || this->logicState() == ZURV::LogicM
            || m_hold.steps() >= HoldSteps)
            emit static_cast<Derived *>(this)->buttonClicked();
        m_hold.reset();
    }

private:
    bool m_holdToActivate = false;
    ZURVHoldToActivate m_hold;
};

// Selective calling: pressable only while the station lets it be (receive and transmit both
// in state 6); otherwise a press only emits pressed(). SELCAL on looks multiplexed.
template <class Derived, class Base>
class ZURVSelcalSubButton : public Base
{
public:
    explicit ZURVSelcalSubButton(QWidget *parent = nullptr)
        : Base(parent)
    {
        this->setProperty("radioSELCAL", true);
        this->pressable = false;
        QObject::connect(this, &QAbstractButton::clicked, static_cast<Derived *>(this), &Derived::int_clicked);
    }

    bool selcalOn() const { return m_selcalOn; }
    void setSelcalOn(bool on)
    {
        m_selcalOn = on;
        this->setLogicState(on ? ZURV::LogicM : ZURV::LogicNone);
    }

protected:
    void handleClicked()
    {
        if (this->pressable)
            emit static_cast<Derived *>(this)->selcalClicked();
    }

private:
    bool m_selcalOn = false;
};

#endif // ZURVSUBBUTTONROLES_H
