#pragma once

#include <QMap>
#include <QStandardItemModel>

// The database options with an editing kind: six text columns per loaded value; the value
// columns read as schedules, language names or yes/no for display.
class DBOptionsTableModel : public QStandardItemModel
{
    Q_OBJECT
public:
    using QStandardItemModel::QStandardItemModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The three fields of "HH:mm|hours|weekday mask"; "00:00", "24", "0" when there are not three.
    static QStringList scheduleParts(const QString& stored);
    // The schedule as a readable text.
    static QString scheduleText(const QString& stored);

    QMap<QString, QString> languageNames;
};
