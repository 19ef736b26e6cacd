#include "vexaenumerator.h"

#include <QStringList>
#include <dirent.h>

namespace {

const QStringList AudioKinds = {QStringLiteral("Table_microphone"), QStringLiteral("Handset"),
                                QStringLiteral("Headset"), QStringLiteral("Line_interface"),
                                QStringLiteral("Speaker")};
const QStringList ControlKinds = {QStringLiteral("Aux_Control_B"), QStringLiteral("PTT_pedal_interface"),
                                  QStringLiteral("Tangenta"), QStringLiteral("Encoder"),
                                  QStringLiteral("MHub_Control_3"), QStringLiteral("Aux_Control_C"),
                                  QStringLiteral("PPRP_B")};

// Entry names of a folder in directory order, without "." and "..".
QStringList ReadFolder(const QString& path, bool* opened)
{
    QStringList names;
    DIR* dir = opendir(path.toLatin1().constData());
    *opened = dir != nullptr;
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        const QString name = QString::fromLatin1(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    closedir(dir);
    return names;
}

} // namespace

QString VexaDeviceRoot()
{
    const QByteArray folder = qgetenv("ZEDI_VEXA_DIR");
    return folder.isEmpty() ? QStringLiteral("/dev/vexa") : QString::fromLocal8Bit(folder);
}

bool parseVexaDeviceName(const QString& name, QString& base, int& position, bool& audio)
{
    const int hash = name.indexOf(QLatin1String("_#"));
    const int dash = name.indexOf(QLatin1Char('-'));
    if (hash >= 1) {
        bool ok = false;
        const int number = name.mid(hash + 2).toInt(&ok, 10);
        if (ok) {
            base = name.left(hash);
            position = number;
        } else {
            base = name;
            position = -1;
        }
    } else if (dash >= 1) {
        base = name.left(dash);
        position = 1;
    } else {
        base = name;
        position = 0;
    }
    audio = AudioKinds.contains(base);
    return audio || ControlKinds.contains(base);
}

namespace vexaEnumerator {

usbEnum::usbEnum(const std::wstring& family, const QString& root) : m_family(family), m_root(root) {}

usbEnum::~usbEnum()
{
    clear();
}

void usbEnum::clear()
{
    qDeleteAll(m_devices);
    m_devices.clear();
}

bool usbEnum::enumerate()
{
    clear();
    if (m_family.empty())
        return false;
    bool opened = false;
    const QStringList codes = ReadFolder(m_root, &opened);
    for (const QString& code : codes) {
        const QString folder = m_root + QLatin1Char('/') + code;
        const QStringList nodes = ReadFolder(folder, &opened);
        if (!opened)
            continue;
        bool ok = false;
        const quint32 value = code.toUInt(&ok, 16);
        for (const QString& node : nodes) {
            auto* device = new vexaUSBDevice;
            device->path = folder + QLatin1Char('/') + node;
            device->name = node;
            device->code = ok ? value : 0;
            m_devices.append(device);
        }
    }
    return !m_devices.isEmpty();
}

const vexaUSBDevice* usbEnum::findByCode(quint32 code) const
{
    for (const vexaUSBDevice* device : m_devices)
        if (device->code == code)
            return device;
    return nullptr;
}

const vexaUSBDevice* usbEnum::findByPath(const QString& path) const
{
    for (const vexaUSBDevice* device : m_devices)
        if (device->path == path)
            return device;
    return nullptr;
}

bool usbEnum::select(const QString& configuredName, QList<const vexaUSBDevice*>& candidates, QString& base,
                     int& position, bool& audio) const
{
    candidates.clear();
    if (!parseVexaDeviceName(configuredName, base, position, audio))
        return false;
    for (const vexaUSBDevice* device : m_devices) {
        if (audio) {
            if (device->name == configuredName) {
                candidates.append(device);
                break;
            }
        } else if (device->name.startsWith(base)) {
            candidates.append(device);
        }
    }
    return true;
}

} // namespace vexaEnumerator
