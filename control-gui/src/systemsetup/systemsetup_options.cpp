// The first page: options of the control GUI itself and the printer for event printing.
#include "systemsetupdialog.h"

#include "appstate.h"
#include "controlsettings.h"
#include "mainwindow.h"
#include "rawprinter.h"
#include "setuphelpers.h"
#include "systemsetupform.h"
#include "zurvdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QSettings>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the page with the program options and the event printer, loads the present values and
// writes them back on request. The values live in three places: database options, the main ini
// file and two rows of tb_stm_settings, and the saving methods also update the global variables
// that mirror them. The save button runs saveProgramOptions first and goes on to savePrinters only
// if that succeeded. For most controls isValueChanged decides whether to write, and
// storeOriginalValue makes the written value the new reference for the next comparison.
void SystemSetupDialog::buildProgramOptionsPage()
{
    QWidget* toolbar = nullptr;
    ui->tabControlMisc = makeSetupPage("tabControlMisc", "toolbarControlMisc", &toolbar);
    ui->btSaveControlMisc = makeSetupToolButton(toolbar, "btSaveControlMisc", tr("Сохранить изменения"),
                                                ":/images/database_save.png", 90, 28, QStyle::SP_DialogSaveButton);
    QFont bold = ui->btSaveControlMisc->font();
    bold.setBold(true);
    ui->btSaveControlMisc->setFont(bold);
    addSetupToolbarButton(toolbar, ui->btSaveControlMisc);
    closeSetupToolbar(toolbar);
    addSetupToolbarLine(ui->tabControlMisc, "lineControlMisc");

    auto* misc = new QGroupBox(tr("Разное"), ui->tabControlMisc);
    misc->setObjectName(QStringLiteral("gbMisc"));
    misc->setFlat(true);
    auto* form = new QFormLayout(misc);
    ui->edTimezoneDiff = new QSpinBox(misc);
    ui->edTimezoneDiff->setObjectName(QStringLiteral("edTimezoneDiff"));
    // The range lets the difference be negative, for places west of UTC, in whole hours.
    ui->edTimezoneDiff->setRange(-24, 24);
    ui->edTimezoneDiff->setAccelerated(true);
    ui->edTimezoneDiff->setMaximumWidth(90);
    form->addRow(tr("Разница между локальным временем и UTC, в часах"), ui->edTimezoneDiff);
    auto check = [misc](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, misc);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    ui->cbAlerterEnabled =
        check("cbAlerterEnabled", tr("Выводить баннер о Неисправности или Аварии при перекрытии основного окна"));
    ui->cbTrainerModeEnabled =
        check("cbTrainerModeEnabled", tr("Включить функционал ZUD (Комплекс инструктажа и тренажа)"));
    form->addRow(ui->cbAlerterEnabled);
    form->addRow(ui->cbTrainerModeEnabled);
    auto* line = new QFrame(misc);
    line->setObjectName(QStringLiteral("line_2"));
    line->setFrameShape(QFrame::HLine);
    form->addRow(line);
    ui->cbHighDpi = check("cbHighDpi", tr("Масштабировать интерфейс (для экранов с большим DPI)"));
    form->addRow(ui->cbHighDpi);
    ui->cbScreensaver = check("cbScreensaver", tr("Хранитель экрана"));
    form->addRow(ui->cbScreensaver);
    ui->lScreensaverTo = new QLabel(tr("Таймаут на активацию, в минутах"), misc);
    ui->lScreensaverTo->setObjectName(QStringLiteral("lScreensaverTo"));
    ui->lScreensaverTo->setIndent(16);
    ui->edScreensaverTo = new QSpinBox(misc);
    ui->edScreensaverTo->setObjectName(QStringLiteral("edScreensaverTo"));
    // The minimum is 1 because a timeout of 0 minutes is how a switched-off screensaver is stored.
    ui->edScreensaverTo->setRange(1, 32767);
    ui->edScreensaverTo->setValue(10);
    ui->edScreensaverTo->setMaximumWidth(90);
    form->addRow(ui->lScreensaverTo, ui->edScreensaverTo);

    auto* print = new QGroupBox(tr("Печать"), ui->tabControlMisc);
    print->setObjectName(QStringLiteral("gbPrint"));
    print->setFlat(true);
    auto* printForm = new QFormLayout(print);
    ui->cbPrinters = new QComboBox(print);
    ui->cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    ui->cbPrinters->setItemDelegate(new QStyledItemDelegate(ui->cbPrinters));
    ui->cbPrinters->setMaxVisibleItems(20);
    ui->cbPrinters->setDuplicatesEnabled(true);
    auto* printersLabel = new QLabel(tr("Принтер"), print);
    printersLabel->setObjectName(QStringLiteral("lPrinters"));
    printersLabel->setBuddy(ui->cbPrinters);
    printForm->addRow(printersLabel, ui->cbPrinters);
    ui->lPrinter = new QLabel(tr("Адрес"), print);
    ui->lPrinter->setObjectName(QStringLiteral("lPrinter"));
    ui->edPrinter = new QLineEdit(QStringLiteral("/dev/usb/lp0"), print);
    ui->edPrinter->setObjectName(QStringLiteral("edPrinter"));
    printForm->addRow(ui->lPrinter, ui->edPrinter);
    ui->cbPrintEvents = new QCheckBox(tr("Выводить важные события системы мониторинга на принтер"), print);
    ui->cbPrintEvents->setObjectName(QStringLiteral("cbPrintEvents"));
    ui->cbPrintEvents->setToolTip(tr("Только для построчной печати"));
    printForm->addRow(ui->cbPrintEvents);
    ui->tabControlMisc->layout()->addWidget(misc);
    ui->tabControlMisc->layout()->addWidget(print);
    // QLayout has no addStretch, so the cast relies on makeSetupPage giving the page a
    // QVBoxLayout. A different layout type there would make this line invalid.
    static_cast<QVBoxLayout*>(ui->tabControlMisc->layout())->addStretch();

    // The order matters: a failed option write has already shown its message, and the printer part
    // with its final "saved" message must not follow it.
    connect(ui->btSaveControlMisc, &QToolButton::clicked, this, [this] {
        if (saveProgramOptions())
            savePrinters();
    });
    // Index 0 is the line printer entry that loadPrinters puts first. The address and the event
    // printing box apply to that entry alone, so they disappear for any system printer.
    connect(ui->cbPrinters, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        for (QWidget* w : {static_cast<QWidget*>(ui->lPrinter), static_cast<QWidget*>(ui->edPrinter),
                           static_cast<QWidget*>(ui->cbPrintEvents)})
            w->setVisible(index == 0);
    });
}

// The value 2 is Qt::Checked. The timeout and its label can be used only while the screensaver is
// on.
void SystemSetupDialog::on_cbScreensaver_stateChanged(int state)
{
    ui->lScreensaverTo->setEnabled(state == 2);
    ui->edScreensaverTo->setEnabled(state == 2);
}

// Puts the stored values into the controls. The database options come from the dbOptions map
// already in memory, the screensaver from its global variable, and the DPI setting is read from
// the ini file.
void SystemSetupDialog::loadProgramOptions()
{
    ui->edTimezoneDiff->setValue(dbOptions.value(QStringLiteral("TIMEZONE_DIFF")).toInt());
    // The stored number is the check state itself, 0 for off and 2 for on, the same numbers
    // saveProgramOptions writes. An option missing from the map reads as 0, so the box is off.
    ui->cbTrainerModeEnabled->setCheckState(Qt::CheckState(dbOptions.value(QStringLiteral("TRAINER_ENABLED")).toInt()));
    ui->cbAlerterEnabled->setCheckState(Qt::CheckState(dbOptions.value(QStringLiteral("ALERTER_ENABLED")).toInt()));
    ui->cbScreensaver->setChecked(screensaverMinutes > 0);
    // With the screensaver off the stored value is 0, below the minimum of the spin box, so 10 is
    // offered instead. A stored 25 shows as ticked with 25 minutes.
    ui->edScreensaverTo->setValue(screensaverMinutes > 0 ? screensaverMinutes : 10);
    // setChecked emits nothing when the state stays the same, so the enabled state of the timeout
    // is set by a direct call.
    on_cbScreensaver_stateChanged(int(ui->cbScreensaver->checkState()));
    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    // Off is stored as "1" and on as "2", and a missing key counts as off. On loading, an empty
    // text is off too, and any text other than "1" is on.
    const QString highDpi = main.value(QStringLiteral("MAIN/HighDPI"), QStringLiteral("1")).toString();
    ui->cbHighDpi->setChecked(!highDpi.isEmpty() && highDpi != QLatin1String("1"));
}

// Writes the options and returns false after reporting the first failure. There is no common
// transaction: database options written before the failure stay written, and since their reference
// values were already moved on, a second attempt does not repeat them.
bool SystemSetupDialog::saveProgramOptions()
{
    QString error;
    // Pairs each control with its option name so that one loop serves the three. The loop tells
    // the spin box apart by its pointer and treats the others as check boxes, so a new entry of
    // another widget type needs its own branch.
    const struct
    {
        QWidget* control;
        const char* option;
    } options[] = {{ui->edTimezoneDiff, "TIMEZONE_DIFF"},
                   {ui->cbTrainerModeEnabled, "TRAINER_ENABLED"},
                   {ui->cbAlerterEnabled, "ALERTER_ENABLED"}};
    for (const auto& o : options) {
        if (!isValueChanged(o.control))
            continue;
        const int value = o.control == ui->edTimezoneDiff ? ui->edTimezoneDiff->value()
                                                          : int(static_cast<QCheckBox*>(o.control)->checkState());
        if (!db->dbSetIntOption(QLatin1String(o.option), value, error)) {
            showCritical(this, error);
            return false;
        }
        // Written: a return to the loaded value later is a change to write.
        storeOriginalValue(o.control);
        // The running program works with these variables, so they follow at once, after the
        // database write has succeeded. The two flags are true for the fully checked state, 2, and
        // for no other value.
        if (o.control == ui->edTimezoneDiff)
            timeZoneDiffHours = value;
        else if (o.control == ui->cbTrainerModeEnabled)
            trainerEnabled = value == 2;
        else
            alerterEnabled = value == 2;
    }
    // A ticked box with 15 minutes gives 15, an unticked one gives 0 whatever the spin box shows.
    // Unlike the DPI value, this is written at each save without a comparison.
    screensaverMinutes = ui->cbScreensaver->isChecked() ? ui->edScreensaverTo->value() : 0;
    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    main.setValue(QStringLiteral("MAIN/SSaver"), screensaverMinutes);
    // Taken once before the write and used again after it, since storeOriginalValue makes the
    // control count as unchanged.
    const bool highDpiChanged = isValueChanged(ui->cbHighDpi);
    if (highDpiChanged)
        main.setValue(QStringLiteral("MAIN/HighDPI"), ui->cbHighDpi->isChecked() ? QStringLiteral("2") : QStringLiteral("1"));
    // A write that did not land is reported and the dialog stays open.
    if (!syncPrivateSettings(main)) {
        showCritical(this, tr("Ошибка записи файла %1").arg(QDir::toNativeSeparators(mainConfigFile)));
        return false;
    }
    // This comes after the successful sync, so after a failed write the box still counts as
    // changed and the next save tries again. The dialog property tells code holding the dialog
    // that the scaling setting was altered.
    if (highDpiChanged) {
        setProperty("highdpichanged", true);
        storeOriginalValue(ui->cbHighDpi);
    }
    return true;
}

// Fills the printer list and shows the present event printer, either as a selected system printer
// or as an address for the line printer entry.
void SystemSetupDialog::loadPrinters()
{
    ui->edPrinter->clear();
    ui->cbPrinters->clear();
    // This entry has to stay first: visibility, loading and saving all recognise the line printer
    // by index 0.
    ui->cbPrinters->addItem(tr("< Строчный (матричный) принтер >"));
    if (featureSettings.value(QStringLiteral("ShowSystemPrinters")).toBool())
        ui->cbPrinters->addItems(QPrinterInfo::availablePrinterNames());
    // The fixed string match ignores letter case. A name that is not in the list gives -1, which
    // becomes index 0: with "/dev/usb/lp0" stored, the line printer entry is selected and the path
    // goes into the address box below.
    const int index = ui->cbPrinters->findText(eventPrinterName, Qt::MatchFixedString);
    ui->cbPrinters->setCurrentIndex(qMax(index, 0));
    // A slash or backslash marks a name as a device path or share. A plain name missing from the
    // list leaves the address empty.
    if (eventPrinterName.contains(QLatin1Char('/')) || eventPrinterName.contains(QLatin1Char('\\')))
        ui->edPrinter->setText(eventPrinterName);
    ui->cbPrintEvents->setChecked(eventPrintingEnabled && ui->cbPrinters->currentIndex() == 0);
}

// Writes one row of the settings table in its own transaction. The statement updates the row whose
// id matches and inserts it if there is none, so the caller need not know whether the setting
// exists. On failure the text is in error and nothing is shown here.
bool SystemSetupDialog::storeStmSetting(int id, const QVariant& value, QString& error)
{
    return db->dbExecuteInTransaction(
        QStringLiteral("update or insert into tb_stm_settings (stm_settings_id, settings_data) values (?, ?) "
                       "matching (stm_settings_id)"),
        QVariantList{id, value}, error);
}

// Saves the printer name in row 100 and the event printing state in row 101. These are two
// transactions, so the printer may already be stored and in use when the second write fails.
bool SystemSetupDialog::savePrinters()
{
    QString error;
    // The list and the address together make up one stored value, so a change in either writes it
    // and resets both references.
    if (isValueChanged(ui->cbPrinters) || isValueChanged(ui->edPrinter)) {
        const QString printer = ui->cbPrinters->currentIndex() > 0 ? ui->cbPrinters->currentText()
                                                                   : ui->edPrinter->text().trimmed();
        if (!storeStmSetting(100, printer.toUtf8(), error)) {
            showCritical(this, error);
            return false;
        }
        eventPrinterName = printer;
        storeOriginalValue(ui->cbPrinters);
        storeOriginalValue(ui->edPrinter);
        RawPrinter::setPrintDevice(printer);  // a running printer takes it with its next batch
    }
    // Event printing exists only for the line printer. With a system printer chosen, 0 is stored
    // even if the hidden box is still ticked; otherwise the check state is stored as a digit, "2"
    // for ticked.
    const int printing = ui->cbPrinters->currentIndex() == 0 ? int(ui->cbPrintEvents->checkState()) : 0;
    if (!storeStmSetting(101, QByteArray::number(printing), error)) {
        showCritical(this, error);
        return false;
    }
    eventPrintingEnabled = printing != 0;
    // The confirmation stands here because this is the last step of the save button, reached when
    // the options and both printer rows are written.
    showMessageBox(tr("Изменения сохранены"), QString(), false, this);
    return true;
}
