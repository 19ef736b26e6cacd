// Handlers of the panel widgets and the tool buttons. The panel binding connects them; what
// each one does comes with the handler work, until then they only take the signal.
#include "mainwindow/terminalmain.h"

#include <QPushButton>


void TerminalMain::ui_buttonAlarmStatusChanged(bool) {}
void TerminalMain::ui_buttonAlarmReleased() {}
void TerminalMain::ui_buttonAlarmCallStatusChanged(QString, ZURVButton::AlarmCallStatus) {}
void TerminalMain::ui_tabWidgetCurrentTabChanged(int index, QString title)
{
    writeLog(QStringLiteral("GUI: page %1 '%2'").arg(index).arg(title), 8);
    if (index >= 0)
        sendOperatorAction(176, tr("Переключение страницы"), title.simplified());
}
void TerminalMain::ui_radioPowerSwitched(bool) {}
void TerminalMain::ui_radioBssSwitchedPriority(bool) {}
void TerminalMain::ui_radioSelcalClicked() {}
void TerminalMain::ui_radioSelcalPressed() {}
void TerminalMain::ui_radioReserveClicked(bool) {}
void TerminalMain::ui_radioReservePressed(bool) {}
void TerminalMain::ui_radioStandbyClicked(int, quint32, quint32) {}
void TerminalMain::ui_radioStandbyPressed(int, quint32, quint32) {}
void TerminalMain::ui_clickedRadioMain() {}
void TerminalMain::ui_pressedRadioMain() {}
void TerminalMain::ui_releasedRadioMain() {}
void TerminalMain::ui_pttSwitchClicked() {}
void TerminalMain::ui_pttSwitchPressed() {}
void TerminalMain::ui_pttSwitchReleased() {}
void TerminalMain::ui_pttStuck() {}
void TerminalMain::ui_pttStuckRelease() {}
void TerminalMain::ui_clickedRadioRx() {}
void TerminalMain::ui_clickedRadioTx() {}
void TerminalMain::ui_radioFrequencyChanged(float) {}
void TerminalMain::ui_radioAlertingChanged(bool, bool) {}
void TerminalMain::ui_radioCalledStatusChanged(int, int, int) {}
void TerminalMain::ui_pressedRadioGgsMain() {}
void TerminalMain::ui_releasedRadioGgsMain() {}
void TerminalMain::ui_clickedRadioGgsRx() {}
void TerminalMain::ui_clickedRadioGgsTx() {}
void TerminalMain::ui_radioEd137StandbyClicked(quint8) {}
void TerminalMain::ui_radioEd137StandbyPressed(quint8) {}
void TerminalMain::ui_clickedRadioEd137Main() {}
void TerminalMain::ui_pressedRadioEd137Main() {}
void TerminalMain::ui_releasedRadioEd137Main() {}
void TerminalMain::ui_clickedRadioEd137Rx() {}
void TerminalMain::ui_clickedRadioEd137Tx() {}
void TerminalMain::ui_radioEd137CalledStatusChanged(int, int, int, bool) {}
