#pragma once

#include "radioeditor.h"

class CRSProperties;
class CRSStationSetuper;
class QTableWidget;
class QTimer;

// The setup dialog of a Rohde & Schwarz Series 4200 unit (101 receiver, 102 transmitter): the
// common groups and the unit's receiver or transmitter groups in the tree, the event list, CBIT
// status, session and preset page tables on pages of their own, and a control session with the
// radio renewed every 30000 ms and before each write.
class RSStationEditor : public RadioEditor
{
    Q_OBJECT
public:
    RSStationEditor(int hostId, ZURVDatabase* database, quint16 elementType, QWidget* parent = nullptr);
    ~RSStationEditor() override;

    CRSStationSetuper* setuper() const { return m_setuper; }

public slots:
    void setSession();
    void ReceiveSelectedItem(QStandardItem* item, CRSProperties* properties);
    void on_tabs_currentChanged(int index) override;

protected:
    bool hasSetuper() const override { return m_setuper; }
    void destroySetuper() override;
    bool createSetuperAndCheck(const QString& address) override;
    void buildGroups() override;
    RadioProperties* groupOfLabel(const QString& text) const override;
    void connectionChanged(bool connected) override;
    void beforeWrite(RadioProperties* group, RadioProperty* property, const QString& text) override;

private:
    QList<int> shownGroups() const;
    void fillTable(int page);

    CRSStationSetuper* m_setuper = nullptr;
    QTableWidget* m_tables[6] = {};
    QTimer* m_sessionTimer = nullptr;
    // Bumped whenever the groups go, so that a table fill letting events through stops.
    int m_generation = 0;
    // Counts the fills of each page: one that a newer fill of its page (started from the events
    // it lets through) replaced stops.
    int m_pageFills[6] = {};
};
