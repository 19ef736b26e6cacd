#include "rsstationeditor.h"

#include "csnmpvalue.h"
#include "radioconfigmodels.h"
#include "rsgroups.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Table columns listed on the table pages (or nowhere) rather than in the tree. No group defines
// inverse detection or frequency block range columns, so none of those is listed.
const QStringList columnsWithoutRows = {
    QStringLiteral("evSequenceNumber"), QStringLiteral("evEventDetail"), QStringLiteral("scSessIndex"),
    QStringLiteral("scSessRecord"), QStringLiteral("rcPrstPgIndex"), QStringLiteral("rcPrstPgRecord"),
    QStringLiteral("grNoGoCfgIndex"), QStringLiteral("grNoGoCfgRecord"), QStringLiteral("voNoVar_1")};

constexpr int optionGroup = 7;
constexpr int commonGroups = 11;
constexpr int maxTableIndex = 999;

// Table page: group position, index column and record column positions; -1 for a page that lists
// nothing (the fixed frequency group has no table). Page 2 lists the CBIT status table.
struct TablePage
{
    int group;
    int index;
    int record;
};
const TablePage tablePages[6] = {{-1, -1, -1}, {1, 1, 2}, {2, 0, 1}, {3, 1, 2}, {4, 2, 3}, {-1, -1, -1}};

QString groupText(int position)
{
    return QCoreApplication::translate("QObject", CRSStationSetuper::groupLabel(position));
}

} // namespace

RSStationEditor::RSStationEditor(int hostId, ZURVDatabase* database, quint16 elementType, QWidget* parent)
    : RadioEditor(hostId, database, elementType, parent)
{
    resize(800, 709);
    findChild<QLineEdit*>(QStringLiteral("edIPAddress"))->setPlaceholderText(QString());
    findChild<QLineEdit*>(QStringLiteral("edPort"))->setPlaceholderText(QStringLiteral("161"));

    const char* titles[6] = {nullptr, "Common Events", "General Radio", "Session Control", "Radion Control",
                             "Fixed Frequency"};
    for (int page = 1; page < 6; ++page) {
        auto* tab = new QWidget(tabWidget());
        tab->setObjectName(page == 1 ? QStringLiteral("tab") : QStringLiteral("tab_%1").arg(page));
        auto* layout = new QVBoxLayout(tab);
        auto* button = new QPushButton(page == 1 ? tr("Обновить") : QStringLiteral("PushButton"), tab);
        button->setObjectName(page == 1 ? QStringLiteral("pushButton") : QStringLiteral("pushButton_%1").arg(page));
        button->setAutoDefault(false);
        auto* table = new QTableWidget(tab);
        table->setObjectName(page == 1 ? QStringLiteral("tableWidget") : QStringLiteral("tableWidget_%1").arg(page));
        if (page > 1)
            table->verticalHeader()->hide();
        layout->addWidget(button, 0, Qt::AlignRight);
        layout->addWidget(table);
        m_tables[page] = table;
        tabWidget()->addTab(tab, QString::fromLatin1(titles[page]));
        if (page == 1)
            connect(button, &QPushButton::clicked, this, &RSStationEditor::on_pushButton_clicked);
    }

    const QSize formSize = size();
    setMinimumSize(formSize.width() + 100, formSize.height());
    setMaximumSize(formSize.width() * 2 + 200, formSize.height());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    start(tr("Параметры R&S-S4200"), new RSStationConfigModel(this), new RSStationConfigItemDelegate(this));

    QTimer::singleShot(200, this, &RSStationEditor::intStartupTimer);
    m_sessionTimer = new QTimer(this);
    connect(m_sessionTimer, &QTimer::timeout, this, &RSStationEditor::setSession);
    m_sessionTimer->start(30000);
}

RSStationEditor::~RSStationEditor()
{
    m_sessionTimer->stop();
    emit configChanged(hostId(), 2);
    destroySetuper();
}

void RSStationEditor::setSession()
{
    if (m_setuper)
        m_setuper->RSSetSession(2, 30);
}

void RSStationEditor::destroySetuper()
{
    ++m_generation;
    // The tables shown belong to the connection that goes.
    for (int page = 1; page < 6; ++page)
        m_tables[page]->setRowCount(0);
    delete m_setuper;
    m_setuper = nullptr;
}

void RSStationEditor::connectionChanged(bool connected)
{
    // A table page shown while reconnecting shows the new connection's table; queued, so that the
    // fill, which lets events through, runs after the connection has built its tree.
    if (connected)
        QTimer::singleShot(0, this, [this] { on_tabs_currentChanged(tabWidget()->currentIndex()); });
}

bool RSStationEditor::createSetuperAndCheck(const QString& address)
{
    m_setuper = new CRSStationSetuper(address, this);
    m_setuper->RSSetSession(0, 10);
    CRSProperties* mainStandby = m_setuper->group(0);
    CRSProperty* inactive = mainStandby->property(0);
    return mainStandby->read(inactive, true) && !inactive->alternative()->value().isEmpty();
}

QList<int> RSStationEditor::shownGroups() const
{
    QList<int> positions;
    for (int position = 0; position < commonGroups; ++position)
        if (position != optionGroup)
            positions << position;
    const int first = elementType() == 101 ? 11 : elementType() == 102 ? 17 : -1;
    for (int position = first; first >= 0 && position < first + 6; ++position)
        positions << position;
    return positions;
}

void RSStationEditor::buildGroups()
{
    const QList<int> positions = shownGroups();
    for (int position : positions)
        appendGroup(groupText(position), m_setuper->group(position), false, false, columnsWithoutRows);
    tree()->expand(root()->index());
    // The common groups are read now, the unit's own groups when they are expanded.
    for (int row = 0; row < root()->rowCount() && positions.at(row) < commonGroups; ++row)
        tree()->expand(root()->child(row)->index());
}

RadioProperties* RSStationEditor::groupOfLabel(const QString& text) const
{
    if (!m_setuper)
        return nullptr;
    for (int position : shownGroups())
        if (text == groupText(position))
            return m_setuper->group(position);
    return nullptr;
}

void RSStationEditor::beforeWrite(RadioProperties*, RadioProperty* property, const QString&)
{
    // A read-only parameter is never sent, so it needs no session either.
    if (!property->isReadOnly())
        m_setuper->RSSetSession(2, 10);
}

void RSStationEditor::ReceiveSelectedItem(QStandardItem* item, CRSProperties* properties)
{
    readGroupInto(item, properties);
}

void RSStationEditor::on_tabs_currentChanged(int index)
{
    if (index >= 1 && index <= 5)
        fillTable(index);
}

void RSStationEditor::fillTable(int page)
{
    QTableWidget* table = m_tables[page];
    const int fill = ++m_pageFills[page];
    table->clearSelection();
    table->clearContents();
    table->setRowCount(0);
    table->setColumnCount(2);
    table->setShowGrid(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setHorizontalHeaderLabels({tr("Индекс"), page == 1 ? tr("Событие") : tr("Значение")});
    table->horizontalHeader()->setStretchLastSection(true);
    const TablePage& spec = tablePages[page];
    if (!m_setuper || spec.group < 0)
        return;
    CRSProperties* group = m_setuper->group(spec.group);
    CRSProperty* indexColumn = group->property(spec.index);
    CRSProperty* recordColumn = group->property(spec.record);
    if (!indexColumn || !recordColumn)
        return;
    group->getNext(indexColumn, true);
    bool ok = false;
    int n = indexColumn->alternative()->toInt(&ok, -1);
    if (!ok || n < 0)
        return;
    const QString unsupported = QCoreApplication::translate("QObject", "<не поддерживается>");
    const QString recordOid = recordColumn->alternative()->oid();
    const QPointer<RSStationEditor> self(this);
    const int generation = m_generation;
    for (; n <= maxTableIndex; ++n) {
        CSNMPValue record(recordOid + QLatin1Char('.') + QString::number(n), 2);
        group->configurator().clearRequests();
        group->configurator().addRequest(&record);
        const bool read = group->configurator().get();
        group->configurator().clearRequests();
        // A value that failed its type check is no record of the table either: the fill ends there.
        if (!read || record.value() == unsupported || !record.isValid())
            return;
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(QString::number(n)));
        table->setItem(row, 1, new QTableWidgetItem(record.value()));
        QApplication::processEvents();
        // A new connection or the end of the editor took the groups away, or a newer fill owns
        // the table.
        if (!self || generation != m_generation || fill != m_pageFills[page])
            return;
    }
}
