/*
 * Shows gateway parameters as a two-column tree of names and values, where the kind number and
 * help text stored with a value decide how it is displayed and edited. The model turns the raw
 * value into a choice name, a pattern name or a percentage for display, while the edit role keeps
 * the raw value. The delegate picks its editor by the same kind and writes raw values back. Choice
 * names for both come from the help text through one shared pattern, so the cell and its combo box
 * agree.
 */
#include "norggwconfigmodel.h"

#include "appstate.h"
#include "gwtablemodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSpinBox>

namespace {

// Matches help lines like "-1 - Off" as code -1 and text "Off". Exactly one whitespace character
// is expected on either side of the dash, and the text runs to the end of the line: "2 - a - b"
// gives "a - b". The multiline option lets ^ and $ match at each line.
const QString choicePattern = QStringLiteral("^([-]?\\d+)\\s-\\s(.+)$");
const QRegularExpression::PatternOptions choiceOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption;

const QRegularExpression& choiceExpression()
{
    // Compiled on the first call and reused, as data() runs for each displayed cell.
    static const QRegularExpression expression(choicePattern, choiceOptions);
    return expression;
}

// The kind is read from column 1 whichever column the index is in; an unset kind converts to 0,
// which gets the default editor.
int kindOf(const QModelIndex& index)
{
    return index.sibling(index.row(), 1).data(NorgGwConfigModel::KindRole).toInt();
}

} // namespace

// Splits a "digit~" prefix from the help: "2~0 - Off" gives kind 2 and the text "0 - Off".
// Something must follow the prefix, so "2~" alone is kind 0 with its text unchanged. The text
// pointer may be null, but must not point to the help string itself, because the digit is read
// after the text is written.
int gwHelpKind(const QString& help, QString* text)
{
    // Any character Unicode counts as a number with a digit value ("²" too), not only 0-9.
    if (help.size() > 2 && help.at(1) == QLatin1Char('~') && help.at(0).isNumber() && help.at(0).digitValue() >= 0) {
        if (text)
            *text = help.mid(2);
        return help.at(0).digitValue();
    }
    if (text)
        *text = help;
    return 0;
}

// Every editor's model shows pattern names: the table is read here, not left to each creator.
NorgGwConfigModel::NorgGwConfigModel(QObject* parent) : QStandardItemModel(parent)
{
    loadPatterns();
}

// Bytes 0x0A and 0xFF give "0a ff". The uchar cast keeps bytes from 0x80 up from becoming negative
// where char is signed.
QString NorgGwConfigModel::patternText(const QByteArray& bytes)
{
    QStringList parts;
    for (const char byte : bytes)
        parts << QStringLiteral("%1").arg(uchar(byte), 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

void NorgGwConfigModel::loadPatterns()
{
    m_patterns.clear();
    const QDir dir(patternsDir);
    const QStringList files = dir.entryList({QStringLiteral("*.pattern"), QStringLiteral("*.pattern2")}, QDir::Files,
                                            QDir::Name);
    for (const QString& file : files) {
        QFile f(patternsDir + QLatin1Char('/') + file);
        // A file that cannot be opened still gets an entry, with no bytes; of longer files the
        // first 64 bytes count.
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly))
            bytes = f.read(64);
        m_patterns.insert(file.left(file.size() - 8), bytes);
    }
}

// Finds the name by comparing hex texts, so the value must separate its bytes by single spaces as
// patternText() does; letter case and outer blanks do not matter. A value without a matching
// pattern is shown as it is.
QString NorgGwConfigModel::patternName(const QString& value) const
{
    const QString trimmed = value.trimmed();
    for (auto it = m_patterns.cbegin(); it != m_patterns.cend(); ++it)
        if (patternText(it.value()).compare(trimmed, Qt::CaseInsensitive) == 0)
            return it.key();
    return trimmed;
}

int NorgGwConfigModel::rowCount(const QModelIndex& parent) const
{
    return QStandardItemModel::rowCount(parent);
}

int NorgGwConfigModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant NorgGwConfigModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // Translated in the concrete model's context: each radio family's model has its own texts.
    if (section == 0)
        return QCoreApplication::translate(metaObject()->className(), "Параметр");
    if (section == 1)
        return QCoreApplication::translate(metaObject()->className(), "Значение");
    return {};
}

QVariant NorgGwConfigModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return {};
    if (role == Qt::ToolTipRole) {
        const QString tip = QStandardItemModel::data(index, role).toString();
        // A long help shows only its explanation, not the list of choices after the blank line.
        const int blank = tip.indexOf(QLatin1String("\n\n"));
        // The limit is more than 32 line breaks. Testing for a position above 0 covers both a help
        // without a blank line (-1) and one that starts with it, which would leave an empty
        // tooltip.
        if (tip.count(QLatin1Char('\n')) > 32 && blank > 0)
            return tip.left(blank);
        return QStandardItemModel::data(index, role);
    }
    // From here on only the displayed text of the value column is derived; editors keep getting
    // the raw value through the edit role.
    if (role != Qt::DisplayRole || index.column() != 1)
        return QStandardItemModel::data(index, role);

    const int kind = QStandardItemModel::data(index, KindRole).toInt();
    const QVariant edit = QStandardItemModel::data(index, Qt::EditRole);
    const QString help = QStandardItemModel::data(index, HelpRole).toString();
    // With the help lines "0 - Off" and "1 - On", value 1 shows "On", and 5, which has no line,
    // shows "5".
    if (kind == 2) {
        const int value = edit.toInt();
        auto it = choiceExpression().globalMatch(help);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(1).toInt() == value)
                return match.captured(2);
        }
        return QString::number(value);
    }
    if (kind == 4)
        return patternName(edit.toString());
    // The value counts tenths of a percent: 125 shows "12.50%". Zero and negative values keep
    // their stored text. The word searched for is translated, so it has to be in the language of
    // the help text.
    if (help.contains(QCoreApplication::translate(metaObject()->className(), "процент")) && edit.toInt() > 0)
        return QStringLiteral("%1%").arg(edit.toInt() / 10.0, 0, 'f', 2);
    return QStandardItemModel::data(index, role);
}

NorgGwConfigItemDelegate::NorgGwConfigItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize NorgGwConfigItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The fraction is cut off: a height of 18 becomes 25.
    size.setHeight(int(size.height() * 1.4));
    return size;
}

QWidget* NorgGwConfigItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    if (index.column() == 0)
        return nullptr;
    switch (kindOf(index)) {
    case 1: {
        auto* spin = new QSpinBox(parent);
        // A QSpinBox accepts 0 to 99 by default. Values outside the range set here are clamped
        // when the editor is filled.
        spin->setRange(-100000, 100000);
        return spin;
    }
    case 2: {
        // Entries keep the order of the help lines, and the codes travel as item data for
        // gwSelectCode() and gwCurrentCode().
        QList<QPair<QString, int>> entries;
        const QRegularExpression expression(choicePattern, choiceOptions);
        auto it = expression.globalMatch(index.data(NorgGwConfigModel::HelpRole).toString());
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            entries.append({match.captured(2), match.captured(1).toInt()});
        }
        return gwChoiceCombo(parent, entries);
    }
    case 3:
        return new QCheckBox(parent);
    // Pattern values (kind 4) land here too, so they are edited as stored, not by pattern name.
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void NorgGwConfigItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const int value = index.data(Qt::EditRole).toInt();
    if (index.column() == 1) {
        // Widget type and kind must both fit; otherwise the base class fills the editor through
        // its user property.
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && kindOf(index) == 2)
            return gwSelectCode(combo, value);
        if (auto* box = qobject_cast<QCheckBox*>(editor); box && kindOf(index) == 3)
            return box->setChecked(value != 0);
        if (auto* spin = qobject_cast<QSpinBox*>(editor); spin && kindOf(index) == 1)
            return spin->setValue(value);
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

// Mirrors setEditorData(). The base class would store the combo's text and a bool for the check
// box; here the code and 1 or 0 are stored, which data() and the editors read back as integers.
void NorgGwConfigItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (index.column() == 1) {
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && kindOf(index) == 2)
            return void(model->setData(index, gwCurrentCode(combo), Qt::EditRole));
        if (auto* box = qobject_cast<QCheckBox*>(editor); box && kindOf(index) == 3)
            return void(model->setData(index, box->isChecked() ? 1 : 0, Qt::EditRole));
        if (auto* spin = qobject_cast<QSpinBox*>(editor); spin && kindOf(index) == 1)
            return void(model->setData(index, spin->value(), Qt::EditRole));
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void NorgGwConfigItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                    const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool NorgGwConfigItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
