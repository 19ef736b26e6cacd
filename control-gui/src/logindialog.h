#pragma once

#include "protocols/p3/p3protocol.h"

#include <QDialog>

class QTimer;
namespace Ui {
class LoginDialog;
}

// Picks a database profile (and, in full mode, user name and password). Each profile shows
// whether its collector answers over P3; the checks run every 20 seconds.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int CheckPeriodMs = 20000;
    static constexpr int CheckerRole = Qt::UserRole + 3;

    LoginDialog(QWidget* parent, bool databaseOnly);
    ~LoginDialog() override;

    uint databaseIndex() const;
    QString userName() const;
    QString password() const;
    // Why the last login failed, shown above the buttons; empty hides it.
    void setFailure(const QString& text);

    bool autohide = false;

public slots:
    void onMonitoringReconnected();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void checkDatabases();
    void p3checker_collectorStatusChanged(P3Protocol::ECollectorStatus status);

private:
    Ui::LoginDialog* ui;
    qint64 shownAt = 0;
    QTimer* checkTimer = nullptr;
};
