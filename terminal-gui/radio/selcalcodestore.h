#pragma once

#include <QString>
#include <QStringList>

// The SELCAL codes the operator called or saved, most recent first, kept in an INI file.
// Layout 2 keeps them as the keys 0, 1, ... of the group "codes"; layout 1 (older files)
// as "<key>/<n>_selcal". Files of the older layout are converted when loaded with layout 2.
class SelcalCodeStore
{
public:
    SelcalCodeStore(const QString& filePath, const QString& key, int maxCount, int layout);

    QStringList codes() const { return m_codes; }
    // Moves code to the front, or removes it; then saves.
    bool update(const QString& code, bool remove);
    void load();
    void save();

private:
    QStringList m_codes;
    QString m_filePath;
    QString m_key;
    int m_maxCount;
    int m_layout;
};
