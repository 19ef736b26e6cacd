/*
 * Small helpers for setup windows: sorting list items, showing messages, tidying menus, checking
 * names and detecting edits. Edit detection works in two steps, with storeOriginalValue keeping a
 * baseline on the widget itself and isValueChanged comparing against it later.
 */
#include "setuphelpers.h"
#include "buttonstyle.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

// Compares as numbers only when both texts are whole numbers, so "9" comes before "10"; otherwise
// the locale's text order decides.
bool SimpleSortedListWidgetItem::operator<(const QListWidgetItem& other) const
{
    const QVariant mine = data(Qt::DisplayRole);
    const QVariant theirs = other.data(Qt::DisplayRole);
    bool okMine = false, okTheirs = false;
    const qlonglong a = mine.toLongLong(&okMine);
    const qlonglong b = theirs.toLongLong(&okTheirs);
    if (okMine && okTheirs)
        return a < b;
    return QString::localeAwareCompare(mine.toString(), theirs.toString()) < 0;
}

// Returns at once, without waiting for an answer. The box therefore lives on the heap and deletes
// itself when closed.
void showMessageBox(const QString& text, const QString& informativeText, bool critical, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    if (parent)
        box->setWindowTitle(parent->window()->windowTitle());
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(critical ? QMessageBox::Critical : QMessageBox::Information);
    box->setText(text);
    box->setInformativeText(informativeText);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setText(QCoreApplication::translate("SystemSetupDialog", "OK"));
    box->show();
}

// Unlike showMessageBox, this waits until the user has closed the message.
void showCritical(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, parent ? parent->window()->windowTitle() : QString(), text, QMessageBox::Ok);
}

QString buttonGradientStyle(const QColor& top, const QColor& bottom, const QColor& text)
{
    return buttonGradientStyleSheet(top, bottom, text);
}

// Keeps the first occurrence and the order: b, a, b becomes b, a.
QStringList uniqueList(const QStringList& list)
{
    QStringList out;
    for (const QString& s : list)
        if (!out.contains(s))
            out << s;
    return out;
}

// Sets the visibility both ways, so calling it again after a menu has gained entries brings that
// menu back.
void hideEmptySubmenus(QMenu* menu)
{
    if (!menu)
        return;
    menu->menuAction()->setVisible(!menu->actions().isEmpty());
    for (QAction* a : menu->actions())
        if (a->menu())
            hideEmptySubmenus(a->menu());
}

// Stores the baseline in the dynamic property "OValue". A combo box is remembered by index, not by
// text. Other widget types get no baseline. A type added here needs the same form of value in
// isValueChanged.
void storeOriginalValue(QWidget* widget)
{
    QVariant v;
    if (auto* c = qobject_cast<QCheckBox*>(widget))
        v = int(c->checkState());
    else if (auto* e = qobject_cast<QLineEdit*>(widget))
        v = e->text();
    else if (auto* t = qobject_cast<QTextEdit*>(widget))
        v = t->toPlainText();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(widget))
        v = p->toPlainText();
    else if (auto* b = qobject_cast<QComboBox*>(widget))
        v = b->currentIndex();
    else if (auto* s = qobject_cast<QSpinBox*>(widget))
        v = s->value();
    else
        return;
    widget->setProperty("OValue", v);
}

// Without a stored baseline the property reads as 0 or an empty text, so a spin box at 5 counts as
// changed and one at 0 does not. Unsupported widgets never count as changed.
bool isValueChanged(QWidget* widget)
{
    const QVariant o = widget->property("OValue");
    if (auto* c = qobject_cast<QCheckBox*>(widget))
        return int(c->checkState()) != o.toInt();
    if (auto* e = qobject_cast<QLineEdit*>(widget))
        return e->text() != o.toString();
    if (auto* t = qobject_cast<QTextEdit*>(widget))
        return t->toPlainText() != o.toString();
    if (auto* p = qobject_cast<QPlainTextEdit*>(widget))
        return p->toPlainText() != o.toString();
    if (auto* b = qobject_cast<QComboBox*>(widget))
        return b->currentIndex() != o.toInt();
    if (auto* s = qobject_cast<QSpinBox*>(widget))
        return s->value() != o.toInt();
    return false;
}

// An empty result means that the name is accepted, which includes an empty name. "a-->b" is
// refused, "a->b" passes.
QString exportedNameError(const QString& name)
{
    if (name.contains(QLatin1Char('|')) || name.contains(QLatin1Char(',')) || name.contains(QLatin1String("-->")))
        return QCoreApplication::translate("SystemSetupDialog",
                                           "Название не может содержать символы \"|\", \",\" и \"-->\".");
    return QString();
}
