/*
 * Holds pointers to the widgets of the channel device selector, so that the dialog can reach them
 * by field once setupUi has run.
 */
#pragma once

class ClickableLabel;
class QDialog;
class QFrame;
class QGroupBox;
class QToolButton;
class QWidget;
class TextSlider;

// The fixed widget tree of the channel device selector; the dialog fills the device areas.
struct CDeviceSelectorForm
{
    QWidget* wRow1 = nullptr;
    QGroupBox* gbReceive = nullptr;
    QWidget* wdReciveVolume = nullptr;
    ClickableLabel* lPlayVolume = nullptr;
    TextSlider* sliderReceiveVolume = nullptr;
    QWidget* wdReceiveDevices = nullptr;
    QFrame* line = nullptr;
    QGroupBox* gbSend = nullptr;
    QWidget* wdSendDevices = nullptr;
    QWidget* wdSendVolume = nullptr;
    ClickableLabel* lTalkVolume = nullptr;
    TextSlider* sliderSendVolume = nullptr;
    QWidget* wRow2 = nullptr;
    QGroupBox* gbPtt = nullptr;
    QWidget* wdPtt = nullptr;
    QWidget* pPttButtons = nullptr;
    QGroupBox* gbMisc = nullptr;
    QWidget* wdMisc = nullptr;
    QFrame* line_2 = nullptr;
    QToolButton* btMuteIncoming = nullptr;
    QWidget* gbClose = nullptr;
    QToolButton* btClose = nullptr;

    // Must run before any field is used, since each one is null until then. The struct does not
    // own the widgets: they are deleted with the dialog, and the pointers dangle afterwards.
    void setupUi(QDialog* dialog);
};
