#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QGroupBox;
class QLabel;
class QSlider;
class QToolButton;
class QWidget;
class TerminalChannel;
class TerminalChannelManager;

// "Настройка РП": receive and transmit volume and test of every device of the position, and the
// display brightness of the one device that has a brightness control.
class DeviceTester : public QDialog
{
    Q_OBJECT
public:
    DeviceTester(TerminalChannelManager* manager, QWidget* parent = nullptr);

    TerminalChannelManager* channelManager() const { return m_manager; }
    TerminalChannel* brightnessChannel() const { return m_brightnessChannel; }
    QGroupBox* receivePage() const { return m_rx; }
    QGroupBox* transmitPage() const { return m_tx; }
    QGroupBox* brightnessPage() const { return m_brightness; }
    QList<TerminalChannel*> deviceList() const { return m_devices; }

    // The brightness a click on its label sets: the middle of the device's range.
    static int brightnessMidpoint(int minimum, int maximum);
    // Whether a receive column sets the device's volume in percent rather than a level in dB.
    static bool speakerVolumeMode(TerminalChannel* channel, bool player);

public slots:
    void setDeviceChannels(const QList<TerminalChannel*>& channels);

signals:
    void windowMoved();
    void TalkVolumeChanged(TerminalChannel* chan);
    void PlayVolumeChanged(TerminalChannel* chan);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void clearPage(QGroupBox* page);
    QWidget* deviceColumn(QWidget* parent, TerminalChannel* channel, bool player);
    QWidget* brightnessColumn(QWidget* parent, TerminalChannel* channel);
    void applyVolume(QSlider* slider, QLabel* label, TerminalChannel* channel, bool player);
    void testToggled(QToolButton* button, TerminalChannel* channel, bool player, bool checked);
    void uncheckTests(QToolButton* except);
    void brightnessControlAvailable(TerminalChannel* channel);
    bool brightnessShown() const;
    QList<QToolButton*> testButtons() const;

    TerminalChannelManager* m_manager;
    QPointer<TerminalChannel> m_brightnessChannel;
    QList<TerminalChannel*> m_devices;
    bool m_busy = false;
    QGroupBox* m_rx = nullptr;
    QGroupBox* m_tx = nullptr;
    QGroupBox* m_brightness = nullptr;
    QWidget* m_pageButtons = nullptr;
    QToolButton* m_close = nullptr;
};
