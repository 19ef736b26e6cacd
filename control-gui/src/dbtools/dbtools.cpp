/*
 * Runs a backup or restore script through one ScriptRunner and shows its progress in a single log
 * view. The constructor builds both tabs and prepares the runner for backup; setMode then drops
 * the tab not needed and, for restore, switches the runner to the other script. A start button
 * launches the runner, whose signals come back to lock the controls, append output and unlock the
 * controls at the end. A restore first clears the restore folder and copies the chosen backup
 * there, and starts the script only if both worked. Closing the dialog with its button stops the
 * runner, after a question if a script is running.
 */
#include "dbtools.h"

#include "appstate.h"
#include "controlsettings.h"
#include "dbtoolsform.h"
#include "scriptrunner.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A toolbar row: the buttons, then a stretch.
QWidget* toolbar(QWidget* parent, const char* name, const char* layoutName, std::initializer_list<QWidget*> buttons)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setMinimumHeight(30);
    auto* grid = new QGridLayout(bar);
    grid->setObjectName(QLatin1String(layoutName));
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    int column = 0;
    for (QWidget* button : buttons) {
        // The buttons are created as children of the dialog, so they are moved to the bar that
        // lays them out.
        button->setParent(bar);
        grid->addWidget(button, 0, column++);
    }
    // column is now one past the last button, 2 for two buttons; the expanding spacer there takes
    // the spare width and keeps the buttons at the left.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, column);
    return bar;
}

QFont logFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    return font;
}

} // namespace

dbtools::dbtools(QWidget* parent)
    : QDialog(parent)
{
    // This creates the widgets that the rest of the constructor uses, so it has to come first.
    setupForm();
    setWindowTitle(applicationTitle + tr(" - управление БД"));

    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("Закрыть"));
    connect(ok, &QPushButton::clicked, this, &dbtools::intAccept);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Отмена"));
    cancel->hide();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setModal(true);
    setMinimumSize(size());
    // The limits come from the size set in setupForm, before any saved geometry is restored: from
    // 739 by 674 the width may grow to 2956, while the height stays fixed.
    setMaximumSize(size().width() * 4, size().height());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    btBackupTerminate->hide();
    btRestoreTerminate->hide();
    restoreWindowGeometry(this, QString());

    m_scriptsFolder = dbScriptsFolder();
    m_restoreFolder = dbRestoreFolder();
    // The runner starts out with the backup script, so mode 0 needs no further setup; setMode(1)
    // replaces the command.
    m_runner = new ScriptRunner(sudoProgram(), {QDir(m_scriptsFolder).filePath(QStringLiteral("fdb_backup_v2.sh"))},
                                m_scriptsFolder, this);
    connect(m_runner, &ScriptRunner::scriptStarted, this, &dbtools::scriptStarted);
    connect(m_runner, QOverload<int, QProcess::ExitStatus>::of(&ScriptRunner::scriptFinished), this,
            &dbtools::scriptFinished);
    connect(m_runner, &ScriptRunner::scriptError, this, &dbtools::scriptError);
    connect(m_runner, &ScriptRunner::outputDataAvailable, this, &dbtools::outputDataAvailable);
    // Error output goes to the same slot as normal output, so both appear in one log in the same
    // colour.
    connect(m_runner, &ScriptRunner::errorDataAvailable, this, &dbtools::outputDataAvailable);

    const QString backupFolder = dbBackupFolder();
    m_backupsModel = new QFileSystemModel(this);
    // Files that do not match the filter are hidden; by default the model would show them greyed
    // out.
    m_backupsModel->setNameFilterDisables(false);
    m_backupsModel->setNameFilters({QStringLiteral("*.xz")});
    m_backupsModel->setRootPath(backupFolder);
    treeBackups->setModel(m_backupsModel);
    // The model reaches beyond the backup folder, so the view is rooted at that folder's index.
    treeBackups->setRootIndex(m_backupsModel->index(backupFolder));
    treeBackups->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The selection model exists only after setModel, and setting another model later would need a
    // new connection. currentChanged is a signal of the selection model, not of the tree view, so
    // connectSlotsByName cannot make this link.
    connect(treeBackups->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &dbtools::on_treeBackups_currentChanged);
}

dbtools::~dbtools()
{
    saveWindowGeometry(this, QString());
    // The runner is a child of the dialog, but deleting it here ends it while the dialog's widgets
    // still exist, before QObject's own cleanup. Deleting a child also takes it off the parent's
    // list, so it is not deleted twice.
    delete m_runner;
    m_runner = nullptr;
}

void dbtools::setupForm()
{
    setObjectName(QStringLiteral("dbtools"));
    resize(739, 674);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    tabsMain = new QTabWidget(this);
    tabsMain->setObjectName(QStringLiteral("tabsMain"));
    grid->addWidget(tabsMain, 0, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttonBox, 1, 0);

    // The page is created without a parent; addTab makes it part of the tab widget, which then
    // owns it.
    tabBackup = new QWidget;
    tabBackup->setObjectName(QStringLiteral("tabBackup"));
    auto* backupLayout = new QVBoxLayout(tabBackup);
    backupLayout->setObjectName(QStringLiteral("verticalLayout"));
    btBackupStart = makeToolbarButton(this, "btBackupStart", tr("Запустить"), QStringLiteral(":/images/start.png"), {90, 28});
    btBackupTerminate =
        makeToolbarButton(this, "btBackupTerminate", tr("Отменить"), QStringLiteral(":/images/delete_red.png"), {90, 28});
    btBackupTerminate->setEnabled(false);
    QWidget* backupBar = toolbar(tabBackup, "widgetBackupToolbar", "gridLayout_7", {btBackupStart, btBackupTerminate});
    backupBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    backupLayout->addWidget(backupBar);
    edBackupLog = new QTextEdit(tabBackup);
    edBackupLog->setObjectName(QStringLiteral("edBackupLog"));
    edBackupLog->setFont(logFont());
    edBackupLog->setUndoRedoEnabled(false);
    edBackupLog->setReadOnly(true);
    // Text can be selected only after a script has finished, when scriptFinished turns selection
    // on.
    edBackupLog->setTextInteractionFlags(Qt::NoTextInteraction);
    backupLayout->addWidget(edBackupLog);
    tabsMain->addTab(tabBackup, tr("Резервное копирование БД"));

    tabRestore = new QWidget;
    tabRestore->setObjectName(QStringLiteral("tabRestore"));
    auto* restoreLayout = new QVBoxLayout(tabRestore);
    restoreLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    treeBackups = new QTreeView(tabRestore);
    treeBackups->setObjectName(QStringLiteral("treeBackups"));
    treeBackups->setFixedHeight(200);
    treeBackups->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    treeBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeBackups->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeBackups->setAnimated(true);
    treeBackups->header()->setMinimumSectionSize(50);
    treeBackups->header()->setDefaultSectionSize(200);
    restoreLayout->addWidget(treeBackups);
    btRestoreStart = makeToolbarButton(this, "btRestoreStart", tr("Восстановить БД из выбранной копии"),
                                QStringLiteral(":/images/start.png"), {120, 28});
    // Stays disabled until a file becomes current in the tree.
    btRestoreStart->setEnabled(false);
    btRestoreTerminate =
        makeToolbarButton(this, "btRestoreTerminate", tr("Отменить"), QStringLiteral(":/images/delete_red.png"), {90, 28});
    btRestoreTerminate->setEnabled(false);
    restoreLayout->addWidget(
        toolbar(tabRestore, "widgetRestoreToolbar", "gridLayout_8", {btRestoreStart, btRestoreTerminate}));
    edRestoreLog = new QPlainTextEdit(tabRestore);
    edRestoreLog->setObjectName(QStringLiteral("edRestoreLog"));
    edRestoreLog->setFont(logFont());
    edRestoreLog->setUndoRedoEnabled(false);
    edRestoreLog->setReadOnly(true);
    restoreLayout->addWidget(edRestoreLog);
    tabsMain->addTab(tabRestore, tr("Восстановление БД из резервной копии"));
    tabsMain->setCurrentIndex(0);

    // Links the buttons to the slots named on_<object name>_clicked. It needs the object names set
    // above and finds only children that exist already, so it stays last; renaming a button or its
    // slot on one side breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
}

void dbtools::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Both tabs are still present here, so the mode number is also the tab index; after a removal
    // it would not be.
    tabsMain->setCurrentIndex(mode);
    if (mode == 0) {
        // removeTab does not delete the page, so the buttons on it remain valid and setIdle can go
        // on setting both pairs.
        tabsMain->removeTab(tabsMain->indexOf(tabRestore));
        edBackupLog->setFocus();
    } else if (mode == 1) {
        // Must happen before a start, because the runner still holds the backup command.
        m_runner->setCommand(sudoProgram(), {QDir(m_scriptsFolder).filePath(QStringLiteral("fdb_restore.sh"))},
                             m_scriptsFolder);
        tabsMain->removeTab(tabsMain->indexOf(tabBackup));
        // One log view serves both modes.
        delete edRestoreLog;
        edRestoreLog = nullptr;
        // Adding the log to this layout also moves it out of the removed backup page, so that the
        // messages are visible in restore mode.
        tabRestore->layout()->addWidget(edBackupLog);
        treeBackups->setFocus();
    }
}

void dbtools::showEvent(QShowEvent* event)
{
    // A dialog shown without a call to setMode becomes a backup dialog.
    if (m_mode == -1)
        setMode(0);
    QDialog::showEvent(event);
}

void dbtools::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

void dbtools::intBackupMessage(QString msg, QColor msgColor)
{
    // A transparent colour is a command, not a message: the text is ignored and the cursor goes to
    // the end. insertPlainText writes at the cursor, so without this a new run could write into
    // the middle of the old log where the user last clicked.
    if (msgColor == QColor(Qt::transparent)) {
        edBackupLog->moveCursor(QTextCursor::End);
        return;
    }
    // The colour applies to text inserted afterwards, so it is set before the insert.
    edBackupLog->setTextColor(msgColor);
    edBackupLog->insertPlainText(msg);
    edBackupLog->ensureCursorVisible();
}

void dbtools::on_btBackupStart_clicked()
{
    // Progress and failure arrive through the runner's signals; the buttons change there and not
    // here.
    m_runner->start();
}

void dbtools::setIdle(bool idle)
{
    // Both modes are handled together, as the widgets of the removed tab still exist. The tree is
    // locked during a run so that the choice cannot change. Restore is enabled here without
    // looking at the selection, which is why its click handler checks it again.
    btBackupStart->setEnabled(idle);
    btRestoreStart->setEnabled(idle);
    treeBackups->setEnabled(idle);
    btBackupTerminate->setEnabled(!idle);
    btRestoreTerminate->setEnabled(!idle);
}

void dbtools::scriptStarted()
{
    setIdle(false);
    edBackupLog->setFocus();
    // With interaction off, a click during the run cannot move the cursor away from the end, where
    // the output is being inserted.
    edBackupLog->setTextInteractionFlags(Qt::NoTextInteraction);
    intBackupMessage(QString(), Qt::transparent);
    intBackupMessage(tr("\nCкрипт запущен\n"), Qt::darkGreen);
}

void dbtools::outputDataAvailable(QString data)
{
    intBackupMessage(data, Qt::black);
}

void dbtools::scriptFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // The status is the number of the QProcess enum: 0 for a normal exit, 1 for a crash. A script
    // that ends by itself without error shows code 0, status 0.
    intBackupMessage(tr("\nCкрипт завершен. Код %1, статус %2.\n").arg(exitCode).arg(int(exitStatus)), Qt::darkGreen);
    setIdle(true);
    edBackupLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void dbtools::scriptError(QProcess::ProcessError error)
{
    // QProcess reports a program that could not be started by an error alone, with no finished
    // signal, so the buttons are also released here.
    btBackupStart->setEnabled(true);
    btRestoreStart->setEnabled(true);
    btBackupTerminate->setEnabled(false);
    btRestoreTerminate->setEnabled(false);
    intBackupMessage(tr("\nОшибка выполнения скрипта %1.\n").arg(int(error)), Qt::darkRed);
}

void dbtools::on_treeBackups_currentChanged(QModelIndex curIndex, QModelIndex prevIndex)
{
    Q_UNUSED(prevIndex);
    // A folder can be current in the tree too, but only a file can be restored.
    btRestoreStart->setEnabled(curIndex.isValid() && !m_backupsModel->isDir(curIndex));
}

bool dbtools::prepareRestoreFolder(const QString& backupPath)
{
    bool ok = true;
    QDir folder(m_restoreFolder);
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (!files.isEmpty())
        intBackupMessage(tr("\nПодготовка папки восстановления..."), Qt::black);
    for (const QFileInfo& file : files) {
        // The removal is done before its result joins ok, so one failure does not stop the later
        // files from being tried and logged.
        const bool removed = QFile::remove(file.absoluteFilePath());
        ok = ok && removed;
        intBackupMessage(QStringLiteral("\n  ") + tr("файл")
                             + QStringLiteral(" %1 %2").arg(file.fileName(),
                                                            removed ? tr("удален") : tr("не может быть удален!")),
                         removed ? Qt::black : Qt::darkRed);
    }
    if (!files.isEmpty())
        intBackupMessage(tr("\nПодготовка папки восстановления...OK"), Qt::black);

    // QFile::copy does not overwrite: if a file of the same name could not be removed above, the
    // copy fails as well.
    const bool copied = QFile::copy(backupPath, folder.filePath(QFileInfo(backupPath).fileName()));
    intBackupMessage(tr("\nПодготовка файла резервной копии...%1").arg(copied ? tr("OK") : tr("Ошибка!")),
                     copied ? Qt::black : Qt::darkRed);
    return ok && copied;
}

void dbtools::on_btRestoreStart_clicked()
{
    // The selection holds one index per column of the row; any of them leads to the same file, so
    // the first is enough.
    const QModelIndexList selected = treeBackups->selectionModel()->selectedIndexes();
    if (selected.isEmpty() || !selected.first().isValid() || m_backupsModel->isDir(selected.first()))
        return;
    const QFileInfo backup = m_backupsModel->fileInfo(selected.first());
    intBackupMessage(QString(), Qt::transparent);
    // completeBaseName drops only the last suffix: "main.fbk.xz" is shown as "main.fbk".
    intBackupMessage(tr("\n\nДля восстановления выбран файл %1").arg(backup.completeBaseName()), Qt::black);
    // A file left in the restore folder, or a failed copy, would restore the wrong data.
    if (!prepareRestoreFolder(backup.absoluteFilePath())) {
        intBackupMessage(tr("\nВосстановление не запущено: папка восстановления не подготовлена.\n"), Qt::darkRed);
        setIdle(true);
        // setIdle has just enabled the button unconditionally, so the rule of
        // on_treeBackups_currentChanged is applied again.
        btRestoreStart->setEnabled(treeBackups->currentIndex().isValid()
                                   && !m_backupsModel->isDir(treeBackups->currentIndex()));
        return;
    }
    m_runner->start();
}

bool dbtools::confirmInterrupt()
{
    // No, Cancel and closing the box all count as a refusal.
    return QMessageBox::question(this, windowTitle(), tr("Прервать выполнение скрипта?"),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton)
        == QMessageBox::Yes;
}

void dbtools::intAccept()
{
    // The question appears only while a script runs; a refusal keeps both the dialog and the
    // script going.
    if (m_runner->isRunning() && !confirmInterrupt())
        return;
    m_runner->stop();
    accept();
}

void dbtools::on_btBackupTerminate_clicked()
{
    if (!confirmInterrupt())
        return;
    // Disabled before the stop so that a second click cannot request it again; the next
    // scriptStarted enables it.
    btBackupTerminate->setEnabled(false);
    m_runner->stop();
}

void dbtools::on_btRestoreTerminate_clicked()
{
    if (!confirmInterrupt())
        return;
    // The same order as for backup: the button is locked first, then the runner is stopped.
    btRestoreTerminate->setEnabled(false);
    m_runner->stop();
}
