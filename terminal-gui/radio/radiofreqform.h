/*
 * Gives dialog code direct access to the widgets through plain public pointers. They are null
 * until setupUi has run, and from then on they refer to objects owned by the dialog, so the form
 * must neither delete them nor be used after the dialog is gone.
 */
#pragma once

// Forward declarations are enough because the class holds only pointers; code that calls into a
// widget includes that widget's header itself.
class ClickableLabel;
class QDialog;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QWidget;
class TextSlider;

// The widget tree of the radio parameters dialog: the radio list, the parameter panels and the
// frequency keypad, with the page buttons beside them.
class RadioFreqForm
{
public:
    // Creates the widgets and fills the fields below. Call it before touching any of them.
    void setupUi(QDialog* dialog);

    QWidget* pRadioList = nullptr;
    QWidget* pEmptyNotice = nullptr;
    QListWidget* lwRadios = nullptr;
    QPushButton* btClose2 = nullptr;
    QPushButton* btHistoryUp = nullptr;
    QPushButton* btHistoryDn = nullptr;
    QWidget* pRadioControls = nullptr;
    QStackedWidget* stackPages = nullptr;
    QWidget* pageParams = nullptr;
    QWidget* pControls = nullptr;
    QWidget* pParamReserve = nullptr;
    QPushButton* btReservMain = nullptr;
    QPushButton* btReservReserv = nullptr;
    QWidget* pParamStandby = nullptr;
    QPushButton* btStandby1 = nullptr;
    QPushButton* btStandby2 = nullptr;
    QPushButton* btStandby3 = nullptr;
    QPushButton* btStandby4 = nullptr;
    QWidget* pParamSelcal = nullptr;
    QPushButton* btSelcal = nullptr;
    QWidget* pParamSQL = nullptr;
    // Grid of pParamSQL: the caption is in row 0, the buttons, value label and slider container in
    // row 1.
    QGridLayout* laySQL = nullptr;
    QPushButton* btSQLOff = nullptr;
    QPushButton* btSQLOn = nullptr;
    ClickableLabel* lSQLValue = nullptr;
    QWidget* pSQLLinear = nullptr;
    TextSlider* sliderSQLValue = nullptr;
    QWidget* pParamSelflisten = nullptr;
    QPushButton* btSelflistenOff = nullptr;
    QPushButton* btSelflistenLocal = nullptr;
    QPushButton* btSelflistenRemote = nullptr;
    QWidget* pSelflistenVolume = nullptr;
    ClickableLabel* lSelflistenVolume = nullptr;
    TextSlider* sliderSelflistenVolume = nullptr;
    QWidget* pParamBss = nullptr;
    QPushButton* btBssOff = nullptr;
    QPushButton* btBssRx = nullptr;
    QPushButton* btBssRTx = nullptr;
    QWidget* pageFrequency = nullptr;
    QWidget* pFreq = nullptr;
    QLineEdit* edFreq = nullptr;
    // Parent of the digit keys as well, which have no pointers here and are reached through their
    // object names.
    QWidget* pNumbers = nullptr;
    QPushButton* btPoint = nullptr;
    QPushButton* btDel = nullptr;
    QPushButton* btSet = nullptr;
    QWidget* pPageButtons = nullptr;
    QPushButton* btOpenParams = nullptr;
    QPushButton* btOpenFreq = nullptr;
    QPushButton* btOpenPhonebook = nullptr;
    QPushButton* btOpenHistory = nullptr;
    QPushButton* btClose = nullptr;
};
