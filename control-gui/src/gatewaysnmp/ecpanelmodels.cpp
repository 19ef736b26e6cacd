#include "ecpanelmodels.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPainter>

GwValueNames pibPortTypeNames;
GwValueNames pibPortStateNames;
GwValueNames pibStatusCodeNames;

namespace {

QString objectText(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

void fillPibNames()
{
    if (pibPortTypeNames.isEmpty()) {
        pibPortTypeNames.insert(0, objectText("Отключен"));
        pibPortTypeNames.insert(1, objectText("Кнопочная панель"));
        pibPortTypeNames.insert(2, objectText("Кабель"));
    }
    if (pibPortStateNames.isEmpty()) {
        pibPortStateNames.insert(-2, objectText("Ошибка кабеля"));
        pibPortStateNames.insert(-1, objectText("Ошибка кнопочной панели"));
        pibPortStateNames.insert(0, objectText("Отключен"));
        pibPortStateNames.insert(1, objectText("Кнопочная панель подключена"));
        pibPortStateNames.insert(2, objectText("Кабель подключен"));
    }
    if (pibStatusCodeNames.isEmpty()) {
        pibStatusCodeNames.insert(0, objectText("Норма"));
        pibStatusCodeNames.insert(400, objectText("Ошибка"));
    }
}

#define BT(text) QT_TRANSLATE_NOOP("ECBtnTableModel", text)
const GwColumn btnColumns[] = {
    {BT("Позиция ЛКИ"), BT("Позиция ЛКИ в крейте"), 60, GwShow::Value, GwEdit::None},
    {BT("Порт ЛКИ"), BT("Порт ЛКИ к которому подключена панель"), 60},
    {BT("Активность"), BT("Состояние кнопочной панели - включена или выключена"), 90, GwShow::Check, GwEdit::None},
    {BT("Размер паттерна"), BT("Размер бинарного паттерна конфигурации"), 100},
    {BT("Паттерн"), BT("Бинарный паттерн для конфигурирования кнопочной панели"), 300},
};
#undef BT

#define BS(text) QT_TRANSLATE_NOOP("ECBtnStatusTableModel", text)
const GwColumn btnStatusColumns[] = {
    {BS("Позиция ЛКИ"), BS("Позиция ЛКИ в крейте"), 60},
    {BS("Порт ЛКИ"), BS("Порт ЛКИ к которому подключена панель"), 120},
    {BS("Версия ПЛИС"), BS("Версия прошивки ПЛИС"), 70},
    {BS("Версия Atmega 1"), BS("Версия прошивки первого чипа Atmel Atmega"), 70},
    {BS("Версия Atmega 2"), BS("Версия прошивки второго чипа Atmel Atmega"), 70},
    {BS("Активность"), BS("Состояние кнопочной панели - работает или находится в резерве"), 70, GwShow::PanelState},
    {BS("Микрофон"), BS("Состояние микрофона панели"), 70, GwShow::PanelMic},
    {BS("Питание 1"), BS("Наличие электропитания по первому каналу"), 70, GwShow::PanelPower},
    {BS("Питание 2"), BS("Наличие электропитания по второму каналу"), 70, GwShow::PanelPower},
};
#undef BS

#define PT(text) QT_TRANSLATE_NOOP("ECPIBTableModel", text)
const GwColumn pibColumns[] = {
    {PT("Позиция"), PT("Позиция в крейте"), 100, GwShow::Value, GwEdit::None},
    {PT("Активность"), PT("Состояние ЛКИ - включен или выключен"), 90, GwShow::Check, GwEdit::None},
    {PT("Порт 1"), PT("Тип порта 1"), 120, GwShow::Named, GwEdit::List, &pibPortTypeNames},
    {PT("Порт 2"), PT("Тип порта 2"), 120, GwShow::Named, GwEdit::List, &pibPortTypeNames},
    {PT("Порт 3"), PT("Тип порта 3"), 120, GwShow::Named, GwEdit::List, &pibPortTypeNames},
    {PT("Порт 4"), PT("Тип порта 4"), 120, GwShow::Named, GwEdit::List, &pibPortTypeNames},
    {PT("Размер паттерна"), PT("Размер бинарного паттерна конфигурации"), 100, GwShow::Value, GwEdit::None},
    {PT("Паттерн"), PT("Бинарный паттерн для конфигурирования кнопочной панели"), 960},
};
#undef PT

#define PS(text) QT_TRANSLATE_NOOP("ECPIBStatusTableModel", text)
const GwColumn pibStatusColumns[] = {
    {PS("Позиция"), PS("Позиция в крейте"), 60},
    {PS("Порт 1"), PS("Состояние порта 1"), 120, GwShow::Named, GwEdit::Default, &pibPortStateNames},
    {PS("Порт 2"), PS("Состояние порта 2"), 120, GwShow::Named, GwEdit::Default, &pibPortStateNames},
    {PS("Порт 3"), PS("Состояние порта 3"), 120, GwShow::Named, GwEdit::Default, &pibPortStateNames},
    {PS("Порт 4"), PS("Состояние порта 4"), 120, GwShow::Named, GwEdit::Default, &pibPortStateNames},
    {PS("Активность"), PS("Состояние ЛКИ - включен или выключен"), 70, GwShow::Check},
    {PS("Версия ПЛИС"), PS("Версия прошивки ПЛИС"), 70},
    {PS("Версия Atmega"), PS("Версия прошивки чипа Atmel Atmega"), 70},
    {PS("Конфигурация"), PS("Наличие конфигурации"), 70, GwShow::Check},
    {PS("Питание 1"), PS("Наличие электропитания по первому каналу"), 70, GwShow::CheckInverted},
    {PS("Питание 2"), PS("Наличие электропитания по второму каналу"), 70, GwShow::CheckInverted},
    {PS("Статус"), PS("Код состояния ЛКИ"), 70, GwShow::NamedWithCode, GwEdit::Default, &pibStatusCodeNames},
};
#undef PS

const int PatternColumn = 7;

} // namespace

ECBtnTableModel::ECBtnTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(btnColumns), 0, parent) {}
ECBtnStatusTableModel::ECBtnStatusTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(btnStatusColumns), 0, parent)
{
}
BtnTableItemDelegate::BtnTableItemDelegate(QObject* parent) : GwTableDelegate(GW_COLUMNS(btnColumns), 90, true, parent)
{
}
BtnStatusTableItemDelegate::BtnStatusTableItemDelegate(QObject* parent)
    : GwTableDelegate(GW_COLUMNS(btnStatusColumns), 70, false, parent)
{
}

PIBConfigWidget::PIBConfigWidget(QWidget* parent) : QTableWidget(2, 35, parent)
{
    resize(702, 42);
    setMinimumHeight(42);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setMidLineWidth(1);
    setShowGrid(false);
    setItemDelegate(new QStyledItemDelegate(this));
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(20);
        header->setDefaultSectionSize(20);
    }
    for (int bit = 0; bit < 64; ++bit) {
        auto* item = new QTableWidgetItem(QString());
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
        const int group = bit / 16;
        const int i = bit % 16;
        setItem(i / 8, 9 * group + i % 8, item);
    }
}

QTableWidgetItem* PIBConfigWidget::bitItem(int bit) const
{
    if (bit < 0 || bit >= 64)
        return nullptr;
    const int i = bit % 16;
    return item(i / 8, 9 * (bit / 16) + i % 8);
}

ECPIBTableModel::ECPIBTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(pibColumns), 0, parent)
{
    fillPibNames();
}

ECPIBStatusTableModel::ECPIBStatusTableModel(QObject* parent) : GwTableModel(GW_COLUMNS(pibStatusColumns), 0, parent)
{
    fillPibNames();
}

PIBTableItemDelegate::PIBTableItemDelegate(QObject* parent)
    : GwTableDelegate(GW_COLUMNS(pibColumns), 90, true, parent), m_painter(new PIBConfigWidget)
{
    m_painter->setFrameShape(QFrame::NoFrame);
}

PIBTableItemDelegate::~PIBTableItemDelegate()
{
    delete m_painter;
}

void PIBTableItemDelegate::applyPattern(const QString& text, PIBConfigWidget* widget)
{
    QString hex = text;
    hex.remove(QLatin1Char(' '));
    hex += QString(16, QLatin1Char('0'));
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1()).left(8);
    for (int bit = 0; bit < 64; ++bit) {
        const bool set = bit / 8 < bytes.size() && (uchar(bytes.at(bit / 8)) >> (bit % 8)) & 1;
        widget->bitItem(bit)->setCheckState(set ? Qt::Checked : Qt::Unchecked);
    }
}

QString PIBTableItemDelegate::patternText(const PIBConfigWidget* widget)
{
    QByteArray bytes(8, '\0');
    for (int bit = 0; bit < 64; ++bit)
        if (widget->bitItem(bit)->checkState() == Qt::Checked)
            bytes[bit / 8] = char(uchar(bytes.at(bit / 8)) | (1u << (bit % 8)));
    QStringList parts;
    for (const char byte : bytes)
        parts << QStringLiteral("%1").arg(uchar(byte), 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

void PIBTableItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != PatternColumn)
        return GwTableDelegate::paint(painter, option, index);
    applyPattern(index.model()->data(index, Qt::EditRole).toString(), m_painter);
    const bool selected = option.state & QStyle::State_Selected;
    // The view's own colour group, so a disabled or inactive table keeps the grid on its colours.
    const QPalette::ColorGroup group = selected && !(option.state & QStyle::State_Active)
                                           ? QPalette::Inactive
                                           : option.palette.currentColorGroup();
    const QColor background = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    QPixmap pixmap(option.rect.size());
    m_painter->resize(option.rect.size());
    m_painter->render(&pixmap, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->save();
    painter->fillRect(option.rect, background);
    painter->drawPixmap(QRect(option.rect.topLeft() + QPoint(1, 1), option.rect.size()), pixmap);
    QPen pen = painter->pen();
    pen.setColor(background);
    pen.setWidth(1);
    painter->setPen(pen);
    painter->drawRect(QRect(option.rect.topLeft(), option.rect.bottomRight() - QPoint(1, 1)));
    painter->restore();
}

QSize PIBTableItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = GwTableDelegate::sizeHint(option, index);
    size.setHeight(43);
    return size;
}

QWidget* PIBTableItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    if (index.column() == PatternColumn)
        return new PIBConfigWidget(parent);
    return GwTableDelegate::createEditor(parent, option, index);
}

void PIBTableItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* grid = qobject_cast<PIBConfigWidget*>(editor); grid && index.column() == PatternColumn)
        return applyPattern(index.model()->data(index, Qt::EditRole).toString(), grid);
    GwTableDelegate::setEditorData(editor, index);
}

void PIBTableItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* grid = qobject_cast<PIBConfigWidget*>(editor); grid && index.column() == PatternColumn)
        return void(model->setData(index, patternText(grid).trimmed(), Qt::EditRole));
    GwTableDelegate::setModelData(editor, model, index);
}

PIBStatusTableItemDelegate::PIBStatusTableItemDelegate(QObject* parent)
    : GwTableDelegate(GW_COLUMNS(pibStatusColumns), 70, false, parent)
{
}
