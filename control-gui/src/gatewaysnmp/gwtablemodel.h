#pragma once

#include <QMap>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

// The shared behaviour of the gateway table models and delegates. A model or delegate class
// describes its columns in a table; the base answers data, headers, sizes, editors and the click
// toggle from it. Rows are filled by the gateway editor: the item in column c holds property c
// of the row's record as text (edit role = display role).

using GwValueNames = QMap<int, QString>;

enum class GwShow {
    Value,         // the stored value; tooltip repeats it
    Check,         // check box from the value, no text
    CheckNoText,   // check box, neither text nor tooltip
    CheckNumber,   // check box beside column 0's number; tooltip is the number
    CheckNumberOwnTip, // check box beside column 0's number; tooltip is the own value
    Named,         // name of the code, or the code in decimal
    NamedOrValue,  // name of the code when there is one, else the stored value
    OnOff,         // "Включен" for 1, "Выключен" otherwise
    Channel,       // "Канал n", "< не задан >" for a negative n
    CheckInverted, // check box checked while the value is false (power present)
    PanelState,    // button panel activity: empty box while both supplies report a fault
    PanelMic,      // button panel microphone: the same, checked for 1
    PanelPower,    // button panel supply: checked for 0
    NamedWithCode, // name of the code; the tooltip adds " (code)" to a named fault code
};

enum class GwEdit {
    Default, // the base class's editor
    None,    // no editor
    List,    // a combo box of the column's value names
    ChannelList, // a combo box of the channels 0..ChannelCount-1
};

struct GwColumn
{
    const char* title;
    const char* tooltip; // null: the title
    int width;
    GwShow show = GwShow::Value;
    GwEdit edit = GwEdit::Default;
    const GwValueNames* names = nullptr;
    bool childRowsOnly = false; // the column's rule holds only in rows with a parent row
};

// Header and data of a table from its column list.
class GwTableModel : public QStandardItemModel
{
    Q_OBJECT
public:
    GwTableModel(const GwColumn* columns, int count, int fixedColumnCount, QObject* parent);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Refuses the check state of a column whose box shows the value (see the .cpp).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    const GwColumn* column(int section) const;

private:
    const GwColumn* m_columns;
    int m_count;
    int m_fixedColumnCount; // <= 0: as many as the rows hold
};

// Widths, editors and click toggle of a table from its column list.
class GwTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // defaultWidth < 0 keeps the base width for columns past the list; clickToggle turns a
    // release on a check column into a change of the value while "editable" is true.
    GwTableDelegate(const GwColumn* columns, int count, int defaultWidth, bool clickToggle, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    const GwColumn* column(const QModelIndex& index) const;
    const GwColumn* m_columns;
    int m_count;
    int m_defaultWidth;
    bool m_clickToggle;
};

// A combo box of (text, code) entries in order, at most 32 visible, the code as Qt::UserRole data.
class QComboBox;
QComboBox* gwChoiceCombo(QWidget* parent, const QList<QPair<QString, int>>& entries);
// Selects the entry with that code; no match leaves the selection as it is.
void gwSelectCode(QComboBox* combo, int code);
// The current entry's code, 0 without one.
int gwCurrentCode(const QComboBox* combo);
// Qt's variant-to-bool of the edit-role value ("0", "false" and "" are false).
bool gwFlag(const QModelIndex& index);

// Value names shared by the NORG standby and the EC HSP tables; each fills an empty map only.
void gwFillServiceStateNames(GwValueNames& names);   // 0 Initial, 1 Learn, 2 Listen, 4 Speak, 8 Standby, 16 Active
void gwFillPriorityModeNames(GwValueNames& names);   // 0 Приоритетный, 1 Стандартный

#define GW_COLUMNS(list) list, int(sizeof(list) / sizeof((list)[0]))
