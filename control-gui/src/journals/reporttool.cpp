/*
 * Lists the elements of the system in a table, with filters by type and text, and brings the
 * visible rows out as a print or a CSV file. The table is filled when its tab becomes current and
 * it is still empty; the filters then hide rows rather than query again. Both outputs take their
 * rows from rowsTaken() and their cell texts from cellText(), so print and file agree with the
 * screen. Column 0 carries the host and type ids that the filter and the editor request read.
 * printer, previewDialog and printAction live on between a print request and the preview's
 * repaints.
 */
#include "reporttool.h"
#include "tablerowheight.h"

#include "journaloutput.h"

#include "appstate.h"
#include "checkcombobox.h"
#include "controlsettings.h"
#include "directorytableaddressitem.h"
#include "rawprinter.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Asked for at each use: a title translated at start-up would miss the translation loaded later.
QString exportTitle()
{
    return ReportTool::tr("Экспорт");
}

void message(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, exportTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

// Missing or undecodable data gives a transparent 18 by 18 square, which keeps the texts in line.
// The scaling keeps the proportions: a 36 by 72 picture becomes 9 by 18.
QPixmap typeIcon(const QByteArray& png)
{
    QPixmap pixmap;
    if (!png.isEmpty() && pixmap.loadFromData(png))
        return pixmap.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap empty(18, 18);
    empty.fill(Qt::transparent);
    return empty;
}

// Updates, signals and sorting of a table off for the lifetime of the guard.
class TableQuiet
{
public:
    // blockSignals() returns the earlier state, which the destructor puts back, so a guard made
    // while signals were already blocked does not unblock them.
    explicit TableQuiet(QTableWidget* table) : m_table(table), m_signals(table->blockSignals(true))
    {
        m_table->setUpdatesEnabled(false);
        // With sorting on, setting a cell of the sort column could move the row at once, and the
        // next cells would land in another row.
        m_table->setSortingEnabled(false);
    }
    ~TableQuiet()
    {
        // Turning sorting on sorts the table by the header's indicator. Signals are still blocked
        // and painting is still off here, so the user sees one repaint in the final order.
        m_table->setSortingEnabled(true);
        m_table->blockSignals(m_signals);
        m_table->setUpdatesEnabled(true);
    }

private:
    QTableWidget* m_table;
    bool m_signals;
};

} // namespace

ReportTool::ReportTool(ZURVDatabase* database_, QWidget* parent, const QVector<ElementType>& elementTypes_)
    : QDialog(parent), database(database_), elementTypes(elementTypes_)
{
    setProperty("hostid", -1);
    buildForm();
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    restoreWindowGeometry(this, QString());
    restoreSplitterSizes(this);
    QSettings geo(geoConfigFile, QSettings::IniFormat);
    openIniSettings(geo);
    const QString key = QStringLiteral("Controls/%1%2").arg(tableDir->objectName(), QString());
    if (geo.contains(key))
        tableDir->horizontalHeader()->restoreState(geo.value(key).toByteArray());
    // Set after the restore, so that a saved header state does not override it.
    tableDir->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tableDir->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Wrapped texts need other heights at another column width. Linked after the restore, so that
    // the saved widths do not run it for each section.
    connect(tableDir->horizontalHeader(), &QHeaderView::sectionResized, tableDir,
            [this] { tableDir->resizeRowsToContents(); });
    // Adding the tab in buildForm() changed the current index before the slot was linked, so the
    // signal is sent again here to fill the table.
    emit tabs->currentChanged(tabs->currentIndex());
}

ReportTool::~ReportTool()
{
    saveWindowGeometry(this, QString());
    saveSplitterSizes(this);
    QSettings geo(geoConfigFile, QSettings::IniFormat);
    openIniSettings(geo);
    geo.setValue(QStringLiteral("Controls/%1%2").arg(tableDir->objectName(), QString()),
                 tableDir->horizontalHeader()->saveState());
    geo.sync();
    if (previewDialog)
        saveWindowGeometry(previewDialog, QString());
    // The preview paints with printer and does not own it, so it goes first. Deleting it here also
    // takes it off this dialog's list of children.
    delete previewDialog;
    delete printer;
}

// Object names are more than labels here: connectSlotsByName() pairs slots such as
// on_tableDir_itemDoubleClicked with them, and tableDir's name is part of its settings key.
// Renaming a widget breaks such links without a build error. connectSlotsByName() has to stay at
// the end because it searches the children present at that time.
void ReportTool::buildForm()
{
    setObjectName(QStringLiteral("ReportTool"));
    setWindowTitle(tr("Отчеты"));
    resize(1253, 614);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    verticalLayout->addWidget(tabs);
    tabDirectory = new QWidget;
    tabDirectory->setObjectName(QStringLiteral("tabDirectory"));
    auto* verticalLayout2 = new QVBoxLayout(tabDirectory);
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout2->setContentsMargins(4, 4, 4, 4);

    auto* toolbarDir = new QWidget(tabDirectory);
    toolbarDir->setObjectName(QStringLiteral("toolbarDir"));
    auto* bar = new QHBoxLayout(toolbarDir);
    bar->setObjectName(QStringLiteral("horizontalLayout_2"));
    bar->setContentsMargins(2, 0, 2, 0);
    auto toolButton = [toolbarDir](const QString& name, const QString& text, const QString& icon) {
        auto* button = new QToolButton(toolbarDir);
        button->setObjectName(name);
        button->setText(text);
        button->setIcon(QIcon(icon));
        button->setMinimumHeight(28);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        return button;
    };
    btReportExport_Dir = toolButton(QStringLiteral("btReportExport_Dir"), tr("Экспорт"),
                                    QStringLiteral(":/images/database_save.png"));
    btReportPrint_Dir = toolButton(QStringLiteral("btReportPrint_Dir"), tr("Печать"),
                                   QStringLiteral(":/images/print_simple.png"));
    bar->addWidget(btReportExport_Dir);
    bar->addWidget(btReportPrint_Dir);
    auto* line = new QFrame(toolbarDir);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    bar->addWidget(line);
    auto* label = new QLabel(tr("Типы объектов"), toolbarDir);
    label->setObjectName(QStringLiteral("label"));
    bar->addWidget(label);
    cbDirFilterHostType = new CheckComboBox(toolbarDir);
    cbDirFilterHostType->setObjectName(QStringLiteral("cbDirFilterHostType"));
    cbDirFilterHostType->setMinimumWidth(200);
    cbDirFilterHostType->setMaxVisibleItems(24);
    bar->addWidget(cbDirFilterHostType);
    bar->addSpacing(20);
    auto* label2 = new QLabel(tr("Текстовый фильтр"), toolbarDir);
    label2->setObjectName(QStringLiteral("label_2"));
    bar->addWidget(label2);
    edDirFilterText = new QLineEdit(toolbarDir);
    edDirFilterText->setObjectName(QStringLiteral("edDirFilterText"));
    // Keeps the filter usable when a narrow window squeezes the bar.
    edDirFilterText->setMinimumWidth(150);
    edDirFilterText->setMaximumWidth(200);
    edDirFilterText->setMaxLength(512);
    bar->addWidget(edDirFilterText);
    bar->addStretch();
    verticalLayout2->addWidget(toolbarDir);

    tableDir = new QTableWidget(0, 4, tabDirectory);
    tableDir->setObjectName(QStringLiteral("tableDir"));
    tableDir->setHorizontalHeaderLabels({tr("Тип объекта"), tr("Название"), tr("IP адрес"), tr("Каналы")});
    tableDir->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableDir->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Whole rows are selected, as rowsTaken() asks for selectedRows().
    tableDir->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableDir->setTextElideMode(Qt::ElideMiddle);
    tableDir->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableDir->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableDir->setShowGrid(true);
    tableDir->setSortingEnabled(true);
    tableDir->horizontalHeader()->setSortIndicatorShown(true);
    tableDir->setCornerButtonEnabled(false);
    tableDir->horizontalHeader()->setMinimumSectionSize(100);
    tableDir->horizontalHeader()->setDefaultSectionSize(300);
    tableDir->horizontalHeader()->setHighlightSections(false);
    tableDir->verticalHeader()->hide();
    setTableRowHeight(tableDir, 20);
    tableDir->verticalHeader()->setHighlightSections(false);
    verticalLayout2->addWidget(tableDir);
    tabs->addTab(tabDirectory, tr("Состав комплекса"));

    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setStyleSheet(QStringLiteral("QPushButton {\n  min-height: 26px;\n}"));
    auto* bottom = new QHBoxLayout(widget);
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->setSpacing(4);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    btClose = new QPushButton(tr("Закрыть"), widget);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setMinimumHeight(28);
    btClose->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    btClose->setAutoDefault(false);
    bottom->addWidget(btClose);
    verticalLayout->addWidget(widget);

    // The focus chain is the creation order: tabs, the tool bar's controls, the table, "Закрыть".
    // Reordering it with setTabOrder split the ring at the table (its scroll bars and header take
    // part in the chain): Tab then circled within the tab page and never reached "Закрыть".
    QMetaObject::connectSlotsByName(this);
}

void ReportTool::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

void ReportTool::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edDirFilterText->setFocus();
}

void ReportTool::on_tabs_currentChanged(int index)
{
    // Rows already present are left as they are, so a return to the tab keeps the filter's hidden
    // rows and runs no query.
    if (index != 0 || tableDir->rowCount() > 0)
        return;
    {
        TableQuiet quiet(tableDir);
        QMap<int, QPixmap> icons;
        for (const ElementType& type : elementTypes) {
            const QPixmap icon = typeIcon(type.png);
            icons.insert(type.id, icon);
            cbDirFilterHostType->addCheckItem(type.description, Qt::ItemIsUserCheckable | Qt::ItemIsEnabled,
                                              Qt::Unchecked, type.id, QIcon(icon));
        }
        // Linked after the items are in, so that adding them cannot start the filter;
        // UniqueConnection prevents a second link if the fill runs again.
        connect(cbDirFilterHostType, &CheckComboBox::checkedChanged, this, &ReportTool::applyDirectoryFilter,
                Qt::UniqueConnection);
        connect(edDirFilterText, &QLineEdit::textEdited, this, &ReportTool::applyDirectoryFilter,
                Qt::UniqueConnection);

        // Collected first, as one host can have several channels: two rows of host 7 with A and B
        // become the single cell text "A, B" below.
        QMap<int, QStringList> channels;
        if (std::unique_ptr<QSqlQuery> query{
                database ? database->dbQuery(QStringLiteral("select host_id, channel_desc from get_radio_stations"))
                         : nullptr}) {
            while (query->next())
                channels[query->value(0).toInt()] << query->value(1).toString().simplified();
            query->finish();
        }
        // The left joins keep elements without an address or a known type. An element with two
        // addresses yields two rows, which both show its channels.
        std::unique_ptr<QSqlQuery> query{database ? database->dbQuery(QStringLiteral(
            "select se.host_id, se.se_type_id, se.se_desc, se.tech_status, ip.host_ip, et.se_type_desc from "
            "tb_sys_elements se left join tb_ip_address ip on (ip.host_id = se.host_id) left join "
            "tb_sys_element_types et on (et.se_type_id = se.se_type_id) order by et.se_type_id, se.se_desc, "
            "ip.host_ip")) : nullptr};
        if (query) {
            while (query->next()) {
                const int row = tableDir->rowCount();
                tableDir->insertRow(row);
                const int hostId = query->value(QStringLiteral("host_id")).toInt();
                const int typeId = query->value(QStringLiteral("se_type_id")).toInt();
                auto* type = new QTableWidgetItem(query->value(QStringLiteral("se_type_desc")).toString().simplified());
                type->setData(Qt::DecorationRole, icons.contains(typeId) ? icons.value(typeId) : typeIcon({}));
                // Column 0 holds the ids for the whole row: UserRole the host id sent by a double
                // click, UserRole + 1 the type id compared by the filter. Being part of the item,
                // they move with the row when it is sorted.
                type->setData(Qt::UserRole, hostId);
                type->setData(Qt::UserRole + 1, typeId);
                type->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                tableDir->setItem(row, 0, type);
                tableDir->setItem(row, 1,
                                  new QTableWidgetItem(query->value(QStringLiteral("se_desc")).toString().simplified()));
                tableDir->setItem(row, 2, new DirectoryTableAddressItem(query->value(QStringLiteral("host_ip")).toString()));
                tableDir->setItem(row, 3, new QTableWidgetItem(channels.value(hostId).join(QStringLiteral(", "))));
            }
            query->finish();
        }
        tableDir->resizeRowsToContents();
    }
}

// A row stays visible if it passes both tests: its type is ticked, or none is, and some column
// contains the text regardless of case. With type 3 ticked and the text "north", an element of
// type 3 named "North 2" stays and one of type 4 with the same name is hidden.
void ReportTool::applyDirectoryFilter()
{
    const QVector<int> types = cbDirFilterHostType->checkedData();
    const QString text = edDirFilterText->text().simplified();
    TableQuiet quiet(tableDir);
    for (int row = 0; row < tableDir->rowCount(); ++row) {
        const QTableWidgetItem* first = tableDir->item(row, 0);
        bool show = types.isEmpty() || (first && types.contains(first->data(Qt::UserRole + 1).toInt()));
        if (show && !text.isEmpty()) {
            show = false;
            for (int c = 0; c < tableDir->columnCount() && !show; ++c) {
                const QTableWidgetItem* item = tableDir->item(row, c);
                show = item && item->text().contains(text, Qt::CaseInsensitive);
            }
        }
        tableDir->setRowHidden(row, !show);
    }
}

void ReportTool::on_tableDir_itemDoubleClicked(QTableWidgetItem* item)
{
    if (!item)
        return;
    const QTableWidgetItem* first = tableDir->item(item->row(), 0);
    // The host id comes from column 0 whichever cell was clicked; 0 is sent if that cell is
    // missing.
    emit showEditor(first ? first->data(Qt::UserRole).toInt() : 0);
}

QString ReportTool::cellText(int row, int column) const
{
    const QTableWidgetItem* item = tableDir->item(row, column);
    if (!item)
        return QString();
    // An empty cell gives its tooltip instead; a missing one gave an empty string above.
    const QString text = item->text();
    return text.isEmpty() ? item->toolTip() : text;
}

// Returns row numbers in table order, not in the order of clicking, and leaves out hidden rows
// even if they are selected. With rows 0 to 4, row 2 hidden and rows 2 and 4 selected, the result
// is 4. With nothing selected, selectedOnly has no effect and the result is 0, 1, 3, 4.
QList<int> ReportTool::rowsTaken(bool selectedOnly) const
{
    QList<int> selected;
    if (selectedOnly && tableDir->selectionModel()) {
        for (const QModelIndex& index : tableDir->selectionModel()->selectedRows(0))
            selected << index.row();
    }
    QList<int> rows;
    for (int row = 0; row < tableDir->rowCount(); ++row) {
        if (tableDir->isRowHidden(row))
            continue;
        if (!selected.isEmpty() && !selected.contains(row))
            continue;
        rows << row;
    }
    return rows;
}

// Joins the visible columns by separator, one line per row. With headerOnly the result is the
// titles without a line end and count is the number of columns; otherwise count is the number of
// rows. count may be null.
QString ReportTool::directoryText(const QString& separator, bool selectedOnly, bool headerOnly, int* count) const
{
    if (count)
        *count = 0;
    if (tabs->currentWidget() != tabDirectory)
        return QString();
    QString result;
    if (headerOnly) {
        QStringList cells;
        for (int c = 0; c < tableDir->columnCount(); ++c)
            if (!tableDir->isColumnHidden(c))
                cells << tableDir->model()->headerData(c, Qt::Horizontal).toString();
        if (count)
            *count = cells.size();
        return cells.join(separator);
    }
    int written = 0;
    for (int row : rowsTaken(selectedOnly)) {
        QStringList cells;
        for (int c = 0; c < tableDir->columnCount(); ++c) {
            if (tableDir->isColumnHidden(c))
                continue;
            QString text = cellText(row, c);
            // For CSV a comma inside a cell would start a new field. The channel list is joined
            // with commas, so A, B is written in quotes as one field.
            if (separator == QLatin1String(",") && text.contains(QLatin1Char(',')))
                text = QLatin1Char('"') + text + QLatin1Char('"');
            cells << text;
        }
        // simplified() turns a line break within a cell into a space, so that one table row stays
        // one line.
        result += cells.join(separator).simplified() + QLatin1Char('\n');
        ++written;
    }
    if (count)
        *count = written;
    return result;
}

// Takes the same rows and visible columns as directoryText(), with the titles as a bold first row;
// count leaves that row out.
QString ReportTool::directoryHtml(bool selectedOnly, int* count) const
{
    if (count)
        *count = 0;
    if (tabs->currentWidget() != tabDirectory)
        return QString();
    QStringList header;
    for (int c = 0; c < tableDir->columnCount(); ++c)
        if (!tableDir->isColumnHidden(c))
            header << QStringLiteral("<b>") + tableDir->model()->headerData(c, Qt::Horizontal).toString()
                    + QStringLiteral("</b>");
    QString html = htmlTableRow(header, 0, false, 2);
    int written = 0;
    for (int row : rowsTaken(selectedOnly)) {
        QStringList cells;
        for (int c = 0; c < tableDir->columnCount(); ++c)
            if (!tableDir->isColumnHidden(c))
                cells << cellText(row, c);
        html += htmlTableRow(cells, 0, false, 2);
        ++written;
    }
    if (count)
        *count = written;
    // The attributes are put into the opening tag before the rows are added, so a %3 inside a cell
    // text is left alone.
    return QStringLiteral("<table %3><tbody>")
               .replace(QStringLiteral("%3"), QStringLiteral("border='1' style='margin:0;padding:0;border-collapse:"
                                                             "collapse;border:1px solid #eeeeee;'"))
        + html + QStringLiteral("</tbody></table>");
}

// There are two ways to print: if the system knows the printer, a preview opens and paints through
// printPreviewRequested(); if not, the table goes out as text lines through printData.
void ReportTool::printReport(QObject* action)
{
    if (!action || tabs->currentWidget() != tabDirectory)
        return;
    // Kept because the preview asks for its pages later, when this function may have returned.
    printAction = action;
    // The old preview still refers to the old printer, so it is deleted first; its geometry is
    // saved for the new one to restore.
    if (previewDialog) {
        saveWindowGeometry(previewDialog, QString());
        delete previewDialog;
        previewDialog = nullptr;
    }
    delete printer;
    printer = nullptr;
    const QPrinterInfo info = QPrinterInfo::printerInfo(RawPrinter::printDevice());
    if (!info.isNull()) {
        printer = new QPrinter(info, QPrinter::HighResolution);
        previewDialog = new QPrintPreviewDialog(printer, this);
        connect(previewDialog, &QPrintPreviewDialog::paintRequested, this, &ReportTool::printPreviewRequested);
        restoreWindowGeometry(previewDialog, QString());
        previewDialog->show();
        return;
    }
    const QString text = directoryText(QStringLiteral("  "), action->property("selected_only").toBool(), false, nullptr);
    for (const QString& line : text.split(QLatin1Char('\n')))
        emit printData(line.simplified() + QLatin1Char('\n'));
}

// The preview calls this whenever it needs its pages, so the HTML is built from the table's rows
// and selection at that moment.
void ReportTool::printPreviewRequested(QPrinter* target)
{
    if (!printAction || !target)
        return;
    const QString html = directoryHtml(printAction->property("selected_only").toBool(), nullptr);
    auto* editor = new QTextEdit(this);
    editor->hide();
    editor->setHtml(html);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    editor->document()->print(target);
    QApplication::restoreOverrideCursor();
    editor->deleteLater();
}

// Refuses a name with a slash and the two directory names: "a/b", "." and ".." fail, while "a.b"
// passes.
bool ReportTool::isPlainFileName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && name != QLatin1String(".") && name != QLatin1String("..");
}

// Builds the whole file in tmpDir, asks for the name and then has it copied to the drive. Each way
// out after the file was opened for writing deletes it. The action carries the choices:
// selected_only, the target in data() and devlabel.
void ReportTool::exportCsv(QAction* action)
{
    if (!action || tabs->currentWidget() != tabDirectory)
        return;
    QString name = QStringLiteral("objects_") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));

    QString tempName;
    {
        // The probe finds a free name and tries a small write. It is deleted at the end of the
        // block, so its name is taken out before and used for the real file.
        QTemporaryFile probe(tmpDir + QStringLiteral("/%1_XXXXXX.csv").arg(name));
        if (!probe.open() || probe.write("test", 4) != 4) {
            message(this, QMessageBox::Critical, tr("Ошибка при создании временного файла. %1").arg(probe.errorString()));
            return;
        }
        tempName = probe.fileName();
    }
    QFile temp(tempName);
    if (!temp.open(QIODevice::WriteOnly)) {
        message(this, QMessageBox::Critical, tr("Ошибка при создании временного файла. %1").arg(temp.errorString()));
        return;
    }
    const bool selectedOnly = action->property("selected_only").toBool();
    int rows = 0;
    QString text = directoryText(QStringLiteral(","), false, true, nullptr) + QLatin1Char('\n');
    text += directoryText(QStringLiteral(","), selectedOnly, false, &rows);
    // rows is 0 when the filters hide everything or no selected row is visible; this is found
    // before the user is asked for a name.
    if (rows == 0) {
        message(this, QMessageBox::Information, tr("Нет данных для экспорта. Измените условия фильтров."));
        temp.remove();
        return;
    }
    text += tr("Всего записей: %1").arg(rows) + QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();
    // The comparison is in bytes, since a Cyrillic letter takes two in UTF-8; a short write counts
    // as a failure.
    if (temp.write(bytes) != bytes.size()) {
        message(this, QMessageBox::Critical, tr("Ошибка при записи во временный файл. %1").arg(temp.errorString()));
        temp.remove();
        return;
    }
    // The file is copied by name, so its buffered data must be written out first.
    temp.flush();
    temp.close();

    QInputDialog input(this);
    input.setWindowTitle(exportTitle());
    input.setLabelText(tr("Задайте имя файла для экспорта.\nЕсли поле оставить пустым, имя будет сформировано "
                          "автоматически."));
    input.setTextValue(name);
    input.setOkButtonText(tr("OK"));
    input.setCancelButtonText(tr("Отмена"));
    input.resize(700, input.sizeHint().height() + 16);
    if (input.exec() != QDialog::Accepted) {
        QFile::remove(tempName);
        return;
    }
    if (!input.textValue().isEmpty())
        name = input.textValue();
    // The journals' copy onto the medium: the typed name stays a plain file name, and a failed
    // copy names its cause rather than ending the message with nothing.
    QString shown;
    const QVariant label = action->property("devlabel");
    const QString failure = JournalOutput::copyToDrive(tempName, action->data().toString(), name, &shown,
                                                       label.isValid() ? label.toString() : QStringLiteral("<DUMMY>"));
    // Removed after success and failure alike, before the message box waits for the user.
    QFile::remove(tempName);
    if (failure.isEmpty())
        message(this, QMessageBox::Information, tr("Файл создан успешно.\n%1").arg(shown));
    else
        message(this, QMessageBox::Critical, failure);
}
