/*
 * Turns a voice on/off state into a flashing style property on a button. setAlerting() creates the
 * flash timer or deletes it, and each timeout runs flash(), which flips the phase, restyles the
 * button and emits flashingChanged().
 */
#include "zurvvoiceindication.h"

#include "zurvlogicstate.h"

#include <QPushButton>
#include <QTimer>
#include <QVariant>

ZURVVoiceIndication::ZURVVoiceIndication(QPushButton *button, std::function<bool()> useExProperty)
    : QObject(button),
      m_button(button),
      m_useExProperty(std::move(useExProperty)),
      m_stopTimer(new QTimer(this))
{
    m_stopTimer->setSingleShot(true);
    m_stopTimer->setInterval(3000);
}

bool ZURVVoiceIndication::setAlerting(bool on)
{
    // A repeated report stops here, so a running flash keeps its rhythm instead of starting over.
    if (on == m_alerting)
        return false;
    m_alerting = on;
    m_button->setProperty("alerting", on);
    if (on) {
        delete m_flashTimer;
        m_flashTimer = new QTimer(this);
        connect(m_flashTimer, &QTimer::timeout, this, &ZURVVoiceIndication::flash);
        m_flashPhase = false;
        // Runs the first phase now, with true, rather than 300 ms later.
        flash();
        m_flashTimer->start(300);
        return true;
    }
    if (m_flashTimer) {
        m_flashTimer->disconnect(this);
        m_flashTimer->stop();
        delete m_flashTimer;
        m_flashTimer = nullptr;
    }
    m_flashPhase = false;
    m_button->setProperty("alertOn", false);
    if (m_useExProperty)
        m_button->setProperty("alertExOn", false);
    ZURV::refreshStyle(m_button);
    emit flashingChanged(false);
    return true;
}

void ZURVVoiceIndication::flash()
{
    m_flashPhase = !m_flashPhase;
    // Set false first so that the style sheet is evaluated again.
    m_button->setProperty("alertOn", false);
    // The callback may pick the other property this time, so neither may keep its value from the
    // last phase.
    if (m_useExProperty)
        m_button->setProperty("alertExOn", false);
    m_button->setProperty(m_useExProperty && m_useExProperty() ? "alertExOn" : "alertOn", m_flashPhase);
    ZURV::refreshStyle(m_button);
    emit flashingChanged(m_flashPhase);
}
