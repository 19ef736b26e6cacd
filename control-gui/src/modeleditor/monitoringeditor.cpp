/*
 * Edits the visibility and description of one system element's indicators in a tree. The
 * constructor builds the widgets, then loads the rows from the database; each item remembers its
 * id and its values as loaded. Check boxes and bulk buttons change only the tree, and intAccept
 * compares it with the remembered values to write just the differences. Closing by any other way
 * leaves the database as it was.
 */
#include "monitoringeditor.h"

#include "appstate.h"
#include "controlsettings.h"
#include "eventlanguagedictionary.h"
#include "limitedtextitemdelegate.h"
#include "queryrows.h"
#include "zurvdatabase.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionButton>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Data roles on column 0 of each item. They start at Qt::UserRole to stay clear of Qt's own roles.
// The last two keep the loaded values that intAccept compares against, so edits must not touch
// them.
const int kIdRole = Qt::UserRole;
const int kHiddenRole = Qt::UserRole + 1;
const int kDescRole = Qt::UserRole + 2;

// Anything other than 1 or 2 gives Checked, so 0 and a NULL read as 0 both count as shown.
Qt::CheckState stateOfHidden(int hidden)
{
    if (hidden == 1)
        return Qt::Unchecked;
    if (hidden == 2)
        return Qt::PartiallyChecked;
    return Qt::Checked;
}

// The bulk buttons' pictures; the style's own check box where the image is not built in.
QIcon bulkIcon(QWidget* w, const QString& path, QStyle::StateFlag state)
{
    // QFile::exists also understands the ":/" resource paths passed in here.
    if (QFile::exists(path))
        return QIcon(path);
    QPixmap picture(16, 16);
    // A new pixmap has undefined content; without this fill the area around the drawn box could
    // show garbage.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QStyleOptionButton option;
    // initFrom copies the widget's own rectangle and state into the option, so both must be set
    // after it, or the picture would show the button's state instead of the requested one.
    option.initFrom(w);
    option.rect = QRect(0, 0, 16, 16);
    option.state = QStyle::State_Enabled | state;
    w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, w);
    return QIcon(picture);
}

// Inverse of stateOfHidden for 0, 1 and 2: 2 becomes PartiallyChecked and comes back as 2, so an
// untouched row shows no difference on saving.
int hiddenOfState(Qt::CheckState state)
{
    if (state == Qt::Unchecked)
        return 1;
    if (state == Qt::PartiallyChecked)
        return 2;
    return 0;
}
} // namespace

// buildForm has to come first, since the toolbar and the tree are null until then, and refresh
// last, since it uses title and fills the tree.
MonitoringEditor::MonitoringEditor(int hostID, ZURVDatabase* database, EventLanguageDictionary* dict, QWidget* parent)
    : QDialog(parent), hostId(hostID), db(database), dictionary(dict)
{
    setProperty("hostid", hostId);
    buildForm();

    title = tr("Параметры мониторинга системного объекта");
    setWindowTitle(QStringLiteral("%1 - %2").arg(applicationTitle, title));

    // Picks the bulk buttons by name; the digit the pattern demands is the one setAllStates reads
    // back.
    const QRegularExpression bulkName(QStringLiteral("^btIndHidden\\d"));
    for (QToolButton* b : wIndToolbar->findChildren<QToolButton*>())
        if (bulkName.match(b->objectName()).hasMatch())
            connect(b, &QToolButton::clicked, this, &MonitoringEditor::setAllStates);

    treeInd->setColumnWidth(0, 250);
    treeInd->setColumnWidth(1, 200);
    treeInd->setColumnWidth(2, 100);
    // Item flags apply to a whole row, and loadIndicators makes rows editable. These delegates
    // refuse an editor in columns 0 and 2, which leaves only the description open to typing.
    treeInd->setItemDelegateForColumn(0, new ReadonlyItemDelegate(this));
    treeInd->setItemDelegateForColumn(2, new ReadonlyItemDelegate(this));
    // ind_desc holds 128 characters: a longer description would fail its update unseen.
    treeInd->setItemDelegateForColumn(1, new LimitedTextItemDelegate(128, QString(), this));

    // The host id is the key here and in hideEvent; both must use the same one for the geometry to
    // be found again.
    restoreWindowGeometry(this, QString::number(hostId));
    refresh();
}

MonitoringEditor::~MonitoringEditor() = default;

void MonitoringEditor::buildForm()
{
    setObjectName(QStringLiteral("MonitoringEditor"));
    resize(837, 447);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    // Created without a parent; addTab below hands it to the tab widget, which then owns it.
    auto* tabIndicators = new QWidget;
    tabIndicators->setObjectName(QStringLiteral("tabIndicators"));
    auto* verticalLayout_2 = new QVBoxLayout(tabIndicators);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));

    wIndToolbar = new QWidget(tabIndicators);
    wIndToolbar->setObjectName(QStringLiteral("wIndToolbar"));
    wIndToolbar->setMinimumHeight(30);
    auto* horizontalLayout = new QHBoxLayout(wIndToolbar);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(2);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // The digit in each name is the ind_hidden value the button applies, and the array order is
    // the order on screen: shown, only when not normal, hidden.
    const struct {
        const char* name;
        const char* icon;
        QStyle::StateFlag state;
    } bulk[] = {{"btIndHidden0", ":/images/checkboxes/style3/checkbox_checked_16.png", QStyle::State_On},
                {"btIndHidden2", ":/images/checkboxes/style3/checkbox_indeterminate_16.png", QStyle::State_NoChange},
                {"btIndHidden1", ":/images/checkboxes/style3/checkbox_unchecked_16.png", QStyle::State_Off}};
    for (const auto& b : bulk) {
        auto* button = new QToolButton(wIndToolbar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setMinimumSize(28, 28);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        button->setIcon(bulkIcon(button, QString::fromLatin1(b.icon), b.state));
        horizontalLayout->addWidget(button);
    }
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addWidget(wIndToolbar);

    treeInd = new QTreeWidget(tabIndicators);
    treeInd->setObjectName(QStringLiteral("treeInd"));
    treeInd->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeInd->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeInd->setRootIsDecorated(false);
    treeInd->setAnimated(true);
    treeInd->header()->setMinimumSectionSize(150);
    treeInd->header()->setDefaultSectionSize(250);
    treeInd->setHeaderLabels({tr("Тип"), tr("Название"), tr("Текущее значение")});
    verticalLayout_2->addWidget(treeInd);
    tabs->addTab(tabIndicators, tr("Индикаторы"));
    tabs->setCurrentIndex(0);
    verticalLayout->addWidget(tabs, 1);

    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setStyleSheet(QStringLiteral("QPushButton {\n  min-height: 26px;\n}\n#btSave {\n  min-width: 160px;\n}\n"));
    auto* horizontalLayout_2 = new QHBoxLayout(widget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(4);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btSave = new QPushButton(tr("Сохранить изменения"), widget);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setMinimumSize(160, 28);
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then trigger one of
    // them.
    btSave->setAutoDefault(false);
    btClose = new QPushButton(tr("Закрыть"), widget);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setMinimumHeight(28);
    btClose->setAutoDefault(false);
    horizontalLayout_2->addWidget(btSave);
    horizontalLayout_2->addWidget(btClose);
    verticalLayout->addWidget(widget);

    // Must stay at the end: it finds children by object name, so btSave and btClose have to exist
    // and be named before on_btSave_clicked and on_btClose_clicked can be connected.
    QMetaObject::connectSlotsByName(this);
}

// Null for any number but 0, 1 and 2, the only ones buildForm creates a button for.
QToolButton* MonitoringEditor::bulkButton(int hidden) const
{
    return wIndToolbar->findChild<QToolButton*>(QStringLiteral("btIndHidden%1").arg(hidden));
}

void MonitoringEditor::refresh()
{
    QString error;
    const QString desc = db->dbGetElementDesc(hostId, error);
    // The three texts are filled in by one arg call, so a "%1" inside a description stays plain
    // text. simplified() turns line breaks into spaces for the title bar.
    setWindowTitle(QStringLiteral("%1 - %2: %3").arg(applicationTitle, title, desc.simplified()));
    loadIndicators();
}

void MonitoringEditor::loadIndicators()
{
    treeInd->clear();
    // A failed query yields no rows and leaves the tree empty. Values are read by position, so the
    // column order of the database function matters.
    const auto rows = takeQueryRows(db->dbQuery(
        QStringLiteral("select * from sys_get_element_snmp_indicators(%1, 1) order by indicator_name").arg(hostId)));
    // indicator_id, indicator_name, indicator_value, indicator_status, indicator_hidden, indicator_desc, ...
    for (const QVariantList& r : rows) {
        // Without an id the updates in intAccept could not address the row.
        if (r.value(0).isNull())
            continue;
        const QString value = r.value(2).isNull() ? QString() : r.value(2).toString();
        auto* item = new QTreeWidgetItem(
            treeInd, {r.value(1).toString(), r.value(5).toString(), dictionary ? dictionary->translate(value) : value});
        // The user-tristate flag lets clicks reach the partial state too; without it they would
        // only switch between two states.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled |
                       Qt::ItemIsUserTristate);
        const int hidden = r.value(4).toInt();
        item->setData(0, kIdRole, r.value(0).toInt());
        item->setData(0, kHiddenRole, hidden);
        item->setData(0, kDescRole, r.value(5).toString());
        item->setCheckState(0, stateOfHidden(hidden));
    }
    treeInd->expandAll();
    // Replaces the constructor's widths for the first two columns once there is content to
    // measure.
    treeInd->resizeColumnToContents(0);
    treeInd->resizeColumnToContents(1);
}

// Takes the value from the last character of the clicked button's name: btIndHidden2 gives 2, so
// rows become PartiallyChecked. It relies on sender(), so it has to be invoked through a signal; a
// direct call would normally find no sender, read 0 and check all visible rows.
void MonitoringEditor::setAllStates()
{
    const QString name = sender() ? sender()->objectName() : QString();
    const Qt::CheckState state = stateOfHidden(name.right(1).toInt());
    for (int i = 0; i < treeInd->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = treeInd->topLevelItem(i);
        // isHidden() concerns the tree row, not ind_hidden. intAccept skips the same rows, so a
        // row out of sight is neither changed nor saved.
        if (!item->isHidden())
            item->setCheckState(0, state);
    }
}

// A row can need no, one or two updates, as state and description are compared separately. For a
// row loaded with 1 and now Checked, hidden is 0, so the statement sets ind_hidden=? and
// ind_status=null; a change to 1 leaves ind_status alone.
void MonitoringEditor::intAccept()
{
    int statements = 0;
    for (int i = 0; i < treeInd->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = treeInd->topLevelItem(i);
        if (item->isHidden())
            continue;
        const int id = item->data(0, kIdRole).toInt();
        const int hidden = hiddenOfState(item->checkState(0));
        if (hidden != item->data(0, kHiddenRole).toInt()) {
            // Shown again or shown while abnormal: the collector evaluates it anew.
            const QString sql = QStringLiteral("update tb_snmp_indicators_value set ind_hidden=?%1 where ind_id=? and se_id=?")
                                    .arg(hidden == 1 ? QString() : QStringLiteral(", ind_status=null"));
            // Values are bound in the order of the question marks. dbExec hands back a query
            // object that releaseQuery has to free.
            releaseQuery(db->dbExec(sql, QVariantList{hidden, id, hostId}));
            ++statements;
        }
        if (item->text(1) != item->data(0, kDescRole).toString()) {
            releaseQuery(db->dbExec(QStringLiteral("update tb_snmp_indicators_value set ind_desc=? where ind_id=? and se_id=?"),
                                    QVariantList{item->text(1), id, hostId}));
            ++statements;
        }
    }
    // Sent only if at least one update was issued, and before accept() closes the dialog.
    if (statements > 0)
        emit configChanged(hostId, 2);
    accept();
}

void MonitoringEditor::on_btSave_clicked()
{
    intAccept();
}

void MonitoringEditor::on_btClose_clicked()
{
    reject();
}

void MonitoringEditor::showEvent(QShowEvent* event)
{
    // lastPos is null until the dialog has been hidden once, so the first showing keeps the
    // restored geometry and later ones return to where the window was.
    if (!lastPos.isNull())
        move(lastPos);
    QDialog::showEvent(event);
}

// Saving, closing and rejecting all hide the dialog, so storing the geometry here covers each of
// them.
void MonitoringEditor::hideEvent(QHideEvent* event)
{
    lastPos = pos();
    saveWindowGeometry(this, QString::number(hostId));
    QDialog::hideEvent(event);
}

void MonitoringEditor::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}
