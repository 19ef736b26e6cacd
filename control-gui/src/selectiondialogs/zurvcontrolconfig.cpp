/*
 * Shows an INI file as a list of sections, a list of the chosen section's parameters and a text
 * box with the chosen parameter's value. Selection drives the data downwards: a new current row in
 * one list refills the next widget and records the section or key path that later edits use.
 * Adding and removing depend on which list had the focus before the button was clicked, so focus
 * changes are tracked throughout. Additions go through a small dialog that writes to the same
 * settings object. Each edit reaches that object at once, so Ok and Cancel of the main window just
 * close it.
 */
#include "zurvcontrolconfig.h"

#include "appstate.h"
#include "yesnoquestion.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

namespace {
QPushButton* fixedButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// The column count comes first because QTableWidget applies header labels just to columns that
// already exist.
void setupList(QTableWidget* table, const QStringList& labels)
{
    table->setColumnCount(labels.size());
    table->setHorizontalHeaderLabels(labels);
    table->setShowGrid(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
}

// Falls back to the first row while no row is current, which lets a freshly filled list act as if
// its first entry were chosen. An empty table has no item there and gives an empty string.
QString cellText(const QTableWidget* table, int column)
{
    const int row = table->currentRow() < 0 ? 0 : table->currentRow();
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}
} // namespace

ZURVControlConfig::ZURVControlConfig(QWidget* parent)
    : QDialog(parent)
    , m_settings(mainConfigFile, QSettings::IniFormat)
    , m_titleText(tr("расширенные настройки"))
{
    // Has to come before the first read or write: QSettings decodes and encodes the file's text
    // with this codec, and Cyrillic values would not be read as UTF-8 without it.
    m_settings.setIniCodec("UTF-8");
    setObjectName(QStringLiteral("ZURVControlConfig"));
    resize(663, 547);
    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    label = new QLabel(tr("Секция"), this);
    label->setObjectName(QStringLiteral("label"));
    label_2 = new QLabel(tr("Параметр"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    pushButton_2 = fixedButton(this, "pushButton_2", tr("Добавить"));
    pushButton_3 = fixedButton(this, "pushButton_3", tr("Удалить"));
    tableWidget_1 = new QTableWidget(this);
    tableWidget_1->setObjectName(QStringLiteral("tableWidget_1"));
    tableWidget_2 = new QTableWidget(this);
    tableWidget_2->setObjectName(QStringLiteral("tableWidget_2"));
    label_3 = new QLabel(tr("Значение параметра"), this);
    label_3->setObjectName(QStringLiteral("label_3"));
    pushButton = fixedButton(this, "pushButton", tr("Сохранить"));
    textEdit_1 = new QTextEdit(this);
    textEdit_1->setObjectName(QStringLiteral("textEdit_1"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(label_2, 0, 1);
    grid->addWidget(pushButton_2, 0, 2);
    grid->addWidget(pushButton_3, 0, 4);
    grid->addWidget(tableWidget_1, 1, 0);
    grid->addWidget(tableWidget_2, 1, 1, 1, 4);
    grid->addWidget(label_3, 2, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 1, 1, 2);
    grid->addWidget(pushButton, 2, 4);
    grid->addWidget(textEdit_1, 3, 0, 1, 5);
    for (int row = 0; row < 4; ++row)
        grid->setRowStretch(row, QVector<int>{1, 10, 1, 5}.at(row));
    grid->setColumnStretch(0, 7);
    grid->setColumnStretch(1, 10);
    outer->addLayout(grid, 0, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(buttonBox, 1, 0);
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Binds the on_<objectName>_clicked slots by name, so the buttons must exist and carry their
    // object names by now. Renaming "pushButton_2", for example, would silently cut off
    // on_pushButton_2_clicked.
    QMetaObject::connectSlotsByName(this);

    setWindowTitle(QStringLiteral("%1 - %2").arg(applicationTitle, m_titleText));
    setModal(true);
    connect(tableWidget_1, &QTableWidget::currentCellChanged, this, &ZURVControlConfig::populate_tableWidget_2);
    tableWidget_1->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color:rgb(238,238,238);font-weight: normal; }"));
    populate_tableWidget_1();
    // Connected before the section list asks for the focus, so that the first focus report already
    // marks the right label.
    connect(qApp, &QApplication::focusChanged, this, &ZURVControlConfig::FocusObjectMemo);
    tableWidget_1->selectRow(0);
    tableWidget_1->setFocus();
}

ZURVControlConfig::~ZURVControlConfig()
{
    // The children give up the focus while they are destroyed: no focus report may reach the
    // half-destroyed window.
    disconnect(qApp, nullptr, this, nullptr);
}

// Signals are cut before the rows go, because removing them moves the current cell and would run
// the populate slots on a half-emptied table. The cut drops every connection made from the table's
// signals, so a caller that refills the table must connect currentCellChanged again.
void ZURVControlConfig::emptyList(QTableWidget* table)
{
    table->clearSelection();
    table->disconnect();
    table->clearContents();
    table->setRowCount(0);
}

// Rebuilds both lists from the settings. The parameter list is emptied first, so no parameters of
// an old section remain if the file has no sections. No row is current after the refill, so the
// closing call shows the parameters of the first section.
void ZURVControlConfig::populate_tableWidget_1()
{
    emptyList(tableWidget_2);
    emptyList(tableWidget_1);
    connect(tableWidget_1, &QTableWidget::currentCellChanged, this, &ZURVControlConfig::populate_tableWidget_2);
    setupList(tableWidget_1, {tr("Секция")});
    const QStringList groups = m_settings.childGroups();
    for (const QString& group : groups) {
        const int row = tableWidget_1->rowCount();
        tableWidget_1->insertRow(row);
        tableWidget_1->setItem(row, 0, new QTableWidgetItem(group));
    }
    if (tableWidget_1->rowCount() > 0)
        populate_tableWidget_2();
}

// The key list is read inside the section's group and is therefore relative to it, while the
// hidden second column keeps the full path. Section "SNMPControlServer" with key "TrapCommunity"
// gives "SNMPControlServer/TrapCommunity", which later lookups use without opening a group.
void ZURVControlConfig::populate_tableWidget_2()
{
    if (tableWidget_1->rowCount() == 0) {
        emptyList(tableWidget_2);
        return;
    }
    m_currentSection = cellText(tableWidget_1, 0);
    emptyList(tableWidget_2);
    connect(tableWidget_2, &QTableWidget::currentCellChanged, this, &ZURVControlConfig::populate_textEdit_1);
    setupList(tableWidget_2, {tr("Параметр"), tr("Путь")});
    tableWidget_2->setColumnHidden(1, true);
    // beginGroup and endGroup must stay paired: the object is shared by all slots, and a group
    // left open would be put before every later path.
    m_settings.beginGroup(m_currentSection);
    const QStringList keys = m_settings.allKeys();
    m_settings.endGroup();
    for (const QString& key : keys) {
        const int row = tableWidget_2->rowCount();
        tableWidget_2->insertRow(row);
        tableWidget_2->setItem(row, 0, new QTableWidgetItem(key));
        tableWidget_2->setItem(row, 1, new QTableWidgetItem(m_currentSection + QLatin1Char('/') + key));
    }
}

// Ignores the row it is given and takes the path from the table's current row. The value's type
// picks its text form, and the two properties on the text box remember that form for saving. Both
// are reset first, so a plain value shown after a binary one is not saved as hex. The bytes 01 and
// FF appear as "01ff".
void ZURVControlConfig::populate_textEdit_1(int)
{
    m_currentKeyPath = cellText(tableWidget_2, 1);
    const QVariant value = m_settings.value(m_currentKeyPath);
    textEdit_1->setProperty("ishex", false);
    textEdit_1->setProperty("islist", false);
    if (value.type() == QVariant::ByteArray) {
        textEdit_1->setPlainText(QString::fromLatin1(value.toByteArray().toHex()));
        textEdit_1->setProperty("ishex", true);
    } else if (value.type() == QVariant::StringList) {
        // An unquoted "," makes QSettings read a list; its text form would be empty.
        textEdit_1->setPlainText(value.toStringList().join(QStringLiteral(", ")));
        textEdit_1->setProperty("islist", true);
    } else {
        textEdit_1->setPlainText(value.toString());
    }
}

// Reverses the text form chosen when the value was loaded, so binary data and lists keep their
// type in the file. There is no sync here; QSettings writes the change out later by itself.
void ZURVControlConfig::on_pushButton_clicked()
{
    const QString text = textEdit_1->toPlainText();
    if (textEdit_1->property("ishex").toBool()) {
        // Line breaks and tabs become spaces and then vanish, so hex may be typed in groups: "01
        // ff", a new line and "0a" give three bytes.
        const QByteArray hex = text.simplified().toUtf8().replace(' ', QByteArray());
        m_settings.setValue(m_currentKeyPath, QByteArray::fromHex(hex));
    } else if (textEdit_1->property("islist").toBool()) {
        // Trimming undoes the ", " used for display: "a, b" is stored as the items "a" and "b".
        QStringList items = text.split(QLatin1Char(','));
        for (QString& item : items)
            item = item.trimmed();
        m_settings.setValue(m_currentKeyPath, items);
    } else {
        m_settings.setValue(m_currentKeyPath, text);
    }
}

// Clicking a button moves the focus to it, so the widget that lost the focus tells the button's
// slot which list was meant. A null widget on either side, as when the application gains or loses
// the focus, leaves the remembered name as it was. The signal covers the whole application, so
// widgets of other windows are recorded too.
void ZURVControlConfig::FocusObjectMemo(QWidget* old, QWidget* now)
{
    if (old)
        m_previousFocus = old->objectName();
    if (now)
        FocusObjectName(now);
}

// Highlights the caption of the list that has the focus; with the focus anywhere else both
// captions are plain.
void ZURVControlConfig::FocusObjectName(QWidget* now)
{
    m_currentFocus = now->objectName();
    const QString on = QStringLiteral("font-weight: bold; color: #1c32aa;");
    const QString off = QStringLiteral("font-weight: normal; color: black;");
    label->setStyleSheet(m_currentFocus == QLatin1String("tableWidget_1") ? on : off);
    label_2->setStyleSheet(m_currentFocus == QLatin1String("tableWidget_2") ? on : off);
}

// Adds a section or a parameter depending on the list that had the focus before, and does nothing
// if it was another widget. The dialog writes straight into m_settings, so the list has to be read
// again afterwards. Giving the focus back to the list matters: the dialog has changed the
// remembered name, and the next click needs the list to be the widget losing the focus.
void ZURVControlConfig::on_pushButton_2_clicked()
{
    if (m_previousFocus == QLatin1String("tableWidget_1")) {
        ZURVControlConfigEdt dialog(1, &m_settings, m_currentSection, nullptr);
        dialog.setModal(true);
        dialog.exec();
        m_settings.sync();
        populate_tableWidget_1();
        tableWidget_1->setFocus();
    } else if (m_previousFocus == QLatin1String("tableWidget_2")) {
        ZURVControlConfigEdt dialog(2, &m_settings, m_currentSection, nullptr);
        dialog.setModal(true);
        dialog.exec();
        m_settings.sync();
        populate_tableWidget_2();
        tableWidget_2->setFocus();
    }
}

// Removes parameters only; with the section list focused before the click it does nothing. With no
// current row the first parameter is taken, and the question shows its full path before anything
// is removed.
void ZURVControlConfig::on_pushButton_3_clicked()
{
    if (m_previousFocus != QLatin1String("tableWidget_2") || tableWidget_2->rowCount() == 0)
        return;
    m_currentKeyPath = cellText(tableWidget_2, 1);
    if (!askYesNoQuestion(this, m_titleText, tr("Удалить %1?").arg(m_currentKeyPath), tr("Да"), tr("Нет")))
        return;
    m_settings.remove(m_currentKeyPath);
    m_settings.sync();
    populate_tableWidget_2();
    tableWidget_2->setFocus();
}

// The settings object is borrowed and must outlive the dialog. Modes other than 1 and 2 get no
// title, and Ok writes nothing for them.
ZURVControlConfigEdt::ZURVControlConfigEdt(int mode, QSettings* settings, const QString& section, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_section(section)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("ZURVControlConfigEdt"));
    resize(397, 88);
    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    grid->addWidget(lineEdit, 0, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttonBox, 1, 0);
    outer->addLayout(grid, 0, 0);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    if (mode == 1)
        setWindowTitle(tr("Добавление секции"));
    else if (mode == 2)
        setWindowTitle(tr("Добавление параметра"));
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("OK"));
    // Ok also closes the dialog through the box's accepted signal. Both slots run within the same
    // click, before exec() returns, so the caller already finds the new entry.
    connect(ok, &QPushButton::clicked, this, &ZURVControlConfigEdt::onSave);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Отмена"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// An INI section exists only through its keys, so a new section is made by writing a placeholder
// key into it. A new parameter starts with a single space as its value.
void ZURVControlConfigEdt::onSave()
{
    const QString name = lineEdit->text();
    if (m_mode == 2) {
        m_settings->setValue(QStringLiteral("%1/%2").arg(m_section, name), QStringLiteral(" "));
    } else if (m_mode == 1) {
        m_settings->setValue(QStringLiteral("%1/%2").arg(name, QStringLiteral("temporary")), QStringLiteral(" "));
        // Touches the top-level key only. The name "abc" leaves "abc/temporary" in place, while an
        // empty name gives "/temporary", which QSettings reduces to "temporary", and that is
        // dropped again here.
        m_settings->remove(QStringLiteral("temporary"));
    }
}
