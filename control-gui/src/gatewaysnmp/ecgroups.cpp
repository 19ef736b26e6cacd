#include "ecgroups.h"

#include "log/onepassargs.h"

#include "gwhelptexts.h"

namespace {

#define T(text) QT_TRANSLATE_NOOP("QObject", text)

const QString remoteStatusBase = QStringLiteral(".1.3.6.1.4.1.48468.100.100.1.2");
const QString networkStateBranch = QStringLiteral(".1.3.6.1.4.1.48468.100.1.2.1");

const GwPropertySpec networkSpecs[] = {
    {1, 2, GwAlways, "", T("IP адрес шлюза"), T("IP адрес шлюза")},
    {2, 2, GwAlways, "", T("Маска подсети"), T("Маска подсети")},
    {3, 2, GwAlways, "", T("Адрес сетевого шлюза"), T("Адрес сетевого шлюза")},
    {4, 2, GwAlways, "", T("Адреса snmp агентов"),
     T("Список IP адресов snmp агентов, разделенных ';' (точка с запятой), куда будут отсылаться TRAP сообщения")},
    {5, 2, GwAlways, "", T("IP адрес syslog сервера"), T("IP адрес сервера для отправки syslog сообщений")},
    {6, 0, GwAlways, "", T("Адрес крейта"),
     T("Адрес крейта в котором расположен шлюз, определяется переключателем на кросс-плате")},
    {7, 0, GwAlways, "", T("Позиция в крейте"), T("Позиция в пределах крейта")},
    {8, 2, GwAlways, "", T("NTP серверы"), T("Список IP адресов NTP серверов, разделенных ';' (точкой с запятой)")},
};

const GwPropertySpec hspSpecs[] = {
    {1, 2, GwAlways, "", T("Транспортный протокол"),
     T("Список транспортных адресов протокола резервирования HSP, разделенных ';'.\nЗапись имеет вид "
       "UDP:IP_MULTICAST:PORT, где\nUDP - упаковка в пакеты User Datagram Protocol,\nIP_MULTICAST - IP адрес "
       "мультикаст группы,\nPORT - порт приема и передачи.\n")},
};


const GwPropertySpec statusHeadSpecs[] = {{1, 0, GwAlways, "2~", T("Состояние работы"), GwHelp::operatingState}};
const GwPropertySpec statusVersionSpecs[] = {
    {2, 2, GwAlways, "", T("Версия ПО"), T("Версия программного обеспечения шлюза")},
    {3, 2, GwAlways, "", T("Версия платы"), T("Версия платы шлюза")},
};
const GwPropertySpec statusTailSpecs[] = {
    {4, 0, GwAlways, "2~", T("Состояние канала питания 1"), T("Состояние канала питания 1:\n0 - норма\n1 - авария")},
    {5, 0, GwAlways, "2~", T("Состояние канала питания 2"), T("Состояние канала питания 2:\n0 - норма\n1 - авария")},
    {6, 0, GwAlways, "", T("Линейных интерфейсов"), T("Количество линейных интерфейсов, обслуживаемых шлюзом")},
    {7, 0, GwAlways, "", T("Линейно-коммутационных интерфейсов"), T("Количество ЛКИ, обслуживаемых шлюзом")},
};
const GwPropertySpec remoteNetworkSpecs[] = {
    {9, 2, GwAlways, "", T("IP адрес шлюза"), T("IP адрес шлюза")},
    {10, 2, GwAlways, "", T("Маска подсети"), T("Маска подсети")},
    {11, 2, GwAlways, "", T("Адрес сетевого шлюза"), T("Адрес сетевого шлюза")},
};

#undef T

} // namespace

ECApplyParams::ECApplyParams(const QString& address, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.1000"),
                        QStringLiteral(".1.3.6.1.4.1.48468.100.1000"), parent)
{
    const QString oid = configBranch() + QLatin1String(".0");
    addValueProperty(oid, oid, 0, QString(), QString());
}

ECRestarter::ECRestarter(const QString& address, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.1001"),
                        QStringLiteral(".1.3.6.1.4.1.48468.100.1001"), parent)
{
    const QString oid = configBranch() + QLatin1String(".0");
    addValueProperty(oid, oid, 0, QString(), QString());
}

DIRuNetwork::DIRuNetwork(const QString& address, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.1.1.1"),
                        networkStateBranch, parent)
{
    addSpecs(networkSpecs, QStringLiteral("%1.%2.0"));
}

DIRuHSP::DIRuHSP(const QString& address, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.1.1.2"),
                        QStringLiteral(".1.3.6.1.4.1.48468.100.1.2.2"), parent)
{
    addSpecs(hspSpecs, QStringLiteral("%1.%2.0"));
}

DIRuStatus::DIRuStatus(const QString& address, const QString& baseOid, QObject* parent)
    : CNORGGWProperties(address, baseOid, baseOid, parent)
{
    const bool remote = baseOid == remoteStatusBase;
    const QString pattern = QStringLiteral("%1.%2.0");
    addSpecs(statusHeadSpecs, pattern);
    if (!remote)
        addSpecs(statusVersionSpecs, pattern);
    addSpecs(statusTailSpecs, pattern);
    if (!remote)
        return;
    // The remote gateway's addresses live in the network state block, not under the base.
    for (const GwPropertySpec& s : remoteNetworkSpecs) {
        const QString oid = OnePass(pattern, networkStateBranch, s.number);
        addValueProperty(oid, oid, s.type, gwText(s.name), gwText(s.help));
    }
}
