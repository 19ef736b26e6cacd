// Tool functions called by code from the dialer, and the dialer's links to the main window.
#include "mainwindow/terminalmain.h"

#include "channel/terminalchannel.h"
#include "core/stylehelpers.h"
#include "core/terminalshared.h"
#include "dialer/dialer.h"
#include "mainwindow/terminalmainform.h"

#include <QLayout>
#include <QPushButton>

void TerminalMain::connectDialer()
{
    connect(m_dialer, &Dialer::vexaConfigDialogRequested, this, &TerminalMain::showDeviceSelector);
    connect(m_dialer, &Dialer::radioToTelSingleChannelSelected, this, &TerminalMain::radioToTelSingleChannelSelected);
    connect(m_dialer, &Dialer::queueChanged, this, &TerminalMain::dialerQueueChanged, Qt::QueuedConnection);
    connect(m_dialer, &Dialer::functionCodeEntered, this, &TerminalMain::dialerFunctionCodeEntered);
}

void TerminalMain::dialerFunctionCodeEntered(int fncode)
{
    const QString name = buttonFunctionNames.value(fncode);
    writeLog(QStringLiteral("GUI: function %1 %2").arg(fncode).arg(name), 8);
    // The panel holds one called function: the previous one goes back to its hidden place.
    if (QLayoutItem* item = ui->layFnButton->count() > 0 ? ui->layFnButton->itemAt(0) : nullptr) {
        if (QWidget* previous = item->widget()) {
            ui->layFnButton->removeWidget(previous);
            previous->hide();
            previous->setProperty("tbvis", false);
            previous->setParent(ui->toolbar1);
            ui->toolbar1->layout()->addWidget(previous);
            previous->hide();
        }
    }
    QPushButton* button = name.isEmpty() ? nullptr : findChild<QPushButton*>(name);
    if (button) {
        if (button->property("tbvis").toBool()) {
            if (button->parentWidget() == ui->toolbar0)
                ui->btToolbarSwitcher->setChecked(false);
            else if (button->parentWidget() == ui->toolbar1)
                ui->btToolbarSwitcher->setChecked(true);
            flashWidgetProperty(button, QStringLiteral("indicator_ok"));
        } else {
            ui->layFnButton->addWidget(button, 0, 0);
            button->show();
            button->setProperty("tbvis", true);
            if (button == ui->btIntercept)
                chanManagerIncomingQueueChangedRemote(QString());
            else if (button == ui->btHold)
                updateHold();
            updateToolbarDeviceIndicators();
        }
    }
    ui->pFnButton->setVisible(ui->layFnButton->count() > 0);
}
