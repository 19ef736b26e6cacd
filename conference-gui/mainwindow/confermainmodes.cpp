// Operating modes, operator devices, roles and login in the conference window: the shared
// window does the work; a reset of the conference manager clears the conference area here.
#include "mainwindow/confermain.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>

#include "conference/conferencemanager.h"
#include "mainwindow/confermainform.h"
#include "operators/operatorlogindialog.h"
#include "operators/operatormanager.h"

void ConferMain::connectOperatingModes()
{
    connect(ConferenceManager::instance(), &ConferenceManager::managerInitialized, this,
            &ConferMain::conferencesInitialized);
    // This frame has no login page: the login is a dialog over the unchanged panel, which stays
    // out of reach until an operator logged in.
    if (auto* login = findChild<OperatorLoginDialog*>()) {
        login->setParent(this, Qt::Dialog);
        login->setWindowModality(Qt::ApplicationModal);
        login->hide();
        connect(login, &OperatorLoginDialog::authSuccess, login, &QWidget::hide);
    }
}

void ConferMain::conferencesInitialized()
{
    writeLog(QStringLiteral("CONF: init"), 8);
    m_form->tableConfContents->setRowCount(0);
    m_form->tableConfList->setRowCount(0);
    // The reset already left every conference: only the button and the dialer's mode follow.
    if (m_form->btConfCreate->isChecked())
        m_form->btConfCreate->setChecked(false);
    ConferenceManager::instance()->setConferenceCounter(0);
}

void ConferMain::reloadVexaChannels()
{
    writeLog(QStringLiteral("CONFIG: Reloading vexa channels..."), 8);
    clearVexaDeviceIndicators();
    const QStringList entries = vexaChannelEntries();
    auto* layout = new QHBoxLayout(m_form->btVexas);
    layout->setSpacing(2);
    layout->setContentsMargins(2, 0, 2, 0);
    m_form->btVexas->setFixedWidth(entries.size() < 6 ? 100 : entries.size() * 20);
    addVexaIndicators(entries, layout);
    m_form->btVexas->setEnabled(false);
}

void ConferMain::reloadOperators()
{
    loadOperatorList();
    if (operatorManager->authSupport) {
        if (operatorManager->operators().isEmpty())
            switchLoginOff();
        else
            requestOperatorLogin(0);
    }
    logLoginSupport();
}
