#pragma once

#include <QByteArray>
#include <QHash>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

// The parameter table of the gateway editors: parameter names in column 0, values in column 1.
// The value item holds the value text, the help text (tooltip and role UserRole + 6, without
// its kind prefix) and the editor kind (role UserRole + 5: 1 number, 2 choice, 3 check box,
// 4 byte pattern). The model shows choice names, pattern file names and percentages.
class NorgGwConfigModel : public QStandardItemModel
{
    Q_OBJECT
public:
    static constexpr int KindRole = Qt::UserRole + 5;
    static constexpr int HelpRole = Qt::UserRole + 6;

    // Reads the pattern table as it is created.
    explicit NorgGwConfigModel(QObject* parent = nullptr);

    // Reads "*.pattern" and "*.pattern2" of the pattern directory (first 64 bytes each) again.
    void loadPatterns();
    // The name of the pattern whose bytes the value writes, else the trimmed value.
    QString patternName(const QString& value) const;
    const QHash<QString, QByteArray>& patterns() const { return m_patterns; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Bytes as two-digit lower-case hexadecimal numbers separated by blanks.
    static QString patternText(const QByteArray& bytes);

private:
    QHash<QString, QByteArray> m_patterns;
};

class NorgGwConfigItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit NorgGwConfigItemDelegate(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// Splits a help text into editor kind and shown text: "2~text" gives 2 and "text".
int gwHelpKind(const QString& help, QString* text = nullptr);
