#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <string>

// Device root of the VEXA nodes: "/dev/vexa", or the folder named by the environment variable
// ZEDI_VEXA_DIR. The server opens these nodes as root, so the path never comes from a settings file.
QString VexaDeviceRoot();

// Splits a configured device name ("Headset_#2", "Handset-left", "Tangenta") into its kind,
// position and group. True for a listed kind; audio is true for the audio group.
bool parseVexaDeviceName(const QString& name, QString& base, int& position, bool& audio);

namespace vexaEnumerator {

// The device code carried by the device thread's DeviceUp signal.
struct vexaUSBDevEnum
{
    quint32 code = 0;
};

struct vexaUSBDevice
{
    QString path; // "<root>/<code>/<name>"
    QString name; // the node's file name, the device name
    quint32 code = 0; // the code folder read as hexadecimal, 0 when it is not a number
};

// Scan of the two-level node tree "<root>/<code in hex>/<device name>".
class usbEnum
{
public:
    explicit usbEnum(const std::wstring& family, const QString& root = VexaDeviceRoot());
    virtual ~usbEnum();

    usbEnum(const usbEnum&) = delete;
    usbEnum& operator=(const usbEnum&) = delete;

    // Scans afresh; true when at least one node was found. Order is the directory order.
    bool enumerate();
    const vexaUSBDevice* findByCode(quint32 code) const;
    const vexaUSBDevice* findByPath(const QString& path) const;
    // The nodes that may be the configured device: the node of exactly that name for an audio
    // device, every node whose name begins with the kind for a control device (told apart later by
    // the address it reports). False for a name of no listed kind.
    bool select(const QString& configuredName, QList<const vexaUSBDevice*>& candidates, QString& base,
                int& position, bool& audio) const;

    const QList<vexaUSBDevice*>& devices() const { return m_devices; }
    const QString& root() const { return m_root; }

private:
    void clear();

    QList<vexaUSBDevice*> m_devices;
    std::wstring m_family;
    QString m_root;
};

} // namespace vexaEnumerator

Q_DECLARE_METATYPE(vexaEnumerator::vexaUSBDevEnum)
