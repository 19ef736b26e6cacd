#include "probechannelmon.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QApplication>
#include <QtEndian>
#include <cmath>

#include "appstate.h"
#include "audioformatfunctions.h"
#include "controlsettings.h"
#include "levelmeter.h"
#include "gui/loghighlighter.h"
#include "p1channel.h"
#include "terminallink/p1client.h"
#include "probehost.h"
#include "proberform.h"
#include "protocols/p1/p1codec.h"
#include "waveform.h"

using namespace P1Protocol;

namespace {
constexpr uint GeneratorChannel = 2147483647;
constexpr int WaveWindowUs = 10000000;

QToolButton* toolButton(const char* name, const char* icon, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(QIcon(QLatin1String(icon)));
    b->setAutoRaise(true);
    return b;
}

QPushButton* bigButton(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(50);
    b->setStyleSheet(QStringLiteral("min-height: 48px;"));
    b->setCheckable(true);
    b->setAutoDefault(false);
    return b;
}
} // namespace

ProbeChannelMon::ProbeChannelMon(ProbeHost* host, P1Channel* channel, QWidget* parent)
    : QDialog(parent), host(host), client(host->p1Client), channel(channel)
{
    setProperty("hostid", -1);
    setProperty("phostid", int(channel->id));
    setProperty("chanid", channel->key());
    buildForm();

    const QString kind = P1Channel::kindLabel(channel->kind);
    lChannelName->setText(QStringLiteral("%1: %2 [%3]")
                              .arg(kind.isEmpty() ? QString::number(channel->kind) : kind, channel->name,
                                   channel->description));
    lChannelName->setToolTip(channel->key());
    setWindowTitle(applicationTitle + tr(" - технический контроль") + QStringLiteral(": ") + lChannelName->text());

    connect(btClose, &QPushButton::clicked, this, [this] { done(0); });
    pToolsToolbar->hide();
    pLog->hide();
    btLog->hide();
    edGenFreq->setEnabled(false);
    edGenVol->setEnabled(false);
    btMic->setEnabled(microphoneUsable());
    const QRegularExpression flagName(QStringLiteral(".*Flag.*"));
    for (QWidget* w : pRadioFlags->findChildren<QWidget*>())
        if (flagName.match(w->objectName()).hasMatch())
            w->setEnabled(false);
    edLog->setMaximumBlockCount(150);
    new LogHighlighter(edLog->document());
    connect(btLog, &QToolButton::toggled, this, [this](bool on) {
        edLog->setVisible(on);
        for (const char* name : {"btLogPause", "btLogPrefilter", "btLogClear"})
            if (QWidget* w = pLog->findChild<QWidget*>(QLatin1String(name)))
                w->setVisible(on);
    });
    if (auto* clear = pLog->findChild<QToolButton*>(QStringLiteral("btLogClear")))
        connect(clear, &QToolButton::clicked, edLog, &QPlainTextEdit::clear);
    setMinimumSize(700, 500);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    output = new QAudioOutput(format, this);
    output->setCategory(QStringLiteral("DevaZuvirar"));
    output->setVolume(volume);
    output->setNotifyInterval(50);
    connect(output, &QAudioOutput::stateChanged, this, [this](QAudio::State state) {
        if (!closing)
            emit logMsg(QStringLiteral("Audio: state=%1").arg(int(state)));
    });
    connect(output, &QAudioOutput::notify, this, [this] {
        if (!closing)
            pushAudio(false);
    });
    levelWindow = int(bytesForDuration(format, 100000));
    waveform = new Waveform(pGraph);
    waveform->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    levelMeter = new LevelMeter(pGraph);
    levelMeter->setFixedWidth(60);
    layGraph->addWidget(waveform, 1);
    layGraph->addWidget(levelMeter);
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(format.sampleRate() / 100);
    connect(refreshTimer, &QTimer::timeout, this, &ProbeChannelMon::refreshTick);
    connect(btWave, &QToolButton::toggled, this, [this](bool on) {
        setWaveEnabled(on);
        updatePcmRequest();
    });
    connect(btAudio, &QToolButton::toggled, this, [this](bool on) {
        setAudioEnabled(on);
        updatePcmRequest();
    });
    connect(sliderVol, &QSlider::valueChanged, this, [this](int v) {
        const double linear = QAudio::convertVolume(v / 100.0, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale);
        if (!qFuzzyCompare(linear + 1.0, volume + 1.0)) {
            volume = linear;
            output->setVolume(volume);
        }
    });
    QTimer::singleShot(500, this, [this] { btWave->setChecked(true); });

    if (client) {
        connect(client, &P1Client::p1SessionStatus, this, &ProbeChannelMon::P1SessionStatus);
        connect(client, &P1Client::p1SessionInfo, this, &ProbeChannelMon::P1SessionInfo);
    }
    connect(channel, &P1Channel::stateChanged, this, [this] {
        lServerInfo->setPixmap(QPixmap(QStringLiteral(":/images/database-%1.png")
                                           .arg(this->channel->state != 0 ? "green" : "red")));
        // A PCM request made before the session existed goes out now.
        if (this->channel->state != 0 && pcmPending)
            sendPcmRequest();
    });

    btGenerator->setEnabled(false);
    generator = new P1Channel(P1Channel::Generator, quint32(host->hostId), this);
    generator->called = QStringLiteral("gen");
    connect(generator, &P1Channel::stateChanged, this, [this] { btGenerator->setEnabled(generator->state != 0); });
    if (client)
        client->activateChannel(registerCommand(generator), 0, GeneratorChannel, generator->caller, generator->called,
                                0, 0, 0, QByteArray());

    restoreWindowGeometry(this, QString());
    restoreSplitterSizes(this);
    {
        const QSignalBlocker block(btLog);
        btLog->setChecked(false);
    }
    emit btLog->toggled(false);
}

ProbeChannelMon::~ProbeChannelMon()
{
    closing = true;
    if (client)
        disconnect(client, nullptr, this, nullptr);
    btWave->setChecked(false);
    btAudio->setChecked(false);
    btPtt->setChecked(false);
    btMic->setChecked(false);
    btGenerator->setChecked(false);
    waveEnabled = false;
    audioEnabled = false;
    resetAudio(true, true);
    if (client) {
        client->deactivateChannel(registerCommand(channel), channel->state, 16);
        // The generator is ours: its voice-file session must not outlive the window.
        if (generator->state != 0)
            client->deactivateChannel(registerCommand(generator), generator->state, 16);
    }
    QList<uint> unanswered;
    if (generator->state == 0)
        for (auto it = commands.cbegin(); it != commands.cend(); ++it)
            if (it.value() == generator)
                unanswered.append(it.key());
    if (!unanswered.isEmpty())
        emit unansweredActivations(unanswered);
    // The sound output reports its last state change while it is deleted: it must go while this is
    // still a channel window, not among the plain widget's children.
    if (output) {
        disconnect(output, nullptr, this, nullptr);
        delete output;
        output = nullptr;
    }
}

void ProbeChannelMon::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ProbeChannelMon"));
    resize(982, 737);
    auto* verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(8, 8, 8, verticalLayout_2->contentsMargins().bottom());

    auto* pChannel = new QWidget(this);
    pChannel->setObjectName(QStringLiteral("pChannel"));
    auto* verticalLayout = new QVBoxLayout(pChannel);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(4);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    lChannelName = new QLabel(QStringLiteral("..."), pChannel);
    lChannelName->setObjectName(QStringLiteral("lChannelName"));
    lChannelName->setStyleSheet(QStringLiteral("font-weight: bold;\nfont-size: 14px;"));
    lChannelName->setMargin(4);
    lChannelName->setIndent(4);
    lChannelName->setTextInteractionFlags(Qt::NoTextInteraction);
    lChannelName->setTextFormat(Qt::PlainText); // channel names come from the database
    lChannelName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    verticalLayout->addWidget(lChannelName);

    auto* widget_4 = new QWidget(pChannel);
    widget_4->setObjectName(QStringLiteral("widget_4"));
    auto* horizontalLayout_3 = new QHBoxLayout(widget_4);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setContentsMargins(4, 2, 4, 2);
    btWave = toolButton("btWave", ":/images/terminal/btGenerator.png", widget_4);
    btAudio = toolButton("btAudio", ":/images/speaker_off.png", widget_4);
    btAudio->setText(QStringLiteral("..."));
    // Until the icons are among the resources the buttons say what they are.
    if (!QFile::exists(QStringLiteral(":/images/terminal/btGenerator.png")))
        btWave->setText(tr("Волна"));
    if (!QFile::exists(QStringLiteral(":/images/speaker_off.png")))
        btAudio->setText(tr("Звук"));
    for (QToolButton* b : {btWave, btAudio}) {
        b->setMinimumSize(40, 40);
        b->setIconSize(QSize(32, 32));
        b->setCheckable(true);
        horizontalLayout_3->addWidget(b);
    }
    sliderVol = new QSlider(Qt::Horizontal, widget_4);
    sliderVol->setObjectName(QStringLiteral("sliderVol"));
    sliderVol->setMinimumWidth(150);
    sliderVol->setFocusPolicy(Qt::NoFocus);
    sliderVol->setRange(0, 100);
    sliderVol->setSingleStep(5);
    sliderVol->setValue(100);
    sliderVol->setTickInterval(10);
    sliderVol->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { border: 1px solid #bbb; background: white; height: 20px; border-radius: 1px; }\n"
        "QSlider::sub-page:horizontal { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #caef92, stop:1 #1aac1a);"
        " border: 1px solid #777; border-radius: 1px; }\n"
        "QSlider::add-page:horizontal { background: #fff; border: 1px solid #777; border-radius: 1px; }\n"
        "QSlider::handle:horizontal { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #eee, stop:1 #ccc);"
        " border: 1px solid #777; width: 23px; margin-top: -4px; margin-bottom: -4px; border-radius: 1px; }\n"
        "QSlider::handle:horizontal:hover { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #fff, stop:1 #ddd);"
        " border: 1px solid #444; border-radius: 1px; }\n"
        "QSlider::sub-page:horizontal:disabled { background: #bbb; border-color: #999; }\n"
        "QSlider::add-page:horizontal:disabled { background: #eee; border-color: #999; }\n"
        "QSlider::handle:horizontal:disabled { background: #eee; border: 1px solid #aaa; border-radius: 1px; }"));
    horizontalLayout_3->addWidget(sliderVol);
    horizontalLayout_3->addStretch();
    verticalLayout->addWidget(widget_4);

    pGraph = new QWidget(pChannel);
    pGraph->setObjectName(QStringLiteral("pGraph"));
    pGraph->setMinimumHeight(100);
    layGraph = new QHBoxLayout(pGraph);
    layGraph->setObjectName(QStringLiteral("layGraph"));
    layGraph->setSpacing(2);
    layGraph->setContentsMargins(4, 4, 4, 4);
    verticalLayout->addWidget(pGraph, 1);

    auto* pTools = new QGroupBox(tr("Управление"), pChannel);
    pTools->setObjectName(QStringLiteral("pTools"));
    pTools->setFlat(true);
    auto* verticalLayout_5 = new QVBoxLayout(pTools);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(2);
    verticalLayout_5->setContentsMargins(0, 2, 0, 0);
    pToolsToolbar = new QWidget(pTools);
    pToolsToolbar->setObjectName(QStringLiteral("pToolsToolbar"));
    auto* horizontalLayout_2 = new QHBoxLayout(pToolsToolbar);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(10);
    QToolButton* btAdd = toolButton("btAdd", ":/images/add.png", pToolsToolbar);
    btAdd->setText(tr("Подключиться"));
    btAdd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    horizontalLayout_2->addWidget(btAdd);
    horizontalLayout_2->addWidget(toolButton("btDel", ":/images/delete_red.png", pToolsToolbar));
    auto* line_3 = new QFrame(pToolsToolbar);
    line_3->setObjectName(QStringLiteral("line_3"));
    line_3->setFrameShape(QFrame::VLine);
    line_3->setFrameShadow(QFrame::Sunken);
    horizontalLayout_2->addWidget(line_3);
    QToolButton* btPCM = toolButton("btPCM", ":/images/newrecord.png", pToolsToolbar);
    btPCM->setText(tr("Прослушивание"));
    btPCM->setCheckable(true);
    btPCM->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    horizontalLayout_2->addWidget(btPCM);
    horizontalLayout_2->addWidget(toolButton("btPlay", ":/images/start.png", pToolsToolbar));
    verticalLayout_5->addWidget(pToolsToolbar);

    auto* widget_2 = new QWidget(pTools);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    auto* horizontalLayout_5 = new QHBoxLayout(widget_2);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(2);
    horizontalLayout_5->setContentsMargins(2, 2, 2, 2);
    auto* pGenerator = new QWidget(widget_2);
    pGenerator->setObjectName(QStringLiteral("pGenerator"));
    pGenerator->setStyleSheet(QStringLiteral("#pGenerator { border: 1px solid #ccc; }"));
    auto* gridLayout_2 = new QGridLayout(pGenerator);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    auto* lGeneratorHead = new QLabel(tr("Генератор"), pGenerator);
    lGeneratorHead->setObjectName(QStringLiteral("lGeneratorHead"));
    QFont bold = lGeneratorHead->font();
    bold.setBold(true);
    lGeneratorHead->setFont(bold);
    gridLayout_2->addWidget(lGeneratorHead, 0, 0, 1, 2);
    auto* label_2 = new QLabel(tr("Частота, Гц"), pGenerator);
    label_2->setObjectName(QStringLiteral("label_2"));
    gridLayout_2->addWidget(label_2, 1, 0);
    edGenFreq = new QSpinBox(pGenerator);
    edGenFreq->setObjectName(QStringLiteral("edGenFreq"));
    edGenFreq->setMaximum(10000);
    edGenFreq->setValue(400);
    gridLayout_2->addWidget(edGenFreq, 1, 1);
    auto* label_3 = new QLabel(tr("Уровень, дБ"), pGenerator);
    label_3->setObjectName(QStringLiteral("label_3"));
    gridLayout_2->addWidget(label_3, 2, 0);
    edGenVol = new QSpinBox(pGenerator);
    edGenVol->setObjectName(QStringLiteral("edGenVol"));
    edGenVol->setValue(10);
    gridLayout_2->addWidget(edGenVol, 2, 1);
    btGenerator = bigButton("btGenerator", tr("Активировать"), pGenerator);
    gridLayout_2->addWidget(btGenerator, 3, 0, 1, 2);
    horizontalLayout_5->addWidget(pGenerator);

    pRadioFlags = new QWidget(widget_2);
    pRadioFlags->setObjectName(QStringLiteral("pRadioFlags"));
    pRadioFlags->setStyleSheet(QStringLiteral("#pRadioFlags { border: 1px solid #ccc; }\nQWidget:disabled { color: black; }"));
    auto* gridLayout = new QGridLayout(pRadioFlags);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(4);
    gridLayout->setVerticalSpacing(0);
    auto* head = new QLabel(tr("Состояние радиоканала"), pRadioFlags);
    head->setObjectName(QStringLiteral("lRadioFHead"));
    head->setFont(bold);
    head->setStyleSheet(QStringLiteral("margin-bottom: 4px"));
    gridLayout->addWidget(head, 0, 0, 1, 2);
    const auto box = [this, gridLayout](const QString& name, const QString& text, int row, int rowSpan, int column) {
        auto* cb = new QCheckBox(text, pRadioFlags);
        cb->setObjectName(name);
        cb->setFocusPolicy(Qt::NoFocus);
        gridLayout->addWidget(cb, row, column, rowSpan, 1);
    };
    box(QStringLiteral("cbRadioFlag0"), tr("Тангента"), 1, 1, 0);
    box(QStringLiteral("cbRadioFlag1"), tr("Голос на ПРМ"), 2, 1, 0);
    box(QStringLiteral("cbRadioFlag2"), tr("Голос на ПРД"), 3, 2, 0);
    box(QStringLiteral("cbRadioFlag3"), tr("Владение тангентой"), 5, 1, 0);
    lRadioFlag47 = new QLabel(tr("      Приоритет: ?"), pRadioFlags);
    lRadioFlag47->setObjectName(QStringLiteral("lRadioFlag47"));
    gridLayout->addWidget(lRadioFlag47, 6, 0);
    lRadioFlagExLi = new QLabel(tr("ЛИ: ?"), pRadioFlags);
    lRadioFlagExLi->setObjectName(QStringLiteral("lRadioFlagExLi"));
    gridLayout->addWidget(lRadioFlagExLi, 8, 0);
    box(QStringLiteral("cbRadioFlagEx0"), tr("Питание"), 1, 1, 1);
    box(QStringLiteral("cbRadioFlagEx1"), tr("Самопрослушивание"), 2, 1, 1);
    box(QStringLiteral("cbRadioFlagEx2"), tr("Работа на резервной РСТ"), 3, 1, 1);
    box(QStringLiteral("cbRadioFlagEx3"), tr("Активность приёмника"), 4, 2, 1);
    box(QStringLiteral("cbRadioFlagEx6"), tr("Сработал SQL на приёме"), 6, 1, 1);
    box(QStringLiteral("cbRadioFlagEx4"), tr("SELCAL активен"), 7, 1, 1);
    box(QStringLiteral("cbRadioFlagEx5"), tr("SELCAL завершен"), 8, 1, 1);
    gridLayout->setRowStretch(9, 1);
    horizontalLayout_5->addWidget(pRadioFlags);

    auto* pRadioPtt = new QWidget(widget_2);
    pRadioPtt->setObjectName(QStringLiteral("pRadioPtt"));
    pRadioPtt->setMinimumWidth(120);
    auto* verticalLayout_3 = new QVBoxLayout(pRadioPtt);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    btPtt = bigButton("btPtt", tr("ТАНГЕНТА"), pRadioPtt);
    btPtt->setMinimumHeight(0); // only its style's 48 px, unlike the microphone and generator keys
    btMic = bigButton("btMic", tr("МИКРОФОН"), pRadioPtt);
    verticalLayout_3->addWidget(btPtt);
    verticalLayout_3->addWidget(btMic);
    verticalLayout_3->addStretch();
    horizontalLayout_5->addWidget(pRadioPtt);
    horizontalLayout_5->addStretch();
    verticalLayout_5->addWidget(widget_2);
    verticalLayout->addWidget(pTools);

    pLog = new QWidget(pChannel);
    pLog->setObjectName(QStringLiteral("pLog"));
    auto* horizontalLayout_4 = new QHBoxLayout(pLog);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
    QToolButton* btLogPause = toolButton("btLogPause", ":/images/reserve_on.png", pLog);
    btLogPause->setText(tr("Пауза"));
    btLogPause->setCheckable(true);
    btLogPause->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QToolButton* btLogPrefilter = toolButton("btLogPrefilter", ":/images/filter_off.png", pLog);
    btLogPrefilter->setCheckable(true);
    btLogPrefilter->setToolTip(tr("Не выводить некоторые массовые сообщения"));
    QToolButton* btLogClear = toolButton("btLogClear", ":/images/edit-rename.png", pLog);
    btLogClear->setToolTip(tr("Очистить"));
    btLog = toolButton("btLog", ":/images/search.png", pLog);
    btLog->setIconSize(QSize(24, 24));
    btLog->setCheckable(true);
    horizontalLayout_4->addWidget(btLogPause);
    horizontalLayout_4->addWidget(btLogPrefilter);
    horizontalLayout_4->addWidget(btLogClear);
    horizontalLayout_4->addStretch();
    horizontalLayout_4->addWidget(btLog);
    verticalLayout->addWidget(pLog);
    edLog = new QPlainTextEdit(pChannel);
    edLog->setObjectName(QStringLiteral("edLog"));
    shapeProberLogPane(edLog);
    verticalLayout->addWidget(edLog);
    verticalLayout_2->addWidget(pChannel);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout_2->addWidget(line);
    auto* pToolbarBottom = new QWidget(this);
    pToolbarBottom->setObjectName(QStringLiteral("pToolbarBottom"));
    pToolbarBottom->setStyleSheet(QStringLiteral("QPushButton {\n  min-height: 26px;\n}"));
    auto* horizontalLayout = new QHBoxLayout(pToolbarBottom);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(4);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    lServerInfo = new QLabel(pToolbarBottom);
    lServerInfo->setObjectName(QStringLiteral("lServerInfo"));
    lServerInfo->setTextFormat(Qt::PlainText);
    lServerInfo->setPixmap(QPixmap(QStringLiteral(":/images/database-red.png")));
    lServerInfo->setAlignment(Qt::AlignCenter);
    horizontalLayout->addWidget(lServerInfo);
    horizontalLayout->addStretch();
    btClose = new QPushButton(tr("Закрыть"), pToolbarBottom);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setMinimumHeight(28);
    btClose->setAutoDefault(false);
    horizontalLayout->addWidget(btClose);
    verticalLayout_2->addWidget(pToolbarBottom);
    for (QLabel* l : findChildren<QLabel*>())
        l->setTextFormat(Qt::PlainText);
    QMetaObject::connectSlotsByName(this);
}

uint ProbeChannelMon::registerCommand(P1Channel* concerned)
{
    const uint cid = client ? client->nextCmdID() : 0;
    commands.insert(cid, concerned);
    return cid;
}

bool ProbeChannelMon::microphoneUsable() const
{
    return microphone && microphone->status.sigStatus == 2;
}

void ProbeChannelMon::setMicrophoneChannel(P1Channel* mic)
{
    microphone = mic;
    const bool usable = microphoneUsable();
    btMic->setEnabled(usable);
    if (!usable)
        btMic->setChecked(false);
}

void ProbeChannelMon::repolish(QWidget* w)
{
    QStyle* style = w->parentWidget() ? w->parentWidget()->style() : QApplication::style();
    style->unpolish(w);
    style->polish(w);
    w->update();
}

void ProbeChannelMon::seekGenerator()
{
    if (!client)
        return;
    P1ControlChannel value;
    value.session = generator->state;
    value.param = 13;
    value.filePos = 0;
    client->controlChannel(registerCommand(generator), generator->state, 13, value);
}

void ProbeChannelMon::muxGenerator(bool add)
{
    if (client)
        client->muxChannel(registerCommand(generator), generator->state, {{channel->state, 0.0f}}, add ? 1 : 2);
}

void ProbeChannelMon::on_btGenerator_toggled(bool checked)
{
    if (checked)
        seekGenerator();
    muxGenerator(checked && btPtt->isChecked());
    btGenerator->setProperty("logic_inmux", checked);
    repolish(btGenerator);
}

void ProbeChannelMon::on_btPtt_toggled(bool checked)
{
    if (btGenerator->isChecked()) {
        if (checked)
            seekGenerator();
        muxGenerator(checked);
    }
    if (!client)
        return;
    P1ControlChannel value;
    value.session = channel->state;
    value.param = 1;
    value.radioFlags = checked ? 1 : 0;
    client->controlChannel(registerCommand(channel), channel->state, 1, value);
}

void ProbeChannelMon::on_btMic_toggled(bool checked)
{
    btMic->setProperty("logic_inmux", checked);
    repolish(btMic);
    if (microphoneUsable() && client)
        client->muxChannel(registerCommand(microphone), microphone->state, {{channel->state, 0.0f}}, checked ? 1 : 2);
}

void ProbeChannelMon::P1SessionStatus(uint cmdID, P1StatusChannel rec)
{
    const bool ours = (rec.session != 0 && (rec.session == channel->state || rec.session == generator->state
                                            || (microphone && rec.session == microphone->state)))
                      || commands.contains(cmdID);
    if (!ours)
        return;
    const bool isGen = commands.value(cmdID) == generator || textFromZeroPadded(rec.called) == QLatin1String("gen");
    if (rec.sigStatus == 2 && rec.mediaStatus == 2) {
        if (isGen)
            generator->setState(rec.session);
        commands.remove(cmdID);
    } else if (rec.sigStatus == 7 || rec.sigStatus == 10) {
        if (isGen || (generator->state != 0 && rec.session == generator->state))
            generator->setState(0);
        commands.remove(cmdID);
    }
    if (microphone && rec.session == microphone->state) {
        if (rec.sigStatus != 2)
            btMic->setChecked(false);
        btMic->setEnabled(rec.sigStatus == 2);
    }
}

void ProbeChannelMon::P1SessionInfo(uint cmdID, P1InfoChannel rec)
{
    if (!((rec.session != 0 && rec.session == channel->state) || commands.contains(cmdID)))
        return;
    if (rec.kind == 1) {
        for (int bit = 0; bit < 4; ++bit)
            if (auto* cb = pRadioFlags->findChild<QCheckBox*>(QStringLiteral("cbRadioFlag%1").arg(bit)))
                cb->setChecked(rec.radioFlags & (1 << bit));
        for (int bit = 0; bit < 7; ++bit)
            if (auto* cb = pRadioFlags->findChild<QCheckBox*>(QStringLiteral("cbRadioFlagEx%1").arg(bit)))
                cb->setChecked(rec.radioFlags2 & (1 << bit));
        lRadioFlag47->setText(tr("Приоритет: %1").arg(uint(rec.radioFlags >> 4)));
        lRadioFlagExLi->setText(tr("ЛИ: %1").arg(uint(quint16(rec.li))));
        const bool ptt = rec.radioFlags & 0x01;
        const bool own = rec.radioFlags & 0x08;
        btPtt->setProperty("logic_inmux", ptt && own);
        repolish(btPtt);
        btPtt->setProperty("logic_inmuxother", ptt && !own);
        repolish(btPtt);
    } else if (rec.kind == 22 && pcmRequested) {
        if (waveEnabled) {
            const qint64 keep = bytesForDuration(format, WaveWindowUs);
            if (waveBuffer.size() > 2 * keep) {
                const qint64 drop = waveBuffer.size() - keep;
                emit logMsg(QStringLiteral("Wave: release: %1").arg(drop));
                waveBuffer.remove(0, int(drop));
            }
            const bool wasEmpty = waveBuffer.isEmpty();
            waveBuffer.append(rec.voice);
            if (wasEmpty) {
                waveform->setupWindow(format, 4096, WaveWindowUs);
                playClock.start();
                refreshTimer->start();
            }
        }
        if (audioEnabled)
            playBuffer.append(rec.voice);
        pushAudio(true);
    }
}

void ProbeChannelMon::updatePcmRequest()
{
    const bool wanted = waveEnabled || audioEnabled;
    if (wanted == pcmRequested)
        return;
    pcmRequested = wanted;
    if (!wanted)
        resetAudio(true, true);
    sendPcmRequest();
}

void ProbeChannelMon::sendPcmRequest()
{
    // Without a session the client would drop the request: it waits for the session instead.
    pcmPending = channel->state == 0 && pcmRequested;
    if (pcmPending || !client)
        return;
    if (channel->state == 0)
        return;
    client->setChannelPcm(registerCommand(channel), channel->state, pcmRequested, 20);
}

void ProbeChannelMon::setWaveEnabled(bool on)
{
    if (on == waveEnabled)
        return;
    waveEnabled = on;
    if (!on)
        resetAudio(true, false);
}

void ProbeChannelMon::setAudioEnabled(bool on)
{
    if (on == audioEnabled)
        return;
    audioEnabled = on;
    if (!on) {
        resetAudio(false, true);
        return;
    }
    emit logMsg(QStringLiteral("Audio: default buffer: %1 bytes").arg(output->bufferSize()));
    device = output->start();
    emit logMsg(QStringLiteral("Audio: buffer after start: %1 bytes").arg(output->bufferSize()));
}

void ProbeChannelMon::resetAudio(bool wave, bool playback)
{
    if (playback) {
        device = nullptr;
        output->stop();
        playBuffer.clear();
    }
    if (wave) {
        refreshTimer->stop();
        playClock.invalidate();
        if (!closing) {
            waveform->clear();
            levelMeter->reset();
        }
        waveBuffer.clear();
    }
}

void ProbeChannelMon::pushAudio(bool updateWave)
{
    if (waveEnabled && updateWave)
        waveform->bufferChanged(0, waveBuffer.size(), waveBuffer);
    const int n = qMin(playBuffer.size(), output->bytesFree());
    if (n > 0 && device) {
        const qint64 written = device->write(playBuffer.constData(), n);
        if (written > 0)
            playBuffer.remove(0, int(written));
    }
}

void ProbeChannelMon::refreshTick()
{
    if (closing)
        return;
    const qint64 position = bytesForDuration(format, playClock.elapsed() * 1000);
    waveform->audioPositionChanged(position);
    if (position >= levelWindow)
        measureLevel(qMin<qint64>(position, waveBuffer.size()) - levelWindow, levelWindow);
}

void ProbeChannelMon::measureLevel(qint64 offset, qint64 length)
{
    if (offset < 0 || waveBuffer.size() < offset + length) {
        levelMeter->reset();
        return;
    }
    // Byte by byte, as the host probe reads them: after a voice block of odd length the window
    // starts on an odd byte, where a 16-bit read would be misaligned.
    const char* data = waveBuffer.constData() + offset;
    const int numSamples = int(length / 2);
    double peak = 0.0;
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i) {
        const qint16 sample = qint16(quint8(data[2 * i]) | (quint8(data[2 * i + 1]) << 8));
        const double value = sampleToFraction(sample);
        peak = qMax(peak, value);
        sum += value * value;
    }
    const double rms = qBound(0.0, std::sqrt(sum / numSamples), 1.0);
    levelMeter->levelChanged(rms, peak, numSamples);
}

void ProbeChannelMon::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void ProbeChannelMon::hideEvent(QHideEvent* event)
{
    saveWindowGeometry(this, QString());
    saveSplitterSizes(this);
    QDialog::hideEvent(event);
}

void ProbeChannelMon::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}
