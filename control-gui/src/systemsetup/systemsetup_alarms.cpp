// The alarm page: alarm scenarios (signal, message, button colours) and whom each one calls.
#include "systemsetupdialog.h"
#include "gui/plaintooltip.h"

#include "appstate.h"
#include "elidedtext.h"
#include "elementtypes.h"
#include "resourceseditor.h"
#include "setuphelpers.h"
#include "systemsetupform.h"
#include "textformat.h"
#include "voiceselectdialog.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QStyledItemDelegate>
#include <QSqlQuery>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include <cmath>

namespace {

// These roles hold the state of one item in listAlarmPaths. PathIdRole is the path_id of the
// stored tb_alarm_paths row and stays invalid while an element is unticked. HostIdRole and
// TypeIdRole belong to system elements, AddressRole and CallerRole to external subscribers, and
// the last three mirror the path's parameters. The items of listAlarms use the same numbers from
// Qt::UserRole to Qt::UserRole + 5 for other values, so the constants must not be applied to that
// list.
const int PathIdRole = Qt::UserRole;
const int HostIdRole = Qt::UserRole + 1;
const int TypeIdRole = Qt::UserRole + 2;
const int AddressRole = Qt::UserRole + 3;
const int CallerRole = Qt::UserRole + 4;
const int RepeatRole = Qt::UserRole + 5;
const int TimeoutRole = Qt::UserRole + 6;
const int OptionsRole = Qt::UserRole + 7;

// The repeat count a freshly ticked element is stored with, also shown as a preview while it is
// unticked. 0 is the minimum of edAlarmPathRepeatCount and appears there as its special text
// "Бесконечно": type 1 gives 0 and so repeats without end, type 15 gives 1.
int defaultRepeatCount(int typeId)
{
    return typeId == 1 || typeId == 16 || typeId == 21 ? 0 : 1;
}

// Tells the two kinds of entry in listAlarmPaths apart. An external subscriber is created without
// HostIdRole, so data() returns an invalid QVariant, toInt() sets ok to false and the result is
// false. Setting a host id on an external item, even 0, would turn it into an element for the
// whole page.
bool isElementItem(const QListWidgetItem* item)
{
    bool ok = false;
    item->data(HostIdRole).toInt(&ok);
    return ok;
}

// Four types have icons with their own names; any other type takes a resource named by its number,
// so type 110 gives ":/images/scheme/external/setype110.png". A type added to the element query in
// loadAlarms needs a resource of that name or a case here.
QString elementIcon(int typeId)
{
    switch (typeId) {
    case 1:
        return QStringLiteral(":/images/scheme/zurvterminal.png");
    case 15:
        return QStringLiteral(":/images/scheme/phone_sip.png");
    case 16:
        return QStringLiteral(":/images/scheme/zurvterminal_tipro2.png");
    case 21:
        return QStringLiteral(":/images/scheme/emergency_terminal.png");
    default:
        return QStringLiteral(":/images/scheme/external/setype%1.png").arg(typeId);
    }
}

// A vertically scrolling area at least the given width and never narrower than its rows: a
// fixed minimum below them cut their right side off (in a window of 1020 pixels).
class RowsWideScrollArea : public QScrollArea
{
public:
    // floor is the least width in pixels and applies even when the rows inside would need less.
    RowsWideScrollArea(int floor, QWidget* parent) : QScrollArea(parent), m_floor(floor) {}
    // Takes the widest of three values: the base class's hint, the floor, and the inner widget's
    // minimum plus the vertical scroll bar and both frame edges. With a floor of 500, rows that
    // need 560, a bar of 16 and no frame the result is 576. The bar is counted even while it is
    // hidden, so its appearance does not cover the rows.
    QSize minimumSizeHint() const override
    {
        QSize size = QScrollArea::minimumSizeHint();
        size.setWidth(qMax(size.width(), m_floor));
        // No widget is set until setWidget() has run, and a layout may ask for the hint before
        // that.
        if (widget())
            size.setWidth(qMax(size.width(), widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() +
                                                 2 * frameWidth()));
        return size;
    }

private:
    int m_floor;
};

// The width at which a spin box shows its special text whole. Its own hint leaves out the line
// edit's margins, and the text then scrolls by those pixels.
int spinBoxTextWidth(QSpinBox* box)
{
    // The style adds the frame and the up and down buttons to a content width, so it has to be
    // told about both through the option. The content is measured from specialValueText() with the
    // current font, so the text and the font must be set before the call, and a later change of
    // either needs a new call. Numbers are not measured.
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.frame = box->hasFrame();
    option.buttonSymbols = box->buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                         QStyle::SC_SpinBoxDown;
    // The line edit's margin of 2 pixels on each side, and a pixel for the rounded advance.
    const int text = int(std::ceil(QFontMetricsF(box->font()).horizontalAdvance(box->specialValueText()))) + 2 * 2 + 1;
    // The height is passed through just to give the style a complete size; the caller uses the
    // width alone. A text advance of 170.3 pixels makes a content width of 171 + 4 + 1 = 176
    // before the style adds its parts.
    return box->style()->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(text, box->sizeHint().height()), box).width();
}

} // namespace

// Creates the widgets first and connects them at the very end, so that the initial setValue() and
// setRange() calls reach no slot and store nothing. The page is a list of alarms beside a
// scrolling editor, and the editor contains the list of subscribers with the fields of the
// selected one. The clicks of the three toolbar buttons are not connected in this method.
void SystemSetupDialog::buildAlarmsPage()
{
    QWidget* toolbar = nullptr;
    ui->tabAlarms = makeSetupPage("tabAlarms", "toolbAlarms", &toolbar);
    ui->btAlarmAdd = makeSetupToolButton(toolbar, "btAlarmAdd", tr("Создать оповещение"), ":/images/add.png");
    ui->btAlarmAdd->setAutoRaise(true);
    ui->btAlarmClone = makeSetupToolButton(toolbar, "btAlarmClone", tr("Дублировать"), ":/images/adddevice.png");
    ui->btAlarmDel = makeSetupToolButton(toolbar, "btAlarmDel", tr("Удалить"), ":/images/delete_red.png");
    for (QWidget* w : {ui->btAlarmAdd, ui->btAlarmClone, ui->btAlarmDel})
        addSetupToolbarButton(toolbar, w);
    closeSetupToolbar(toolbar);

    auto* panel = new QWidget(ui->tabAlarms);
    panel->setObjectName(QStringLiteral("pAlarmList"));
    auto* row = new QHBoxLayout(panel);
    ui->listAlarms = new QListWidget(panel);
    ui->listAlarms->setObjectName(QStringLiteral("listAlarms"));
    ui->listAlarms->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->listAlarms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->listAlarms->setIconSize(QSize(24, 24));
    ui->listAlarms->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->listAlarms->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->listAlarms->setUniformItemSizes(true);
    row->addWidget(ui->listAlarms, 1);

    ui->gbAlarmEdit = new QGroupBox(tr("Параметры оповещения"), panel);
    ui->gbAlarmEdit->setObjectName(QStringLiteral("gbAlarmEdit"));
    ui->gbAlarmEdit->setFlat(true);
    // At least 500 px wide. The editor scrolls where the window is too low for it, rather than
    // squeezing its rows.
    auto* scroll = new RowsWideScrollArea(500, ui->gbAlarmEdit);
    // The editor widget follows the width of the area. Together with the horizontal bar switched
    // off below, this means that content wider than the area could not be reached, which is why
    // minimumSizeHint() of the area counts the rows' width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* editor = new QWidget(scroll);
    scroll->setWidget(editor);
    (new QVBoxLayout(ui->gbAlarmEdit))->addWidget(scroll);
    auto* form = new QFormLayout(editor);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    ui->edAlarmName = new QLineEdit(ui->gbAlarmEdit);
    ui->edAlarmName->setObjectName(QStringLiteral("edAlarmName"));
    form->addRow(tr("Название"), ui->edAlarmName);
    auto* colours = new QHBoxLayout;
    ui->btAlarmButtonColor = makeSetupToolButton(ui->gbAlarmEdit, "btAlarmButtonColor", QString(), nullptr);
    ui->btAlarmButtonColor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui->btAlarmButtonColor->setMinimumWidth(100);
    ui->btAlarmButtonTextColor = makeSetupToolButton(ui->gbAlarmEdit, "btAlarmButtonTextColor", QString(), nullptr);
    ui->btAlarmButtonTextColor->setFixedWidth(80);
    colours->addWidget(ui->btAlarmButtonColor, 1);
    colours->addWidget(new QLabel(tr("Цвет текста"), ui->gbAlarmEdit));
    colours->addWidget(ui->btAlarmButtonTextColor);
    form->addRow(tr("Цвет кнопки"), colours);
    ui->cbAlarmSignal = new QComboBox(ui->gbAlarmEdit);
    ui->cbAlarmSignal->setObjectName(QStringLiteral("cbAlarmSignal"));
    ui->cbAlarmSignal->setItemDelegate(new QStyledItemDelegate(ui->cbAlarmSignal));
    ui->cbAlarmSignal->setMaxVisibleItems(20);
    // Long file names must not push the labels out of sight.
    for (QComboBox* box : {ui->cbAlarmSignal}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
    }
    // Builds one row of a combo box and its three buttons and returns the buttons through the
    // reference parameters, so the ui fields are filled here. The signal row and the voice row
    // share the same slots. alarmProp_signalUpload tells them apart by looking for "Signal" in the
    // button's object name, so the names passed in are part of the logic and not mere labels.
    auto playRow = [this](QComboBox* box, QToolButton*& upload, QToolButton*& play, QToolButton*& stop,
                          const char* uploadName, const char* playName, const char* stopName) {
        auto* row = new QHBoxLayout;
        row->addWidget(box, 1);
        upload = makeSetupToolButton(ui->gbAlarmEdit, uploadName, QString(), ":/images/upload.png", 28, 28,
                                     QStyle::SP_DirOpenIcon);
        upload->setToolTip(tr("Звуковые файлы системы"));
        play = makeSetupToolButton(ui->gbAlarmEdit, playName, QString(), ":/images/player/play.png", 28, 28,
                                   QStyle::SP_MediaPlay);
        stop = makeSetupToolButton(ui->gbAlarmEdit, stopName, QString(), ":/images/player/stop.png", 28, 28,
                                   QStyle::SP_MediaStop);
        row->addWidget(upload);
        row->addWidget(play);
        row->addWidget(stop);
        connect(upload, &QToolButton::clicked, this, &SystemSetupDialog::alarmProp_signalUpload);
        connect(play, &QToolButton::clicked, this, &SystemSetupDialog::alarmProp_signalTest);
        connect(stop, &QToolButton::clicked, this, &SystemSetupDialog::alarmProp_signalTest);
        return row;
    };
    form->addRow(tr("Сигнал оповещения"),
                 playRow(ui->cbAlarmSignal, ui->btAlarmSignalUpload, ui->btAlarmSignalPlay, ui->btAlarmSignalStop,
                         "btAlarmSignalUpload", "btAlarmSignalPlay", "btAlarmSignalStop"));
    ui->edAlarmSignalDur = new QSpinBox(ui->gbAlarmEdit);
    ui->edAlarmSignalDur->setObjectName(QStringLiteral("edAlarmSignalDur"));
    // A spin box shows its special text at its minimum. The -1 that means "play once" must
    // therefore stay the lower bound, or the box would show a bare number instead of the text.
    ui->edAlarmSignalDur->setRange(-1, 100000);
    // A new spin box holds 0, which lies inside the range, so -1 has to be set explicitly.
    ui->edAlarmSignalDur->setValue(-1);
    ui->edAlarmSignalDur->setSpecialValueText(tr("Проиграть сигнал один раз"));
    ui->edAlarmSignalDur->setAccelerated(true);
    // Never narrower than its texts: squeezed, it scrolled "Проиграть сигнал один раз" and cut its
    // first letter (in a window of 1020 pixels).
    ui->edAlarmSignalDur->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    ui->edAlarmSignalDur->setMinimumWidth(spinBoxTextWidth(ui->edAlarmSignalDur));
    const QString signalDurTip =
        tr("<p><b>Длительность воспроизведения сигнала оповещения перед запуском голосового сообщения</b></p>"
           "<p>Значение -1: сигнал проигрывается один раз, полностью.</p>");
    ui->edAlarmSignalDur->setToolTip(signalDurTip);
    auto* signalDurLabel = new QLabel(tr("Длительность сигнала, мс"), ui->gbAlarmEdit);
    signalDurLabel->setToolTip(tr("Длительность проигрывания звукового оповещения перед голосовым сообщением"));
    auto* signalDurInfo = new QLabel(ui->gbAlarmEdit);
    signalDurInfo->setObjectName(QStringLiteral("label_38"));
    // At most as high as a text line, so that the row keeps the spin box's height.
    signalDurInfo->setPixmap(QPixmap(QStringLiteral(":/images/info3.png")).scaledToHeight(16, Qt::SmoothTransformation));
    signalDurInfo->setToolTip(signalDurTip);
    auto* signalDurRow = new QHBoxLayout;
    signalDurRow->setContentsMargins(0, 0, 0, 0);
    signalDurRow->addWidget(ui->edAlarmSignalDur);
    signalDurRow->addWidget(signalDurInfo);
    signalDurRow->addStretch(1);
    form->addRow(signalDurLabel, signalDurRow);
    ui->cbAlarmVoice = new QComboBox(ui->gbAlarmEdit);
    ui->cbAlarmVoice->setObjectName(QStringLiteral("cbAlarmVoice"));
    ui->cbAlarmVoice->setItemDelegate(new QStyledItemDelegate(ui->cbAlarmVoice));
    ui->cbAlarmVoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui->cbAlarmVoice->setMinimumContentsLength(12);
    form->addRow(tr("Сообщение"), playRow(ui->cbAlarmVoice, ui->btAlarmVoiceUpload, ui->btAlarmVoicePlay,
                                          ui->btAlarmVoiceStop, "btAlarmVoiceUpload", "btAlarmVoicePlay",
                                          "btAlarmVoiceStop"));
    ui->cbAlarmVoiceSelfPlay = new QCheckBox(tr("Проиграть на собственный РП"), ui->gbAlarmEdit);
    ui->cbAlarmVoiceSelfPlay->setObjectName(QStringLiteral("cbAlarmVoiceSelfPlay"));
    form->addRow(ui->cbAlarmVoiceSelfPlay);

    auto* paths = new QWidget(editor);
    paths->setObjectName(QStringLiteral("pAlarmPathList"));
    auto* grid = new QGridLayout(paths);
    auto* title = new QLabel(tr("Список абонентов"), paths);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 2);
    ui->listAlarmPaths = new QListWidget(paths);
    ui->listAlarmPaths->setObjectName(QStringLiteral("listAlarmPaths"));
    ui->listAlarmPaths->setMinimumHeight(200);
    ui->listAlarmPaths->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->listAlarmPaths->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->listAlarmPaths->setIconSize(QSize(16, 16));
    ui->listAlarmPaths->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->listAlarmPaths->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Items run down and wrap into further columns, and the Adjust mode below lays them out again
    // when the list is resized.
    ui->listAlarmPaths->setFlow(QListView::TopToBottom);
    ui->listAlarmPaths->setWrapping(true);
    ui->listAlarmPaths->setResizeMode(QListView::Adjust);
    grid->addWidget(ui->listAlarmPaths, 1, 0);
    // The button column, 32 px wide beside the list.
    auto* column = new QWidget(paths);
    column->setObjectName(QStringLiteral("widget_15"));
    column->setFixedWidth(32);
    auto* buttons = new QVBoxLayout(column);
    buttons->setContentsMargins(0, 0, 0, 0);
    ui->btAlarmListCheckAll =
        makeSetupToolButton(column, "btAlarmListCheckAll", QString(), ":/images/check_all.png", 0, 28, QStyle::SP_DialogApplyButton);
    ui->btAlarmListCheckAll->setToolTip(tr("Отметить всех"));
    ui->btAlarmListCheckNone =
        makeSetupToolButton(column, "btAlarmListCheckNone", QString(), ":/images/check_none.png", 0, 28, QStyle::SP_DialogResetButton);
    ui->btAlarmListCheckNone->setToolTip(tr("Снять все отметки"));
    ui->btAlarmExternalAdd =
        makeSetupToolButton(column, "btAlarmExternalAdd", QString(), ":/images/add.png", 0, 28, QStyle::SP_FileDialogNewFolder);
    ui->btAlarmExternalAdd->setToolTip(tr("Добавить внешнего абонента"));
    ui->btAlarmExternalDel =
        makeSetupToolButton(column, "btAlarmExternalDel", QString(), ":/images/delete_red.png", 0, 28, QStyle::SP_TrashIcon);
    ui->btAlarmExternalDel->setToolTip(tr("Удалить внешнего абонента"));
    ui->btAlarmExternalAddResource = makeSetupToolButton(column, "btAlarmExternalAddResource", QString(),
                                                         ":/images/details.png", 0, 28, QStyle::SP_FileDialogDetailedView);
    ui->btAlarmExternalAddResource->setToolTip(tr("Добавить внешнего абонента из Ресурсов Сети"));
    // Hidden unless the ShowResources setting converts to true; the button exists in either case,
    // so the code that uses it needs no null check.
    ui->btAlarmExternalAddResource->setVisible(featureSettings.value(QStringLiteral("ShowResources")).toBool());
    ui->btAlarmExternalAddSe = makeSetupToolButton(column, "btAlarmExternalAddSe", QString(), ":/images/adddevice.png", 0,
                                                   28, QStyle::SP_ComputerIcon);
    ui->btAlarmExternalAddSe->setToolTip(tr("Добавить внешнего абонента на базе данных системного объекта"));
    // Icon only in the narrow column; the text names the button to a screen reader.
    for (QToolButton* b : {ui->btAlarmListCheckAll, ui->btAlarmListCheckNone, ui->btAlarmExternalAdd,
                           ui->btAlarmExternalDel})
        b->setText(b->toolTip());
    for (QWidget* w : {ui->btAlarmListCheckAll, ui->btAlarmListCheckNone, ui->btAlarmExternalAdd,
                       ui->btAlarmExternalAddResource, ui->btAlarmExternalAddSe, ui->btAlarmExternalDel})
        buttons->addWidget(w);
    buttons->addStretch();
    grid->addWidget(column, 1, 1);
    grid->setRowStretch(1, 1);

    ui->pAlarmExternal = new QWidget(paths);
    ui->pAlarmExternal->setObjectName(QStringLiteral("pAlarmExternal"));
    auto* external = new QFormLayout(ui->pAlarmExternal);
    external->addRow(new QLabel(tr("Внешний абонент"), ui->pAlarmExternal));
    const QFont mono(QStringLiteral("Courier New"), 11);
    ui->edAlarmExternalName = new QLineEdit(ui->pAlarmExternal);
    ui->edAlarmExternalName->setObjectName(QStringLiteral("edAlarmExternalName"));
    ui->edAlarmExternalAddress = new QLineEdit(ui->pAlarmExternal);
    ui->edAlarmExternalAddress->setObjectName(QStringLiteral("edAlarmExternalAddress"));
    ui->edAlarmExternalAddress->setFont(mono);
    ui->edAlarmExternalCaller = new QLineEdit(ui->pAlarmExternal);
    ui->edAlarmExternalCaller->setObjectName(QStringLiteral("edAlarmExternalCaller"));
    ui->edAlarmExternalCaller->setFont(mono);
    ui->edAlarmExternalCaller->setToolTip(
        tr("<p>Номер, передаваемый абоненту в вызове.</p>"
           "<p>Если поле не заполнено, используется <b>АОН по умолчанию</b> вызывающего терминала.</p>"));
    // Wide enough for a whole name and a whole address such as "sip:123@192.168.12.1".
    ui->edAlarmExternalName->setMinimumWidth(ui->edAlarmExternalName->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 16);
    for (QLineEdit* e : {ui->edAlarmExternalAddress, ui->edAlarmExternalCaller})
        e->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QLatin1Char('0')) * 24);
    external->addRow(tr("Название"), ui->edAlarmExternalName);
    external->addRow(tr("Адрес для вызова"), ui->edAlarmExternalAddress);
    external->addRow(tr("АОН"), ui->edAlarmExternalCaller);
    // The option sits on its own row under both panels: its text needs the whole width.
    ui->cbAlarmExternalOption_SendServiceInfo = new QCheckBox(tr("Передавать в вызове служебную информацию"), paths);
    external->setContentsMargins(0, 0, 0, 0);
    // The box's parent is the paths widget and not pAlarmExternal, so enabling or disabling that
    // panel does not reach it. Code that switches the external fields has to switch this box as
    // well, as both selection handlers do.
    ui->cbAlarmExternalOption_SendServiceInfo->setObjectName(QStringLiteral("cbAlarmExternalOption_SendServiceInfo"));
    // The external path's fields above the path parameters: side by side, neither had room for
    // its texts; the editor scrolls where the window is low.
    auto* below = new QVBoxLayout;
    below->addWidget(ui->pAlarmExternal);

    ui->pAlarmPathParams = new QWidget(paths);
    ui->pAlarmPathParams->setObjectName(QStringLiteral("pAlarmPathParams"));
    auto* params = new QVBoxLayout(ui->pAlarmPathParams);
    params->setContentsMargins(0, 0, 0, 0);
    // Word wrap keeps these long captions from setting the minimum width of the panel, and through
    // it that of the whole scroll area.
    auto wrapped = [this](const QString& text) {
        auto* label = new QLabel(text, ui->pAlarmPathParams);
        label->setWordWrap(true);
        return label;
    };
    params->addWidget(wrapped(tr("Дополнительные параметры абонента")));
    ui->edAlarmPathRepeatCount = new QSpinBox(ui->pAlarmPathParams);
    ui->edAlarmPathRepeatCount->setObjectName(QStringLiteral("edAlarmPathRepeatCount"));
    // 0 is the minimum and so shows the special text set below: it stands for endless repetition,
    // not for "do not play". The default of 1 plays the message once.
    ui->edAlarmPathRepeatCount->setRange(0, 65535);
    ui->edAlarmPathRepeatCount->setValue(1);
    ui->edAlarmPathRepeatCount->setSpecialValueText(tr("Бесконечно"));
    // 110 pixels or the width of its texts, "Бесконечно" too, where the font needs more.
    ui->edAlarmPathRepeatCount->setMinimumWidth(110);
    ui->edAlarmPathRepeatCount->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui->edAlarmPathConfirmTimeout = new QSpinBox(ui->pAlarmPathParams);
    ui->edAlarmPathConfirmTimeout->setObjectName(QStringLiteral("edAlarmPathConfirmTimeout"));
    // Whole minutes. 0 is the minimum and reads "Нет", meaning that no timeout is applied.
    ui->edAlarmPathConfirmTimeout->setRange(0, 32767);
    ui->edAlarmPathConfirmTimeout->setSpecialValueText(tr("Нет"));
    ui->edAlarmPathConfirmTimeout->setFixedWidth(110);
    params->addWidget(wrapped(tr("Количество повторов проигрывания сообщения")));
    params->addWidget(ui->edAlarmPathRepeatCount);
    const QString confirmTip = tr(
        "<p><b>Таймаут на подтверждение приёма вызова Аварийного Оповещения абонентом</b></p>"
        "<p>Если за указанное время абонент не ответил на вызов или не подтвердил приём вызова и прослушивание "
        "сообщения, то вызывающая сторона отменяет вызов с соответствующей записью в журнале.</p>"
        "<p>Значение задаётся в минутах; по умолчанию 0: таймаут не применяется.</p>");
    QLabel* confirmLabel = wrapped(tr("Таймаут на подтверждение, минуты"));
    confirmLabel->setToolTip(confirmTip);
    ui->edAlarmPathConfirmTimeout->setToolTip(confirmTip);
    params->addWidget(confirmLabel);
    params->addWidget(ui->edAlarmPathConfirmTimeout);
    params->addStretch();
    below->addWidget(ui->pAlarmPathParams);
    grid->addLayout(below, 2, 0, 1, 2);
    grid->addWidget(ui->cbAlarmExternalOption_SendServiceInfo, 3, 0, 1, 2);
    form->addRow(paths);
    row->addWidget(ui->gbAlarmEdit, 2);
    ui->tabAlarms->layout()->addWidget(panel);

    // From here on a change in a widget can write to the database. Selecting an alarm loads the
    // editor through alarmList_itemSelectionChanged, and selecting a subscriber loads its fields
    // through alarmPathsList_itemSelectionChanged. The edit slots store at once, as the page has
    // no separate save step.
    connect(ui->listAlarms, &QListWidget::itemSelectionChanged, this, &SystemSetupDialog::alarmList_itemSelectionChanged);
    connect(ui->listAlarms, &QListWidget::itemDoubleClicked, this, &SystemSetupDialog::onAlarmDoubleClicked);
    connect(ui->listAlarmPaths, &QListWidget::itemSelectionChanged, this,
            &SystemSetupDialog::alarmPathsList_itemSelectionChanged);
    connect(ui->listAlarmPaths, &QListWidget::itemClicked, this, &SystemSetupDialog::alarmPathsList_itemClicked);
    // itemChanged is emitted for a change of any item data, not just of the tick. Code that writes
    // roles or check states on these items for display has to block the list's signals, or
    // alarmPathsList_itemChanged takes the change for a tick by the user.
    connect(ui->listAlarmPaths, &QListWidget::itemChanged, this, &SystemSetupDialog::alarmPathsList_itemChanged);
    connect(ui->btAlarmExternalAdd, &QToolButton::clicked, this, &SystemSetupDialog::alarmPathsExternalAdd_clicked);
    connect(ui->btAlarmExternalDel, &QToolButton::clicked, this, &SystemSetupDialog::alarmPathsExternalDel_clicked);
    connect(ui->btAlarmExternalAddResource, &QToolButton::clicked, this,
            &SystemSetupDialog::alarmPathsExternalAddResource);
    // The menu is the one buildAlarmElementMenu creates; until then a click does nothing. It opens
    // directly below the button, at the button's left edge.
    connect(ui->btAlarmExternalAddSe, &QToolButton::clicked, this, [this] {
        if (alarmElementMenu)
            alarmElementMenu->exec(ui->btAlarmExternalAddSe->mapToGlobal(QPoint(0, ui->btAlarmExternalAddSe->height())));
    });
    // textEdited fires for typing but not for setText(), so loading these fields stores nothing.
    // The spin boxes, combo boxes and check boxes connected below have no such distinction: their
    // signals also fire on changes made by code, and the loaders must block signals or set
    // alarmPathLoading.
    for (QLineEdit* e : {ui->edAlarmExternalName, ui->edAlarmExternalAddress, ui->edAlarmExternalCaller})
        connect(e, &QLineEdit::textEdited, this, &SystemSetupDialog::alarmPathsExternal_editingFinished);
    // Both buttons share one slot, which compares sender() with btAlarmListCheckAll to choose the
    // state.
    connect(ui->btAlarmListCheckAll, &QToolButton::clicked, this, &SystemSetupDialog::alarmPathsListCheckAll_clicked);
    connect(ui->btAlarmListCheckNone, &QToolButton::clicked, this, &SystemSetupDialog::alarmPathsListCheckAll_clicked);
    connect(ui->edAlarmName, &QLineEdit::textEdited, this, &SystemSetupDialog::alarmProp_editingFinished);
    connect(ui->edAlarmSignalDur, qOverload<int>(&QSpinBox::valueChanged), this,
            &SystemSetupDialog::alarmProp_editingFinished);
    for (QComboBox* c : {ui->cbAlarmSignal, ui->cbAlarmVoice})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, &SystemSetupDialog::alarmProp_editingFinished);
    connect(ui->cbAlarmVoiceSelfPlay, &QCheckBox::stateChanged, this, &SystemSetupDialog::alarmProp_editingFinished);
    for (QSpinBox* s : {ui->edAlarmPathRepeatCount, ui->edAlarmPathConfirmTimeout})
        connect(s, qOverload<int>(&QSpinBox::valueChanged), this, &SystemSetupDialog::alarmPathParams_editingFinished);
    connect(ui->cbAlarmExternalOption_SendServiceInfo, &QCheckBox::stateChanged, this,
            &SystemSetupDialog::alarmPathParams_editingFinished);
    connect(ui->btAlarmButtonColor, &QToolButton::clicked, this, &SystemSetupDialog::pickAlarmButtonColor);
    connect(ui->btAlarmButtonTextColor, &QToolButton::clicked, this, &SystemSetupDialog::pickAlarmButtonColor);
}

// Refills both file boxes from tb_voice_files and keeps each box's choice by file id, since
// positions may shift when files come or go. The first entry of each box has the id 0, the value
// that stands for the built-in sound or the microphone recording in the alarm's row.
void SystemSetupDialog::loadAlarmVoiceLists()
{
    const struct
    {
        QComboBox* box;
        QString first;
    } lists[] = {{ui->cbAlarmSignal, tr("< Зуммер из конфигурации терминала >")},
                 {ui->cbAlarmVoice, tr("< Запись с микрофона терминала >")}};
    for (const auto& l : lists) {
        // Clearing and refilling change the current index several times. Unblocked, each change
        // would run alarmProp_editingFinished and write a passing choice into the selected alarm.
        const QSignalBlocker block(l.box);
        // Has to be read before clear(), which drops the current entry together with its id.
        const QVariant chosen = l.box->currentData();
        l.box->clear();
        l.box->addItem(l.first, 0);
        // The built-in choice stays whole; longer file names may still be cut.
        QStyleOptionComboBox option;
        option.initFrom(l.box);
        const QFontMetrics metrics = l.box->fontMetrics();
        l.box->setMinimumWidth(l.box->style()
                                   ->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                      QSize(metrics.horizontalAdvance(l.first), metrics.height()), l.box)
                                   .width());
        // The query object belongs to this code and is deleted after use. If the query yields
        // none, the box still has its built-in entry.
        if (QSqlQuery* q = db->dbQuery(QStringLiteral("select vc_file_id, vc_file_name, vc_file_info from tb_voice_files"))) {
            while (q->next()) {
                // All but the last extension: files that differ only after a first dot
                // ("alarm.v1.wav", "alarm.v2.wav") must not read alike.
                const QString base = QFileInfo(q->value(1).toString().trimmed()).completeBaseName();
                // The info text is appended when it says more than the file name. A file
                // "alarm.v1.wav" with the info "Fire.wav" reads "alarm.v1 (Fire)"; with the info
                // "alarm.v1.wav" both sides become "alarm.v1" and the name stands alone. An empty
                // info is left out as well.
                QString info = q->value(2).toString().trimmed();
                info.remove(QStringLiteral(".alaw"), Qt::CaseInsensitive);
                info.remove(QStringLiteral(".wav"), Qt::CaseInsensitive);
                l.box->addItem(!info.isEmpty() && info != base ? QStringLiteral("%1 (%2)").arg(base, info) : base,
                               q->value(0).toInt());
            }
            delete q;
        }
        // A file no longer listed falls back to the built-in entry, as the alarm selection does:
        // a box without a choice would leave the next store without a file id.
        const int index = l.box->findData(chosen);
        l.box->setCurrentIndex(index >= 0 ? index : 0);
    }
}

// Serves the upload buttons of both rows and opens the sound library for the box the sender
// belongs to. Accepting the library takes its selected file; any other way out keeps the id the
// box had. The lists are reloaded in both cases, because the library may have changed the files
// themselves.
void SystemSetupDialog::alarmProp_signalUpload()
{
    const bool signal = sender() && sender()->objectName().contains(QLatin1String("Signal"));
    QComboBox* box = signal ? ui->cbAlarmSignal : ui->cbAlarmVoice;
    int id = box->currentData().toInt();
    {
        // The braces end the dialog's life before the lists are read again.
        VoiceSelectDialog library(db, false, this);
        if (library.exec() == QDialog::Accepted)
            id = library.selectedFileId;
    }
    loadAlarmVoiceLists();
    // A changed entry stores the alarm through currentIndexChanged.
    const int index = box->findData(id);
    // Runs with signals live, unlike the refill before it, so picking another file reaches
    // alarmProp_editingFinished and is stored. Setting the index the box already has emits nothing
    // and writes nothing.
    box->setCurrentIndex(index >= 0 ? index : 0);
}

// Rebuilds the alarm list and the element part of the subscriber list, then lets the selection
// load the editor. selectId is an alarm id, or INT_MAX for the alarm with the highest id, which is
// how a newly created one is found, or -1 for no selection. The ticks and the external subscribers
// are not read here; they depend on the alarm and come with alarmList_itemSelectionChanged.
void SystemSetupDialog::loadAlarms(int selectId)
{
    QListWidget* list = ui->listAlarms;
    // clear() and the inserts must not start the selection handler, which would load an editor
    // from a half-built list.
    list->blockSignals(true);
    // Sorting stays off while items are added, so that each one is not moved into place singly;
    // the list is sorted once at the end.
    list->setSortingEnabled(false);
    list->clear();
    QListWidgetItem* newest = nullptr;
    if (QSqlQuery* q = db->dbQuery(QStringLiteral("select * from tb_alarms order by alarm_id"))) {
        while (q->next()) {
            if (q->value(0).isNull())
                continue;
            auto* item = new SimpleSortedListWidgetItem(QIcon(QStringLiteral(":/images/empty_24x1.png")),
                                                        q->value(QStringLiteral("alarm_name")).toString().simplified());
            const int id = q->value(QStringLiteral("alarm_id")).toInt();
            // The item holds a copy of the alarm's row: the id, then from Qt::UserRole + 1 the
            // signal duration, signal file id, voice file id, self-play flag and colours. The
            // editor is loaded from this copy and not from the database, so a successful store has
            // to update it too, as alarmProp_editingFinished does. Null columns become 0, which
            // selects the built-in entries for the files.
            item->setData(Qt::UserRole, id);
            item->setData(Qt::UserRole + 1, q->value(QStringLiteral("signal_duration")).toInt());
            item->setData(Qt::UserRole + 2, q->value(QStringLiteral("signal_fileid")).toInt());
            item->setData(Qt::UserRole + 3, q->value(QStringLiteral("voice_fileid")).toInt());
            item->setData(Qt::UserRole + 4, q->value(QStringLiteral("voice_selfplay")).toInt());
            // Two colours in one text, the button's and then the caption's, separated by a colon:
            // "#ff0000:#ffffff" is white on red, which is also the default for an alarm without
            // stored colours.
            QString colours = q->value(QStringLiteral("button_color")).toString();
            if (colours.isEmpty())
                colours = QStringLiteral("%1:%2").arg(QStringLiteral("#ff0000"), QStringLiteral("#ffffff"));
            item->setData(Qt::UserRole + 5, colours);
            list->addItem(item);
            // Among the ids 3, 5 and 9, INT_MAX picks 9. The comparison does not depend on the
            // order of the rows.
            if (selectId == INT_MAX && (!newest || id > newest->data(Qt::UserRole).toInt()))
                newest = item;
            if (selectId != INT_MAX && selectId != -1 && id == selectId)
                newest = item;
        }
        delete q;
    }
    // Setting the flags, ticks and roles of each new item emits itemChanged, which would run the
    // storing slot while the list is being built.
    ui->listAlarmPaths->blockSignals(true);
    ui->listAlarmPaths->clear();
    // The left join keeps elements that have no address; their tooltip is then empty. The order by
    // description is the display order, as the list is not sorted afterwards, and the external
    // subscribers are later appended behind these items.
    if (QSqlQuery* q = db->dbQuery(QStringLiteral(
            "select se.host_id, se.se_desc, se.se_type_id, ip.host_ip from tb_sys_elements se left join tb_ip_address ip "
            "on (se.host_id = ip.host_id) where se_type_id in (1,15,16,21,110,121,127,128) order by se_desc"))) {
        while (q->next()) {
            if (q->value(0).isNull())
                continue;
            const int type = q->value(2).toInt();
            auto* item = new QListWidgetItem(QIcon(elementIcon(type)), q->value(1).toString().simplified(),
                                             ui->listAlarmPaths);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(Qt::Unchecked);
            item->setToolTip(plainToolTip(q->value(3).toString()));
            item->setData(HostIdRole, q->value(0).toInt());
            item->setData(TypeIdRole, type);
        }
        delete q;
    }
    ui->listAlarmPaths->blockSignals(false);
    list->setSortingEnabled(true);
    list->sortItems(Qt::AscendingOrder);
    list->blockSignals(false);
    // Comes after the signals are released, so that selecting the item loads the editor. With
    // nothing to select, no selection change would occur and the editor would keep the values of
    // an alarm that may be gone, so the signal is emitted by hand. It is queued and runs from the
    // event loop, and the handler then reads whatever is selected at that moment.
    if (newest)
        list->setCurrentItem(newest);
    else
        QMetaObject::invokeMethod(list, "itemSelectionChanged", Qt::QueuedConnection);
}

// Returns the database id of the selected alarm, or -1 without a selection. The slots that write
// paths treat a negative value as "nothing to do".
int SystemSetupDialog::selectedAlarmId() const
{
    const QList<QListWidgetItem*> selected = ui->listAlarms->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(Qt::UserRole).toInt();
}

// Paints both buttons from their "clr" properties, so a caller sets the properties first. The
// button preview runs from a lighter shade at the top to the colour itself: for #ff0000,
// lighter(160) exceeds the full brightness and takes the excess from the saturation, which gives a
// pale red. The text colour button is one flat colour.
void SystemSetupDialog::styleAlarmColourButtons(bool enabled)
{
    const QColor background = enabled ? ui->btAlarmButtonColor->property("clr").value<QColor>() : QColor(Qt::lightGray);
    const QColor text = enabled ? ui->btAlarmButtonTextColor->property("clr").value<QColor>() : QColor(Qt::lightGray);
    // Without a scenario both buttons are plain light grey, the gradient's top too.
    ui->btAlarmButtonColor->setStyleSheet(
        buttonGradientStyle(enabled ? background.lighter(160) : background, background, text));
    ui->btAlarmButtonTextColor->setStyleSheet(buttonGradientStyle(text, text, text));
}

// The list has no edit triggers, so a double click leads to the name field, where the renaming is
// done.
void SystemSetupDialog::onAlarmDoubleClicked()
{
    ui->edAlarmName->setFocus();
    ui->edAlarmName->selectAll();
}

// Loads the whole editor for the selected alarm, or empties and disables it without one. The
// alarm's own fields come from the list item, the subscribers from tb_alarm_paths. Other methods
// also call it directly: after adding or deleting an external subscriber, to read the paths again,
// and after a refused edit, to put the stored values back.
void SystemSetupDialog::alarmList_itemSelectionChanged()
{
    // Takes all nested widgets, including the subscriber list, the boxes and the spin boxes. The
    // setters below would otherwise emit change signals, and the slots would store an alarm mixed
    // from old and new values. The same list is used for the release at the end, which must be
    // reached on every path through the method.
    QList<QWidget*> blocked = ui->gbAlarmEdit->findChildren<QWidget*>();
    for (QWidget* w : blocked)
        w->blockSignals(true);
    const QList<QListWidgetItem*> selected = ui->listAlarms->selectedItems();
    QListWidgetItem* alarm = selected.isEmpty() ? nullptr : selected.first();
    // The list's signals are blocked, so clearing the selection does not run
    // alarmPathsList_itemSelectionChanged. The lines below therefore reset the subscriber's fields
    // and switch them off by hand.
    ui->listAlarmPaths->clearSelection();
    ui->edAlarmExternalName->clear();
    ui->edAlarmExternalAddress->clear();
    ui->edAlarmExternalCaller->clear();
    ui->pAlarmExternal->setEnabled(false);
    ui->cbAlarmExternalOption_SendServiceInfo->setEnabled(false);
    ui->btAlarmExternalDel->setEnabled(false);
    ui->pAlarmPathParams->setEnabled(false);
    ui->edAlarmPathRepeatCount->setValue(1);
    ui->edAlarmPathConfirmTimeout->setValue(0);
    // Elements are the same for all alarms and stay, without tick and path id. External
    // subscribers belong to one alarm and are deleted, which also takes them out of the list;
    // walking backwards keeps the indexes still to be visited valid.
    for (int i = ui->listAlarmPaths->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = ui->listAlarmPaths->item(i);
        if (isElementItem(item)) {
            item->setCheckState(Qt::Unchecked);
            item->setData(PathIdRole, QVariant());
        } else {
            delete item;
        }
    }
    ui->gbAlarmEdit->setEnabled(alarm);
    if (alarm) {
        ui->edAlarmName->setText(alarm->text());
        ui->edAlarmSignalDur->setValue(alarm->data(Qt::UserRole + 1).toInt());
        // findData() gives -1 for a file that is no longer listed, and qMax turns that into 0, the
        // built-in entry.
        const int signal = ui->cbAlarmSignal->findData(alarm->data(Qt::UserRole + 2).toInt());
        ui->cbAlarmSignal->setCurrentIndex(qMax(signal, 0));
        const int voice = ui->cbAlarmVoice->findData(alarm->data(Qt::UserRole + 3).toInt());
        ui->cbAlarmVoice->setCurrentIndex(qMax(voice, 0));
        ui->cbAlarmVoiceSelfPlay->setChecked(alarm->data(Qt::UserRole + 4).toInt() > 0);
        // The colours' preview shows the alarm's name as the panel's button does, elided to its
        // width (a long name showed cut at both ends).
        ElidedText::set(ui->btAlarmButtonColor, alarm->text());
        // value() returns an empty text for a part that is missing, where indexing would run past
        // the end of the list; the colour is then invalid.
        const QStringList colours = alarm->data(Qt::UserRole + 5).toString().split(QLatin1Char(':'));
        ui->btAlarmButtonColor->setProperty("clr", QColor(colours.value(0)));
        ui->btAlarmButtonTextColor->setProperty("clr", QColor(colours.value(1)));
        styleAlarmColourButtons(true);
        // The order by path_id puts the external subscriber with the highest id at the end of the
        // list. The methods that add one rely on this when they select the last row after the
        // reload.
        if (QSqlQuery* q = db->dbExec(QStringLiteral("select * from tb_alarm_paths where alarm_id = ? order by path_id"),
                                      QVariantList{alarm->data(Qt::UserRole)})) {
            while (q->next()) {
                if (q->value(0).isNull())
                    continue;
                auto value = [&](const char* name) { return q->value(QLatin1String(name)); };
                // No element (null, or 0 as the alarm procedure reads it too): an external subscriber.
                if (value("host_id").toInt() == 0) {
                    auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/images/user.png")),
                                                     value("custom_name").toString(), ui->listAlarmPaths);
                    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
                    // An external subscriber keeps its row when it is unticked and is merely
                    // marked as excluded, because the row is the one place that holds its name and
                    // address. Null counts as not excluded.
                    item->setCheckState(value("excluded").toInt() == 1 ? Qt::Unchecked : Qt::Checked);
                    item->setToolTip(plainToolTip(value("custom_address").toString()));
                    item->setData(PathIdRole, value("path_id").toInt());
                    item->setData(AddressRole, value("custom_address").toString());
                    item->setData(CallerRole, value("custom_caller").toString());
                    item->setData(RepeatRole, value("repeat_count").toInt());
                    item->setData(TimeoutRole, value("confirm_timeout").toInt());
                    item->setData(OptionsRole, value("options").toInt());
                    continue;
                }
                // For an element the existence of the row is the tick. The item is already in the
                // list, so it is looked up by host id and receives the path id and parameters of
                // the row.
                for (int i = 0; i < ui->listAlarmPaths->count(); ++i) {
                    QListWidgetItem* item = ui->listAlarmPaths->item(i);
                    if (isElementItem(item) && item->data(HostIdRole).toInt() == value("host_id").toInt()) {
                        item->setCheckState(Qt::Checked);
                        item->setData(PathIdRole, value("path_id").toInt());
                        item->setData(RepeatRole, value("repeat_count").toInt());
                        item->setData(TimeoutRole, value("confirm_timeout").toInt());
                        item->setData(OptionsRole, value("options").toInt());
                        break;
                    }
                }
            }
            delete q;
        }
    } else {
        ui->edAlarmName->clear();
        ui->edAlarmSignalDur->setValue(-1);
        ui->cbAlarmSignal->setCurrentIndex(0);
        ui->cbAlarmVoice->setCurrentIndex(0);
        ui->cbAlarmVoiceSelfPlay->setChecked(false);
        ElidedText::set(ui->btAlarmButtonColor, QString());
        styleAlarmColourButtons(false);
    }
    // Releases the signals whatever their state was before, so a block that a caller has set on
    // one of these widgets does not outlast this call.
    for (QWidget* w : blocked)
        w->blockSignals(false);
    updateAlarmPlayButtons();
}

// Shows the selected subscriber's data from the item's roles, without a query. It is also called
// directly after a refused edit, to put the stored values back into the fields. Without a
// selection the external fields are emptied and everything is disabled, while the two spin boxes
// keep their numbers.
void SystemSetupDialog::alarmPathsList_itemSelectionChanged()
{
    // setValue() and setChecked() emit the signals that store the parameters. The flag makes both
    // path edit slots return at once, so it must be cleared again before the method ends, or later
    // edits would be ignored.
    alarmPathLoading = true;
    const QList<QListWidgetItem*> selected = ui->listAlarmPaths->selectedItems();
    QListWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
    const bool external = item && !isElementItem(item);
    ui->edAlarmExternalName->setText(external ? item->text() : QString());
    ui->edAlarmExternalAddress->setText(external ? item->data(AddressRole).toString() : QString());
    ui->edAlarmExternalCaller->setText(external ? item->data(CallerRole).toString() : QString());
    // The service information option is the lowest bit of options. Elements show it unticked and
    // disabled.
    ui->cbAlarmExternalOption_SendServiceInfo->setChecked(external && (item->data(OptionsRole).toInt() & 1));
    ui->pAlarmExternal->setEnabled(external);
    ui->cbAlarmExternalOption_SendServiceInfo->setEnabled(external);
    ui->btAlarmExternalDel->setEnabled(external);
    // Parameters can be edited where there is a row to update: for an external subscriber even
    // when it is unticked, since its row remains, but for an element just while it is ticked. An
    // unticked element shows the values that ticking would give it.
    const bool params = external || (item && item->checkState() == Qt::Checked);
    ui->pAlarmPathParams->setEnabled(params);
    if (params) {
        ui->edAlarmPathRepeatCount->setValue(item->data(RepeatRole).toInt());
        ui->edAlarmPathConfirmTimeout->setValue(item->data(TimeoutRole).toInt());
    } else if (item) {
        ui->edAlarmPathRepeatCount->setValue(defaultRepeatCount(item->data(TypeIdRole).toInt()));
        ui->edAlarmPathConfirmTimeout->setValue(0);
    }
    alarmPathLoading = false;
}

// A click, also one on the check box, leaves the item selected, so that the fields below describe
// the subscriber just ticked.
void SystemSetupDialog::alarmPathsList_itemClicked(QListWidgetItem* item)
{
    if (item)
        item->setSelected(true);
}

// Runs one writing statement in its own transaction and returns whether it was stored. Callers
// update the item's text and roles after true, and after false undo the change on screen or load
// the stored values again. The error has been shown by then, so they add no message of their own.
bool SystemSetupDialog::alarmStatement(const QString& sql, const QVariantList& values)
{
    QString error;
    const bool stored = db->dbExecuteInTransaction(sql, values, error);
    // Marked after every attempt: a write that reports a failure may still have reached the
    // database (a connection lost after the statement went out), and the positions with alarm
    // buttons then take the stored alarms afresh.
    setProperty("saochanged", true);
    if (stored)
        return true;
    // A refused write is shown: the page puts the stored values back, and without the message
    // the user would not know why the edit went.
    showCritical(this, error);
    return false;
}

// Stores a tick. For an external subscriber it updates the excluded column; for an element it
// inserts or deletes the path row. If the write is refused, the tick goes back to what it was.
// Without a selected alarm nothing is stored.
void SystemSetupDialog::alarmPathsList_itemChanged(QListWidgetItem* item)
{
    const int alarm = selectedAlarmId();
    if (alarm < 0)
        return;
    const bool ticked = item->checkState() == Qt::Checked;
    if (!isElementItem(item)) {
        if (!alarmStatement(QStringLiteral("update tb_alarm_paths set excluded = ? where path_id = ?"),
                            {ticked ? 0 : 1, item->data(PathIdRole)})) {
            // Restoring the tick changes the item again. Without the block this slot would be
            // entered a second time and would write the opposite value.
            const QSignalBlocker block(ui->listAlarmPaths);
            item->setCheckState(ticked ? Qt::Unchecked : Qt::Checked);
        }
        return;
    }
    const int repeat = defaultRepeatCount(item->data(TypeIdRole).toInt());
    bool ok = true;
    // An element unticked without a path id has no row to delete; ok then stays true and the roles
    // are just reset below.
    if (ticked)
        ok = alarmStatement(QStringLiteral("insert into tb_alarm_paths (alarm_id, host_id, repeat_count) values (?, ?, ?)"),
                            {alarm, item->data(HostIdRole), repeat});
    else if (item->data(PathIdRole).isValid())
        ok = alarmStatement(QStringLiteral("delete from tb_alarm_paths where path_id = ?"), {item->data(PathIdRole)});
    // Covers the rest of the method: each setData() and setCheckState() below would emit
    // itemChanged, and for a ticked element that means another insert.
    const QSignalBlocker block(ui->listAlarmPaths);
    if (!ok) {
        item->setCheckState(ticked ? Qt::Unchecked : Qt::Checked);
        return;
    }
    // The insert does not hand back the new key, so it is read by alarm and element. Without it
    // the next untick or parameter change could not address the row.
    QVariant pathId;
    if (ticked) {
        if (QSqlQuery* q = db->dbExec(QStringLiteral("select path_id from tb_alarm_paths where alarm_id = ? and host_id = ?"),
                                      QVariantList{alarm, item->data(HostIdRole)})) {
            if (q->next())
                pathId = q->value(0);
            delete q;
        }
    }
    // A null result is stored as an invalid QVariant and not as a null integer, because the untick
    // branch tests isValid(), which is true for a null value that has a type.
    item->setData(PathIdRole, pathId.isNull() ? QVariant() : QVariant(pathId.toInt()));
    item->setData(RepeatRole, repeat);
    item->setData(TimeoutRole, 0);
    // The selection handler does not run for a mere tick, so the parameters of the current item
    // are refreshed here. The spin boxes are blocked, as their values have just been stored with
    // the row or dropped with it. Ticking an element of type 15 shows 1, one of type 1 shows
    // "Бесконечно".
    if (item == ui->listAlarmPaths->currentItem()) {
        ui->pAlarmPathParams->setEnabled(pathId.isValid() && !pathId.isNull());
        const QSignalBlocker b1(ui->edAlarmPathRepeatCount), b2(ui->edAlarmPathConfirmTimeout);
        ui->edAlarmPathRepeatCount->setValue(repeat);
        ui->edAlarmPathConfirmTimeout->setValue(0);
    }
}

// Ticks or unticks item by item, and each real change passes through alarmPathsList_itemChanged
// with its own transaction. Items already in the wanted state emit nothing. A refused write
// affects its own item, whose tick goes back, and the loop goes on. External subscribers stay in
// the list when all are unticked.
void SystemSetupDialog::alarmPathsListCheckAll_clicked()
{
    const Qt::CheckState state = sender() == ui->btAlarmListCheckAll ? Qt::Checked : Qt::Unchecked;
    for (int i = ui->listAlarmPaths->count() - 1; i >= 0; --i)
        ui->listAlarmPaths->item(i)->setCheckState(state);
}

// Inserts an external subscriber with a sample name and address for the user to overwrite. The
// typed null for host_id is what marks the row as external when it is read back.
void SystemSetupDialog::alarmPathsExternalAdd_clicked()
{
    const int alarm = selectedAlarmId();
    if (!sender() || alarm < 0)
        return;
    alarmStatement(QStringLiteral("insert into tb_alarm_paths (alarm_id, host_id, custom_address, custom_name, repeat_count) "
                                  " values (?, ?, ?, ?, ?)"),
                   {alarm, QVariant(QVariant::Int), QStringLiteral("sip:123@192.168.12.1"), tr("Название"), 1});
    // The item is not built here but comes from the reload, which gives it its path id. The reload
    // blocks the list's signals and clears the selection, so the row is chosen afterwards, and
    // that selection fills and enables the external fields. With 5 elements and 2 external
    // subscribers before, the new one is row 7 of 8.
    alarmList_itemSelectionChanged();
    if (ui->listAlarmPaths->count() > 0)
        ui->listAlarmPaths->setCurrentRow(ui->listAlarmPaths->count() - 1);
}

// Adds one external subscriber for each resource chosen in the dialog. The rows are written
// without custom_address, so that column takes the table's default.
void SystemSetupDialog::alarmPathsExternalAddResource()
{
    const int alarm = selectedAlarmId();
    if (alarm < 0)
        return;
    ResourcesEditor selector(2, db, {}, -1, this);
    if (selector.exec() != QDialog::Accepted)
        return;
    const QStringList names = selector.selectedResourceNames(INT_MAX);
    if (names.isEmpty())
        return;
    // Each name is stored in its own transaction: a refused one shows its message and the others
    // are still added. The list is reloaded once after the loop.
    for (const QString& name : names)
        alarmStatement(QStringLiteral("insert into tb_alarm_paths (alarm_id, host_id, custom_name, repeat_count)  "
                                      "values (?, ?, ?, ?)"),
                       {alarm, QVariant(QVariant::Int), name, 1});
    alarmList_itemSelectionChanged();
    if (ui->listAlarmPaths->count() > 0)
        ui->listAlarmPaths->setCurrentRow(ui->listAlarmPaths->count() - 1);
}

// Element types grouped by device category, each with the elements that have an address.
void SystemSetupDialog::buildAlarmElementMenu()
{
    alarmElementMenu = new QMenu(ui->btAlarmExternalAddSe->toolTip(), this);
    alarmElementMenu->setIcon(QIcon(QStringLiteral(":/images/adddevice.png")));
    struct Type
    {
        int id;
        QString name;
        QIcon icon;
    };
    QList<Type> types;
    // The types are read completely before any menu is built, because they still have to be sorted
    // by category, which this query does not do.
    if (QSqlQuery* q = db->dbQuery(
            QStringLiteral("select se_type_id, se_type_desc, se_type_icon from tb_sys_element_types order by se_type_id"))) {
        while (q->next()) {
            QPixmap pixmap;
            // The icons the main window shows for the types: a type without a stored PNG keeps one.
            pixmap.loadFromData(elementTypeIconBytes(q->value(0).toInt(), q->value(2).toByteArray()));
            types << Type{q->value(0).toInt(), q->value(1).toString(), QIcon(pixmap)};
        }
        delete q;
    }
    // In the element list's order (device category, then name): a category starts a new entry
    // whenever it changes, so an order by id split "Терминалы" in two (types 1 and 16).
    std::stable_sort(types.begin(), types.end(),
                     [](const Type& a, const Type& b) { return lessByCategoryAndName(a.id, a.name, b.id, b.name); });
    // category is the submenu being filled and lastCategory its number; both rely on the types
    // being sorted. other is created at most once and collects the types that have no category of
    // their own.
    QMenu* category = nullptr;
    QMenu* other = nullptr;
    int lastCategory = -1;
    for (const Type& type : types) {
        // A type missing from the map gets 1000. The categories 0 to 7 have their own submenus,
        // and anything else goes into the one titled by elementCategoryText(1000). Types of the
        // categories 1, 1, 3 and 1000 thus give three submenus, the first with two types.
        const int c = elementTypeCategory.value(type.id, 1000);
        QMenu* parent = nullptr;
        if (c >= 0 && c <= 7) {
            if (!category || c != lastCategory)
                category = alarmElementMenu->addMenu(elementCategoryText(c));
            lastCategory = c;
            parent = category;
        } else {
            if (!other)
                other = alarmElementMenu->addMenu(elementCategoryText(1000));
            parent = other;
        }
        // A single ampersand in a menu title marks a shortcut letter and is not shown, so "A&B" is
        // passed as "A&&B" to read correctly.
        auto* typeMenu = new QMenu(QString(type.name).replace(QLatin1Char('&'), QLatin1String("&&")), parent);
        typeMenu->setIcon(type.icon);
        // The inner join leaves out elements without an address, as there would be nothing to
        // call.
        if (QSqlQuery* q = db->dbExec(QStringLiteral("select se.se_desc, ip.host_ip from tb_sys_elements se join "
                                                     "tb_ip_address ip on (ip.host_id = se.host_id) "
                                                     "where se.se_type_id = ? order by se.se_desc"),
                                      QVariantList{type.id})) {
            while (q->next() && !q->value(0).isNull()) {
                // The action carries all that alarmPathsExternalAddSe needs: the text becomes the
                // subscriber's name and the data its address.
                QAction* a = typeMenu->addAction(type.icon, q->value(0).toString().simplified());
                a->setData(q->value(1).toString());
                connect(a, &QAction::triggered, this, &SystemSetupDialog::alarmPathsExternalAddSe);
            }
            delete q;
        }
        // The submenu is added to its parent after it is known to have entries; an empty one is
        // deleted. A category can end up without any type in this way, which is why
        // hideEmptySubmenus runs at the end.
        if (typeMenu->actions().isEmpty())
            delete typeMenu;
        else
            parent->addMenu(typeMenu);
    }
    hideEmptySubmenus(alarmElementMenu);
}

// Stores the element chosen in the menu as an external subscriber: the name and the address, with
// "sip:" put before it, are copied and host_id stays null. The new path therefore has no link to
// the element, and a later change of the element's name or address does not reach it.
void SystemSetupDialog::alarmPathsExternalAddSe()
{
    auto* action = qobject_cast<QAction*>(sender());
    const int alarm = selectedAlarmId();
    if (!action || alarm < 0)
        return;
    alarmStatement(QStringLiteral("insert into tb_alarm_paths (alarm_id, host_id, custom_address, custom_name, repeat_count) "
                                  " values (?, ?, ?, ?, ?)"),
                   {alarm, QVariant(QVariant::Int), QStringLiteral("sip:%1").arg(action->data().toString()),
                    action->text(), 1});
    alarmList_itemSelectionChanged();
    if (ui->listAlarmPaths->count() > 0)
        ui->listAlarmPaths->setCurrentRow(ui->listAlarmPaths->count() - 1);
}

void SystemSetupDialog::alarmPathsExternalDel_clicked()
{
    QListWidgetItem* item = ui->listAlarmPaths->currentItem();
    if (!sender() || !item)
        return;
    // Taken before the reload, which deletes the external items and leaves the item pointer
    // dangling. Afterwards the same row is selected, now holding the next subscriber, or the last
    // row if the end was deleted: removing row 7 of 8 selects row 6.
    const int row = ui->listAlarmPaths->row(item);
    alarmStatement(QStringLiteral("delete from tb_alarm_paths where path_id = ?"), {item->data(PathIdRole)});
    alarmList_itemSelectionChanged();
    if (ui->listAlarmPaths->count() > 0)
        ui->listAlarmPaths->setCurrentRow(qMin(row, ui->listAlarmPaths->count() - 1));
}

// Runs at each typed character and stores all three fields together. The name is checked before
// anything is written. Typing "|" at the end of "Post" is refused with a message, and the field
// returns to "Post", because the fields are filled again from the item, which still has the last
// stored values.
void SystemSetupDialog::alarmPathsExternal_editingFinished()
{
    QListWidgetItem* item = ui->listAlarmPaths->currentItem();
    if (alarmPathLoading || !sender() || !item)
        return;
    const QString name = ui->edAlarmExternalName->text();
    const QString refused = exportedNameError(name);
    if (refused.isEmpty()
        && alarmStatement(QStringLiteral("update tb_alarm_paths set custom_address = ?, custom_name = ?, custom_caller = ? "
                                         "where path_id = ?"),
                          {ui->edAlarmExternalAddress->text(), name, ui->edAlarmExternalCaller->text(),
                           item->data(PathIdRole)})) {
        // The item has to follow the database, since the selection handler fills the fields from
        // it and not from a query.
        item->setData(AddressRole, ui->edAlarmExternalAddress->text());
        item->setToolTip(plainToolTip(ui->edAlarmExternalAddress->text()));
        item->setData(CallerRole, ui->edAlarmExternalCaller->text());
        item->setText(name);
        return;
    }
    if (!refused.isEmpty())
        showCritical(this, refused);
    // The fields show the stored path again.
    alarmPathsList_itemSelectionChanged();
}

// Stores timeout, options and repeat count in one statement, whichever of them has changed. For an
// element the option box is unticked, so its options are written as 0. A refused write puts the
// item's old values back into the fields.
void SystemSetupDialog::alarmPathParams_editingFinished()
{
    QListWidgetItem* item = ui->listAlarmPaths->currentItem();
    if (alarmPathLoading || !sender() || !item)
        return;
    const int options = ui->cbAlarmExternalOption_SendServiceInfo->isChecked() ? 1 : 0;
    if (alarmStatement(QStringLiteral("update tb_alarm_paths set confirm_timeout = ?, options = ?, repeat_count = ? "
                                      "where path_id = ?"),
                       {ui->edAlarmPathConfirmTimeout->value(), options, ui->edAlarmPathRepeatCount->value(),
                        item->data(PathIdRole)})) {
        // A changed role emits itemChanged. For a ticked element alarmPathsList_itemChanged would
        // answer that by inserting the path once more.
        const QSignalBlocker block(ui->listAlarmPaths);
        item->setData(TimeoutRole, ui->edAlarmPathConfirmTimeout->value());
        item->setData(OptionsRole, options);
        item->setData(RepeatRole, ui->edAlarmPathRepeatCount->value());
        return;
    }
    alarmPathsList_itemSelectionChanged();
}

// Stores the complete alarm from the editor's widgets, whichever of them sent the signal. A name
// that exportedNameError refuses stops the whole update. After a refusal of either kind the editor
// is loaded again from the list item, which still holds the last stored values.
void SystemSetupDialog::alarmProp_editingFinished()
{
    // Play and stop follow the chosen files whether or not anything is stored.
    updateAlarmPlayButtons();
    QListWidgetItem* alarm = ui->listAlarms->currentItem();
    if (!sender() || !alarm)
        return;
    const QString name = ui->edAlarmName->text();
    // name() gives the form "#rrggbb" without transparency, so the text matches what
    // alarmList_itemSelectionChanged splits at the colon.
    const QString colours = QStringLiteral("%1:%2").arg(ui->btAlarmButtonColor->property("clr").value<QColor>().name(),
                                                        ui->btAlarmButtonTextColor->property("clr").value<QColor>().name());
    // The check state is stored as its number, 0 for unticked and 2 for ticked. The loader
    // therefore tests for greater than 0 and not for 1.
    const int selfPlay = int(ui->cbAlarmVoiceSelfPlay->checkState());
    const QString refused = exportedNameError(name);
    if (refused.isEmpty()
        && alarmStatement(QStringLiteral("update tb_alarms set alarm_name = ?, signal_duration = ?, signal_fileid = ?, "
                                         "button_color = ?, voice_fileid = ?, voice_selfplay = ? where alarm_id = ?"),
                          {name, ui->edAlarmSignalDur->value(), ui->cbAlarmSignal->currentData().toInt(), colours,
                           ui->cbAlarmVoice->currentData().toInt(), selfPlay, alarm->data(Qt::UserRole)})) {
        const QSignalBlocker block(ui->listAlarms);
        alarm->setText(name);
        alarm->setData(Qt::UserRole + 1, ui->edAlarmSignalDur->value());
        alarm->setData(Qt::UserRole + 2, ui->cbAlarmSignal->currentData().toInt());
        alarm->setData(Qt::UserRole + 3, ui->cbAlarmVoice->currentData().toInt());
        alarm->setData(Qt::UserRole + 4, selfPlay);
        alarm->setData(Qt::UserRole + 5, colours);
        ElidedText::set(ui->btAlarmButtonColor, name);
        return;
    }
    if (!refused.isEmpty())
        showCritical(this, refused);
    // The editor shows the stored scenario again.
    alarmList_itemSelectionChanged();
}

// Serves both colour buttons: the sender holds the current colour in its "clr" property and
// receives the new one. Cancelling the dialog returns an invalid colour and changes nothing.
void SystemSetupDialog::pickAlarmButtonColor()
{
    auto* button = qobject_cast<QToolButton*>(sender());
    if (!button)
        return;
    const QColor colour = QColorDialog::getColor(button->property("clr").value<QColor>(), this, tr("Выбор цвета"),
                                                 QColorDialog::DontUseNativeDialog);
    if (!colour.isValid())
        return;
    // The order matters: the styling and the store both read the property. No widget signal
    // reports a changed property, so the store is started below by emitting the signal box's
    // currentIndexChanged with its present index. If the store is refused, the loader sets the old
    // colours again.
    button->setProperty("clr", colour);
    styleAlarmColourButtons(true);
    // Stores the scenario with the new colours.
    QMetaObject::invokeMethod(ui->cbAlarmSignal, "currentIndexChanged", Qt::DirectConnection,
                              Q_ARG(int, ui->cbAlarmSignal->currentIndex()));
}

// Inserts an alarm with just a name and the duration -1, which plays the signal once. Columns that
// come back null are shown as the built-in sounds and white on red. INT_MAX then selects the
// highest id, the new alarm. After a refusal the list and the selection stay as they were.
void SystemSetupDialog::on_btAlarmAdd_clicked()
{
    ui->listAlarms->setFocus();
    if (alarmStatement(QStringLiteral("insert into tb_alarms (alarm_name, signal_duration) values (?, ?)"),
                       {tr("Оповещение"), -1}))
        loadAlarms(INT_MAX);
}

void SystemSetupDialog::on_btAlarmClone_clicked()
{
    ui->listAlarms->setFocus();
    QListWidgetItem* alarm = ui->listAlarms->currentItem();
    if (!alarm)
        return;
    // An answer (also -1: the scenario was deleted elsewhere) reloads the list, which then shows
    // what is stored; a refused statement leaves page and mark as they were.
    bool answered = false;
    // Does not go through alarmStatement, because the answer of add_alarm_clone has to be read
    // before the commit.
    if (db->dbBeginTransaction()) {
        if (QSqlQuery* q = db->dbExec(QStringLiteral("select * from add_alarm_clone(?,null)"),
                                      QVariantList{alarm->data(Qt::UserRole)})) {
            // No row or a null counts as no answer and leads to the rollback. The query is deleted
            // before the transaction ends, so no open result is left on the connection at the
            // commit.
            answered = q->next() && !q->value(0).isNull();
            delete q;
        }
        // Marked before the commit: a commit that reports a failure may still have been applied.
        if (answered)
            setProperty("saochanged", true);
        // Reached with either outcome: without an answer the commit is not even tried. After a
        // failed commit the answer no longer counts and the list is not reloaded. The rollback is
        // skipped if the connection is closed.
        if (!(answered && db->dbCommit())) {
            answered = false;
            if (db->db.isOpen())
                db->dbRollback();
        }
    }
    if (!answered)
        return;
    // Selects the alarm with the highest id: the copy when one was made, otherwise the highest of
    // those still stored.
    loadAlarms(INT_MAX);
}

void SystemSetupDialog::on_btAlarmDel_clicked()
{
    ui->listAlarms->setFocus();
    QListWidgetItem* alarm = ui->listAlarms->currentItem();
    if (!alarm)
        return;
    // Remembered before the reload, which destroys the items, so that the selection can stay in
    // the same place.
    const int row = ui->listAlarms->row(alarm);
    // The question is shown as rich text, so the name is escaped; a name with "<" would otherwise
    // be read as markup.
    if (!askQuestion(tr("Удалить <b>%1</b>?").arg(alarm->text().simplified().toHtmlEscaped()), QString(), this))
        return;
    if (!alarmStatement(QStringLiteral("delete from tb_alarms where alarm_id = ?"), {alarm->data(Qt::UserRole)}))
        return;
    // Reloads without a selection and then selects by row: after deleting row 3 of 4 it is row 2,
    // the last one left. If the list is now empty, no row can be selected, and it is the queued
    // signal from loadAlarms that empties and disables the editor.
    loadAlarms(-1);
    if (ui->listAlarms->count() > 0)
        ui->listAlarms->setCurrentRow(qMin(row, ui->listAlarms->count() - 1));
}
