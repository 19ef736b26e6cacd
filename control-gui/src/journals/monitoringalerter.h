#pragma once

#include <QWidget>

class QGridLayout;
class QPropertyAnimation;
class QPushButton;

// The alarm pop-up: slides down from the top edge of the screen over every window and slides back
// up when its button is clicked.
class MonitoringAlerter : public QWidget
{
    Q_OBJECT
public:
    explicit MonitoringAlerter(QWidget* parent = nullptr);
    ~MonitoringAlerter() override;

    void showAlarm(bool emergency);

    bool emergencyShown = false;
    QPropertyAnimation* mover;
    QGridLayout* gridLayout;
    QPushButton* btOK;

public slots:
    void on_btOK_clicked();
    void mover_finished();

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};
