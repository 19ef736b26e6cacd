/*
 * Lets the user pick an audio device by name. The constructor builds the dialog and fills the list
 * once, with offeredNames reducing the system's device names to the ones worth listing. The caller
 * reads selectedDevice while the dialog object still exists; the window geometry is saved on
 * destruction.
 */
#include "audiodeviceselector.h"

#include <QAudioDeviceInfo>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include "appstate.h"
#include "controlsettings.h"

AudioDeviceSelector::AudioDeviceSelector(int mode, const QString& currentDevice, QWidget* parent)
    : QDialog(parent), mode(mode), currentDevice(currentDevice)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AudioDeviceSelector"));
    resize(453, 268);
    setModal(true);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    lwDevices = new QListWidget(this);
    lwDevices->setObjectName(QStringLiteral("lwDevices"));
    gridLayout->addWidget(lwDevices, 0, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    gridLayout->addWidget(buttonBox, 1, 0);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowTitle(applicationTitle + tr(" - выбор устройства"));
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    setMinimumSize(453, 268);
    setMaximumSize(453 * 4, 268 * 4);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    restoreWindowGeometry(this, QString());
    fillDeviceList();
}

AudioDeviceSelector::~AudioDeviceSelector()
{
    saveWindowGeometry(this, QString());
}

// Empty when no row is current. It returns the text as listed, which for a card is the short name
// and not the full device name.
QString AudioDeviceSelector::selectedDevice() const
{
    QListWidgetItem* item = lwDevices->currentItem();
    return item ? item->text() : QString();
}

// The current device goes first, even if the system no longer reports it. "pulse" is kept as it
// is, names with "default:CARD=" shrink to what follows, and others are dropped. With current
// "PCH" and devices "default:CARD=PCH", "pulse" and "hw:CARD=PCH,DEV=0", the list is PCH, pulse.
QStringList AudioDeviceSelector::offeredNames(const QString& currentDevice, const QStringList& deviceNames)
{
    QStringList names;
    if (!currentDevice.isEmpty())
        names << currentDevice;
    const QRegularExpression card(QStringLiteral("default:CARD=(.*)$"));
    for (const QString& device : deviceNames) {
        if (device == QLatin1String("pulse")) {
            names << device;
            continue;
        }
        const QRegularExpressionMatch m = card.match(device);
        if (m.hasMatch())
            names << m.captured(1);
    }
    // Keeps the first occurrence, so the current device stays at the top when its card is found
    // again.
    names.removeDuplicates();
    return names;
}

void AudioDeviceSelector::fillDeviceList()
{
    lwDevices->clear();
    QStringList devices;
    // mode is cast straight to QAudio::Mode, so it must hold one of its values; 1 is AudioOutput,
    // which matches the speaker icon below.
    for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(QAudio::Mode(mode)))
        devices << info.deviceName();
    const QIcon icon(QStringLiteral(":/images/vexa/%1.png").arg(mode == 1 ? "speaker" : "microphone"));
    for (const QString& name : offeredNames(currentDevice, devices)) {
        auto* item = new QListWidgetItem(icon, name, lwDevices);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Selects the first name containing the current device, ignoring case, and the
        // currentItem() test keeps later matches from taking over. The empty check is needed
        // because every string contains the empty one.
        if (!lwDevices->currentItem() && !currentDevice.isEmpty() && name.contains(currentDevice, Qt::CaseInsensitive))
            lwDevices->setCurrentItem(item);
    }
}

void AudioDeviceSelector::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}
