/*
 * Shows the sound events of a voice version in a table, lets the operator listen to, clear or
 * replace the file of each event, and stores the result as a version. The cells are the working
 * copy: the event id sits in the user data of column 0 and the file id in that of column 5, and
 * voiceConfText turns them into the text to save. Both saving and creating end in finishVoiceSave,
 * which assigns the new version to the position through assignVoiceVersion. That step also saves
 * the panel form, because the form's version refers to the voice version. Playback is separate and
 * works on temporary files and the outputs in audioOutputs.
 */
#include "terminaleditor.h"

#include "simplelistselectdialog.h"
#include "simplesortedtablewidgetitem.h"
#include "terminaleditorform.h"
#include "appstate.h"
#include "voicepcmfile.h"
#include "voiceselectdialog.h"
#include "zurvdatabase.h"

#include <QAudioOutput>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>
#include <QTableWidget>

// Sound events of the position: one row per event with its file of the voice configuration
// version the position loads (setup type 2), listening on the workstation's own output.

namespace {

// Drops the extension in any letter case and shows the description only when it adds something.
// "bell.ALAW" with "Door bell" gives "bell  /  Door bell"; "bell.alaw" with "bell" or with nothing
// gives just "bell".
QString voiceFileText(QString name, QString info)
{
    static const QRegularExpression alaw(QStringLiteral("\\.alaw"), QRegularExpression::CaseInsensitiveOption);
    name = name.trimmed().remove(alaw);
    info = info.trimmed().remove(alaw);
    return !info.isEmpty() && info != name ? name + QStringLiteral("  /  ") + info : name;
}

} // namespace

void TerminalEditor::setVoiceTableHeaders(bool withTitles)
{
    QTableWidget* table = ui->tableVoices;
    table->setColumnCount(6);
    // Columns 1 to 4 hold the buttons and need no title. QTableWidget::clear() removes the headers
    // too, so this runs again after each clear; empty titles go with the placeholder row.
    const QStringList titles{tr("Событие"), QString(), QString(), QString(), QString(), tr("Звуковой файл")};
    table->setHorizontalHeaderLabels(withTitles ? titles : QStringList{"", "", "", "", "", ""});
}

void TerminalEditor::loadSoundEvents()
{
    {
        QComboBox* events = ui->edConfSourceFreePttEvent;
        // Clearing and refilling the box would otherwise announce index changes that no operator
        // made.
        const QSignalBlocker blocker(events);
        events->clear();
        // The first entry, with id 0, stands for "no event" and is there even without a database.
        events->addItem(QIcon(QStringLiteral(":/images/audio-volume-muted.png")), tr("Не выдавать"), 0);
        if (QSqlQuery* query = db ? db->dbQuery(QStringLiteral("select * from tb_voice_events")) : nullptr) {
            // A row with a null id ends the list, just as the end of the result does.
            while (query->next() && !query->record().value(QStringLiteral("vc_event_id")).isNull())
                events->addItem(QIcon(QStringLiteral(":/images/audio-volume-high.png")),
                                query->record().value(QStringLiteral("vc_event_name")).toString(),
                                query->record().value(QStringLiteral("vc_event_id")).toInt());
            query->finish();
            delete query;
        }
    }
    QTableWidget* table = ui->tableVoices;
    table->clear();
    table->setRowCount(0);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (int column = 1; column <= 4; ++column) {
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        table->setColumnWidth(column, 29);
    }
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setVoiceTableHeaders(true);
    // A position without a voice version starts from the first one the database offers. It is
    // recorded before the table is filled, because later saves read key 2.
    if (configVersions.value(2, -1) == -1 && db) {
        QString error;
        configVersions.insert(2, db->dbGetFirstVoiceVersion(error));
        setConfigVersions(configVersions, 2);
    }
    // If the version is still -1, the cast makes it uint(-1), which populateVoiceTable turns away
    // at once.
    populateVoiceTable(uint(configVersions.value(2, -1)), QString());
}

// Rebuilds the table from a stored version and reports whether it has any events. An empty name
// means "take it from the database"; a name given by the caller takes precedence.
bool TerminalEditor::populateVoiceTable(uint version, QString name)
{
    if (version == uint(-1))
        return false;
    QTableWidget* table = ui->tableVoices;
    ui->lVoiceConfigName->clear();
    setChangedMarks(false);
    // Filling the cells would otherwise emit change signals for each one, as if the operator had
    // edited them.
    const QSignalBlocker blocker(table);
    // With sorting on, setting the item of column 0 could move the new row at once, and the
    // remaining cells would land in another event's row. The rows are sorted once, after all are
    // complete.
    table->setSortingEnabled(false);
    table->clear();
    table->setRowCount(0);
    setVoiceTableHeaders(true);

    QSqlQuery* query = db ? db->dbExec(QStringLiteral("select * from load_voice_conf(?)"), QVariantList{version}) : nullptr;
    while (query && query->next()) {
        const QSqlRecord r = query->record();
        if (r.value(QStringLiteral("vc_event_id")).isNull())
            break;
        const int eventId = r.value(QStringLiteral("vc_event_id")).toInt();
        if (name.isEmpty())
            name = r.value(QStringLiteral("vc_version_info")).toString();
        const int row = table->rowCount();
        table->insertRow(row);
        auto* event = new SimpleSortedTableWidgetItem(r.value(QStringLiteral("vc_event_name")).toString());
        event->setData(Qt::UserRole, eventId);
        table->setItem(row, 0, event);
        const char* const kinds[] = {"play", "stop", "clear", "select"};
        for (int k = 0; k < 4; ++k) {
            auto* button = new QPushButton(table);
            button->setFlat(true);
            // The name carries the action and the property carries the event, for instance
            // "play_7" and 7. voiceButtonClicked needs both, since all buttons share that slot.
            button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(kinds[k])).arg(eventId));
            button->setProperty("eventId", eventId);
            if (k == 0)
                button->setIcon(QIcon(QStringLiteral(":/images/voice_play.png")));
            else if (k == 1)
                button->setIcon(QIcon(QStringLiteral(":/images/voice_stop.png")));
            else if (k == 2)
                button->setIcon(QIcon(QStringLiteral(":/images/delete_red.png")));
            else
                button->setText(QStringLiteral("..."));
            connect(button, &QPushButton::clicked, this, &TerminalEditor::voiceButtonClicked);
            // The table takes ownership of the button, so removing the rows also removes the
            // buttons.
            table->setCellWidget(row, k + 1, button);
        }
        const QVariant fileId = r.value(QStringLiteral("vc_file_id"));
        auto* file = new SimpleSortedTableWidgetItem(
            fileId.isNull() ? QString()
                            : voiceFileText(r.value(QStringLiteral("vc_file_name")).toString(),
                                            r.value(QStringLiteral("vc_file_info")).toString()));
        // A null integer marks an event without a file. It stays distinct from id 0, which a plain
        // toInt() would give for both.
        file->setData(Qt::UserRole, fileId.isNull() ? QVariant(QVariant::Int) : QVariant(fileId.toInt()));
        table->setItem(row, 5, file);
    }
    if (query) {
        query->finish();
        delete query;
    }
    const bool filled = table->rowCount() > 0;
    if (filled) {
        ui->lVoiceConfigName->setText(name.isEmpty() ? tr("<Без названия>") : name);
        ui->btVoiceVersionSave->setEnabled(true);
        table->sortItems(0, Qt::AscendingOrder);
    } else {
        // A single disabled row across all six columns explains the empty list. Its user data of
        // -1 keeps it from looking like event 0.
        table->insertRow(0);
        auto* placeholder = new QTableWidgetItem(tr("В системе не настроен список звуковых событий"));
        placeholder->setData(Qt::UserRole, -1);
        placeholder->setFlags(Qt::NoItemFlags);
        table->setItem(0, 0, placeholder);
        table->setSpan(0, 0, 1, 6);
        setVoiceTableHeaders(false);
        ui->btVoiceVersionSave->setEnabled(false);
    }
    return filled;
}

QString TerminalEditor::voiceConfText() const
{
    QString text;
    const QTableWidget* table = ui->tableVoices;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* event = table->item(row, 0);
        const QTableWidgetItem* file = table->item(row, 5);
        const QVariant fileId = file ? file->data(Qt::UserRole) : QVariant();
        // Event 7 with file 31 followed by event 9 without a file gives "7=31,9=,", and chopping
        // the last comma leaves "7=31,9=". An event without a file is still listed, with nothing
        // after the equals sign. On an empty table the chop has no effect.
        text += QStringLiteral("%1=%2,")
                    .arg(event ? event->data(Qt::UserRole).toInt() : 0)
                    .arg(fileId.isNull() ? QString() : QString::number(fileId.toInt()));
    }
    text.chop(1);
    return text;
}

// The position takes the voice version: a new UI configuration version that refers to it, and
// the version the terminal must load. The first error of the two steps, or an empty text.
QString TerminalEditor::assignVoiceVersion(int version)
{
    // This must come first: saveUiConfiguration reads key 2 to store the voice version with the
    // form, and would otherwise refer to the previous one.
    setConfigVersion(2, version);
    const QString saveError = saveUiConfiguration();
    QString error;
    if (!db)
        error = tr("нет соединения с базой данных");
    else if (!db->dbSetTerminalConfVersions(hostId, uint(version), 2, int(currentUserId), error) && error.isEmpty())
        error = db->db.lastError().text();
    // The second step is tried even when the form could not be saved; if both fail, the error of
    // the save is returned.
    return saveError.isEmpty() ? error : saveError;
}

void TerminalEditor::on_btVoiceVersionLoad_clicked()
{
    auto* dialog = new SimpleListSelectDialog(
        db, tr("Выбор звуковой конфигурации"),
        QStringLiteral("select vc_version_id, vc_version_info from tb_voice_version"), this);
    // The conditions run in this order on purpose: cancelling leaves the table untouched, and a
    // version without events is shown but not assigned to the position.
    if (dialog->exec() == QDialog::Accepted && populateVoiceTable(uint(dialog->selectedId), dialog->selectedText)) {
        const QString error = assignVoiceVersion(dialog->selectedId);
        // A failed assignment is not kept silent: the position would still load the old voices.
        if (!error.isEmpty())
            QMessageBox::critical(this, windowTitle(), tr("Ошибка при сохранении конфигурации!\n%1").arg(error),
                                  QMessageBox::Ok);
    }
    dialog->deleteLater();
}

// After save_voice_conf: the success text only when the version was created and the position
// took it; otherwise the first error, and the edits keep their changed marks.
void TerminalEditor::finishVoiceSave(int created, const QString& error)
{
    // The assignment is attempted only for a version that was really created without an error;
    // otherwise the error of the creation is passed on.
    QString failure = created <= 0 || !error.isEmpty() ? error : assignVoiceVersion(created);
    if (created <= 0 || !failure.isEmpty()) {
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при сохранении конфигурации!\n%1").arg(failure),
                              QMessageBox::Ok);
        return;
    }
    setChangedMarks(false);
    // Fewer than two rows may mean that the table holds only the placeholder, so it is read again
    // from the new version.
    if (ui->tableVoices->rowCount() < 2)
        populateVoiceTable(uint(created), QString());
    QMessageBox::information(this, windowTitle(), tr("Конфигурация сохранена"));
}

void TerminalEditor::on_btVoiceVersionSave_clicked()
{
    if (!db)
        return;
    QString error;
    // Saving passes the current version and no name; creating passes -1 and the name typed by the
    // operator. Both send the same text of the table.
    const int created = db->dbSaveVoiceConf(configVersions.value(2, -1), voiceConfText(), QString(), error);
    finishVoiceSave(created, error);
}

void TerminalEditor::on_btVoiceVersionCreate_clicked()
{
    if (!db)
        return;
    // The label shows the name of the loaded version, which serves as the starting point for the
    // new name.
    const QString proposed =
        ui->lVoiceConfigName->text().isEmpty() ? tr("Новая конфигурация") : ui->lVoiceConfigName->text();
    auto* dialog = new QInputDialog(this);
    dialog->setWindowTitle(tr("Новая звуковая конфигурация"));
    dialog->setLabelText(tr("Задайте название конфигурации"));
    dialog->setTextValue(proposed);
    dialog->setOkButtonText(tr("OK"));
    dialog->setCancelButtonText(tr("Отмена"));
    dialog->resize(350, dialog->sizeHint().height());
    while (dialog->exec() == QDialog::Accepted) {
        const QString name = dialog->textValue();
        if (name.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), tr("Название не может быть пустым!"), QMessageBox::Ok);
            // The same dialog opens again with its state kept, until a name is given or the
            // operator cancels. A failed save does not bring it back, because finishVoiceSave has
            // already reported the error.
            continue;
        }
        QString error;
        const int created = db->dbSaveVoiceConf(-1, voiceConfText(), name, error);
        finishVoiceSave(created, error);
        break;
    }
    dialog->deleteLater();
}

void TerminalEditor::stopVoiceOutputs()
{
    // Outputs are stopped but stay in the list; stopping one that has already finished does
    // nothing.
    for (QAudioOutput* output : audioOutputs)
        output->stop();
}

void TerminalEditor::voiceButtonClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const int eventId = button->property("eventId").toInt();
    QTableWidget* table = ui->tableVoices;
    int row = -1;
    // The row is looked up by event id because the table is sorted after the buttons are made, so
    // a row number stored with the button could be out of date.
    for (int r = 0; r < table->rowCount() && row < 0; ++r)
        if (table->item(r, 0) && table->item(r, 0)->data(Qt::UserRole).toInt() == eventId)
            row = r;
    if (row < 0)
        return;
    table->selectRow(row);
    QTableWidgetItem* file = table->item(row, 5);
    const QString name = button->objectName();
    // Button names consist of one action word and a number, so only one of these branches can
    // match.
    if (name.contains(QLatin1String("play"))) {
        // Earlier playback stops before anything else, so two sounds never overlap, and pressing
        // play on an event without a file simply gives silence.
        stopVoiceOutputs();
        const QVariant fileId = file ? file->data(Qt::UserRole) : QVariant();
        if (fileId.isNull() || fileId.toInt() < 0 || !db)
            return;
        QString error;
        const QString extracted = db->dbExtractVoiceFile(fileId.toInt(), tmpDir, true, error);
        if (!error.isEmpty()) {
            QMessageBox::critical(this, applicationTitle,
                                  tr("Ошибка при загрузке файла!\n\nФайл:%1\nОшибка:%2").arg(extracted, error),
                                  QMessageBox::Ok);
            return;
        }
        playPcmFile(makeVoicePcmTempFile(extracted, false, true));
    } else if (name.contains(QLatin1String("stop"))) {
        stopVoiceOutputs();
    } else if (name.contains(QLatin1String("clear"))) {
        if (!file)
            return;
        file->setText(QString());
        // The same null integer that populateVoiceTable uses for "no file", so voiceConfText
        // writes this event with an empty value. Nothing reaches the database until the operator
        // saves.
        file->setData(Qt::UserRole, QVariant(QVariant::Int));
        setChangedMarks(true);
    } else if (name.contains(QLatin1String("select"))) {
        auto* dialog = new VoiceSelectDialog(db, true, this);
        // A cancelled dialog leaves the old file and the changed marks as they were.
        if (dialog->exec() == QDialog::Accepted && file) {
            file->setText(dialog->selectedFileName);
            file->setData(Qt::UserRole, dialog->selectedFileId);
            setChangedMarks(true);
        }
        dialog->deleteLater();
    }
}

void TerminalEditor::playPcmFile(const QString& path)
{
    QString warning;
    QAudioOutput* output = startPcmPlayback(path, this, &warning);
    // A warning does not end playback by itself; only a null output does.
    if (!warning.isEmpty())
        emit logMsg(warning);
    if (!output)
        return;
    audioOutputs << output;
    // Passing this as the context ends the connection when the editor is destroyed. A normal end
    // or a stop() also reaches StoppedState, but without an error, so only real failures are
    // logged.
    connect(output, &QAudioOutput::stateChanged, this, [this, output](QAudio::State state) {
        if (state == QAudio::StoppedState && output->error() != QAudio::NoError)
            emit logMsg(QStringLiteral("audioOutput: error %1").arg(int(output->error())));
    });
}
