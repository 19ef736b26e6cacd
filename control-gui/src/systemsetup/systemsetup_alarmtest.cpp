// Test playback of an alarm scenario's signal or message on the control position's own output.
#include "systemsetupdialog.h"

#include "appstate.h"
#include "setuphelpers.h"
#include "systemsetupform.h"
#include "voicepcmfile.h"
#include "zurvdatabase.h"

#include <QAudioOutput>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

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
    if (QAudioOutput* output = startPcmPlayback(path, this, nullptr, false))
        alarmOutputs << output;
}
