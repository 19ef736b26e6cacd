// The PTT panel follows the sub-windows: while one covers the panel the radios stay keyable from
// the PTT panel, unless the screen saver runs.
#include "mainwindow/terminalmain.h"

#include "core/generalsettings.h"
#include "dialer/pttpanel.h"
#include "gui/screensaverex.h"

void TerminalMain::updatePttPanelVisibility()
{
    if (!m_pttPanel)
        return;
    bool covered = false;
    if (generalSettings.PTTP && !(m_screensaver && m_screensaver->isRunning()))
        for (QWidget* window : qAsConst(m_subwindows))
            covered = covered || (window && window->isVisible());
    // The panel's mark makes each change happen once.
    if (covered && !m_pttPanel->requested) {
        m_pttPanel->requested = true;
        m_pttPanel->setVisible(m_pttPanel->buttonCount() > 0);
    } else if (!covered && m_pttPanel->requested) {
        m_pttPanel->requested = false;
        m_pttPanel->hide();
    }
}
