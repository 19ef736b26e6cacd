#pragma once

#include <QDialog>
#include <QSize>

#include "operators/operatorinfo.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TerminalChannelManager;

// The login page: the operator picks his name (filtered by the login field), types the password
// on the dialog's own keys and presses "Войти"; the check goes through the operator manager.
class OperatorLoginDialog : public QDialog
{
    Q_OBJECT
public:
    OperatorLoginDialog(TerminalChannelManager* manager, QWidget* parent = nullptr);
    // Shows the dialog (a hidden one starts empty) with or without its close button.
    void showLogin(bool withClose);
    bool closeButtonShown() const;
    TerminalChannelManager* channelManager() const { return chanManager; }

signals:
    void windowMoved();
    void authSuccess(OperatorInfo operinfo);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    void buildKeyboard();
    void reset();
    void highlight();
    void refillList();
    void updateLoginButton();
    void keyClicked();
    void relabel();
    void attemptLogin();
    void reportAction(const QString& address);
    void playSignal(int eventId);

    TerminalChannelManager* chanManager;
    QSize fixedSize{-1, -1};
    QLineEdit* currentEdit = nullptr;
    bool shiftOn = false;
    bool secondLayoutOn = false;
    QPushButton* clearKey = nullptr;

    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_authorize = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_keyboard = nullptr;
};
