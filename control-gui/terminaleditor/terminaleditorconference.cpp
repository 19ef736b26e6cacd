/*
 * Shows the groups and sources held by conferenceConfig in two linked tables and a panel, and
 * carries edits back to it. Selecting a group refills the source table, and selecting a source
 * fills the panel. The configuration is the master: table items carry ids and copies of its
 * values, and handlers find the object again by id. Code that fills tables or controls from it
 * therefore blocks their signals, or the copies would be written back. setupConferenceSettings has
 * to run first, because it creates conferenceConfig and makes the connections.
 */
#include "terminaleditor.h"

#include "sectiontextvalidator.h"
#include "resourceseditor.h"
#include "sources/conferencesourceconfig.h"
#include "terminaleditorfields.h"
#include "terminaleditorform.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>

#include <vector>

// Conference source groups of the position ("confg"/"confs"). The controls of the source panel
// write into the cells of the current source row; the row's item-changed handling writes the
// cells into the configuration.

namespace {

// Qt::UserRole and the role after it hold the id and the type of a cell, so the further roles
// start behind them.
constexpr int RoleStored = Qt::UserRole + 2;    // field 5 or 6 as stored
// The roles from here on live on the column 0 item of a source row; the matching panel control
// names its role in the "urole" property.
constexpr int RoleTetra = Qt::UserRole + 10;
constexpr int RoleRadioCaller = Qt::UserRole + 11;
constexpr int RoleFreePtt = Qt::UserRole + 12;
constexpr int RoleChannel = Qt::UserRole + 13;
constexpr int RoleRxVad = Qt::UserRole + 14;
constexpr int RoleHalfduplex = Qt::UserRole + 15;

// The sections keep names and addresses unescaped: their separators cannot be part of a value.
const QStringList& conferenceSeparators()
{
    static const QStringList pieces{QStringLiteral("|"), QStringLiteral(","), QStringLiteral("-->")};
    return pieces;
}

QString withoutSeparators(QString text)
{
    // One blank replaces a whole separator: "A-->B" becomes "A B", so words do not run together.
    for (const QString& piece : conferenceSeparators())
        text.replace(piece, QStringLiteral(" "));
    return text;
}

QIcon kindIcon(int kind)
{
    return QIcon(QStringLiteral(":/images/stats/%1.png").arg(kind == 1 ? QStringLiteral("radio") : QStringLiteral("call_outgoing")));
}

void selectData(QComboBox* box, const QVariant& data)
{
    // Data that no entry carries selects the first entry, so the box does not keep the choice of a
    // previous source.
    const int index = box->findData(data);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

ConferenceSourceGroup* TerminalEditor::currentConferenceGroup() const
{
    QTableWidgetItem* item = ui->tableConfGroups->currentItem();
    if (!item)
        return nullptr;
    // The group is found by its id, not by its row; the object stays with conferenceConfig, and
    // the result is null when nothing is selected.
    const int id = item->data(Qt::UserRole).toInt();
    for (ConferenceSourceGroup* group : conferenceConfig->groups)
        if (group->id == id)
            return group;
    return nullptr;
}

void TerminalEditor::setupConferenceSettings()
{
    // A second call must not go on: the lambda connections below would be added again, and one
    // edit would be handled twice.
    if (conferenceConfig)
        return;
    conferenceConfig = new ConferenceSourceConfig(this);
    ui->cbConfSourceIsTetra->setProperty("urole", RoleTetra);
    ui->edConfSourceRadioCaller->setProperty("urole", RoleRadioCaller);
    ui->edConfSourceFreePttEvent->setProperty("urole", RoleFreePtt);
    ui->edConfSourceChannelId->setProperty("urole", RoleChannel);
    ui->cbConfSourceRequireRxVad->setProperty("urole", RoleRxVad);
    ui->cbConfSourceHalfduplex->setProperty("urole", RoleHalfduplex);
    // Validators fit only the line edits; the name field is a QTextEdit and is cleaned in
    // conferenceSourceNameEdited instead.
    for (QLineEdit* edit : {ui->edConfSourceCalled, ui->edConfSourceCaller, ui->edConfSourceAddrRx,
                            ui->edConfSourceAddrTx, ui->edConfSourceRadioCaller})
        edit->setValidator(new SectionTextValidator(conferenceSeparators(), edit));

    connect(conferenceConfig, &ConferenceSourceConfig::configChanged, this,
            [this](bool changed) { setPropertyAndRepolish(ui->btSaveConferenceSettings, "changed", changed); });
    connect(ui->tableConfGroups, &QTableWidget::currentItemChanged, this,
            &TerminalEditor::tableConfGroups_currentItemChanged);
    connect(ui->tableConfGroups, &QTableWidget::itemChanged, this, &TerminalEditor::conferenceGroupRenamed);
    connect(ui->btConfGAddTel, &QAbstractButton::clicked, this, [this] { addConferenceGroup(0); });
    connect(ui->btConfGAddRadio, &QAbstractButton::clicked, this, [this] { addConferenceGroup(1); });
    connect(ui->btConfGDel, &QAbstractButton::clicked, this, &TerminalEditor::deleteConferenceGroup);
    connect(ui->btConfGUp, &QAbstractButton::clicked, this, [this] { moveConferenceRow(ui->tableConfGroups, true); });
    connect(ui->btConfGDn, &QAbstractButton::clicked, this, [this] { moveConferenceRow(ui->tableConfGroups, false); });
    connect(ui->tableConfSrc, &QTableWidget::currentItemChanged, this, &TerminalEditor::showConferenceSource);
    connect(ui->tableConfSrc, &QTableWidget::itemChanged, this, &TerminalEditor::conferenceSourceWriteBack);
    connect(ui->btConfSrcAdd, &QAbstractButton::clicked, this, &TerminalEditor::addConferenceSource);
    connect(ui->btConfSrcDel, &QAbstractButton::clicked, this, &TerminalEditor::deleteConferenceSource);
    connect(ui->btConfSrcUp, &QAbstractButton::clicked, this, [this] { moveConferenceRow(ui->tableConfSrc, true); });
    connect(ui->btConfSrcDn, &QAbstractButton::clicked, this, [this] { moveConferenceRow(ui->tableConfSrc, false); });

    connect(ui->edConfSourceName, &QTextEdit::textChanged, this, &TerminalEditor::conferenceSourceNameEdited);
    for (QComboBox* box : {ui->cbConfSourceChanRx, ui->cbConfSourceChanTx})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, box](int index) {
            // The column follows from the object name: the Rx box writes column 1, the Tx box
            // column 2, so renaming the widgets would change the target.
            const int column = box->objectName().contains(QLatin1String("rx"), Qt::CaseInsensitive) ? 1 : 2;
            // The first entry means no channel and is stored as empty text; other entries store
            // their own data while the cell shows their text.
            setSourceCell(column, box->currentText(), index <= 0 ? QVariant(QString()) : box->currentData());
            QLineEdit* address = column == 1 ? ui->edConfSourceAddrRx : ui->edConfSourceAddrTx;
            const QSignalBlocker blocker(address);
            address->clear();
        });
    for (QLineEdit* edit : {ui->edConfSourceAddrRx, ui->edConfSourceAddrTx})
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
            const int column = edit->objectName().contains(QLatin1String("rx"), Qt::CaseInsensitive) ? 1 : 2;
            setSourceCell(column, text, text);
            QComboBox* box = column == 1 ? ui->cbConfSourceChanRx : ui->cbConfSourceChanTx;
            // Without the blocker, returning the box to its first entry would run its handler,
            // which empties the address being typed and its stored value.
            const QSignalBlocker blocker(box);
            box->setCurrentIndex(0);
        });
    for (QLineEdit* edit : {ui->edConfSourceCalled, ui->edConfSourceCaller})
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
            // edConfSourceCalled ends in "ed" and goes to column 1; edConfSourceCaller goes to
            // column 2.
            setSourceCell(edit->objectName().endsWith(QLatin1String("ed"), Qt::CaseInsensitive) ? 1 : 2, text, text);
        });
    for (QCheckBox* box : {ui->cbConfSourceIsTetra, ui->cbConfSourceRequireRxVad, ui->cbConfSourceHalfduplex})
        connect(box, &QAbstractButton::toggled, this, [this, box](bool on) {
            setSourceRole(box->property("urole").toInt(), on);
        });
    connect(ui->edConfSourceRadioCaller, &QLineEdit::textEdited, this, [this](const QString& text) {
        setSourceRole(ui->edConfSourceRadioCaller->property("urole").toInt(), text);
    });
    for (QComboBox* box : {ui->edConfSourceFreePttEvent, ui->edConfSourceChannelId})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, box](int) { setSourceRole(box->property("urole").toInt(), box->currentData()); });
}

// Column 0 data of the current source row.
void TerminalEditor::setSourceRole(int role, const QVariant& value)
{
    // Without a current row the edit is dropped. Otherwise setData raises itemChanged, which
    // carries the value on into the source.
    const int row = ui->tableConfSrc->currentRow();
    if (row < 0 || !ui->tableConfSrc->item(row, 0))
        return;
    ui->tableConfSrc->item(row, 0)->setData(role, value);
}

void TerminalEditor::setSourceCell(int column, const QString& text, const QVariant& stored)
{
    const int row = ui->tableConfSrc->currentRow();
    QTableWidgetItem* item = row < 0 ? nullptr : ui->tableConfSrc->item(row, column);
    if (!item)
        return;
    // Both parts are needed: the write-back takes a radio side from this role and a telephone side
    // from the text.
    item->setData(RoleStored, stored);
    item->setText(text);
}

void TerminalEditor::conferenceSourceNameEdited()
{
    QString text = ui->edConfSourceName->toPlainText();
    // Here separators are removed, not blanked, so the text shrinks by their length.
    const QString clean = [&text] {
        QString t = text;
        for (const QString& piece : conferenceSeparators())
            t.remove(piece);
        return t;
    }();
    if (clean != text) {
        const QSignalBlocker blocker(ui->edConfSourceName);
        // The position is read before setPlainText, which moves the cursor to the start.
        const int position = ui->edConfSourceName->textCursor().position();
        ui->edConfSourceName->setPlainText(clean);
        QTextCursor cursor = ui->edConfSourceName->textCursor();
        // In "ab|c" with the cursor at 3, one character goes and the cursor lands at 2, after the
        // "b"; the bounds keep it inside the text when more was cut than stood before it.
        cursor.setPosition(qBound(0, position - (text.size() - clean.size()), clean.size()));
        ui->edConfSourceName->setTextCursor(cursor);
        const QString warning = tr("Символы \"|\" и \",\" в имени источника недопустимы");
        ui->edConfSourceName->setToolTip(warning);
        QToolTip::showText(ui->edConfSourceName->mapToGlobal(QPoint(0, 0)), warning, ui->edConfSourceName);
        text = clean;
    }
    const int row = ui->tableConfSrc->currentRow();
    if (row < 0 || !ui->tableConfSrc->item(row, 0))
        return;
    // This also runs for a cleaned text: the blocker kept textChanged from firing again, so the
    // cell has to be updated in the same call.
    ui->tableConfSrc->item(row, 0)->setText(text);
    ui->tableConfSrc->resizeRowsToContents();
}

void TerminalEditor::loadConferenceGroups()
{
    for (QWidget* w : {static_cast<QWidget*>(ui->btConfGUp), static_cast<QWidget*>(ui->btConfGDn),
                       static_cast<QWidget*>(ui->btConfSrcUp), static_cast<QWidget*>(ui->btConfSrcDn),
                       static_cast<QWidget*>(ui->btConfSrcAdd), static_cast<QWidget*>(ui->btConfSrcDel)})
        w->setEnabled(false);
    {
        // The old rows vanish and the configuration is replaced; with signals on, the handlers
        // could run between the two.
        const QSignalBlocker sources(ui->tableConfSrc);
        const QSignalBlocker groups(ui->tableConfGroups);
        for (QTableWidget* table : {ui->tableConfSrc, ui->tableConfGroups}) {
            table->clearContents();
            table->setRowCount(0);
        }
        // Groups come first, since a source is held in the list of its group.
        conferenceConfig->loadGroups(readConfigSection(currentForm, QStringLiteral("confg")));
        conferenceConfig->loadSources(readConfigSection(currentForm, QStringLiteral("confs")));
    }
    // The table is empty now, so -1 finds no former selection and the first group becomes current.
    populateConferenceGroups(-1);
    setPropertyAndRepolish(ui->btSaveConferenceSettings, "changed", false);
}

void TerminalEditor::populateConferenceGroups(int groupId)
{
    QTableWidget* table = ui->tableConfGroups;
    QTableWidgetItem* remembered = nullptr;
    {
        const QSignalBlocker blocker(table);
        ui->pConfSourceEdit->hide();
        // A negative id asks to keep the current group; its id must be read before the rows are
        // deleted along with their items.
        if (groupId < 0 && table->currentItem())
            groupId = table->currentItem()->data(Qt::UserRole).toInt();
        table->clearContents();
        table->setRowCount(0);
        for (const ConferenceSourceGroup* group : conferenceConfig->groups) {
            auto* item = new QTableWidgetItem(kindIcon(group->type), group->name);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
            item->setData(Qt::UserRole, group->id);
            item->setData(Qt::UserRole + 1, group->type);
            const int row = table->rowCount();
            table->insertRow(row);
            table->setItem(row, 0, item);
            if (group->id == groupId)
                remembered = item;
        }
    }
    // The current-item signal is not raised while blocked: run its handling once.
    QTableWidgetItem* current = remembered ? remembered : table->item(0, 0);
    {
        const QSignalBlocker blocker(table);
        table->setCurrentItem(current);
    }
    // Called by hand with no previous item; without groups current is null, which leaves the
    // source table empty and disables the group buttons.
    tableConfGroups_currentItemChanged(current, nullptr);
    if (current)
        table->scrollToItem(current);
    else
        ui->btConfGDel->setEnabled(false);
}

// Rebuilds the source table from the selected group. It can be called again for the same group to
// show a changed source list, as addConferenceSource does.
void TerminalEditor::tableConfGroups_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem*)
{
    QTableWidget* sources = ui->tableConfSrc;
    ui->pConfSourceEdit->hide();
    // Held for the whole fill, because placing an item raises itemChanged and would start
    // conferenceSourceWriteBack.
    const QSignalBlocker blocker(sources);
    sources->clearContents();
    sources->setRowCount(0);
    ui->btConfGDel->setEnabled(current != nullptr);
    ui->btConfSrcAdd->setEnabled(current != nullptr);
    ui->btConfGUp->setEnabled(current && current->row() > 0);
    ui->btConfGDn->setEnabled(current && current->row() < ui->tableConfGroups->rowCount() - 1);
    ConferenceSourceGroup* group = nullptr;
    if (current)
        for (ConferenceSourceGroup* g : conferenceConfig->groups)
            if (g->id == current->data(Qt::UserRole).toInt())
                group = g;
    if (group) {
        const bool radio = group->type == 1;
        sources->setHorizontalHeaderItem(1, new QTableWidgetItem(radio ? tr("ПРМ") : tr("Адрес")));
        sources->setHorizontalHeaderItem(2, new QTableWidgetItem(radio ? tr("ПРД") : tr("АОН")));
        const QBrush background(QColor(Qt::gray).lighter(150));
        for (const ConferenceSource* s : group->sources) {
            const int row = sources->rowCount();
            sources->insertRow(row);
            auto* name = new QTableWidgetItem(kindIcon(s->type), s->name);
            name->setData(RoleTetra, s->isTetra);
            name->setData(RoleRadioCaller, s->radioCaller);
            name->setData(RoleRxVad, s->requireRxVad);
            name->setData(RoleHalfduplex, s->halfduplex);
            name->setData(RoleFreePtt, s->freePttEvent);
            name->setData(RoleChannel, s->channelId);
            auto side = [this, s](const QString& value) {
                auto* item = new QTableWidgetItem(value);
                item->setData(RoleStored, value);
                bool number = false;
                const int id = value.toInt(&number);
                // Only a radio side holding a positive number is a channel id: "12" shows the
                // title of channel 12 but keeps "12" in RoleStored. Other text is an address and
                // is shown as it is.
                if (s->type == 1 && number && id > 0) {
                    const QString title = channelTitle(id);
                    // A title equal to this placeholder is not used, and the cell goes on showing
                    // the number.
                    if (title != tr("Неизвестное оборудование"))
                        item->setText(title);
                }
                return item;
            };
            const QList<QTableWidgetItem*> cells{name, side(s->calledOrRx), side(s->callerOrTx)};
            for (int column = 0; column < cells.size(); ++column) {
                QTableWidgetItem* cell = cells.at(column);
                // No edit flag: a source is changed through the panel, which writes role and text
                // together.
                cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                cell->setBackground(background);
                // The id and type go on all three cells, so a handler can identify the source from
                // any column.
                cell->setData(Qt::UserRole, s->id);
                cell->setData(Qt::UserRole + 1, s->type);
                sources->setItem(row, column, cell);
            }
        }
    }
    sources->resizeRowsToContents();
    ui->btConfSrcUp->setEnabled(false);
    ui->btConfSrcDn->setEnabled(false);
}

void TerminalEditor::showConferenceSource(QTableWidgetItem* current, QTableWidgetItem* previous)
{
    // Moving between cells of one row keeps the panel as it is, cursor included.
    if (current && previous && current->row() == previous->row())
        return;
    QTableWidget* sources = ui->tableConfSrc;
    if (!current) {
        for (QWidget* w : {static_cast<QWidget*>(ui->btConfSrcDel), static_cast<QWidget*>(ui->btConfSrcUp),
                           static_cast<QWidget*>(ui->btConfSrcDn)})
            w->setEnabled(false);
        ui->gbConfSourceEditRadio->hide();
        ui->gbConfSourceEditTel->hide();
        ui->pConfSourceEdit->hide();
        return;
    }
    const int row = current->row();
    ui->btConfSrcDel->setEnabled(true);
    ui->btConfSrcUp->setEnabled(row > 0);
    ui->btConfSrcDn->setEnabled(row < sources->rowCount() - 1);
    const int kind = current->data(Qt::UserRole + 1).toInt();
    ui->gbConfSourceEditRadio->setVisible(kind == 1);
    ui->gbConfSourceEditTel->setVisible(kind == 0);
    ui->pConfSourceEdit->show();

    // The blockers live until the method returns. Otherwise filling one control would write into
    // the cells, and the channel boxes would clear the address fields while the panel is being
    // set.
    std::vector<QSignalBlocker> blockers;
    for (QWidget* w : ui->pConfSourceEdit->findChildren<QWidget*>())
        blockers.emplace_back(w);
    QTableWidgetItem* name = sources->item(row, 0);
    // The stored value is needed here, because the cell of a radio side may show a channel title.
    const QString first = sources->item(row, 1)->data(RoleStored).toString();
    const QString second = sources->item(row, 2)->data(RoleStored).toString();
    ui->edConfSourceName->setPlainText(name->text());
    auto role = [name](QWidget* w) { return name->data(w->property("urole").toInt()); };
    if (kind == 1) {
        auto side = [](const QString& value, QComboBox* box, QLineEdit* address) {
            bool number = false;
            const int id = value.toInt(&number);
            // A side is either a channel or an address: "12" selects the channel with that id,
            // while plain text goes to the address field and the box returns to its first entry.
            if (!number || id < 1) {
                box->setCurrentIndex(0);
                address->setText(value);
            } else {
                // If the box has no such channel, its first entry is shown, but the blocked
                // signals leave the stored id untouched.
                selectData(box, id);
                address->clear();
            }
        };
        side(first, ui->cbConfSourceChanRx, ui->edConfSourceAddrRx);
        side(second, ui->cbConfSourceChanTx, ui->edConfSourceAddrTx);
        ui->cbConfSourceIsTetra->setChecked(role(ui->cbConfSourceIsTetra).toBool());
        ui->edConfSourceRadioCaller->setText(role(ui->edConfSourceRadioCaller).toString());
    } else {
        ui->edConfSourceCalled->setText(first);
        ui->edConfSourceCaller->setText(second);
        ui->cbConfSourceRequireRxVad->setChecked(role(ui->cbConfSourceRequireRxVad).toBool());
        ui->cbConfSourceHalfduplex->setChecked(role(ui->cbConfSourceHalfduplex).toBool());
    }
    selectData(ui->edConfSourceFreePttEvent, role(ui->edConfSourceFreePttEvent).toInt());
    selectData(ui->edConfSourceChannelId, role(ui->edConfSourceChannelId).toInt());
}

void TerminalEditor::conferenceSourceWriteBack(QTableWidgetItem* item)
{
    ConferenceSourceGroup* group = currentConferenceGroup();
    if (!group || !item)
        return;
    ConferenceSource* source = nullptr;
    // The cell carries only the id; if the current group has no source with it, nothing is
    // written.
    for (ConferenceSource* s : group->sources)
        if (s->id == item->data(Qt::UserRole).toString())
            source = s;
    if (!source)
        return;
    const bool radio = source->type == 1;
    // Only the fields kept by the changed column are copied. Column 0 also carries the options in
    // its roles, and of these the ones that belong to the other kind of source are left alone.
    switch (item->column()) {
    case 0:
        source->name = item->text();
        if (radio) {
            source->isTetra = item->data(RoleTetra).toBool();
            source->radioCaller = item->data(RoleRadioCaller).toString();
        } else {
            source->requireRxVad = item->data(RoleRxVad).toBool();
            source->halfduplex = item->data(RoleHalfduplex).toBool();
        }
        source->freePttEvent = item->data(RoleFreePtt).toInt();
        source->channelId = item->data(RoleChannel).toInt();
        break;
    case 1:
        // For a radio source the text may be a title, which must not reach the configuration.
        source->calledOrRx = radio ? item->data(RoleStored).toString() : item->text();
        break;
    case 2:
        source->callerOrTx = radio ? item->data(RoleStored).toString() : item->text();
        break;
    default:
        break;
    }
    conferenceConfig->checkChanged();
}

void TerminalEditor::conferenceGroupRenamed(QTableWidgetItem* item)
{
    for (ConferenceSourceGroup* group : conferenceConfig->groups) {
        if (group->id != item->data(Qt::UserRole).toInt())
            continue;
        const SectionTextValidator check(conferenceSeparators(), nullptr);
        if (!check.isAllowed(item->text())) {
            // A refused name: the cell shows the stored name again.
            const QSignalBlocker blocker(ui->tableConfGroups);
            // Restoring the name with signals on would call this method again.
            item->setText(group->name);
            QMessageBox::warning(this, windowTitle(), tr("Символы \"|\" и \",\" в названии группы недопустимы"));
            return;
        }
        group->name = item->text();
        // The name is a plain member, so the change has to be announced by hand.
        emit group->dataChanged();
        return;
    }
}

void TerminalEditor::addConferenceGroup(int type)
{
    // addGroup returns the new id, which makes the rebuilt table select the new group.
    populateConferenceGroups(conferenceConfig->addGroup(tr("Новая группа"), type));
}

void TerminalEditor::deleteConferenceGroup()
{
    QTableWidgetItem* current = ui->tableConfGroups->currentItem();
    if (!current)
        return;
    // Only a group that still shows sources needs a confirmation; the name is escaped because the
    // message is rich text.
    if (ui->tableConfSrc->rowCount() > 0
        && QMessageBox::warning(this, windowTitle(),
                                tr("Вы действительно хотите полностью удалить группу <b>%1</b>?").arg(current->text().toHtmlEscaped()),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton)
               != QMessageBox::Yes)
        return;
    const int row = current->row();
    if (!conferenceConfig->removeGroup(current->data(Qt::UserRole).toInt()))
        return;
    {
        const QSignalBlocker blocker(ui->tableConfSrc);
        ui->tableConfSrc->clearContents();
        ui->tableConfSrc->setRowCount(0);
    }
    // The table still has the deleted group's row, so its neighbours are at row + 1 and row - 1.
    // In a list of three, deleting row 2 finds no row 3 and takes row 1; a lone group gives -1.
    QTableWidgetItem* next = ui->tableConfGroups->item(row + 1, 0);
    if (!next)
        next = ui->tableConfGroups->item(row - 1, 0);
    const int nextId = next ? next->data(Qt::UserRole).toInt() : -1;
    {
        const QSignalBlocker blocker(ui->tableConfGroups);
        // Without this, populateConferenceGroups(-1) would take the id of the deleted group from
        // the still current item.
        ui->tableConfGroups->setCurrentItem(nullptr);
    }
    populateConferenceGroups(nextId);
}

void TerminalEditor::addConferenceSource()
{
    ConferenceSourceGroup* group = currentConferenceGroup();
    if (!group)
        return;
    group->addSource(group->type, group->type == 1 ? tr("Радио") : tr("Тел"));
    // The refill leaves no row selected; its signal blocker is gone on return, so setCurrentItem
    // below opens the panel for the last row, taken as the new source.
    tableConfGroups_currentItemChanged(ui->tableConfGroups->currentItem(), nullptr);
    QTableWidgetItem* last = ui->tableConfSrc->item(ui->tableConfSrc->rowCount() - 1, 0);
    ui->tableConfSrc->setCurrentItem(last);
    ui->tableConfSrc->scrollToItem(last);
}

void TerminalEditor::deleteConferenceSource()
{
    ConferenceSourceGroup* group = currentConferenceGroup();
    QTableWidget* sources = ui->tableConfSrc;
    const int row = sources->currentRow();
    if (!group || row < 0 || !sources->item(row, 0))
        return;
    if (QMessageBox::warning(this, windowTitle(),
                             tr("Вы действительно хотите удалить источник <b>%1</b>?").arg(sources->item(row, 0)->text().toHtmlEscaped()),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton)
        != QMessageBox::Yes)
        return;
    // The configuration goes first; if it refuses, the table stays unchanged and both still agree.
    if (!group->removeSource(sources->item(row, 0)->data(Qt::UserRole).toString()))
        return;
    // Counted for the table after the removal: of three rows, deleting row 0 selects the new row
    // 0, deleting row 2 selects row 1, and deleting the only row gives -1.
    const int next = row + 1 < sources->rowCount() ? row : row - 1;
    sources->removeRow(row);
    if (next >= 0)
        sources->setCurrentCell(next, 0);
}

void TerminalEditor::moveConferenceRow(QTableWidget* table, bool up)
{
    const int from = table->currentRow();
    const int to = up ? from - 1 : from + 1;
    if (from < 0 || to < 0 || to >= table->rowCount())
        return;
    bool moved = false;
    if (table == ui->tableConfGroups) {
        // The configuration is reordered first, and the rows follow only if that succeeded, so
        // both keep the same order.
        moved = conferenceConfig->moveGroup(from, to);
    } else if (ConferenceSourceGroup* group = currentConferenceGroup()) {
        moved = group->moveSource(from, to);
    }
    if (!moved)
        return;
    // The items go back crosswise; their item-changed handling re-checks the configuration.
    for (int column = 0; column < table->columnCount(); ++column) {
        // takeItem releases the items without deleting them; setItem on an occupied cell would
        // delete the item there.
        QTableWidgetItem* a = table->takeItem(from, column);
        QTableWidgetItem* b = table->takeItem(to, column);
        table->setItem(from, column, b);
        table->setItem(to, column, a);
    }
    table->setCurrentCell(to, 0);
}

void TerminalEditor::on_btSaveConferenceSettings_clicked()
{
    // Triggered before markSaved, since that call declares the present state of the configuration
    // saved.
    ui->acEditorFileSave->trigger();
    conferenceConfig->markSaved();
}

void TerminalEditor::on_btConfImport_clicked()
{
    QWidget* page = roleStack();
    if (!page)
        return;
    QList<QWidget*> phones;
    QList<QWidget*> radios;
    // The red mark of the validation is the widget's own flag, not a dynamic property.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<ZURVButton*>(w)) {
            // Alarm buttons, buttons with a circular list, disabled elements and those marked
            // invalid stay out of the import.
            if (w->isEnabled() && !button->invalid() && !button->isAlarmButton() && button->circularList().isEmpty())
                phones << w;
        } else if (auto* radio = qobject_cast<ZURVRadioStation*>(w)) {
            if (w->isEnabled() && !radio->invalid() && !radio->powerSwitch() && !radio->bssSwitch()
                && !radio->pttSwitch())
                radios << w;
        } else if (auto* ed = qobject_cast<ZURVRadioStationEd137*>(w)) {
            if (w->isEnabled() && !ed->invalid())
                radios << w;
        }
    }
    // Nothing suitable means no new groups at all, rather than empty ones.
    if (phones.isEmpty() && radios.isEmpty())
        return;
    // addGroup and addSource hand back ids only, so these two lambdas look the object up to fill
    // the remaining fields.
    auto group = [this](int id) {
        for (ConferenceSourceGroup* g : conferenceConfig->groups)
            if (g->id == id)
                return g;
        return static_cast<ConferenceSourceGroup*>(nullptr);
    };
    auto sourceOf = [](ConferenceSourceGroup* g, const QString& key) {
        for (ConferenceSource* s : g->sources)
            if (s->id == key)
                return s;
        return static_cast<ConferenceSource*>(nullptr);
    };
    // "101,102" gives "101", and an empty list gives empty text; a source holds a single address
    // per side.
    auto firstPart = [](const QString& list) { return list.split(QLatin1Char(',')).value(0); };
    int lastId = -1;
    // The radio group is made first, so with both kinds present the telephone group is the one
    // selected at the end.
    if (!radios.isEmpty()) {
        lastId = conferenceConfig->addGroup(tr("Радио"), 1);
        ConferenceSourceGroup* g = group(lastId);
        for (QWidget* w : radios) {
            ConferenceSource* s = nullptr;
            if (auto* radio = qobject_cast<ZURVRadioStation*>(w)) {
                s = sourceOf(g, g->addSource(1, withoutSeparators(radio->radioTitle().simplified())));
                // The number conversion turns a missing or unreadable entry into "0".
                s->calledOrRx = QString::number(radio->rxChannelsStr().value(0).toUInt());
                s->callerOrTx = QString::number(radio->txChannelsStr().value(0).toUInt());
            } else {
                auto* ed = static_cast<ZURVRadioStationEd137*>(w);
                s = sourceOf(g, g->addSource(1, withoutSeparators(ed->radioTitle().simplified())));
                s->calledOrRx = withoutSeparators(ed->rxAddrList().value(0));
                s->callerOrTx = withoutSeparators(ed->txAddrList().value(0));
                s->isTetra = ed->tetraMode();
                s->radioCaller = withoutSeparators(ed->caller());
            }
        }
    }
    if (!phones.isEmpty()) {
        lastId = conferenceConfig->addGroup(tr("Тел"), 0);
        ConferenceSourceGroup* g = group(lastId);
        for (QWidget* w : phones) {
            auto* button = static_cast<ZURVButton*>(w);
            ConferenceSource* s = sourceOf(g, g->addSource(0, withoutSeparators(button->text().simplified())));
            s->calledOrRx = withoutSeparators(firstPart(button->called()));
            s->callerOrTx = withoutSeparators(firstPart(button->caller()));
            s->requireRxVad = button->requireRxVadEvents();
            s->halfduplex = button->halfduplex();
        }
    }
    // The fields were set directly on the sources, past the tables and their signals, so the check
    // for changes is started here.
    conferenceConfig->checkChanged();
    populateConferenceGroups(lastId);
}

// The called address of a telephone source chosen from the network resources. Sources are joined
// by "," in "confs", so the field keeps one address: the first chosen, its separators blanked.
void TerminalEditor::on_btConfSourceCalled_clicked()
{
    auto* chooser = new ResourcesEditor(1, db, {}, -1, this);
    chooser->setSelection(ui->edConfSourceCalled->text().split(QLatin1Char(','), Qt::SkipEmptyParts));
    if (chooser->exec() == QDialog::Accepted) {
        const QStringList names = chooser->selectedResourceNames(1);
        const QString text = names.isEmpty() ? QString() : withoutSeparators(names.first());
        // setText does not raise textEdited, so the signal is sent by hand; its handler puts the
        // address into column 1 and from there into the source.
        ui->edConfSourceCalled->setText(text);
        emit ui->edConfSourceCalled->textEdited(text);
        // The subscriptions are made from the chooser's whole address list, although the field
        // keeps only the first name.
        if (chooser->createSubscriptions())
            createPresenceSubscriptions(chooser->selectedResourceAddresses(1));
    }
    delete chooser;
}
