#pragma once

// Archives for tests, also the kinds the program itself never writes: links, and archives
// whose headers lie about their sizes.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

namespace ZipFixtures {

struct Item
{
    QString name;      // a directory ends with "/"
    QByteArray data;   // a link's target
    quint32 mode = 0;  // full Unix mode, type bits included; 0: plain file or directory
};

inline Item File(const QString& name, const QByteArray& data) { return {name, data, S_IFREG | 0644}; }
inline Item Dir(const QString& name) { return {name, QByteArray(), S_IFDIR | 0755}; }
inline Item Link(const QString& name, const QByteArray& target) { return {name, target, S_IFLNK | 0777}; }

// Writes the items with libzip; false when libzip refuses.
inline bool Write(const QString& path, const QList<Item>& items)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    for (const Item& item : items) {
        zip_int64_t index = -1;
        if (item.name.endsWith('/')) {
            index = zip_dir_add(zip, item.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(zip, item.data.constData(), zip_uint64_t(item.data.size()), 0);
            index = source ? zip_file_add(zip, item.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
            if (index < 0 && source)
                zip_source_free(source);
        }
        if (index < 0
            || (item.mode && zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                              zip_uint32_t(item.mode) << 16) != 0)) {
            zip_discard(zip);
            return false;
        }
    }
    // The buffers above must live until here.
    return zip_close(zip) == 0;
}

// One stored entry, laid out by hand so that every header field can lie.
struct RawEntry
{
    QByteArray name = "uiConfiguration.ui";
    QByteArray data = "<ui/>\r\n";
    quint32 compressedSize = 0xFFFFFFFE; // 0xFFFFFFFE: the real size
    quint32 size = 0xFFFFFFFE;           // the same
    bool badCrc = false;
};

inline QByteArray Raw(const RawEntry& e)
{
    auto u16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&u16](QByteArray& b, quint32 v) { u16(b, quint16(v & 0xFFFF)); u16(b, quint16(v >> 16)); };
    quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())));
    if (e.badCrc)
        crc ^= 1;
    const quint32 csize = e.compressedSize == 0xFFFFFFFE ? quint32(e.data.size()) : e.compressedSize;
    const quint32 usize = e.size == 0xFFFFFFFE ? quint32(e.data.size()) : e.size;

    QByteArray local("PK\x03\x04", 4);
    u16(local, 20); u16(local, 0); u16(local, 0); // version, flags, stored
    u16(local, 0); u16(local, 0x21);              // time, date (1980-01-01)
    u32(local, crc); u32(local, csize); u32(local, usize);
    u16(local, quint16(e.name.size())); u16(local, 0);
    local += e.name + e.data;

    QByteArray central("PK\x01\x02", 4);
    u16(central, 0x0314); u16(central, 20); u16(central, 0); u16(central, 0);
    u16(central, 0); u16(central, 0x21);
    u32(central, crc); u32(central, csize); u32(central, usize);
    u16(central, quint16(e.name.size())); u16(central, 0); u16(central, 0);
    u16(central, 0); u16(central, 0); u32(central, quint32(S_IFREG | 0644) << 16);
    u32(central, 0); // local header offset
    central += e.name;

    QByteArray end("PK\x05\x06", 4);
    u16(end, 0); u16(end, 0); u16(end, 1); u16(end, 1);
    u32(end, quint32(central.size())); u32(end, quint32(local.size()));
    u16(end, 0);
    return local + central + end;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace ZipFixtures
