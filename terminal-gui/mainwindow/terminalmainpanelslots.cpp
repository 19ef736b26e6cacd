// Handlers of the panel widgets and the tool buttons. The panel binding connects them; what
// each one does comes with the handler work, until then they only take the signal.
#include "mainwindow/terminalmain.h"

#include <QPushButton>


void TerminalMain::ui_tabWidgetCurrentTabChanged(int index, QString title)
{
    writeLog(QStringLiteral("GUI: page %1 '%2'").arg(index).arg(title), 8);
    if (index >= 0)
        sendOperatorAction(176, tr("Переключение страницы"), title.simplified());
}
