#pragma once

#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

class QHostAddress;
class QLabel;
class QTreeWidgetItem;
class QWidget;

// Device categories of system element types and the order of element lists.
extern const QMap<int, QString> elementCategoryNames;
extern const QMap<int, int> elementTypeCategory;

// The translated name of a device category; keys outside the table read as "Прочее".
QString elementCategoryText(int key);
// The category of the type, or type id + 1000 for a type outside the table.
int elementSortKey(int typeId);
// Element list order: by category (unmapped types after them by type id), then by name.
bool lessByCategoryAndName(int typeA, const QString& nameA, int typeB, const QString& nameB);
template <typename Record>
bool lessByCategoryAndName(const Record& a, const Record& b)
{
    return lessByCategoryAndName(a.typeId, a.name, b.typeId, b.name);
}

QString formatNumberHtml(qint64 value, bool nbsp, const QLocale& locale);
QString formatDuration(qint64 ms, bool withUnits, bool alwaysMinutes, bool alwaysHours, bool zeroPad,
                       bool allowMs);
// The duration text of the journals and the media broadcaster ("1 мин 05 сек"): formatDuration.
inline QString formatMsecDuration(qint64 ms, bool withUnits, bool minutesAlways, bool hoursAlways, bool zeroPad,
                                  bool msBelowSecond)
{
    return formatDuration(ms, withUnits, minutesAlways, hoursAlways, zeroPad, msBelowSecond);
}
QString severityIconName(int severity, quint8 usage);
QString severityText(int status);
QString dbOperationName(quint8 operation);

QString htmlBold(const QString& text);
QString htmlTableRow(const QStringList& cells, int spacing, bool vcenter, int cellPadding);
// The opening and closing of the borderless tables the tooltips and information texts use.
QString htmlTableOpen();
QString htmlTableClose();
// One such table of one row of the cells.
QString htmlTable(const QStringList& cells, int spacing, bool vcenter, int cellPadding);
QString treeItemText(const QTreeWidgetItem* item, int column);

// A label under the object name its form gives it.
QLabel* namedLabel(const QString& text, const char* objectName, QWidget* parent = nullptr);

// Modal yes/cancel question; true when the user confirms.
bool askQuestion(const QString& text, const QString& informativeText, QWidget* parent,
                 Qt::TextFormat textFormat = Qt::AutoText);

// The host's private IPv4 addresses joined with ",", in interface order.
QString getLocalLanAddresses(bool firstOnly);
// The same choice over a given address list.
QString filterLanAddresses(const QList<QHostAddress>& addresses, bool firstOnly);
