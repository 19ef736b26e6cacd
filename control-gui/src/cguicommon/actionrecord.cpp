#include "actionrecord.h"

#include <QCoreApplication>

namespace ActionRecord {

QString field(QString text)
{
    text.replace(QLatin1Char('|'), QLatin1Char(' '));
    return text;
}

QString make(const QString& code, const QStringList& fields)
{
    QString record = code;
    for (const QString& f : fields)
        record += QLatin1Char('|') + field(f);
    return record;
}

QString typedTextError(const QString& text)
{
    if (!text.contains(QLatin1Char('|')))
        return QString();
    return QCoreApplication::translate("ActionRecord",
                                       "Название не может содержать символ \"|\".");
}

} // namespace ActionRecord
