// The editor's event texts: the tab with their list, add, edit and delete, and the dictionary page
// that exports them as a "snmp_event_language" document or SQL and imports such a document.
#include "mcevent.h"
#include "monitoringcomplect.h"
#include "monitoringcomplectform.h"
#include "queryrows.h"
#include "zurvdatabase.h"

#include "xml/xmlnesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>

namespace {
QString cellText(QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

void selectAndFocus(QTableWidget* table, int row)
{
    table->selectRow(row);
    table->setFocus(Qt::OtherFocusReason);
}

// Ids and languages need more than the narrow width once ids have five digits.
void fitColumns(QTableWidget* t, std::initializer_list<int> columns)
{
    for (int c : columns) {
        t->resizeColumnToContents(c);
        if (t->columnWidth(c) < 40)
            t->setColumnWidth(c, 40);
    }
}

QTableWidgetItem* tickItem(bool ticked)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

bool ticked(QTableWidget* t, int row, int column)
{
    const QTableWidgetItem* item = t->item(row, column);
    return item && (item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked;
}

bool hasMark(QTableWidget* t, int row, int column)
{
    const QTableWidgetItem* item = t->item(row, column);
    return item && (item->flags() & Qt::ItemIsUserCheckable);
}

void setMarks(QTableWidget* t, int column, bool on)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (hasMark(t, r, column))
            t->item(r, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

const QLatin1String kDocumentName("snmp_event_language");
const QLatin1String kEntryName("TB_SNMP_EVENT_LANGUAGE");
} // namespace

void MonitoringComplect::populateEventLanguage()
{
    QTableWidget* t = ui->tableWidget_6;
    clearTable(t);
    t->setRowCount(0);
    t->setSortingEnabled(false);
    setupTable(t, {tr("ID"), tr("Язык"), tr("Текст")});
    t->setColumnWidth(0, 40);
    const auto rows = takeQueryRows(
        database->dbQuery(QStringLiteral("select id_event, lang, status_text from tb_snmp_event_language order by id_event")));
    for (const QVariantList& r : rows)
        appendRow(t, r);
    connect(t, &QTableWidget::doubleClicked, this, &MonitoringComplect::on_tableWidget_6_doubleClicked,
            Qt::UniqueConnection);
    t->setSortingEnabled(true);
}

void MonitoringComplect::on_pushButton_11_clicked()
{
    QTableWidget* t = ui->tableWidget_6;
    const int n = t->rowCount();
    if (focusObjectOld == QLatin1String("tableWidget_6")) {
        auto* dialog = new MCEvent(database, eventDictionary, this, 0, QString(), QString(), 1);
        connect(dialog, &MCEvent::EventLanguageChange, this, &MonitoringComplect::populateEventLanguage);
        dialog->exec();
        delete dialog;
        t->setFocus(Qt::OtherFocusReason);
    }
    t->selectRow(n);
}

void MonitoringComplect::on_pushButton_12_clicked()
{
    QTableWidget* t = ui->tableWidget_6;
    const int r = t->currentRow();
    if (focusObjectOld != QLatin1String("tableWidget_6") || r < 0)
        return;
    auto* dialog = new MCEvent(database, eventDictionary, this, idAt(t, r), cellText(t, r, 1), cellText(t, r, 2), 2);
    connect(dialog, &MCEvent::EventLanguageChange, this, &MonitoringComplect::populateEventLanguage);
    dialog->exec();
    delete dialog;
    selectAndFocus(t, r);
}

void MonitoringComplect::on_pushButton_13_clicked()
{
    QTableWidget* t = ui->tableWidget_6;
    const int r = t->currentRow();
    if (focusObjectOld != QLatin1String("tableWidget_6") || r < 0)
        return;
    const int n = t->rowCount();
    const QString id = cellText(t, r, 0).trimmed();
    const QString lang = cellText(t, r, 1).trimmed();
    const QString text = cellText(t, r, 2).trimmed();
    if (askYesNo(this, editorTitle, tr("Удалить фразу \"%1 %2 - %3\"?").arg(id, lang, text)))
        releaseQuery(database->dbExec(
            QStringLiteral("delete from tb_snmp_event_language where id_event = ? and trim(lang) = trim(?)"),
            QVariantList{id, lang}));
    emit EventLanguageChange();
    selectAndFocus(t, r == n - 1 ? n - 2 : r);
}

void MonitoringComplect::on_tableWidget_6_doubleClicked()
{
    focusObjectOld = QStringLiteral("tableWidget_6");
    on_pushButton_12_clicked();
}

// ---- dictionary export ----------------------------------------------------------------------------

void MonitoringComplect::populatetableWidget_11()
{
    QTableWidget* t = ui->tableWidget_11;
    clearTable(t);
    t->setSortingEnabled(false);
    setupTable(t, {QString(), tr("ID"), tr("Язык"), tr("Текст")});
    t->setColumnWidth(0, 40);
    const auto rows = takeQueryRows(
        database->dbQuery(QStringLiteral("select id_event, lang, status_text from tb_snmp_event_language order by id_event")));
    for (const QVariantList& r : rows) {
        const int row = t->rowCount();
        t->insertRow(row);
        t->setItem(row, 0, tickItem(false));
        auto* id = new QTableWidgetItem;
        id->setData(Qt::DisplayRole, r.value(0).toInt());
        t->setItem(row, 1, id);
        t->setItem(row, 2, new QTableWidgetItem(r.value(1).toString().trimmed()));
        t->setItem(row, 3, new QTableWidgetItem(r.value(2).isNull() ? QString() : r.value(2).toString()));
    }
    fitColumns(t, {1, 2});
    connect(t, &QTableWidget::cellChanged, this, &MonitoringComplect::onUploadLanguageRefresh, Qt::UniqueConnection);
    t->setSortingEnabled(true);
}

void MonitoringComplect::onUploadLanguageRefresh()
{
    if (ui->radioButton_5->isChecked())
        onUploadLanguageRefresh_XML();
    else if (ui->radioButton_6->isChecked())
        onUploadLanguageRefresh_SQL();
}

QDomElement MonitoringComplect::do_TB_SNMP_EVENT_LANGUAGE(QDomDocument& domDoc, QString ID_EVENT, QString LANG,
                                                          QString STATUS_TEXT)
{
    QDomElement entry = MonitoringModelXml::makeElement(domDoc, kEntryName, ID_EVENT, QString());
    entry.appendChild(MonitoringModelXml::makeElement(domDoc, QStringLiteral("ID_EVENT"), QString(), ID_EVENT));
    entry.appendChild(MonitoringModelXml::makeElement(domDoc, QStringLiteral("LANG"), QString(), LANG));
    entry.appendChild(MonitoringModelXml::makeElement(domDoc, QStringLiteral("STATUS_TEXT"), QString(), STATUS_TEXT));
    return entry;
}

void MonitoringComplect::onUploadLanguageRefresh_XML()
{
    QTableWidget* t = ui->tableWidget_11;
    QDomDocument doc{QString(kDocumentName)};
    QDomElement root = doc.createElement(kDocumentName);
    doc.appendChild(root);
    for (int r = 0; r < t->rowCount(); ++r)
        if (ticked(t, r, 0))
            root.appendChild(do_TB_SNMP_EVENT_LANGUAGE(doc, cellText(t, r, 1), cellText(t, r, 2), cellText(t, r, 3)));
    ui->textEdit_4->setPlainText(doc.toString(1));
}

QString MonitoringComplect::eventLanguageStatement(const QString& id, const QString& lang, const QString& text)
{
    const auto quoted = [](QString v) {
        return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    return QStringLiteral("UPDATE OR INSERT INTO TB_SNMP_EVENT_LANGUAGE (ID_EVENT, LANG, STATUS_TEXT) VALUES (%1, %2, %3) "
                          "MATCHING (ID_EVENT, LANG)^")
        .arg(id, quoted(lang), quoted(text));
}

void MonitoringComplect::onUploadLanguageRefresh_SQL()
{
    QTableWidget* t = ui->tableWidget_11;
    QString script;
    for (int r = 0; r < t->rowCount(); ++r)
        if (ticked(t, r, 0))
            script += eventLanguageStatement(cellText(t, r, 1), cellText(t, r, 2), cellText(t, r, 3)) + QLatin1Char('\n');
    ui->textEdit_4->setPlainText(script);
}

void MonitoringComplect::on_checkBox_7_stateChanged(int arg1)
{
    QTableWidget* t = ui->tableWidget_11;
    disconnect(t, &QTableWidget::cellChanged, this, &MonitoringComplect::onUploadLanguageRefresh);
    setMarks(t, 0, arg1 != 0);
    onUploadLanguageRefresh();
    connect(t, &QTableWidget::cellChanged, this, &MonitoringComplect::onUploadLanguageRefresh, Qt::UniqueConnection);
}

void MonitoringComplect::on_radioButton_5_clicked()
{
    onUploadLanguageRefresh();
}

void MonitoringComplect::on_radioButton_6_clicked()
{
    onUploadLanguageRefresh();
}

void MonitoringComplect::on_pushButton_20_clicked()
{
    const QString name = chooseSaveFile(QLatin1String("/") + kDocumentName);
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(ui->textEdit_4->toPlainText().toUtf8());
}

// ---- dictionary import ----------------------------------------------------------------------------

void MonitoringComplect::on_pushButton_21_clicked()
{
    const QString name = chooseOpenFile(QLatin1String("/") + kDocumentName);
    QFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    // A document from elsewhere: its reader recurses per level.
    QDomDocument document;
    if (XmlNesting::ReadDocument(file.readAll(), document) != XmlNesting::Read::Ok)
        document = QDomDocument();
    file.close();
    xmlLanguageItems.clear();
    ParseXmlLanguageDocument(document.documentElement(), 0);
    RefreshXmlLanguageTable();
}

void MonitoringComplect::ParseXmlLanguageDocument(QDomNode node, int doclevel)
{
    const QString parent = node.toElement().tagName();
    if (node.hasChildNodes())
        ++doclevel;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) {
            const QString tag = child.toElement().tagName();
            if (tag == kEntryName && parent == kDocumentName && doclevel == 1) {
                xmlLanguageItems.append(SLanguageItem());
            } else if (parent == kEntryName && doclevel == 2 && !xmlLanguageItems.isEmpty()) {
                SLanguageItem& last = xmlLanguageItems.last();
                const QString text = child.toElement().text();
                if (tag == QLatin1String("ID_EVENT"))
                    last.idEvent = text;
                else if (tag == QLatin1String("LANG"))
                    last.language = text;
                else if (tag == QLatin1String("STATUS_TEXT"))
                    last.statusText = text;
            }
        }
        ParseXmlLanguageDocument(child, doclevel);
    }
}

bool MonitoringComplect::checkTextItemExisting(QString ID, QString LANG)
{
    QTableWidget* t = ui->tableWidget_11;
    for (int r = 0; r < t->rowCount(); ++r)
        if (cellText(t, r, 1) == ID && cellText(t, r, 2) == LANG)
            return true;
    return false;
}

void MonitoringComplect::RefreshXmlLanguageTable()
{
    QTableWidget* t = ui->tableWidget_12;
    clearTable(t);
    t->setSortingEnabled(false);
    setupTable(t, {QString(), QString(), tr("ID"), tr("Язык"), tr("Текст")});
    for (int c = 0; c < 4; ++c)
        t->setColumnWidth(c, 40);
    const bool take = ui->checkBox_8->isChecked();
    const bool replace = ui->checkBox_9->isChecked();
    for (const SLanguageItem& entry : xmlLanguageItems) {
        const bool exists = checkTextItemExisting(entry.idEvent, entry.language);
        const int row = t->rowCount();
        t->insertRow(row);
        t->setItem(row, 0, tickItem(take));
        auto* mark = exists ? tickItem(replace) : new QTableWidgetItem;
        if (!exists)
            mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        t->setItem(row, 1, mark);
        const QString cells[] = {entry.idEvent, entry.language, entry.statusText};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (exists) {
                item->setForeground(Qt::black);
                item->setBackground(QColor(255, 92, 92));
            }
            t->setItem(row, 2 + c, item);
        }
    }
    fitColumns(t, {2, 3});
    t->setSortingEnabled(true);
}

void MonitoringComplect::on_checkBox_8_stateChanged(int arg1)
{
    setMarks(ui->tableWidget_12, 0, arg1 != 0);
}

void MonitoringComplect::on_checkBox_9_stateChanged(int arg1)
{
    setMarks(ui->tableWidget_12, 1, arg1 != 0);
}

void MonitoringComplect::Event_Language_Load()
{
    if (!askYesNo(this, editorTitle, tr("Загрузить данные в систему?")))
        return;
    QTableWidget* t = ui->tableWidget_12;
    ui->progressBar->setRange(0, t->rowCount());
    ui->progressBar->reset();
    ui->progressBar->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int r = 0; r < t->rowCount(); ++r) {
        const bool take = ticked(t, r, 0) && (!hasMark(t, r, 1) || ticked(t, r, 1));
        if (take)
            releaseQuery(database->dbExec(
                QStringLiteral("update or insert into tb_snmp_event_language (id_event, lang, status_text) "
                               "values (?, ?, ?) matching (id_event, lang)"),
                QVariantList{cellText(t, r, 2), cellText(t, r, 3), cellText(t, r, 4)}));
        ui->progressBar->setValue(r + 1);
    }
    ui->progressBar->hide();
    QApplication::restoreOverrideCursor();
}

void MonitoringComplect::on_pushButton_22_clicked()
{
    Event_Language_Load();
    emit EventLanguageChange();
}
