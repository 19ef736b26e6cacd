#include "devices/devicebuttons.h"

#include <QCoreApplication>
#include <QtGlobal>

#include "manager/logtexts.h"
#include "vexadevicehelpers.h"

QString deviceButtonText(const QString& deviceName)
{
    const int pos = getVexaDevicePosition(deviceName, true);
    const bool audio = isVexaAudioDeviceName(deviceName);
    QString number = QStringLiteral("    ");
    if (pos >= 2)
        number = QStringLiteral("%1   ").arg(pos);
    else if (pos == 1 && (deviceName.contains(QLatin1String("~audio-speaker~")) ||
                          deviceName.contains(QLatin1String("Speaker"))))
        number = QStringLiteral("1   ");
    return audio ? QStringLiteral("*") + number + QStringLiteral(" ") : number;
}

QString deviceStatusSuffix(int status)
{
    return vexaButtonStatusSuffix(quint8(status));
}

QString signedOneDecimal(float value)
{
    QString text = QString::number(double(value), 'f', 1);
    if (!text.startsWith(QLatin1Char('-')))
        text.prepend(QLatin1Char('+'));
    return text;
}

QString volumeLabelText(float volume)
{
    return QCoreApplication::translate("cdeviceselector", "%1\n").arg(signedOneDecimal(volume)) +
           QCoreApplication::translate("cdeviceselector", "дБ");
}

bool volumesDiffer(float a, float b)
{
    return qAbs(a - b) * 100 > qMin(qAbs(a), qAbs(b));
}
