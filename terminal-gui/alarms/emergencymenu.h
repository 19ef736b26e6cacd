#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class QPushButton;
class QTabWidget;
class TerminalChannel;
class TerminalChannelManager;
class ZURVButton;

// "Аварийное Меню": one tab per emergency scenario with its instructions and up to eleven call
// buttons. An answered scenario call marks its button here and, through "EMENUANS", at the
// other positions; "EMENUCLR" clears the marks.
class emergencyMenu : public QDialog
{
    Q_OBJECT
public:
    emergencyMenu(TerminalChannelManager* manager, QWidget* parent = nullptr);

    bool hasScenarios() const;
    bool hasEntries() const { return hasScenarios(); }
    QList<ZURVButton*> scenarioButtons() const;
    void setIndirectChannel(TerminalChannel* channel) { m_indirectChannel = channel; }
    TerminalChannel* channel() const { return m_indirectChannel; }
    TerminalChannelManager* channelManager() const { return m_manager; }
    QTabWidget* tabs() const { return m_tabs; }
    ZURVButton* createScenarioButton(int scenarioId, int buttonKey, const QString& text, const QString& called);

    // A Base64 field of "emenu"/"emenubt": UTF-8 up to the first NUL byte.
    static QString decodeField(const QString& field);

signals:
    void windowMoved();
    void visibilityChanged();
    void logMsg(QString msg);
    void scenarioButtonsNeedEvents();

public slots:
    void chanManagerIncomingTextMessage(QString address, QString message);
    void chanAnsweredChanged(bool isAnswered);
    void chanCallEnded();
    void conferenceButtonToggled(bool checked = false);
    void clearStatusButtonClicked(bool checked = false);
    void setChannel(TerminalChannel* channel) { setIndirectChannel(channel); }
    void setScenarios(const QString& emenu, const QString& emenubt);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    static int scenarioOfSender(QObject* sender);
    void setMarks(int scenarioId, int buttonKey, bool on);

    TerminalChannelManager* m_manager;
    TerminalChannel* m_indirectChannel = nullptr;
    QHash<int, int> m_scenarioConferences;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_close = nullptr;
};
