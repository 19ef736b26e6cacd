/*
 * Adds a log tab to the shared RadioEditor dialog and connects it to a Hytera repeater. The base
 * class drives the connection through the overridden hooks, while fillLog() reads the alarm log
 * row by row when its tab is opened. Because fillLog() lets events through between rows, a
 * reconnect, a newer fill or the closing of the dialog can happen in the middle of it; m_logFill,
 * m_closing and the setuper pointer tell it to stop. Code that replaces the setuper must therefore
 * go through destroySetuper().
 */
#include "hyteraeditor.h"

#include "csnmpvalue.h"
#include "hyteragroups.h"
#include "radioconfigmodels.h"

#include <QApplication>
#include <QCheckBox>
#include <QTreeView>
#include <QDebug>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace {

const char* const controlLabel = QT_TRANSLATE_NOOP("QObject", "rptControl");
const char* const configurationLabel = QT_TRANSLATE_NOOP("QObject", "rptConfiguration");
// Caps the time a fill can take, since each row costs three separate reads.
constexpr int maxLogRows = 100;

QString label(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

HyteraEditor::HyteraEditor(int hostId, ZURVDatabase* database, quint16 elementType, QWidget* parent)
    : RadioEditor(hostId, database, elementType, parent)
{
    resize(800, 709);
    // The base constructor has already built the form, so its fields can be found by object name.
    // The placeholder is only a hint: with the field empty, agentAddress() leaves the port out.
    findChild<QLineEdit*>(QStringLiteral("edIPAddress"))->setPlaceholderText(QString());
    findChild<QLineEdit*>(QStringLiteral("edPort"))->setPlaceholderText(QStringLiteral("161"));

    auto* tab_2 = new QWidget(tabWidget());
    tab_2->setObjectName(QStringLiteral("tab_2"));
    auto* grid = new QGridLayout(tab_2);
    pushButton_2 = new QPushButton(tr("Обновить"), tab_2);
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    pushButton_2->setAutoDefault(false);
    // The table must exist before start(), which connects at once and so reaches destroySetuper(),
    // where the table is emptied.
    tableWidget_2 = new QTableWidget(tab_2);
    tableWidget_2->setObjectName(QStringLiteral("tableWidget_2"));
    tableWidget_2->verticalHeader()->hide();
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    grid->addWidget(pushButton_2, 0, 1);
    grid->addWidget(tableWidget_2, 1, 0, 1, 2);
    tabWidget()->addTab(tab_2, QStringLiteral("LogEntry"));
    connect(pushButton_2, &QPushButton::clicked, this, &HyteraEditor::on_pushButton_2_clicked);

    // Only the width can change: from the 800 x 709 set above, the dialog may be 900 to 1800 wide
    // and stays 709 high.
    const QSize formSize = size();
    setMinimumSize(formSize.width() + 100, formSize.height());
    setMaximumSize(formSize.width() * 2 + 200, formSize.height());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    start(tr("Параметры Hytera"), new HyteraConfigModel(this), new HyteraConfigItemDelegate(this));

    // start() has normally checked the box that intStartupTimer() checks, and checking it again
    // emits no signal, so this does not connect twice.
    QTimer::singleShot(200, this, &HyteraEditor::intStartupTimer);
    m_sessionTimer = new QTimer(this);
    connect(m_sessionTimer, &QTimer::timeout, this, &HyteraEditor::setSession);
    m_sessionTimer->start(30000);
}

HyteraEditor::~HyteraEditor()
{
    // A log fill still running stops after its current row.
    m_closing = true;
    m_sessionTimer->stop();
    // The table is still alive here, because child widgets are destroyed later, in the QWidget
    // destructor.
    destroySetuper();
    emit configChanged(hostId(), 2);
}

void HyteraEditor::destroySetuper()
{
    // The log shown and a fill still running belong to the connection that goes.
    ++m_logFill;
    tableWidget_2->setRowCount(0);
    delete m_setuper;
    m_setuper = nullptr;
}

bool HyteraEditor::createSetuperAndCheck(const QString& address)
{
    m_setuper = new CHyteraSetuper(address, this);
    // Reading the first system parameter, the firmware version, decides whether the repeater is
    // there. The CHyteraSetuper constructor has already walked its tables by then, so an
    // unreachable repeater costs those attempts too.
    const bool answered = m_setuper->systemInfo->read(m_setuper->systemInfo->property(0), true);
    qDebug().noquote() << QStringLiteral("<<<<<<< rptFirmwareVersion getting: ")
                              + (answered ? QStringLiteral("true") : QStringLiteral("false"));
    return answered;
}

void HyteraEditor::buildGroups()
{
    appendGroup(label(controlLabel), m_setuper->control, false, false);
    appendGroup(label(configurationLabel), m_setuper->configuration, false, false);
    // Expanding a group emits the tree's expanded signal, and on_treeView_expanded() then reads
    // the group's values; without this loop the rows would show only their position numbers.
    tree()->expand(root()->index());
    for (int row = 0; row < root()->rowCount(); ++row)
        tree()->expand(root()->child(row)->index());
}

RadioProperties* HyteraEditor::groupOfLabel(const QString& text) const
{
    if (!m_setuper)
        return nullptr;
    if (text == label(controlLabel))
        return m_setuper->control;
    if (text == label(configurationLabel))
        return m_setuper->configuration;
    return nullptr;
}

void HyteraEditor::connectionChanged(bool connected)
{
    tabWidget()->setEnabled(connected);
    // A log page shown while reconnecting shows the new connection's log; queued, so that the
    // fill, which lets events through, runs after the connection has built its tree.
    if (connected && tabWidget()->currentIndex() == 1)
        QTimer::singleShot(0, this, &HyteraEditor::fillLog);
}

void HyteraEditor::beforeWrite(RadioProperties* group, RadioProperty*, const QString& text)
{
    // Logged before the write, so attempts that the repeater refuses show up as well.
    if (m_setuper && group == m_setuper->control)
        qDebug().noquote() << QStringLiteral("QQQQQQQQQQQQQ") << label(controlLabel) << text;
}

void HyteraEditor::ReceiveSelectedItem(QStandardItem* item, CHYTProperties* properties)
{
    readGroupInto(item, properties);
}

void HyteraEditor::on_tabs_currentChanged(int index)
{
    // Tab 0 is the parameter tree of the base form, tab 1 the log page added in the constructor.
    if (index == 1)
        fillLog();
}

void HyteraEditor::fillLog()
{
    const int fill = ++m_logFill;
    tableWidget_2->clearSelection();
    tableWidget_2->clearContents();
    tableWidget_2->setRowCount(0);
    tableWidget_2->setColumnCount(4);
    tableWidget_2->setShowGrid(true);
    tableWidget_2->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_2->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_2->setHorizontalHeaderLabels({tr("logIndex"), tr("alarmName"), tr("alarmStatus"), tr("logTime")});
    tableWidget_2->horizontalHeader()->setStretchLastSection(true);
    if (!m_setuper)
        return;
    // The log group holds its three columns one after another: entry i is at i, i + n and
    // i + 2n with n a third of the group, so a shorter log never reads past the group.
    CHYTrptLog* log = m_setuper->log;
    // The row limit must not change the stride. With 450 parameters n is 150, so 100 entries are
    // shown and entry 0 is read from positions 0, 150 and 300, not 0, 100 and 200.
    const int entries = qMin(log->count() / 3, maxLogRows);
    QPointer<HyteraEditor> self(this);
    for (int i = 0; i < entries; ++i) {
        QStringList texts{QString::number(i + 1)};
        for (int column = 0; column < 3; ++column) {
            CHYTProperty* property = log->property(i + column * (log->count() / 3));
            // A failed read does not end the fill; the cell then shows whatever the value object
            // holds.
            log->read(property, true);
            texts << property->alternative()->value();
        }
        tableWidget_2->insertRow(i);
        for (int column = 0; column < 4; ++column)
            tableWidget_2->setItem(i, column, new QTableWidgetItem(texts.at(column)));
        QApplication::processEvents();
        // The order matters: self is tested first, because the members may not be touched once the
        // events have destroyed the dialog.
        if (!self || m_closing || fill != m_logFill || m_setuper == nullptr || m_setuper->log != log)
            return;
    }
}
