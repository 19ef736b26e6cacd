#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// One element's stored configuration as the P7 server last looked it up.
struct SP7SEConf
{
    int seId = -1;
    int confVersion = -1;
    quint64 confHash = 0;
    QString seAddress;
    int seTypeId = -1;
    QString seTypeDesc;
};

// The P7 server's cache of element configurations, keyed by hardware type * 65536 + hardware id.
// Owns its records.
class cp7hash : public QObject
{
    Q_OBJECT
public:
    explicit cp7hash(QObject* parent = nullptr);
    ~cp7hash() override;

    static int hardwareKey(quint8 hardwareType, quint16 hardwareId) { return int(hardwareType) * 65536 + hardwareId; }

    // Null when the key is not cached.
    SP7SEConf* find(int key) const { return m_records.value(key, nullptr); }
    // Takes the record; an older record of the key is freed.
    void insert(int key, SP7SEConf* record);
    // Frees every record of the element.
    void removeSE(int seId);
    void clear();
    int size() const { return m_records.size(); }

private:
    QHash<int, SP7SEConf*> m_records;
};
