#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class TerminalChannel;
class TerminalChannelManager;

// The emergency menu: scenario pages with their buttons.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class emergencyMenu : public QDialog
{
    Q_OBJECT
public:
    emergencyMenu(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("emergencyMenu"));
    }
    bool hasEntries() const { return m_pages > 0; }
    TerminalChannel* channel() const { return m_channel; }
    QList<QWidget*> scenarioButtons;

    TerminalChannelManager* channelManager() const { return m_manager; }

private:
    TerminalChannelManager* m_manager;
    TerminalChannel* m_channel = nullptr;
    int m_pages = 0;

public slots:
    void setChannel(TerminalChannel* channel) { m_channel = channel; }
    void setScenarios(const QString& emenu, const QString& emenubt) { m_pages = emenu.isEmpty() ? 0 : emenu.count(QLatin1Char(',')) + 1; Q_UNUSED(emenubt) }

signals:
    void logMsg(QString msg);
    void visibilityChanged();
    void scenarioButtonsNeedEvents();
    void windowMoved();
};
