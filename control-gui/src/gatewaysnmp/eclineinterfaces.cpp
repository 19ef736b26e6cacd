#include "eclineinterfaces.h"

#include "gwhelptexts.h"

namespace {

#define T(text) QT_TRANSLATE_NOOP("QObject", text)

const char* const gainHelp = GwHelp::gain;

const GwPropertySpec descSpecs[] = {
    {2, 0, GwAlways, "", T("Номер интерфейса"), T("Порядковый номер интерфейса")},
    {3, 0, GwAlways, "2~", T("Тип линейного интерфейса"), T("0 - линейный интерфейс не используется\n1 - Радио")},
    {4, 4, GwAlways, "4~", T("Паттерн линейного интерфейса"), T("Последовательность шестнадцатеричных кодов")},
};

const GwPropertySpec statusSpecs[] = {
    {2, 0, GwAlways, "", T("Позиция в крейте"), T("Позиция в пределах крейта")},
    {3, 2, GwAlways, "", T("Версия ПО СЕМО"), T("Версия ПО СЕМО в формате major.minor")},
    {4, 2, GwAlways, "", T("Версия ПО ПЕМО"), T("Версия ПО ПЕМО в формате major.minor")},
    {5, 0, GwAlways, "", T("Количество каналов СЕМО"), T("Количество каналов, которое поддерживает СЕМО")},
    {6, 0, GwAlways, "", T("Количество каналов ПЕМО"), T("Количество каналов, которое поддерживает ПЕМО")},
    {7, 0, GwAlways, "2~", T("Состояние интерфейса"), GwHelp::lineState},
    {8, 2, GwAlways, "", T("Версия загрузчика СЕМО"), T("Версия загрузчика СЕМО в формате major.minor")},
    {9, 2, GwAlways, "", T("Версия ПО ПЛИС СЕМО"), T("Версия ПО ПЛИС СЕМО в формате major.minor")},
    {10, 0, GwAlways, "", T("Загрузка ядра процессора на ПЕМО"), T("Загрузка ядра процессора на ПЕМО в процентах")},
    {11, 0, GwAlways, "2~", T("Причина последней перезагрузки"),
     T("0 - неизвестна\n1 - потеря связи\n2 - внутренняя ошибка\n3 - неверная конфигурация\n4 - команда шлюза\n5 - "
       "ошибка синхронизации")},
    {101, 0, GwAlways, "2~", GwHelp::fuse1Name, GwHelp::fuse1},
    {102, 0, GwAlways, "2~", GwHelp::fuse2Name, GwHelp::fuse2},
    {201, 0, GwAlways, "2~", GwHelp::control11Name, GwHelp::control11},
    {203, 0, GwAlways, "2~", GwHelp::control12Name, GwHelp::control12},
};

const GwPropertySpec channelSpecs[] = {
    {2, 1, GwAlways, "", T("Номер канала"), T("Порядковый номер канала в интерфейсе")},
    {12, 2, GwAlways, "", T("Название канала"), T("Произвольное название канала, для удобства идентификации")},
    {307, 0, GwDiruMinor, "2~", T("Общее: микшер документирования"), T("0 - отключен\n1 - включен")},
    {306, 1, GwAlways, "1~", T("Детектор голоса: длительность паузы определяющей отсутствие голоса в канале"),
     T("Длительность паузы в миллисекундах, определяющая отсутствие голоса в канале.")},
    {309, 1, GwAlways, "1~", T("Детектор голоса: минимальная длительность речи в миллисекундах"),
     T("Минимальная длительность речи в миллисекундах, обнаруживаемая детектором голоса")},
    {310, 0, GwAlways, "1~", T("Детектор голоса: минимальное превышение речи над шумом"),
     T("Минимальное превышение речи над шумом в дБ, обнаруживаемое детектором голоса")},
    {202, 0, GwAlways, "2~", T("Усиление: прием"), gainHelp, nullptr, "\n\n|-45|39"},
    {201, 0, GwAlways, "2~", T("Усиление: передача"), gainHelp, nullptr, "\n\n|-45|39"},
    {203, 0, GwAlways, "2~", T("Усиление: самопрослушивание"), gainHelp, nullptr, "\n\n|-60|24"},
    {205, 0, GwAlways, "2~", T("Усиление: настроечный резистор RR"), gainHelp, nullptr, "\n\n|-128|127"},
    {206, 0, GwAlways, "2~", T("Усиление: настроечный резистор RC"), gainHelp, nullptr, "\n\n|-128|127"},
    {204, 0, GwDiruMinor, "2~", T("Усиление: документирование"), gainHelp, nullptr, "\n\n|-45|39"},
    {207, 0, GwDiruMinor, "2~", T("Усиление: документирование дополнительное"), gainHelp, nullptr, "\n\n|-45|39"},
    {301, 0, GwAlways, "2~", T("Усиление: АРУ приема из линии"),
     T("0 - отключено\n1 - включено на ПЕМО\n2 - включено на СЕМО (на кодеке)")},
    {302, 0, GwAlways, "2~", T("Усиление: АРУ передачи в линию"), T("0 - отключено\n1 - включено")},
};

#undef T

} // namespace

ECLineInterfaceDesc::ECLineInterfaceDesc(const QString& address, int k, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.2.1"),
                        QStringLiteral(".1.3.6.1.4.1.48468.100.2.2"), parent)
{
    addSpecs(descSpecs, QStringLiteral("%1.1.%2.%3"), k);
}

ECLineInterfaceStatus::ECLineInterfaceStatus(const QString& address, int k, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral(".1.3.6.1.4.1.48468.100.100.11.1"),
                        QStringLiteral(".1.3.6.1.4.1.48468.100.100.11.1"), parent)
{
    addSpecs(statusSpecs, QStringLiteral("%1.1.%2.%3"), k);
}

ECLineInterfaceChannel::ECLineInterfaceChannel(const QString& address, int k, quint8 c, QObject* parent)
    : CNORGGWProperties(address, QStringLiteral("%1.%2.1").arg(QLatin1String(".1.3.6.1.4.1.48468.100.2.100")).arg(k + 1),
                        QStringLiteral("%1.%2.2").arg(QLatin1String(".1.3.6.1.4.1.48468.100.2.100")).arg(k + 1),
                        parent)
{
    addSpecs(channelSpecs, QStringLiteral("%1.1.%2.%3"), c);
}

ECLineInterface::ECLineInterface(const QString& address, int k, QObject* parent) : QObject(parent)
{
    desc = new ECLineInterfaceDesc(address, k, parent);
    status = new ECLineInterfaceStatus(address, k, parent);
    channel = new ECLineInterfaceChannel(address, k, 0, parent);
}

ECLineInterface::~ECLineInterface()
{
    delete channel;
    delete status;
    delete desc;
}

ECLineInterfaces::ECLineInterfaces(const QString& address, QObject* parent) : QObject(parent)
{
    for (int k = 0; k < 8; ++k)
        interfaces[k] = new ECLineInterface(address, k, parent);
}

ECLineInterfaces::~ECLineInterfaces()
{
    for (ECLineInterface* lineInterface : interfaces)
        delete lineInterface;
}
