#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPushButton;

// The pop-up list of the position's roles; the role in use is greyed out. The switch itself is
// the main window's.
class roleSelector : public QDialog
{
    Q_OBJECT
public:
    roleSelector(QString* currentRole, QStringList* roleNames, QWidget* parent = nullptr);

    // A plain method: the slots of the meta-object are the two private ones only.
    void setRoles(const QString& current, const QStringList& roles);

signals:
    void windowMoved();
    void logMsg(QString msg);
    void roleSelected(QString roleName, bool skipComfirmation = false);

private slots:
    void on_listButtonClicked();
    void rolelist_itemClicked(QListWidgetItem* item);

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void fillList();

    QString* m_current;
    QStringList* m_roles;
    QListWidget* m_list = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
};
