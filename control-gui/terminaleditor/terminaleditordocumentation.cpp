/*
 * Converts a documentation channel between its widgets and one text value. docChannelValue writes
 * the value and loadDocChannel reads it, while docAddressListText and loadDocAddressList handle
 * the part after the stream prefix. Widgets are found by object names built from the panel's
 * accessibleName; a parameter widget carries its key in accessibleName and its default in
 * accessibleDescription. Renaming any of these in the form breaks the link without a compile
 * error.
 */
#include "terminaleditor.h"

#include "log/onepassargs.h"

#include "terminaleditorform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QSpinBox>

// Documentation recording channels: a recorder line, a device of the position (negative id) or an
// RTP/RTSP stream to a main and a reserve address ("rtsp:" entries carry ";key=value" parameters).

namespace {

QString withoutBlanks(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// A parameter widget's value as the address list writes it.
QString parameterValue(QWidget* w)
{
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return QString::number(spin->value());
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return withoutBlanks(edit->text());
    // Without a selection the value is empty; otherwise the entry's user data is written, not its
    // visible text, so translated captions do not reach the stored value.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentIndex() < 0 ? QString() : combo->currentData(Qt::UserRole).toString();
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

} // namespace

// Builds "main,reserve", each address followed by its parameters for RTSP types. With addresses a
// and b and one changed parameter k of 5 on the first, the result is "a;k=5,b". A blank address
// also drops its parameters.
QString TerminalEditor::docAddressListText(QWidget* panel, const QString& type) const
{
    const QString channel = panel->accessibleName();
    QString result;
    for (int n = 1; n <= 2; ++n) {
        auto* edit = panel->findChild<QLineEdit*>(OnePass(QStringLiteral("edDoc%1RTP%2"), channel, n));
        if (edit && !edit->text().simplified().isEmpty()) {
            result += withoutBlanks(edit->text());
            if (type.contains(QLatin1String("rtsp"), Qt::CaseInsensitive)) {
                if (QWidget* params
                    = panel->findChild<QWidget*>(OnePass(QStringLiteral("pDoc%1RTP%2_RTSP"), channel, n))) {
                    for (QWidget* w : params->findChildren<QWidget*>()) {
                        const QString key = w->accessibleName();
                        if (key.isEmpty())
                            continue;
                        const QString value = parameterValue(w);
                        // Defaults are left out to keep the list short. Loading then uses fixed
                        // fallbacks for missing keys (-1 for spin boxes, empty for line edits, 1
                        // for combos, 0 for check boxes), so the descriptions in the form have to
                        // agree with them.
                        if (value != w->accessibleDescription())
                            result += QLatin1Char(';') + key + QLatin1Char('=') + value;
                    }
                }
            }
        }
        // Written even when the main address is blank, so that a lone reserve b gives ",b" and
        // keeps its second position. A lone main address gives "a,", whose trailing comma is
        // removed below.
        if (n == 1)
            result += QLatin1Char(',');
    }
    if (result.endsWith(QLatin1Char(',')))
        result.chop(1);
    return result;
}

// Reverse of docAddressListText. Fields with nothing in the list are reset, so no values remain
// from the channel shown before.
void TerminalEditor::loadDocAddressList(QWidget* panel, const QString& list)
{
    const QString channel = panel->accessibleName();
    QStringList entries = list.split(QLatin1Char(','));
    // Padding makes at(0) and at(1) valid however short the list is; entries after the second are
    // ignored.
    entries << QString() << QString();
    for (int n = 1; n <= 2; ++n) {
        const QString& entry = entries.at(n - 1);
        const int semicolon = entry.indexOf(QLatin1Char(';'));
        const QString address = semicolon < 0 ? entry : entry.left(semicolon);
        const QString parameters = semicolon < 0 ? QString() : entry.mid(semicolon + 1);
        if (auto* edit = panel->findChild<QLineEdit*>(OnePass(QStringLiteral("edDoc%1RTP%2"), channel, n)))
            edit->setText(address);
        QWidget* params = panel->findChild<QWidget*>(OnePass(QStringLiteral("pDoc%1RTP%2_RTSP"), channel, n));
        if (!params)
            continue;
        QMap<QString, QString> values;
        for (const QString& part : parameters.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Splitting at the first "=" lets a value contain further ones. A part without "=" is
            // skipped, and a repeated key keeps its last value.
            const int eq = part.indexOf(QLatin1Char('='));
            if (eq >= 0)
                values.insert(part.left(eq), part.mid(eq + 1));
        }
        auto keyed = [](QWidget* w) { return !w->accessibleName().isEmpty(); };
        // setValue() clamps to the box's range, so -1 shows as the minimum where the range starts
        // higher.
        for (QSpinBox* w : params->findChildren<QSpinBox*>())
            if (keyed(w))
                w->setValue(values.value(w->accessibleName(), QStringLiteral("-1")).toInt());
        // A spin box contains a line edit of its own under this name; writing to it would
        // overwrite the number set just above.
        for (QLineEdit* w : params->findChildren<QLineEdit*>())
            if (keyed(w) && w->objectName() != QLatin1String("qt_spinbox_lineedit"))
                w->setText(values.value(w->accessibleName()));
        for (QComboBox* w : params->findChildren<QComboBox*>())
            if (keyed(w)) {
                // The lookup uses an integer, so the entries need numeric user data; an unknown
                // number selects the first entry.
                const int index = w->findData(values.value(w->accessibleName(), QStringLiteral("1")).toInt());
                w->setCurrentIndex(index < 0 ? 0 : index);
            }
        for (QCheckBox* w : params->findChildren<QCheckBox*>())
            if (keyed(w))
                w->setChecked(values.value(w->accessibleName(), QStringLiteral("0")).toInt() > 0);
    }
}

namespace {

int defaultDocIndex(const QComboBox* type)
{
    return type->objectName().contains(QLatin1String("Radio")) ? 0 : 1;
}

void clearDocAddresses(QWidget* panel)
{
    // Matches names that end in RTP and a single digit, which leaves the RTSP parameter fields
    // out.
    static const QRegularExpression address(QStringLiteral("^edDoc.*RTP\\d{1}$"));
    for (QLineEdit* edit : panel->findChildren<QLineEdit*>())
        if (address.match(edit->objectName()).hasMatch())
            edit->clear();
}

} // namespace

// Returns the value to store. Numeric entry data is a recorder line or device and is returned
// alone; other data is a stream prefix put before the address list. Although const, it may change
// the combo box when no address was entered.
QString TerminalEditor::docChannelValue(QComboBox* type, QWidget* panel) const
{
    const QVariant data = type->currentData(Qt::UserRole);
    bool number = false;
    const int line = data.toString().toInt(&number);
    if (number)
        return QString::number(line);
    auto* main = panel->findChild<QLineEdit*>(QStringLiteral("edDoc%1RTP1").arg(panel->accessibleName()));
    if (main && !main->text().simplified().isEmpty())
        return data.toString() + docAddressListText(panel, data.toString());
    // Without a main address a typed reserve one takes its place rather than being dropped.
    const QString list = docAddressListText(panel, data.toString());
    // With a blank main field, reserve b and the prefix "rtp:", the list ",b" becomes "rtp:b",
    // which loadDocChannel later shows as the main address.
    if (list.size() > 1 && list.startsWith(QLatin1Char(',')))
        return data.toString() + list.mid(1);
    // A stream without any address cannot be recorded: back to the default recorder line.
    type->setCurrentIndex(defaultDocIndex(type));
    return QString::number(type->currentData(Qt::UserRole).toInt());
}

void TerminalEditor::loadDocChannel(QComboBox* type, QWidget* panel, bool present, const QString& value)
{
    if (!present) {
        type->setCurrentIndex(defaultDocIndex(type));
        clearDocAddresses(panel);
        return;
    }
    bool number = false;
    const int v = value.toInt(&number);
    if (number) {
        if (v == 1 || v == 2) {
            type->setCurrentIndex(v - 1);
        } else if (v < 0) {
            // Negative numbers are devices, found by their ID; one that is no longer in the list
            // falls back to the default line.
            const int index = type->findData(v, Qt::UserRole, Qt::MatchExactly);
            type->setCurrentIndex(index < 0 ? defaultDocIndex(type) : index);
        }
        clearDocAddresses(panel);
        return;
    }
    QString prefix = QStringLiteral("rtp:");
    const int colon = value.indexOf(QLatin1Char(':'));
    // A first colon no further than index 5 ends the prefix, so "rtsp:a" gives "rtsp:". Without
    // any colon the prefix is empty, and the whole value is treated as the address list.
    if (colon <= 5)
        prefix = value.left(colon + 1);
    int index = type->findData(prefix, Qt::UserRole, Qt::MatchExactly);
    // Covers both "not found" (-1) and the two recorder lines, neither of which can hold an
    // address.
    if (index < 2)
        index = 2;
    QString rest = value;
    if (rest.startsWith(prefix))
        rest.remove(0, prefix.size());
    type->setCurrentIndex(index);
    loadDocAddressList(panel, rest);
}
