#pragma once

#include <QList>

class QDialog;
class QGridLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The widget tree of the selective calling dialog: the keypad with the code display on the
// left, the history list and the action buttons on the right.
class SelcallerForm
{
public:
    void setupUi(QDialog* dialog);

    QGridLayout* gridLayout_4 = nullptr;
    QWidget* pButtons = nullptr;
    QWidget* pDial = nullptr;
    QPushButton* btRx = nullptr;
    QPushButton* btTx = nullptr;
    QLabel* lDial = nullptr;
    QPushButton* btDel = nullptr;
    QList<QPushButton*> keys;
    QWidget* pButtonsEx = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* pHistory = nullptr;
    QListWidget* listHistory = nullptr;
    QPushButton* btHistoryUp = nullptr;
    QPushButton* btHistoryDn = nullptr;
    QPushButton* btHistoryAdd = nullptr;
    QPushButton* btHistoryDel = nullptr;
    QPushButton* btDial = nullptr;
    QPushButton* btClose = nullptr;
};
