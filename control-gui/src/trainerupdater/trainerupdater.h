#pragma once

#include "trainertypes.h"

#include <QDialog>
#include <QVector>

class QComboBox;
class QMenu;
class QTimer;
class TrainerConnsModel;
class Ui_TrainerUpdater;
class ZURVDatabase;

// Configures the instructor/dispatcher pairs of a trainer installation and has their panel
// forms rewritten for each other and pushed. The main window prepares each terminal's files and
// starts each push; the dialog keeps its choices per mode and as presets in the database.
class TrainerUpdater : public QDialog
{
    Q_OBJECT
public:
    TrainerUpdater(ZURVDatabase* database, QWidget* parent = nullptr);
    ~TrainerUpdater() override;

    // Invokable: the main window opens this dialog through the tool window factory and chooses a
    // preset by name.
    Q_INVOKABLE void selectPreset(int presetId);

    // Appends a line to the current mode's log list and passes it on.
    void addLogMessage(const QString& text);
    // Marks every unselected combo box of the current page, and every terminal chosen twice.
    bool checkSelections();
    TrainerTerminal terminalByHost(int hostId) const;
    TrainerUiConf uiConfByVersion(int version) const;
    ZURVTerminalConfigFilesInfo filesInfoByHost(int hostId) const;


signals:
    void prepareUpdateFiles(int hostId, uint uiversion);
    void updateTerminalConfig(int hostId, ZURVTerminalConfigFilesInfo filesInfo);
    void logMessage(QString msg);
    void presetChanged();

public slots:
    void on_trainerUpdateFilesPrepared(ZURVTerminalConfigFilesInfo filesInfo);
    void on_trainerUpdateSuccess(int hostId);

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void intAccept();
    void disablerTimer_timeout();
    void cbCurrentIndexChanged(int index);
    void trainerModeToggled(bool toggled);
    void panelCountChanged(int value);
    void presetLoad();
    void presetSave();
    void on_btConnAdd_clicked();
    void on_btConnDel_clicked();

private:
    void loadData();
    void restoreState();
    void saveState();
    void loadHostConns();
    void loadPresets();
    void updatePresetMenus();
    void updateControlsEnabled();
    void setConnsTableActive(bool active);
    void savePanelSelections(QWidget* panel, bool complex);
    void restorePanelSelections(QWidget* panel, bool complex);
    bool isComplex() const;
    QWidget* container(bool complex) const;
    QList<QWidget*> panels(bool complex) const;
    QList<QComboBox*> pageCombos() const;
    int findTerminalByName(const QString& word) const;
    void fillTerminalCombo(QComboBox* combo);
    void fillConfCombo(QComboBox* combo, bool complex);
    void rewriteAndPush();

    ZURVDatabase* m_database;
    Ui_TrainerUpdater* ui;
    QMenu* m_loadMenu;
    QMenu* m_saveMenu;
    QVector<TrainerTerminal> m_terminals;
    QVector<TrainerUiConf> m_uiConfs;
    QVector<TrainerHostConn> m_hostConns;
    QVector<ZURVTerminalConfigFilesInfo> m_filesInfo;
    QTimer* m_disabler;
    TrainerConnsModel* m_connsModel = nullptr;
};
