// Tool windows of the main window: resources, agents, access control, database options,
// monitoring sets, the reports window, the monitoring editor and the maintenance switch.
#include "mainwindow.h"
#include "mainwindowjournals.h"

#include "agentseditor.h"
#include "appstate.h"
#include "baseparamdialog.h"
#include "controlsettings.h"
#include "cp3monitoringclient.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "elementtypes.h"
#include "mainwindowform.h"
#include "monitoringcomplect.h"
#include "monitoringeditor.h"
#include "reporttool.h"
#include "resourceseditor.h"
#include "systemaccesscontrol.h"
#include "textformat.h"
#include "toolwindowfactory.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTimer>

void MainWindow::registerToolWindows()
{
    ToolWindowFactory& factory = ToolWindowFactory::instance();
    factory.registerWindow(QStringLiteral("ResourcesEditor"), [this](QWidget* parent, int) {
        return new ResourcesEditor(0, m_db, QVector<int>(), -1, parent);
    });
    factory.registerWindow(QStringLiteral("AgentsEditor"),
                           [this](QWidget* parent, int) { return new AgentsEditor(0, m_db, -1, parent); });
    factory.registerWindow(QStringLiteral("SystemAccessControl"), [this](QWidget* parent, int) {
        return new SystemAccessControl(m_db, m_eventTexts, parent);
    });
    factory.registerWindow(QStringLiteral("BaseParamDialog"),
                           [this](QWidget* parent, int) { return new BaseParamDialog(m_db, parent); });
    factory.registerWindow(QStringLiteral("MonitoringComplect"), [this](QWidget* parent, int) {
        return new MonitoringComplect(m_db, m_eventTexts, parent);
    });
    factory.registerWindow(QStringLiteral("MonitoringEditor"), [this](QWidget* parent, int hostId) {
        return new MonitoringEditor(hostId, m_db, m_eventTexts, parent);
    });
    factory.registerWindow(QStringLiteral("ReportTool"), [this](QWidget* parent, int) {
        QVector<ReportTool::ElementType> types;
        for (const ElementTypeInfo& info : qAsConst(elementTypeList))
            types.append({info.id, info.desc, info.icon});
        return new ReportTool(m_db, parent, types);
    });

    connect(ui->acResources, &QAction::triggered, this, [this] { openToolWindow(QStringLiteral("ResourcesEditor"), 0, true); });
    connect(ui->acAgents, &QAction::triggered, this, [this] { openToolWindow(QStringLiteral("AgentsEditor"), 0, true); });
    connect(ui->miSystemAccessControl, &QAction::triggered, this,
            [this] { openToolWindow(QStringLiteral("SystemAccessControl"), -1, true); });
    connect(ui->acMonitoringComplect, &QAction::triggered, this,
            [this] { openToolWindow(QStringLiteral("MonitoringComplect"), -1, true); });
    connect(ui->acDBParameterUpdate, &QAction::triggered, this, &MainWindow::acDBParameterUpdateTriggered);
    connect(m_systemContentsAction, &QAction::triggered, this, &MainWindow::acReportsTriggered);
    connect(m_monitorParamsAction, &QAction::triggered, this, &MainWindow::monitorItem);
    connect(m_configureAction, &QAction::triggered, this, &MainWindow::configureItem);
    connect(m_techOnAction, &QAction::triggered, this, &MainWindow::techItem);
    connect(m_techOffAction, &QAction::triggered, this, &MainWindow::techItem);
    registerDialogWindows();
}

QWidget* MainWindow::openToolWindow(const QString& className, int key, bool needsDatabase, bool* createdOut)
{
    if (createdOut)
        *createdOut = false;
    if (needsDatabase && (!m_db || !m_db->db.isOpen()))
        return nullptr;
    bool created = false;
    QWidget* window = ToolWindowFactory::instance().open(className, key, this, &created);
    if (window && created) {
        connect(window, &QObject::destroyed, this, &MainWindow::editorDestroyed);
        ToolWindowFactory::present(window);
    }
    if (createdOut)
        *createdOut = created;
    return window;
}

void MainWindow::acDBParameterUpdateTriggered()
{
    bool created = false;
    auto* dialog = qobject_cast<BaseParamDialog*>(openToolWindow(QStringLiteral("BaseParamDialog"), -1, false, &created));
    if (!dialog || !created)
        return;
    connect(dialog, &BaseParamDialog::monitoringMessage, dialog, [this](const QString& msg) { logAction(ownHostId, msg); },
            Qt::DirectConnection);
    connect(dialog, &BaseParamDialog::dbOptionChanged, this, &MainWindow::saveDatabaseOption);
    if (m_p3Client)
        connect(m_p3Client, &CP3MonitoringClient::DB_OptionsChanged, dialog, &BaseParamDialog::onDB_OptionsChanged,
                Qt::UniqueConnection);
}

void MainWindow::acReportsTriggered()
{
    bool created = false;
    auto* tool = qobject_cast<ReportTool*>(openToolWindow(QStringLiteral("ReportTool"), -1, true, &created));
    if (!tool || !created)
        return;
    if (m_journals)
        m_journals->attachOutputMenus(tool);
    connect(tool, &ReportTool::printData, this, &MainWindow::printRawLine);
    connect(tool, &ReportTool::showEditor, this, [this](int hostId) {
        if (DiagramItem* item = findDiagramItem(hostId))
            itemDoubleClicked(item);
    });
}

DiagramItem* MainWindow::singleSelectedElement() const
{
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (selected.size() != 1 || selected.first()->type() != DiagramItem::Type)
        return nullptr;
    return static_cast<DiagramItem*>(selected.first());
}

void MainWindow::configureItem()
{
    if (DiagramItem* item = singleSelectedElement())
        itemDoubleClicked(item);
}

void MainWindow::monitorItem()
{
    openEditorUnderLock(QStringLiteral("MonitoringEditor"));
}

void MainWindow::openEditorUnderLock(const QString& className)
{
    DiagramItem* item = singleSelectedElement();
    if (!item)
        return;
    const int hostId = item->hostId;
    QString error;
    const bool locked = m_db && m_db->dbLockEditor(hostId, ownHostId == -1 ? hostId : ownHostId, int(currentUserId), error);
    if (!locked && !(QApplication::keyboardModifiers() & Qt::ShiftModifier)) {
        playSound(soundFile(QStringLiteral("alarm")));
        if (m_db && m_db->db.isOpen())
            addEventLogLine(tr("Объект уже конфигурируется другим пользователем"), 4);
        return;
    }
    if (m_p3Client)
        m_p3Client->sendElementOperation(hostId, 3);
    bool created = false;
    QWidget* editor = openToolWindow(className, hostId, false, &created);
    if (editor && created) {
        connect(editor, SIGNAL(editorFinished(int)), this, SLOT(editorFinished(int)));
        connect(editor, SIGNAL(configChanged(int, uchar)), this, SLOT(editorConfigChanged(int, quint8)));
    }
}

void MainWindow::techItem()
{
    auto* action = qobject_cast<QAction*>(sender());
    DiagramItem* item = singleSelectedElement();
    if (!action || !item || ui->mainTabs->currentWidget() != ui->tbScheme)
        return;
    const int mode = action->data().toInt();
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    if (mode == 1 && !shift && m_p3Client && m_p3Client->hasActiveChannels(item->hostId)) {
        QMessageBox::critical(this, windowTitle(), tr("Оборудование с активными каналами запрещено ставить на техобслуживание!"));
        return;
    }
    const QString title = item->title().simplified();
    if (!askQuestion(mode == 1 ? tr("Подтверждаете постановку объекта на техобслуживание?")
                               : tr("Подтверждаете возврат объекта в работу после техобслуживания?"),
                     QStringLiteral("%1 (%2)").arg(title, item->address()), this))
        return;
    QString error;
    if (m_db && m_db->dbSetElementTechStatus(item->hostId, mode, error)) {
        applyMaintenance(item, mode);
    } else {
        QMessageBox box(QMessageBox::Critical, windowTitle(),
                        tr("При установке статуса техобслуживания произошла ошибка:\n%1").arg(error), QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    updateAlarmIndicator();
}

void MainWindow::applyLanguageChangeOfDialog(const QString& language)
{
    setMainSetting(QStringLiteral("MAIN/Lang"), language.left(2).toLower());
    if (askQuestion(tr("<b>Системный язык изменен на %1.</b>").arg(language.toHtmlEscaped()),
                    tr("Требуется&nbsp;перезапуск&nbsp;графического&nbsp;интерфейса.<br>Продолжить?"), this))
        QTimer::singleShot(100, this, &MainWindow::restartAfterLanguageChange);
}
