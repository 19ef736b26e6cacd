#pragma once

#include <QDialog>

class QCalendarWidget;
class QDialogButtonBox;
class QTimeEdit;

// Sets this computer's date, time and hardware clock through sudo. A command that fails is
// reported with its text and exit code, and the dialog stays open.
class DateTimeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DateTimeDialog(QWidget* parent = nullptr);
    ~DateTimeDialog() override;

    // The longest one step of setting the clock may take.
    enum { StepLimitMs = 10000 };

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void intAccept();

private:
    QCalendarWidget* edDate;
    QTimeEdit* edTime;
    QDialogButtonBox* buttonBox;
};
