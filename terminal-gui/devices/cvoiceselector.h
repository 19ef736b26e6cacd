#pragma once

#include <QDialog>
#include <QList>
#include "manager/terminalchannelmanager.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class QToolButton;
class TerminalChannel;
class TextSlider;

// "Акустические сигналы": level, device, mute flags and the preferred incoming-call signal of
// every acoustic signal, and a test play. Changes are reported; the main window stores them.
class cvoiceselector : public QDialog
{
    Q_OBJECT
public:
    cvoiceselector(QObject* manager, QWidget* parent = nullptr);

    TerminalChannelManager* channelManager() const { return qobject_cast<TerminalChannelManager*>(m_manager); }
    QListWidget* list() const { return m_list; }
    QGroupBox* group() const { return m_group; }
    TextSlider* slider() const { return m_slider; }
    QLabel* levelLabel() const { return m_level; }
    QToolButton* button(const QString& name) const;
    QWidget* devicesArea() const { return m_devices; }
    const QList<CAcousticVoice>& events() const { return m_events; }

public slots:
    void setDeviceChannels(const QList<TerminalChannel*>& channels, int current = -1);
    void setEvents(const QList<CAcousticVoice>& events);
    void adjustGui();

signals:
    void windowMoved();
    void AcousticLevelChanged(CAcousticVoice voice);
    void AcousticDeviceChanged(TerminalChannel* channel, quint32 oldDevice, int eventId);
    void AcousticSetTestMode(bool on, int eventId);

private slots:
    void on_listButtonClicked();
    void on_listCurrentRowChanged(int row);
    void on_btPbListReceiveDn_clicked();
    void on_btPbListReceiveUp_clicked();
    void on_vexabuttonSelected();
    void on_lwVoiceList_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void on_btPreferred_toggled(bool checked);
    void volumeSlider_valueChanged(int value);
    void volumeDelayTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void updateGui();
    void stepReceiveLevel(int step);
    void setTestMode(bool on);
    void endTest();
    void muteToggled(QToolButton* button, bool checked);
    void reportAction(uchar action, const QString& address);
    CAcousticVoice* eventById(int id);
    void stamp();

    QObject* m_manager;
    QList<TerminalChannel*> m_deviceChannels;
    QList<CAcousticVoice> m_events;
    int m_incomingCount = 0;
    bool m_updating = false;
    bool m_test = false;
    int m_currentId = -1; // the current signal, by id (entries of the copy move on refills)
    int m_previousId = -1;
    int m_lastShownId = -1;
    QTimer* m_levelTimer = nullptr;

    QGroupBox* m_group = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_scrollUp = nullptr;
    QPushButton* m_scrollDn = nullptr;
    QWidget* m_devices = nullptr;
    QWidget* m_volume = nullptr;
    QLabel* m_level = nullptr;
    QProgressBar* m_progress = nullptr;
    TextSlider* m_slider = nullptr;
};
