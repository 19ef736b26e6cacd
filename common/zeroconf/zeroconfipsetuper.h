#ifndef ZEROCONFIPSETUPER_H
#define ZEROCONFIPSETUPER_H

#include <QByteArray>
#include <QString>

// Puts an IPv4 address with its mask on an interface label (an alias such as "bond0:ZQV")
// through the kernel's interface requests, and takes it away again. The address it set is
// removed when the object goes.
class ZeroConfIPSetuper
{
public:
    ZeroConfIPSetuper();
    virtual ~ZeroConfIPSetuper();
    ZeroConfIPSetuper(const ZeroConfIPSetuper&) = delete;
    ZeroConfIPSetuper& operator=(const ZeroConfIPSetuper&) = delete;

    bool SetIP(const QString& address, const QString& mask, const QString& interfaceLabel);
    void ResetIP();
    static bool IsInterfaceRunning(const QString& interfaceName);

    bool IsAddressSet() const { return m_addressSet; }

private:
    bool m_addressSet = false;
    QByteArray m_address;
    QByteArray m_mask;
    QByteArray m_label;
};

#endif // ZEROCONFIPSETUPER_H
