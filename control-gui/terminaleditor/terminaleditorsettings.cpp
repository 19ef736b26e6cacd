/*
 * Carries one host's settings between the database and the form. loadMainSettings reads the system
 * options and the host's own values, fills the widgets and ends with rememberMainSettings, against
 * which isFieldChanged later judges the fields. on_btSaveMainSettings_clicked writes the changed
 * fields one after another, passes whatever is left to the file save action and then remembers the
 * new state. The editable MAC cell is tracked apart from this, by two data roles on its item that
 * tbMACs_itemChanged keeps up to date.
 */
#include "terminaleditor.h"

#include "appstate.h"
#include "payloadtypes.h"
#include "terminaleditorfields.h"
#include "terminaleditorform.h"
#include "zurvdatabase.h"
#include "systemsetup/setuphelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>

// The position's own settings on the properties page: addresses, descriptions, theme, emergency
// menu, codecs and the terminal server's log settings. Only what changed is written back.

namespace {


// An item without data stands for the system default, and systemDefault picks the first such item
// whatever data holds. Otherwise values are compared as text, so a number matches its string form,
// and a value that is not found selects row 0.
void selectByData(QComboBox* box, const QVariant& data, bool systemDefault)
{
    for (int i = 0; i < box->count(); ++i) {
        const QVariant item = box->itemData(i);
        if (systemDefault ? !item.isValid() : (item.isValid() && item.toString() == data.toString())) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentIndex(0);
}

} // namespace

QString TerminalEditor::payloadTypeName(int number)
{
    return PayloadTypes::name(number);
}

// The effective value: the position's own setting, else the system option of the same name.
QString TerminalEditor::effectiveSetting(const QString& key) const
{
    // Tests for the key and not for a filled value, so a setting stored as empty text still
    // overrides the system option.
    return elementSettings.contains(key) ? elementSettings.value(key) : systemOptions.value(key);
}

// Lists the chosen codecs first, checked and in stored order, then the remaining known ones
// unchecked. For "8,0,x" the rows for 8 and 0 come on top, x is dropped as no number, and the
// known types follow without those two.
void TerminalEditor::fillCodecList(const QString& payloads)
{
    QListWidget* list = ui->lwCodecsDefault;
    list->clear();
    auto add = [list](int number, bool checked) {
        const QString name = payloadTypeName(number);
        // Duplicates are recognised by name, which also keeps the second pass from adding the
        // chosen codecs again. If two numbers share a name, the first one stays.
        if (!list->findItems(name, Qt::MatchExactly).isEmpty())
            return;
        auto* item = new QListWidgetItem(name, list);
        item->setData(Qt::UserRole, number);
        // Without the drop flag a dragged row lands between others and not on top of one. Row
        // order matters, because saving joins the checked numbers from top to bottom.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    for (const QString& part : payloads.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (ok)
            add(number, true);
    }
    for (int number : PayloadTypes::known())
        add(number, false);
}

void TerminalEditor::showLogLevel(const QString& key, QSpinBox* level, QCheckBox* flag)
{
    bool ok = false;
    // Bits 0 to 2 are the level and bit 3 is the flag: 13 shows level 5 with the box checked.
    // Higher bits are ignored, and text that is no number shows 0 and unchecked.
    const uint value = effectiveSetting(key).toUInt(&ok) & 0xff;
    level->setValue(ok ? int(value & 7) : 0);
    flag->setChecked(ok && (value & 8));
}

void TerminalEditor::updateTerminalTitle()
{
    // simplified() turns line breaks and runs of spaces into single spaces, so a description of
    // several lines fits a title.
    const QString description = ui->edDescription->toPlainText().simplified();
    // One arg() call with three texts replaces them in a single pass, so a "%1" typed into the
    // description is not taken for a placeholder.
    setWindowTitle(QStringLiteral("%1 - %2: %3").arg(applicationTitle, editorTitle, description));
    ui->lTerminalTitle->setText(QStringLiteral("%1: %2").arg(ui->edIPAddress->text(), description));
}

void TerminalEditor::loadMainSettings()
{
    // Without a database just the form's own sections are loaded, yet the state is still
    // remembered so that later edits have something to be compared with.
    if (!db) {
        loadPositionSections();
        rememberMainSettings();
        return;
    }
    QString error;
    ui->edDeviceID->setText(QString::number(hostId));
    ui->edIPAddress->setText(db->dbGetHostIp(hostId, error));
    ui->edDescription->setPlainText(db->dbGetElementDesc(hostId, error));
    ui->edDescription2->setPlainText(db->dbGetElementDesc2(hostId, error));
    // Both maps must be read before the first effectiveSetting call below, which looks into them
    // and not into the database.
    systemOptions = db->dbGetOptions(error);
    elementSettings = db->dbGetElementSettings(hostId, error);

    bool systemTheme = false;
    const QString theme = db->dbGetColorTheme(hostId, systemTheme, error);
    selectByData(ui->cbColorTheme, theme, systemTheme);

    ui->cbEmergencyMenu->clear();
    // Added without data on purpose: selectByData finds it as the system default, and saving
    // recognises it by its invalid currentData().
    ui->cbEmergencyMenu->addItem(tr("< Системное меню по умолчанию >"));
    if (QSqlQuery* q = db->dbQuery(QStringLiteral("select * from tb_emerg_menus"))) {
        // A null menu_id ends the reading instead of being skipped. The query object belongs to
        // this method once returned, hence the delete below.
        while (q->next() && !q->value(QStringLiteral("menu_id")).isNull())
            ui->cbEmergencyMenu->addItem(q->value(QStringLiteral("menu_name")).toString(),
                                         q->value(QStringLiteral("menu_id")).toInt());
        q->finish();
        delete q;
    }
    bool systemMenu = false;
    const int menu = db->dbGetEmergencyMenuId(hostId, systemMenu, error);
    selectByData(ui->cbEmergencyMenu, menu, systemMenu);

    fillCodecList(effectiveSetting(QStringLiteral("PAYLOADS_AUDIO")));
    // Checked when the host has no list of its own, so that the codecs shown above come from the
    // system option.
    ui->cbCodecsSystem->setChecked(!elementSettings.contains(QStringLiteral("PAYLOADS_AUDIO")));

    QTableWidget* macs = ui->tbMACs;
    // Filling the table emits itemChanged, which would pass for an edit. Clearing also deletes the
    // old item behind extraAddressesItem, so the slot must stay disconnected until the pointer is
    // set anew.
    disconnect(macs, &QTableWidget::itemChanged, this, &TerminalEditor::tbMACs_itemChanged);
    macs->clearContents();
    macs->setRowCount(0);
    const QHash<QString, QString> addresses = db->dbGetHostMacs(hostId, error);
    QStringList names = addresses.keys();
    // A QHash has no fixed key order, so sorting keeps the rows in the same place from load to
    // load.
    names.sort();
    for (const QString& name : qAsConst(names)) {
        // The entry under the empty name holds the additional addresses and gets the editable last
        // row instead.
        if (name.isEmpty())
            continue;
        const int row = macs->rowCount();
        macs->insertRow(row);
        for (int column = 0; column < 2; ++column) {
            auto* item = new QTableWidgetItem(column == 0 ? name : addresses.value(name));
            item->setFlags(Qt::NoItemFlags);
            macs->setItem(row, column, item);
        }
    }
    const int last = macs->rowCount();
    macs->insertRow(last);
    auto* label = new QTableWidgetItem(tr("Дополнительные адреса"));
    label->setFlags(Qt::NoItemFlags);
    macs->setItem(last, 0, label);
    extraAddressesItem = new QTableWidgetItem(addresses.value(QString()));
    extraAddressesItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    extraAddressesItem->setData(ExtraChangedRole, false);
    // Keeps the loaded text so that tbMACs_itemChanged can tell a real change from text typed back
    // to what it was.
    extraAddressesItem->setData(ExtraLoadedRole, extraAddressesItem->text());
    macs->setItem(last, 1, extraAddressesItem);
    connect(macs, &QTableWidget::itemChanged, this, &TerminalEditor::tbMACs_itemChanged, Qt::UniqueConnection);

    ui->edSYSLOG_ADDRESS->setText(effectiveSetting(QStringLiteral("SYSLOG_ADDRESS")));
    ui->edTERMINAL_IFACES->setText(effectiveSetting(QStringLiteral("TERMINAL_IFACES")));
    showLogLevel(QStringLiteral("LOG_LEVEL"), ui->edLOG_LEVEL, ui->cbLOG_LEVEL);
    showLogLevel(QStringLiteral("LOG_LEVEL_GUI"), ui->edLOG_LEVEL_GUI, ui->cbLOG_LEVEL_GUI);
    updateTerminalTitle();

    reloadAons(false, -1);
    // The form's own sections last: "general" holds the position's name read above.
    loadPositionSections();
    rememberMainSettings();
}

void TerminalEditor::tbMACs_itemChanged(QTableWidgetItem* item)
{
    if (item != extraAddressesItem)
        return;
    // setData emits itemChanged again and would re-enter this slot without the block.
    const bool blocked = ui->tbMACs->blockSignals(true);
    item->setData(ExtraChangedRole, item->text() != item->data(ExtraLoadedRole).toString());
    ui->tbMACs->blockSignals(blocked);
    mainChangeTimer->start();
}

// Returns true on failure, so a caller can write "if failed, return". The error is taken by
// reference, so a database call in the first argument has filled it before it is read here; if it
// is empty, the connection's last error is shown.
bool TerminalEditor::settingStepFailed(bool ok, const QString& error)
{
    if (ok)
        return false;
    QMessageBox::critical(this, windowTitle(), error.isEmpty() ? db->db.lastError().text() : error, QMessageBox::Ok);
    return true;
}

void TerminalEditor::on_btSaveMainSettings_clicked()
{
    if (!db)
        return;
    // The name goes into action records and, as its resource's name, into the positions' lists:
    // refused before anything is saved.
    const QString refused = exportedNameError(ui->edDescription->toPlainText());
    // An unacceptable name stops the save only if it was edited, so an older one does not block
    // the other settings. Passing false makes settingStepFailed show the text and return true.
    if (isFieldChanged(ui->edDescription) && !refused.isEmpty() && settingStepFailed(false, refused))
        return;
    QString error;
    const bool ipChanged = isFieldChanged(ui->edIPAddress);
    // A return here or at a later step skips rememberMainSettings, so the edited fields still
    // count as changed and the next save tries them again.
    if (ipChanged && settingStepFailed(db->dbSetHostIp(hostId, ui->edIPAddress->text(), error), error))
        return;
    const bool macsChanged = extraAddressesItem && extraAddressesItem->data(ExtraChangedRole).toBool();
    if (macsChanged)
        db->dbSetMacAddress(hostId, extraAddressesItem->text(), QString(), error);
    if (isFieldChanged(ui->cbColorTheme)) {
        // Invalid data means the system default item: the flag argument becomes true and the text
        // converted from it is empty. The emergency menu below works alike.
        const QVariant theme = ui->cbColorTheme->currentData();
        if (settingStepFailed(db->dbSetColorTheme(hostId, theme.toString(), !theme.isValid(), error), error))
            return;
    }
    if (isFieldChanged(ui->cbEmergencyMenu)) {
        const QVariant menu = ui->cbEmergencyMenu->currentData();
        if (settingStepFailed(db->dbSetEmergencyMenu(hostId, menu.toInt(), !menu.isValid(), error), error))
            return;
    }
    // Read again so that the codec list refilled below falls back to the current system options
    // and not to those from loading.
    systemOptions = db->dbGetOptions(error);
    if (isFieldChanged(ui->edSYSLOG_ADDRESS))
        db->dbSetElementSetting(hostId, QStringLiteral("SYSLOG_ADDRESS"), ui->edSYSLOG_ADDRESS->text(), error);
    if (isFieldChanged(ui->edTERMINAL_IFACES))
        db->dbSetElementSetting(hostId, QStringLiteral("TERMINAL_IFACES"), ui->edTERMINAL_IFACES->text(), error);
    // Level and flag share one number, so a change in either writes both: level 5 with the box
    // checked is stored as 5 + 8 = 13, which showLogLevel takes apart again.
    if (isFieldChanged(ui->edLOG_LEVEL) || isFieldChanged(ui->cbLOG_LEVEL))
        db->dbSetElementSetting(hostId, QStringLiteral("LOG_LEVEL"),
                                ui->edLOG_LEVEL->value() + (ui->cbLOG_LEVEL->isChecked() ? 8 : 0), error);
    if (isFieldChanged(ui->edLOG_LEVEL_GUI) || isFieldChanged(ui->cbLOG_LEVEL_GUI))
        db->dbSetElementSetting(hostId, QStringLiteral("LOG_LEVEL_GUI"),
                                ui->edLOG_LEVEL_GUI->value() + (ui->cbLOG_LEVEL_GUI->isChecked() ? 8 : 0), error);
    if (isFieldChanged(ui->cbCodecsSystem) || isFieldChanged(ui->lwCodecsDefault)) {
        // A null string that stays null while the system box is checked, so the host gives up its
        // own list. Unchecking the box replaces it with a text, even if no codec is ticked.
        QVariant payloads(QVariant::String);
        if (!ui->cbCodecsSystem->isChecked()) {
            QStringList numbers;
            for (int i = 0; i < ui->lwCodecsDefault->count(); ++i)
                if (ui->lwCodecsDefault->item(i)->checkState() == Qt::Checked)
                    numbers << ui->lwCodecsDefault->item(i)->data(Qt::UserRole).toString();
            // Joining no numbers gives a null text, which would be bound as NULL: the system's list.
            payloads = numbers.isEmpty() ? QStringLiteral("") : numbers.join(QLatin1Char(','));
        }
        db->dbSetElementSetting(hostId, QStringLiteral("PAYLOADS_AUDIO"), payloads, error);
        // effectiveSetting reads this map, so it has to be refreshed before the list is rebuilt.
        // The rebuild also moves the checked codecs to the top.
        elementSettings = db->dbGetElementSettings(hostId, error);
        fillCodecList(effectiveSetting(QStringLiteral("PAYLOADS_AUDIO")));
    }
    if (isFieldChanged(ui->edDescription)
        && settingStepFailed(db->dbSetElementDesc(hostId, ui->edDescription->toPlainText(), error), error))
        return;
    updateTerminalTitle();
    if (isFieldChanged(ui->edDescription2))
        db->dbSetElementDesc2(hostId, ui->edDescription2->toPlainText(), error);

    // The address and the MAC list are stored already; whatever else changed lives in the form.
    rememberFieldValue(ui->edIPAddress);
    rememberFieldValue(ui->tbMACs);
    // Asked after the two fields above are remembered; otherwise a change of address alone would
    // trigger a file save as well.
    if (mainSettingsChanged(false)) {
        ui->acEditorFileSave->trigger();
    } else {
        QMessageBox::information(this, windowTitle(), tr("Изменения сохранены"));
        if (ipChanged)
            populateSipConnections();
    }
    setPropertyAndRepolish(ui->btSaveMainSettings, "changed", false);
    if (extraAddressesItem) {
        // Setting the roles emits itemChanged, which would start mainChangeTimer although nothing
        // was edited. The saved text becomes the new loaded text, so later edits are compared with
        // it.
        const bool blocked = ui->tbMACs->blockSignals(true);
        extraAddressesItem->setData(ExtraChangedRole, false);
        extraAddressesItem->setData(ExtraLoadedRole, extraAddressesItem->text());
        ui->tbMACs->blockSignals(blocked);
    }
    rememberMainSettings();
}
