#pragma once

#include <QWidget>
#include "operators/operatorinfo.h"

class TerminalChannel;
class TerminalChannelManager;

// The operator login page: name and password checked against the operator list.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class OperatorLoginDialog : public QWidget
{
    Q_OBJECT
public:
    OperatorLoginDialog(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QWidget(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("OperatorLoginDialog"));
    }
    // Shows the dialog with or without its close button, then activates and raises it.
    void showLogin(bool withClose)
    {
        m_closeShown = withClose;
        show();
        activateWindow();
        raise();
    }
    bool closeButtonShown() const { return m_closeShown; }

    TerminalChannelManager* channelManager() const { return m_manager; }

private:
    TerminalChannelManager* m_manager;
    bool m_closeShown = false;


signals:
    void authSuccess(OperatorInfo operinfo);
};
