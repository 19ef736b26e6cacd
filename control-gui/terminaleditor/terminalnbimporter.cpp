/*
 * Imports a terminal's notebook from a separated text file, with a preview before anything is
 * written. importFile asks for the file, readCsv and parseCsv turn it into rows, and the dialog
 * shows them grouped in a tree. buildPreview also cleans m_rows in place, and intAccept later
 * sends those same rows, so what is imported is what was shown. Rows with too few fields are left
 * out of both steps.
 */
#include "terminalnbimporter.h"

#include "log/onepassargs.h"

#include "ui_terminalnbimporter.h"

#include "appstate.h"
#include "controlsettings.h"
#include "zurvdatabase.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTextCodec>
#include <QTextStream>

namespace {

// The first three fields form the caption of a group and the last three its columns. Together with
// the host id they fill the seven placeholders of the import query.
constexpr int kNotebookFields = 6;
const char kLastImportKey[] = "TerminalEditor/LastNBImport";

bool isSeparator(QChar c)
{
    // All three separators are accepted at once, even mixed in one file, so a field that contains
    // a comma must be quoted.
    return c == QLatin1Char('\t') || c == QLatin1Char(',') || c == QLatin1Char(';');
}

// The positions' files join notebook names with "|" and "," and mark links with "-->": inside
// an imported field they become blanks, so "Иванов, И.И." stays one name.
QString cleanField(QString field)
{
    field.replace(QLatin1String("-->"), QLatin1String(" "));
    field.replace(QLatin1Char('|'), QLatin1Char(' '));
    field.replace(QLatin1Char(','), QLatin1Char(' '));
    return field;
}

// The counts go below the result text, which stays the one the operators know.
void showResult(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& counts)
{
    QMessageBox box(icon, applicationTitle, text, QMessageBox::Ok, parent);
    box.setInformativeText(counts);
    box.exec();
}

} // namespace

TerminalNBImporter::TerminalNBImporter(uint hostId, ZURVDatabase* db, const Rows& rows, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_TerminalNBImporter)
    , m_hostId(hostId)
    , m_db(db)
    , m_rows(rows)
{
    ui->setupUi(this);
    setWindowTitle(applicationTitle + tr(" - импорт записной книжки терминала"));
    QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("Импортировать"));
    // Importing stays locked until buildPreview finds at least one usable row, which is why that
    // call comes last.
    ok->setEnabled(false);
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    connect(ok, &QPushButton::clicked, this, &TerminalNBImporter::intAccept);
    connect(ui->buttonBox->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &QDialog::reject);
    setModal(true);
    restoreWindowGeometry(this, QString());
    buildPreview();
}

TerminalNBImporter::~TerminalNBImporter()
{
    saveWindowGeometry(this, QString());
    delete ui;
}

void TerminalNBImporter::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

// Meant to run once per dialog: it takes the header out of m_rows, so a second run would use up
// the first data row as a header.
void TerminalNBImporter::buildPreview()
{
    QTreeWidget* tree = ui->twNB;
    tree->setSortingEnabled(false);
    tree->clear();
    tree->setColumnCount(0);
    if (!m_rows.isEmpty()) {
        QStringList header = m_rows.takeFirst();
        // The header names all six fields, but the first three appear only in the captions, so
        // their titles are cut off. A header of three or fewer titles is used whole.
        if (header.size() > 3)
            header = header.mid(3);
        tree->setHeaderLabels(header);
        tree->setColumnWidth(0, 350);
        tree->setColumnWidth(1, 150);
        tree->setColumnWidth(2, 200);
    }
    for (Row& row : m_rows) {
        // An empty line parses as one empty field and is dropped here, like any other short row.
        if (row.size() < kNotebookFields)
            continue;
        // Only the six notebook fields are shown and imported; a trailing separator adds a seventh.
        row = row.mid(0, kNotebookFields);
        for (QString& field : row)
            field = cleanField(field);
        // Empty parts leave no separator behind: "Ops", "" and "Shift" give "Ops / Shift".
        QString caption = row.at(0);
        if (!row.at(1).isEmpty())
            caption += QLatin1String(" / ") + row.at(1);
        if (!row.at(2).isEmpty())
            caption += QLatin1String(" / ") + row.at(2);
        QTreeWidgetItem* group = nullptr;
        // Rows with the same caption share one group even when they are apart in the file. The
        // grouping affects only the display; each row is imported on its own.
        for (int i = 0; i < tree->topLevelItemCount() && !group; ++i) {
            if (tree->topLevelItem(i)->text(0) == caption)
                group = tree->topLevelItem(i);
        }
        if (!group) {
            group = new QTreeWidgetItem(tree, QStringList{caption});
            group->setFirstColumnSpanned(true);
        }
        new QTreeWidgetItem(group, QStringList{row.at(3), row.at(4), row.at(5)});
    }
    if (tree->topLevelItemCount() > 0) {
        ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
    } else {
        // With nothing to import, the tree shows a single disabled explanation and the import
        // button stays off.
        tree->setColumnCount(1);
        tree->setHeaderLabels(QStringList{QString()});
        tree->setColumnWidth(0, 400);
        auto* item = new QTreeWidgetItem(tree, QStringList{tr("Файл не содержит данных или имеет некорректный формат")});
        item->setFlags(Qt::NoItemFlags);
    }
    tree->expandAll();
}

void TerminalNBImporter::intAccept()
{
    m_imported = 0;
    m_failed = 0;
    m_db->dbBeginTransaction();
    for (const Row& row : qAsConst(m_rows)) {
        if (row.size() < kNotebookFields)
            continue;
        // The host id comes first, then the six fields in file order, matching the order of the
        // placeholders.
        QVariantList values{QVariant(m_hostId)};
        for (int i = 0; i < kNotebookFields; ++i)
            values << row.at(i);
        bool ok = false;
        if (QSqlQuery* q = m_db->dbExec(QStringLiteral("select * from add_terminal_nb(?,?,?,?,?,?,?)"), values, true,
                                        false)) {
            // A row counts as imported only if the query ran and returned a row; an empty result
            // counts as failed.
            ok = q->next();
            q->finish();
            delete q;
        }
        ok ? ++m_imported : ++m_failed;
    }
    // Rows that went in stay, whatever happened to the others.
    m_db->dbCommit();
    const QString counts = tr("Импортировано записей: %1\nЗаписей с ошибками: %2").arg(m_imported).arg(m_failed);
    // The dialog closes only when no row failed. Otherwise it stays open behind the message with
    // the counts.
    if (m_failed == 0) {
        accept();
        showResult(this, QMessageBox::Information, tr("Импорт успешно завершен."), counts);
    } else {
        showResult(this, QMessageBox::Critical, tr("При импорте возникли ошибки."), counts);
    }
}

// Splits the text one character at a time. The input "a""b";c gives the fields a"b and c: the
// second quote closes the section, the third follows directly and so adds a quote and reopens it,
// and the fourth closes it before the separator.
TerminalNBImporter::Rows TerminalNBImporter::parseCsv(const QString& text)
{
    enum State { Unquoted, Quoted, QuoteSeen };
    Rows rows;
    int pos = 0;
    const int size = text.size();
    while (pos < size) {
        State state = Unquoted;
        Row row;
        QString field;
        bool rowDone = false;
        const auto endField = [&] {
            row << field;
            field.clear();
        };
        while (!rowDone) {
            // The last row is kept even without a line break after it. A text that does end in a
            // line break gives no extra empty row, since the outer loop stops first.
            if (pos >= size) {
                if (state == Quoted)
                    return rows; // an unclosed quote loses only its own row
                endField();
                rows << row;
                break;
            }
            const QChar c = text.at(pos++);
            // Checked before separators and line breaks, so inside quotes both are ordinary
            // characters and a field may span several lines.
            if (state == Quoted) {
                if (c == QLatin1Char('"'))
                    state = QuoteSeen;
                else
                    field += c;
            } else if (isSeparator(c)) {
                endField();
                state = Unquoted;
            } else if (c == QLatin1Char('\n')) {
                endField();
                rows << row;
                rowDone = true;
            } else if (c == QLatin1Char('"')) {
                // Opens a quoted section; right after one closed it stands for a quote.
                if (state == QuoteSeen)
                    field += c;
                state = Quoted;
            } else {
                field += c;
                // Leaving QuoteSeen here means that a later quote opens a new section instead of
                // being added as a character.
                state = Unquoted;
            }
        }
    }
    return rows;
}

TerminalNBImporter::Rows TerminalNBImporter::readCsv(QIODevice* device)
{
    QTextStream stream(device);
    // The system's codec applies to files without a byte order mark; with one, the detection
    // switched on below chooses the Unicode encoding.
    stream.setCodec(QTextCodec::codecForLocale());
    stream.setAutoDetectUnicode(true);
    return parseCsv(stream.readAll());
}

bool TerminalNBImporter::importFile(uint hostId, ZURVDatabase* db, QWidget* parent)
{
    QSettings settings(mainConfigFile, QSettings::IniFormat);
    openIniSettings(settings);
    const QString lastPath = settings.value(QLatin1String(kLastImportKey)).toString();
    const QString path = QFileDialog::getOpenFileName(parent, tr("Выберите файл для импорта"), lastPath,
                                                      tr("CSV файлы (*.csv);;Все файлы (*.*)"), nullptr,
                                                      QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    if (path.isEmpty())
        return false;
    // The path is remembered as soon as it is chosen, whether or not the import succeeds, and the
    // dialog starts there next time.
    if (path != lastPath) {
        settings.setValue(QLatin1String(kLastImportKey), path);
        settings.sync();
    }
    QFile file(path);
    // Text mode turns "\r\n" into "\n". parseCsv depends on this, because it would keep a "\r" as
    // part of the last field.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox box(QMessageBox::Critical, applicationTitle,
                        OnePass(tr("Ошибка при открытии файла!\n\nФайл:%1\nОшибка:%2"), path, int(file.error())),
                        QMessageBox::Ok, parent);
        box.exec();
        return false;
    }
    const Rows rows = readCsv(&file);
    file.close();
    auto* dialog = new TerminalNBImporter(hostId, db, rows, parent);
    // True means that the dialog was accepted, which happens only after an import without failed
    // rows.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    delete dialog;
    return accepted;
}
