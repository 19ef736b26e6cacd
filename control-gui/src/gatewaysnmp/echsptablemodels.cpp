#include "echsptablemodels.h"

#include <QCoreApplication>

GwValueNames hspControlModeNames;
GwValueNames hspStateNames;
GwValueNames hspServiceNames;

namespace {

QString objectText(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

void fillHspNames()
{
    gwFillPriorityModeNames(hspControlModeNames);
    if (hspServiceNames.isEmpty()) {
        const QString unit = objectText("ЮФА");
        const QString controller = objectText("Шлюз (MCU)");
        const QString lineInterface = objectText("Линейный интерфейс");
        const QString channel = objectText("канал");
        const QString sep = QStringLiteral(". ");
        hspServiceNames.insert(0x20000, unit + sep + controller);
        for (int n = 1; n <= 8; ++n) {
            hspServiceNames.insert(0x20000 + 0x100 * n, unit + sep + lineInterface + QStringLiteral(" %1 (LI-RC%1)").arg(n));
            hspServiceNames.insert(0x20000 + 0x100 * n + 1, unit + sep + lineInterface + QStringLiteral(" %1 ").arg(n)
                                                                + channel + QStringLiteral(" 1"));
        }
        hspServiceNames.insert(0x21000, objectText("Резервный/резервируемый ЮФА"));
    }
    gwFillServiceStateNames(hspStateNames);
}

#define HT(text) QT_TRANSLATE_NOOP("ECHSPTableModel", text)
const GwColumn hspColumns[] = {
    {HT("HSP включен"), HT("Состояние данного сервиса, разрешен HSP или нет"), 90, GwShow::Check, GwEdit::None},
    {HT("Сервис"), HT("Сервис в протоколе HSP"), 260, GwShow::Named, GwEdit::List, &hspServiceNames},
    {HT("Идентификатор хоста"), HT("Идентификатор хоста в протоколе HSP"), 70},
    {HT("Номер группы"), HT("Номер группы резервирования, 0..255"), 70},
    {HT("Режим управления"),
     HT("Режим работы алгоритма резервирования в зависимости от приоритета.\nСтандартный - Минимум переключений между "
        "сервисами. Основной сервис остается основным, даже когда в группу входит работоспособный сервис с более "
        "высоким приоритетом.\nПриоритетный - Основным сервисом всегда является сервис с более высоким приоритетом. "
        "Работоспособный сервис с более высоким приоритетом, вошедший в группу, становится основным.\nЗначение по "
        "умолчанию: Приоритетный."),
     100, GwShow::Named, GwEdit::List, &hspControlModeNames},
    {HT("Приоритет"), HT("Статический приоритет, 0..255"), 70},
    {HT("Время запроса"), HT("Интервал в миллисекундах, с которым хост посылает сообщения, 0..65535"), 90},
    {HT("Время ожидания"), HT("Интервал в миллисекундах, в течение которого хост ожидает сообщения, 0..65535"), 90},
    {HT("Транспорт"),
     HT("Список адресной информации транспортного протокола для протокола резервирования.\nЗаписи в списке разделены "
        "';'.\nДопустимые значения:\nUDP:IP_MULTICAST:PORT | CAN:ID | CAN:ID:REMOTE_ID | CAN:ID/MASK\nUDP. "
        "IP_MULTICAST - адрес мультикаст группы, PORT - порт приема и передачи.\nCAN. Все данные в формате ASCII HEX. "
        "Например, A1 или 12E:2FA или 123/7FF."),
     350},
};
#undef HT

#define HS(text) QT_TRANSLATE_NOOP("ECHSPStatusTableModel", text)
const GwColumn hspStatusColumns[] = {
    {HS("Сервис"), nullptr, 260, GwShow::Named, GwEdit::Default, &hspServiceNames},
    {HS("Идентификатор хоста"), nullptr, 70},
    {HS("Состояние сервиса"), nullptr, 90, GwShow::Named, GwEdit::Default, &hspStateNames},
    {HS("Динамический приоритет"), nullptr, 120},
};
#undef HS

} // namespace

ECHSPTableModel::ECHSPTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(hspColumns), 0, parent)
{
    fillHspNames();
}

ECHSPStatusTableModel::ECHSPStatusTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(hspStatusColumns), 0, parent)
{
    fillHspNames();
}

HSPTableItemDelegate::HSPTableItemDelegate(QObject* parent) : GwTableDelegate(GW_COLUMNS(hspColumns), 90, true, parent)
{
}

HSPStatusTableItemDelegate::HSPStatusTableItemDelegate(QObject* parent)
    : GwTableDelegate(GW_COLUMNS(hspStatusColumns), 90, false, parent)
{
}
