/*
 * Lets the user pick a date and a time and sets the computer's clocks to them by running date and
 * hwclock through sudo. The constructor builds the widgets in code and fills them with the current
 * local time, after which they stand still. intAccept() turns them into three commands run in
 * order and closes the dialog with accept() once all have succeeded, so an accepted result means
 * that each command returned 0.
 */
#include "datetimedialog.h"

#include "log/onepassargs.h"
#include "process/childprocess.h"

#include "appstate.h"
#include "controlsettings.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>

DateTimeDialog::DateTimeDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DateTimeDialog"));
    resize(400, 400);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    edDate = new QCalendarWidget(this);
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setMinimumDate(QDate(2000, 8, 10));
    edDate->setFirstDayOfWeek(Qt::Monday);
    edDate->setGridVisible(true);
    edDate->setSelectionMode(QCalendarWidget::SingleSelection);
    edDate->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    edDate->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    edDate->setNavigationBarVisible(true);
    edDate->setDateEditEnabled(true);
    grid->addWidget(edDate, 0, 0, 1, 2);
    auto* label = new QLabel(tr("Время"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, 1, 0);
    edTime = new QTimeEdit(this);
    edTime->setObjectName(QStringLiteral("edTime"));
    edTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edTime->setMinimumWidth(100);
    edTime->setMaximumWidth(120);
    QFont font = edTime->font();
    font.setPointSize(12);
    edTime->setFont(font);
    // With wrapping, a step up from hour 23 goes on to 0 instead of stopping there.
    edTime->setWrapping(true);
    edTime->setAccelerated(true);
    grid->addWidget(edTime, 1, 1);
    grid->addItem(new QSpacerItem(20, 17, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 1);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttonBox, 3, 0, 1, 2);

    setWindowTitle(applicationTitle + tr(" - изменение системной даты"));
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("Установить"));
    // The button is connected to intAccept(), and the box's accepted signal is not connected to
    // accept(): a failed command must leave the dialog open for another try.
    connect(ok, &QPushButton::clicked, this, &DateTimeDialog::intAccept);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Отмена"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setModal(true);
    // Equal minimum and maximum sizes hold the window at the size given by resize() above.
    setMinimumSize(size());
    setMaximumSize(size());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    edDate->setSelectedDate(QDate::currentDate());
    edTime->setTime(QTime::currentTime());
}

DateTimeDialog::~DateTimeDialog() = default;

void DateTimeDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

void DateTimeDialog::intAccept()
{
    // The order matters. Setting a bare date with date -s also puts the time to midnight, so the
    // time must follow it, and hwclock then copies the finished system time to the hardware clock.
    // arg() looks for a percent sign with a digit, so %Y or %T reach date unchanged.
    const QStringList commands{
        QStringLiteral("date +%Y%m%d -s %1").arg(edDate->selectedDate().toString(QStringLiteral("yyyyMMdd"))),
        QStringLiteral("date +%T -s %1").arg(edTime->time().toString(QStringLiteral("hh:mm:ss"))),
        QStringLiteral("hwclock --systohc")};
    const QString sudo = sudoProgram();
    // Splitting at spaces is enough, as the formats above put none inside an argument: "date +%T
    // -s 14:05:09" becomes the four words date, +%T, -s and 14:05:09.
    for (const QString& command : commands) {
        // A failed step leaves the clock half set: stop there and say which step failed. The
        // window waits for each step: sudo gets no input (a password it asked for on a pipe
        // nobody writes froze the window for good) and at most StepLimitMs.
        const int code = ChildProcess::execute(sudo, command.split(QLatin1Char(' ')), StepLimitMs);
        if (code != 0) {
            QMessageBox::critical(
                this, windowTitle(),
                OnePass(tr("Команда \"%1\" не выполнена, код %2."), QStringLiteral("sudo ") + command, code));
            return;
        }
    }
    accept();
}
