// The trainer tool from the main window: its opening (with a stored preset) and the preset menu.
// The tool's window is created through the tool window factory as "TrainerUpdater"; its signals
// and slots are joined by name.
#include "mainwindow.h"

#include "appstate.h"
#include "mainwindowform.h"
#include "toolwindowfactory.h"
#include "trainerupdater.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QMenu>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>

void MainWindow::setupTrainerPresetMenu()
{
    qRegisterMetaType<ZURVTerminalConfigFilesInfo>("ZURVTerminalConfigFilesInfo");
    if (!ToolWindowFactory::instance().isRegistered(QStringLiteral("TrainerUpdater")))
        ToolWindowFactory::instance().registerWindow(QStringLiteral("TrainerUpdater"), [this](QWidget* parent, int) {
            return new TrainerUpdater(m_db, parent);
        });
    m_trainerPresetMenu = new QMenu(this);
    ui->acTrainerUpdaterPresetMenu->setMenu(m_trainerPresetMenu);
    ui->acTrainerUpdaterPresetBtn->setMenu(m_trainerPresetMenu);
    ui->acTrainerUpdaterPresetBtn->setText(tr("Загрузка конфигураций"));
    ui->acTrainerUpdaterPresetBtn->setToolTip(tr("Загрузка готовых наборов конфигураций"));
    // The preset button of the main tool bar: a click opens the preset menu at once.
    ui->mainToolbar->addAction(ui->acTrainerUpdaterPresetBtn);
    if (auto* button = qobject_cast<QToolButton*>(ui->mainToolbar->widgetForAction(ui->acTrainerUpdaterPresetBtn))) {
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // The user cannot hide the main tool bar.
    ui->mainToolbar->toggleViewAction()->setEnabled(false);
}

void MainWindow::on_acTrainerUpdater_triggered()
{
    openTrainerUpdater(qobject_cast<QAction*>(sender()));
}

void MainWindow::on_trainerPresetLoad()
{
    openTrainerUpdater(qobject_cast<QAction*>(sender()));
}

QWidget* MainWindow::openTrainerUpdater(QAction* action)
{
    if (!action)
        return nullptr;
    bool created = false;
    QWidget* window = openToolWindow(QStringLiteral("TrainerUpdater"), -1, false, &created);
    if (!window || !created)
        return window;
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, SIGNAL(logMessage(QString)), this, SLOT(trainerUpdater_logMessage(QString)), Qt::QueuedConnection);
    connect(window, SIGNAL(presetChanged()), this, SLOT(trainerUpdater_presetChanged()), Qt::QueuedConnection);
    connect(window, SIGNAL(prepareUpdateFiles(int,uint)), this, SLOT(trainerUpdater_prepareUpdateFiles(int,uint)),
            Qt::DirectConnection);
    connect(this, SIGNAL(trainerUpdateFilesPrepared(ZURVTerminalConfigFilesInfo)), window,
            SLOT(on_trainerUpdateFilesPrepared(ZURVTerminalConfigFilesInfo)), Qt::DirectConnection);
    connect(this, SIGNAL(trainerUpdateSuccess(int)), window, SLOT(on_trainerUpdateSuccess(int)), Qt::DirectConnection);
    connect(window, SIGNAL(updateTerminalConfig(int,ZURVTerminalConfigFilesInfo)), this,
            SLOT(trainerUpdater_updateTerminalConfig(int,ZURVTerminalConfigFilesInfo)), Qt::DirectConnection);
    const QVariant preset = action->property("preset_id");
    if (preset.isValid())
        QMetaObject::invokeMethod(window, "selectPreset", Q_ARG(int, preset.toInt()));
    window->activateWindow();
    window->raise();
    return window;
}

void MainWindow::rebuildTrainerPresetMenu()
{
    if (!trainerEnabled || !m_trainerPresetMenu)
        return;
    // The preset actions are the menu's children but sit in the sub-menus: clear() deletes
    // neither them nor the sub-menus, and every rebuild would leave the previous ones behind.
    m_trainerPresetMenu->clear();
    qDeleteAll(m_trainerPresetMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    for (QAction* a : m_trainerPresetMenu->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (a != m_trainerPresetMenu->menuAction())
            delete a;
    auto* autonomous = new QMenu(tr("Автономный режим"), m_trainerPresetMenu);
    auto* complex = new QMenu(tr("Комплексный режим"), m_trainerPresetMenu);
    if (m_db) {
        if (QSqlQuery* query = m_db->dbQuery(QStringLiteral(
                "select preset_id, preset_name, preset_data, preset_mode from tb_trainer_presets order by preset_name"))) {
            while (query->next()) {
                const int id = query->value(0).toInt();
                const int mode = query->value(3).toInt();
                if (id <= 0 || (mode != 0 && mode != 1))
                    continue;
                auto* entry = new QAction(query->value(1).toString(), m_trainerPresetMenu);
                entry->setData(query->value(2).toString());
                entry->setProperty("preset_id", id);
                entry->setProperty("preset_mode", mode);
                connect(entry, &QAction::triggered, this, &MainWindow::on_trainerPresetLoad);
                (mode == 0 ? autonomous : complex)->addAction(entry);
            }
            query->finish();
            delete query;
        }
    }
    for (QMenu* menu : {autonomous, complex})
        if (!menu->actions().isEmpty())
            m_trainerPresetMenu->addMenu(menu);
    if (m_trainerPresetMenu->actions().isEmpty()) {
        QAction* setUp = m_trainerPresetMenu->addAction(QIcon(QStringLiteral(":/images/add.png")),
                                                        tr("Нет сохраненных наборов. Настроить?"));
        setUp->setToolTip(tr("Переход к настройке наборов конфигураций Тренажера"));
        connect(setUp, &QAction::triggered, ui->acTrainerUpdater, &QAction::triggered);
    }
}

void MainWindow::trainerUpdater_presetChanged()
{
    rebuildTrainerPresetMenu();
}

void MainWindow::trainerUpdater_logMessage(QString msg)
{
    logMessage(msg);
}
