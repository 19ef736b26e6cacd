#pragma once

#include "core/resourcedirectory.h"
#include "zurvlogicstate.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

class CallHistoryStore;
struct CallHistoryRecord;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ScreenKeyboard;
class TerminalChannel;
class TerminalChannelManager;
class ZURVButton;

// Paints a history row: time on top, the shaped name below, in the colour of the call result.
class CallHistoryItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The dialer "Косвенная связь": dial pad, phone book, call history and the indirect call queue,
// calling through its bound indirect channel and the outer gateways.
class Dialer : public QDialog
{
    Q_OBJECT
public:
    enum Page { PageQueue = 0, PageDialer = 1, PagePhonebook = 2, PageHistory = 3 };

    Dialer(TerminalChannelManager* manager, QWidget* parent = nullptr);
    ~Dialer() override;

    TerminalChannel* channel() const { return m_channel; }
    TerminalChannelManager* channelManager() const { return m_manager; }
    ZURVButton* dialButton() const { return m_dialButton; }
    CallHistoryStore* history() const { return m_history; }
    ScreenKeyboard* keyboard() const { return m_keyboard; }
    int currentPage() const;

    // Address resolution and the gateway choice.
    QString dialString(bool raw = false) const;
    QString callerId() const;
    bool resolveDirectoryEntry();
    void clearResolvedEntry();
    void setCodeGateway(int id);
    int codeGateway() const { return m_codeGatewayId; }
    bool canDial() const;
    void updateGatewayButton();

    // Phone book (class-wide lists shared by every dialer).
    static void loadPhonebook(const QString& text);
    static void fillPhonebookGroups(const QString& text);
    static QList<QListWidgetItem*> phonebookItems;
    static QList<QListWidgetItem*> phonebookGroupItems;
    // Every live dialer, so that a phone book reload reaches the embedded one too.
    static QList<Dialer*>& dialers();
    void applyPhonebookFilter();
    void populateGroupList();
    void showGroupList(bool show);

    bool showHistoryPage();
    bool showQueuePage();
    void restoreSettings();
    void saveSettings();

    // Calls, keys and the queue.
    bool processCodeEntry();
    void setCodeEntryMode(bool on);
    void appendToNumber(const QString& text);
    // Empties the number as the clear key does, without recording an operator's press.
    void clearDialed();
    void updateDialButtonSimplex();
    void refreshDeviceBinding();
    void addQueueButton(QWidget* widget);
    int queueEntryCount() const;

    // History page.
    void addHistoryItem(quint8 status, const QString& caller, const QString& called, const QString& display,
                        uint indirect, uint simplex, const QString& clrp, const QString& cldp,
                        const QDateTime& start = QDateTime());
    QListWidgetItem* createHistoryItem(const CallHistoryRecord& record) const;
    void fillHistoryList();

    bool radioToTelephone = false;
    // The dial key hands its channel to the conference being built instead of hanging up.
    bool addToConferenceMode = false;
    // A fresh dial key on a new indirect channel; the old key and its call stay where they are.
    void renewDialButton();
    bool deviceSelection = false;
    int gatewayMenuBuilds = 0;
    // Press kind of the dial key: 1 holds to call (a simplex history entry), 0 clicks.
    int dialKind() const { return m_dialKind; }

public slots:
    void setChannel(TerminalChannel* channel);
    void updateGatewayMenu(int keep);
    void setEmbedded(bool embedded);
    void populateQueueSize();
    void on_chanManagerIncomingCallEnded(TerminalChannel* channel);
    void on_channelLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState prevState);
    void on_btDial_clicked();
    void on_btDial_pressed();
    void on_btDial_released();
    void buttonClicked();
    void buttonToggled(bool checked);
    void pageButtonToggled(bool checked);
    void currentTabChanged(int index);
    void listButtonClicked();
    void listCurrentRowChanged(int row);
    void listGroupsItemClicked(QListWidgetItem* item);
    void on_btPbGroups_clicked();
    void on_kbdLetterButtonClicked(QString data);
    void filterButton_toggled(bool checked);

signals:
    void vexaConfigDialogRequested(TerminalChannel* channel);
    void radioToTelSingleChannelSelected(TerminalChannel* channel);
    void addToConferenceChannelSelected(TerminalChannel* channel);
    void queueChanged(int count);
    void functionCodeEntered(int code);
    void windowMoved();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildForm();
    void buildFilterButtons();
    void chooseGateway(int id);
    void dial();
    // Device selection, an unavailable gateway or radio-to-telephone mode take the dial key.
    bool dialKeyDiverted();
    void applyDialButtonDevices(bool refresh);
    void logAction(uchar code, const QString& button, const QString& address);
    void refuse();
    QString settingsGroup() const;
    QPushButton* pageButton(int page) const;

    TerminalChannelManager* m_manager;
    QPointer<TerminalChannel> m_channel;
    bool m_embedded = false;
    bool m_settingsRestored = false;
    int m_codeGatewayId = -1;
    int m_dialKind = 0;
    ResourceRecord m_resolved;
    int m_groupId = 0;
    QStringList m_filterFragments;
    QStringList m_pageTitles;
    CallHistoryStore* m_history = nullptr;
    ScreenKeyboard* m_keyboard = nullptr;
    QMenu* m_gwMenu = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLabel* m_queueCount = nullptr;
    ZURVButton* m_dialButton = nullptr;

    // Form.
    QGridLayout* m_grid = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLineEdit* m_edDialed = nullptr;
    QLineEdit* m_edFilter = nullptr;
    QListWidget* m_listPhonebook = nullptr;
    QListWidget* m_listGroups = nullptr;
    QListWidget* m_listHistory = nullptr;
    QVBoxLayout* m_queueLayout = nullptr;
    QLabel* m_queueEmpty = nullptr;
    QWidget* m_dialerFunc = nullptr;
    QWidget* m_dialerFuncEx = nullptr;
    QWidget* m_pbSearch = nullptr;
    QWidget* m_filter = nullptr;
    QWidget* m_pageButtons = nullptr;
    QWidget* m_dialButtons = nullptr;
    QGridLayout* m_dialButtonsLayout = nullptr;
    QPushButton* m_btGw = nullptr;
    QPushButton* m_btCode = nullptr;
    QPushButton* m_btFunc = nullptr;
    QPushButton* m_btClear = nullptr;
    QPushButton* m_btPbGroups = nullptr;
    QPushButton* m_btClose = nullptr;
};
