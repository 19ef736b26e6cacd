#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QGridLayout;
class QListWidget;

// Lists the sound devices of one direction that the local test terminal server can use: "pulse"
// and the ALSA card names.
class AudioDeviceSelector : public QDialog
{
    Q_OBJECT
public:
    // mode 1: output devices, 0: input devices (Qt's audio modes).
    AudioDeviceSelector(int mode, const QString& currentDevice, QWidget* parent);
    ~AudioDeviceSelector() override;

    QString selectedDevice() const;
    QListWidget* deviceList() const { return lwDevices; }
    // The names offered for the given device names, in order, each once.
    static QStringList offeredNames(const QString& currentDevice, const QStringList& deviceNames);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillDeviceList();

    QGridLayout* gridLayout;
    QListWidget* lwDevices;
    QDialogButtonBox* buttonBox;
    int mode;
    QString currentDevice;
};
