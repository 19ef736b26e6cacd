#pragma once

#include <QFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariant>

namespace TestSupport {

// A value of an INI file another program writes, as the file is now. QSettings keeps every file
// it has read within the process and reads it again only when its size or its time (to the
// millisecond) changed: two writes within one millisecond that leave the size alone ("To=" and
// a backup's "To=x" trading places) looked like none, for good. A copy of a name of its own is
// read afresh.
inline QVariant FreshIniValue(const QString& path, const QString& key)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QVariant();
    QTemporaryFile copy;
    if (!copy.open() || copy.write(in.readAll()) < 0 || !copy.flush())
        return QVariant();
    QSettings file(copy.fileName(), QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    return file.value(key);
}

} // namespace TestSupport
