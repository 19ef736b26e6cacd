/*
 * Lets the user pick an acoustic event from a list and set its level, playback device, mutes and
 * preferred mark, and try the signal out. The events live in m_events, and m_currentId names the
 * one being edited; handlers look it up, change the entry in place and announce it by a signal.
 * updateGui then redraws the controls from that entry with their signals blocked. Test playback is
 * requested through setTestMode, which also stops the event that was current before. Hiding or
 * closing the dialog ends a running test.
 */
#include "devices/cvoiceselector.h"
#include "gui/plaintooltip.h"

#include "log/onepassargs.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "channel/terminalchannel.h"
#include "core/dialoghelpers.h"
#include "core/stylehelpers.h"
#include "devices/devicebuttons.h"
#include "devices/voiceeventselector.h"
#include "manager/logtexts.h"
#include "vexadevicehelpers.h"
#include "widgets/textslider.h"

namespace {

// Id of the event that has separate mutes beside the general one; updateGui shows the two extra
// buttons for this id and hides them for the others.
constexpr int pressConfirmation = 3;

QPushButton* scrollButton(QWidget* parent, const char* name, const QString& icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(200);
    // A push button in a QDialog is auto-default unless told otherwise, so the Enter key could
    // trigger a scroll.
    button->setAutoDefault(false);
    return button;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& icon, int iconSize, const QString& text,
                        const QString& accessible, bool checkable)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(48, 48);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setText(text);
    button->setAccessibleName(accessible);
    button->setCheckable(checkable);
    return button;
}

} // namespace

// Builds the whole dialog in code and connects it. The slider and device area start disabled, and
// on_lwVoiceList_currentItemChanged enables them when the list gets a current item.
cvoiceselector::cvoiceselector(QObject* manager, QWidget* parent)
    : QDialog(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("cvoiceselector"));
    resize(438, 421);
    setWindowTitle(tr("Акустические сигналы"));
    auto* top = new QVBoxLayout(this);
    top->setObjectName(QStringLiteral("verticalLayout"));
    top->setSpacing(2);
    m_group = new QGroupBox(tr("События"), this);
    m_group->setObjectName(QStringLiteral("gbReceive"));
    m_group->setFlat(true);
    top->addWidget(m_group);
    auto* row = new QHBoxLayout(m_group);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(2);

    auto* listBox = new QWidget(m_group);
    listBox->setObjectName(QStringLiteral("widgetVoiceList"));
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    listLayout->setSpacing(0);
    m_scrollUp = scrollButton(listBox, "btScrollUp", QStringLiteral(":/images/dialer/arrow-up-dis.png"));
    m_list = new QListWidget(listBox);
    m_list->setObjectName(QStringLiteral("lwVoiceList"));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long names (and the notice of an empty list) wrap instead of being cut.
    m_list->setWordWrap(true);
    m_scrollDn = scrollButton(listBox, "btScrollDn", QStringLiteral(":/images/dialer/arrow-down-dis.png"));
    listLayout->addWidget(m_scrollUp);
    listLayout->addWidget(m_list);
    listLayout->addWidget(m_scrollDn);

    m_devices = new QWidget(m_group);
    m_devices->setObjectName(QStringLiteral("wdReceiveDevices"));
    auto* deviceGrid = new QGridLayout(m_devices);
    deviceGrid->setSpacing(2);
    deviceGrid->setContentsMargins(0, 0, 0, 0);

    m_volume = new QWidget(m_group);
    m_volume->setObjectName(QStringLiteral("wdReciveVolume"));
    auto* volume = new QVBoxLayout(m_volume);
    volume->setObjectName(QStringLiteral("verticalLayout_2"));
    volume->setSpacing(2);
    volume->setContentsMargins(2, 2, 2, 2);
    auto* up = toolButton(m_volume, "btPbListReceiveUp", QStringLiteral(":/images/dialer/arrow-up-dis.png"), 32,
                          QString(), QString(), false);
    auto* progress = new QProgressBar(m_volume);
    m_progress = progress;
    progress->setObjectName(QStringLiteral("pbReceiveProgress"));
    progress->setOrientation(Qt::Vertical);
    progress->setRange(-40, 20);
    progress->setValue(0);
    progress->setTextVisible(false);
    progress->setFormat(QStringLiteral("%vdB"));
    m_level = new QLabel(tr("0.0 дБ"), m_volume);
    m_level->setObjectName(QStringLiteral("lPlayVolume"));
    m_level->setAlignment(Qt::AlignCenter);
    m_level->setMinimumWidth(64);
    m_slider = new TextSlider(Qt::Vertical, m_volume);
    m_slider->setObjectName(QStringLiteral("sliderReceiveVolume"));
    // Positions are tenths of the stored level: -40 to 20 stands for -4.0 to 2.0. The hidden
    // progress bar uses the same scale, and updateGui and volumeDelayTimer rely on it when they
    // convert.
    m_slider->setRange(-40, 20);
    m_slider->setPageStep(1);
    m_slider->setFocusPolicy(Qt::NoFocus);
    auto* dn = toolButton(m_volume, "btPbListReceiveDn", QStringLiteral(":/images/dialer/arrow-down-dis.png"), 32,
                          QString(), QString(), false);
    // Kept hidden in this dialog; a held key steps the level on.
    for (QToolButton* step : {up, dn}) {
        step->setMinimumSize(0, 0); // at most 48 x 48, not fixed like the keys below
        step->setAutoRepeat(true);
        step->setAutoRepeatDelay(100);
        step->setAutoRepeatInterval(80);
    }
    connect(up, &QToolButton::clicked, this, &cvoiceselector::on_btPbListReceiveUp_clicked);
    connect(dn, &QToolButton::clicked, this, &cvoiceselector::on_btPbListReceiveDn_clicked);
    auto* preferred = toolButton(m_volume, "btPreferred", QStringLiteral(":/images/dialog-apply-grey.png"), 32,
                                 QString(), QStringLiteral("Выбор акустического сигнала по умолчанию"), true);
    auto* mute = toolButton(m_volume, "btMute", QStringLiteral(":/images/audio_mute_grey2.png"), 32,
                            QStringLiteral("ФК"), QStringLiteral("Отключение акустического сигнала"), true);
    // The smaller font is for the caption under the icon, which updateGui turns on for the event
    // with separate mutes; for other events this button shows its icon alone.
    QFont small = mute->font();
    small.setPointSize(11);
    mute->setFont(small);
    auto* muteGgs = toolButton(m_volume, "btMuteGgs", QStringLiteral(":/images/audio_mute_grey2.png"), 20,
                               QStringLiteral("ГГС"), QStringLiteral("Отключение акустического сигнала для ГГС"), true);
    auto* muteRadio =
        toolButton(m_volume, "btMuteRadio", QStringLiteral(":/images/audio_mute_grey2.png"), 20, QStringLiteral("Радио"),
                   QStringLiteral("Отключение акустического сигнала для Радио"), true);
    for (QToolButton* b : {muteGgs, muteRadio})
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto* close = toolButton(m_volume, "btClose", QStringLiteral(":/images/dialog-close2.png"), 24, QString(),
                             QStringLiteral("Закрыть окно"), false);
    for (QWidget* w : QList<QWidget*>{up, progress, m_level, m_slider, dn, preferred, mute, muteGgs, muteRadio, close})
        volume->addWidget(w, 0, Qt::AlignHCenter);
    row->addWidget(listBox);
    row->addWidget(m_devices);
    row->addStretch();
    row->addWidget(m_volume);

    // endTest runs before hide() and hideEvent calls it again. The second call sends nothing,
    // because the test flag is already cleared.
    connect(close, &QToolButton::clicked, this, [this, close] {
        reportAction(162, close->accessibleName());
        endTest();
        hide();
    });
    m_list->setProperty("thinscrollbar", true);
    for (QWidget* w : QList<QWidget*>{up, dn, m_slider, m_devices})
        w->setEnabled(false);
    up->hide();
    dn->hide();
    progress->hide();
    connect(m_scrollUp, &QPushButton::clicked, this, &cvoiceselector::on_listButtonClicked);
    connect(m_scrollDn, &QPushButton::clicked, this, &cvoiceselector::on_listButtonClicked);
    connect(m_list, &QListWidget::currentRowChanged, this, &cvoiceselector::on_listCurrentRowChanged);
    connect(m_list, &QListWidget::currentItemChanged, this, &cvoiceselector::on_lwVoiceList_currentItemChanged);
    connect(preferred, &QToolButton::toggled, this, &cvoiceselector::on_btPreferred_toggled);
    m_scrollUp->hide();
    m_scrollDn->hide();
    m_levelTimer = new QTimer(this);
    m_levelTimer->setSingleShot(true);
    connect(m_levelTimer, &QTimer::timeout, this, &cvoiceselector::volumeDelayTimer);
    connect(m_slider, &QSlider::valueChanged, this, &cvoiceselector::volumeSlider_valueChanged);
    // The pattern matches the object names of the three mute buttons. A new button whose name
    // starts this way would be connected too, and muteToggled would treat it as the general mute
    // unless its name contains one of the two special words.
    const QRegularExpression muteName(QStringLiteral("^btMute.*"));
    for (QToolButton* b : findChildren<QToolButton*>(muteName))
        connect(b, &QToolButton::toggled, this, [this, b](bool checked) { muteToggled(b, checked); });
    // Set last, so the property reads 0 until the dialog is first used; stamp() then replaces it
    // with the current time in milliseconds since the epoch.
    setProperty("lastactiontime", 0);
}

QToolButton* cvoiceselector::button(const QString& name) const
{
    return findChild<QToolButton*>(name);
}

void cvoiceselector::stamp()
{
    setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
}

void cvoiceselector::reportAction(uchar action, const QString& address)
{
    reportDialogAction(m_manager, action, windowTitle(), address);
}

// Returns a pointer into m_events, or null for an unknown id; with duplicate ids the first entry
// wins. setEvents replaces the list, so a pointer must not be kept across that call.
CAcousticVoice* cvoiceselector::eventById(int id)
{
    for (CAcousticVoice& v : m_events)
        if (v.eventId == id)
            return &v;
    return nullptr;
}

// Rebuilds the device buttons from the channels that are listener devices, skipping null entries.
// The channels are not owned here, so they must outlive their stay in m_deviceChannels.
void cvoiceselector::setDeviceChannels(const QList<TerminalChannel*>& channels, int current)
{
    Q_UNUSED(current)
    auto* grid = static_cast<QGridLayout*>(m_devices->layout());
    // Taking an item out of a layout deletes neither the item nor its widget, so both are deleted
    // here. Otherwise the old buttons would remain as children of m_devices and updateGui would
    // still find them.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_deviceChannels.clear();
    for (TerminalChannel* c : channels)
        if (c && c->isListenerDevice())
            m_deviceChannels << c;
    for (int k = 0; k < m_deviceChannels.size(); ++k) {
        TerminalChannel* c = m_deviceChannels.at(k);
        auto* b = new QToolButton(m_devices);
        b->setFixedSize(58, 58);
        b->setAutoRaise(true);
        const QString called = c->calledAddress(false, -1, true);
        // If there is no called address, the caller address serves as the device name; the
        // position and the icon are both derived from it.
        const QString name = called.isEmpty() ? c->callerAddress(false, -1, false) : called;
        const int pos = getVexaDevicePosition(name, false);
        // Position 1 is written on the button just for speakers, while 2 and above are written for
        // every kind of device.
        if (pos >= 2 || (pos == 1 && (name.contains(QLatin1String("~audio-speaker~")) ||
                                      name.contains(QLatin1String("Speaker")))))
            b->setText(QStringLiteral("%1   ").arg(pos));
        b->setToolTip(plainToolTip(OnePass(tr("%1 (канал %2)"), c->deviceDisplayName(), c->channelId)));
        const int status = c->lastStatus.sigStatus;
        // The press handler and updateGui identify the device by this id, not by its place in the
        // grid.
        b->setProperty("channelid", int(c->channelId));
        b->setProperty("vexa_indicator", true);
        b->setProperty("vexa_devicetype",
                       getVexaIconName(name, true, QString(), QStringLiteral("images")) + deviceStatusSuffix(status));
        b->setProperty("vexa_signalling_status", p1ChannelStatusName(quint8(status), false));
        b->setProperty("vexa_selected", false);
        // The status is read once while the button is built, and a device in another state than
        // CS_UP can't be pressed.
        b->setEnabled(status == P1Protocol::CS_UP);
        connect(b, &QToolButton::clicked, this, &cvoiceselector::on_vexabuttonSelected);
        // Fills the grid by columns of five: the seventh device has k = 6 and lands in row 1,
        // column 1, counted from zero.
        grid->addWidget(b, k % 5, k / 5);
    }
    updateGui();
}

// Replaces all events and restores the selection by event id, so a reload keeps the user's place
// even if the order has changed. If the last shown event is gone, the first row is taken.
void cvoiceselector::setEvents(const QList<CAcousticVoice>& events)
{
    // clear() can change the current item while the list is half rebuilt. The flag makes the item
    // handler return early until the rows and m_events agree again.
    m_updating = true;
    m_list->clear();
    m_incomingCount = 0;
    m_events = events;
    for (const CAcousticVoice& v : m_events) {
        auto* item = new QListWidgetItem(v.name, m_list);
        item->setData(Qt::UserRole, v.eventId);
        if (v.eventId == m_lastShownId)
            item->setSelected(true);
        if (isIncomingCallSignal(v.eventId))
            ++m_incomingCount;
    }
    m_list->setEnabled(m_list->count() > 0);
    if (m_list->count() == 0) {
        // The notice row carries no event id and has no flags, so it can't be selected, and the
        // item handler would not take it for an event.
        auto* item = new QListWidgetItem(tr("СОБЫТИЯ НЕ НАСТРОЕНЫ"), m_list);
        item->setFlags(Qt::NoItemFlags);
    }
    m_updating = false;
    // The old id may not exist in the new list. Choosing a row below sets the id again through
    // on_lwVoiceList_currentItemChanged, which is why the updating flag must be cleared first.
    m_currentId = -1;
    if (!m_events.isEmpty()) {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        if (!selected.isEmpty())
            m_list->setCurrentItem(selected.first());
        else
            m_list->setCurrentRow(0);
    }
    updateGui();
    // The scroll bar's range is known after the list has been laid out with its new rows, so the
    // check for overflow is delayed.
    QTimer::singleShot(200, this, &cvoiceselector::adjustGui);
}

void cvoiceselector::adjustGui()
{
    // A maximum above 0 means the rows do not all fit in the list.
    m_scrollUp->setVisible(m_list->verticalScrollBar()->maximum() > 0);
    m_scrollDn->setVisible(m_scrollUp->isVisible());
}

// Makes the chosen row's event current and remembers the one before it, so that setTestMode can
// stop that one by its id. A row without a known event leaves m_currentId as it was.
void cvoiceselector::on_lwVoiceList_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    if (m_updating)
        return;
    m_slider->setEnabled(true);
    m_devices->setEnabled(true);
    bool ok = false;
    const int id = current ? current->data(Qt::UserRole).toInt(&ok) : 0;
    if (ok && eventById(id))
        m_currentId = id;
    const int previousId = previous ? previous->data(Qt::UserRole).toInt() : -1;
    m_previousId = eventById(previousId) ? previousId : -1;
    updateGui();
    if (m_test) {
        // The previous signal's test ends; the new one does not start by itself.
        setTestMode(false);
    }
}

// Redraws title, level, mutes and device marks from the current event. It changes no event, so it
// may be called after any edit.
void cvoiceselector::updateGui()
{
    // setValue and setChecked below would otherwise fire the same handlers as a user's action:
    // mutes would be written back and reported, and the level timer started. Every early return
    // added between here and the unblocking loop would leave the controls silent.
    const QList<QWidget*> blocked = m_volume->findChildren<QWidget*>();
    for (QWidget* w : blocked)
        w->blockSignals(true);
    CAcousticVoice* current = eventById(m_currentId);
    QString level = QStringLiteral("-");
    // An id of 0 or less counts as no selection. The pointer is set to null in that case, so the
    // tests below need to check nothing else.
    if (current && current->eventId > 0) {
        m_lastShownId = current->eventId;
        QString device = tr("РП по умолчанию");
        // A device id of 0 or less means the default device. The default text also stays when the
        // chosen id is not among the present devices.
        if (current->device > 0)
            for (TerminalChannel* c : m_deviceChannels)
                if (int(c->channelId) == current->device)
                    device = c->deviceDisplayName();
        m_group->setTitle(tr("Сигнал: %1 > %2").arg(current->name.simplified(), device));
        level = volumeLabelText(current->level);
        // Truncation goes toward zero: a level of -1.25 gives -12.5 and the slider stands at -12,
        // while 0.5 gives 5.
        m_slider->setValue(int(std::trunc(current->level * 10)));
    } else {
        current = nullptr;
        m_group->setTitle(tr("Выберите сигнал"));
    }
    m_level->setText(level);
    QToolButton* preferred = button(QStringLiteral("btPreferred"));
    const bool incoming = current && isIncomingCallSignal(current->eventId);
    preferred->setVisible(incoming);
    preferred->setChecked(incoming && current->preferred);
    // The mark can't be removed by pressing it again; it moves away when another incoming-call
    // signal is made preferred.
    preferred->setEnabled(!(incoming && current->preferred));
    QToolButton* mute = button(QStringLiteral("btMute"));
    const bool confirmation = current && current->eventId == pressConfirmation;
    mute->setVisible(current);
    mute->setChecked(current && current->muted);
    mute->setIconSize(confirmation ? QSize(20, 20) : QSize(32, 32));
    mute->setToolButtonStyle(confirmation ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    button(QStringLiteral("btMuteGgs"))->setVisible(confirmation);
    button(QStringLiteral("btMuteGgs"))->setChecked(confirmation && current->mutedG);
    button(QStringLiteral("btMuteRadio"))->setVisible(confirmation);
    button(QStringLiteral("btMuteRadio"))->setChecked(confirmation && current->mutedR);
    for (QToolButton* b : m_devices->findChildren<QToolButton*>()) {
        // The helper polishes the widget as well, since Qt does not re-evaluate style sheet
        // selectors on a dynamic property when its value changes.
        setPropertyAndPolish(b, "vexa_selected", current && b->property("channelid").toInt() == current->device);
        b->update();
    }
    for (QWidget* w : blocked)
        w->blockSignals(false);
    stamp();
}

void cvoiceselector::on_btPbListReceiveDn_clicked()
{
    stepReceiveLevel(-1);
}

void cvoiceselector::on_btPbListReceiveUp_clicked()
{
    stepReceiveLevel(1);
}

void cvoiceselector::stepReceiveLevel(int step)
{
    m_progress->setValue(m_progress->value() + step);
    if (CAcousticVoice* current = eventById(m_currentId)) {
        current->level = float(m_progress->value()) / 10.0f;
        emit AcousticLevelChanged(*current);
        setTestMode(true);
    }
    updateGui();
}

// Each move restarts the single-shot timer, so a drag leads to one level change, 100 ms after the
// last movement, instead of one for each position.
void cvoiceselector::volumeSlider_valueChanged(int value)
{
    Q_UNUSED(value)
    m_levelTimer->start(100);
}

void cvoiceselector::volumeDelayTimer()
{
    if (CAcousticVoice* current = eventById(m_currentId)) {
        const float level = float(m_slider->value()) / 10.0f;
        // If the slider has come back to the stored level, nothing is announced and no test
        // starts. Otherwise the new level goes out before the test is requested.
        if (volumesDiffer(current->level, level)) {
            current->level = level;
            emit AcousticLevelChanged(*current);
            setTestMode(true);
        }
    }
    updateGui();
}

// The button's object name decides which of the three flags is written. The general mute is the
// fallback, so the two special names have to be tested first.
void cvoiceselector::muteToggled(QToolButton* b, bool checked)
{
    CAcousticVoice* current = eventById(m_currentId);
    if (!current)
        return;
    reportAction(checked ? 176 : 177, b->accessibleName() + QStringLiteral(". ") + m_group->title());
    const QString name = b->objectName();
    if (name.contains(QLatin1String("ggs"), Qt::CaseInsensitive))
        current->mutedG = checked;
    else if (name.contains(QLatin1String("radio"), Qt::CaseInsensitive))
        current->mutedR = checked;
    else
        current->muted = checked;
    emit AcousticLevelChanged(*current);
}

// Keeps at most one preferred event among the incoming-call signals. The event that loses the mark
// is announced before the one that gains it, and the search stops at the first match because no
// second one is expected under this rule.
void cvoiceselector::on_btPreferred_toggled(bool checked)
{
    CAcousticVoice* current = eventById(m_currentId);
    if (!current)
        return;
    QToolButton* preferred = button(QStringLiteral("btPreferred"));
    if (checked)
        reportAction(176, preferred->accessibleName() + QStringLiteral(". ") + m_group->title());
    current->preferred = checked;
    if (isIncomingCallSignal(current->eventId)) {
        for (CAcousticVoice& other : m_events) {
            if (&other != current && isIncomingCallSignal(other.eventId) && other.preferred) {
                other.preferred = false;
                emit AcousticLevelChanged(other);
                break;
            }
        }
    }
    emit AcousticLevelChanged(*current);
    preferred->setEnabled(!checked);
}

// Assigns the pressed device to the current event. With device 7 stored, pressing 9 stores 9 and
// stays quiet unless a test was running; pressing 9 once more starts the test.
void cvoiceselector::on_vexabuttonSelected()
{
    auto* sender = qobject_cast<QToolButton*>(this->sender());
    if (!sender)
        return;
    for (QToolButton* b : m_devices->findChildren<QToolButton*>()) {
        setPropertyAndPolish(b, "vexa_selected", b == sender);
        b->update();
    }
    CAcousticVoice* current = eventById(m_currentId);
    // Must be read before the new device is stored: the signal carries the old id, and the test
    // and the report below depend on comparing the two.
    const int previous = current ? current->device : -1;
    const int chosen = sender->property("channelid").toInt();
    TerminalChannel* device = nullptr;
    for (TerminalChannel* c : m_deviceChannels)
        if (int(c->channelId) == chosen)
            device = c;
    if (device) {
        if (current)
            current->device = chosen;
        const bool wasTesting = m_test;
        // The running test is stopped before the change is announced, and started again afterwards
        // for the new device.
        if (wasTesting)
            setTestMode(false);
        emit AcousticDeviceChanged(device, quint32(previous), current ? current->eventId : -1);
        // A press of the device already chosen plays the signal (again, from its start); a running
        // test moves to the new device. The first press of another device only chooses it.
        if (chosen == previous || wasTesting)
            setTestMode(true);
    }
    updateGui();
    // Reported after updateGui, so the group title already names the new device.
    if (chosen != previous)
        reportAction(162, m_group->title());
}

// Stops the previously current event, if one is remembered, then sends the wanted state for the
// current one. If event 3 was being tested and the user moves to 5, the signals are off for 3,
// then off for 5. Calls are not filtered by the present state, so a level change during a test
// sends "on" again. Without a current event the id sent is -1.
void cvoiceselector::setTestMode(bool on)
{
    if (m_previousId > 0) {
        emit AcousticSetTestMode(false, m_previousId);
        m_previousId = -1;
    }
    m_test = on;
    emit AcousticSetTestMode(on, eventById(m_currentId) ? m_currentId : -1);
}

// The id is cleared after the test is stopped, because setTestMode reads it to name the event to
// stop.
void cvoiceselector::endTest()
{
    if (m_test)
        setTestMode(false);
    m_currentId = -1;
}

// Moves the current row by one and stays within the list: with 5 rows, down from row 4 remains at
// 4. With no current row (-1), either button goes to row 0.
void cvoiceselector::on_listButtonClicked()
{
    const int row = m_list->currentRow();
    if (sender() == m_scrollUp)
        m_list->setCurrentRow(row < 0 ? 0 : std::max(0, row - 1));
    else
        m_list->setCurrentRow(std::min(m_list->count() - 1, row + 1));
    stamp();
}

void cvoiceselector::on_listCurrentRowChanged(int row)
{
    m_scrollUp->setEnabled(row > 0);
    m_scrollDn->setEnabled(row < m_list->count() - 1);
    stamp();
}

void cvoiceselector::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    stamp();
}

// Covers every way of hiding the dialog, not just the close button, so a test does not go on
// behind a hidden window.
void cvoiceselector::hideEvent(QHideEvent* event)
{
    endTest();
    QDialog::hideEvent(event);
}

void cvoiceselector::closeEvent(QCloseEvent* event)
{
    endTest();
    QDialog::closeEvent(event);
}

void cvoiceselector::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
