/*
 * Shows a dialog for picking the signal of an incoming call and reports the pick as an event id
 * through eventSelected. showForEvent stores the id in use, rebuilds the list and shows the
 * window; showing it pages the list once through the up key. A click on a row hides the dialog and
 * emits the id kept in that row's Qt::UserRole. Filling, paging and showing stamp the
 * lastactiontime property with the current time in milliseconds.
 */
#include "devices/voiceeventselector.h"

#include <QDateTime>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "core/dialoghelpers.h"
#include "manager/terminalchannelmanager.h"

bool isIncomingCallSignal(int eventId)
{
    return eventId == 6 || (eventId >= 12 && eventId <= 25);
}

voiceeventSelector::voiceeventSelector(QObject* manager, QWidget* parent)
    : QDialog(parent), m_manager(manager)
{
    setObjectName(QStringLiteral("voiceeventSelector"));
    resize(420, 362);
    setMinimumHeight(320);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    m_list = new QListWidget(this);
    setupPagedList(m_list, QStringLiteral("lwData"));
    m_list->setIconSize(QSize(32, 32));
    m_list->setItemDelegate(new QStyledItemDelegate(m_list));
    m_up = listArrowButton(this, QStringLiteral("btListUp"), true);
    m_down = listArrowButton(this, QStringLiteral("btListDn"), false);
    for (QPushButton* b : {m_up, m_down}) {
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        b->setAutoDefault(true); // this form keeps the dialog default on its paging keys
    }
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("btClose"));
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
    m_close->setIconSize(QSize(24, 24));
    m_close->setAccessibleName(QStringLiteral("Закрыть окно"));
    grid->addWidget(m_list, 0, 0, 3, 1);
    grid->addWidget(m_up, 0, 1);
    grid->addWidget(m_down, 1, 1);
    grid->addWidget(m_close, 2, 1);
    setWindowTitle(tr("Выбор сигнала входящего вызова"));
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Hidden before the signal goes out, so slots connected directly to eventSelected run with
        // this dialog already off the screen.
        hide();
        emit eventSelected(item->data(Qt::UserRole).toInt());
    });
    connect(m_up, &QPushButton::clicked, this, [this] { page(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { page(false); });
    connect(m_close, &QPushButton::clicked, this, [this] {
        reportDialogAction(m_manager, 162, windowTitle(), m_close->accessibleName());
        hide();
    });
    setFixedSize(420, 362);
}

void voiceeventSelector::showForEvent(int eventId)
{
    // The id must be stored before fillList, which compares the rows with it to select one. A
    // later pick does not change it: currentEventId keeps returning the id passed in here.
    m_eventId = eventId;
    fillList();
    show();
}

void voiceeventSelector::fillList()
{
    m_list->clear();
    auto addItem = [this](const QString& text, int id, const QString& icon) {
        // Passing m_list as the parent appends the item to the list, which then owns it, so the
        // call order below is the row order.
        auto* item = new QListWidgetItem(icon.isEmpty() ? QIcon() : QIcon(icon), text, m_list);
        item->setData(Qt::UserRole, id);
    };
    addItem(tr("ОТКЛЮЧИТЬ СИГНАЛ"), -1, QStringLiteral(":/images/audio_mute.png"));
    addItem(tr("СИГНАЛ ПО УМОЛЧАНИЮ"), 0, QStringLiteral(":/images/audio_mute_grey2.png"));
    if (auto* cm = qobject_cast<TerminalChannelManager*>(m_manager)) {
        const QList<CAcousticVoice> voices = cm->acousticSignalList();
        for (const CAcousticVoice& voice : voices) {
            if (!isIncomingCallSignal(voice.eventId))
                continue;
            TerminalChannel* player = cm->eventPlayerChannel(voice.eventId);
            // A signal is offered when it has a player channel and that channel's session id is
            // not 0; the two fixed rows above skip this test.
            if (!player || cm->channelSessionId(player, false, false) == 0)
                continue;
            addItem(voice.name.simplified(), voice.eventId, QString());
        }
    }
    // If the stored signal was left out above, for example 14 without a player, no row matches and
    // none is selected here.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toInt() == m_eventId) {
            m_list->setCurrentRow(i);
            break;
        }
    stamp();
}

void voiceeventSelector::page(bool up)
{
    pageList(m_list, m_up, m_down, up);
    stamp();
}

void voiceeventSelector::stamp()
{
    setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
}

void voiceeventSelector::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_up->setEnabled(true);
    m_down->setEnabled(true);
    // Emitting the key's own signal runs page(true) at once, with both keys enabled beforehand as
    // its starting state.
    emit m_up->clicked();
    stamp();
}

void voiceeventSelector::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
