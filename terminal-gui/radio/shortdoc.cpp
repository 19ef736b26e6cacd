#include "radio/shortdoc.h"

#include "log/onepassargs.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMoveEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/sipaddresses.h"
#include "core/stylehelpers.h"
#include "core/terminalshared.h"
#include "dialer/dialoghelpers.h"
#include "manager/terminalchannelmanager.h"
#include "radio/shortdocitemdelegate.h"
#include "radio/shortdoclogger.h"
#include "widgets/textslider.h"

using namespace P1Protocol;

namespace {

enum Role {
    RoleKey = Qt::UserRole,
    RoleStart = Qt::UserRole + 1,
    RoleEnd = Qt::UserRole + 2,
    RoleClock = Qt::UserRole + 3,
    RoleDuration = Qt::UserRole + 4,
    RoleTitle = Qt::UserRole + 5,
    RoleEvent = Qt::UserRole + 6,
    RolePlayer = Qt::UserRole + 7,
};

const char* const styleSheetText = R"(#shortDoc { min-width: 408px; }
#shortDoc QListWidget { min-height: 300px; font: bold 22px "Arial"; }
#shortDoc QListWidget::item { outline: 0; border-bottom: 1px solid #2c628b; min-height: 3.4em; }
#shortDoc QListWidget::item:selected { outline: 0; color: black; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e5f4fc, stop:1 #a2d8f4); }
#shortDoc QPushButton { font: bold 14px "Sans-serif"; min-width: 40px; max-width: 300px; min-height: 40px; max-height: 40px; }
#shortDoc #btHistoryUp, #shortDoc #btHistoryDn { min-width: 50px; max-width: 50px; min-height: 50px; max-height: 300px; }
#shortDoc #btRecord, #shortDoc #btClose { min-width: 80px; max-width: 80px; }
#shortDoc #btConfig:checked { border-style: inset; }
#shortDoc #pFilter QPushButton { min-width: 42px; max-width: 300px; min-height: 42px; max-height: 42px; }
#shortDoc #pFilter QPushButton:checked { border-top: 4px solid #1cbf1c; border-bottom: 4px solid #1cbf1c; border-radius: 0; }
#shortDoc #pb { text-align: center; font-size: 18px; min-height: 20px; max-height: 20px; }
#shortDoc QWidget[radioparam="true"], #shortDoc #pParamSayagain { border: 1px solid #ccc; border-radius: 1px; }
#shortDoc QWidget[radioparam="true"] QLabel[radioparam="true"], #shortDoc #lParamSayagain { text-transform: uppercase; font: bold 18px "Arial"; color: white; background-color: gray; padding: 2px; border: 1px solid #ccc; border-radius: 1px; min-height: 1.2em; max-height: 1.2em; }
#shortDoc QWidget[radioparam="true"] > QPushButton, #shortDoc #pParamSayagain > QPushButton { font: bold 20px "Courier New"; max-height: 60px; max-width: 99999px; border-width: 1px; border-radius: 1px; margin: 0 2px 2px 2px; }
#shortDoc QWidget[radioparam="true"] > QPushButton:checked, #shortDoc #pParamSayagain > QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8fd820, stop:1 #1cbf1c); color: white; }
#shortDoc #pSayagainTime QLabel { font: bold 18px "Courier New"; }
)";

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString recordKind(const ShortdocRecord& r)
{
    if (r.flags & ShortdocRecord::RadioTx)
        return QStringLiteral("radio_outgoing");
    if (r.flags & ShortdocRecord::RadioRx)
        return QStringLiteral("radio_incoming");
    return QStringLiteral("call%2%3")
        .arg((r.flags & ShortdocRecord::Incoming) ? QStringLiteral("_incoming") : QStringLiteral("_outgoing"),
             (r.flags & ShortdocRecord::Indirect) ? QStringLiteral("_indirect") : QString());
}

} // namespace

shortDoc::shortDoc(TerminalChannelManager* manager, QWidget* parent)
    : QDialog(parent)
    , chanManager(manager)
{
    buildForm();
    connect(btClose, &QPushButton::clicked, this, [this] {
        sendAction(btClose->accessibleName());
        hide();
    });
    pages->setCurrentIndex(0);
    lwRecords->setProperty("thinscrollbar", true);
    lwRecords->setItemDelegate(new ShortdocItemDelegate(this));
    connect(btHistoryUp, &QPushButton::clicked, this, &shortDoc::on_listUpDownButtonClicked);
    connect(btHistoryDn, &QPushButton::clicked, this, &shortDoc::on_listUpDownButtonClicked);
    connect(lwRecords, &QListWidget::currentRowChanged, this, &shortDoc::on_listCurrentRowChanged);
    connect(lwRecords, &QListWidget::itemClicked, this, &shortDoc::rowClicked);
    const QRegularExpression paramPanel(QStringLiteral("^pParam.*"));
    for (QWidget* w : findChildren<QWidget*>(paramPanel)) {
        w->setProperty("radioparam", true);
        for (QPushButton* b : w->findChildren<QPushButton*>())
            connect(b, &QPushButton::toggled, this, &shortDoc::on_paramButtonToggled);
    }
    for (QLabel* l : findChildren<QLabel*>(QRegularExpression(QStringLiteral("^lParam.*"))))
        l->setProperty("radioparam", true);
    for (QPushButton* b : findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^btSayagainTimeChange.*"))))
        connect(b, &QPushButton::clicked, this, &shortDoc::stepSayAgainTime);
    pbs->hide();
    playDelayTimer = new QTimer(this);
    playDelayTimer->setSingleShot(true);
    playDelayTimer->setInterval(300);
    connect(playDelayTimer, &QTimer::timeout, this, &shortDoc::playDelayExpired);
    playerTimer = new QTimer(this);
    playerTimer->setInterval(10);
    connect(playerTimer, &QTimer::timeout, this, &shortDoc::on_playerTimer);
    loadSettings();
    const QStringList filters = {"call_outgoing", "call_incoming", "call_outgoing_indirect",
                                 "call_incoming_indirect", "radio_outgoing", "radio_incoming"};
    const QList<QPushButton*> filterButtons = pFilter->findChildren<QPushButton*>();
    for (int i = 0; i < filterButtons.size() && i < filters.size(); ++i)
        filterButtons.at(i)->setProperty("flt", filters.at(i));
    for (QPushButton* b : filterButtons)
        connect(b, &QPushButton::toggled, this, &shortDoc::on_filterButtonToggled);
    init();
    adjustSize();
    setFixedSize(size());
    stamp(true);
}

shortDoc::~shortDoc()
{
    destroyPlayer(QString());
}

TerminalChannelManager* shortDoc::channelManager() const
{
    return chanManager;
}

void shortDoc::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("shortDoc"));
    resize(408, 480);
    setStyleSheet(QLatin1String(styleSheetText));
    setWindowTitle(tr("ШЕЛВ"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    grid->addWidget(pages, 0, 0);

    auto* pagePlayer = new QWidget;
    pagePlayer->setObjectName(QStringLiteral("pagePlayer"));
    auto* playerGrid = new QGridLayout(pagePlayer);
    playerGrid->setObjectName(QStringLiteral("gridLayout_4"));
    playerGrid->setSpacing(0);
    playerGrid->setContentsMargins(0, 0, 0, 0);
    auto* pList = new QWidget(pagePlayer);
    pList->setObjectName(QStringLiteral("pList"));
    pList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* listGrid = new QGridLayout(pList);
    listGrid->setObjectName(QStringLiteral("gridLayout"));
    listGrid->setSpacing(2);
    listGrid->setContentsMargins(0, 0, 0, 0);
    auto* widget = new QWidget(pList);
    widget->setObjectName(QStringLiteral("widget"));
    auto* column = new QVBoxLayout(widget);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(2);
    column->setContentsMargins(0, 0, 0, 0);
    lwRecords = new QListWidget(widget);
    lwRecords->setObjectName(QStringLiteral("lwRecords"));
    lwRecords->setMinimumSize(330, 304);
    lwRecords->setFocusPolicy(Qt::NoFocus);
    lwRecords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lwRecords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lwRecords->setSelectionBehavior(QAbstractItemView::SelectRows);
    column->addWidget(lwRecords);
    pFilter = new QWidget(widget);
    pFilter->setObjectName(QStringLiteral("pFilter"));
    pFilter->setMinimumHeight(48);
    auto* filterRow = new QHBoxLayout(pFilter);
    filterRow->setObjectName(QStringLiteral("horizontalLayout"));
    filterRow->setSpacing(2);
    filterRow->setContentsMargins(0, 0, 0, 0);
    const char* const filterButtons[][2] = {{"btFilterO", ":/images/call/call_outgoing.png"},
                                            {"btFilterI", ":/images/call/call_incoming.png"},
                                            {"btFilterOI", ":/images/call/call_outgoing_indirect.png"},
                                            {"btFilterII", ":/images/call/call_incoming_indirect.png"},
                                            {"btFilterRO", ":/images/call/radio_outgoing.png"},
                                            {"btFilterRI", ":/images/call/radio_incoming.png"}};
    for (const auto& f : filterButtons) {
        QPushButton* b = makeButton(pFilter, f[0], QString(), f[1], 48);
        b->setCheckable(true);
        filterRow->addWidget(b);
    }
    column->addWidget(pFilter);
    listGrid->addWidget(widget, 0, 0, 3, 1);
    btHistoryUp = makeButton(pList, "btHistoryUp", QString(), ":/images/dialer/arrow-up-dis.png", 48);
    btHistoryDn = makeButton(pList, "btHistoryDn", QString(), ":/images/dialer/arrow-down-dis.png", 48);
    for (QPushButton* b : {btHistoryUp, btHistoryDn}) {
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setMaximumSize(52, 302);
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(200);
        b->setAutoRepeatInterval(50);
    }
    listGrid->addWidget(btHistoryUp, 0, 1);
    listGrid->addWidget(btHistoryDn, 1, 1);
    playerGrid->addWidget(pList, 0, 0);
    auto* pProgress = new QWidget(pagePlayer);
    pProgress->setObjectName(QStringLiteral("pProgress"));
    auto* progressGrid = new QGridLayout(pProgress);
    progressGrid->setObjectName(QStringLiteral("gridLayout_3"));
    progressGrid->setSpacing(2);
    progressGrid->setContentsMargins(2, 2, 2, 2);
    pb = new QProgressBar(pProgress);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setValue(0);
    pb->setAlignment(Qt::AlignCenter);
    pb->setFormat(QStringLiteral("%p%"));
    progressGrid->addWidget(pb, 0, 0);
    pbs = new TextSlider(Qt::Horizontal, pProgress);
    pbs->setObjectName(QStringLiteral("pbs"));
    pbs->setFixedHeight(48);
    pbs->setPageStep(1);
    pbs->setFocusPolicy(Qt::NoFocus);
    progressGrid->addWidget(pbs, 1, 0);
    playerGrid->addWidget(pProgress, 1, 0);
    pages->addWidget(pagePlayer);

    auto* pageConfig = new QWidget;
    pageConfig->setObjectName(QStringLiteral("pageConfig"));
    auto* configGrid = new QGridLayout(pageConfig);
    configGrid->setObjectName(QStringLiteral("gridLayout_5"));
    configGrid->setSpacing(0);
    configGrid->setContentsMargins(0, 0, 0, 0);
    pParamSayagain = new QWidget(pageConfig);
    pParamSayagain->setObjectName(QStringLiteral("pParamSayagain"));
    pParamSayagain->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pParamSayagain->setMinimumHeight(160);
    auto* paramGrid = new QGridLayout(pParamSayagain);
    paramGrid->setObjectName(QStringLiteral("gridLayout_6"));
    paramGrid->setSpacing(0);
    paramGrid->setContentsMargins(0, 0, 0, 0);
    auto* lParam = new QLabel(tr("Режим работы ПРОСЛ ШЕЛВ"), pParamSayagain);
    lParam->setObjectName(QStringLiteral("lParamSayagain"));
    lParam->setAlignment(Qt::AlignCenter);
    lParam->setTextInteractionFlags(Qt::NoTextInteraction);
    paramGrid->addWidget(lParam, 0, 0, 1, 2);
    btSayagainEvent = makeButton(pParamSayagain, "btSayagainEvent", QString(), nullptr, 0);
    btSayagainEvent->setText(tr("ПОСЛЕДНЕЕ\nСОБЫТИЕ"));
    btSayagainTime = makeButton(pParamSayagain, "btSayagainTime", QString(), nullptr, 0);
    btSayagainTime->setText(tr("ПОСЛЕДНИЙ\nФРАГМЕНТ"));
    for (QPushButton* b : {btSayagainEvent, btSayagainTime}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setAccessibleName(tr("ПРОСЛ ШЕЛВ: "));
    }
    btSayagainEvent->setChecked(true);
    paramGrid->addWidget(btSayagainEvent, 1, 0);
    paramGrid->addWidget(btSayagainTime, 1, 1);
    pSayagainTime = new QWidget(pParamSayagain);
    pSayagainTime->setObjectName(QStringLiteral("pSayagainTime"));
    auto* timeRow = new QHBoxLayout(pSayagainTime);
    timeRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    timeRow->setSpacing(4);
    timeRow->setContentsMargins(4, 0, 4, 0);
    auto* lTime = new QLabel(tr("Фрагмент, сек:"), pSayagainTime);
    lTime->setObjectName(QStringLiteral("lSayagainTime"));
    lTime->setTextFormat(Qt::PlainText);
    lTime->setAlignment(Qt::AlignCenter);
    lSayagainTimeVal = new QLabel(QStringLiteral("777"), pSayagainTime);
    lSayagainTimeVal->setObjectName(QStringLiteral("lSayagainTimeVal"));
    lSayagainTimeVal->setFixedWidth(40);
    btSayagainTimeChangeAdd = makeButton(pSayagainTime, "btSayagainTimeChangeAdd", QString(), nullptr, 0);
    btSayagainTimeChangeAdd->setText(QStringLiteral("+"));
    btSayagainTimeChangeAdd->setAccessibleName(tr("ПРОСЛ ШЕЛВ: увеличение фрагмента"));
    btSayagainTimeChangeDel = makeButton(pSayagainTime, "btSayagainTimeChangeDel", QString(), nullptr, 0);
    btSayagainTimeChangeDel->setText(QStringLiteral("-"));
    btSayagainTimeChangeDel->setAccessibleName(tr("ПРОСЛ ШЕЛВ: уменьшение фрагмента"));
    for (QPushButton* b : {btSayagainTimeChangeAdd, btSayagainTimeChangeDel}) {
        b->setFixedHeight(42);
        b->setMinimumWidth(42);
        b->setMaximumWidth(302);
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(200);
    }
    timeRow->addWidget(lTime);
    timeRow->addWidget(lSayagainTimeVal);
    timeRow->addWidget(btSayagainTimeChangeAdd);
    timeRow->addWidget(btSayagainTimeChangeDel);
    paramGrid->addWidget(pSayagainTime, 2, 0, 1, 2);
    configGrid->addWidget(pParamSayagain, 0, 0);
    configGrid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    pages->addWidget(pageConfig);

    auto* pButtons = new QWidget(this);
    pButtons->setObjectName(QStringLiteral("pButtons"));
    auto* buttonRow = new QHBoxLayout(pButtons);
    buttonRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttonRow->setSpacing(4);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    btPlayStart = makeButton(pButtons, "btPlayStart", QString(), ":/images/play-start.png", 24);
    btPlayStart->setEnabled(false);
    btPlayStop = makeButton(pButtons, "btPlayStop", QString(), ":/images/play-stop.png", 24);
    btPlayStop->setEnabled(false);
    btRecord = makeButton(pButtons, "btRecord", QString(), ":/images/shortdoc_off.png", 32);
    btConfig = makeButton(pButtons, "btConfig", QString(), ":/images/dialer/params.png", 32);
    btConfig->setCheckable(true);
    btClose = makeButton(pButtons, "btClose", QString(), ":/images/dialog-close2.png", 24);
    btClose->setAccessibleName(tr("Закрыть окно"));
    for (QPushButton* b : {btPlayStart, btPlayStop, btRecord, btConfig, btClose})
        buttonRow->addWidget(b);
    grid->addWidget(pButtons, 1, 0);
    QMetaObject::connectSlotsByName(this);
}

// ---- helpers ---------------------------------------------------------------------------------------

void shortDoc::stamp(bool reset)
{
    if (reset)
        setProperty("lastactiontime", 0);
    else
        setProperty("lastactiontime", nowMs());
}

void shortDoc::queuedClick(QPushButton* button)
{
    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
}

void shortDoc::sendAction(const QString& address)
{
    if (chanManager && chanManager->p1)
        chanManager->p1->sendOperatorAction(162, windowTitle(), address, 0, 0, quint64(nowMs()));
}

QString shortDoc::formatDurationText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    const QString tail = QStringLiteral("%1:%2")
                             .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return ms >= 3600000 ? QStringLiteral("%1:%2").arg(seconds / 3600).arg(tail) : tail;
}

QString shortDoc::playerNameFor(const TerminalChannel* channel)
{
    return channel && channel->fileName.contains(QLatin1String("rad")) ? QStringLiteral("shortdoc_player_rad")
                                                                       : QStringLiteral("shortdoc_player_tel");
}

int shortDoc::sayAgainMode() const
{
    if (!sayAgainActive)
        return -1;
    return sayAgainTime > 0 ? 1 : 0;
}

bool shortDoc::isPlaying() const
{
    return playerTimer->isActive();
}

bool shortDoc::stopPlaying()
{
    const bool playing = isPlaying();
    queuedClick(btPlayStop);
    return playing;
}

void shortDoc::addPlaceholder(const QString& text)
{
    auto* item = new QListWidgetItem;
    item->setData(Qt::DisplayRole, QString());
    item->setFlags(Qt::NoItemFlags);
    item->setData(RoleKey, QStringLiteral("-"));
    item->setData(RoleTitle, text);
    lwRecords->addItem(item);
}

// ---- documentation state ---------------------------------------------------------------------------

void shortDoc::init()
{
    emit logMsg(QStringLiteral("init"));
    players.clear();
    playerDurations.clear();
    playerRunning.clear();
    currentPlayer = nullptr;
    setDocumentationStart(-1);
    pb->setValue(0);
    pb->setFormat(QString());
    addPlaceholder(tr("ШЕЛВ не активен"));
}

void shortDoc::setDocumentationStart(qint64 t)
{
    documentationStart = t;
    if (t <= 0) {
        setWindowTitle(tr("ШЕЛВ"));
        lwRecords->clear();
        playerTimerStop();
        for (QWidget* w : std::initializer_list<QWidget*>{btHistoryUp, btHistoryDn, btPlayStop, btPlayStart, pFilter})
            w->setEnabled(false);
    } else {
        setWindowTitle(tr("ШЕЛВ - документирование начато в ") +
                       QDateTime::fromMSecsSinceEpoch(shortdocStartTime).toString(QStringLiteral("hh:mm:ss")));
    }
}

void shortDoc::chanManagerShortdocChannelSignallingChanged(P1ChannelStatus signalling)
{
    if (signalling == CS_UP) {
        btRecord->setIcon(QIcon(QStringLiteral(":/images/shortdoc_on.png")));
        if (isVisible())
            hide();
        setDocumentationStart(-1);
    } else if (signalling == CS_DESTROYED) {
        btRecord->setIcon(QIcon(QStringLiteral(":/images/shortdoc_off.png")));
    }
}

void shortDoc::on_btRecord_clicked()
{
    if (generalSettings.LongDoc > 0) {
        // Permanent documentation cannot be switched by the operator.
        if (chanManager)
            chanManager->playAcousticSignal(4, false);
    } else {
        toggleRecording();
    }
    stamp();
}

void shortDoc::toggleRecording()
{
    if (!chanManager)
        return;
    btRecord->setIcon(QIcon(QStringLiteral(":/images/shortdoc_int.png")));
    if (chanManager->isShortdocRecording())
        chanManager->stopDocumentation();
    else
        chanManager->activateShortdocRecorder(1800000);
}

// ---- P1 --------------------------------------------------------------------------------------------

void shortDoc::P1SessionInfo(uint cmdID, P1InfoChannel rec)
{
    if (!chanManager)
        return;
    TerminalChannel* channel = chanManager->channelBySession(cmdID, rec.session);
    if (!channel)
        return;
    if (rec.kind == 9) {
        if (rec.fileOperation != 0 || qint32(rec.fileSize) < 0)
            return;
        if (channel->fileName.startsWith(QLatin1String("shortdoc_rec"))) {
            setDocumentationStart(channel->callStartedMs);
            refreshList();
            // The name goes back to the server in the player's address and the file operation,
            // both encoded as UTF-8: decode it with the same codec so the bytes stay the same.
            QByteArray name = rec.fileName;
            const int zero = name.indexOf('\0');
            if (zero >= 0)
                name.truncate(zero);
            createPlayer(playerNameFor(channel), QString::fromUtf8(name), qint64(rec.fileSize));
        }
    } else if (rec.kind == 4) {
        if (documentationStart < 1)
            return;
        if (currentPlayer ? channel != currentPlayer : players.value(playerNameFor(channel)) != channel)
            return;
        const bool running = rec.playerFlags & 1;
        playerRunning[channel] = running;
        const bool allRunning = allPlayersRunning();
        if (noPlayerRunning()) {
            btPlayStop->setEnabled(false);
            btPlayStart->setEnabled(!btConfig->isChecked());
            if (!running)
                playerTimerStop();
            else if (allRunning)
                playerTimerStart();
        } else {
            btPlayStop->setEnabled(!btConfig->isChecked());
            btPlayStart->setEnabled(false);
            if (running && allRunning)
                playerTimerStart();
        }
    }
}

void shortDoc::P1SessionStatus(uint cmdID, P1StatusChannel rec)
{
    if (documentationStart < 0 || playersReady || !chanManager)
        return;
    TerminalChannel* channel = chanManager->channelBySession(cmdID, rec.session);
    if (!channel)
        return;
    if (channel != currentPlayer && (currentPlayer || players.value(playerNameFor(channel)) != channel))
        return;
    if (rec.sigStatus != CS_UP || !allPlayersUp())
        return;
    playersReady = true;
    btPlayStart->setEnabled(true);
    if (sayAgainActive) {
        if (sayAgainMode() == 0 && lwRecords->count() == 1 &&
            lwRecords->item(0)->data(RoleKey).toString() == QLatin1String("-")) {
            sayAgainActive = false;
            chanManager->playAcousticSignal(4, false);
        } else {
            queuedClick(btPlayStart);
        }
    }
}

void shortDoc::P1Error(uint, uint, QString)
{
}

// ---- players ---------------------------------------------------------------------------------------

void shortDoc::createPlayer(const QString& name, const QString& file, qint64 durationMs)
{
    destroyPlayer(name);
    emit logMsg(OnePass(QStringLiteral("createPlayer(%1, %2, %3)"), name, file, quint64(durationMs)));
    TerminalChannel* channel = players.value(name);
    if (!channel) {
        channel = chanManager->createFileChannel(file, false, false, -1, 0, 0);
        channel->fileName = name;
        playerDurations[channel] = durationMs;
        players[name] = channel;
    }
    chanManager->activateChannel(channel, 1, QString());
}

void shortDoc::destroyPlayer(const QString& name)
{
    const QStringList names = name.isEmpty() ? players.keys() : QStringList{name};
    for (const QString& n : names) {
        TerminalChannel* channel = players.value(n);
        if (!channel)
            continue;
        if (channel == currentPlayer)
            currentPlayer = nullptr;
        if (chanManager && chanManager->hasChannel(channel)) {
            const QString file = channel->calledAddress(false, -1, true);
            emit logMsg(QStringLiteral("destroyPlayer(%1, %2)").arg(channel->fileName, file));
            chanManager->deactivateChannel(channel, 16, false, 0);
            chanManager->fileOperation(file);
        }
        players.remove(n);
        playerDurations.remove(channel);
        playerRunning.remove(channel);
    }
    if (name.isEmpty())
        currentPlayer = nullptr;
    playersReady = false;
}

bool shortDoc::isPlayerUp(const TerminalChannel* p) const
{
    return p && chanManager && chanManager->hasChannel(p) &&
           p->lastStatus.sigStatus == CS_UP;
}

bool shortDoc::isPlayerRunning(const TerminalChannel* p) const
{
    return playerRunning.value(const_cast<TerminalChannel*>(p), false);
}

QList<TerminalChannel*> shortDoc::activePlayers() const
{
    QList<TerminalChannel*> list;
    if (currentPlayer) {
        if (isPlayerUp(currentPlayer))
            list << currentPlayer;
        return list;
    }
    for (TerminalChannel* p : players)
        if (isPlayerUp(p))
            list << p;
    return list;
}

bool shortDoc::allPlayersUp() const
{
    if (currentPlayer)
        return isPlayerUp(currentPlayer);
    for (TerminalChannel* p : players)
        if (!isPlayerUp(p))
            return false;
    return true;
}

bool shortDoc::allPlayersRunning() const
{
    if (currentPlayer)
        return isPlayerUp(currentPlayer) && isPlayerRunning(currentPlayer);
    for (TerminalChannel* p : players)
        if (!isPlayerUp(p) || !isPlayerRunning(p))
            return false;
    return true;
}

bool shortDoc::noPlayerRunning() const
{
    if (currentPlayer)
        return isPlayerUp(currentPlayer) && !isPlayerRunning(currentPlayer);
    for (TerminalChannel* p : players)
        if (isPlayerUp(p) && isPlayerRunning(p))
            return false;
    return true;
}

qint64 shortDoc::playersDuration() const
{
    if (currentPlayer)
        return playerDurations.value(currentPlayer);
    qint64 longest = 0;
    for (TerminalChannel* p : players)
        if (isPlayerUp(p))
            longest = qMax(longest, playerDurations.value(p));
    return longest;
}

void shortDoc::seekPlayers(int ms)
{
    for (TerminalChannel* p : activePlayers())
        chanManager->fileSeek(p, uint(ms));
}

void shortDoc::unmixPlayers()
{
    stamp();
    if (!chanManager)
        return;
    for (TerminalChannel* p : activePlayers())
        if (!chanManager->mixedChannels(p, 0).isEmpty())
            chanManager->muxChannel2(p, {}, 0, false, false, -127.0f, 0);
}

void shortDoc::mixPlayersToDevice()
{
    unmixPlayers();
    const ChannelDeviceSettings settings = chanManager->readChannelDeviceSettings(QStringLiteral("{SHORTDOC}"));
    if (TerminalChannel* device = chanManager->findDeviceChannel(settings.playDeviceId, 1)) {
        for (TerminalChannel* p : activePlayers()) {
            p->playVolume = settings.playValue;
            p->talkVolume = settings.talkValue;
            chanManager->muxChannelToChannel(p, device, 0, false, false, -127.0f, 0);
        }
    }
    stamp(true);
}

// ---- playback --------------------------------------------------------------------------------------

void shortDoc::on_btPlayStart_clicked()
{
    if (!btPlayStart->isEnabled() || !chanManager)
        return;
    playPosition = 0;
    pb->setValue(0);
    QListWidgetItem* row = lwRecords->currentItem();
    if (row && row->data(RoleKey).toString() != QLatin1String("-")) {
        const qint64 start = row->data(RoleStart).toLongLong();
        const qint64 maximum = row->data(RoleEnd).toLongLong() - start;
        pb->setMaximum(int(maximum));
        pb->setFormat(QStringLiteral("00:00/%1 %p%").arg(formatDurationText(maximum), -10, QLatin1Char(' ')));
        seekPlayers(int(start));
        mixPlayersToDevice();
    } else {
        qint64 b = playersDuration();
        pb->setMaximum(int(b));
        if (sayAgainMode() == 1) {
            b -= qint64(sayAgainTime) * 1000;
            playPosition = int(b);
        } else {
            b = playPosition;
        }
        if (b < 0) {
            b = 0;
            playPosition = 0;
        }
        pb->setValue(int(b));
        seekPlayers(playPosition);
        mixPlayersToDevice();
    }
}

void shortDoc::on_btPlayStop_clicked()
{
    unmixPlayers();
    stamp();
}

void shortDoc::playerTimerStart()
{
    emit logMsg(QStringLiteral("playertimerStart"));
    playElapsed.start();
    playerTimer->start();
    stamp(true);
    emit playerStarted();
    sayAgainActive = false;
}

void shortDoc::playerTimerStop()
{
    emit logMsg(QStringLiteral("playertimerStop"));
    playerTimer->stop();
    playElapsed.invalidate();
    pb->setValue(0);
    pb->setFormat(QString());
    stamp();
    emit playerStopped();
    if (restartPending) {
        restartPending = false;
        queuedClick(btPlayStart);
    }
}

void shortDoc::on_playerTimer()
{
    const qint64 position = (playElapsed.isValid() ? playElapsed.elapsed() : 0) + playPosition;
    const int value = int(qMin<qint64>(pb->maximum(), position));
    pb->setValue(value);
    if (value >= pb->maximum()) {
        pb->setFormat(QString());
        playerTimer->stop();
        unmixPlayers();
    } else {
        pb->setFormat(OnePass(QStringLiteral("%1/%2 %p%"), formatDurationText(value),
                              QStringLiteral("%1").arg(formatDurationText(pb->maximum()), -10, QLatin1Char(' '))));
    }
}

void shortDoc::rowClicked(QListWidgetItem* item)
{
    if (documentationStart <= 0 || !item || item->data(RoleKey).toString() == QLatin1String("-"))
        return;
    const QVariant playerName = item->data(RolePlayer);
    if (playerName.isValid()) {
        TerminalChannel* p = players.value(playerName.toString());
        if (p != currentPlayer || !currentPlayer) {
            unmixPlayers();
            playerTimerStop();
        }
        currentPlayer = p;
    }
    if (!sayAgainActive)
        playDelayTimer->start();
    stamp(true);
}

void shortDoc::playDelayExpired()
{
    if (sayAgainActive)
        return;
    if (isPlaying()) {
        restartPending = true;
        stopPlaying();
    } else {
        btPlayStart->setEnabled(true);
        queuedClick(btPlayStart);
    }
}

void shortDoc::sayAgain()
{
    if (!chanManager)
        return;
    sayAgainActive = true;
    btConfig->setChecked(false);
    chanManager->requestShortdocFileInfo();
}

// ---- the list --------------------------------------------------------------------------------------

void shortDoc::refreshList()
{
    lwRecords->clear();
    QStringList filters;
    for (QPushButton* b : pFilter->findChildren<QPushButton*>())
        if (b->isChecked())
            filters << b->property("flt").toString();
    QVector<ShortdocRecord> records;
    if (chanManager && chanManager->shortdocLogger) {
        chanManager->shortdocLogger->purgeExpired();
        records = chanManager->shortdocLogger->records;
    }
    const qint64 now = nowMs();
    int added = 0;
    for (int i = records.size() - 1; i >= 0; --i) {
        const ShortdocRecord& r = records.at(i);
        const QString kind = recordKind(r);
        if (!sayAgainActive && !filters.contains(kind))
            continue;
        const qint64 start = r.startTime == -1 ? 0 : r.startTime - shortdocStartTime;
        const qint64 end = r.endTime == -1 ? start + (now - r.startTime) : r.endTime - shortdocStartTime;
        auto* item = new QListWidgetItem;
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setData(Qt::DecorationRole, QIcon(QStringLiteral(":/images/call/%1.png").arg(kind)));
        item->setData(Qt::DisplayRole, QString());
        item->setData(RoleKey, r.key);
        item->setData(RoleStart, start);
        item->setData(RoleEnd, end);
        item->setData(RoleClock, QDateTime::fromMSecsSinceEpoch(r.startTime == -1 ? shortdocStartTime : r.startTime)
                                     .toString(QStringLiteral("hh:mm:ss")));
        item->setData(RoleDuration, formatDurationText(end - start));
        item->setData(RoleTitle, formatAddressForDisplay(r.title, true));
        item->setData(RoleEvent, r.eventText);
        item->setData(RolePlayer, (r.flags & (ShortdocRecord::RadioTx | ShortdocRecord::RadioRx))
                                      ? QStringLiteral("shortdoc_player_rad")
                                      : QStringLiteral("shortdoc_player_tel"));
        lwRecords->addItem(item);
        ++added;
    }
    if (!added)
        addPlaceholder(tr("Переговоры не зарегистрированы"));
    btHistoryUp->setEnabled(false);
    btHistoryDn->setEnabled(added > 0);
    pFilter->setEnabled(true);
    btPlayStop->setEnabled(false);
    btPlayStart->setEnabled(false);
    if (added && sayAgainMode() == 0)
        lwRecords->setCurrentRow(0);
    stamp();
}

void shortDoc::on_filterButtonToggled(bool)
{
    if (loadingSettings)
        return;
    if (chanManager && chanManager->isShortdocRecording())
        chanManager->requestShortdocFileInfo();
    else
        refreshList();
}

void shortDoc::on_listUpDownButtonClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    lwRecords->setCurrentRow(lwRecords->currentRow() + (button == btHistoryUp ? -1 : 1));
    stamp();
}

void shortDoc::on_listCurrentRowChanged(int row)
{
    btHistoryUp->setEnabled(row > 0);
    btHistoryDn->setEnabled(row < lwRecords->count() - 1);
    stamp();
}

// ---- parameters and settings -----------------------------------------------------------------------

void shortDoc::on_btConfig_toggled(bool checked)
{
    if (checked) {
        pages->setCurrentIndex(1);
        if (btPlayStop->isEnabled())
            btPlayStop->click();
        btPlayStart->setEnabled(false);
        btPlayStop->setEnabled(false);
        btRecord->setEnabled(false);
    } else {
        pages->setCurrentIndex(0);
        btPlayStart->setEnabled(documentationStart > 0);
        btPlayStop->setEnabled(false);
        btRecord->setEnabled(true);
    }
}

void shortDoc::setConfigButtonVisible(bool visible)
{
    btConfig->setChecked(false);
    btConfig->setVisible(visible);
}

void shortDoc::setSayAgainTime(int seconds)
{
    if (seconds >= 0 && seconds < 10)
        seconds = 10;
    else if (seconds > 180)
        seconds = 180;
    sayAgainTime = seconds;
    lSayagainTimeVal->setText(QString::number(qAbs(seconds)));
    if (seconds <= 0)
        btSayagainEvent->setChecked(true);
    else
        btSayagainTime->setChecked(true);
    pSayagainTime->setEnabled(seconds > 0);
    if (!loadingSettings)
        saveSettings();
}

void shortDoc::on_paramButtonToggled(bool checked)
{
    if (loadingSettings)
        return;
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button || !(checked || !button->autoExclusive()))
        return;
    sendAction(button->accessibleName() + button->text().simplified());
    if (button->parentWidget() == pParamSayagain) {
        pSayagainTime->setEnabled(button == btSayagainTime);
        setSayAgainTime(button == btSayagainTime ? qAbs(sayAgainTime) : -qAbs(sayAgainTime));
    }
    stamp();
}

void shortDoc::stepSayAgainTime()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    sendAction(button->accessibleName());
    setSayAgainTime(qAbs(sayAgainTime) + (button->objectName().contains(QLatin1String("Add")) ? 10 : -10));
}

void shortDoc::saveSettings()
{
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("shortDoc"));
    for (QPushButton* b : pFilter->findChildren<QPushButton*>())
        settings.setValue(b->objectName(), b->isChecked());
    settings.setValue(QStringLiteral("SayAgainTime"), sayAgainTime);
    settings.endGroup();
    settings.sync();
}

void shortDoc::loadSettings()
{
    loadingSettings = true;
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("shortDoc"));
    for (QPushButton* b : pFilter->findChildren<QPushButton*>())
        b->setChecked(settings.value(b->objectName(), true).toBool());
    setSayAgainTime(settings.value(QStringLiteral("SayAgainTime"), -30).toInt());
    settings.endGroup();
    loadingSettings = false;
}

// ---- window events ---------------------------------------------------------------------------------

void shortDoc::showEvent(QShowEvent* event)
{
    btConfig->setChecked(false);
    sayAgainActive = false;
    restartPending = false;
    if (chanManager)
        chanManager->requestShortdocFileInfo();
    QDialog::showEvent(event);
    stamp();
}

void shortDoc::shutdownPlayback()
{
    saveSettings();
    restartPending = false;
    unmixPlayers();
    playerTimerStop();
    destroyPlayer(QString());
    if (!chanManager || !chanManager->isShortdocRecording()) {
        lwRecords->clear();
        init();
    }
}

void shortDoc::hideEvent(QHideEvent* event)
{
    shutdownPlayback();
    QDialog::hideEvent(event);
}

void shortDoc::closeEvent(QCloseEvent* event)
{
    shutdownPlayback();
    QDialog::closeEvent(event);
}

void shortDoc::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    emit windowMoved();
}
