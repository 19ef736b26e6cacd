/*
 * Describes the columns of the gateway's table views and builds a model and a delegate from each
 * description. Both classes of a pair receive the same column array, which keeps what is shown and
 * how it is edited in step for every column. The standby columns point to global name maps that
 * start empty, so initStandbyNames has to run before those tables can show or offer names. A
 * column's position in its array is its column number, so inserting or moving an entry shifts the
 * ones after it.
 */
#include "norggwtablemodels.h"

#include <QCoreApplication>

// These four maps stay empty during static initialisation because their texts depend on
// translators that are installed later. The column arrays below keep their addresses, so they need
// no change once the maps are filled.
GwValueNames standbyModeNames;
GwValueNames standbyPriorityModeNames;
GwValueNames standbyStateNames;
GwValueNames standbyServiceNames;

namespace {

// Looks the text up in the "QObject" context. Qt returns the source text itself when there is no
// translation.
QString objectText(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Filled at its definition, unlike the standby maps, because its names are not translated.
const GwValueNames peerSubtypeNames{
    {0, QStringLiteral("default")},
    {1, QStringLiteral("radio gateway")},
    {2, QStringLiteral("radio workstation")},
    {3, QStringLiteral("rtp gateway")},
};

// The active flag is shown as a check box and has no editor, while the channel is picked from a
// list. The anonymous namespace keeps this array apart from the one of the same name in
// norggwlinetables.cpp.
const GwColumn uriColumns[] = {
    {QT_TRANSLATE_NOOP("NorgGwURITableModel", "Активность"), nullptr, 30, GwShow::Check, GwEdit::None, nullptr, true},
    {QT_TRANSLATE_NOOP("NorgGwURITableModel", "Канал"), nullptr, 100, GwShow::Channel, GwEdit::ChannelList},
    {"Caller ID", nullptr, 100},
    {"Destination URI", nullptr, 200},
};

// The channel column's texts marked for translation where they are looked up: the model shows
// the channel, the delegate's editor lists the channels.
[[maybe_unused]] const char* const uriChannelContexts[] = {
    QT_TRANSLATE_NOOP("NorgGwURITableModel", "< не задан >"),
    QT_TRANSLATE_NOOP("NorgGwURITableModel", "Канал %1"),
    QT_TRANSLATE_NOOP("URITableItemDelegate", "Канал %1"),
};

// Columns 1 and 4 are check columns and create no editor. The subtype in column 5 is edited
// through a list whose entries come from peerSubtypeNames, so a new subtype is added to that map
// and not here.
const GwColumn peerColumns[] = {
    {"#", nullptr, 30},
    {"#", nullptr, 60, GwShow::CheckNumber, GwEdit::None},
    {"RURI", QT_TRANSLATE_NOOP("NorgGwPeerTableModel", "URI для организации входящего вызова в ЖУЗ-А"), 250},
    {"TURI", QT_TRANSLATE_NOOP("NorgGwPeerTableModel", "URI для организации исходящего вызова из ЖУЗ-А"), 250},
    {QT_TRANSLATE_NOOP("NorgGwPeerTableModel", "П"),
     QT_TRANSLATE_NOOP("NorgGwPeerTableModel",
                       "Подписка на TURI\n\nЕсли в TURI явно указана SIP сигнализация, то ЖУЗ-А может подписаться на "
                       "эти URI,\nи в случае их занятости передавать занятость в вызывающий канал"),
     20, GwShow::CheckNoText, GwEdit::None},
    {QT_TRANSLATE_NOOP("NorgGwPeerTableModel", "Подтип сигнализации"), nullptr, 140, GwShow::NamedOrValue, GwEdit::List,
     &peerSubtypeNames},
    {QT_TRANSLATE_NOOP("NorgGwPeerTableModel", "Имя канала в системе"), nullptr, 140},
};

// Only the file name in column 2 keeps the default editing; both number columns switch the editor
// off.
const GwColumn filesColumns[] = {
    {"#", nullptr, 20, GwShow::Value, GwEdit::None},
    {"#", nullptr, 60, GwShow::CheckNumberOwnTip, GwEdit::None},
    {QT_TRANSLATE_NOOP("NorgGwFilesTableModel", "Имя файла"), nullptr, 400},
};

// After the two number columns come three for the incoming side (2 to 4) and three for the
// outgoing side (5 to 7), each in the order channel, called, caller.
const GwColumn patternsColumns[] = {
    {"#", nullptr, 20, GwShow::Value, GwEdit::None},
    {"#", nullptr, 60, GwShow::CheckNumberOwnTip, GwEdit::None},
    {QT_TRANSLATE_NOOP("NorgGwPatternsTableModel", "Канал входящий"), nullptr, 150},
    {QT_TRANSLATE_NOOP("NorgGwPatternsTableModel", "Called входящий"), nullptr, 150},
    {QT_TRANSLATE_NOOP("NorgGwPatternsTableModel", "Caller входящий"), nullptr, 150},
    {QT_TRANSLATE_NOOP("NorgGwPatternsTableModel", "Канал исходящий"), nullptr, 150},
    {QT_TRANSLATE_NOOP("NorgGwPatternsTableModel", "Called исходящий"), nullptr, 150},
    {QT_TRANSLATE_NOOP("NorgGwPatternsTableModel", "Caller исходящий"), nullptr, 150},
};

// Shorthand that ties the texts to the context NorgGwStandbyTableModel and yields the literal
// unchanged. It is undefined after the array, and the status table uses its own macro because its
// context differs.
#define SB(text) QT_TRANSLATE_NOOP("NorgGwStandbyTableModel", text)
// Mode, service and control mode are stored as numbers but shown and chosen by name, each through
// its own map. The remaining columns from 3 on keep the default display and editing.
const GwColumn standbyColumns[] = {
    {"#", nullptr, 20, GwShow::Value, GwEdit::None},
    {SB("Режим"),
     SB("Запись может описывать режим резервирования сервиса на данном ЖУЗ-А\nили её принадлежность к таблице "
        "конфигурации Varnox"),
     90, GwShow::Named, GwEdit::List, &standbyModeNames},
    {SB("Сервис"), SB("Сервис в протоколе HSP"), 260, GwShow::Named, GwEdit::List, &standbyServiceNames},
    {SB("Идентификатор хоста"), SB("Идентификатор хоста в протоколе HSP"), 70},
    {SB("Номер группы"), SB("Номер группы резервирования, 0..255"), 70},
    {SB("Режим управления"),
     SB("Режим работы алгоритма резервирования в зависимости от приоритета.\nСтандартный - Минимум переключений между "
        "сервисами. Основной сервис не меняется, даже при появлении в группе резервирования нового работоспособного "
        "сервиса с более высоким приоритетом.\nПриоритетный - Основным сервисом всегда является сервис с более "
        "высоким приоритетом. При появлении в группе резервирования нового работоспособного сервиса с более высоким "
        "приоритетом он становится основным.\nЗначение по умолчанию: Приоритетный."),
     100, GwShow::Named, GwEdit::List, &standbyPriorityModeNames},
    {SB("Приоритет"), SB("Статический приоритет, 0..255"), 70},
    {SB("Время запроса"), SB("Интервал в миллисекундах, с которым хост посылает сообщения, 0..65535"), 90},
    {SB("Время ожидания"), SB("Интервал в миллисекундах, в течение которого хост ожидает сообщения, 0..65535"), 90},
    {SB("Транспорт"),
     SB("Список адресной информации транспортного протокола для протокола резервирования.\nЗаписи в списке разделены "
        "';'.\nДопустимые значения:\nUDP:IP_MULTICAST:PORT | CAN:ID | CAN:ID:REMOTE_ID | CAN:ID/MASK\n1. UDP. В "
        "качестве транспортного протокола используется UDP. IP_MULTICAST – IP адрес мультикаст группы. PORT – порт "
        "приема и передачи.\n2. CAN. Все данные в формате ASCII HEX. Например, A1 или 12E:2FA или 123/7FF."),
     350},
};
#undef SB

#define SS(text) QT_TRANSLATE_NOOP("NorgGwStandbyStatusTableModel", text)
// GwEdit::Default is written out only because the initialisers are positional and the name map
// comes after it. The mode and service maps are the same as in the configuration table, so a code
// reads alike in both.
const GwColumn standbyStatusColumns[] = {
    {"#", nullptr, 20},
    {SS("Режим"), nullptr, 90, GwShow::Named, GwEdit::Default, &standbyModeNames},
    {SS("Сервис"), nullptr, 260, GwShow::Named, GwEdit::Default, &standbyServiceNames},
    {SS("Идентификатор хоста"), nullptr, 70},
    {SS("Состояние сервиса"), nullptr, 90, GwShow::Named, GwEdit::Default, &standbyStateNames},
    {SS("Динамический приоритет"), nullptr, 120},
};
#undef SS

} // namespace

// Fills the name maps of the standby tables. Call it once the application's translators are
// installed. Repeating the call does not rebuild the mode and service names, so these two keep the
// language of the first call.
void initStandbyNames()
{
    if (standbyModeNames.isEmpty()) {
        standbyModeNames.insert(0, objectText("<отключено>"));
        standbyModeNames.insert(1, objectText("Standby"));
        standbyModeNames.insert(2, objectText("Varnox"));
    }
    // A service code packs three numbers: unit * 65536 + interface * 256 + channel. Unit 1,
    // interface 3, channel 2 gives 65536 + 768 + 2 = 66306. Interfaces and channels count from 1,
    // so a zero part means the whole: 65536 is the gateway of unit 1 and 66304 its complete third
    // interface.
    if (standbyServiceNames.isEmpty()) {
        const QString sep = QStringLiteral(". ");
        const QString lineInterface = objectText("Линейный интерфейс");
        const QString channel = objectText("канал");
        for (int unit = 1; unit <= 2; ++unit) {
            const QString unitName = unit == 1 ? objectText("ЖУЗ-А") : objectText("ЮФА");
            const int base = unit * 65536;
            standbyServiceNames.insert(base, unitName + sep + (unit == 1 ? objectText("Шлюз (МК)") : objectText("Шлюз (MCU)")));
            // Unit 1 has 4 line interfaces and unit 2 has 8. With two channels each, that makes 13
            // and 25 names including the gateways themselves.
            for (int n = 1; n <= (unit == 1 ? 4 : 8); ++n) {
                const QString li = unitName + sep + lineInterface + QLatin1Char(' ') + QString::number(n);
                // The "(LI-RC%1)" suffix goes only to the interface's own entry of unit 2. The
                // channel names below are built from li without it.
                standbyServiceNames.insert(base + n * 256,
                                           unit == 1 ? li : li + QStringLiteral(" (LI-RC%1)").arg(n));
                for (int c = 1; c <= 2; ++c)
                    standbyServiceNames.insert(base + n * 256 + c,
                                               li + QLatin1Char(' ') + channel + QLatin1Char(' ') + QString::number(c));
            }
        }
    }
    // These two calls have no check for an empty map here, unlike the blocks above, so they run on
    // each call.
    gwFillServiceStateNames(standbyStateNames);
    gwFillPriorityModeNames(standbyPriorityModeNames);
}

NorgGwURITableModel::NorgGwURITableModel(QObject* parent) : GwTableModel(GW_COLUMNS(uriColumns), 4, parent) {}
// Takes the same array as the model above. With another one the delegate would choose editors by
// the wrong column's description.
URITableItemDelegate::URITableItemDelegate(QObject* parent) : GwTableDelegate(GW_COLUMNS(uriColumns), 90, true, parent)
{
}

NorgGwPeerTableModel::NorgGwPeerTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(peerColumns), 0, parent) {}
PeerTableItemDelegate::PeerTableItemDelegate(QObject* parent)
    : GwTableDelegate(GW_COLUMNS(peerColumns), -1, true, parent)
{
}

NorgGwFilesTableModel::NorgGwFilesTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(filesColumns), 0, parent) {}
FilesTableItemDelegate::FilesTableItemDelegate(QObject* parent)
    : GwTableDelegate(GW_COLUMNS(filesColumns), -1, true, parent)
{
}

NorgGwPatternsTableModel::NorgGwPatternsTableModel(QObject* parent)
    : GwTableModel(GW_COLUMNS(patternsColumns), 0, parent)
{
}
PatternsTableItemDelegate::PatternsTableItemDelegate(QObject* parent)
    : GwTableDelegate(GW_COLUMNS(patternsColumns), 150, true, parent)
{
}

// The name columns refer to the global maps, so a model shown before initStandbyNames has run
// finds no names there.
NorgGwStandbyTableModel::NorgGwStandbyTableModel(QObject* parent)
    : GwTableModel(GW_COLUMNS(standbyColumns), 0, parent)
{
}
StandbyTableItemDelegate::StandbyTableItemDelegate(QObject* parent)
    : GwTableDelegate(GW_COLUMNS(standbyColumns), 90, false, parent)
{
}

// Needs the same filled maps as the configuration table, and the state names in addition.
NorgGwStandbyStatusTableModel::NorgGwStandbyStatusTableModel(QObject* parent)
    : GwTableModel(GW_COLUMNS(standbyStatusColumns), 0, parent)
{
}
StandbyStatusTableItemDelegate::StandbyStatusTableItemDelegate(QObject* parent)
    : GwTableDelegate(GW_COLUMNS(standbyStatusColumns), 90, false, parent)
{
}
