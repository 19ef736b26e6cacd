// The main volume slider (radio or telephone volume, applied 100 ms after the last move), the end
// of the missed and rejected call marks and the scaling of the panel widgets drawn for 1024 x 768.
#include "mainwindow/terminalmain.h"

#include <QPushButton>
#include <QTimer>

#include "channel/terminalchannel.h"
#include "core/stylehelpers.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "widgets/textslider.h"

namespace {

constexpr int volumeDelayMs = 100;
constexpr double referenceWidth = 1024.0;
constexpr double referenceHeight = 768.0;

} // namespace

// Qt::UniqueConnection lets this run more than once: a connection that already exists is not added
// again, so no slot runs twice for one signal.
void TerminalMain::connectWindowTimers()
{
    connect(ui->sliderVolume, &QSlider::valueChanged, this, &TerminalMain::on_sliderVolume_valueChanged,
            Qt::UniqueConnection);
    connect(m_volumeDelayTimer, &QTimer::timeout, this, &TerminalMain::volumeDelayTimer, Qt::UniqueConnection);
    connect(m_missedCallsTimer, &QTimer::timeout, this, &TerminalMain::missedCallsTimer, Qt::UniqueConnection);
    connect(m_rejectedCallsTimer, &QTimer::timeout, this, &TerminalMain::rejectedCallsTimer, Qt::UniqueConnection);
}

// Clears the missed mark alone. The rejected mark has its own property and its own timer, so
// either can end while the other still shows.
void TerminalMain::missedCallsTimer()
{
    setPropertyAndPolish(ui->btIndirect, "missedcalls", false);
}

void TerminalMain::rejectedCallsTimer()
{
    setPropertyAndPolish(ui->btIndirect, "rejectedcalls", false);
}

// Stores the level in the manager at once, while saving and remixing wait for volumeDelayTimer.
// The slider counts tenths of a decibel, so a value of -35 is kept as -3.5.
void TerminalMain::on_sliderVolume_valueChanged(int value)
{
    if (!m_chanManager)
        return;
    if (ui->btVolume->isChecked())
        m_chanManager->telephoneVolumeOffset = float(value / 10.0);
    else
        m_chanManager->radioVolumeOffset = float(value / 10.0);
    // Starting a running timer restarts it, so a drag with moves less than 100 ms apart leads to
    // no save until the slider rests.
    m_volumeDelayTimer->start(volumeDelayMs);
}

void TerminalMain::volumeDelayTimer()
{
    if (!m_chanManager)
        return;
    const float radio = m_chanManager->radioVolumeOffset;
    const float telephone = m_chanManager->telephoneVolumeOffset;
    const QString key = QStringLiteral("{MAINVOL}");
    // Read before it is changed, so that whatever the record holds besides the two levels is
    // written back as it was read.
    ChannelDeviceSettings settings = m_chanManager->readChannelDeviceSettings(key);
    // "{MAINVOL}" holds the radio level (btVolume off) as its play value and the call level
    // (btVolume on) as its talk value.
    settings.playValue = radio;
    settings.talkValue = telephone;
    m_chanManager->saveChannelDevices(key, settings);
    mainPlayVolume = radio;
    mainTalkVolume = telephone;
    // The slider and the button show the chosen volume again.
    replayToggled(ui->btVolume);
    const QString text = ui->btVolume->text().simplified();
    if (ui->btVolume->isChecked()) {
        sendOperatorAction(179, text, QString::number(double(telephone), 'f', 1));
        for (TerminalChannel* call : m_chanManager->activeCallChannels(false, true))
            m_chanManager->muxToListenerDevice(call, false, 0, -127.0f);
    } else {
        sendOperatorAction(178, text, QString::number(double(radio), 'f', 1));
        // Radios in session whose receive side is not in LogicM are passed over.
        for (TerminalChannel* radioChannel : m_chanManager->radioChannelsInSession())
            if (radioChannel->logicStateRx() == ZURV::LogicM)
                m_chanManager->muxToListenerDevice(radioChannel, true, 0, -127.0f);
    }
}

// Scales from each widget's base size and not from its current size, so repeated calls do not add
// up. A 1280 x 960 window gives 1.25 both ways, and a base of 100 x 40 becomes 125 x 50. The base
// size must be set beforehand, since a zero base gives a zero fixed size.
void TerminalMain::adjustUIDimensions()
{
    // geometry() leaves out the window frame, so the ratios are those of the inner area.
    const double horizontal = geometry().width() / referenceWidth;
    const double vertical = geometry().height() / referenceHeight;
    for (QWidget* widget : findChildren<QWidget*>()) {
        // The test looks at the class name in the meta-object, so a subclass without Q_OBJECT
        // counts under its base class's name.
        if (!QString::fromLatin1(widget->metaObject()->className()).startsWith(QLatin1String("ZURV"), Qt::CaseInsensitive))
            continue;
        const QSize base = widget->baseSize();
        widget->setFixedSize(int(base.width() * horizontal), int(base.height() * vertical));
    }
}

// Shows the stored level of the chosen kind and applies nothing. The slider's signals are blocked
// while its value is set; otherwise on_sliderVolume_valueChanged would store the value again and
// start the delayed save.
void TerminalMain::volumeButtonToggled(bool checked)
{
    if (!m_chanManager)
        return;
    const float level = checked ? m_chanManager->telephoneVolumeOffset : m_chanManager->radioVolumeOffset;
    QString value = QString::number(double(level), 'f', 1);
    // The sign is always shown: 3.5 reads "+3.5", zero reads "+0.0", and a negative number already
    // has its own.
    if (!value.startsWith(QLatin1Char('-')))
        value.prepend(QLatin1Char('+'));
    const QString kind = checked ? tr("ГГС") : tr("РАДИО");
    ui->btVolume->setText(QStringLiteral("%1\n%2 ").arg(kind, value) + tr("дБ"));
    ui->btVolume->setAccessibleName(ui->btVolume->text());
    // Rounded: a tenth kept as float (0.7 is 0.6999...) must not show one step lower.
    const bool blocked = ui->sliderVolume->blockSignals(true);
    ui->sliderVolume->setValue(qRound(level * 10));
    ui->sliderVolume->blockSignals(blocked);
    // Compared first, so that moving the slider within one kind causes no extra repaint.
    if (ui->sliderVolume->text() != kind) {
        ui->sliderVolume->setText(kind);
        ui->sliderVolume->repaint();
    }
}
