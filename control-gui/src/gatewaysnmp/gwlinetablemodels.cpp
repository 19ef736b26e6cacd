#include "gwlinetablemodels.h"

#include <QComboBox>
#include <QCoreApplication>

namespace {

// Codes of the on/off columns; the texts are made in the delegate's context.
const GwValueNames onOffNames{{0, QString()}, {1, QString()}};

// Entries of the on/off columns, translated in the delegate's context when the editor is made.
const char* const onOffTexts[] = {"Выключен", "Включен"};

// The on/off texts marked for translation in every context that looks them up: the DTMF and FXS
// models show the value, their delegates offer both entries.
[[maybe_unused]] const char* const onOffContexts[] = {
    QT_TRANSLATE_NOOP("NorgGwDTMFTableModel", "Выключен"),  QT_TRANSLATE_NOOP("NorgGwDTMFTableModel", "Включен"),
    QT_TRANSLATE_NOOP("DTMFTableItemDelegate", "Выключен"), QT_TRANSLATE_NOOP("DTMFTableItemDelegate", "Включен"),
    QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Выключен"),   QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Включен"),
    QT_TRANSLATE_NOOP("FXSTableItemDelegate", "Выключен"),  QT_TRANSLATE_NOOP("FXSTableItemDelegate", "Включен"),
};

const GwColumn ivaColumns[] = {
    {QT_TRANSLATE_NOOP("NorgGwIVATableModel", "Канал"), nullptr, 24, GwShow::Value, GwEdit::None},
    {QT_TRANSLATE_NOOP("NorgGwIVATableModel", "Длительность сигнала вызова"), QT_TRANSLATE_NOOP("NorgGwIVATableModel", "Номинальная длительность сигнала вызова в мс.\nЗначению 0 соответствует значение по умолчанию (600 мс), согласно спецификации ИВА.\nНастройка СЕМО."), 200},
    {QT_TRANSLATE_NOOP("NorgGwIVATableModel", "Длительность детектируемого сигнала"), QT_TRANSLATE_NOOP("NorgGwIVATableModel", "Номинальная длительность детектируемого сигнала в мс.\nЗначению 0 соответствует значение по умолчанию (600 мс), согласно спецификации ИВА.\nНастройка СЕМО."), 200},
};

const GwColumn dtmfColumns[] = {
    {QT_TRANSLATE_NOOP("NorgGwDTMFTableModel", "Канал"), nullptr, 24, GwShow::Value, GwEdit::None},
    {QT_TRANSLATE_NOOP("NorgGwDTMFTableModel", "Длительность DTMF"), QT_TRANSLATE_NOOP("NorgGwDTMFTableModel", "Длительность DTMF-сигнала в миллисекундах.\nНастройка СЕМО."), 140},
    {QT_TRANSLATE_NOOP("NorgGwDTMFTableModel", "Длительность паузы между DTMF"), QT_TRANSLATE_NOOP("NorgGwDTMFTableModel", "Длительность паузы между двумя последовательными DTMF-сигналами в миллисекундах.\nНастройка СЕМО."), 140},
    {QT_TRANSLATE_NOOP("NorgGwDTMFTableModel", "Детектор DTMF"), QT_TRANSLATE_NOOP("NorgGwDTMFTableModel", "Детектор сигнализации DTMF.\nНастройка СЕМО."), 140, GwShow::OnOff, GwEdit::List, &onOffNames},
};

const GwColumn mbColumns[] = {
    {QT_TRANSLATE_NOOP("NorgGwMBTableModel", "Канал"), nullptr, 24, GwShow::Value, GwEdit::None},
    {QT_TRANSLATE_NOOP("NorgGwMBTableModel", "Номер формата вызова"), QT_TRANSLATE_NOOP("NorgGwMBTableModel", "Номер формата индукторного вызова (частота/форма/мощн.).\nНастройка ПЕМО."), 100},
    {QT_TRANSLATE_NOOP("NorgGwMBTableModel", "Минимальная длительность вызова"), QT_TRANSLATE_NOOP("NorgGwMBTableModel", "Минимальная длительность индукторного вызова в миллисекундах.\nНастройка ПЕМО."), 100},
    {QT_TRANSLATE_NOOP("NorgGwMBTableModel", "Таймаут отсутствия вызова"), QT_TRANSLATE_NOOP("NorgGwMBTableModel", "Таймаут отсутствия индукторного вызова в миллисекундах.\nНастройка ПЕМО."), 100},
    {QT_TRANSLATE_NOOP("NorgGwMBTableModel", "Длительность первого вызова"), QT_TRANSLATE_NOOP("NorgGwMBTableModel", "Длительность первого индукторного вызова в миллисекундах.\nПервый индукторный вызов посылается сразу же после поднятия сессии между ЖУЗ-А и абонентом.\nНастройка МК."), 100},
    {QT_TRANSLATE_NOOP("NorgGwMBTableModel", "Длительность очередного вызова"), QT_TRANSLATE_NOOP("NorgGwMBTableModel", "Длительность очередного индукторного вызова в миллисекундах.\nОчередной индукторный вызов посылается в течение уже установленной сессии между ЖУЗ-А и абонентом.\nНастройка МК."), 100},
};

const GwColumn fxoColumns[] = {
    {QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Канал"), nullptr, 24, GwShow::Value, GwEdit::None},
    {QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Длительность паузы"), QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Длительность паузы между импульсами набора в миллисекундах.\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Длительность импульсов"), QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Длительность импульсов набора в миллисекундах.\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Межцифровая пауза"), QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Межцифровая пауза в миллисекундах.\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Длительность сброса порта АТС"), QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Длительность сброса порта АТС в миллисекундах.\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Длительность занятия порта АТС"), QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Длительность занятия порта АТС в миллисекундах.\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Минимальная длительность вызова"), QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Минимальная длительность индукторного вызова в миллисекундах.\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Таймаут отсутствия вызова"), QT_TRANSLATE_NOOP("NorgGwFXOTableModel", "Таймаут отсутствия индукторного вызова в миллисекундах.\nНастройка ПЕМО."), 80},
};

const GwColumn fxsColumns[] = {
    {QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Канал"), nullptr, 24, GwShow::Value, GwEdit::None},
    {QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Мин. длительность паузы"), QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Минимальная длительность паузы между импульсами набора в миллисекундах.\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Мин. длительность импульсов"), QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Минимальная длительность импульсов набора в миллисекундах.\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Мин. межцифровая пауза"), QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Минимальная межцифровая пауза в миллисекундах.\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Мин. длительность сброса порта АТС"), QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Минимальная длительность сброса порта Шлюза в миллисекундах.\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Мин. длительность занятия порта АТС"), QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Минимальная длительность занятия порта Шлюза в миллисекундах.\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Номер последовательности вызова"), QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Номер последовательности индукторного вызова (шаблон).\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Номер формата вызова"), QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Номер формата индукторного вызова (частота/форма/мощн.).\nНастройка ПЕМО."), 80},
    {QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Детектор вызова"), QT_TRANSLATE_NOOP("NorgGwFXSTableModel", "Детектор импульсного вызова.\nНастройка ПЕМО."), 80, GwShow::OnOff, GwEdit::List, &onOffNames},
};

} // namespace

QWidget* gwLineCreateEditor(const GwTableDelegate* delegate, QWidget* parent, const QStyleOptionViewItem& option,
                            const QModelIndex& index)
{
    const auto* model = qobject_cast<const GwTableModel*>(index.model());
    const GwColumn* column = model ? model->column(index.column()) : nullptr;
    if (column && column->show == GwShow::OnOff) {
        const char* context = delegate->metaObject()->className();
        return gwChoiceCombo(parent, {{QCoreApplication::translate(context, onOffTexts[0]), 0},
                                      {QCoreApplication::translate(context, onOffTexts[1]), 1}});
    }
    return delegate->GwTableDelegate::createEditor(parent, option, index);
}

NorgGwIVATableModel::NorgGwIVATableModel(QObject* parent) : GwTableModel(GW_COLUMNS(ivaColumns), 3, parent) {}

IVATableItemDelegate::IVATableItemDelegate(QObject* parent) : GwTableDelegate(GW_COLUMNS(ivaColumns), -1, false, parent) {}

QWidget* IVATableItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return gwLineCreateEditor(this, parent, option, index);
}

NorgGwDTMFTableModel::NorgGwDTMFTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(dtmfColumns), 4, parent) {}

DTMFTableItemDelegate::DTMFTableItemDelegate(QObject* parent) : GwTableDelegate(GW_COLUMNS(dtmfColumns), -1, false, parent) {}

QWidget* DTMFTableItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return gwLineCreateEditor(this, parent, option, index);
}

NorgGwMBTableModel::NorgGwMBTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(mbColumns), 6, parent) {}

MBTableItemDelegate::MBTableItemDelegate(QObject* parent) : GwTableDelegate(GW_COLUMNS(mbColumns), 100, false, parent) {}

QWidget* MBTableItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return gwLineCreateEditor(this, parent, option, index);
}

NorgGwFXOTableModel::NorgGwFXOTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(fxoColumns), 8, parent) {}

FXOTableItemDelegate::FXOTableItemDelegate(QObject* parent) : GwTableDelegate(GW_COLUMNS(fxoColumns), 80, false, parent) {}

QWidget* FXOTableItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return gwLineCreateEditor(this, parent, option, index);
}

NorgGwFXSTableModel::NorgGwFXSTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(fxsColumns), 9, parent) {}

FXSTableItemDelegate::FXSTableItemDelegate(QObject* parent) : GwTableDelegate(GW_COLUMNS(fxsColumns), 80, false, parent) {}

QWidget* FXSTableItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return gwLineCreateEditor(this, parent, option, index);
}

