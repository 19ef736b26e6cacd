// Fuzz entry for the archive reader: whatever the bytes, it must end, stay within its limits
// and never read out of bounds.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "archive/ziparchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    ZipArchive::Limits limits;
    limits.maxEntrySize = 1 << 20;
    limits.maxArchiveSize = 4 << 20;
    ZipArchive::CZipArchiveReader reader(limits);
    if (!reader.OpenData(bytes))
        return 0;
    qint64 total = 0;
    for (int i = 0; i < reader.Entries().size(); ++i) {
        QByteArray entry;
        if (reader.Read(i, entry)) {
            // A successful read is exactly what the entry declares.
            if (entry.size() != reader.Entries().at(i).size)
                __builtin_trap();
            total += entry.size();
        }
    }
    if (total > limits.maxArchiveSize)
        __builtin_trap();
    return 0;
}
