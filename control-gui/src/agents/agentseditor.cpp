#include "agentseditor.h"
#include "tablerowheight.h"

#include "agentstableaddressitem.h"
#include "appstate.h"
#include "controlsettings.h"
#include "resourcemodel.h"
#include "resourceseditor.h"
#include "setuphelpers.h"
#include "simplesortedtablewidgetitem.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QSqlQuery>
#include <QStyle>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// agent_name and agent_dialstring hold 128 characters; the editor stores without a word on failure.
constexpr int AgentFieldWidth = 128;
constexpr int RoleGroupId = Qt::UserRole + 1;
constexpr int RoleStoredName = Qt::UserRole + 2;
constexpr int RoleAgentId = Qt::UserRole + 3;
constexpr int RoleAgentName = Qt::UserRole + 4;
constexpr int RoleDialString = Qt::UserRole + 5;
constexpr int RoleResourceId = Qt::UserRole + 6;

QIcon imageIcon(const QString& path, QStyle::StandardPixmap fallback)
{
    return QFile::exists(path) ? QIcon(path) : QApplication::style()->standardIcon(fallback);
}

QToolButton* tool(QWidget* parent, const char* name, const QString& text, const QString& tip, const QString& icon,
                  QStyle::StandardPixmap fallback, bool iconOnly = false)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setIcon(imageIcon(icon, fallback));
    b->setAutoRaise(true);
    b->setMinimumHeight(28);
    if (iconOnly) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setFixedSize(28, 28);
        b->setAutoRepeat(true);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return b;
}

QWidget* toolRow(QWidget* parent, const char* name, const QList<QWidget*>& left, const QList<QWidget*>& right = {})
{
    auto* row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    row->setMinimumHeight(30);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < left.size(); ++i) {
        layout->addWidget(left.at(i));
        if (i == 0 && left.size() == 2)
            layout->addSpacing(10);
    }
    layout->addStretch(1);
    for (QWidget* w : right)
        layout->addWidget(w);
    return row;
}

void rowTable(QTableWidget* t, int rowHeight)
{
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->horizontalHeader()->setHighlightSections(false);
    t->verticalHeader()->hide();
    setTableRowHeight(t, rowHeight);
}
} // namespace

AgentsEditor::AgentsEditor(int editorMode, ZURVDatabase* database, int preselected, QWidget* parent)
    : QDialog(parent), mode(editorMode), preselectedAgentId(preselected), db(database)
{
    setProperty("hostid", -mode);
    buildForm();
    setWindowTitle(applicationTitle + tr(" - абоненты сети"));
    setMinimumSize(1074, 695);
    setMaximumSize(4296, 2780);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    restoreWindowGeometry(this, QString());
    restoreSplitterSizes(this);
    {
        QSettings geo(geoConfigFile, QSettings::IniFormat);
        openIniSettings(geo);
        for (QTableWidget* t : findChildren<QTableWidget*>()) {
            const QString key = QStringLiteral("Controls/%1").arg(t->objectName());
            if (geo.contains(key))
                t->horizontalHeader()->restoreState(geo.value(key).toByteArray());
            t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    resourceTypeNames();

    connect(tableGroups, &QTableWidget::currentItemChanged, this, &AgentsEditor::tableGroups_currentItemChanged);
    connect(tableGroups, &QTableWidget::itemChanged, this, &AgentsEditor::tableGroups_itemChanged);
    connect(btGroupAdd, &QToolButton::clicked, this, &AgentsEditor::tableGroups_add);
    connect(btGroupDel, &QToolButton::clicked, this, &AgentsEditor::tableGroups_del);
    connect(tableAgents, &QTableWidget::currentItemChanged, this, &AgentsEditor::tableAgents_currentItemChanged);
    connect(tableAgents, &QTableWidget::doubleClicked, this, &AgentsEditor::tableAgents_doubleClicked);
    connect(btAgentAdd, &QToolButton::clicked, this, &AgentsEditor::tableAgents_add);
    connect(btAgentDel, &QToolButton::clicked, this, &AgentsEditor::tableAgents_del);
    connect(tableAgentResources, &QTableWidget::currentItemChanged, this,
            &AgentsEditor::tableAgentResources_currentItemChanged);
    connect(btAgentResourceAdd, &QToolButton::clicked, this, &AgentsEditor::tableAgentResources_add);
    connect(btAgentResourceDel, &QToolButton::clicked, this, &AgentsEditor::tableAgentResources_del);
    connect(tableAgentsSelected, &QTableWidget::currentItemChanged, this,
            &AgentsEditor::tableAgentsSelected_currentItemChanged);
    connect(btSelectAgentAdd, &QToolButton::clicked, this, &AgentsEditor::selectAgentAdd_clicked);
    connect(btSelectAgentDel, &QToolButton::clicked, this, &AgentsEditor::selectAgentDel_clicked);

    // Every keystroke is stored at once.
    connect(edAgentName, &QTextEdit::textChanged, this, [this] {
        const int row = currentAgentRow();
        if (row < 0)
            return;
        const QString name = edAgentName->toPlainText();
        if (name.size() > AgentFieldWidth) {
            // A longer name would not be stored while the table showed it: the characters just
            // typed or pasted past the width go, and the shortened name is stored by the next call.
            QTextCursor cut = edAgentName->textCursor();
            const int before = qMin(name.size() - AgentFieldWidth, cut.position());
            if (before > 0) {
                cut.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, before);
            } else {
                cut.setPosition(AgentFieldWidth);
                cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            }
            cut.removeSelectedText();
            return;
        }
        tableAgents->setSortingEnabled(false);
        tableAgents->item(row, 0)->setText(name);
        tableAgents->item(row, 0)->setData(RoleAgentName, name);
        tableAgents->resizeRowsToContents();
        saveAgent(tableAgents->item(row, 0)->data(RoleAgentId).toInt());
        tableAgents->setSortingEnabled(true);
    });
    connect(edAgentCalled, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int row = currentAgentRow();
        if (row < 0)
            return;
        tableAgents->setSortingEnabled(false);
        tableAgents->item(row, 1)->setText(text);
        tableAgents->item(row, 1)->setData(RoleDialString, text);
        saveAgent(tableAgents->item(row, 1)->data(RoleAgentId).toInt());
        tableAgents->setSortingEnabled(true);
    });
    for (QToolButton* b : {btAgentResourceUp, btAgentResourceDn, btSelectAgentUp, btSelectAgentDn}) {
        connect(b, &QToolButton::clicked, this, [this, b] {
            const bool up = b->objectName().contains(QLatin1String("up"), Qt::CaseInsensitive);
            const bool resources = b == btAgentResourceUp || b == btAgentResourceDn;
            moveRow(resources ? tableAgentResources : tableAgentsSelected, up);
            if (resources)
                saveResourcePriorities();
        });
    }

    pSelect->setVisible(mode != 0);
    btSelect->setVisible(mode != 0);
    btClose->setText(mode != 0 ? tr("Отмена") : tr("Закрыть"));

    int group = -1;
    if (preselectedAgentId >= 1) {
        if (QSqlQuery* q = db->dbQuery(
                QStringLiteral("select agroup_id from tb_agents where agent_id=%1").arg(preselectedAgentId))) {
            if (q->next())
                group = q->value(0).toInt();
            q->finish();
            delete q;
        }
    }
    loadGroups(group);
    tableAgentsSelected_currentItemChanged(nullptr, nullptr); // an empty list: nothing to delete or move
    QMetaObject::connectSlotsByName(this);
}

AgentsEditor::~AgentsEditor() = default;

void AgentsEditor::buildForm()
{
    setObjectName(QStringLiteral("AgentsEditor"));
    resize(1074, 695);
    auto* layout = new QVBoxLayout(this);
    splitterGroups = new QSplitter(Qt::Horizontal, this);
    splitterGroups->setObjectName(QStringLiteral("splitterGroups"));
    splitterGroups->setChildrenCollapsible(false);
    layout->addWidget(splitterGroups, 1);

    gbGroups = new QGroupBox(tr("Группы"), splitterGroups);
    gbGroups->setObjectName(QStringLiteral("gbGroups"));
    gbGroups->setFlat(true);
    gbGroups->setMaximumWidth(300);
    auto* groupsLayout = new QVBoxLayout(gbGroups);
    btGroupAdd = tool(gbGroups, "btGroupAdd", tr("Добавить"), tr("Создать новую группу"), ":/images/adddevice.png",
                      QStyle::SP_FileDialogNewFolder);
    btGroupDel = tool(gbGroups, "btGroupDel", tr("Удалить"), tr("Удалить группу"), ":/images/delete_red.png",
                      QStyle::SP_TrashIcon);
    groupsLayout->addWidget(toolRow(gbGroups, "widgetButtons1_4", {btGroupAdd, btGroupDel}));
    tableGroups = new QTableWidget(0, 1, gbGroups);
    tableGroups->setObjectName(QStringLiteral("tableGroups"));
    rowTable(tableGroups, 24);
    tableGroups->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                 | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    tableGroups->setHorizontalHeaderLabels({tr("Название")});
    tableGroups->setIconSize(QSize(16, 16));
    tableGroups->setTextElideMode(Qt::ElideMiddle);
    tableGroups->horizontalHeader()->setMinimumSectionSize(90);
    tableGroups->horizontalHeader()->setDefaultSectionSize(200);
    tableGroups->horizontalHeader()->setStretchLastSection(true);
    groupsLayout->addWidget(tableGroups);

    gbAgents = new QGroupBox(tr("Абоненты группы"), splitterGroups);
    gbAgents->setObjectName(QStringLiteral("gbAgents"));
    gbAgents->setFlat(true);
    auto* agentsLayout = new QVBoxLayout(gbAgents);
    btAgentAdd = tool(gbAgents, "btAgentAdd", tr("Добавить"), tr("Создать нового абонента"), ":/images/add.png",
                      QStyle::SP_FileIcon);
    btAgentAdd->setMinimumSize(90, 28);
    btAgentDel = tool(gbAgents, "btAgentDel", tr("Удалить"), tr("Удалить абонента"), ":/images/delete_red.png",
                      QStyle::SP_TrashIcon);
    btAgentDel->setMinimumSize(80, 28);
    agentsLayout->addWidget(toolRow(gbAgents, "pConfSourcesToolbar", {btAgentAdd, btAgentDel}));
    splitterAgent = new QSplitter(Qt::Horizontal, gbAgents);
    splitterAgent->setObjectName(QStringLiteral("splitterAgent"));
    splitterAgent->setHandleWidth(4);
    splitterAgent->setChildrenCollapsible(false);
    agentsLayout->addWidget(splitterAgent, 1);
    tableAgents = new QTableWidget(0, 2, splitterAgent);
    tableAgents->setObjectName(QStringLiteral("tableAgents"));
    rowTable(tableAgents, 20);
    tableAgents->setMinimumWidth(200);
    tableAgents->setHorizontalHeaderLabels({tr("Имя"), tr("Адрес")});
    tableAgents->setIconSize(QSize(16, 16));
    tableAgents->setTextElideMode(Qt::ElideLeft);
    tableAgents->horizontalHeader()->setMinimumSectionSize(100);
    tableAgents->horizontalHeader()->setDefaultSectionSize(200);
    tableAgents->horizontalHeader()->setSortIndicatorShown(true);
    tableAgents->horizontalHeader()->setStretchLastSection(true);

    gbAgentEdit = new QGroupBox(tr("Параметры абонента"), splitterAgent);
    gbAgentEdit->setObjectName(QStringLiteral("gbAgentEdit"));
    gbAgentEdit->setFlat(true);
    gbAgentEdit->setMinimumWidth(400);
    gbAgentEdit->setMaximumWidth(1000);
    auto* editLayout = new QVBoxLayout(gbAgentEdit);
    // The three panels of the agent: name, address, resources (which take the spare height).
    auto panel = [this, editLayout](const char* name, int stretch) {
        auto* w = new QWidget(gbAgentEdit);
        w->setObjectName(QLatin1String(name));
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        editLayout->addWidget(w, stretch);
        return w;
    };
    QWidget* pAgentEditMain = panel("pAgentEditMain", 0);
    QWidget* pAgentEditTel = panel("pAgentEditTel", 0);
    QWidget* pResources = panel("pResources", 1);
    auto boldLabel = [](QWidget* parent, const QString& text, const char* name) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        parent->layout()->addWidget(l);
        return l;
    };
    boldLabel(pAgentEditMain, tr("Имя"), "label_141");
    edAgentName = new QTextEdit(pAgentEditMain);
    edAgentName->setObjectName(QStringLiteral("edAgentName"));
    edAgentName->setMaximumHeight(65);
    edAgentName->setTabChangesFocus(true);
    edAgentName->setAcceptRichText(false);
    pAgentEditMain->layout()->addWidget(edAgentName);
    boldLabel(pAgentEditTel, tr("Адрес для вызова или SIP имя"), "label_144");
    edAgentCalled = new QLineEdit(pAgentEditTel);
    edAgentCalled->setObjectName(QStringLiteral("edAgentCalled"));
    edAgentCalled->setMaxLength(AgentFieldWidth);
    pAgentEditTel->layout()->addWidget(edAgentCalled);
    boldLabel(pResources, tr("Ресурсы"), "label_145");
    btAgentResourceAdd = tool(pResources, "btAgentResourceAdd", tr("Изменить"), tr("Изменить список ресурсов"),
                              ":/images/table_gear.png", QStyle::SP_FileDialogDetailedView);
    btAgentResourceDel = tool(pResources, "btAgentResourceDel", tr("Удалить"), tr("Удалить ресурс из списка"),
                              ":/images/delete_red.png", QStyle::SP_TrashIcon);
    btAgentResourceUp = tool(pResources, "btAgentResourceUp", QString(), tr("Переместить выше по списку"),
                             ":/images/arrowshapes.up-arrow.png", QStyle::SP_ArrowUp, true);
    btAgentResourceDn = tool(pResources, "btAgentResourceDn", QString(), tr("Переместить ниже по списку"),
                             ":/images/arrowshapes.down-arrow.png", QStyle::SP_ArrowDown, true);
    pResources->layout()->addWidget(toolRow(pResources, "widgetButtons1_5", {btAgentResourceAdd, btAgentResourceDel},
                                            {btAgentResourceUp, btAgentResourceDn}));
    tableAgentResources = new QTableWidget(0, 5, pResources);
    tableAgentResources->setObjectName(QStringLiteral("tableAgentResources"));
    rowTable(tableAgentResources, 20);
    tableAgentResources->setMinimumHeight(150);
    tableAgentResources->setShowGrid(false);
    tableAgentResources->setWordWrap(false);
    tableAgentResources->setCornerButtonEnabled(false);
    tableAgentResources->horizontalHeader()->setMinimumSectionSize(100);
    tableAgentResources->setHorizontalHeaderLabels(
        {tr("Название"), tr("Объект"), tr("IP адрес"), tr("Тип ресурса"), tr("Аппаратное описание")});
    static_cast<QVBoxLayout*>(pResources->layout())->addWidget(tableAgentResources, 1);
    gbAgentEdit->hide();

    pSelect = new QGroupBox(tr("Список выбранных абонентов"), gbAgents);
    pSelect->setObjectName(QStringLiteral("pSelect"));
    pSelect->setFlat(true);
    pSelect->setMaximumHeight(200);
    auto* selectLayout = new QVBoxLayout(pSelect);
    btSelectAgentAdd = tool(pSelect, "btSelectAgentAdd", tr("Добавить абонента в список"), QString(),
                            ":/images/add.png", QStyle::SP_FileIcon);
    btSelectAgentDel = tool(pSelect, "btSelectAgentDel", tr("Удалить"), QString(), ":/images/delete_red.png",
                            QStyle::SP_TrashIcon);
    for (QToolButton* b : {btSelectAgentAdd, btSelectAgentDel})
        b->setMinimumSize(28, 28);
    btSelectAgentUp = tool(pSelect, "btSelectAgentUp", tr("Переместить выше"), tr("Переместить выше по списку"),
                           ":/images/arrowshapes.up-arrow.png", QStyle::SP_ArrowUp, true);
    btSelectAgentDn = tool(pSelect, "btSelectAgentDn", tr("Переместить ниже"), tr("Переместить ниже по списку"),
                           ":/images/arrowshapes.down-arrow.png", QStyle::SP_ArrowDown, true);
    auto* line3 = new QFrame(pSelect);
    line3->setObjectName(QStringLiteral("line_3"));
    line3->setFrameShape(QFrame::VLine);
    line3->setFrameShadow(QFrame::Sunken);
    selectLayout->addWidget(
        toolRow(pSelect, "widget_15", {btSelectAgentAdd, btSelectAgentDel, line3, btSelectAgentUp, btSelectAgentDn}));
    tableAgentsSelected = new QTableWidget(0, 1, pSelect);
    tableAgentsSelected->setObjectName(QStringLiteral("tableAgentsSelected"));
    rowTable(tableAgentsSelected, 20);
    tableAgentsSelected->setHorizontalHeaderLabels({tr("Абонент")});
    tableAgentsSelected->horizontalHeader()->hide();
    tableAgentsSelected->horizontalHeader()->setStretchLastSection(true);
    tableAgentsSelected->setShowGrid(false);
    tableAgentsSelected->setCornerButtonEnabled(false);
    selectLayout->addWidget(tableAgentsSelected);
    agentsLayout->addWidget(pSelect);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget"));
    bar->setStyleSheet(QStringLiteral("QPushButton {\n  min-height: 26px;\n}"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addStretch(1);
    btSelect = new QPushButton(tr("OK"), bar);
    btSelect->setObjectName(QStringLiteral("btSelect"));
    btClose = new QPushButton(tr("Закрыть"), bar);
    btClose->setObjectName(QStringLiteral("btClose"));
    for (QPushButton* b : {btSelect, btClose}) {
        b->setMinimumHeight(28);
        b->setAutoDefault(false);
        barLayout->addWidget(b);
    }
    layout->addWidget(bar);
}

void AgentsEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void AgentsEditor::hideEvent(QHideEvent* event)
{
    saveWindowGeometry(this, QString());
    saveSplitterSizes(this);
    {
        QSettings geo(geoConfigFile, QSettings::IniFormat);
        openIniSettings(geo);
        for (QTableWidget* t : findChildren<QTableWidget*>())
            geo.setValue(QStringLiteral("Controls/%1").arg(t->objectName()), t->horizontalHeader()->saveState());
        geo.sync();
    }
    QDialog::hideEvent(event);
}

void AgentsEditor::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

void AgentsEditor::on_btClose_clicked()
{
    reject();
}

void AgentsEditor::on_btSelect_clicked()
{
    accept();
}

bool AgentsEditor::exec(const QString& sql, const QVariantList& values, QString* error)
{
    QString text;
    const bool ok = db->dbExecuteInTransaction(sql, values, text);
    if (error)
        *error = text;
    return ok;
}

void AgentsEditor::showError(const QString& detail)
{
    // Shown without waiting: the operation goes on behind the box.
    showMessageBox(tr("Ошибка при сохранении изменений!"), detail, true, this);
}

int AgentsEditor::currentGroupId() const
{
    const QTableWidgetItem* item = tableGroups->currentItem();
    return item ? item->data(RoleGroupId).toInt() : -1;
}

int AgentsEditor::currentAgentRow() const
{
    return tableAgents->currentItem() ? tableAgents->currentRow() : -1;
}

int AgentsEditor::currentAgentId() const
{
    const int row = currentAgentRow();
    return row >= 0 ? tableAgents->item(row, 0)->data(RoleAgentId).toInt() : -1;
}

void AgentsEditor::loadGroups(int selectGroupId)
{
    loadAgents(-1, -1);
    tableGroups->blockSignals(true);
    if (selectGroupId < 0 && tableGroups->currentItem())
        selectGroupId = currentGroupId();
    tableGroups->clearContents();
    tableGroups->setRowCount(0);
    QTableWidgetItem* noted = nullptr;
    if (QSqlQuery* q = db->dbQuery(QStringLiteral("select * from tb_agents_groups"))) {
        while (q->next()) {
            if (q->value(QStringLiteral("agroup_id")).isNull())
                continue;
            const int row = tableGroups->rowCount();
            tableGroups->insertRow(row);
            const QString name = q->value(QStringLiteral("agroup_name")).toString();
            auto* item = new QTableWidgetItem(name);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
            item->setData(RoleGroupId, q->value(QStringLiteral("agroup_id")).toInt());
            item->setData(RoleStoredName, name);
            tableGroups->setItem(row, 0, item);
            if (item->data(RoleGroupId).toInt() == selectGroupId)
                noted = item;
        }
        q->finish();
        delete q;
    }
    tableGroups->blockSignals(false);
    if (!noted && tableGroups->rowCount() > 0)
        noted = tableGroups->item(0, 0);
    if (noted)
        tableGroups->setCurrentItem(noted);
    if (tableGroups->currentItem())
        tableGroups->scrollToItem(tableGroups->currentItem());
    else
        btGroupDel->setEnabled(false);
    if (!tableGroups->currentItem())
        btAgentAdd->setEnabled(false);
}

void AgentsEditor::tableGroups_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem*)
{
    loadAgents(-1, -1);
    btGroupDel->setEnabled(current != nullptr);
    btAgentAdd->setEnabled(current != nullptr);
    if (current)
        loadAgents(current->data(RoleGroupId).toInt(), -1);
}

void AgentsEditor::loadAgents(int groupId, int selectAgentId)
{
    gbAgentEdit->hide();
    btAgentDel->setEnabled(false);
    tableAgents->blockSignals(true);
    tableAgents->setSortingEnabled(false);
    QTableWidgetItem* noted = nullptr;
    if (groupId < 1) {
        tableAgents->clearContents();
        tableAgents->setRowCount(0);
    } else {
        int select = -1;
        if (preselectedAgentId >= 1) {
            select = preselectedAgentId;
            preselectedAgentId = -1;
        } else if (selectAgentId >= 0) {
            select = selectAgentId;
        } else if (currentAgentRow() >= 0) {
            select = currentAgentId();
        }
        tableAgents->clearContents();
        tableAgents->setRowCount(0);
        if (QSqlQuery* q = db->dbQuery(QStringLiteral("select * from tb_agents where agroup_id=%1").arg(groupId))) {
            const QBrush grey(QColor(Qt::gray).lighter(150));
            while (q->next()) {
                if (q->value(QStringLiteral("agent_id")).isNull())
                    continue;
                const int id = q->value(QStringLiteral("agent_id")).toInt();
                const QString name = q->value(QStringLiteral("agent_name")).toString();
                const QString dial = q->value(QStringLiteral("agent_dialstring")).toString();
                const int row = tableAgents->rowCount();
                tableAgents->insertRow(row);
                auto* nameItem = new SimpleSortedTableWidgetItem(name);
                nameItem->setData(RoleAgentId, id);
                nameItem->setData(RoleAgentName, name);
                auto* dialItem = new AgentsTableAddressItem(dial);
                dialItem->setData(RoleAgentId, id);
                dialItem->setData(RoleDialString, dial);
                for (QTableWidgetItem* i : {static_cast<QTableWidgetItem*>(nameItem), static_cast<QTableWidgetItem*>(dialItem)}) {
                    i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                    i->setBackground(grey);
                }
                tableAgents->setItem(row, 0, nameItem);
                tableAgents->setItem(row, 1, dialItem);
                if (id == select)
                    noted = nameItem;
            }
            q->finish();
            delete q;
        }
    }
    tableAgents->resizeRowsToContents();
    tableAgents->blockSignals(false);
    tableAgents->setSortingEnabled(true);
    if (noted)
        tableAgents->setCurrentItem(noted);
    if (tableAgents->currentItem())
        tableAgents->scrollToItem(tableAgents->currentItem());
}

void AgentsEditor::tableAgents_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous)
{
    if (current && previous && current->row() == previous->row())
        return;
    if (!current) {
        btAgentDel->setEnabled(false);
        gbAgentEdit->hide();
        return;
    }
    btAgentDel->setEnabled(true);
    gbAgentEdit->show();
    const QList<QWidget*> children = gbAgentEdit->findChildren<QWidget*>();
    for (QWidget* w : children)
        w->blockSignals(true);
    const int row = current->row();
    edAgentName->setPlainText(tableAgents->item(row, 0)->text());
    edAgentCalled->setText(tableAgents->item(row, 1)->data(RoleDialString).toString());
    loadAgentResources(tableAgents->item(row, 0)->data(RoleAgentId).toInt(), -1);
    for (QWidget* w : children)
        w->blockSignals(false);
    // The resource buttons follow the list loaded while its signals were blocked.
    tableAgentResources_currentItemChanged(tableAgentResources->currentItem(), nullptr);
}

void AgentsEditor::loadAgentResources(int agentId, int selectResourceId)
{
    tableAgentResources->blockSignals(true);
    if (selectResourceId < 0 && tableAgentResources->currentItem())
        selectResourceId = tableAgentResources->item(tableAgentResources->currentRow(), 0)->data(RoleResourceId).toInt();
    tableAgentResources->clearContents();
    tableAgentResources->setRowCount(0);
    int noted = -1;
    if (agentId >= 1) {
        const QMap<int, QString> typeNames = resourceTypeNameTable();
        if (QSqlQuery* q = db->dbQuery(
                QStringLiteral("select res.res_id, res.res_name, se.se_desc, res.res_hostip, res.res_type, res.res_desc "
                               "from tb_agents_resources ar join tb_resources res on (ar.resource_id = res.res_id) "
                               "left join tb_sys_elements se on (res.res_hostid = se.host_id) where ar.agent_id = %1 "
                               "order by ar.resource_prio")
                    .arg(agentId))) {
            while (q->next()) {
                if (q->value(0).isNull())
                    continue;
                const int row = tableAgentResources->rowCount();
                tableAgentResources->insertRow(row);
                const int type = q->value(4).toInt();
                const QStringList texts{q->value(1).toString(), q->value(2).toString().simplified(),
                                        q->value(3).toString(), typeNames.value(type, QString::number(type)),
                                        q->value(5).toString()};
                for (int c = 0; c < 5; ++c) {
                    auto* item = new QTableWidgetItem(texts.at(c));
                    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                    tableAgentResources->setItem(row, c, item);
                }
                tableAgentResources->item(row, 0)->setData(RoleResourceId, q->value(0).toInt());
                if (q->value(0).toInt() == selectResourceId)
                    noted = row;
            }
            q->finish();
            delete q;
        }
    }
    tableAgentResources->resizeRowsToContents();
    tableAgentResources->blockSignals(false);
    if (noted >= 0)
        tableAgentResources->setCurrentCell(noted, 0);
    if (tableAgentResources->currentItem())
        tableAgentResources->scrollToItem(tableAgentResources->currentItem());
    emit tableAgentResources->currentItemChanged(tableAgentResources->currentItem(), nullptr);
}

namespace {
// Delete needs a current row; up is off on the first row and down on the last.
void followCurrentRow(const QTableWidget* table, const QTableWidgetItem* current, QToolButton* del, QToolButton* up,
                      QToolButton* down)
{
    const int row = current ? current->row() : -1;
    del->setEnabled(row >= 0);
    up->setEnabled(row > 0);
    down->setEnabled(row >= 0 && row < table->rowCount() - 1);
}
} // namespace

void AgentsEditor::tableAgentResources_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem*)
{
    followCurrentRow(tableAgentResources, current, btAgentResourceDel, btAgentResourceUp, btAgentResourceDn);
}

void AgentsEditor::tableAgentsSelected_currentItemChanged(QTableWidgetItem* current, QTableWidgetItem*)
{
    followCurrentRow(tableAgentsSelected, current, btSelectAgentDel, btSelectAgentUp, btSelectAgentDn);
}

void AgentsEditor::saveAgent(int agentId)
{
    const int group = currentGroupId();
    if (group < 0)
        return;
    for (int row = 0; row < tableAgents->rowCount(); ++row) {
        if (tableAgents->item(row, 0)->data(RoleAgentId).toInt() != agentId)
            continue;
        exec(QStringLiteral("update tb_agents set agent_name = ?, agent_dialstring = ? where agroup_id = ? and agent_id = ?"),
             {tableAgents->item(row, 0)->data(RoleAgentName).toString(),
              tableAgents->item(row, 1)->data(RoleDialString).toString(), group, agentId});
        return;
    }
}

void AgentsEditor::tableGroups_itemChanged(QTableWidgetItem* item)
{
    const QString stored = item->data(RoleStoredName).toString();
    if (item->text() == stored)
        return;
    auto putBack = [this, item, stored] {
        const QSignalBlocker blocker(tableGroups);
        item->setText(stored);
    };
    if (item->text().simplified().isEmpty()) {
        putBack();
        return;
    }
    QString error;
    if (exec(QStringLiteral("update tb_agents_groups set agroup_name = ? where agroup_id = ?"),
             {item->text(), item->data(RoleGroupId).toInt()}, &error)) {
        const QSignalBlocker blocker(tableGroups);
        item->setData(RoleStoredName, item->text());
    } else {
        showError(error);
        putBack();
    }
}

int AgentsEditor::addRecord(const QString& sql, const QVariantList& values, const char* idColumn)
{
    // The procedures answer a new id, or -1 with the failure named in result.
    int id = -1;
    QString result;
    if (db->dbBeginTransaction()) {
        if (QSqlQuery* q = db->dbExec(sql, values)) {
            if (q->next()) {
                id = q->value(QLatin1String(idColumn)).toInt();
                result = q->value(QStringLiteral("result")).toString();
            }
            q->finish();
            delete q;
            db->dbCommit();
        } else {
            result = db->lastError.text();
            if (db->db.isOpen())
                db->dbRollback();
        }
    }
    if (id < 1)
        showError(result);
    return id;
}

void AgentsEditor::tableGroups_add()
{
    const int id = addRecord(QStringLiteral("select * from agent_group_add(?, ?)"),
                             {QVariant(QVariant::Int), tr("Новая группа")}, "out_group_id");
    if (id >= 1)
        loadGroups(id);
}

void AgentsEditor::tableGroups_del()
{
    QTableWidgetItem* item = tableGroups->currentItem();
    if (!item)
        return;
    if (tableAgents->rowCount() > 0
        && QMessageBox::warning(this, windowTitle(),
                                tr("Вы действительно хотите полностью удалить группу <b>%1</b>?")
                                    .arg(item->text().toHtmlEscaped()),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton)
               != QMessageBox::Yes)
        return;
    QString error;
    if (!exec(QStringLiteral("delete from tb_agents_groups where agroup_id = ?"), {item->data(RoleGroupId).toInt()},
              &error)) {
        showError(error);
        return;
    }
    loadAgents(-1, -1);
    const int row = item->row();
    const QTableWidgetItem* next = tableGroups->item(row + 1, 0) ? tableGroups->item(row + 1, 0)
                                                                 : tableGroups->item(row - 1, 0);
    loadGroups(next ? next->data(RoleGroupId).toInt() : -2);
}

void AgentsEditor::tableAgents_doubleClicked(QModelIndex)
{
    if (mode != 0)
        btSelectAgentAdd->click();
}

void AgentsEditor::tableAgents_add()
{
    const int group = currentGroupId();
    if (group < 0)
        return;
    const int id = addRecord(QStringLiteral("select * from agent_add(?, ?, ?)"),
                             {group, QVariant(QVariant::Int), tr("Новый абонент")}, "out_agent_id");
    if (id >= 1)
        loadAgents(group, id);
}

void AgentsEditor::tableAgents_del()
{
    const int group = currentGroupId();
    const int row = currentAgentRow();
    if (group < 0 || row < 0)
        return;
    if (QMessageBox::warning(this, windowTitle(),
                             tr("Удалить абонента <b>%1</b>?").arg(tableAgents->item(row, 0)->text().toHtmlEscaped()),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton)
        != QMessageBox::Yes)
        return;
    QString error;
    if (!exec(QStringLiteral("delete from tb_agents where agent_id = ? and agroup_id = ?"), {currentAgentId(), group},
              &error)) {
        showError(error);
        return;
    }
    if (tableAgents->rowCount() > 1) {
        const int next = row + 1 < tableAgents->rowCount() ? row : row - 1;
        tableAgents->removeRow(row);
        tableAgents->setCurrentCell(next, 0);
        tableAgents->scrollToItem(tableAgents->currentItem());
    } else {
        loadAgents(group, -1);
    }
}

bool AgentsEditor::setPrio(int agentId, int resourceId, int prio)
{
    return exec(QStringLiteral("update or insert into tb_agents_resources(agent_id, resource_id, resource_prio)  "
                               "values(?, ?, ?) matching(agent_id, resource_id)"),
                {agentId, resourceId, prio});
}

void AgentsEditor::tableAgentResources_add()
{
    const int agent = currentAgentId();
    if (agent < 1)
        return;
    ResourcesEditor selector(2, db, {}, -1, this);
    QStringList names;
    for (int r = 0; r < tableAgentResources->rowCount(); ++r)
        names << tableAgentResources->item(r, 0)->text();
    selector.setSelection(names);
    if (selector.exec() == QDialog::Accepted) {
        const QList<int> ids = selector.selectedResourceIds(INT_MAX);
        for (int i = 0; i < ids.size(); ++i)
            setPrio(agent, ids.at(i), i + 1);
        loadAgentResources(agent, -1);
    }
}

void AgentsEditor::tableAgentResources_del()
{
    const int agent = currentAgentId();
    QTableWidgetItem* current = tableAgentResources->currentItem();
    if (currentGroupId() < 0 || agent < 1 || !current)
        return;
    const int row = current->row();
    QString error;
    if (!exec(QStringLiteral("delete from tb_agents_resources where agent_id = ? and resource_id = ?"),
              {agent, tableAgentResources->item(row, 0)->data(RoleResourceId).toInt()}, &error)) {
        showError(error);
        return;
    }
    if (tableAgentResources->rowCount() > 1) {
        const int next = row + 1 < tableAgentResources->rowCount() ? row : row - 1;
        tableAgentResources->removeRow(row);
        tableAgentResources->setCurrentCell(next, 0);
        tableAgentResources->scrollToItem(tableAgentResources->currentItem());
        tableAgentResources_currentItemChanged(tableAgentResources->currentItem(), nullptr);
    } else {
        loadAgentResources(agent, -1);
    }
}

void AgentsEditor::saveResourcePriorities()
{
    const int agent = currentAgentId();
    if (currentGroupId() < 0 || agent < 1)
        return;
    bool failed = false;
    for (int r = 0; r < tableAgentResources->rowCount(); ++r)
        failed |= !setPrio(agent, tableAgentResources->item(r, 0)->data(RoleResourceId).toInt(), r + 1);
    if (failed)
        loadAgentResources(agent, -1);
}

void AgentsEditor::moveRow(QTableWidget* table, bool up)
{
    const int row = table->currentItem() ? table->currentRow() : -1;
    const int target = up ? row - 1 : row + 1;
    if (row < 0 || target < 0 || target >= table->rowCount())
        return;
    {
        const QSignalBlocker blocker(table);
        for (int c = 0; c < table->columnCount(); ++c) {
            QTableWidgetItem* a = table->takeItem(row, c);
            QTableWidgetItem* b = table->takeItem(target, c);
            table->setItem(row, c, b);
            table->setItem(target, c, a);
        }
        table->setCurrentCell(target, 0);
    }
    // The buttons follow the moved row, whose change the blocked signals did not announce.
    emit table->currentItemChanged(table->currentItem(), nullptr);
}

void AgentsEditor::selectAgentAdd_clicked()
{
    const int row = currentAgentRow();
    if (row < 0)
        return;
    tableAgentsSelected->blockSignals(true);
    const int at = tableAgentsSelected->rowCount();
    tableAgentsSelected->insertRow(at);
    auto* item = new QTableWidgetItem(imageIcon(QStringLiteral(":/images/users-agents.png"), QStyle::SP_DirHomeIcon),
                                      tableAgents->item(row, 0)->text());
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(RoleAgentId, tableAgents->item(row, 0)->data(RoleAgentId));
    tableAgentsSelected->setItem(at, 0, item);
    tableAgentsSelected->blockSignals(false);
    tableAgentsSelected->setCurrentCell(at, 0);
    tableAgentsSelected->scrollToItem(item);
    if (mode == 3)
        on_btSelect_clicked();
}

void AgentsEditor::selectAgentDel_clicked()
{
    if (!tableAgentsSelected->currentItem())
        return;
    const int row = tableAgentsSelected->currentRow();
    tableAgentsSelected->removeRow(row);
    if (tableAgentsSelected->rowCount() > 0) {
        tableAgentsSelected->setCurrentCell(std::min(row, tableAgentsSelected->rowCount() - 1), 0);
        tableAgentsSelected->scrollToItem(tableAgentsSelected->currentItem());
    }
    // The change announced during the removal still counted the removed row.
    tableAgentsSelected_currentItemChanged(tableAgentsSelected->currentItem(), nullptr);
}

QVector<int> AgentsEditor::selectedAgentIds(int max) const
{
    QVector<int> ids;
    for (int r = 0; r < tableAgentsSelected->rowCount() && ids.size() < max; ++r) {
        const int id = tableAgentsSelected->item(r, 0)->data(RoleAgentId).toInt();
        if (id != 0)
            ids << id;
    }
    return ids;
}
