/*
 * Describes the single-valued parameters of a gateway and turns them into property groups. Most
 * groups are driven by a constant specification list: the constructor passes its two identifier
 * branches to the base class and then hands the list to addSpecs with the pattern for the full
 * identifiers. The interface states and the apply command add their values directly instead. The
 * lists hold untranslated source texts, so a parameter is added or changed in its list and not in
 * the constructor.
 */
#include "norggwscalargroups.h"

#include "log/onepassargs.h"

#include "appstate.h"
#include "gwhelptexts.h"

#include <QtGlobal>

namespace {

// Holds the source text only; QT_TRANSLATE_NOOP marks it for the translation tools and leaves the
// string as it is. The translated text is fetched where the help is put together. The numbers are
// the operational states of the standard interface table.
const char* const interfaceStateHelp = QT_TRANSLATE_NOOP(
    "QObject", "Состояние сетевого интерфейса:\n1 - up\n2 - down\n3 - testing\n4 - unknown\n5 - dormant\n6 - not "
               "present\n7 - lower layer down");

// The leading number is the parameter's place under the branch, so entry 3 belongs to
// ".1.3.6.1.4.1.120312.1.4.1.3.0". The list goes from 1 to 3; the numbers are identifiers and not
// positions, so closing the gap would attach the names to other values. The "2~" prefix gives the
// parameter the choice editor kind.
const GwPropertySpec versionSpecs[] = {
    {1, 0, GwAlways, "2~", QT_TRANSLATE_NOOP("QObject", "Состояние работы"),
     GwHelp::operatingState},
    {3, 0, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Версия конфигурации"),
     QT_TRANSLATE_NOOP("QObject", "Версия конфигурации")},
    {4, 2, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Версия сборки ПО"),
     QT_TRANSLATE_NOOP("QObject", "Версия и время сборки программного обеспечения")},
    {5, 2, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Версия сборки ПО ПЛИС"),
     QT_TRANSLATE_NOOP("QObject", "Версия сборки программного обеспечения ПЛИС")},
    {6, 2, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Версия загрузчика"),
     QT_TRANSLATE_NOOP("QObject", "Версия загрузчика")},
    {7, 0, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Идентификатор ВМ"),
     QT_TRANSLATE_NOOP("QObject", "Идентификатор ВМ. Если значения идентификаторов всех подключенных ЛИ равны, то их "
                                  "значение устанавливается в этот идентификатор, иначе значение = -1.")},
    {8, 0, GwMinor, "2~", QT_TRANSLATE_NOOP("QObject", "Режим работы"),
     QT_TRANSLATE_NOOP("QObject", "Режим работы:\n0 - автономный\n1 - ведомый\n2 - ведущий")},
    {9, 0, GwMinor, "", QT_TRANSLATE_NOOP("QObject", "Номер ВМ"),
     QT_TRANSLATE_NOOP("QObject", "Номер ВМ.\nЕсли в шлюзе настроен режим резервирования и установлено два ВМ, то "
                                  "данный параметр определяет номер ВМ в шлюзе.\nПринимает значения 0 или "
                                  "1.\nНумерация ВМ производится в том же направлении, что и ЛИ.")},
};

// Number 6 must stay free in this list: under the same two branches it is the subtree that
// CNORGGWNetworks uses.
const GwPropertySpec globalSpecs[] = {
    {2, 0, GwMinor, "2~", QT_TRANSLATE_NOOP("QObject", "Режим работы"),
     QT_TRANSLATE_NOOP("QObject", "0 - автономный\n1 - ведомый\n2 - ведущий")},
    {3, 0, GwAlways, "2~", QT_TRANSLATE_NOOP("QObject", "Режим конфигурации"),
     QT_TRANSLATE_NOOP("QObject",
                       "0 - конфигурация привязана к идентификатору шлюза\n1 - статическая конфигурация")},
    {4, 0, GwAlways, "2~", QT_TRANSLATE_NOOP("QObject", "Синхронизация конфигурации"),
     QT_TRANSLATE_NOOP("QObject", "0 - отключена\n1 - включена")},
};

// One text serves the four numeric settings of the UDP filter, entries 9 to 12 below, so a change
// here shows in all four.
const char* const udpFilterHelp = QT_TRANSLATE_NOOP("QObject", "Параметр UDP демультиплексора");

// The prefix follows the kind of value: "1~" for the plain numbers of the UDP filter, "2~" where
// the help lists the permitted values, which for bonding include -1. The second field is 2 for
// addresses and address lists and 0 for numbers. Entries 13 to 16 each carry a whole list in one
// string, separated by semicolons.
const GwPropertySpec networkSpecs[] = {
    {1, 2, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Сетевой адрес"),
     QT_TRANSLATE_NOOP("QObject", "Сетевой адрес этого шлюза")},
    {2, 2, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Маска сетевого адреса"),
     QT_TRANSLATE_NOOP("QObject", "Маска сетевого адреса этого шлюза")},
    {3, 2, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Сетевой адрес внешнего шлюза"),
     QT_TRANSLATE_NOOP("QObject", "Сетевой адрес внешнего шлюза")},
    {4, 2, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Широковещательный адрес"),
     QT_TRANSLATE_NOOP("QObject", "Широковещательный адрес")},
    {5, 0, GwAlways, "2~", QT_TRANSLATE_NOOP("QObject", "Режим bonding"),
     QT_TRANSLATE_NOOP("QObject", "-1 - не использовать bonding\n0 - round robin balance\n1 - active-backup "
                                  "mode\n2 - XOR policy balance\n3 - broadcast policy\n4 - 802.3ad dynamic link "
                                  "aggregation\n5 - adaptive transmit load balancing\n6 - adaptive load balancing")},
    {6, 2, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Адрес приемника сообщений syslog"),
     QT_TRANSLATE_NOOP("QObject", "Сетевой адрес приемника сообщений syslog")},
    {7, 2, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Адрес приемника SNMP трапов"),
     QT_TRANSLATE_NOOP("QObject", "Сетевой адрес приемника SNMP трапов")},
    {8, 0, GwAlways, "2~", QT_TRANSLATE_NOOP("QObject", "UDP фильтр"),
     QT_TRANSLATE_NOOP("QObject", "0 - отключен\n1 - включен")},
    {9, 0, GwAlways, "1~", QT_TRANSLATE_NOOP("QObject", "UDP фильтр: размер кэша сетевых узлов"), udpFilterHelp},
    {10, 0, GwAlways, "1~", QT_TRANSLATE_NOOP("QObject", "UDP фильтр: размер кэша IP адресов"), udpFilterHelp},
    {11, 0, GwAlways, "1~", QT_TRANSLATE_NOOP("QObject", "UDP фильтр: TTL (время жизни) IP-пакетов"), udpFilterHelp},
    {12, 0, GwAlways, "1~", QT_TRANSLATE_NOOP("QObject", "UDP фильтр: TTL (время жизни) сетевого узла"),
     udpFilterHelp},
    {13, 2, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "NTP серверы"),
     QT_TRANSLATE_NOOP("QObject", "Список IP адресов NTP серверов, разделенных ';' (точкой с запятой)")},
    {14, 2, GwAlways, "",
     QT_TRANSLATE_NOOP("QObject", "Белый список IP адресов серверов синхронизации конфигурации"),
     QT_TRANSLATE_NOOP("QObject",
                       "Список IP адресов, разделенных ';' (точкой с запятой). Диапазон адресов задается первым и "
                       "последним адресом, соединенными '-'.\nПри включенной 'Синхронизация конфигурации' шлюз "
                       "синхронизирует конфигурацию с этими серверами.\nПустой список или список без правильных "
                       "записей означает все доступные подсети.\nПример: "
                       "192.168.1.10;192.168.2.1-192.168.2.20")},
    {15, 2, GwAlways, "",
     QT_TRANSLATE_NOOP("QObject", "Черный список IP адресов серверов синхронизации конфигурации"),
     QT_TRANSLATE_NOOP("QObject",
                       "Список IP адресов в той же форме, что и белый список.\nПри включенной 'Синхронизация "
                       "конфигурации' эти адреса не участвуют в синхронизации конфигурации.\nПример: "
                       "192.168.3.1-192.168.3.254")},
    {16, 2, GwAlways, "", QT_TRANSLATE_NOOP("QObject", "Серверы ХАЛВО"),
     QT_TRANSLATE_NOOP("QObject", "Список IP адресов серверов ХАЛВО, разделенных ';' (точкой с запятой), куда будут "
                                  "отсылаться сообщения пеленга")},
};

} // namespace

// Both branches are the same column of the standard interface table, the operational state, so
// there is no separate configuration branch to read from.
CNORGGWEthernet::CNORGGWEthernet(const QString& address, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.2.1.2.2.1.8"), QStringLiteral(".1.3.6.1.2.1.2.2.1.8"), parent)
{
    // The names are fixed here and not read from the gateway. Their order is the rule: position i
    // stands for interface index i + 1, so a reordered list would show states under the wrong
    // names.
    static const char* const names[] = {"lo", "eth0", "eth1", "eth2", "eth3", "eth4", "eth5", "bond0"};
    // The prefix is joined after gwText has been applied, so the text looked up for translation is
    // the bare one, exactly as it was marked.
    const QString help = QStringLiteral("2~") + gwText(interfaceStateHelp);
    // The bound must match the number of names above. Interface indexes count from 1, hence i + 1:
    // i = 1 gives ".1.3.6.1.2.1.2.2.1.8.2", which is shown as eth0.
    for (int i = 0; i < 8; ++i) {
        const QString oid = OnePass(QStringLiteral("%1.%2"), configBranch(), i + 1);
        // The same identifier is passed twice because the two branches coincide.
        addValueProperty(oid, oid, 0, QLatin1String(names[i]), help);
    }
}

// A single value needs no specification list. Its texts are plain literals that do not pass
// through translation here.
CNORGGWGlobalRestarter::CNORGGWGlobalRestarter(const QString& address, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.120312.1.255"),
                        QStringLiteral(".1.3.6.1.4.1.120312.1.255"), parent)
{
    // The base class is already constructed at this point, so configBranch() can be used. The ".0"
    // is the instance number SNMP gives a scalar, and the result is ".1.3.6.1.4.1.120312.1.255.0".
    const QString oid = configBranch() + QLatin1String(".0");
    addValueProperty(oid, oid, 0, QStringLiteral("Apply parameters"),
                     QStringLiteral("Set parameter to 1 to apply parameters"));
}

// The two branches differ only in their last number, 1 or 2; the parameter number and ".0" follow
// it.
CNORGGWGlobals::CNORGGWGlobals(const QString& address, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.120312.1.1.1"),
                        QStringLiteral(".1.3.6.1.4.1.120312.1.1.2"), parent)
{
    addSpecs(globalSpecs, QStringLiteral("%1.%2.0"));
}

CNORGGWNetworks::CNORGGWNetworks(const QString& address, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.120312.1.1.1.6"),
                        QStringLiteral(".1.3.6.1.4.1.120312.1.1.2.6"), parent)
{
    addSpecs(networkSpecs, QStringLiteral("%1.%2.0"));
}

// One branch serves for both arguments, so these values have no second copy under another branch.
CNORGGWVersionInfo::CNORGGWVersionInfo(const QString& address, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.120312.1.4.1"),
                        QStringLiteral(".1.3.6.1.4.1.120312.1.4.1"), parent)
{
    addSpecs(versionSpecs, QStringLiteral("%1.%2.0"));
}
