/*
 * Moves the editor between stored versions of a position's form and writes a new version when the
 * operator saves. configVersions is the shared state: key 1 holds the version of the form, key 2
 * that of the sound events, and a missing key reads as -1, "no version". The arrows, their history
 * menus and the selection dialogs all end in adoptStoredVersion, which replaces the edited form
 * without writing to the database. Saving goes the other way: the form is exported, stored as a
 * version, assigned to the position, and then the title, pin and arrows are refreshed.
 */
#include "terminaleditor.h"

#include "appstate.h"
#include "getparamsdialog.h"
#include "terminaleditorfields.h"
#include "terminaleditorform.h"
#include "uiconfselectordialog.h"
#include "zurvdatabase.h"

#include <QDateTime>
#include <QMenu>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTimer>

// Version side of the editor: title, protection pin, stepping through the position's delivery
// history, opening other stored forms, channel reconciliation and saving a new version.

void TerminalEditor::setupVersionMenus()
{
    // The menus start empty and are filled in menuUiHistory_aboutToShow each time one opens, so
    // they follow the version being edited at that moment. Each menu belongs to its arrow.
    for (QToolButton* arrow : {ui->btEditorLoadUiVersionLeft, ui->btEditorLoadUiVersionRight}) {
        auto* menu = new QMenu(arrow);
        connect(menu, &QMenu::aboutToShow, this, &TerminalEditor::menuUiHistory_aboutToShow);
        arrow->setMenu(menu);
    }
}

void TerminalEditor::setConfigVersion(int setupType, int version)
{
    // The one-entry hash carries only this setup type; the second argument names the type
    // concerned.
    setConfigVersions(QHash<int, int>{{setupType, version}}, setupType);
}

void TerminalEditor::loadUIConfigTitle(int version)
{
    ui->lUiConfigName->setText(tr("<Без названия>"));
    // -1 asks for the version being edited. If there is none either, the "no name" text set above
    // stays.
    if (version == -1)
        version = configVersions.value(1, -1);
    if (version == -1)
        return;
    if (db) {
        QSqlQuery* query = db->dbExec(
            QStringLiteral("select ui_conf_name, add_info from tb_ui_conf where ui_conf_version = ?"),
            QVariantList{uint(version)});
        if (query) {
            if (query->next()) {
                uiConfigName = query->value(0).toString();
                uiConfigInfo = query->value(1).toString();
            }
            query->finish();
            delete query;
        }
    }
    // uiConfigName and uiConfigInfo are members because saving sends them with the form and the
    // history dialog searches by the name. Name "Desk" with info "north" gives "Desk  (north)";
    // without info the brackets disappear too.
    const QString name = uiConfigName.isEmpty() ? tr("<Без названия>") : uiConfigName;
    const QString info = uiConfigInfo.isEmpty() ? QString() : QStringLiteral(" (") + uiConfigInfo + QLatin1Char(')');
    // Both texts go in through one arg() call, so a name that itself contains "%2" is not taken
    // for a placeholder.
    ui->lUiConfigName->setText(QStringLiteral("%1 %2").arg(name, info));
}

void TerminalEditor::updateProtectButton(int version)
{
    // setChecked would emit toggled, and on_btEditorProtectUI_toggled would then write the status
    // to the database and call this method again. The earlier blocking state is restored at the
    // end rather than simply switched off.
    const bool blocked = ui->btEditorProtectUI->blockSignals(true);
    ui->btEditorProtectUI->setChecked(false);
    QString error;
    // Only an answer of 1 shows the pin as set; no database, no version or another answer leaves
    // it off.
    if (db && version != -1 && db->dbGetUIVersionProtection(uint(version), error) == 1)
        ui->btEditorProtectUI->setChecked(true);
    const bool on = ui->btEditorProtectUI->isChecked();
    ui->btEditorProtectUI->setIcon(
        QIcon(QStringLiteral(":/images/pin_20%1.png").arg(on ? QString() : QStringLiteral("_off"))));
    ui->btEditorProtectUI->blockSignals(blocked);
}

void TerminalEditor::on_btEditorProtectUI_toggled(bool on)
{
    const int version = configVersions.value(1, -1);
    QString error;
    if (db && version != -1)
        db->dbSetUIVersionProtectionStatus(uint(version), on, error);
    // The button is set from what the database now reports, not from the click. If the status was
    // not stored, or there is no version to protect, the pin drops back by itself.
    updateProtectButton(version);
}

// The version SRV_UI_CONF_NEXT names as the neighbour in the given direction; the version itself
// when there is none or the query fails.
int TerminalEditor::nextUiVersion(int version, int direction)
{
    if (!db)
        return version;
    QSqlQuery* query = db->dbExec(QStringLiteral("select new_ui_conf_version from srv_ui_conf_next(?, ?, ?)"),
                                  QVariantList{hostId, uint(version), direction});
    if (!query)
        return version;
    // Starting from the given version makes "no neighbour" and "no rows" look alike to the caller.
    // For version 12 and direction -1, a row with 9 returns 9, while a null or an empty result
    // returns 12. If several rows arrive, the last one that is not null wins.
    int next = version;
    while (query->next())
        if (!query->value(0).isNull())
            next = query->value(0).toInt();
    query->finish();
    delete query;
    return next;
}

void TerminalEditor::updateVersionArrows(int version)
{
    // Direction -1 looks for an older neighbour, 1 for a newer one, the same convention as in
    // stepUiVersion.
    ui->btEditorLoadUiVersionLeft->setEnabled(checkNextUIConfigExist(version, -1));
    ui->btEditorLoadUiVersionRight->setEnabled(checkNextUIConfigExist(version, 1));
}

// Loads another stored version in place of the edited form; the form then counts as unsaved.
bool TerminalEditor::adoptStoredVersion(int version)
{
    // The form is loaded before its number is recorded, so a failed load leaves configVersions on
    // the version it had. -1, the mark for "nothing chosen", is refused here for all callers.
    if (version == -1 || !loadConfiguration(version))
        return false;
    setConfigVersion(1, version);
    uiForcedChanged = true;
    return true;
}

void TerminalEditor::stepUiVersion(int direction)
{
    // Both arrows stay disabled until the step is finished; updateVersionArrows then enables those
    // that have somewhere to go.
    ui->btEditorLoadUiVersionLeft->setEnabled(false);
    ui->btEditorLoadUiVersionRight->setEnabled(false);
    const int next = nextUiVersion(configVersions.value(1, -1), direction);
    // An unchanged number means there is no neighbour, so the form and its unsaved edits are left
    // alone.
    if (next != configVersions.value(1, -1))
        adoptStoredVersion(next);
    updateVersionArrows(next);
}

void TerminalEditor::on_btEditorLoadUiVersionLeft_clicked()
{
    stepUiVersion(-1);
}

void TerminalEditor::on_btEditorLoadUiVersionRight_clicked()
{
    stepUiVersion(1);
}

void TerminalEditor::menuUiHistory_aboutToShow()
{
    // Both arrows share this slot, so the sender tells which menu is opening.
    auto* menu = qobject_cast<QMenu*>(sender());
    if (!menu)
        return;
    // clear() deletes the actions the menu owns, and their connections with them, so repeated
    // openings do not pile up entries.
    menu->clear();
    const bool previous = menu == ui->btEditorLoadUiVersionLeft->menu();
    const uint current = uint(configVersions.value(1, -1));
    QSqlQuery* query =
        db ? db->dbExec(previous ? QStringLiteral("select * from get_terminal_ui_history(?) where ui_conf_version < ?")
                                 : QStringLiteral("select * from get_terminal_ui_history(?) where ui_conf_version > ? "
                                                  "order by ui_conf_version"),
                        QVariantList{hostId, current})
           : nullptr;
    if (!query) {
        // Without a history query both arrows lose their menus and become plain step buttons. The
        // opening menu is itself the sender of the signal being handled, so it is detached first
        // and deleted later, once control is back in the event loop.
        for (QToolButton* arrow : {ui->btEditorLoadUiVersionLeft, ui->btEditorLoadUiVersionRight}) {
            arrow->setPopupMode(QToolButton::DelayedPopup);
            QMenu* old = arrow->menu();
            arrow->setMenu(nullptr);
            if (old)
                old->deleteLater();
        }
        return;
    }
    while (query->next()) {
        if (query->value(0).isNull())
            continue;
        const QString time = query->value(QStringLiteral("ui_conf_modify_time")).toDateTime().toString(
            QStringLiteral("dd.MM.yyyy hh:mm"));
        const uint version = query->value(QStringLiteral("ui_conf_version")).toUInt();
        QAction* entry = menu->addAction(QStringLiteral("%1   %2 / %3")
                                             .arg(time, query->value(QStringLiteral("ui_conf_name")).toString(),
                                                  query->value(QStringLiteral("ui_conf_name_ex")).toString()));
        entry->setToolTip(QString::number(version));
        // The version travels in the action's data, where menuUiHistory_ActionTriggered reads it
        // back; the visible text is only for the operator.
        entry->setData(version);
        if (query->value(QStringLiteral("ui_conf_protect")).toInt() == 1)
            entry->setIcon(QIcon(QStringLiteral(":/images/pin_20.png")));
        connect(entry, &QAction::triggered, this, &TerminalEditor::menuUiHistory_ActionTriggered);
        // The list is cut at thirty versions; a disabled "...." then shows that the history goes
        // on.
        if (menu->actions().size() == 30) {
            menu->addAction(QStringLiteral("...."))->setEnabled(false);
            break;
        }
    }
    query->finish();
    delete query;
}

void TerminalEditor::menuUiHistory_ActionTriggered(bool)
{
    auto* entry = qobject_cast<QAction*>(sender());
    if (!entry)
        return;
    const int version = int(entry->data().toUInt());
    // Picking the version already being edited does not reload it, which would discard the edits.
    if (version != configVersions.value(1, -1))
        adoptStoredVersion(version);
    updateVersionArrows(version);
}

void TerminalEditor::openStoredVersion(int mode, const QString& text)
{
    auto* chooser = new UIConfSelectorDialog(db, mode, text, this);
    // The meaning of text depends on mode: callers pass nothing with 0, the form's name with 1 and
    // the position's id with 2. The selected version is read while the dialog still exists;
    // deleteLater comes after.
    if (chooser->exec() == QDialog::Accepted)
        adoptStoredVersion(chooser->selectedVersion);
    chooser->deleteLater();
}

void TerminalEditor::on_btEditorLoadUiVersion_clicked()
{
    openStoredVersion(0, QString());
}

void TerminalEditor::on_acEditorFileLoadFromHistory_triggered()
{
    openStoredVersion(1, uiConfigName);
}

void TerminalEditor::on_acEditorFileLoadFromOther_triggered()
{
    openStoredVersion(2, QString::number(hostId));
}

// Returns an empty string on success and otherwise the text to show, so callers test only
// isEmpty(). It is also called by assignVoiceVersion, which relies on configVersions key 2 being
// passed along here.
QString TerminalEditor::saveUiConfiguration()
{
    if (!db)
        return tr("нет соединения с базой данных");
    // The export would drop every widget the loader could not create: the panel would be lost.
    if (!missingWidgetClasses.isEmpty())
        return tr("панель не может быть сохранена: не найдены модули виджетов %1")
            .arg(missingWidgetClasses.join(QStringLiteral(", ")));
    // Exported once and kept, because the same bytes are sent to the database and later become the
    // reference copies currentForm and savedFormText.
    const QByteArray form = exportFormText();
    QString error;
    const int created = db->dbCreateUIConfVersion(form, uiConfigName, usedChannelIds(false), uiConfigInfo,
                                                  uint(configVersions.value(2, -1)),
                                                  uint(configVersions.value(1, -1)), error);
    if (!error.isEmpty())
        return error;
    // A number below 1 with no error text still counts as a failure; the text then comes from the
    // connection's last error.
    if (created < 1)
        return db->db.lastError().text();
    // If the database answers with the version already in use, there is nothing to assign and the
    // reference copies stay. The change mark is still cleared and both signals are still sent.
    if (created != configVersions.value(1, -1)) {
        setConfigVersion(1, created);
        if (!db->dbSetTerminalConfVersions(hostId, uint(created), 1, int(currentUserId), error))
            return error.isEmpty() ? db->db.lastError().text() : error;
        currentForm = form;
        savedFormText = form;
    }
    dbChangeMark = false;
    emit monitoringConfigChange(hostId);
    emit configChanged(hostId, 2);
    return QString();
}

// Channel ids after the last "ERROR:" of a refused save: the channels the database does not know.
QList<int> TerminalEditor::rejectedChannelIds(const QString& error)
{
    QList<int> ids;
    const int at = error.lastIndexOf(QLatin1String("ERROR:"));
    if (at < 0)
        return ids;
    // Skipping the six characters of "ERROR:" leaves the list. "ERROR: 12, 15, 12" gives 12 and
    // 15, the repeat being dropped; "ERROR: access denied" gives an empty list, because no part is
    // a number.
    const QStringList parts =
        error.mid(at + 6).trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok && !ids.contains(id))
            ids << id;
    }
    return ids;
}

void TerminalEditor::on_acEditorFileSave_triggered()
{
    // Both calls come before the save because saveUiConfiguration exports the form as it stands at
    // that moment.
    validateWidgetChannels();
    resetRadioStationChannels();
    const QString error = saveUiConfiguration();
    if (!error.isEmpty()) {
        // A refusal that names channels also marks them in the editor, before the message box
        // holds up the operator. Other errors produce only the message.
        const QList<int> rejected = rejectedChannelIds(error);
        if (!rejected.isEmpty())
            markInvalidHardware(rejected);
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при сохранении конфигурации!\n\n%1").arg(error),
                              QMessageBox::Ok);
    } else {
        loadActualVersions();
        loadUIConfigTitle(-1);
        updateProtectButton(configVersions.value(1, -1));
        // The casts give the braced list a single element type; with three different widget
        // classes it could not be deduced.
        for (QWidget* w : {static_cast<QWidget*>(ui->btEditorFileSave), static_cast<QWidget*>(ui->lUiConfigName),
                           static_cast<QWidget*>(ui->btSaveToolbarSettings)})
            setPropertyAndRepolish(w, "changed", false);
        uiForcedChanged = false;
        changedAonsInUse.clear();
        QMessageBox::information(this, windowTitle(), tr("Новая версия конфигурации сохранена"));
    }
    updateVersionArrows(configVersions.value(1, -1));
}

void TerminalEditor::on_acEditorFileSaveAs_triggered()
{
    auto* dialog = new GetParamsDialog(tr("Сохранение конфигурации терминала"),
                                       tr("Введите параметры новой конфигурации"),
                                       {tr("Название конфигурации"), tr("Описание или комментарий")},
                                       {uiConfigName, uiConfigInfo}, this);
    // The dialog comes back until both fields are filled or it is cancelled. The two members are
    // set before the trigger, since the ordinary save slot takes the name and description from
    // them.
    while (dialog->exec() == QDialog::Accepted) {
        if (dialog->value(0).isEmpty() || dialog->value(1).isEmpty()) {
            QMessageBox::warning(dialog, windowTitle(), tr("Должны быть заданы все параметры!"), QMessageBox::Ok);
            continue;
        }
        uiConfigName = dialog->value(0);
        uiConfigInfo = dialog->value(1);
        ui->acEditorFileSave->trigger();
        break;
    }
    dialog->deleteLater();
}

void TerminalEditor::terminalUpdateProgress(int hostId, uchar, uchar)
{
    // The parameter hides the member of the same name, so this-> is required: without it the
    // comparison would never differ, and updates of other terminals would lock this editor's
    // button.
    if (destroying || hostId != this->hostId)
        return;
    updateLockTimer->stop();
    ui->btUpdateConfig->setEnabled(false);
}

void TerminalEditor::terminalUpdateSuccess(int hostId)
{
    if (destroying || hostId != this->hostId)
        return;
    // Success is the counterpart of terminalUpdateProgress: the button disabled there is released
    // here, and the timer is stopped in both.
    updateLockTimer->stop();
    ui->btUpdateConfig->setEnabled(true);
}

void TerminalEditor::terminalUpdateNeededChanged(bool needed)
{
    if (destroying)
        return;
    updateLockTimer->stop();
    setPropertyAndRepolish(ui->btUpdateConfig, "changed", needed);
}
