/*
 * Owns heap records by key and deletes each when it is replaced, removed by element or cleared.
 */
#include "cp7hash.h"

cp7hash::cp7hash(QObject* parent) : QObject(parent) {}

cp7hash::~cp7hash()
{
    clear();
}

void cp7hash::insert(int key, SP7SEConf* record)
{
    SP7SEConf* old = m_records.value(key, nullptr);
    // Storing the very record already held must not free it; deleting null does nothing.
    if (old != record)
        delete old;
    m_records.insert(key, record);
}

void cp7hash::removeSE(int seId)
{
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (it.value()->seId == seId) {
            delete it.value();
            it = m_records.erase(it);
        } else {
            ++it;
        }
    }
}

void cp7hash::clear()
{
    qDeleteAll(m_records);
    m_records.clear();
}
