#include "textformat.h"

#include "log/onepassargs.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

QMap<int, int> buildTypeCategories()
{
    const QList<QPair<int, QList<int>>> table = {
        {0, {1, 16}},
        {1, {3, 4, 5, 12, 23, 36, 120}},
        {2, {34, 35, 101, 102, 105, 111, 112, 113, 126}},
        {3, {6, 10, 11, 18, 20, 24, 27, 29, 33, 103, 104, 106, 107, 115, 116, 125}},
        {4, {13, 22, 26, 30, 37, 38}},
        {5, {7, 8, 9, 17, 117, 119}},
        {6, {15, 21, 110, 121, 122, 127, 128, 129}},
        {7, {2, 14, 25, 28, 108, 118, 123, 124}},
    };
    QMap<int, int> map;
    for (const auto& row : table)
        for (int type : row.second)
            map.insert(type, row.first);
    return map;
}

} // namespace

// The names are the source texts of their translations (elementCategoryText).
const QMap<int, QString> elementCategoryNames = {
    {0, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "Терминалы"))},
    {1, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "Шлюзы, регистраторы"))},
    {2, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "Радио"))},
    {3, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "Сетевые коммутаторы"))},
    {4, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "Модемы"))},
    {5, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "ИБП, инверторы"))},
    {6, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "Терминалы прочие"))},
    {7, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "Контроль, управление"))},
    {1000, QString::fromUtf8(QT_TRANSLATE_NOOP("QObject", "Прочее"))},
};

QString elementCategoryText(int key)
{
    const QString name = elementCategoryNames.value(key, elementCategoryNames.value(1000));
    return QCoreApplication::translate("QObject", name.toUtf8().constData());
}

const QMap<int, int> elementTypeCategory = buildTypeCategories();

int elementSortKey(int typeId)
{
    const auto it = elementTypeCategory.constFind(typeId);
    return it != elementTypeCategory.constEnd() ? it.value() : typeId + 1000;
}

bool lessByCategoryAndName(int typeA, const QString& nameA, int typeB, const QString& nameB)
{
    const int a = elementSortKey(typeA);
    const int b = elementSortKey(typeB);
    if (a != b)
        return a < b;
    return nameA < nameB;
}

QString formatNumberHtml(qint64 value, bool nbsp, const QLocale& locale)
{
    QString text = locale.toString(value);
    if (nbsp) {
        text.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        text.replace(QChar(0x00A0), QStringLiteral("&nbsp;"));
    }
    return text;
}

QString formatDuration(qint64 ms, bool withUnits, bool alwaysMinutes, bool alwaysHours, bool zeroPad,
                       bool allowMs)
{
    if (ms <= 999 && allowMs) {
        QString text = zeroPad ? QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0')) : QString::number(ms);
        if (withUnits)
            text += tr(" мс");
        return text;
    }
    const qint64 s = (ms / 1000) % 60;
    const qint64 m = (ms / 60000) % 60;
    QString text = (m > 0 || zeroPad) ? QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0')) : QString::number(s);
    if (withUnits) {
        if (!alwaysMinutes && m == 0) {
            const qint64 tenths = qMin<qint64>(((ms % 1000) + 50) / 100, 9);
            if (tenths >= 2)
                text += QLatin1Char('.') + QString::number(tenths);
        }
        text += tr(" сек");
    }
    if (m > 0 || alwaysMinutes) {
        const QString minutes = zeroPad ? QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) : QString::number(m);
        text = minutes + (withUnits ? tr(" мин ") : QStringLiteral(":")) + text;
    }
    if (ms >= 3600000 || alwaysHours)
        text = QString::number(ms / 3600000) + (withUnits ? tr(" ч ") : QStringLiteral(":")) + text;
    return text;
}

QString severityIconName(int severity, quint8 usage)
{
    switch (severity) {
    case 0: return QStringLiteral("emergency");
    case 1: return QStringLiteral("error");
    case 2: return QStringLiteral("alarm");
    case 3: return QStringLiteral("warning");
    case 4: return QStringLiteral("info");
    case 5: return QStringLiteral("success");
    case 6: return QStringLiteral("debug");
    case 254: return QStringLiteral("usage/%1").arg(usage, 3, 10, QLatin1Char('0'));
    default: return QString();
    }
}

QString severityText(int status)
{
    switch (status) {
    case 0: return tr("Информация");
    case 1: return tr("Предупреждение");
    case 2: return tr("Предаварийное состояние");
    case 3: return tr("Авария");
    case 4: return tr("Неизвестное состояние");
    default: return QString();
    }
}

QString dbOperationName(quint8 operation)
{
    switch (operation) {
    case 0: return tr("резервное копирование");
    case 1: return tr("восстановление");
    case 2: return tr("регенерация");
    case 4: return tr("архивирование");
    case 5: return tr("разархивирование");
    case 6: return tr("оптимизация");
    case 7: return tr("очистка протоколов");
    case 8: return tr("инициализация данных");
    default: return QString::number(operation);
    }
}

QString htmlBold(const QString& text)
{
    return QStringLiteral("<b>") + text + QStringLiteral("</b>");
}

QString htmlTableRow(const QStringList& cells, int spacing, bool vcenter, int cellPadding)
{
    QString joined;
    for (int i = 0; i < cells.size(); ++i) {
        const QString gap = i + 1 < cells.size() ? QStringLiteral("&nbsp;").repeated(qMax(spacing, 0)) : QString();
        // One pass: a cell's own "%1" must not take the padding.
        joined += QStringLiteral("<td style='padding:%1px;'>%2%3</td>").arg(QString::number(cellPadding), cells.at(i), gap);
    }
    if (joined.isEmpty())
        return QString();
    return QStringLiteral("<tr %2>%1</tr>")
        .arg(joined, vcenter ? QStringLiteral("style='vertical-align:middle;'") : QString());
}

QString htmlTableOpen()
{
    return QStringLiteral("<table %1><tbody>")
        .arg(QStringLiteral("border='0' style='margin:0;padding:0;border-collapse:separate;border-spacing:0;'"));
}

QString htmlTableClose()
{
    return QStringLiteral("</tbody></table>");
}

QString htmlTable(const QStringList& cells, int spacing, bool vcenter, int cellPadding)
{
    return htmlTableOpen() + htmlTableRow(cells, spacing, vcenter, cellPadding) + htmlTableClose();
}

QString treeItemText(const QTreeWidgetItem* item, int column)
{
    return item ? item->data(column, Qt::DisplayRole).toString() : QString();
}

QLabel* namedLabel(const QString& text, const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

bool askQuestion(const QString& text, const QString& informativeText, QWidget* parent, Qt::TextFormat textFormat)
{
    QMessageBox box(parent);
    box.setTextFormat(textFormat);
    box.setIcon(QMessageBox::Question);
    box.setWindowModality(Qt::ApplicationModal);
    if (parent)
        box.setWindowTitle(parent->windowTitle());
    box.setText(text);
    box.setInformativeText(informativeText);
    QPushButton* yes = box.addButton(tr("Да"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(tr("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == yes;
}

QString filterLanAddresses(const QList<QHostAddress>& addresses, bool firstOnly)
{
    static const QPair<QHostAddress, int> privateNets[] = {
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
    };
    QStringList kept;
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address == QHostAddress(QHostAddress::LocalHost))
            continue;
        bool isPrivate = false;
        for (const auto& net : privateNets)
            isPrivate = isPrivate || address.isInSubnet(net);
        if (!isPrivate)
            continue;
        const QString text = address.toString();
        if (!kept.contains(text))
            kept << text;
        if (firstOnly)
            break;
    }
    return kept.join(QLatin1Char(','));
}

QString getLocalLanAddresses(bool firstOnly)
{
    return filterLanAddresses(QNetworkInterface::allAddresses(), firstOnly);
}
