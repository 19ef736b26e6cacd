/*
 * Implements the common part of the radio setup dialogs: the form, the connection to the radio,
 * the parameter tree and the storing of the element's own fields. A derived constructor calls
 * start(), which loads the fields and makes the first connection; connectAndRead() then replaces
 * the tree through the derived class's hooks. Values are read when a group is expanded and written
 * to the radio as soon as a cell is edited, while address, port and description reach the database
 * only on OK. m_change separates edits by the user from values the code puts into the tree, and
 * m_connection lets a newer connection attempt retire an older one.
 */
#include "radioeditor.h"

#include "appstate.h"
#include "controlsettings.h"
#include "csnmpvalue.h"
#include "norggwconfigmodel.h"
#include "radioproperties.h"
#include "zurvdatabase.h"
#include "systemsetup/setuphelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItem>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Dynamic property that keeps a field's loaded text, so that storeField() can tell whether the
// user changed it.
const char* const originalValue = "OValue";
// These roles share the value items with the model's HelpRole and KindRole, so their numbers must
// stay different from those.
constexpr int fixedEditabilityRole = Qt::UserRole + 7;
constexpr int positionRole = Qt::UserRole + 8;

} // namespace

// Builds only the form. Connecting needs the virtual hooks, which do not reach a derived class
// from this constructor, so that part waits for start().
RadioEditor::RadioEditor(int hostId, ZURVDatabase* database, quint16 elementType, QWidget* parent)
    : QDialog(parent), m_hostId(hostId), m_database(database), m_elementType(elementType)
{
    setProperty("hostid", uint(hostId));
    buildForm();
}

RadioEditor::~RadioEditor()
{
    // The tab widget goes with the children: no more virtual slot calls from it.
    tabs->disconnect(this);
}

// To be called once from the derived constructor, after everything its hooks use has been created:
// the first connection runs inside this call.
void RadioEditor::start(const QString& titleText, NorgGwConfigModel* model, QStyledItemDelegate* delegate)
{
    m_title = titleText;
    setWindowTitle(QStringLiteral("%1 - %2").arg(applicationTitle, m_title));
    connect(btOK, &QPushButton::clicked, this, &RadioEditor::intAccept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    restoreWindowGeometry(this, QString::number(m_hostId));
    restoreSplitterSizes(this);

    pbReader->hide();
    edHostID->setEnabled(false);
    tabs->setCurrentIndex(0);
    // Accepts four numbers from 0 to 255 without leading zeros, so 255 passes, while 256 and 07 do
    // not. Validators act on typing; the text loaded below with setText() is not checked.
    edIPAddress->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
                                          "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])")),
        edIPAddress));
    edIPAddress->setFocus();
    edPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*$")), edPort));

    loadElementFields();

    m_model = model;
    // A placeholder root until connectAndRead() clears the model and builds its own.
    m_root = new QStandardItem();
    m_root->setEditable(false);
    m_model->appendRow(m_root);
    treeView->setModel(m_model);
    treeView->setItemDelegate(delegate);
    treeView->setEnabled(false);
    connectionChanged(false);
    btApplyConfig->setEnabled(treeView->isEnabled());
    treeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    treeView->header()->setStretchLastSection(true);
    connect(treeView, &QTreeView::expanded, this, &RadioEditor::on_treeView_expanded);

    connect(m_model, &QStandardItemModel::itemChanged, this, &RadioEditor::treeView_itemChanged);
    // From here on a changed value cell counts as an edit and is written to the radio.
    m_change = true;

    connect(cbRO, &QCheckBox::toggled, this, &RadioEditor::setupMode_toggled);
    connect(cbRW, &QCheckBox::toggled, this, &RadioEditor::setupMode_toggled);
    // Emits toggled and so runs the first connectAndRead() right here; the two connects above must
    // come before it.
    cbRW->setChecked(true);

    // Hidden, but not idle: the state of cbRO and cbRW still decides which value of a parameter is
    // read and whether cells can be edited.
    cbRO->hide();
    cbRW->hide();
    label_2->hide();
    btApplyConfig->hide();
    pV1V2->hide();

    (m_elementType == 3 ? cbV1 : cbV2)->setChecked(true);
    // Connected only after the initial choice has been made, because setupVersion_toggled()
    // reconnects and the radio would otherwise be contacted a second time.
    connect(cbV1, &QCheckBox::toggled, this, &RadioEditor::setupVersion_toggled);
    connect(cbV2, &QCheckBox::toggled, this, &RadioEditor::setupVersion_toggled);
}

// Creates the widgets and their layout without loading any data. The object names matter: derived
// editors look up fields such as edIPAddress and edPort by them.
void RadioEditor::buildForm()
{
    resize(803, 705);
    auto* top = new QVBoxLayout(this);

    auto* element = new QGridLayout();
    auto* lIPAddress = new QLabel(tr("IP адрес"), this);
    lIPAddress->setObjectName(QStringLiteral("lIPAddress"));
    edIPAddress = new QLineEdit(this);
    edIPAddress->setObjectName(QStringLiteral("edIPAddress"));
    edIPAddress->setPlaceholderText(QStringLiteral("R&S"));
    auto* label_4 = new QLabel(tr("SNMP порт"), this);
    label_4->setObjectName(QStringLiteral("label_4"));
    edPort = new QLineEdit(this);
    edPort->setObjectName(QStringLiteral("edPort"));
    auto* label_3 = new QLabel(tr("Идентификатор"), this);
    label_3->setObjectName(QStringLiteral("label_3"));
    edHostID = new QLineEdit(this);
    edHostID->setObjectName(QStringLiteral("edHostID"));
    edHostID->setMaximumWidth(90);
    auto* label = new QLabel(tr("Название"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    edDescription = new QPlainTextEdit(this);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edDescription->setMaximumHeight(60);
    edDescription->setTabChangesFocus(true);

    label_2 = new QLabel(tr("Конфигурация"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    pRORW = new QWidget(this);
    pRORW->setObjectName(QStringLiteral("pRORW"));
    auto* roRw = new QHBoxLayout(pRORW);
    roRw->setContentsMargins(0, 0, 0, 0);
    cbRO = new QCheckBox(tr("Текущая"), pRORW);
    cbRO->setObjectName(QStringLiteral("cbRO"));
    cbRW = new QCheckBox(tr("Новая"), pRORW);
    cbRW->setObjectName(QStringLiteral("cbRW"));
    // Auto-exclusive boxes exclude each other among siblings with the same parent. The separate
    // pRORW and pV1V2 containers keep the mode and version pairs independent; directly on the
    // dialog, all four would form one group.
    cbRO->setAutoExclusive(true);
    cbRW->setAutoExclusive(true);
    roRw->addWidget(cbRO);
    roRw->addWidget(cbRW);
    pV1V2 = new QWidget(this);
    pV1V2->setObjectName(QStringLiteral("pV1V2"));
    auto* v1v2 = new QHBoxLayout(pV1V2);
    v1v2->setContentsMargins(0, 0, 0, 0);
    cbV1 = new QCheckBox(tr("Версия 1 (ЖУЗ-А)"), pV1V2);
    cbV1->setObjectName(QStringLiteral("cbV1"));
    cbV2 = new QCheckBox(tr("Версия 2 (ЖУЗ-А ZUD)"), pV1V2);
    cbV2->setObjectName(QStringLiteral("cbV2"));
    cbV1->setAutoExclusive(true);
    cbV2->setAutoExclusive(true);
    v1v2->addWidget(cbV1);
    v1v2->addWidget(cbV2);

    btIPAddressCheck = new QPushButton(QIcon(QStringLiteral(":/images/config.png")),
                                       tr("Подключиться и запросить конфигурацию"), this);
    btIPAddressCheck->setObjectName(QStringLiteral("btIPAddressCheck"));
    btIPAddressCheck->setToolTip(tr("Проверить доступность шлюза по указанному IP адресу и запросить конфигурацию"));
    QFont bold = btIPAddressCheck->font();
    bold.setBold(true);
    btIPAddressCheck->setFont(bold);
    btIPAddressCheck->setMinimumSize(340, 32);
    // Keeps Enter in one of the fields from pressing this button and starting a connection.
    btIPAddressCheck->setAutoDefault(false);

    element->addWidget(label_3, 0, 0);
    element->addWidget(edHostID, 0, 1);
    element->addWidget(lIPAddress, 0, 2);
    element->addWidget(edIPAddress, 0, 3);
    element->addWidget(label_4, 0, 4);
    element->addWidget(edPort, 0, 5);
    element->addWidget(label, 1, 0);
    element->addWidget(edDescription, 1, 1, 1, 5);
    element->addWidget(label_2, 2, 0);
    element->addWidget(pRORW, 2, 1, 1, 2);
    element->addWidget(pV1V2, 2, 3, 1, 3);
    element->addWidget(btIPAddressCheck, 3, 1, 1, 5, Qt::AlignLeft);
    top->addLayout(element);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    // The parameter tree is tab 0; start() selects it, and tabs of derived editors follow after
    // it.
    auto* tabTree = new QWidget(tabs);
    tabTree->setObjectName(QStringLiteral("tabTree"));
    auto* treeLayout = new QVBoxLayout(tabTree);
    treeView = new QTreeView(tabTree);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                              | QAbstractItemView::EditKeyPressed);
    treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    treeView->setSelectionBehavior(QAbstractItemView::SelectItems);
    treeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeView->setIndentation(10);
    treeView->setUniformRowHeights(true);
    treeView->setHeaderHidden(true);
    // The column widths set here are only a start; connectAndRead() and on_treeView_expanded() fit
    // them to the contents.
    treeView->header()->setDefaultSectionSize(200);
    treeLayout->addWidget(treeView);
    tabs->addTab(tabTree, tr("Основные параметры"));
    top->addWidget(tabs, 1);

    // Why a write failed: the row itself shows the radio's value again.
    lStatus = new QLabel(this);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    lStatus->setWordWrap(true);
    top->addWidget(lStatus);

    btApplyConfig = new QPushButton(tr("Применить конфигурацию"), this);
    btApplyConfig->setObjectName(QStringLiteral("btApplyConfig"));
    top->addWidget(btApplyConfig);
    pbReader = new QProgressBar(this);
    pbReader->setObjectName(QStringLiteral("pbReader"));
    pbReader->setRange(0, 100);
    pbReader->setFormat(tr("Получение данных...."));
    top->addWidget(pbReader);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btOK = new QPushButton(tr("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setAutoDefault(false);
    btCancel = new QPushButton(tr("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    top->addLayout(buttons);

    connect(btIPAddressCheck, &QPushButton::clicked, this, &RadioEditor::on_btIPAddressCheck_clicked);
    // Connected after the first addTab(), which itself changes the current tab, so the slot is not
    // called during construction. The slot is virtual, so an override in a derived editor receives
    // the signal.
    connect(tabs, &QTabWidget::currentChanged, this, &RadioEditor::on_tabs_currentChanged);
}

void RadioEditor::loadElementFields()
{
    edHostID->setText(QString::number(m_hostId));
    QString ip, port, description;
    // Without a database the three fields stay empty and the dialog still opens.
    if (m_database) {
        QString errorText;
        ip = m_database->dbGetHostIp(m_hostId, errorText);
        port = m_database->dbGetSnmpPort(m_hostId, errorText);
        description = m_database->dbGetElementDesc(m_hostId, errorText);
    }
    edIPAddress->setText(ip);
    edPort->setText(port);
    edDescription->setPlainText(description);
    // The originals are taken back from the widgets rather than from the database strings, because
    // a widget can normalize its text: a description stored with "\r\n" comes back with "\n" and
    // would otherwise look edited.
    edIPAddress->setProperty(originalValue, edIPAddress->text());
    edPort->setProperty(originalValue, edPort->text());
    edDescription->setProperty(originalValue, edDescription->toPlainText());
}

QString RadioEditor::agentAddress(const QString& ip, const QString& port)
{
    // "ip:" makes every tool run fail: an empty port means the default one.
    const QString trimmedPort = port.trimmed();
    // The port is trimmed, so " 161 " gives "ip:161", and one made of blanks counts as empty and
    // gives just the ip.
    return trimmedPort.isEmpty() ? ip : QStringLiteral("%1:%2").arg(ip, trimmedPort);
}

// Drops the current connection and its tree, then tries the address now in the form. The steps are
// ordered so that events handled in between find neither an enabled tree nor an old setuper. On
// failure only the root row remains, with a message in it.
void RadioEditor::connectAndRead()
{
    // Each run takes its own number; if m_connection has moved on after the events below, a later
    // run has taken over.
    const int attempt = ++m_connection;
    treeView->setEnabled(false);
    connectionChanged(false);
    btApplyConfig->setEnabled(treeView->isEnabled() && cbRW->isChecked());
    lStatus->clear();
    // Destroys all items, the old m_root included, so m_root must be set anew before anything uses
    // it.
    m_model->clear();
    // The connection texts belong to the family member's own translation context.
    const char* context = metaObject()->className();
    m_root = new QStandardItem(
        QCoreApplication::translate(context, "Подключение к шлюзу по адресу %1...").arg(edIPAddress->text()));
    m_root->setEditable(false);
    m_model->appendRow(m_root);
    treeView->setFirstColumnSpanned(0, QModelIndex(), true);

    // Done before events are let through: hasSetuper() is then false, and the tree's slots return
    // at once instead of reading through groups about to go.
    destroySetuper();
    // Lets the "connecting" text be painted before the check below, which holds up the event loop
    // until it has a result. The same call can also deliver a toggle that starts another attempt.
    QApplication::processEvents();
    // A newer attempt ran meanwhile and built its own tree.
    if (attempt != m_connection)
        return;

    if (!cbRO->isChecked() && !cbRW->isChecked())
        return;

    // A false result leaves the tree disabled, with the failure in its root row.
    if (!createSetuperAndCheck(agentAddress(edIPAddress->text(), edPort->text()))) {
        m_root->setText(QCoreApplication::translate(context, "Шлюз по адресу %1 недоступен!").arg(edIPAddress->text()));
        return;
    }
    treeView->setEnabled(true);
    connectionChanged(true);
    btApplyConfig->setEnabled(cbRW->isChecked());
    // Replaces the "connecting" text. This fires itemChanged too, but treeView_itemChanged()
    // ignores the root, which is in column 0 and has no parent.
    m_root->setText(edIPAddress->text());

    buildGroups();

    treeView->expand(m_root->index());
    treeView->scrollTo(m_root->index());
    treeView->resizeColumnToContents(0);
    // Switching the stretch off and on makes the header give the last column the remaining width
    // again after the first one was resized.
    treeView->header()->setStretchLastSection(false);
    treeView->header()->setStretchLastSection(true);
}

// Adds one group under the root with a name cell and a value cell per parameter. Nothing is read
// from the radio here, unless expand is set: expanding triggers on_treeView_expanded(), which
// reads the group. Parameters named in without get no row.
void RadioEditor::appendGroup(const QString& label, RadioProperties* group, bool fixedEditability, bool expand,
                              const QStringList& without)
{
    auto* groupItem = new QStandardItem(label);
    groupItem->setEditable(false);
    m_root->appendRow(groupItem);
    treeView->setFirstColumnSpanned(groupItem->row(), m_root->index(), true);
    // The old state is saved and put back, not simply set to true, so the function also works
    // where changes are already being ignored.
    const bool change = m_change;
    m_change = false;
    for (int i = 0; i < group->count(); ++i) {
        RadioProperty* property = group->property(i);
        if (without.contains(property->name()))
            continue;
        QString shown;
        const int kind = gwHelpKind(property->help(), &shown);
        auto* name = new QStandardItem(property->name());
        name->setEditable(false);
        // The position serves as text until the group is read for the first time.
        auto* value = new QStandardItem(QString::number(i));
        for (QStandardItem* item : {name, value}) {
            item->setToolTip(shown);
            item->setWhatsThis(shown);
            item->setData(shown, NorgGwConfigModel::HelpRole);
        }
        value->setData(kind, NorgGwConfigModel::KindRole);
        // With fixed editability the cell stays editable as set below; otherwise readGroupInto()
        // decides after each read.
        value->setData(fixedEditability, fixedEditabilityRole);
        // Keeps the parameter's position in the group, which differs from the row once something
        // is left out: with the second of three parameters skipped, rows 0 and 1 hold positions 0
        // and 2.
        value->setData(i, positionRole);
        value->setEditable(true);
        groupItem->appendRow({name, value});
    }
    m_change = change;
    if (expand)
        treeView->expand(groupItem->index());
}

void RadioEditor::intStartupTimer()
{
    // Has an effect only if the box is not checked yet; otherwise no toggled signal follows and no
    // connection is made.
    cbRW->setChecked(true);
}

void RadioEditor::setupMode_toggled(bool checked)
{
    // Choosing one box of an exclusive pair also unchecks the other, which emits toggled(false).
    // Reacting to true alone gives one connection per choice.
    if (checked)
        connectAndRead();
}

void RadioEditor::setupVersion_toggled(bool checked)
{
    setupMode_toggled(checked);
}

// Reads a group each time it is expanded, so collapsing and expanding it again refreshes its
// values. For the root, whose text is no group label, only the layout is adjusted.
void RadioEditor::on_treeView_expanded(const QModelIndex& index)
{
    if (!hasSetuper())
        return;
    QStandardItem* item = m_model->itemFromIndex(index);
    if (!item)
        return;
    if (RadioProperties* group = groupOfLabel(item->text()))
        readGroupInto(item, group);
    treeView->resizeColumnToContents(0);
    treeView->setColumnWidth(1, 50);
    treeView->header()->setStretchLastSection(true);
    treeView->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Puts a value into the tree without writing it to the radio: setData() emits itemChanged at once,
// and with m_change off treeView_itemChanged() ignores it.
void RadioEditor::showValue(QStandardItem* item, const QString& text)
{
    const bool change = m_change;
    m_change = false;
    item->setData(text, Qt::EditRole);
    m_change = change;
}

// Reads the whole group first and then copies the results into its rows. With cbRO checked it uses
// the alternative values, otherwise the primary ones, which are also those that edits change and
// write.
void RadioEditor::readGroupInto(QStandardItem* item, RadioProperties* properties)
{
    const bool current = cbRO->isChecked();
    if (current)
        properties->readAllAlternative();
    else
        properties->readAll();
    for (int row = 0; row < item->rowCount(); ++row) {
        QStandardItem* value = item->child(row, 1);
        // Goes by the stored position, not by the row, since rows may be fewer than parameters.
        RadioProperty* property = value ? properties->property(value->data(positionRole).toInt()) : nullptr;
        if (!property)
            continue;
        // Covers setEditable() as well as setData(), because a change of an item's flags emits
        // itemChanged too.
        const bool change = m_change;
        m_change = false;
        value->setData((current ? property->alternative() : property->primary())->value(), Qt::EditRole);
        // In groups without fixed editability, a cell can be edited only in cbRW mode, and never
        // if its kind is 4.
        if (!value->data(fixedEditabilityRole).toBool())
            value->setEditable(cbRW->isChecked() && value->data(NorgGwConfigModel::KindRole).toInt() != 4);
        m_change = change;
    }
}

// Writes an edited cell to the radio immediately; OK and Cancel have no influence on it. Only
// value cells, in column 1 below a group, get past the first check.
void RadioEditor::treeView_itemChanged(QStandardItem* item)
{
    if (!hasSetuper() || !m_change || !item || item->column() != 1 || !item->parent())
        return;
    RadioProperties* group = groupOfLabel(item->parent()->text());
    if (!group)
        return;
    RadioProperty* property = group->property(item->data(positionRole).toInt());
    if (!property)
        return;
    beforeWrite(group, property, item->text());
    // write() takes only the property, so the new text has to be in its primary value beforehand.
    property->primary()->setValue(m_model->data(item->index(), Qt::EditRole).toString(), false);
    if (group->write(property)) {
        lStatus->clear();
        return;
    }
    // Nothing written: say why and show what the radio holds again, so that the tree never shows
    // a value the radio refused as if it held it.
    lStatus->setText(property->isReadOnly()
                         ? tr("Параметр %1 только для чтения").arg(property->name())
                         : tr("Параметр %1 не записан: %2").arg(property->name(), group->errorText().trimmed()));
    // Reads back into the primary value, which still holds the refused text, and shows the result
    // through showValue() so that the correction is not written as another edit.
    group->read(property, false);
    showValue(item, property->primary()->value());
}

bool RadioEditor::storeHostIp(const QString& text, QString& errorText)
{
    // Without a database this returns false, so a changed field cannot be accepted and the dialog
    // stays open.
    return m_database && m_database->dbSetHostIp(m_hostId, text, errorText);
}

bool RadioEditor::storePort(const QString& text, QString& errorText)
{
    return m_database && m_database->dbSetSnmpCommunity(m_hostId, text, errorText);
}

bool RadioEditor::storeDescription(const QString& text, QString& errorText)
{
    return m_database && m_database->dbSetElementDesc(m_hostId, text, errorText);
}

// Stores one field through the given member function and reports a failure in a message box. An
// unchanged field counts as stored without touching the database, so OK also works without one as
// long as nothing was edited.
bool RadioEditor::storeField(QWidget* field, const QString& text,
                                  bool (RadioEditor::*store)(const QString&, QString&))
{
    if (text == field->property(originalValue).toString())
        return true;
    QString errorText;
    if ((this->*store)(text, errorText))
        return true;
    // Falls back to the connection's last error when the store function gave no text of its own.
    if (errorText.isEmpty() && m_database)
        errorText = m_database->db.lastError().text();
    QMessageBox::critical(this, windowTitle(), errorText, QMessageBox::Ok);
    return false;
}

// Stores the fields in turn and closes the dialog only when all went through. After a failure the
// dialog stays open and earlier fields are not rolled back here; since their remembered originals
// do not change, the next OK stores them again.
void RadioEditor::intAccept()
{
    // The name goes into action records and, as its resource's name, into the positions' lists:
    // refused before anything is stored.
    const QString refused = exportedNameError(edDescription->toPlainText());
    // A refused name blocks OK only if the user changed it, so an element that already has such a
    // name can still get a new address or port.
    if (!refused.isEmpty() && edDescription->toPlainText() != edDescription->property(originalValue).toString()) {
        QMessageBox::critical(this, windowTitle(), refused, QMessageBox::Ok);
        return;
    }
    if (!storeField(edIPAddress, edIPAddress->text(), &RadioEditor::storeHostIp))
        return;
    if (!storeField(edPort, edPort->text(), &RadioEditor::storePort))
        return;
    if (!storeField(edDescription, edDescription->toPlainText(), &RadioEditor::storeDescription))
        return;
    accept();
}

void RadioEditor::showEvent(QShowEvent* event)
{
    // Null on the first show, when the geometry restored by start() applies; later shows return to
    // where the dialog was hidden. QPoint counts (0, 0) as null, so that position causes no move.
    if (!m_position.isNull())
        move(m_position);
    QDialog::showEvent(event);
}

void RadioEditor::hideEvent(QHideEvent* event)
{
    m_position = pos();
    // Saved under the host id, the same key start() restores from, so each element keeps its own
    // window geometry.
    saveWindowGeometry(this, QString::number(m_hostId));
    saveSplitterSizes(this);
    QDialog::hideEvent(event);
}
