#pragma once

#include "radioeditor.h"

class CHYTProperties;
class CHyteraSetuper;
class QPushButton;
class QTableWidget;
class QTimer;

// The setup dialog of a Hytera DMR repeater (element type 126): the groups "rptControl" and
// "rptConfiguration" in the tree and the repeater's alarm log on the tab "LogEntry".
class HyteraEditor : public RadioEditor
{
    Q_OBJECT
public:
    HyteraEditor(int hostId, ZURVDatabase* database, quint16 elementType, QWidget* parent = nullptr);
    ~HyteraEditor() override;

    CHyteraSetuper* setuper() const { return m_setuper; }

public slots:
    void ReceiveSelectedItem(QStandardItem* item, CHYTProperties* properties);
    void on_tabs_currentChanged(int index) override;
    void on_pushButton_2_clicked() { on_pushButton_clicked(); }

protected:
    bool hasSetuper() const override { return m_setuper; }
    void destroySetuper() override;
    bool createSetuperAndCheck(const QString& address) override;
    void buildGroups() override;
    RadioProperties* groupOfLabel(const QString& text) const override;
    void connectionChanged(bool connected) override;
    void beforeWrite(RadioProperties* group, RadioProperty* property, const QString& text) override;

private:
    void fillLog();

    CHyteraSetuper* m_setuper = nullptr;
    QTableWidget* tableWidget_2 = nullptr;
    QPushButton* pushButton_2 = nullptr;
    QTimer* m_sessionTimer = nullptr;
    bool m_closing = false;
    // Counts the log fills: one that a newer fill (started from the events it lets through)
    // replaced stops.
    int m_logFill = 0;
};
