// Playback of the broadcasts over P1: the user's actions on a panel, the chain from the RTP
// session to the player session and its mix, the player's reports and the progress display.
#include "mediabroadcaster.h"

#include "broadcastpanel.h"
#include "broadcaststore.h"
#include "mediabroadcasterform.h"
#include "p1channel.h"
#include "terminallink/p1client.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

using namespace P1Protocol;

namespace {

// Passed as the third argument of both activateChannel calls here, for the RTP session and for the
// player session alike.
constexpr uint BroadcastChannel = 2147483647u;
// A position that means "keep the stored one" to setActiveEntry. It is the largest int, so no real
// row can equal it.
constexpr int KeepActive = 2147483647;
// Item data role under which a playlist row keeps the stored file name; paths are built from it
// and never from the row's text.
const int NameRole = Qt::UserRole + 1;

// The panel's widgets are looked up by object name on each use. The result is null when the panel
// is null or has no child of that name and type, so callers test it.
template <typename T>
T* child(QWidget* panel, const char* name)
{
    return panel ? panel->findChild<T*>(QLatin1String(name)) : nullptr;
}

// A panel carries its two sessions in the dynamic properties "chan_rtp" and "chan_audio"; an unset
// property reads as null. The property is only a pointer, so it must be cleared when its channel
// is released.
P1Channel* channelOf(QWidget* panel, const char* property)
{
    return panel ? panel->property(property).value<P1Channel*>() : nullptr;
}

// The timer ticks the display only while a file plays. Its own property "etimerz" holds the
// milliseconds played before the last pause.
QTimer* progressTimerOf(QWidget* panel)
{
    return panel ? qobject_cast<QTimer*>(panel->property("ptimer").value<QObject*>()) : nullptr;
}

// Measures the current run since the last start or resume; it is invalid while paused or stopped.
QElapsedTimer* elapsedTimerOf(QWidget* panel)
{
    return panel ? panel->property("etimer").value<QElapsedTimer*>() : nullptr;
}

// Without a slider the gain is 0.0, which is a point inside the slider's range of -8.0 to +4.0 and
// not its lowest value.
float panelGain(QWidget* panel)
{
    auto* slider = child<QSlider>(panel, "sliderVol");
    return slider ? broadcastGain(slider->value()) : 0.0f;
}

// An unset "activeidx" counts as row 0. A stored -1 is returned as it is and means that no row is
// active.
int activeEntry(QListWidget* list)
{
    const QVariant value = list ? list->property("activeidx") : QVariant();
    return value.isValid() ? value.toInt() : 0;
}

// The blocker keeps the button's signals from firing, so clearing it here cannot be taken for the
// user resuming playback.
void uncheckPause(QWidget* panel)
{
    if (auto* pause = child<QToolButton>(panel, "btPlayPause")) {
        const QSignalBlocker block(pause);
        pause->setChecked(false);
    }
}

} // namespace

// The progress display once, now.
void MediaBroadcaster::refreshProgress(QWidget* panel)
{
    QTimer* timer = progressTimerOf(panel);
    QElapsedTimer* elapsed = elapsedTimerOf(panel);
    auto* bar = child<QProgressBar>(panel, "pbPlay");
    if (timer && elapsed && bar)
        progressTick(bar, elapsed, timer);
}

// Stores the active row and redraws the marks. With KeepActive, in either sign, the stored row
// stays and only the display is brought up to date. A position of -1 is stored and leaves all rows
// unmarked.
void MediaBroadcaster::setActiveEntry(QListWidget* list, int position, bool select)
{
    if (!list)
        return;
    int a = position;
    if (position == KeepActive || position == -KeepActive)
        a = activeEntry(list);
    else
        list->setProperty("activeidx", position);
    // The stored position is not clamped to the list, so the bounds are tested before a row is
    // touched.
    if (a >= 0 && select && a < list->count()) {
        // The selection follows the active row only when something was selected already; otherwise
        // the list is just scrolled to it.
        if (!list->selectedItems().isEmpty()) {
            list->clearSelection();
            list->setCurrentRow(a);
        }
        list->scrollToItem(list->item(a), QAbstractItemView::PositionAtCenter);
    }
    // Each icon is set again, so the old mark disappears: with 3 rows and a = 1, row 1 gets
    // "currentitem8" and rows 0 and 2 get "emptyitem8".
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setIcon(QIcon(QStringLiteral(":/images/player/%1.png")
                                         .arg(i == a ? QStringLiteral("currentitem8") : QStringLiteral("emptyitem8"))));
}

// Asks the server for a player session for one entry. The caller must have released the previous
// player channel, because "chan_audio" is overwritten here. The file is not mixed into the
// broadcast until channelStateChanged sees the session up.
void MediaBroadcaster::openPlayerSession(QWidget* panel, int entry)
{
    // The row keeps the stored file name, so a row plays the file it shows even when files
    // missing from the store were left out of the list.
    QString path;
    auto* list = child<QListWidget>(panel, "lwPlaylist");
    // A row outside the list falls back to the playlist chosen in the selector; with neither, the
    // path stays empty.
    if (list && entry >= 0 && entry < list->count())
        path = filesDir + QLatin1Char('/') + list->item(entry)->data(NameRole).toString();
    else if (auto* selector = child<QComboBox>(panel, "cbPlaylist"))
        path = playlistFilePath(selector->currentText(), entry);
    auto* channel = new P1Channel(P1Channel::File, 0, this);
    channel->called = path;
    connect(channel, &P1Channel::stateChanged, this, &MediaBroadcaster::channelStateChanged);
    // The property and channelPanels are filled in before the command goes out, so the handlers
    // can find the panel from the channel as soon as a report arrives.
    panel->setProperty("chan_audio", QVariant::fromValue(channel));
    channelPanels.insert(channel, panel);
    // Registers the command id for this channel, which is how the first status report finds it
    // while its session number is still unknown.
    const uint cid = nextCommandId(channel);
    if (P1Client* client = p1Client())
        client->activateChannel(cid, 0, BroadcastChannel, channel->caller, channel->called, 1, 0, 0, QByteArray());
    // A new file starts from zero; time left over from a pause in the previous one would push its
    // progress forward.
    if (QTimer* timer = progressTimerOf(panel))
        timer->setProperty("etimerz", qint64(0));
}

// Ends the whole chain of a panel and resets its display. It serves the Stop button, the end of a
// playlist, a lost link, a session ended by the server, and the start of a new broadcast. A panel
// without sessions only has its display and active row reset.
void MediaBroadcaster::stopBroadcast(QWidget* panel)
{
    if (!panel)
        return;
    if (QTimer* timer = progressTimerOf(panel))
        timer->stop();
    if (QElapsedTimer* elapsed = elapsedTimerOf(panel))
        elapsed->invalidate();
    // Comes after the timer is stopped, because progressTick blanks the bar only when it finds the
    // timer inactive.
    refreshProgress(panel);
    // The player session goes first, then the RTP session it was mixed into.
    for (const char* property : {"chan_audio", "chan_rtp"}) {
        if (P1Channel* channel = channelOf(panel, property)) {
            // Cleared before the release, since releaseChannel schedules the channel's deletion
            // and no handler may find it through the panel afterwards.
            panel->setProperty(property, QVariant::fromValue<P1Channel*>(nullptr));
            releaseChannel(channel);
        }
    }
    auto* cbRepeat = child<QComboBox>(panel, "cbRepeat");
    // In one-file mode (-1) the active row stays for the next start; the other modes return to row
    // 0.
    if (!cbRepeat || cbRepeat->currentData().toInt() != -1)
        setActiveEntry(child<QListWidget>(panel, "lwPlaylist"), 0, true);
    uncheckPause(panel);
    updateBroadcastPanel(panel);
}

// Checks the request, settles a clash over the address, and then asks for the RTP session only.
// The player session follows from channelStateChanged once the server reports RTP up.
void MediaBroadcaster::startBroadcast(QWidget* panel)
{
    auto* callerEdit = child<QLineEdit>(panel, "edCaller");
    auto* calledEdit = child<QLineEdit>(panel, "edCalled");
    const QString caller = callerEdit ? callerEdit->text() : QString();
    const QString called = calledEdit ? calledEdit->text() : QString();

    // A start that cannot go out says why instead of doing nothing.
    auto* paused = child<QToolButton>(panel, "btPlayPause");
    if (!paused || !paused->isChecked()) {
        QString refusal;
        P1Client* client = p1Client();
        if (called.trimmed().isEmpty())
            refusal = tr("Трансляция не запущена: не указан мультикаст адрес.");
        else if (!client || !client->isConnected())
            refusal = tr("Трансляция не запущена: нет связи с терминальным сервером.");
        if (!refusal.isEmpty()) {
            addLogLine(refusal);
            QMessageBox::warning(this, windowTitle(), refusal);
            return;
        }
    }

    // A clash is a panel whose RTP session is up and whose two address fields have exactly the
    // same text. The first match decides and the loop ends there.
    for (QWidget* other : broadcastPanels()) {
        P1Channel* rtp = channelOf(other, "chan_rtp");
        auto* otherCaller = child<QLineEdit>(other, "edCaller");
        auto* otherCalled = child<QLineEdit>(other, "edCalled");
        if (!rtp || rtp->state == 0 || !otherCaller || !otherCalled || otherCalled->text() != called
            || otherCaller->text() != caller)
            continue;
        auto* otherTitle = child<QLineEdit>(other, "edTitle");
        const QString title = otherTitle ? otherTitle->text() : QString();
        QMessageBox box(this);
        box.setWindowTitle(windowTitle());
        box.setWindowModality(Qt::ApplicationModal);
        box.setIcon(QMessageBox::Question);
        // The title is the user's text: shown as it is, never as markup.
        box.setText(tr("На данный адрес уже ведется другая трансляция:%1")
                        .arg(title.isEmpty() ? QString()
                                             : QStringLiteral("<br><b>%1</b><br>").arg(title.toHtmlEscaped())));
        box.setInformativeText(tr("Остановить её перед запуском новой?"));
        QPushButton* yes = box.addButton(tr("Да"), QMessageBox::YesRole);
        box.addButton(tr("Нет"), QMessageBox::NoRole);
        QPushButton* cancel = box.addButton(tr("Отмена"), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.exec();
        // "Yes" stops the other broadcast and goes on, "No" starts beside it, and "Cancel" or
        // closing the box gives up the start.
        if (box.clickedButton() == yes)
            stopBroadcast(other);
        else if (box.clickedButton() == cancel || !box.clickedButton())
            return;
        break;
    }

    if (auto* pause = child<QToolButton>(panel, "btPlayPause"); pause && pause->isChecked()) {
        const QSignalBlocker block(pause);
        pause->setChecked(false);
        return;
    }
    auto* list = child<QListWidget>(panel, "lwPlaylist");
    // Read before stopBroadcast, which puts the active row back to 0 unless one file is repeated.
    // If row 3 was chosen, the stop resets it to 0 and the next call restores 3, so playback
    // begins there.
    const int a = list ? activeEntry(list) : -1;
    stopBroadcast(panel);
    setActiveEntry(list, a, true);
    panel->setProperty("chan_rtp", QVariant::fromValue<P1Channel*>(nullptr));
    panel->setProperty("chan_audio", QVariant::fromValue<P1Channel*>(nullptr));

    auto* channel = new P1Channel(P1Channel::Rtp, 0, this);
    channel->caller = caller;
    // The prefix is added only when it is missing: "mcastip:port" becomes "rtp:mcastip:port",
    // while text that already starts with "rtp:" is unchanged.
    channel->called = (!called.isEmpty() && !called.startsWith(QLatin1String("rtp:"))) ? QStringLiteral("rtp:") + called
                                                                                        : called;
    connect(channel, &P1Channel::stateChanged, this, &MediaBroadcaster::channelStateChanged);
    panel->setProperty("chan_rtp", QVariant::fromValue(channel));
    channelPanels.insert(channel, panel);
    const uint cid = nextCommandId(channel);
    if (P1Client* client = p1Client())
        client->activateChannel(cid, 0, BroadcastChannel, channel->caller, channel->called, 0, 0, 0, QByteArray());
}

// Moves the active row by one without wrapping: with 3 rows, "next" on row 2 and "previous" on row
// 0 do nothing. If no row is active (-1), both directions go to row 0.
void MediaBroadcaster::stepBroadcast(QWidget* panel, QToolButton* button, bool next)
{
    auto* list = child<QListWidget>(panel, "lwPlaylist");
    if (!list || !child<QComboBox>(panel, "cbPlaylist"))
        return;
    const int a = activeEntry(list);
    int position = 0;
    if (a >= 0) {
        if (!next && a == 0)
            return;
        position = next ? a + 1 : a - 1;
    }
    if (position >= list->count())
        return;
    uncheckPause(panel);
    setActiveEntry(list, position, true);
    // Without a player channel only the mark moves, and a later start picks up the new row.
    P1Channel* audio = channelOf(panel, "chan_audio");
    if (!audio)
        return;
    // A new player session per press: the pair rests a moment so that a held button cannot
    // open sessions faster than the server answers.
    QToolButton* other = child<QToolButton>(panel, next ? "btPlayPrev" : "btPlayNext");
    // Guarded pointers, because the panel and its buttons may be deleted during the half second
    // before the timer fires.
    QPointer<QToolButton> pressed(button);
    QPointer<QToolButton> partner(other);
    if (pressed)
        pressed->setEnabled(false);
    if (partner)
        partner->setEnabled(false);
    QTimer::singleShot(500, this, [pressed, partner] {
        if (pressed)
            pressed->setEnabled(true);
        if (partner)
            partner->setEnabled(true);
    });
    // The old channel is detached and released before openPlayerSession stores the new one in the
    // same property.
    panel->setProperty("chan_audio", QVariant::fromValue<P1Channel*>(nullptr));
    releaseChannel(audio);
    openPlayerSession(panel, position);
}

// One slot for all player buttons of all panels. The action comes from the end of the button's
// object name in lower case, so renaming a button in the form can disconnect it from its action.
void MediaBroadcaster::playerButtonClicked(bool checked)
{
    auto* button = qobject_cast<QToolButton*>(sender());
    QWidget* panel = broadcastPanelOf(button);
    if (!button || !panel)
        return;
    const QString name = button->objectName().toLower();
    if (name.endsWith(QLatin1String("start"))) {
        startBroadcast(panel);
    } else if (name.endsWith(QLatin1String("stop"))) {
        stopBroadcast(panel);
    } else if (name.endsWith(QLatin1String("pause"))) {
        P1Channel* rtp = channelOf(panel, "chan_rtp");
        P1Channel* audio = channelOf(panel, "chan_audio");
        if (!rtp || !audio)
            return;
        // Pause and resume are the same mix command on the player session: pause sends gain 0.0
        // with 2 as the last argument, resume sends the slider's gain with 0.
        if (P1Client* client = p1Client())
            client->muxChannel(client->nextCmdID(), audio->state, {{rtp->state, checked ? 0.0f : panelGain(panel)}},
                               checked ? 2 : 0);
        QTimer* timer = progressTimerOf(panel);
        QElapsedTimer* elapsed = elapsedTimerOf(panel);
        if (checked) {
            // The timer stops without a refresh, so the bar keeps its last value; a refresh with
            // an inactive timer would blank it.
            if (timer)
                timer->stop();
            // Adds the finished run to the total: 6000 ms stored and 4000 ms elapsed give 10000.
            // The elapsed timer is then invalidated, so a second pause cannot count the same run
            // again.
            if (elapsed && timer && elapsed->isValid())
                timer->setProperty("etimerz", timer->property("etimerz").toLongLong() + elapsed->elapsed());
            if (elapsed)
                elapsed->invalidate();
        } else {
            if (elapsed)
                elapsed->start();
            if (timer)
                timer->start();
        }
    } else if (name.endsWith(QLatin1String("prev"))) {
        stepBroadcast(panel, button, false);
    } else if (name.endsWith(QLatin1String("next"))) {
        stepBroadcast(panel, button, true);
    }
}

// Has three outcomes: with no running broadcast it starts one, on the active row it plays the file
// again from the beginning, and on another row it replaces the player session.
void MediaBroadcaster::playlistRowDoubleClicked(QWidget* panel, QListWidgetItem* item)
{
    auto* list = child<QListWidget>(panel, "lwPlaylist");
    if (!list || !item)
        return;
    const int e = list->row(item);
    // Must be read before setActiveEntry overwrites it, or the clicked row would always look like
    // the active one.
    const int f = activeEntry(list);
    setActiveEntry(list, e, false);
    P1Channel* rtp = channelOf(panel, "chan_rtp");
    if (!rtp || rtp->state == 0) {
        // Going through the button gives this start the same checks as a press, and startBroadcast
        // reads the row stored just above.
        if (auto* start = child<QToolButton>(panel, "btPlayStart"))
            start->click();
        return;
    }
    P1Channel* audio = channelOf(panel, "chan_audio");
    if (e == f) {
        if (!audio)
            return;
        if (P1Client* client = p1Client()) {
            // The running player session is sent back to file position 0, so no session has to be
            // closed or opened.
            P1ControlChannel value;
            value.session = audio->state;
            value.param = 13;
            value.filePos = 0;
            client->controlChannel(client->nextCmdID(), audio->state, 13, value);
        }
        QTimer* timer = progressTimerOf(panel);
        if (timer)
            timer->setProperty("etimerz", qint64(0));
        if (QElapsedTimer* elapsed = elapsedTimerOf(panel))
            elapsed->start();
        // Started before the refresh, which would otherwise blank the bar instead of showing the
        // time from zero.
        if (timer)
            timer->start();
        refreshProgress(panel);
        return;
    }
    // A player channel still waiting for its session is released too; releaseChannel remembers its
    // command, so a late session is ended.
    if (audio) {
        panel->setProperty("chan_audio", QVariant::fromValue<P1Channel*>(nullptr));
        releaseChannel(audio);
    }
    uncheckPause(panel);
    openPlayerSession(panel, e);
}

// The label follows the slider in any state, while the mix is sent only when the panel has both
// channels. Position 50 shows and sends -2.0.
void MediaBroadcaster::broadcastVolumeChanged(QWidget* panel, int value)
{
    const float gain = broadcastGain(value);
    if (auto* label = child<QLabel>(panel, "lVol"))
        label->setText(broadcastGainText(gain));
    P1Channel* rtp = channelOf(panel, "chan_rtp");
    P1Channel* audio = channelOf(panel, "chan_audio");
    if (rtp && audio)
        if (P1Client* client = p1Client())
            client->muxChannel(client->nextCmdID(), audio->state, {{rtp->state, gain}}, 0);
    // Restarted by each change, so dragging the slider leads to one save after it comes to rest.
    broadcastsSaveTimer->start();
}

// Moves the chain forward for both kinds of channel. A released channel is no longer in
// channelPanels, so it is ignored.
void MediaBroadcaster::channelStateChanged()
{
    auto* channel = qobject_cast<P1Channel*>(sender());
    if (!channel)
        return;
    QWidget* panel = channelPanels.value(channel);
    if (!panel)
        return;
    // State 0 means that the session is down. Only an RTP channel that still belongs to the panel
    // ends the broadcast; the end of a file is handled by playerReport.
    if (channel->state == 0) {
        // The server ended the broadcast's RTP session: the broadcast is over (its player too).
        if (channel->kind == P1Channel::Rtp && channelOf(panel, "chan_rtp") == channel)
            stopBroadcast(panel);
        return;
    }
    if (channel->kind == P1Channel::Rtp) {
        auto* list = child<QListWidget>(panel, "lwPlaylist");
        int a = activeEntry(list);
        // A stored -1 cannot be opened, so the broadcast begins with the first row.
        if (a < 0) {
            setActiveEntry(list, 0, false);
            a = 0;
        }
        openPlayerSession(panel, a);
        updateBroadcastPanel(panel);
    } else if (channel->kind == P1Channel::File) {
        P1Channel* rtp = channelOf(panel, "chan_rtp");
        P1Client* client = p1Client();
        if (!rtp || !client)
            return;
        // The earliest point where both session numbers are known, so the file is joined to the
        // broadcast here with the slider's current gain.
        client->muxChannel(client->nextCmdID(), channel->state, {{rtp->state, panelGain(panel)}}, 0);
        if (sendPtt) {
            P1ControlChannel value;
            value.session = rtp->state;
            value.param = 1;
            value.radioFlags = 1;
            client->controlChannel(client->nextCmdID(), rtp->state, 1, value);
        }
    }
}

// Bit 1 reports that the file started, bit 2 that it played to its end; if both are set, the start
// wins.
void MediaBroadcaster::playerReport(P1Channel* channel, quint8 flags)
{
    if (!(flags & 1) && !(flags & 2))
        return; // stopped because nobody listens: only logged
    QWidget* panel = channelPanels.value(channel);
    QTimer* timer = progressTimerOf(panel);
    QElapsedTimer* elapsed = elapsedTimerOf(panel);
    auto* list = child<QListWidget>(panel, "lwPlaylist");
    if (!panel || !timer || !elapsed || !child<QComboBox>(panel, "cbPlaylist") || !list)
        return;
    if (flags & 1) {
        if (auto* bar = child<QProgressBar>(panel, "pbPlay")) {
            const int entry = qMax(0, activeEntry(list));
            QString path;
            if (entry < list->count())
                path = filesDir + QLatin1Char('/') + list->item(entry)->data(NameRole).toString();
            // The bar counts milliseconds at 8 bytes each: a file of 80000 bytes gives a maximum
            // of 10000. The limit is there because the bar takes an int.
            bar->setMaximum(int(qMin<qint64>(QFileInfo(path).size() / 8, std::numeric_limits<int>::max())));
        }
        // The clock starts with the server's report and not with the request, so the time spent
        // opening the session is not counted.
        elapsed->start();
        timer->start();
        refreshProgress(panel);
        return;
    }
    // The file played to its end.
    timer->stop();
    elapsed->invalidate();
    refreshProgress(panel);
    if (channelOf(panel, "chan_audio") == channel)
        panel->setProperty("chan_audio", QVariant::fromValue<P1Channel*>(nullptr));
    releaseChannel(channel);
    auto* cbRepeat = child<QComboBox>(panel, "cbRepeat");
    // With 3 rows and row 2 finished, endless mode goes to row 0, while playing once gives -1 and
    // a stop.
    const BroadcastAdvance advance
        = nextBroadcastEntry(activeEntry(list), cbRepeat ? cbRepeat->currentData().toInt() : 0, list->count());
    // One-file mode passes KeepActive and leaves the stored row alone.
    setActiveEntry(list, advance.keep ? KeepActive : advance.entry, true);
    if (advance.stop)
        stopBroadcast(panel);
    else
        openPlayerSession(panel, advance.entry);
}

// Runs on each timer tick and from refreshProgress. An inactive timer means nothing is playing, so
// the bar is emptied.
void MediaBroadcaster::progressTick(QProgressBar* bar, QElapsedTimer* elapsed, QTimer* timer)
{
    if (!timer->isActive()) {
        bar->setFormat(QString());
        bar->setValue(0);
        return;
    }
    qint64 played = 0;
    if (elapsed->isValid())
        played = qMin<qint64>(bar->maximum(), timer->property("etimerz").toLongLong() + elapsed->elapsed());
    bar->setValue(int(played));
    bar->setFormat(broadcastProgressFormat(bar->value(), bar->maximum()));
}

// Runs when the link comes up and ends the sessions that releaseChannel could not end while it was
// down. If there is still no link, the set is kept for the next time.
void MediaBroadcaster::endOrphanSessions()
{
    P1Client* client = p1Client();
    if (!client || !client->isConnected())
        return;
    // After a server change the noted numbers are dropped without a command, and the flag is reset
    // for the next connection.
    const QSet<quint32> sessions = serverReplaced ? QSet<quint32>() : endWhenConnected;
    endWhenConnected.clear();
    serverReplaced = false;
    for (quint32 session : sessions)
        client->deactivateChannel(nextCommandId(nullptr), session, 16);
}
