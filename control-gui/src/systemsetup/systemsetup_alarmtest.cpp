// Test playback of an alarm scenario's signal or message on the control position's own output.
#include "systemsetupdialog.h"

#include "appstate.h"
#include "setuphelpers.h"
#include "systemsetupform.h"
#include "voicepcmfile.h"
#include "zurvdatabase.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

namespace {

QString joinNumbers(const QList<int>& values)
{
    QStringList texts;
    for (int v : values)
        texts << QString::number(v);
    return texts.join(QLatin1Char(','));
}

} // namespace

void SystemSetupDialog::updateAlarmPlayButtons()
{
    const bool signal = ui->cbAlarmSignal->currentData().isValid() && ui->cbAlarmSignal->currentData().toInt() > 0;
    const bool voice = ui->cbAlarmVoice->currentData().isValid() && ui->cbAlarmVoice->currentData().toInt() > 0;
    ui->btAlarmSignalPlay->setEnabled(signal);
    ui->btAlarmSignalStop->setEnabled(signal);
    ui->btAlarmVoicePlay->setEnabled(voice);
    ui->btAlarmVoiceStop->setEnabled(voice);
}

void SystemSetupDialog::stopAlarmOutputs()
{
    for (QAudioOutput* output : alarmOutputs)
        output->stop();
}

void SystemSetupDialog::alarmProp_signalTest()
{
    if (!sender())
        return;
    const QString name = sender()->objectName();
    QComboBox* list = name.contains(QLatin1String("Signal")) ? ui->cbAlarmSignal : ui->cbAlarmVoice;
    const QVariant fileId = list->currentData();
    if (!fileId.isValid() || fileId.toInt() == 0)
        return;
    if (!name.contains(QLatin1String("Play"))) {
        stopAlarmOutputs();
        updateAlarmPlayButtons();
        return;
    }
    QString error;
    const QString extract = db->dbExtractVoiceFile(fileId.toInt(), tmpDir, true, error);
    if (!error.isEmpty()) {
        QMessageBox::critical(this, applicationTitle,
                              tr("Ошибка при загрузке файла!\n\nФайл:%1\nОшибка:%2").arg(extract, error),
                              QMessageBox::Ok);
        return;
    }
    ui->btAlarmSignalStop->click();
    ui->btAlarmSignalPlay->setEnabled(false);
    ui->btAlarmVoiceStop->click();
    ui->btAlarmVoicePlay->setEnabled(false);
    if (!extract.isEmpty())
        playAlarmPcmFile(makeVoicePcmTempFile(extract, false, true));
    QTimer::singleShot(500, this, &SystemSetupDialog::updateAlarmPlayButtons);
}

void SystemSetupDialog::playAlarmPcmFile(const QString& path)
{
    if (path.isEmpty() || QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty())
        return;
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (!device.isFormatSupported(format)) {
        QList<int> orders, types;
        for (QAudioFormat::Endian e : device.supportedByteOrders())
            orders << int(e);
        for (QAudioFormat::SampleType t : device.supportedSampleTypes())
            types << int(t);
        QString text = QStringLiteral("Cannot play audio, supported: cod=%1 sr=%2 ch=%3 ss=%4 bo=%5 st=%6.")
                           .arg(device.supportedCodecs().join(QLatin1Char(',')), joinNumbers(device.supportedSampleRates()),
                                joinNumbers(device.supportedChannelCounts()), joinNumbers(device.supportedSampleSizes()),
                                joinNumbers(orders), joinNumbers(types));
        format = device.nearestFormat(format);
        text += QStringLiteral(" Switched to %1, %2 Hz, %3 b, %4 ch, e %5, s %6.")
                    .arg(format.codec())
                    .arg(format.sampleRate())
                    .arg(format.sampleSize())
                    .arg(format.channelCount())
                    .arg(int(format.byteOrder()))
                    .arg(int(format.sampleType()));
        qWarning("%s", qPrintable(text));
    }
    auto* output = new QAudioOutput(device, format, this);
    alarmOutputs << output;
    auto* file = new QFile(path, output);
    file->open(QIODevice::ReadOnly);
    connect(output, &QAudioOutput::stateChanged, this, [output, file](QAudio::State state) {
        if (state == QAudio::StoppedState) {
            if (!file->fileName().isEmpty())
                QFile::remove(file->fileName());
        } else if (state == QAudio::IdleState) {
            output->stop();
            file->close();
        }
    });
    output->start(file);
}
