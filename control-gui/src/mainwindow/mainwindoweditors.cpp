// Element editors opened from the scheme: the editor of each element type, the editing lock and
// the editors' reports.
#include "mainwindow.h"

#include "actionrecord.h"
#include "appstate.h"
#include "controleditor.h"
#include "controleditornoweb.h"
#include "cp3monitoringclient.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "dirueditor.h"
#include "ed137radioeditor.h"
#include "elementtypes.h"
#include "hyteraeditor.h"
#include "mainwindowform.h"
#include "norggweditor.h"
#include "schemestore.h"
#include "pelogweditor.h"
#include "rsstationeditor.h"
#include "toolwindowfactory.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QTimer>

// The names returned are the keys under which windows are registered in the factory, so a change
// here needs the same change at the registration. Type 36 gives PeloGwEditor, for example, and a
// type not listed, such as 7, falls to ControlEditor.
QString MainWindow::editorClassForType(int elementType)
{
    switch (elementType) {
    case 1:
    case 16: return QStringLiteral("TerminalEditor");
    case 3:
    case 12: return QStringLiteral("NorgGwEditor");
    case 4:
    case 36: return QStringLiteral("PeloGwEditor");
    case 23: return QStringLiteral("DiRuEditor");
    case 101:
    case 102: return QStringLiteral("RSStationEditor");
    case 111:
    case 112:
    case 113: return QStringLiteral("ED137RadioEditor");
    case 126: return QStringLiteral("HyteraEditor");
    case 2:
    case 14:
    case 108: return QStringLiteral("ControlEditorNoWeb");
    default: return QStringLiteral("ControlEditor");
    }
}

void MainWindow::registerEditorWindows()
{
    // The factory passes a creator only the parent and the host number. Editors that serve several
    // element types get the type from m_openingElementType, which openElementEditor sets around
    // the call.
    ToolWindowFactory& factory = ToolWindowFactory::instance();
    // The creators read the element type of the item being opened.
    factory.registerWindow(QStringLiteral("NorgGwEditor"), [this](QWidget* parent, int hostId) {
        return new NorgGwEditor(hostId, m_db, qint16(m_openingElementType), parent);
    });
    factory.registerWindow(QStringLiteral("DiRuEditor"),
                           [this](QWidget* parent, int hostId) { return new DiRuEditor(hostId, m_db, parent); });
    factory.registerWindow(QStringLiteral("RSStationEditor"), [this](QWidget* parent, int hostId) {
        return new RSStationEditor(hostId, m_db, quint16(m_openingElementType), parent);
    });
    factory.registerWindow(QStringLiteral("ED137RadioEditor"), [this](QWidget* parent, int hostId) {
        return new ED137RadioEditor(hostId, m_db, quint16(m_openingElementType), parent);
    });
    factory.registerWindow(QStringLiteral("HyteraEditor"), [this](QWidget* parent, int hostId) {
        return new HyteraEditor(hostId, m_db, quint16(m_openingElementType), parent);
    });
    factory.registerWindow(QStringLiteral("ControlEditorNoWeb"), [this](QWidget* parent, int hostId) {
        return new ControlEditorNoWeb(hostId, m_db, parent);
    });
    factory.registerWindow(QStringLiteral("ControlEditor"),
                           [this](QWidget* parent, int hostId) { return new ControlEditor(hostId, m_db, parent); });
    factory.registerWindow(QStringLiteral("PeloGwEditor"), [this](QWidget* parent, int hostId) {
        return new PeloGwEditor(hostId, m_db, quint16(m_openingElementType), parent);
    });
}

// A linear search over the scene that returns the first item of that host, or null when there is
// no scene or no match. The type test has to come before the cast, since the scene may hold other
// graphics items.
DiagramItem* MainWindow::findDiagramItem(int hostId) const
{
    if (!m_scene)
        return nullptr;
    for (QGraphicsItem* item : m_scene->items())
        if (item->type() == DiagramItem::Type && static_cast<DiagramItem*>(item)->hostId == hostId)
            return static_cast<DiagramItem*>(item);
    return nullptr;
}

// Leads from a double click to an open editor: check the role, take the editing lock in the
// database, announce the operation, then open the window. The lock taken here is released by
// editorDestroyed.
void MainWindow::itemDoubleClicked(DiagramItem* item)
{
    if (!item)
        return;
    if (currentUserRole != 1 && currentUserRole != 2) {
        addEventLogLine(tr("У пользователя недостаточно прав для этой функции"), 4);
        return;
    }
    if (item->notInDatabase)
        return;
    // A negative host number marks an item with no host behind it, so there is nothing to edit and
    // the double click removes it. The scene gives up ownership first, and the item pointer must
    // not be used after the delete.
    if (item->hostId < 0) {
        m_scene->removeItem(item);
        delete item;
        return;
    }
    const int hostId = item->hostId;
    QString error;
    // The lock is entered under this position's host number. If the position has none (-1), the
    // edited element's own number is used instead. A closed database counts as not locked.
    const bool locked = m_db && m_db->db.isOpen()
        && m_db->dbLockEditor(hostId, ownHostId == -1 ? hostId : ownHostId, int(currentUserId), error);
    // Holding Shift opens the editor even though the lock wasn't obtained.
    if (!locked && !(QApplication::keyboardModifiers() & Qt::ShiftModifier)) {
        playSound(soundFile(QStringLiteral("alarm")));
        // The sound is played for both kinds of refusal, but the message about another user would
        // be wrong when the database is simply closed.
        if (m_db && m_db->db.isOpen())
            addEventLogLine(tr("Объект уже конфигурируется другим пользователем"), 4);
        return;
    }
    if (m_p3Client)
        m_p3Client->sendElementOperation(hostId, 3);
    openElementEditor(item);
}

// Returns the editor of the item, new or already open, or null when no window is registered for
// its type. Signals are connected for a new window only.
QWidget* MainWindow::openElementEditor(DiagramItem* item)
{
    QString className = editorClassForType(item->elementType);
    ToolWindowFactory& factory = ToolWindowFactory::instance();
    // The device editor without its web page serves every other device while the web variant is missing.
    if (className == QLatin1String("ControlEditor") && !factory.isRegistered(className))
        className = QStringLiteral("ControlEditorNoWeb");
    if (!factory.isRegistered(className)) {
        logMessage(QStringLiteral("no editor for element type %1 (%2)").arg(item->elementType).arg(className));
        return nullptr;
    }
    // Valid only during the open call below, in which the creators read it. The reset to 0 keeps a
    // later opening from picking up this item's type.
    m_openingElementType = item->elementType;
    bool created = false;
    QWidget* editor = factory.open(className, item->hostId, this, &created);
    m_openingElementType = 0;
    // A window that was already open has its connections. Making them again would run each slot
    // twice per signal.
    if (!editor || !created)
        return editor;
    connect(editor, &QObject::destroyed, this, &MainWindow::editorDestroyed);
    // The factory returns a plain QWidget, so the signals are joined by their text. A changed
    // signature isn't noticed by the compiler, only as a warning when the connection is attempted.
    connect(editor, SIGNAL(editorFinished(int)), this, SLOT(editorFinished(int)));
    connect(editor, SIGNAL(configChanged(int, quint8)), this, SLOT(editorConfigChanged(int, quint8)));
    const QMetaObject* meta = editor->metaObject();
    // Not every editor has the monitoring signals, and asking the meta object first avoids failed
    // connections. An editor that offers monitoringConfigApply is expected to offer
    // monitoringHostRestart as well.
    if (meta->indexOfSignal("monitoringConfigApply(int)") >= 0) {
        connect(editor, SIGNAL(monitoringConfigApply(int)), this, SLOT(editorMonitoringConfigApply(int)));
        connect(editor, SIGNAL(monitoringHostRestart(int)), this, SLOT(editorMonitoringHostRestart(int)));
    }
    // This is the variant that carries a finished text. The terminal editor's variant with a host
    // number is connected in connectTerminalEditor.
    if (meta->indexOfSignal("monitoringConfigChange(QString)") >= 0)
        connect(editor, SIGNAL(monitoringConfigChange(QString)), this, SLOT(editorMonitoringConfigChange(QString)));
    // The main window passes this on as its own signal, through which open terminal editors learn
    // of gateway resources changed in another editor.
    if (meta->indexOfSignal("gwResourceChanged()") >= 0)
        connect(editor, SIGNAL(gwResourceChanged()), this, SIGNAL(editorGwResourceChanged()));
    if (className == QLatin1String("TerminalEditor"))
        connectTerminalEditor(editor, item);
    // The prefix covers both ControlEditor and ControlEditorNoWeb. Status 2 is written to the
    // database alone; item->techStatus isn't touched here, and it is the value that
    // editorDestroyed and editorConfigChanged write back.
    if (className.startsWith(QLatin1String("ControlEditor"))) {
        // The device counts as in maintenance while its editor is open.
        QString error;
        m_db->dbSetElementTechStatus(item->hostId, 2, error);
    }
    ToolWindowFactory::present(editor);
    return editor;
}

// The terminal editor lives in a library above this one: it is joined by signal and slot names.
void MainWindow::connectTerminalEditor(QWidget* editor, DiagramItem* item)
{
    // Selects the overload with a host number, for which the main window composes the record
    // itself.
    connect(editor, SIGNAL(monitoringConfigChange(int)), this, SLOT(editorMonitoringConfigChange(int)));
    connect(editor, SIGNAL(logMsg(QString)), this, SLOT(editorLogMessage(QString)));
    connect(editor, SIGNAL(configUpdateRequested(int, signed char)), this,
            SLOT(editorConfigUpdateRequested(int, signed char)));
    // From here on the direction is reversed: progress and results of an update go from the main
    // window to the editor. Qt drops these connections when the editor is destroyed.
    connect(this, SIGNAL(terminalUpdateProgress(int, uchar, uchar)), editor,
            SLOT(terminalUpdateProgress(int, uchar, uchar)));
    // Queued: the editor reacts once the emitting handler has finished.
    connect(this, SIGNAL(terminalUpdateSuccess(int)), editor, SLOT(terminalUpdateSuccess(int)), Qt::QueuedConnection);
    connect(this, SIGNAL(editorGwResourceChanged()), editor, SLOT(gwResourceChangedInAnotherEditor()),
            Qt::QueuedConnection);
    // Gives the editor the present state at once. The connection below reports only later changes,
    // so without this call an update already pending would stay unseen until the flag next
    // changed.
    QMetaObject::invokeMethod(editor, "terminalUpdateNeededChanged", Q_ARG(bool, item->configUpdateNeeded));
    connect(item, SIGNAL(itemConfigUpdateNeededChanged(bool)), editor, SLOT(terminalUpdateNeededChanged(bool)));
}

// Cleans up after a closed tool window: restores the element's status, releases the lock, tells
// the other side and then applies what particular dialogs have left behind. It is reached through
// QObject::destroyed, when only the QObject part of the window still exists. Dynamic properties
// and the object name can still be read, but the class name can't, which is why windows are told
// apart by objectName here.
void MainWindow::editorDestroyed(QObject* editor)
{
    if (!editor)
        return;
    const int hostId = editor->property("hostid").toInt();
    bool anyOpen = false;
    // The main window comes to the front only if no other visible tool window is left among its
    // direct children. The window being destroyed is left out of the count.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        anyOpen = anyOpen || (w != editor && w->isVisible() && isToolWindow(w));
    if (!anyOpen) {
        activateWindow();
        raise();
    }
    // A window without a hostid property yields 0 here and so skips the unlocking.
    if (hostId > 0 && m_db) {
        QString error;
        // The maintenance status is taken back before the lock is released, so that the next user
        // to get the lock finds the element's normal status.
        if (editor->objectName().startsWith(QLatin1String("ControlEditor")))
            if (DiagramItem* item = findDiagramItem(hostId))
                m_db->dbSetElementTechStatus(hostId, item->techStatus, error);
        // Must precede both the announcement and the refresh below, since whoever reloads the
        // element afterwards should find it unlocked.
        m_db->dbUnlockEditor(hostId, error);
        if (m_p3Client)
            m_p3Client->sendElementOperation(hostId, 3);
        // The item reloads from the database and so shows the lock gone.
        if (DiagramItem* item = findDiagramItem(hostId))
            m_schemeStore->refreshSchemeItemFromDb(item);
    }
    const QVariant language = editor->property("langchanged");
    if (editor->objectName() == QLatin1String("BaseParamDialog") && language.isValid()) {
        // Every terminal in service renews its panel form in the new language.
        QString error;
        for (QGraphicsItem* item : m_scene->items()) {
            if (item->type() != DiagramItem::Type)
                continue;
            auto* element = static_cast<DiagramItem*>(item);
            if ((element->elementType == 1 || element->elementType == 16) && element->techStatus == 0 && m_db) {
                m_db->dbTriggerUIConfVersion(element->hostId, 0, error);
                checkIfDeviceConfigUpdateNeeded(uint(element->hostId));
            }
        }
        // Applied after the loop, so the terminals have been triggered before the interface itself
        // changes language.
        applyLanguageChangeOfDialog(language.toString());
        return;
    }
    if (editor->objectName() == QLatin1String("SystemSetupDialog")) {
        // True means that a restart is on its way, so refreshing the properties panel would be
        // pointless.
        if (systemSetupClosed(editor))
            return;
    } else if (editor->objectName() == QLatin1String("TerminalEditor")) {
        // The terminals are asked for their versions again after a position was edited.
        QTimer::singleShot(200, this, qOverload<>(&MainWindow::checkIfDeviceConfigUpdateNeeded));
    }
    QTimer::singleShot(100, this, &MainWindow::updateSystemElementPropsWindow);
}

// Runs when an editor reports a stored change: announces it, rebuilds the tree and brings the
// diagram item in line with the database. It relies on sender(). Since the editor still exists in
// full, its class name can be used here, unlike in editorDestroyed.
void MainWindow::editorConfigChanged(int hostId, quint8 op)
{
    DiagramItem* item = findDiagramItem(hostId);
    const QObject* editor = sender();
    QString error;
    if (m_db && item && editor
        && QLatin1String(editor->metaObject()->className()).startsWith(QLatin1String("ControlEditor")))
        m_db->dbSetElementTechStatus(hostId, item->techStatus, error);
    if (m_p3Client)
        m_p3Client->sendElementOperation(hostId, op);
    rebuildElementTree(-1);
    if (!item || !m_db)
        return;
    bool changed = false;
    const QString address = m_db->dbGetHostIp(hostId, error);
    // If the address can't be read or is empty, the item keeps both its address and its title, and
    // nothing is saved to the scheme.
    if (error.isEmpty() && !address.isEmpty()) {
        // Compared before the new address is set, as afterwards the two would be equal. The title
        // below follows the same order and doesn't clear a difference already found.
        changed = address != item->address();
        item->setAddress(address, false);
        const QString desc = m_db->dbGetElementDesc(hostId, error);
        if (error.isEmpty()) {
            if (!changed)
                changed = desc != item->title();
            item->setTitle(desc);
        }
        checkOwnPosition(item);
    }
    if (item->elementType == 1 || item->elementType == 16) {
        // The trigger has to come before checkIfTerminalUpdateNeeded, which reads the version
        // numbers from the database and would otherwise hand the item the old ones.
        if (editor && QLatin1String(editor->metaObject()->className()) == QLatin1String("ceditsedetail")
            && editor->property("vertrig").toBool())
            m_db->dbTriggerUIConfVersion(hostId, 0, error);
        checkIfTerminalUpdateNeeded(item);
        if (changed)
            item->setMonitoringRecheckInterval(-1);
    }
    item->updateToolTip(true);
    // Only a different address or title is written to the scheme and announced. This message
    // carries the item number, whereas the one above carries the host number.
    if (changed) {
        m_schemeStore->saveSchemeItem(item);
        if (m_p3Client)
            m_p3Client->sendElementOperation(item->itemId, SchemeStore::ItemMoved);
    }
}

// Builds the journal record of an editor action from the element's type, title and address and the
// current user. Returns an empty string when the host has no item on the scheme, and the callers
// then log nothing.
QString MainWindow::editorRecord(const char* code, int hostId) const
{
    DiagramItem* item = findDiagramItem(hostId);
    if (!item)
        return QString();
    return ActionRecord::make(QLatin1String(code), {elementTypes.value(item->elementType).desc,
                                                    item->title().simplified(), item->address(), currentUserName,
                                                    QString::number(currentUserId)});
}

void MainWindow::editorMonitoringConfigApply(int hostId)
{
    const QString record = editorRecord("304", hostId);
    if (!record.isEmpty())
        logAction(hostId, record);
}

void MainWindow::editorMonitoringHostRestart(int hostId)
{
    const QString record = editorRecord("303", hostId);
    if (!record.isEmpty())
        logAction(hostId, record);
}

// Serves editors that report just a host number. The overload below takes a text the editor has
// composed itself.
void MainWindow::editorMonitoringConfigChange(int hostId)
{
    const QString record = editorRecord("305", hostId);
    if (!record.isEmpty())
        logAction(hostId, record);
}

// A text from PeloGwEditor is logged under the host being edited. Any other text goes under this
// position's own host and is dropped if the position has none (-1).
void MainWindow::editorMonitoringConfigChange(const QString& msg)
{
    const QObject* editor = sender();
    if (editor && QLatin1String(editor->metaObject()->className()) == QLatin1String("PeloGwEditor"))
        logAction(editor->property("hostid").toInt(), msg);
    else if (ownHostId != -1)
        logAction(ownHostId, msg);
}

void MainWindow::on_acMonitoringSync_triggered()
{
    if (!m_p3Client)
        return;
    // Recorded before the request is sent. Without a client there is neither a request nor a
    // record.
    logAction(ownHostId, ActionRecord::make(QStringLiteral("337"), {currentUserName, QString::number(currentUserId)}));
    m_p3Client->sendResync();
}
