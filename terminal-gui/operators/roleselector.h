#pragma once

#include <QDialog>
#include <QStringList>

class TerminalChannel;
class TerminalChannelManager;

// The role selector of the position.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class roleSelector : public QDialog
{
    Q_OBJECT
public:
    roleSelector(QString* currentRole, QStringList* roleNames, QWidget* parent = nullptr)
        : QDialog(parent), m_current(currentRole), m_roles(roleNames)
    {
        setObjectName(QStringLiteral("roleSelector"));
    }
private:
    QString* m_current;
    QStringList* m_roles;

public slots:
    void setRoles(const QString& current, const QStringList& roles) { *m_current = current; *m_roles = roles; }

signals:
    void roleSelected(QString role, bool force);
    void windowMoved();
};
