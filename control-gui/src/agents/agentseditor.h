#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QVector>

class ZURVDatabase;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class QToolButton;

// The directory of agents: groups, agents with their dial strings and the ordered resources that
// reach them. Every change is stored at once. Modes 2 and 3 also select agents into a list.
class AgentsEditor : public QDialog
{
    Q_OBJECT
public:
    AgentsEditor(int mode, ZURVDatabase* db, int preselectedAgentId, QWidget* parent = nullptr);
    ~AgentsEditor() override;

    QVector<int> selectedAgentIds(int max) const;

    QSplitter* splitterGroups;
    QGroupBox* gbGroups;
    QToolButton* btGroupAdd;
    QToolButton* btGroupDel;
    QTableWidget* tableGroups;
    QGroupBox* gbAgents;
    QToolButton* btAgentAdd;
    QToolButton* btAgentDel;
    QSplitter* splitterAgent;
    QTableWidget* tableAgents;
    QGroupBox* gbAgentEdit;
    QTextEdit* edAgentName;
    QLineEdit* edAgentCalled;
    QToolButton* btAgentResourceAdd;
    QToolButton* btAgentResourceDel;
    QToolButton* btAgentResourceUp;
    QToolButton* btAgentResourceDn;
    QTableWidget* tableAgentResources;
    QGroupBox* pSelect;
    QToolButton* btSelectAgentAdd;
    QToolButton* btSelectAgentDel;
    QToolButton* btSelectAgentUp;
    QToolButton* btSelectAgentDn;
    QTableWidget* tableAgentsSelected;
    QPushButton* btSelect;
    QPushButton* btClose;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_btClose_clicked();
    void on_btSelect_clicked();
    void tableGroups_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous);
    void tableGroups_itemChanged(QTableWidgetItem* item);
    void tableGroups_add();
    void tableGroups_del();
    void tableAgents_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous);
    void tableAgents_doubleClicked(QModelIndex index);
    void tableAgents_add();
    void tableAgents_del();
    void tableAgentResources_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous);
    void tableAgentResources_add();
    void tableAgentResources_del();
    void tableAgentsSelected_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous);
    void selectAgentAdd_clicked();
    void selectAgentDel_clicked();

private:
    void buildForm();
    void loadGroups(int selectGroupId);
    void loadAgents(int groupId, int selectAgentId);
    void loadAgentResources(int agentId, int selectResourceId);
    void saveAgent(int agentId);
    void saveResourcePriorities();
    void moveRow(QTableWidget* table, bool up);
    void showError(const QString& detail);
    int currentGroupId() const;
    int currentAgentId() const;
    int currentAgentRow() const;
    bool setPrio(int agentId, int resourceId, int prio);
    // Runs an add procedure; its new id, or below 1 after showing the failure.
    int addRecord(const QString& sql, const QVariantList& values, const char* idColumn);
    // Runs a statement with bound values; false with the error when it failed.
    bool exec(const QString& sql, const QVariantList& values, QString* error = nullptr);

    int mode;
    int preselectedAgentId;
    ZURVDatabase* db;
};
