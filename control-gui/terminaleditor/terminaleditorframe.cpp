#include "terminaleditor.h"

#include "appstate.h"
#include "controlsettings.h"
#include "terminaleditorform.h"
#include "zurvbutton.h"
#include "zurvdatabase.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSqlError>
#include <QTimer>

namespace {

bool detachedProps()
{
    return featureSettings.value(QStringLiteral("ShowPropsDetached")).toBool();
}

const char* const rememberedTables[] = {"tableNBG", "tableNB", "tableConfGroups", "tableConfSrc", "tableAddresses"};

} // namespace

void TerminalEditor::restoreEditorLayout()
{
    restoreEditorSettings();
}

void TerminalEditor::restoreEditorSettings()
{
    ui->splitterNB->setSizes({300, 300});
    restoreWindowGeometry(this, QString::number(hostId));
    restoreSplitterSizes(this);
    for (const char* name : rememberedTables)
        if (QObject* table = findChild<QObject*>(QLatin1String(name)))
            restoreControlsState(table, QString());
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    if (detachedProps() && settings.contains(QStringLiteral("Geometry/pPropEditor"))) {
        ui->pPropEditor->restoreGeometry(settings.value(QStringLiteral("Geometry/pPropEditor")).toByteArray());
        ui->pPropEditor->setProperty("moved", 2);
    }
    if (settings.contains(QStringLiteral("Misc/LastEditorPage"))) {
        const int page = settings.value(QStringLiteral("Misc/LastEditorPage")).toInt();
        ui->mainTabs->setCurrentIndex(page);
        mainTabs_currentChanged(page);
    }
    if (settings.contains(QStringLiteral("Misc/LastEditorPage2")))
        ui->miscTabs->setCurrentIndex(settings.value(QStringLiteral("Misc/LastEditorPage2")).toInt());
}

void TerminalEditor::saveEditorSettings()
{
    saveWindowGeometry(this, QString::number(hostId));
    saveSplitterSizes(this);
    for (const char* name : rememberedTables)
        if (QObject* table = findChild<QObject*>(QLatin1String(name)))
            saveControlsState(table, QString());
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    if (detachedProps())
        settings.setValue(QStringLiteral("Geometry/pPropEditor"), ui->pPropEditor->saveGeometry());
    settings.setValue(QStringLiteral("Misc/LastEditorPage"), ui->mainTabs->currentIndex());
    settings.setValue(QStringLiteral("Misc/LastEditorPage2"), ui->miscTabs->currentIndex());
    syncPrivateSettings(settings);
}

void TerminalEditor::showEvent(QShowEvent* event)
{
    if (!savedPosition.isNull())
        move(savedPosition);
    fitScreen();
    QDialog::showEvent(event);
    hideBusy();
    adjustEditorControls();
    QMetaObject::invokeMethod(ui->mainTabs, "currentChanged", Qt::QueuedConnection,
                              Q_ARG(int, ui->mainTabs->currentIndex()));
    QTimer::singleShot(10, this, &TerminalEditor::keepOnScreen);
}

// The form's first size and a size saved on a larger screen can exceed the screen: the window
// with its title bar and frame is made to fit the free area when it can. Until the window
// manager reports its frame, a title bar of 40 and borders of 4 pixels are assumed.
void TerminalEditor::fitScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (isMaximized() || !screen)
        return;
    const QRect area = screen->availableGeometry();
    QMargins frame(frameGeometry().left() - geometry().left(), geometry().top() - frameGeometry().top(),
                   frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    if (frame.isNull())
        frame = QMargins(4, 40, 4, 4);
    const QSize most(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    // A screen smaller than the form's least size gets the window as it is.
    const QSize least = minimumSizeHint().expandedTo(minimumSize());
    if (least.width() > most.width() || least.height() > most.height())
        return;
    if (width() > most.width() || height() > most.height())
        resize(size().boundedTo(most).expandedTo(minimumSize()));
}

// At least 600 x 400 pixels of the window stay in the primary screen's free area, and its bar
// stays below the top edge.
void TerminalEditor::keepOnScreen()
{
    if (isMaximized() || !QGuiApplication::primaryScreen())
        return;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    int x = qMax(pos().x(), area.left());
    int y = qMax(pos().y(), area.top());
    if (x >= area.right() - 599)
        x = area.right() - 599;
    if (y >= area.bottom() - 399)
        y = area.bottom() - 399;
    move(x, y);
    const QPoint bar = ui->pToolbar->mapToGlobal(ui->pToolbar->pos());
    if (bar.y() < ui->pToolbar->height())
        move(bar.x(), ui->pToolbar->height());
    // A window that fits the area is kept whole in it.
    const QRect whole = frameGeometry();
    x = whole.x();
    y = whole.y();
    if (whole.width() <= area.width())
        x = qMax(area.left(), qMin(x, area.right() + 1 - whole.width()));
    if (whole.height() <= area.height())
        y = qMax(area.top(), qMin(y, area.bottom() + 1 - whole.height()));
    if (QPoint(x, y) != whole.topLeft())
        move(x, y);
}

void TerminalEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    updatePropEditorVisibility();
    // Layout work before the first show (tiles drawn while the editor is built) resizes a hidden
    // editor: the detached panel is only placed beside a shown one.
    if (!detachedProps() || !isVisible())
        return;
    const int moved = ui->pPropEditor->property("moved").toInt();
    if (moved != 0 && moved != 1)
        return;
    QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    int x = ui->guiContainer->mapToGlobal(ui->guiContainer->pos()).x() + ui->guiContainer->width();
    if (x + 449 >= area.right())
        x = area.right() - 450;
    if (x < area.left())
        x = area.left();
    const int h0 = ui->tabEditor->mapToGlobal(ui->tabEditor->pos()).y() + ui->widgetButtons1->height();
    const int y = qMax(h0, area.top());
    int height = ui->guiContainer->height();
    if (area.bottom() < h0 + height)
        height = area.bottom() - h0;
    ui->pPropEditor->setGeometry(x, y, 450, height);
    ui->pPropEditor->setProperty("moved", moved + 1);
}

void TerminalEditor::hideEvent(QHideEvent* event)
{
    savedPosition = pos();
    if (detachedProps())
        ui->pPropEditor->hide();
    saveEditorSettings();
    QDialog::hideEvent(event);
}

void TerminalEditor::closeEvent(QCloseEvent* event)
{
    if (detachedProps())
        ui->pPropEditor->hide();
    if (db) {
        QString error;
        if (dbChangeMark) {
            // SIP or notebook changes reach the position only through a new version: a failure is
            // shown once and the mark stays, so the next close tries again.
            if (db->dbTriggerUIConfVersion(hostId, 0, error)) {
                dbChangeMark = false;
            } else if (!closeErrorShown) {
                closeErrorShown = true;
                QMessageBox::critical(this, windowTitle(), error.isEmpty() ? db->db.lastError().text() : error);
            }
        }
        db->dbUIConfCleanup(error);
    }
    saveEditorSettings();
    QDialog::closeEvent(event);
}

void TerminalEditor::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

void TerminalEditor::adjustEditorControls()
{
    ui->guiContainer->setFixedSize(937, 691);
    updatePropEditorVisibility();
    connect(ui->mainTabs, &QTabWidget::currentChanged, this, &TerminalEditor::mainTabs_currentChanged,
            Qt::UniqueConnection);
}

void TerminalEditor::updatePropEditorVisibility()
{
    // A hidden editor's layouts have not set their widths yet: the show handler measures.
    if (detachedProps() || !isVisible())
        return;
    QWidget* parent = ui->guiContainer->parentWidget();
    const int free = (parent ? parent->width() : 0) - ui->guiContainer->frameGeometry().width();
    ui->btShowPropEditor->setVisible(free < 20);
    ui->pPropEditor->setVisible(free >= 20);
}

void TerminalEditor::mainTabs_currentChanged(int newTab)
{
    QWidget* page = ui->mainTabs->widget(newTab);
    if (page == ui->tabEditor)
        triggerButtonSelect();
    if (detachedProps()) {
        if (newTab == -1 || page != ui->tabEditor)
            ui->pPropEditor->hide();
        else if (selectedWidget())
            ui->pPropEditor->show();
    }
    if (page == ui->tabEditor)
        updatePropEditorVisibility();
    setNotebookActive(page == ui->tabNotebook);
}
