/*
 * Turns the journal on the visible tab into a print preview, raw printer lines or a CSV file on a
 * flash drive. Rows and columns come from currentJournal(), which pairs the tab with its view,
 * model and selection, and JournalText renders them. Printing runs from the shared menu into
 * printMenuItemSelected(), which remembers the chosen action because the preview asks for its
 * pages later. Export runs through writeCsvFile(), a dialog for the name and copyToDrive(), after
 * which the temporary file is removed. While a ReportTool window is active, both menu slots pass
 * the action on to it.
 */
#include "journaloutput.h"

#include "appstate.h"
#include "checkcombobox.h"
#include "controlsettings.h"
#include "eventlogsqlquerymodel.h"
#include "flashdrives.h"
#include "journaloutputbuttons.h"
#include "journalpages.h"
#include "mainwindowtr.h"
#include "reporttool.h"
#include "statisticssqlquerymodel.h"
#include "textformat.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QString exportTitle()
{
    return mainWindowTr("Экспорт журнала");
}

// The caption comes from the page's own label, so the export names a filter as the screen does.
// The value is what is checked in the box at the moment of the call.
QString filterLine(const QLabel* label, const CheckComboBox* box)
{
    return QStringLiteral("%1: %2\n").arg(label->text(), box->checkedText(QStringLiteral("; "), true));
}

// {3, 7} gives "3,7"; an empty list gives an empty string.
QString idList(const QVector<int>& ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace

JournalOutput::JournalOutput(JournalPages* pages, QTabWidget* mainTabs, QWidget* window)
    : QObject(window), m_pages(pages), m_tabs(mainTabs), m_window(window)
{
}

JournalOutput::~JournalOutput()
{
    // QPrinter is not a QObject, so the window's ownership does not reach it. Before the first
    // preview the pointer is null and the delete does nothing.
    delete m_printer;
}

// The answer depends on the tab and the keyboard focus at the moment of the call, so a result must
// not be kept across a tab change.
JournalView JournalOutput::currentJournal() const
{
    JournalView j;
    JournalPagesForm* f = m_pages->form();
    QWidget* page = m_tabs->currentWidget();
    QAbstractItemView* view = nullptr;
    if (page == f->log.page) {
        view = f->log.table;
        j.eventLog = true;
    } else if (page == f->stat.page) {
        // The branches have different view types; the cast gives the conditional one common type.
        view = f->tableStatsByChannel->hasFocus() ? static_cast<QAbstractItemView*>(f->tableStatsByChannel)
                                                  : f->stat.table;
    } else if (page == f->actions.page) {
        view = f->actions.table;
    } else if (page == f->logins.page) {
        view = f->logins.table;
    } else if (page == f->statistics.page) {
        view = f->statistics.table;
    }
    // A page whose table has no model yet is treated like an unknown tab: view, model and
    // selection are filled in together or not at all.
    if (view && view->model()) {
        j.view = view;
        j.model = view->model();
        j.selection = view->selectionModel();
    }
    return j;
}

QString JournalOutput::journalText(const QString& separator, bool selectedOnly, int* count) const
{
    return JournalText::journalText(currentJournal(), separator, selectedOnly, count,
                                    [this](const QModelIndex& i) { return m_pages->eventLogDescription(i); });
}

QString JournalOutput::journalHtml(bool selectedOnly, int* count) const
{
    return JournalText::journalHtml(currentJournal(), selectedOnly, count,
                                    [this](const QModelIndex& i) { return m_pages->eventLogDescription(i); });
}

void JournalOutput::setupPrintMenu(const QString& printerName)
{
    m_printerName = printerName;
    // The menu is built once. A later call with another printer name keeps it and only renews the
    // name and the state of the buttons.
    if (!m_printMenu) {
        m_printMenu = new QMenu(m_window);
        auto* selected = new QAction(QIcon(QStringLiteral(":/images/table_select_row.png")),
                                     mainWindowTr("Выделенные записи"), m_printMenu);
        // The other action carries no such property; reading it there gives an invalid QVariant,
        // whose toBool() is false, so it means all rows.
        selected->setProperty("selected_only", true);
        auto* all = new QAction(QIcon(QStringLiteral(":/images/table_select_all.png")),
                                mainWindowTr("Все записи"), m_printMenu);
        for (QAction* a : {selected, all}) {
            connect(a, &QAction::triggered, this, &JournalOutput::printMenuItemSelected);
            m_printMenu->addAction(a);
        }
    }
    for (QToolButton* button : m_window->findChildren<QToolButton*>(JournalOutputButtons::printButtons())) {
        button->setMenu(m_printMenu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setVisible(!printerName.isEmpty());
    }
}

void JournalOutput::printMenuItemSelected()
{
    // sender() is set only while a signal is being delivered, so a plain call of this slot ends
    // here.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    if (auto* report = qobject_cast<ReportTool*>(QApplication::activeWindow())) {
        report->printReport(action);
        return;
    }
    // Kept for printPreviewRequested(), which gets a printer but no action and may run again
    // whenever the preview repaints.
    m_lastPrintAction = action;
    // The old preview works on m_printer, so it has to go before the printer is deleted below.
    if (m_preview) {
        saveWindowGeometry(m_preview, QString());
        delete m_preview;
    }
    delete m_printer;
    m_printer = nullptr;
    const QPrinterInfo info = QPrinterInfo::printerInfo(m_printerName);
    // The preview needs a printer the system knows. With an empty or unknown name the journal goes
    // out as raw lines instead.
    if (!m_printerName.isEmpty() && !info.isNull()) {
        m_printer = new QPrinter(info, QPrinter::HighResolution);
        m_preview = new QPrintPreviewDialog(m_printer, m_window);
        connect(m_preview, &QPrintPreviewDialog::paintRequested, this, &JournalOutput::printPreviewRequested);
        restoreWindowGeometry(m_preview, QString());
        m_preview->show();
        return;
    }
    int count = 0;
    const QString text = journalText(QStringLiteral("  "), action->property("selected_only").toBool(), &count);
    // simplified() shrinks each run of white space to one blank, so "a  b" is sent as "a b". An
    // empty line still goes out as a bare line feed.
    for (const QString& line : text.split(QLatin1Char('\n')))
        emit printLine(line.simplified() + QLatin1Char('\n'));
}

// The journal is rendered anew on each request, from the tab and selection current at that time.
void JournalOutput::printPreviewRequested(QPrinter* printer)
{
    // The pointer is guarded: if the action has been deleted meanwhile it reads as null, and all
    // rows are printed.
    const bool selectedOnly = m_lastPrintAction && m_lastPrintAction->property("selected_only").toBool();
    int count = 0;
    // The hidden editor serves only to lay out the HTML. print() has finished with its document
    // before deleteLater() is reached.
    auto* edit = new QTextEdit(m_window);
    edit->hide();
    edit->setHtml(journalHtml(selectedOnly, &count));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    edit->document()->print(printer);
    QApplication::restoreOverrideCursor();
    edit->deleteLater();
}

// An empty prefix also tells usbDeviceMenuItemSelected() and writeCsvFile() that the tab has no
// journal to export.
QString JournalOutput::exportPrefix() const
{
    JournalPagesForm* f = m_pages->form();
    QWidget* page = m_tabs->currentWidget();
    if (page == f->log.page)
        return QStringLiteral("journal_monitoring_");
    if (page == f->stat.page)
        return QStringLiteral("journal_stats_");
    if (page == f->actions.page)
        return QStringLiteral("journal_ops_");
    if (page == f->logins.page)
        return QStringLiteral("journal_logins_");
    if (page == f->statistics.page)
        return QStringLiteral("journal_statistics_");
    return QString();
}

QString JournalOutput::descriptionLines() const
{
    JournalPagesForm* f = m_pages->form();
    QWidget* page = m_tabs->currentWidget();
    const JournalView j = currentJournal();
    // The cast gives null when the per-channel tree is the current journal, since a tree widget
    // has a model of its own kind; the two period lines are then left out.
    auto* model = qobject_cast<BaseFilteredSqlQueryModel*>(j.model);
    // Any tab not named here falls through to the statistics widgets, so w is never null.
    const JournalPageWidgets* w = page == f->log.page ? &f->log
        : page == f->stat.page                        ? &f->stat
        : page == f->actions.page                     ? &f->actions
        : page == f->logins.page                      ? &f->logins
                                                      : &f->statistics;
    const QString format = QStringLiteral("dd.MM.yyyy hh:mm:ss");
    QString text;
    if (model) {
        text += QStringLiteral("%1: %2\n").arg(w->startLabel->text(), model->rangeFrom().toString(format));
        text += QStringLiteral("%1: %2\n").arg(w->endLabel->text(), model->rangeTo().toString(format));
    }
    if (page == f->log.page) {
        text += filterLine(f->lEventFilterSeverity, f->cbEventFilterSeverity);
        text += filterLine(f->lEventFilterSeType, f->cbEventFilterSeType);
        text += filterLine(f->lEventFilterSeId, f->cbEventFilterSeId);
    } else if (page == f->stat.page) {
        text += filterLine(f->lEventFilterSeId_Stat, f->cbEventFilterSeId_Stat);
        text += filterLine(f->lEventFilterSeverity_Stat, f->cbEventFilterSeverity_Stat);
    } else if (page == f->actions.page) {
        text += filterLine(f->lEventFilterSeId_Actions, f->cbEventFilterSeId_Actions);
        text += filterLine(f->lEventFilterSeverity_Actions, f->cbEventFilterSeverity_Actions);
    } else if (page == f->statistics.page && m_pages->statisticsModel) {
        text += filterLine(f->lEventFilterSeverity_2, f->cbEventFilterSeverity_Statistics);
        // These lists hold the ids collected when the statistics filter was last applied, so they
        // can differ from the check marks now in the tree.
        const StatisticsSqlQueryModel* s = m_pages->statisticsModel;
        text += QStringLiteral("%1: %2;\n").arg(mainWindowTr("Типы устройств"), idList(s->elementTypeList));
        text += QStringLiteral("%1: %2;\n").arg(mainWindowTr("Системные объекты"), idList(s->elementList));
        text += QStringLiteral("%1: %2;\n").arg(mainWindowTr("Элементы замены"), idList(s->moduleList));
    }
    return text;
}

QString JournalOutput::countersBlock() const
{
    JournalPagesForm* f = m_pages->form();
    QWidget* page = m_tabs->currentWidget();
    QString text;
    if (page == f->log.page) {
        // Button i shows status 4 - i, the order countStatuses() fills them in: i = 0 is status 4
        // and i = 4 is status 0. A count of zero is left out.
        for (int i = 0; i < 5; ++i) {
            const QString count = f->logCounters[i]->text();
            if (count != QLatin1String("0"))
                text += QStringLiteral("  %1: %2\n").arg(severityText(4 - i).toLower(), count);
        }
    } else if (page == f->stat.page) {
        // The call counters are found by object name, and their captions come from whatsThis(), as
        // the button text holds only the figures.
        for (QToolButton* b : f->stat.counterBar->findChildren<QToolButton*>()) {
            if (b->objectName().startsWith(QLatin1String("btEventCount"), Qt::CaseInsensitive)
                && !b->text().startsWith(QLatin1String("0 / 0")))
                text += QStringLiteral("  %1: %2\n").arg(b->whatsThis(), b->text());
        }
        QTreeWidget* tree = f->tableStatsByChannel;
        QStringList lines;
        // Header and rows both take their columns from this one view, which keeps the cells under
        // their headings.
        JournalView treeView{tree->model(), tree, nullptr, false};
        for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::NotHidden); *it; ++it) {
            QStringList cells;
            for (int column : JournalText::columnsTaken(treeView))
                cells << JournalText::csvCell((*it)->text(column));
            lines << cells.join(QLatin1Char(','));
        }
        if (!lines.isEmpty()) {
            QStringList header;
            for (int column : JournalText::columnsTaken(treeView))
                header << JournalText::csvCell(tree->headerItem()->text(column));
            text += QLatin1Char('\n') + f->gbEventInfo_Stat->title() + QLatin1Char('\n') + header.join(QLatin1Char(','))
                + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    return text;
}

// Fills a temporary file in this order: header, rows, total, counters, filter description. An
// empty result with noData false and errorText untouched means the tab has no journal, and the
// caller then stays silent.
QString JournalOutput::writeCsvFile(bool selectedOnly, QString& defaultName, QString& errorText, bool* noData) const
{
    *noData = false;
    const JournalView j = currentJournal();
    const QString prefix = exportPrefix();
    if (prefix.isEmpty() || !j.model)
        return QString();
    // Fourteen digits without separators, so the period can stand in a file name.
    const QString stamp = QStringLiteral("ddMMyyyyhhmmss");
    auto* filtered = qobject_cast<BaseFilteredSqlQueryModel*>(j.model);
    defaultName = prefix;
    if (filtered)
        defaultName += filtered->rangeFrom().toString(stamp) + QLatin1Char('-') + filtered->rangeTo().toString(stamp);
    const QString path = makeWritableTempFile(tmpDir + QStringLiteral("/%1_XXXXXX.csv").arg(defaultName), errorText);
    if (path.isEmpty()) {
        errorText = mainWindowTr("Ошибка при создании временного файла. %1").arg(errorText);
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        errorText = mainWindowTr("Ошибка при создании временного файла. %1").arg(file.errorString());
        return QString();
    }
    // The message is built before remove(), which closes the file and resets its error text.
    auto fail = [&] {
        errorText = mainWindowTr("Ошибка при записи во временный файл. %1").arg(file.errorString());
        file.remove();
        return QString();
    };
    const QList<int> rows = JournalText::rowsTaken(j, selectedOnly);
    // "Выделенные записи" with nothing selected exports all rows, counters included.
    const bool allRows = !(selectedOnly && j.selection && !j.selection->selectedRows(0).isEmpty());
    QString text = JournalText::csvHeader(j) + QLatin1Char('\n');
    int written = 0;
    for (int row : rows) {
        text += JournalText::csvRow(j, row) + QLatin1Char('\n');
        ++written;
        // Writing in portions keeps a long journal from being held in memory as one string. The
        // limit counts characters, so the UTF-8 portion can be larger in bytes.
        if (text.size() > 102399) {
            const QByteArray bytes = text.toUtf8();
            if (file.write(bytes) != bytes.size())
                return fail();
            text.clear();
        }
    }
    // With no columns taken, the rows would be nothing but empty lines, so that counts as no data
    // too.
    if (written == 0 || JournalText::columnsTaken(j).isEmpty()) {
        *noData = true;
        file.remove();
        return QString();
    }
    text += mainWindowTr("Всего записей: %1").arg(written) + QLatin1Char('\n');
    if (allRows)
        text += countersBlock();
    text += QLatin1Char('\n') + descriptionLines();
    const QByteArray bytes = text.toUtf8();
    // QFile buffers its writes, so a full disk may show up only at flush(). It is checked while
    // the error can still be reported.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail();
    file.close();
    return path;
}

// The name is tested before anything on the drive is touched, and shownPath is written only after
// a successful copy.
QString JournalOutput::copyToDrive(const QString& tempFile, const QString& mountPoint, const QString& name,
                                   QString* shownPath, const QString& deviceLabel)
{
    // The typed name stays a file name on the chosen drive: no path of its own (refused, where a
    // path would let the copy land anywhere the program may write).
    if (!ReportTool::isPlainFileName(name) || name.contains(QLatin1String("..")))
        return mainWindowTr("Недопустимое имя файла: %1").arg(name);
    QString dir = mountPoint;
    // "/media/a/" and "/media/a" both lead to "/media/a/name.csv".
    if (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QString target = dir + QLatin1Char('/') + name + QStringLiteral(".csv");
    // QFile::copy() does not overwrite, so an earlier export of the same name has to be removed
    // first.
    if (QFile::exists(target))
        QFile::remove(target);
    QFile source(tempFile);
    if (!source.copy(target))
        // The cause goes into the message, where an empty one would leave the user guessing.
        return mainWindowTr("Ошибка при копировании временного файла на сменный носитель. %1")
            .arg(source.errorString());
    *shownPath = QDir::toNativeSeparators(FlashDrives::shownPath(target, mountPoint, deviceLabel));
    return QString();
}

void JournalOutput::usbDeviceMenuItemSelected(QAction* action)
{
    if (!action)
        return;
    if (auto* report = qobject_cast<ReportTool*>(QApplication::activeWindow())) {
        report->exportCsv(action);
        return;
    }
    if (exportPrefix().isEmpty())
        return;
    // A listing during the dialogs below rebuilds the drive menu and deletes the action.
    const QString mountPoint = action->data().toString();
    const QVariant label = action->property("devlabel");
    const bool selectedOnly = action->property("selected_only").toBool();
    QString name, error;
    bool noData = false;
    const QString temp = writeCsvFile(selectedOnly, name, error, &noData);
    if (temp.isEmpty()) {
        // An empty path has three causes: no data, an error with its text, or a tab without a
        // journal, for which nothing is shown.
        if (noData)
            QMessageBox::information(m_window, exportTitle(),
                                     mainWindowTr("Нет данных для экспорта. Измените условия фильтров."));
        else if (!error.isEmpty())
            QMessageBox::critical(m_window, exportTitle(), error);
        return;
    }
    QInputDialog input(m_window);
    input.setWindowTitle(exportTitle());
    input.setLabelText(mainWindowTr("Задайте имя файла для экспорта.\nЕсли поле оставить пустым, имя будет "
                                    "сформировано автоматически."));
    input.setTextValue(name);
    input.setOkButtonText(mainWindowTr("OK"));
    input.setCancelButtonText(mainWindowTr("Отмена"));
    input.resize(700, input.sizeHint().height());
    // From here on the temporary file exists, so each way out of this slot has to remove it.
    if (input.exec() != QDialog::Accepted) {
        QFile::remove(temp);
        return;
    }
    // A cleared field leaves the generated name in place, as the dialog text promises.
    if (!input.textValue().isEmpty())
        name = input.textValue();
    QString shown;
    const QString failure = copyToDrive(temp, mountPoint, name, &shown,
                                        label.isValid() ? label.toString() : QStringLiteral("<DUMMY>"));
    QFile::remove(temp);
    if (failure.isEmpty())
        QMessageBox::information(m_window, exportTitle(), mainWindowTr("Файл создан успешно.\n%1").arg(shown));
    else
        QMessageBox::critical(m_window, exportTitle(), failure);
}
