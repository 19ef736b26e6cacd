#pragma once

#include <QDialog>
#include <QList>

#include "protocols/p1/p1protocol.h"
#include "zurvlogicstate.h"

class QLabel;
class QListWidgetItem;
class QPushButton;
class QTimer;
class SelcalCodeStore;
class SelcallerForm;
class TerminalChannel;
class TerminalChannelManager;

// The selective calling dialog of one radio: a four-character code typed on the keypad or
// picked from the history is sent on the radio's session; the progress follows RADIO_FLAGS.
class Selcaller : public QDialog
{
    Q_OBJECT
public:
    // The "Debug" switch "Selcal32": 32 keys (A-Z without I, N, O and 1-9) or the 16 letters A-S.
    static bool selcal32;
    // A call whose end is never reported stops blocking the dialog after this time.
    static int callProgressTimeoutMs;

    Selcaller(TerminalChannelManager* manager, QWidget* parent = nullptr);
    ~Selcaller() override;

    TerminalChannel* channel() const { return m_channel; }
    TerminalChannelManager* channelManager() const { return m_manager; }
    void setChannel(TerminalChannel* channel);
    SelcallerForm* form() const { return ui; }

signals:
    void windowMoved();

public slots:
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec);
    void P1Error(uint cmdID, uint errorCode, QString errorMsg);

private slots:
    void on_buttonToolClicked();
    void on_buttonLetterClicked();
    void on_buttonLetterPressed();
    void on_buttonLetterReleased();
    void on_statusTimer();
    void on_listButtonClicked();
    void on_listCurrentRowChanged(int row);
    void on_listItemClicked(QListWidgetItem* item);
    void on_channelFlashingChanged(bool flashing);
    void on_channelLogicStateChangedRadioPtt(ZURV::ButtonLogicState logicState, ZURV::ButtonLogicState prevLogicState);
    void on_channelLogicStateChangedRadioRxTx(ZURV::ButtonLogicState logicState, ZURV::ButtonLogicState prevLogicState);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString codeText() const;
    void updateKeys();
    void setCode(const QString& code);
    void appendCharacter(QChar c);
    void removeLastCharacter();
    void reloadHistory();
    void stamp();
    void setCallInProgress(bool on);
    void placeFreqLabel();

    SelcallerForm* ui;
    TerminalChannelManager* m_manager;
    TerminalChannel* m_channel = nullptr;
    QList<QPushButton*> m_letterKeys;
    QTimer* m_statusTimer = nullptr;
    QTimer* m_progressTimer = nullptr;
    QLabel* m_freqLabel = nullptr;
    bool m_freqLabelShifted = false; // moved by the press of the call button now held
    SelcalCodeStore* m_codeStore = nullptr;
};
