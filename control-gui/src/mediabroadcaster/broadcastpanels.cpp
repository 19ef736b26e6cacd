// The broadcast panels of the media broadcaster: building them from their form, the store file
// "broadcasts.info", adding, deleting and refreshing them.
#include "mediabroadcaster.h"

#include "appstate.h"
#include "controlguistartup.h"
#include "broadcastpanel.h"
#include "broadcaststore.h"
#include "dropzone.h"
#include "gui/clickablelabel.h"
#include "gui/flowlayout.h"
#include "mediabroadcasterform.h"
#include "p1channel.h"
#include "soundstore.h"
#include "textformat.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

static void initBroadcastResources()
{
    initControlGuiResources();
}

namespace {

constexpr int NoVolume = 2147483647;
const int NameRole = Qt::UserRole + 1;
const char TransparentTitle[] = "background-color: transparent;\nborder: none;";

// The drop-down list is as wide as its widest text (and a scroll bar when it scrolls).
void widenPopup(QComboBox* box)
{
    int width = 0;
    const QFontMetrics metrics(box->view()->font());
    for (int i = 0; i < box->count(); ++i)
        width = qMax(width, metrics.horizontalAdvance(box->itemText(i)));
    if (box->count() > box->maxVisibleItems())
        width += box->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    box->view()->setMinimumWidth(width + 2 * box->view()->frameWidth() + 8);
}

void setTitleLocked(QLineEdit* title, bool locked)
{
    title->setReadOnly(locked);
    title->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    title->setStyleSheet(locked ? QString::fromLatin1(TransparentTitle) : QString());
}

} // namespace

QWidget* broadcastPanelOf(QObject* object)
{
    for (QObject* o = object; o; o = o->parent())
        if (o->objectName() == QLatin1String("broadcastPanel"))
            return qobject_cast<QWidget*>(o);
    return nullptr;
}

QList<QWidget*> MediaBroadcaster::broadcastPanels() const
{
    QList<QWidget*> panels;
    for (QWidget* w : ui->pBroadcasts->findChildren<QWidget*>())
        if (w->objectName() == QLatin1String("broadcastPanel"))
            panels << w;
    return panels;
}

void MediaBroadcaster::fillPlaylistSelector(QComboBox* selector)
{
    selector->clear();
    for (int i = 0; i < ui->lwStorage->count(); ++i) {
        QListWidgetItem* item = ui->lwStorage->item(i);
        if (item->flags() != Qt::NoItemFlags) // not the "no playlists" placeholder
            selector->addItem(item->text());
    }
    widenPopup(selector);
}

QWidget* MediaBroadcaster::createBroadcastPanel(const QString& title, const QString& addressList,
                                                const QString& playlist, int repeat, int volume)
{
    initBroadcastResources();
    QFile form(QStringLiteral(":/files/broadcast.ui"));
    if (!form.open(QIODevice::ReadOnly))
        return nullptr;
    BLoader loader;
    QWidget* panel = loader.load(&form, this);
    if (!panel)
        return nullptr;
    panel->setFixedSize(760, 170);
    const bool restricted = currentUserRole == 4;

    if (auto* del = panel->findChild<QToolButton*>(QStringLiteral("btDelete"))) {
        if (restricted)
            del->hide();
        else
            connect(del, &QToolButton::clicked, this, &MediaBroadcaster::deleteBroadcast);
    }
    if (auto* edTitle = panel->findChild<QLineEdit*>(QStringLiteral("edTitle"))) {
        edTitle->setText(title);
        setTitleLocked(edTitle, restricted);
    }
    const QStringList addresses = addressList.split(QLatin1Char(','));
    // AddressList joins the two fields with ",": a comma typed into one would shift them.
    const auto noComma = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,]*")), panel);
    if (auto* caller = panel->findChild<QLineEdit*>(QStringLiteral("edCaller"))) {
        caller->setText(addresses.value(0));
        caller->setValidator(noComma);
    }
    if (auto* called = panel->findChild<QLineEdit*>(QStringLiteral("edCalled"))) {
        called->setText(addresses.value(1));
        called->setValidator(noComma);
    }

    auto* list = panel->findChild<QListWidget*>(QStringLiteral("lwPlaylist"));
    if (auto* selector = panel->findChild<QComboBox*>(QStringLiteral("cbPlaylist"))) {
        selector->setItemDelegate(new QStyledItemDelegate(selector));
        connect(selector, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, selector](int index) { loadPanelEntries(selector, index); });
        fillPlaylistSelector(selector);
        const int found = selector->findText(playlist, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0)
            selector->setCurrentIndex(found);
        connect(selector, qOverload<int>(&QComboBox::currentIndexChanged), broadcastsSaveTimer,
                qOverload<>(&QTimer::start));
    }
    if (list)
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, panel](QListWidgetItem* item) { playlistRowDoubleClicked(panel, item); });
    if (auto* cbRepeat = panel->findChild<QComboBox*>(QStringLiteral("cbRepeat"))) {
        cbRepeat->setItemDelegate(new QStyledItemDelegate(cbRepeat));
        cbRepeat->addItem(tr("Плейлист бесконечно"), 0);
        cbRepeat->addItem(tr("Плейлист 1 раз"), 1);
        cbRepeat->addItem(tr("Файл 1 раз"), -1);
        widenPopup(cbRepeat);
        const int found = cbRepeat->findData((repeat >= -1 && repeat <= 1) ? repeat : 0);
        cbRepeat->setCurrentIndex(found >= 0 ? found : 0);
        connect(cbRepeat, qOverload<int>(&QComboBox::currentIndexChanged), broadcastsSaveTimer,
                qOverload<>(&QTimer::start));
    }
    static const QRegularExpression playerButton(QStringLiteral("^btPlay.*"));
    for (QToolButton* button : panel->findChildren<QToolButton*>(playerButton))
        connect(button, &QToolButton::clicked, this, &MediaBroadcaster::playerButtonClicked);

    auto* slider = panel->findChild<QSlider*>(QStringLiteral("sliderVol"));
    auto* lVol = panel->findChild<ClickableLabel*>(QStringLiteral("lVol"));
    if (slider) {
        if (volume != NoVolume)
            slider->setValue(volume);
        connect(slider, &QSlider::valueChanged, this, [this, panel](int v) { broadcastVolumeChanged(panel, v); });
    }
    if (lVol) {
        lVol->setTextFormat(Qt::PlainText);
        if (volume != NoVolume)
            lVol->setText(broadcastGainText(broadcastGain(volume)));
        if (slider)
            connect(lVol, &ClickableLabel::clicked, slider, [slider] { slider->setValue(66); });
    }
    for (QLineEdit* edit : panel->findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, broadcastsSaveTimer, qOverload<>(&QTimer::start));

    auto* elapsed = new QElapsedTimer;
    connect(panel, &QObject::destroyed, [elapsed] { delete elapsed; });
    panel->setProperty("etimer", QVariant::fromValue(elapsed));
    auto* progress = new QTimer(panel);
    progress->setInterval(700);
    progress->setProperty("etimerz", qint64(0));
    panel->setProperty("ptimer", QVariant::fromValue(progress));
    auto* bar = panel->findChild<QProgressBar*>(QStringLiteral("pbPlay"));
    connect(progress, &QTimer::timeout, panel, [bar, elapsed, progress] {
        if (bar)
            progressTick(bar, elapsed, progress);
    });
    return panel;
}

void MediaBroadcaster::loadBroadcasts()
{
    for (const BroadcastSettings& b : readBroadcasts(storageDir)) {
        QWidget* panel = createBroadcastPanel(b.title, b.caller + QLatin1Char(',') + b.called, b.playlist, b.repeat,
                                              b.volume < 0 ? NoVolume : b.volume);
        if (!panel)
            continue;
        ui->scrollBroadcastsContents->layout()->addWidget(panel);
        panel->show();
        updateBroadcastPanel(panel);
    }
}

void MediaBroadcaster::saveBroadcasts()
{
    QList<BroadcastSettings> list;
    for (QWidget* panel : broadcastPanels()) {
        BroadcastSettings b;
        if (auto* title = panel->findChild<QLineEdit*>(QStringLiteral("edTitle")))
            b.title = title->text();
        if (auto* caller = panel->findChild<QLineEdit*>(QStringLiteral("edCaller")))
            b.caller = caller->text();
        if (auto* called = panel->findChild<QLineEdit*>(QStringLiteral("edCalled")))
            b.called = called->text();
        if (auto* selector = panel->findChild<QComboBox*>(QStringLiteral("cbPlaylist")))
            b.playlist = selector->currentText();
        if (auto* cbRepeat = panel->findChild<QComboBox*>(QStringLiteral("cbRepeat")))
            b.repeat = cbRepeat->currentData().toInt();
        if (auto* slider = panel->findChild<QSlider*>(QStringLiteral("sliderVol")))
            b.volume = slider->value();
        list << b;
    }
    writeBroadcasts(storageDir, list);
}

void MediaBroadcaster::on_btBroadcastAdd_clicked()
{
    QWidget* panel = createBroadcastPanel(tr("Название"), testCaller + QLatin1Char(',') + testCalled, QString(), 0,
                                          NoVolume);
    if (!panel)
        return;
    ui->scrollBroadcastsContents->layout()->addWidget(panel);
    panel->show();
    updateBroadcastPanel(panel);
    broadcastsSaveTimer->start();
}

void MediaBroadcaster::deleteBroadcast()
{
    QWidget* panel = broadcastPanelOf(sender());
    if (!panel)
        return;
    stopBroadcast(panel);
    for (P1Channel* channel : channelPanels.keys(panel))
        releaseChannel(channel);
    auto* caller = panel->findChild<QLineEdit*>(QStringLiteral("edCaller"));
    auto* called = panel->findChild<QLineEdit*>(QStringLiteral("edCalled"));
    if ((caller && !caller->text().isEmpty()) || (called && !called->text().isEmpty())) {
        auto* title = panel->findChild<QLineEdit*>(QStringLiteral("edTitle"));
        if (!askQuestion(title ? title->text() : QString(), tr("Удалить трансляцию?"), this, Qt::PlainText))
            return;
    }
    panel->hide();
    panel->setParent(nullptr); // out of the panel list before the save
    panel->deleteLater();
    broadcastsSaveTimer->start();
}

void MediaBroadcaster::updateBroadcastPanel(QWidget* panel)
{
    if (!panel)
        return;
    auto* rtp = panel->property("chan_rtp").value<P1Channel*>();
    const bool active = rtp && rtp->state != 0;
    panel->setProperty("aactive", active);
    panel->style()->unpolish(panel);
    panel->style()->polish(panel);
    panel->update();
    for (const char* name : {"edTitle", "btDelete", "lCaller", "edCaller", "lCalled", "edCalled", "lPlaylist",
                             "cbPlaylist", "lRepeat", "cbRepeat"})
        if (QWidget* w = panel->findChild<QWidget*>(QLatin1String(name)))
            w->setEnabled(!active);
    auto* list = panel->findChild<QListWidget*>(QStringLiteral("lwPlaylist"));
    const bool stepping = list && list->count() > 1;
    for (QToolButton* button : panel->findChildren<QToolButton*>()) {
        const QString name = button->objectName().toLower();
        if (!name.startsWith(QLatin1String("btplay")))
            continue;
        if (name.endsWith(QLatin1String("start"))) {
            button->setEnabled(!active);
        } else if (name.endsWith(QLatin1String("stop")) || name.endsWith(QLatin1String("pause"))) {
            button->setEnabled(active);
        } else if (name.endsWith(QLatin1String("prev")) || name.endsWith(QLatin1String("next"))) {
            button->setEnabled(stepping);
            button->setAutoRepeat(!active);
        }
    }
    if (auto* title = panel->findChild<QLineEdit*>(QStringLiteral("edTitle")))
        setTitleLocked(title, currentUserRole == 4 || active);
}

void MediaBroadcaster::refreshPlaylistSelectors()
{
    // The selectors are refilled also while no playlist is open: after the last playlist was
    // deleted they must not go on offering it.
    const QString open = currentPlaylistDir.isEmpty() ? QString() : currentPlaylistDir.section(QLatin1Char('/'), -1);
    for (QWidget* panel : broadcastPanels()) {
        auto* selector = panel->findChild<QComboBox*>(QStringLiteral("cbPlaylist"));
        if (!selector)
            continue;
        const QString remembered = selector->currentText();
        {
            const QSignalBlocker block(selector);
            fillPlaylistSelector(selector);
            const int found = selector->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (found >= 0)
                selector->setCurrentIndex(found);
        }
        // A selector whose playlist was deleted or renamed now shows another one (or none): its
        // panel takes that one's entries, and the broadcast stores it, rather than playing the
        // old playlist's files under the new name.
        const bool moved = selector->currentText() != remembered;
        if (moved || (!open.isEmpty() && remembered == open))
            emit selector->currentIndexChanged(selector->currentIndex());
    }
}

void MediaBroadcaster::loadPanelEntries(QComboBox* selector, int index)
{
    QWidget* panel = broadcastPanelOf(selector);
    auto* list = panel ? panel->findChild<QListWidget*>(QStringLiteral("lwPlaylist")) : nullptr;
    if (!list)
        return;
    list->clear();
    // No playlist chosen (the last one was deleted): no entries to start.
    if (index < 0) {
        updateBroadcastPanel(panel);
        return;
    }
    const QString playlist = selector->itemText(index);
    for (const QString& file : readPlaylistFiles(storageDir + QLatin1Char('/') + playlist)) {
        if (file.isEmpty() || !QFile::exists(filesDir + QLatin1Char('/') + file))
            continue; // a missing sound file is not offered
        auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/images/player/emptyitem8.png")),
                                         soundDisplayName(file, true));
        item->setData(NameRole, file);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        list->addItem(item);
    }
    if (list->count() > 0)
        list->item(0)->setIcon(QIcon(QStringLiteral(":/images/player/currentitem8.png")));
    updateBroadcastPanel(panel);
}
