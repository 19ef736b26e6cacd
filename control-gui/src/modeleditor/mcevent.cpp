/*
 * Adds or edits one phrase of the event dictionary, identified by event id and language together.
 * Mode 1 adds a phrase and proposes an id; any other mode edits, with the identifying fields
 * locked so that only the text can change. OK is detached from the button box and tied to
 * onSave(), which refuses a duplicate, writes the row, emits EventLanguageChange and only then
 * accepts.
 */
#include "mcevent.h"

#include "monitoringcomplect.h"
#include "queryrows.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

// The values id_event, lang and status_text are used only when editing; in mode 1 they are
// ignored.
MCEvent::MCEvent(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent, int id_event, QString lang,
                 QString status_text, int modeValue)
    : QDialog(parent), database(db), eventDictionary(dictionary), mode(modeValue)
{
    setObjectName(QStringLiteral("MCEvent"));
    resize(582, 131);
    setWindowTitle(QStringLiteral("Dialog"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    comboBox = new QComboBox;
    comboBox->setObjectName(QStringLiteral("comboBox"));
    comboBox->setFixedWidth(80);
    lineEdit = new QLineEdit;
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setFixedSize(80, 22);
    lineEdit_2 = new QLineEdit;
    lineEdit_2->setObjectName(QStringLiteral("lineEdit_2"));
    // The id goes to an integer column and the text to one of 255 characters: a word for the id
    // or a longer text would make the write fail while the dialog closes as if it had saved.
    lineEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,9}")), lineEdit));
    lineEdit_2->setMaxLength(255);
    grid->addWidget(namedLabel(tr("Язык"), "label_2"), 0, 0);
    grid->addWidget(comboBox, 0, 1);
    grid->addWidget(namedLabel(tr("ID"), "label"), 0, 2);
    grid->addWidget(lineEdit, 0, 3);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    grid->addWidget(namedLabel(tr("Текст"), "label_3"), 1, 0);
    grid->addWidget(lineEdit_2, 1, 1, 1, 4);
    top->addLayout(grid);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // OK saves first; only onSave() accepts.
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    // Cuts the button's link to the box, so a click no longer makes the box emit accepted() and
    // close the dialog through the connection above. It drops all connections from the button's
    // signals, so it has to come before the one to onSave() below.
    ok->disconnect();

    auto* languages = new QStandardItemModel(0, 1, this);
    languages->setHorizontalHeaderLabels({tr("Язык")});
    languages->appendRow(new QStandardItem(QStringLiteral("en")));
    languages->appendRow(new QStandardItem(QStringLiteral("ru")));
    comboBox->setModel(languages);
    comboBox->setModelColumn(0);
    comboBox->setCurrentIndex(0);

    if (mode == 1) {
        int proposed = 0;
        const auto rows = takeQueryRows(
            database->dbQuery(QStringLiteral("select max(id_event) as id_event from tb_snmp_event_language")));
        // With 41 as the highest id the proposal is 42. On an empty table max() still returns one
        // row holding null, which reads as 0 and gives 1. The field stays editable, so an existing
        // id can be typed in to add its phrase in the other language.
        if (!rows.isEmpty())
            proposed = rows.last().value(0).toInt() + 1;
        title = tr("Добавление фразы");
        lineEdit->setText(QString::number(proposed));
    } else {
        // The id and the language select the row in the update, so they must stay as they were
        // opened.
        lineEdit->setEnabled(false);
        comboBox->setEnabled(false);
        title = tr("Редактирование фразы");
        // Both sides are trimmed because the language may arrive padded with blanks, and "ru "
        // would then match no entry.
        for (int r = 0; r < languages->rowCount(); ++r)
            if (languages->item(r)->text().trimmed() == lang.trimmed())
                comboBox->setCurrentIndex(r);
        lineEdit->setText(QString::number(id_event));
        lineEdit_2->setText(status_text);
    }
    setWindowTitle(title);
    ok->setText(tr("OK"));
    cancel->setText(tr("Отмена"));
    // The fields are filled before these connections are made, so OK starts enabled and reacts
    // only to what is typed afterwards.
    connect(ok, &QPushButton::clicked, this, &MCEvent::onSave);
    // An emptied id would fail the write in the same way: OK waits for a number.
    connect(lineEdit, &QLineEdit::textChanged, ok, [this, ok] { ok->setEnabled(lineEdit->hasAcceptableInput()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

MCEvent::~MCEvent() = default;

void MCEvent::onSave()
{
    const QString id = lineEdit->text();
    const QString text = lineEdit_2->text();
    const QString lang = comboBox->currentText();
    // Only adding can meet an existing row. The count covers id and language together, so "42 ru"
    // can be added while "42 en" exists.
    if (mode == 1) {
        const auto rows = takeQueryRows(database->dbExec(
            QStringLiteral("select count(*) as cnt from tb_snmp_event_language where id_event = ? and lang = ?"),
            QVariantList{id, lang}));
        if (!rows.isEmpty() && rows.first().value(0).toInt() > 0) {
            MonitoringComplect::inform(
                this, title,
                tr("Запись с идентификатором \"%1 %2\" уже существует.\n Повторное добавление невозможно!").arg(id, lang));
            // Returns without accept(), so the dialog stays open and another id or language can be
            // chosen.
            return;
        }
        releaseQuery(database->dbExec(
            QStringLiteral("insert into tb_snmp_event_language (id_event, lang, status_text) values (?, ?, ?)"),
            QVariantList{id, lang, text}));
    } else {
        // The language is trimmed on both sides, so a value stored with padding is still found.
        releaseQuery(database->dbExec(QStringLiteral("update tb_snmp_event_language set status_text = ? where "
                                                     "id_event = ? and trim(lang) = trim(?)"),
                                      QVariantList{text, id.trimmed(), lang}));
    }
    // Emitted after the write, so a receiver that reads the table again can find the new text.
    emit EventLanguageChange();
    accept();
}
