#pragma once

#include "radioeditor.h"

class CED137Properties;
class CED137RadioSetuper;

// The setup dialog of one ED-137 radio element: 111 Rx ("Common - Common", "Receiver - Rx"),
// 112 Tx ("Common - Common", "Transmitter - Tx"), 113 RxTx (all three groups).
class ED137RadioEditor : public RadioEditor
{
    Q_OBJECT
public:
    ED137RadioEditor(int hostId, ZURVDatabase* database, quint16 elementType, QWidget* parent = nullptr);
    ~ED137RadioEditor() override;

    CED137RadioSetuper* setuper() const { return m_setuper; }

public slots:
    void ReceiveSelectedItem(QStandardItem* item, CED137Properties* properties);

protected:
    bool hasSetuper() const override { return m_setuper; }
    void destroySetuper() override;
    bool createSetuperAndCheck(const QString& address) override;
    void buildGroups() override;
    RadioProperties* groupOfLabel(const QString& text) const override;

private:
    CED137RadioSetuper* m_setuper = nullptr;
};
