/*
 * Keeps a short list of codes in memory and mirrors it to an INI file. The constructor loads the
 * list, and update changes it and rewrites the file at once. The layout number selects the key
 * scheme; with any value other than 1 or 2 nothing is read or written.
 */
#include "radio/selcalcodestore.h"

#include <QSettings>

#include "channel/terminalchannel.h"

namespace {

const QString codesGroup = QStringLiteral("codes");

} // namespace

SelcalCodeStore::SelcalCodeStore(const QString& filePath, const QString& key, int maxCount, int layout)
    : m_filePath(filePath)
    , m_key(key)
    , m_maxCount(maxCount)
    , m_layout(layout)
{
    load();
}

void SelcalCodeStore::load()
{
    m_codes.clear();
    QSettings settings(m_filePath, QSettings::IniFormat);
    // The codec must be set before the first access to the settings, or text would be read with
    // the default one.
    settings.setIniCodec("UTF-8");
    if (m_layout == 2) {
        // A missing codes/0 marks a file still to be converted: its values are gathered, numbered
        // from 0 and the other groups removed.
        if (!settings.contains(codesGroup + QStringLiteral("/0"))) {
            QStringList values;
            for (const QString& k : settings.allKeys())
                values << settings.value(k).toString();
            values = uniqueStringList(values);
            for (int n = 0; n < values.size(); ++n)
                settings.setValue(codesGroup + QLatin1Char('/') + QString::number(n), values.at(n));
            for (const QString& group : settings.childGroups()) {
                if (group != codesGroup)
                    settings.remove(group);
            }
            settings.sync();
        }
        // Numbering must have no gaps, as reading ends at the first missing key. A value that is
        // not 4 characters long is skipped without ending the loop.
        for (int n = 0;; ++n) {
            const QString k = codesGroup + QLatin1Char('/') + QString::number(n);
            if (!settings.contains(k))
                break;
            const QString code = settings.value(k).toString();
            if (code.size() == 4)
                m_codes << code;
        }
    } else if (m_layout == 1) {
        for (int n = 0;; ++n) {
            const QString k = m_key + QStringLiteral("/%1_selcal").arg(n);
            if (!settings.contains(k))
                break;
            m_codes << settings.value(k).toString();
        }
    }
}

void SelcalCodeStore::save()
{
    if (m_layout != 1 && m_layout != 2)
        return;
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    if (m_layout == 2) {
        // Clears the group first. If five codes shrank to three, the old keys 3 and 4 would
        // otherwise be loaded again.
        settings.remove(codesGroup);
        for (int n = 0; n < m_codes.size(); ++n)
            settings.setValue(codesGroup + QLatin1Char('/') + QString::number(n), m_codes.at(n));
    } else {
        settings.remove(m_key);
        for (int n = 0; n < m_codes.size(); ++n)
            settings.setValue(m_key + QStringLiteral("/%1_selcal").arg(n), m_codes.at(n));
    }
    settings.sync();
}

bool SelcalCodeStore::update(const QString& code, bool remove)
{
    // Removing before prepending keeps codes unique: A, B, C updated with C gives C, A, B.
    m_codes.removeAll(code);
    if (!remove)
        m_codes.prepend(code);
    while (m_codes.size() > m_maxCount)
        m_codes.removeLast();
    save();
    return true;
}
