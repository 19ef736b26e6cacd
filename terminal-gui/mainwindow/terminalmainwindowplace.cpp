// Where the main window's satellites go: sub-windows kept inside the panel area, the PTT panel
// placed with the window and shown over visible sub-windows (not under the screen saver), the
// overlays sized with the window; the volume slider's target; the reset of the operator's
// device choices.
#include "mainwindow/terminalmain.h"

#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>

#include "channel/terminalchannel.h"
#include "devices/cdeviceselector.h"
#include "dialer/pttpanel.h"
#include "core/generalsettings.h"
#include "core/terminalshared.h"
#include "dialogs/logwindow.h"
#include "gui/screensaverex.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "widgets/loadingoverlay.h"
#include "widgets/textslider.h"
#include "widgets/unattendedoverlay.h"

// The overlays take the window's inner rectangle, so they keep covering it at any size. They are
// used without a null check and must exist before the first resize event arrives.
void TerminalMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    m_unattendedOverlay->setGeometry(rect());
    m_loadingOverlay->setGeometry(rect());
    updatePttPanel(true);
    // With a central widget of 1280 x 960 and a panel of 1200 x 900, the title ends in
    // "(1280x960):(1200x900)".
    if (m_showSizesInTitle && centralWidget()) {
        const QRect central = centralWidget()->frameGeometry();
        const QRect panel = ui->guiContainer->frameGeometry();
        setWindowTitle(applicationTitle + QStringLiteral("   (%1x%2):(%3x%4)")
                                              .arg(central.width())
                                              .arg(central.height())
                                              .arg(panel.width())
                                              .arg(panel.height()));
    }
}

void TerminalMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    updatePttPanel(true);
}

// Moves a sub-window that sticks out of the panel area back into it, then requests the PTT panel
// if it is not requested yet. The main window and the log window may lie anywhere. For them, and
// for null or an object that is no widget, the move is skipped but the PTT part still runs.
void TerminalMain::keepInPanelArea(QObject* shown)
{
    auto* widget = qobject_cast<QWidget*>(shown);
    if (widget && widget != this && widget != m_logWindow) {
        const QRect panel(ui->guiContainer->mapToGlobal(QPoint(0, 0)), ui->guiContainer->size());
        // The panel rectangle is in screen coordinates, and pos() matches it for top-level
        // windows, whose position includes the frame.
        QPoint at = widget->pos();
        const QSize frame = widget->frameGeometry().size();
        // Left and top are corrected first, so the right and bottom limits win. A window wider
        // than the panel ends flush with the right edge and sticks out on the left.
        at.setX(qMax(at.x(), panel.left()));
        at.setY(qMax(at.y(), panel.top()));
        // QRect::right() is left + width - 1, hence the + 1. For a panel at x 100 that is 800 wide
        // the limit is 900, so a frame 300 wide at x 700 moves to 600.
        if (at.x() + frame.width() > panel.right() + 1)
            at.setX(panel.right() + 1 - frame.width());
        if (at.y() + frame.height() > panel.bottom() + 1)
            at.setY(panel.bottom() + 1 - frame.height());
        // Our own correction is no move of the operator's: nothing is stored for it.
        const bool blocked = widget->blockSignals(true);
        widget->move(at);
        widget->blockSignals(blocked);
    }
    // A panel without buttons is marked as requested but stays hidden.
    if (generalSettings.PTTP && m_pttPanel && !m_pttPanel->requested) {
        m_pttPanel->requested = true;
        m_pttPanel->setVisible(m_pttPanel->buttonCount() > 0);
    }
}

// Tells whether the panel is requested, not whether it is on screen: the answer is also true for a
// requested panel that has no buttons.
bool TerminalMain::pttPanelShown() const
{
    return m_pttPanel && m_pttPanel->requested;
}

// Works out the wanted state from scratch and acts on a difference from the requested flag, so
// repeated calls neither show nor hide the panel again.
void TerminalMain::updatePttPanelVisibility()
{
    if (!m_pttPanel)
        return;
    bool show = false;
    if (generalSettings.PTTP && !(m_screensaver && m_screensaver->isRunning())) {
        for (QWidget* window : qAsConst(m_subwindows))
            show = show || (window && window->isVisible());
    }
    if (show && !m_pttPanel->requested) {
        m_pttPanel->requested = true;
        m_pttPanel->setVisible(m_pttPanel->buttonCount() > 0);
    } else if (!show && m_pttPanel->requested) {
        m_pttPanel->requested = false;
        m_pttPanel->hide();
    }
}

// The work is in the callback given to askConfirmation. The button's name is captured by value, so
// the callback does not depend on this call's locals.
void TerminalMain::resetChannelDevices()
{
    if (!m_chanManager)
        return;
    const QString name = ui->btVexasReset->accessibleName();
    askConfirmation(tr("Сброс назначенных на кнопки разговорных приборов."),
                    tr("Произойдет возврат к конфигурации полученной с СТКУ. Продолжить?"),
                    [this, name] {
                        // Checked again, because the callback does not rely on the test made
                        // before the question was asked.
                        if (!m_chanManager)
                            return;
                        sendOperatorAction(176, name);
                        // An open selector lets go of its channel and closes before the device
                        // settings are saved below.
                        if (m_deviceSelector->isVisible()) {
                            m_deviceSelector->setChannel(nullptr);
                            m_deviceSelector->hide();
                        }
                        setDeviceSelectorActive(false);
                        m_chanManager->saveChannelDeviceSettings();
                        // Comes last, so the indicators are refreshed after the settings call.
                        updateToolbarDeviceIndicators();
                    },
                    {}, false);
}

// Carries a change on one temporary channel of the indirect call button over to the other alerting
// calls on that button. With mute set they take its mute state, otherwise its voice event.
// Channels of other buttons return early.
void TerminalMain::indirectCallsFollow(TerminalChannel* chan, bool mute)
{
    const QString indirectId = QStringLiteral("{INDIRECT_CALL_BUTTON}");
    if (!chan->property("temporaryChannel").toBool() || chan->buttonID() != indirectId)
        return;
    TerminalChannel* root = chan;
    // Climbs to the topmost parent, or stays at chan if it has none. The limit of 16 steps ends
    // the walk even if the parent links form a ring.
    for (int depth = 0; root->parentChannel && depth < 16; ++depth)
        root = root->parentChannel;
    for (TerminalChannel* call : m_chanManager->alertingChannels(false)) {
        if (call == chan || call->buttonID() != indirectId)
            continue;
        if (mute) {
            // The mute state comes from chan itself and is saved for each call, unlike the voice
            // event below, which comes from the root.
            call->setMuteIncomingCall(chan->muteIncomingCall());
            m_chanManager->saveMuteIncoming(call);
        } else {
            // The ringing call keeps its signal for now; nothing is stored for it.
            call->incomingVoiceEvent = root->incomingVoiceEvent;
        }
    }
}
