/*
 * Builds the widget tree of the channel device selector dialog in code and leaves the device areas
 * empty. The small make helpers create one named, parented widget or layout each, and setupUi
 * joins their results into two rows: receive and transmit on top, PTT, miscellaneous and close
 * below. The widgets belong to their Qt parents, so the form's pointers stay valid for as long as
 * the dialog lives. No signals are connected here.
 */
#include "devices/cdeviceselectorform.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/clickablelabel.h"
#include "widgets/textslider.h"

namespace {

// The form is a plain struct without a QObject tr(), so the translation context is given by hand.
// The string must equal the context used in the translation catalogue; if no entry is found, Qt
// returns the source text unchanged.
QString tr(const char* text)
{
    return QCoreApplication::translate("cdeviceselector", text);
}

// Passing the owner to the constructor installs the layout on that widget at once. Qt accepts one
// layout per widget, so call this once for each owner. The margins go in the order left, top,
// right, bottom.
template <class Layout>
Layout* makeLayout(QWidget* owner, const char* name, int spacing, int left, int top, int right, int bottom)
{
    auto* layout = new Layout(owner);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(left, top, right, bottom);
    return layout;
}

QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& title)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    box->setFlat(true);
    return box;
}

QWidget* makeWidget(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QFrame* makeLine(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

ClickableLabel* makeVolumeLabel(QWidget* parent, const char* name)
{
    auto* label = new ClickableLabel(tr("0.0 дБ"), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    // With text interaction off, a press on the label is not taken as the start of a text
    // selection.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// The range has 61 positions and zero is not in the middle: it lies 40 steps above the bottom and
// 20 below the top, two thirds of the way up. A new slider stands at 0, which setRange keeps
// because 0 is inside the range, so it agrees with the label's initial text.
TextSlider* makeVolumeSlider(QWidget* parent, const char* name)
{
    auto* slider = new TextSlider(Qt::Vertical, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    slider->setMinimumWidth(48);
    slider->setFocusPolicy(Qt::NoFocus);
    slider->setRange(-40, 20);
    // Qt's default page step is 10; with 1 a page move is as fine as a single step.
    slider->setPageStep(1);
    return slider;
}

// The buttons show an icon without text, so the accessible name is what describes them in words.
QToolButton* makeToolButton(QWidget* parent, const char* name, const QString& icon, int iconSize,
                            const QString& accessible)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(48, 48);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAccessibleName(accessible);
    return button;
}

} // namespace

// Call it once per dialog: a second call would build another set of widgets and move the form's
// pointers to it.
void CDeviceSelectorForm::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("cdeviceselector"));
    dialog->resize(457, 409);
    dialog->setWindowTitle(tr("Dialog"));
    auto* top = makeLayout<QVBoxLayout>(dialog, "verticalLayout_3", 2, 2, 2, 2, 2);
    // With this constraint the dialog takes the layout's size hint and follows it when device
    // buttons are added or removed. The user can't resize the window, and the size given to
    // resize() above does not last once the layout is active.
    top->setSizeConstraint(QLayout::SetFixedSize);

    wRow1 = makeWidget(dialog, "wRow1");
    auto* row1 = makeLayout<QHBoxLayout>(wRow1, "horizontalLayout_4", 0, 0, 0, 0, 0);
    gbReceive = makeGroup(wRow1, "gbReceive", tr("Прием"));
    auto* receive = makeLayout<QHBoxLayout>(gbReceive, "horizontalLayout_2", 2, 2, 2, 2, 2);
    wdReciveVolume = makeWidget(gbReceive, "wdReciveVolume");
    // Fixed width keeps the volume column from taking space that the device buttons need, while
    // its height may grow with the row.
    wdReciveVolume->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    auto* receiveVolume = makeLayout<QVBoxLayout>(wdReciveVolume, "verticalLayout_2", 2, 0, 0, 2, 0);
    lPlayVolume = makeVolumeLabel(wdReciveVolume, "lPlayVolume");
    sliderReceiveVolume = makeVolumeSlider(wdReciveVolume, "sliderReceiveVolume");
    receiveVolume->addWidget(lPlayVolume);
    receiveVolume->addWidget(sliderReceiveVolume);
    wdReceiveDevices = makeWidget(gbReceive, "wdReceiveDevices");
    // The grid starts empty and no pointer to it is stored; code that fills the area reaches it
    // through the widget's layout(). The same holds for the transmit grid and the two PTT rows.
    makeLayout<QGridLayout>(wdReceiveDevices, "gridLayout", 2, 0, 0, 0, 0);
    receive->addWidget(wdReciveVolume);
    receive->addWidget(wdReceiveDevices);
    // The stretch comes last here and first in the transmit group. Spare width therefore collects
    // around the dividing line, with receive devices held to the left, transmit devices to the
    // right and the volume columns at the outer edges.
    receive->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    line = makeLine(wRow1, "line");
    gbSend = makeGroup(wRow1, "gbSend", tr("Передача"));
    auto* send = makeLayout<QHBoxLayout>(gbSend, "horizontalLayout_3", 2, 2, 2, 2, 2);
    send->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    wdSendDevices = makeWidget(gbSend, "wdSendDevices");
    makeLayout<QGridLayout>(wdSendDevices, "gridLayout_2", 2, 0, 0, 0, 0);
    wdSendVolume = makeWidget(gbSend, "wdSendVolume");
    wdSendVolume->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    auto* sendVolume = makeLayout<QVBoxLayout>(wdSendVolume, "verticalLayout", 2, 2, 0, 0, 0);
    lTalkVolume = makeVolumeLabel(wdSendVolume, "lTalkVolume");
    sliderSendVolume = makeVolumeSlider(wdSendVolume, "sliderSendVolume");
    sendVolume->addWidget(lTalkVolume);
    sendVolume->addWidget(sliderSendVolume);
    send->addWidget(wdSendDevices);
    send->addWidget(wdSendVolume);
    row1->addWidget(gbReceive);
    row1->addWidget(line);
    row1->addWidget(gbSend);

    wRow2 = makeWidget(dialog, "wRow2");
    auto* row2 = makeLayout<QHBoxLayout>(wRow2, "horizontalLayout_5", 0, 0, 0, 0, 0);
    gbPtt = makeGroup(wRow2, "gbPtt", tr("Тангенты"));
    auto* ptt = makeLayout<QGridLayout>(gbPtt, "gridLayout_4", 0, 2, 2, 2, 2);
    wdPtt = makeWidget(gbPtt, "wdPtt");
    makeLayout<QHBoxLayout>(wdPtt, "horizontalLayout", 2, 0, 0, 0, 0);
    pPttButtons = makeWidget(gbPtt, "pPttButtons");
    makeLayout<QHBoxLayout>(pPttButtons, "horizontalLayout_7", 2, 0, 4, 0, 4);
    ptt->addWidget(wdPtt, 1, 0);
    ptt->addWidget(pPttButtons, 2, 0);
    // Row 1 takes the spare height, so the row of number buttons below it keeps its natural
    // height.
    ptt->setRowStretch(1, 1);
    gbMisc = makeGroup(wRow2, "gbMisc", tr("Разное"));
    auto* misc = makeLayout<QGridLayout>(gbMisc, "gridLayout_5", 4, 2, 2, 2, 2);
    wdMisc = makeWidget(gbMisc, "wdMisc");
    auto* miscRow = makeLayout<QHBoxLayout>(wdMisc, "horizontalLayout_6", 2, 2, 2, 2, 2);
    line_2 = makeLine(wdMisc, "line_2");
    btMuteIncoming = makeToolButton(wdMisc, "btMuteIncoming", QStringLiteral(":/images/incoming_call_mute_off.png"),
                                    40, tr("Отключение сигнала Входящий Вызов"));
    // icon() returns a copy, so the second image is added to that copy and the icon is set again;
    // without the last step the button would keep its single image. Qt draws the On image while
    // the button is checked, and makeToolButton does not make it checkable.
    QIcon mute = btMuteIncoming->icon();
    mute.addFile(QStringLiteral(":/images/incoming_call_mute_on.png"), QSize(), QIcon::Normal, QIcon::On);
    btMuteIncoming->setIcon(mute);
    miscRow->addWidget(line_2);
    miscRow->addWidget(btMuteIncoming);
    misc->addWidget(wdMisc, 0, 1);
    gbClose = makeWidget(wRow2, "gbClose");
    gbClose->setMaximumWidth(60);
    auto* close = makeLayout<QGridLayout>(gbClose, "gridLayout_3", 4, 4, 16, 2, 4);
    btClose = makeToolButton(gbClose, "btClose", QStringLiteral(":/images/dialog-close2.png"), 24,
                             tr("Закрыть окно"));
    close->addWidget(btClose, 0, 0);
    // Stretch 1 gives the PTT group the spare width of the row; the other two have stretch 0 and
    // stay compact at the right.
    row2->addWidget(gbPtt, 1);
    row2->addWidget(gbMisc);
    row2->addWidget(gbClose);

    top->addWidget(wRow1);
    top->addWidget(wRow2);
}
