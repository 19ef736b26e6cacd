#pragma once

// A table of what a form's widgets and layouts must have, one row per object and property, read
// from text files and checked against the form as its class builds it. A row is four fields
// separated by tabs: the form, the object's name ("." for the form itself; "parent/child" where a
// name is used twice), the property and the value. Lines starting with "#" and empty lines are
// skipped; "\n", "\t" and "\\" in a value stand for a line break, a tab and a backslash.
//
// Properties are the objects' Qt properties (enumerations by key, "Qt::" optional, flags joined
// with "|"; sizes as "W x H"; booleans as "true"/"false") and these:
//   class, inherits             the class name; a class the object derives from
//   hidden                      hidden by its own flag (QWidget::isHidden)
//   sizePolicy                  "Horizontal, Vertical" policies, e.g. "Fixed, Preferred"
//   font.bold, font.italic, font.underline, font.pointSize, font.pixelSize, font.family
//   margins                     "left, top, right, bottom" of a layout, or of a widget's layout
//   spacing, hspacing, vspacing, sizeConstraint   of a layout, or of a widget's layout
//   layout                      the name of the layout that holds the object
//   cell                        "row, column" or "row, column, rows, columns" in its grid layout
//   index                       the object's place in the layout that holds it
//   icon                        a resource path: the icon draws that picture at the icon size
//   pixmap                      a resource path: the label shows that picture
//   items, tabs, headers        texts of combo box or list items, of tabs, of the horizontal
//                               header's sections, joined with "|"
//   hheader.P, vheader.P        property P of a view's horizontal or vertical header
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>

#include <QIcon>
#include <QImage>

class QLayout;
class QObject;
class QSpacerItem;
class QWidget;

namespace FormTable {

struct Row
{
    QString file;
    int line = 0;
    QString form;
    QString object;
    QString property;
    QString expected;
};

// The rows of a table file; a malformed line becomes a row whose check fails with the reason.
QList<Row> read(const QString& path);
// The rows of every "*.tsv" file in a folder, in file name order.
QList<Row> readFolder(const QString& folder);

// QtTest data: the column "row" and one test row per table row, named after form, object and
// property (and the line where the same three repeat).
void addColumn();
void addRows(const QList<Row>& rows);

// Why the form does not hold the row, or an empty text when it does.
QString mismatch(QObject* form, const Row& row);
// What the form has for the row's object and property, as the table would write it.
QString actual(QObject* form, const Row& row, QString* error = nullptr);

// Helpers for what a row cannot name: the spacer item at a layout's index (null when none), and
// an icon's picture in one mode and state, comparable with another's.
QSpacerItem* spacerAt(QLayout* layout, int index);
QImage iconPicture(const QIcon& icon, QIcon::Mode mode, QIcon::State state, const QSize& size);

// The forms a test builds by name, each once, the first time a row names it, with its class's
// real constructor; clear() deletes them before the test's fixtures go.
class Forms
{
public:
    using Factory = std::function<QWidget*()>;
    ~Forms();
    void add(const QString& form, Factory factory);
    QWidget* get(const QString& form);
    void clear();

private:
    QMap<QString, Factory> m_factories;
    QMap<QString, QWidget*> m_built;
};

// The body of a data-driven test whose data are addColumn() and addRows().
#define FORM_TABLE_CHECK(forms)                                                                                    \
    do {                                                                                                           \
        QFETCH(FormTable::Row, row);                                                                               \
        const QString formTableWhy = FormTable::mismatch((forms).get(row.form), row);                              \
        QVERIFY2(formTableWhy.isEmpty(), qPrintable(formTableWhy));                                                \
    } while (false)

} // namespace FormTable

Q_DECLARE_METATYPE(FormTable::Row)
