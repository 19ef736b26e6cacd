/*
 * Manages the roles of a terminal form, where a role is one page of the stacked widget
 * "rolestack". The names are kept joined in the stack's accessibleDescription and the reserve
 * role's name in its accessibleName. Page index, position in the name list and button id must stay
 * equal, so adding, cloning, importing, moving and deleting change pages and names together. The
 * operations then rebuild the selector buttons and start the check timer. Slots called from a
 * button's own menu delay that rebuild, because it deletes the button and its menu.
 */
#include "terminaleditor.h"
#include "gui/plaintooltip.h"

#include "appstate.h"
#include "simplechecklistselectdialog.h"
#include "terminaleditorform.h"
#include "uiconfselectordialog.h"
#include "zurvdatabase.h"
#include "zurvtabwidget.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QFile>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUiLoader>

#include "xml/xmlnesting.h"

namespace {

bool roleFeatures()
{
    // A setting that is absent reads as false, which leaves the role selector unbuilt.
    return featureSettings.value(QStringLiteral("ShowRoleFeatures")).toBool();
}

} // namespace

QStackedWidget* TerminalEditor::findRoleStack() const
{
    // Null means that the form has no roles; callers test for it before they touch pages or names.
    return ui->guiContainer->findChild<QStackedWidget*>(QStringLiteral("rolestack"));
}

QWidget* TerminalEditor::roleStack() const
{
    // Returns the page being edited, not the stack: the current role page, or the widget "Form" in
    // a form without roles. If neither exists, or the stack has no pages, the container itself is
    // returned.
    QWidget* page = nullptr;
    if (QStackedWidget* stack = findRoleStack())
        page = stack->currentWidget();
    else
        page = ui->guiContainer->findChild<QWidget*>(QStringLiteral("Form"));
    return page ? page : ui->guiContainer;
}

QStringList TerminalEditor::roleNames() const
{
    const QStackedWidget* stack = findRoleStack();
    // "A|B" gives two names. An empty description gives one empty name rather than an empty list,
    // because split keeps empty parts.
    return stack ? stack->accessibleDescription().split(QLatin1Char('|')) : QStringList();
}

// The names are stored joined by "|" and read back split at it; a line break or a comma would
// not survive the terminal's own list either.
QString TerminalEditor::roleNameError(const QString& name)
{
    // Trimming serves this test alone; a name with outer spaces is accepted and kept as typed.
    if (name.trimmed().isEmpty())
        return tr("Название не может быть пустым!");
    if (name.contains(QLatin1Char('|')) || name.contains(QLatin1Char(',')) || name.contains(QLatin1Char('\n'))
        || name.contains(QLatin1Char('\r')))
        return tr("Название роли не может содержать символы \"|\", \",\" и перевод строки.");
    return QString();
}

void TerminalEditor::writeRoleNames(QStackedWidget* stack, const QStringList& names)
{
    // Counterpart of roleNames. Nothing is checked here: a name containing "|" would read back as
    // two names and shift those after it against their pages.
    stack->setAccessibleDescription(names.join(QLatin1Char('|')));
}

void TerminalEditor::startUiCheck()
{
    // Starting a timer that is already running restarts its interval, so a quick series of changes
    // pushes the check back.
    uiChangeTimer->start();
}

void TerminalEditor::enableRoleMoveButtons(QStackedWidget* stack)
{
    // Among three pages, index 0 allows just down and index 2 just up. An empty stack has index -1
    // and count 0, which turns both buttons off.
    ui->btRoleMoveUp->setEnabled(stack->currentIndex() > 0);
    ui->btRoleMoveDn->setEnabled(stack->currentIndex() < stack->count() - 1);
}

void TerminalEditor::updateRoleSelector()
{
    if (!roleFeatures())
        return;
    // The buttons leave the group before they are deleted below, so that the new ones can take
    // over the ids from 0 up.
    for (QAbstractButton* b : roleButtons->buttons())
        roleButtons->removeButton(b);
    QLayout* layout = ui->widgetRoles->layout();
    // takeAt hands over the layout item but not its widget, so the two are deleted separately. A
    // button takes its menu with it, as the menu's parent.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QStackedWidget* stack = findRoleStack();
    if (!stack)
        return;
    const QString reserve = stack->accessibleName();
    const QStringList names = roleNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setProperty("roleindex", i);
        button->setText(names.at(i));
        button->setToolTip(plainToolTip(names.at(i)));
        // The reserve role is recognised by its name, not by its index.
        button->setIcon(QIcon(QStringLiteral(":/images/%1.png")
                                  .arg(names.at(i) == reserve ? QStringLiteral("user-orange") : QStringLiteral("role2"))));
        button->setMinimumHeight(30);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        // The button is the menu's parent, which is how roleButton_menuAboutToShow finds the
        // button it was opened from. The entries are created there at each opening.
        auto* menu = new QMenu(button);
        connect(menu, &QMenu::aboutToShow, this, &TerminalEditor::roleButton_menuAboutToShow);
        button->setMenu(menu);
        button->setChecked(i == stack->currentIndex());
        // The id equals the page index; roleButtonClicked passes it straight to setCurrentIndex.
        roleButtons->addButton(button, i);
        layout->addWidget(button);
    }
    ui->btRoleClone->setVisible(!names.isEmpty());
    enableRoleMoveButtons(stack);
}

// One entry per page of the role stack; choosing one shows that role as its button does.
void TerminalEditor::menuRoles_aboutToShow()
{
    QMenu* menu = ui->btEditorRoles->menu();
    // Names and order may have changed since the last opening, so the entries, which hold their
    // index, are built anew.
    menu->clear();
    QStackedWidget* stack = findRoleStack();
    if (!stack)
        return;
    const QStringList names = roleNames();
    for (int i = 0; i < names.size(); ++i) {
        QAction* entry = menu->addAction(names.at(i), this, [this, i] {
            // With the role features off there are no buttons, hence the null check. setChecked
            // does not emit clicked, so the switch has to be requested explicitly below.
            if (QAbstractButton* button = roleButtons->button(i))
                button->setChecked(true);
            roleButtonClicked(i);
        });
        entry->setCheckable(true);
        entry->setChecked(i == stack->currentIndex());
    }
}

void TerminalEditor::roleButtonClicked(int id)
{
    QStackedWidget* stack = findRoleStack();
    // Choosing the current role again ends here, so the selection is kept and the trees are not
    // rebuilt.
    if (!stack || id == stack->currentIndex())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The selection is dropped while the page it belongs to is still current.
    clearSelection();
    stack->setCurrentIndex(id);
    enableRoleMoveButtons(stack);
    populateRadiosDepTree();
    populateCircularTree();
    markInvalidHardware({});
    refreshButtonStyles();
    startUiCheck();
    QApplication::restoreOverrideCursor();
}

void TerminalEditor::on_btRoleAdd_clicked()
{
    QStackedWidget* stack = findRoleStack();
    if (!stack)
        return;
    clearSelection();
    // addWidget returns the index of the new page: with two roles present n is 2 and the name is
    // formed with 3.
    const int n = stack->addWidget(new QWidget(this));
    QStringList names = roleNames();
    names.append(tr("Роль %1").arg(n + 1));
    writeRoleNames(stack, names);
    // The page is made current before the selector is rebuilt, because updateRoleSelector checks
    // the button of the current page.
    stack->setCurrentIndex(n);
    updateRoleSelector();
    startUiCheck();
}

void TerminalEditor::copyPanel(ZURVTabWidget* source, QWidget* target, bool takeGeometryMode)
{
    // Builds a copy of source inside target, tab by tab, and connects it to the editor as the last
    // step. The target belongs to the new role's page, which then owns the panel.
    auto* panel = new ZURVTabWidget(target);
    panel->setDesignerMode(true);
    // Tabs the new panel may start with would come before the copied ones. removeTab does not
    // delete the page, so that is done by hand.
    while (panel->count() > 0) {
        QWidget* tab = panel->widget(0);
        panel->removeTab(0);
        delete tab;
    }
    panel->setFont(source->font());
    for (int i = 0; i < source->count(); ++i) {
        auto* tab = new QWidget;
        panel->addTab(tab, source->tabText(i));
        source->cloneTab(source->widget(i), tab);
    }
    panel->setCurrentIndex(source->currentIndex());
    panel->resize(source->size());
    panel->updateCloseTabButtonTooltips();
    // A clone within this form takes over the geometry mode. Panels from another configuration do
    // not; on_btRoleAddEx_clicked applies this editor's own lock setting to them afterwards.
    if (takeGeometryMode)
        panel->setInChangeGeometryMode(source->changeGeometryMode() != 0);
    panel->move(source->pos());
    panel->update();
    connectTabWidget(panel);
}

void TerminalEditor::refreshAfterRoleOperation()
{
    // Shared last step of cloning and importing. Pages and names must be complete by now, since
    // the selector is built from both.
    updateRoleSelector();
    startUiCheck();
    populateRadiosDepTree();
    populateCircularTree();
    validateWidgetChannels();
    resetRadioStationChannels();
    markInvalidHardware({});
    refreshButtonStyles();
}

void TerminalEditor::on_btRoleClone_clicked()
{
    QStackedWidget* stack = findRoleStack();
    if (!stack)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    treeRebuildSuspended = true;
    clearSelection();
    // Taken before the new page is added: in an empty stack addWidget makes the new page current,
    // and it would then be copied from itself. Here source is null in that case and nothing is
    // copied.
    QWidget* source = stack->currentWidget();
    const int n = stack->addWidget(new QWidget(this));
    QStringList names = roleNames();
    QAbstractButton* current = roleButtons->checkedButton();
    // A copy of "A" is named "A*". Without a checked button the page count is used, which already
    // includes the new page.
    names.append(current ? current->text() + QLatin1Char('*') : tr("Роль %1").arg(stack->count()));
    writeRoleNames(stack, names);
    // The search goes through the whole page, but just ZURVTabWidget panels are copied.
    if (source)
        for (QTabWidget* panel : source->findChildren<QTabWidget*>())
            if (auto* z = qobject_cast<ZURVTabWidget*>(panel))
                copyPanel(z, stack->widget(n), true);
    stack->setCurrentIndex(n);
    refreshAfterRoleOperation();
    treeRebuildSuspended = false;
    QApplication::restoreOverrideCursor();
}

void TerminalEditor::on_btRoleAddEx_clicked()
{
    QStackedWidget* stack = findRoleStack();
    if (!stack)
        return;
    clearSelection();
    // A configuration that cannot be loaded or has no roles, or a cancelled role list, leads back
    // to the chooser; cancelling the chooser ends the import. Each way back must lift
    // treeRebuildSuspended and delete what was loaded.
    for (;;) {
        UIConfSelectorDialog chooser(db, 2, QString(), this);
        if (chooser.exec() != QDialog::Accepted || chooser.selectedVersion == -1)
            return;
        treeRebuildSuspended = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QWidget* loaded = loadDetachedForm(chooser.selectedVersion);
        QApplication::restoreOverrideCursor();
        // loadDetachedForm has already shown the reason.
        if (!loaded) {
            treeRebuildSuspended = false;
            continue;
        }
        auto* source = qobject_cast<QStackedWidget*>(loaded);
        if (!source || loaded->objectName() != QLatin1String("rolestack")) {
            QMessageBox::information(this, windowTitle(), tr("Выбранная конфигурация не содержит ролей."));
            delete loaded;
            treeRebuildSuspended = false;
            continue;
        }
        const QStringList sourceNames = source->accessibleDescription().split(QLatin1Char('|'));
        auto* list = new SimpleCheckListSelectDialog(tr("Список ролей в конфигурации"),
                                                     tr("Выбранная конфигурация не содержит ролей."), sourceNames,
                                                     false, this);
        if (list->exec() != QDialog::Accepted) {
            list->deleteLater();
            delete loaded;
            treeRebuildSuspended = false;
            continue;
        }
        const QStringList chosen = list->checkedItems;
        if (!chosen.isEmpty()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            for (int i = 0; i < source->count(); ++i) {
                const QString name = i < sourceNames.size() ? sourceNames.at(i) : tr("Роль %1").arg(i + stack->count());
                // Roles are chosen by name, so source pages that share a chosen name are imported
                // together.
                if (!chosen.contains(name))
                    continue;
                const int n = stack->addWidget(new QWidget(this));
                QStringList names = roleNames();
                names.append(name);
                writeRoleNames(stack, names);
                for (QTabWidget* panel : source->widget(i)->findChildren<QTabWidget*>())
                    if (auto* z = qobject_cast<ZURVTabWidget*>(panel))
                        copyPanel(z, stack->widget(n), false);
            }
        }
        // The panels were cloned, not moved, so the source can go before the checks and trees are
        // refreshed.
        delete loaded;
        if (!chosen.isEmpty()) {
            // The slot is called directly because the action's state has not changed and it would
            // emit no signal of its own; this brings the lock state to the imported panels.
            on_acEditorLockControls_toggled(ui->acEditorLockControls->isChecked());
            refreshAfterRoleOperation();
            // Matches the override set before the copying under the same condition; with an empty
            // choice neither call is made, so the cursor stack stays balanced.
            QApplication::restoreOverrideCursor();
        }
        list->deleteLater();
        treeRebuildSuspended = false;
        return;
    }
}

QWidget* TerminalEditor::loadDetachedForm(int version)
{
    // Loads a stored version as a hidden widget tree outside the edited form. Failures after this
    // point are shown here and give null, so the caller just tests the pointer. The caller must
    // delete the result.
    if (version == -1)
        return nullptr;
    QString error;
    int voiceVersion = 0;
    QByteArray form = db ? db->dbGetUIConfig(hostId, error, voiceVersion, uint(version)) : QByteArray();
    if (!error.isEmpty()) {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при загрузке конфигурации!\n\n%1").arg(error),
                              QMessageBox::Ok);
        return nullptr;
    }
    // A version without a stored form is replaced by the built-in empty one instead of being
    // treated as an error.
    if (form.isEmpty()) {
        QFile empty(QStringLiteral(":/files/empty.ui"));
        if (empty.open(QIODevice::ReadOnly))
            form = empty.readAll();
    }
    // The nesting check comes before QUiLoader parses the data; a non-empty answer is the reason
    // for refusing the form.
    const QString refusal = XmlNesting::Refusal(form);
    if (!refusal.isEmpty()) {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при загрузке конфигурации!\n\n%1").arg(refusal),
                              QMessageBox::Ok);
        return nullptr;
    }
    std::unique_ptr<QUiLoader> loader(makeFormLoader());
    QBuffer buffer(&form);
    if (!buffer.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при загрузке конфигурации!\n\n%1").arg(buffer.errorString()),
                              QMessageBox::Ok);
        return nullptr;
    }
    QWidget* built = loader->load(&buffer, this);
    buffer.close();
    if (!built) {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при загрузке конфигурации: невалидные данные."),
                              QMessageBox::Ok);
        return nullptr;
    }
    // The tree is a child of the editor, so without this it could appear on top of it.
    built->hide();
    return wrapIntoRoleStack(built);
}

// Renames one role; refuses names that the stored list could not keep (the caller shows why).
bool TerminalEditor::renameRole(int index, const QString& name)
{
    QStackedWidget* stack = findRoleStack();
    if (!stack || !isValidRoleName(name))
        return false;
    QStringList names = roleNames();
    // The index comes from a menu entry and the list may have changed since, so it is checked
    // against the current names.
    if (index < 0 || index >= names.size())
        return false;
    names[index] = name;
    writeRoleNames(stack, names);
    // The call can come from the menu of a button that updateRoleSelector deletes; the delay lets
    // that menu finish first.
    QTimer::singleShot(50, this, &TerminalEditor::updateRoleSelector);
    startUiCheck();
    return true;
}

void TerminalEditor::roleButton_menuRenameTriggered(bool)
{
    QObject* entry = sender();
    if (!entry)
        return;
    // Index and name are taken from the entry before the dialog opens, because the menu may be
    // rebuilt and the entry deleted while the dialog is running.
    const int index = entry->property("roleindex").toInt();
    auto* dialog = new QInputDialog(this);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(tr("Переименование роли"));
    dialog->setLabelText(tr("Введите новое название роли."));
    dialog->setTextValue(entry->property("rolename").toString());
    dialog->setOkButtonText(tr("OK"));
    dialog->setCancelButtonText(tr("Отмена"));
    dialog->resize(350, dialog->height());
    // An unusable name shows its reason and reopens the same dialog, so the typed text is still
    // there to correct.
    for (;;) {
        if (dialog->exec() != QDialog::Accepted) {
            dialog->deleteLater();
            return;
        }
        const QString error = roleNameError(dialog->textValue());
        if (error.isEmpty())
            break;
        QMessageBox::warning(this, windowTitle(), error, QMessageBox::Ok);
    }
    if (findRoleStack())
        renameRole(index, dialog->textValue());
    dialog->deleteLater();
}

void TerminalEditor::roleMoveUpDn(bool moveup)
{
    QStackedWidget* stack = findRoleStack();
    if (!roleFeatures() || !stack || !stack->currentWidget())
        return;
    // On success updateRoleSelector sets these buttons again through enableRoleMoveButtons; the
    // early return below has to do that itself.
    ui->btRoleMoveUp->setEnabled(false);
    ui->btRoleMoveDn->setEnabled(false);
    const int i = stack->currentIndex();
    int t = -1;
    if (moveup && i > 0)
        t = i - 1;
    else if (!moveup && i < stack->count() - 1)
        t = i + 1;
    // The page is already at the end it should move towards.
    if (t < 0) {
        enableRoleMoveButtons(stack);
        return;
    }
    QWidget* page = stack->currentWidget();
    // removeWidget keeps the page alive but changes the current index, so the page is inserted at
    // its new place and made current again.
    stack->removeWidget(page);
    stack->insertWidget(t, page);
    stack->setCurrentIndex(t);
    QStringList names = roleNames();
    // A list shorter than the pages is filled up first so that the move keeps names and pages together.
    while (names.size() < stack->count())
        names.append(tr("Роль %1").arg(names.size() + 1));
    // Repeats the page move in the names: moving index 2 up turns A, B, C into A, C, B in both.
    names.move(i, t);
    writeRoleNames(stack, names);
    updateRoleSelector();
    startUiCheck();
}

void TerminalEditor::roleButton_menuDeleteTriggered(bool)
{
    QObject* entry = sender();
    if (!entry)
        return;
    if (QMessageBox::warning(this, windowTitle(), tr("Удалить роль со всем содержимым?"),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton)
        != QMessageBox::Yes)
        return;
    QStackedWidget* stack = findRoleStack();
    if (!stack)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    treeRebuildSuspended = true;
    // Selected elements may sit on the page about to be deleted, so the selection is given up
    // first.
    clearSelection();
    const int i = entry->property("roleindex").toInt();
    // Remembered before the removal, because the stack changes its current index when a page goes.
    const int c = stack->currentIndex();
    if (QWidget* page = stack->widget(i)) {
        // removeWidget only detaches the page, so its contents are freed by the delete that
        // follows.
        stack->removeWidget(page);
        delete page;
    }
    QStringList names = roleNames();
    if (i >= 0 && i < names.size()) {
        names.removeAt(i);
        writeRoleNames(stack, names);
    }
    // Deleting the current role moves to the one before it: after index 2 comes 1, and after index
    // 0 the new first page. If another role was deleted, the stack keeps its current page by
    // itself.
    if (i == c)
        stack->setCurrentIndex(qMax(i - 1, 0));
    QTimer::singleShot(50, this, &TerminalEditor::updateRoleSelector);
    startUiCheck();
    treeRebuildSuspended = false;
    QApplication::restoreOverrideCursor();
}

void TerminalEditor::roleButton_menuReserveTriggered(bool checked)
{
    QObject* entry = sender();
    QStackedWidget* stack = findRoleStack();
    if (!entry || !stack)
        return;
    // There is room for one name, so choosing a role replaces the former reserve and unchecking
    // leaves none.
    stack->setAccessibleName(checked ? entry->property("rolename").toString() : QString());
    QTimer::singleShot(50, this, &TerminalEditor::updateRoleSelector);
    startUiCheck();
}

void TerminalEditor::roleButton_menuAboutToShow()
{
    auto* menu = qobject_cast<QMenu*>(sender());
    auto* button = menu ? qobject_cast<QToolButton*>(menu->parent()) : nullptr;
    if (!button)
        return;
    // The entries are rebuilt at each opening so that the reserve mark and the delete state are
    // current. The index and, where needed, the name travel as properties, which the slots read
    // from sender().
    menu->clear();
    const QStackedWidget* stack = findRoleStack();
    const QString reserve = stack ? stack->accessibleName() : QString();
    const QVariant index = button->property("roleindex");

    QAction* reserveEntry = menu->addAction(QIcon(QStringLiteral(":/images/user-orange.png")),
                                            tr("Использовать как резервную"));
    reserveEntry->setCheckable(true);
    reserveEntry->setChecked(button->text() == reserve);
    reserveEntry->setProperty("roleindex", index);
    reserveEntry->setProperty("rolename", button->text());
    connect(reserveEntry, &QAction::triggered, this, &TerminalEditor::roleButton_menuReserveTriggered);
    menu->addSeparator();
    QAction* rename = menu->addAction(QIcon(QStringLiteral(":/images/edit-rename.png")), tr("Переименовать"));
    rename->setProperty("roleindex", index);
    rename->setProperty("rolename", button->text());
    connect(rename, &QAction::triggered, this, &TerminalEditor::roleButton_menuRenameTriggered);
    menu->addSeparator();
    QAction* remove = menu->addAction(QIcon(QStringLiteral(":/images/delete_red.png")), tr("Удалить"));
    remove->setProperty("roleindex", index);
    // The last remaining role cannot be deleted from the menu.
    remove->setEnabled(roleButtons->buttons().size() > 1);
    connect(remove, &QAction::triggered, this, &TerminalEditor::roleButton_menuDeleteTriggered);
}
