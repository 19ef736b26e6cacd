/*
 * Compares live Qt forms with expectations kept in tab-separated tables. read() and readFolder()
 * turn table lines into rows, addRows() makes each one a data row of a test, and mismatch() or
 * actual() passes it to evaluate(), which finds the object by its path and asks propertyValue()
 * for the value as text. propertyValue() tries pseudo() first, for names that need more than a
 * plain Qt property read. A table that cannot be read becomes a row carrying the message, so it
 * reaches the test instead of vanishing. Forms builds a form on first request and keeps it until
 * clear().
 */
#include "formtable.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMetaProperty>
#include <QPixmap>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QToolBox>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace FormTable {

namespace {

// Stands in a row's form field when the table itself is at fault; evaluate() then returns the
// row's expected text as the error.
const char* const kMalformed = "<malformed>";

// Turns \\n, \\t and a doubled backslash of a table field back into the characters. A backslash
// before anything else, or at the very end, stays as written, so C:\\dir with one backslash is
// unchanged.
QString unescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('n') || next == QLatin1Char('t') || next == QLatin1Char('\\')) {
                out += next == QLatin1Char('n') ? QLatin1Char('\n') : next == QLatin1Char('t') ? QLatin1Char('\t')
                                                                                             : QLatin1Char('\\');
                // Skips the second character of the pair. Otherwise a doubled backslash followed
                // by n would be read again from its second half and end as a line break.
                ++i;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// The reverse of unescaped(). Backslashes go first, as those added for line breaks and tabs would
// otherwise be doubled too.
QString escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"));
}

// Lists of numbers or names compare without the blanks between them.
QString compact(QString text)
{
    return text.remove(QLatin1Char(' '));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// Takes "10x20", "10 × 20" and "10, 20" alike, with QWIDGETSIZE_MAX allowed by name for an
// unlimited side. On a text of any other shape it returns false and leaves *size untouched.
bool parseSize(const QString& text, QSize* size)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(-?\\d+|QWIDGETSIZE_MAX)\\s*[x×X,]\\s*(-?\\d+|QWIDGETSIZE_MAX)\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    auto number = [](const QString& n) { return n == QLatin1String("QWIDGETSIZE_MAX") ? QWIDGETSIZE_MAX : n.toInt(); };
    *size = QSize(number(m.captured(1)), number(m.captured(2)));
    return true;
}

QString policyName(QSizePolicy::Policy policy)
{
    switch (policy) {
    case QSizePolicy::Fixed: return QStringLiteral("Fixed");
    case QSizePolicy::Minimum: return QStringLiteral("Minimum");
    case QSizePolicy::Maximum: return QStringLiteral("Maximum");
    case QSizePolicy::Preferred: return QStringLiteral("Preferred");
    case QSizePolicy::MinimumExpanding: return QStringLiteral("MinimumExpanding");
    case QSizePolicy::Expanding: return QStringLiteral("Expanding");
    case QSizePolicy::Ignored: return QStringLiteral("Ignored");
    }
    return QString::number(int(policy));
}

// Resolves a path such as "box/ok": box is looked up at any depth below the form, then ok at any
// depth below box, so levels in between may be left out. A path helps where the same name occurs
// twice. Null when a step finds nothing.
QObject* findObject(QObject* form, const QString& path)
{
    if (path == QLatin1String("."))
        return form;
    QObject* at = form;
    for (const QString& name : path.split(QLatin1Char('/'))) {
        // Only the first step may name the form itself; later steps look below the object already
        // found.
        QObject* next = at->objectName() == name && at == form ? at : at->findChild<QObject*>(name);
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

// The layout that holds an object (a widget or a layout) and the object's index in it.
bool holdingLayout(QObject* object, QLayout** holder, int* index)
{
    // Goes depth first through nested layouts, so the holder is the innermost layout and the index
    // counts within that one, not within the widget's top layout.
    std::function<bool(QLayout*)> search = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            // An item's widget or layout is null when it holds something else, such as a spacer,
            // hence the checks before comparing.
            if ((item->widget() && item->widget() == object) || (item->layout() && item->layout() == object)) {
                *holder = layout;
                *index = i;
                return true;
            }
            if (item->layout() && search(item->layout()))
                return true;
        }
        return false;
    };
    // A widget in a nested layout still has the container widget as its parent, since layouts are
    // no widgets. The search therefore starts at the container's top layout, while a nested layout
    // is looked up straight from its parent layout.
    QWidget* container = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(object))
        container = widget->parentWidget();
    else if (auto* layout = qobject_cast<QLayout*>(object)) {
        if (auto* parentLayout = qobject_cast<QLayout*>(layout->parent()))
            return search(parentLayout);
        return false; // a widget's top layout is held by no layout
    }
    return container && container->layout() && search(container->layout());
}

// Lets a table row name either a layout or the widget it is set on; null when the object has
// neither.
QLayout* layoutOf(QObject* object)
{
    if (auto* layout = qobject_cast<QLayout*>(object))
        return layout;
    if (auto* widget = qobject_cast<QWidget*>(object))
        return widget->layout();
    return nullptr;
}

QAbstractItemModel* modelOf(QObject* object)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(object))
        return view->model();
    return nullptr;
}

// Both sides of a comparison go through the same size and pixel format, so that comparing the
// images compares the pixels. A null icon gives a null image.
QImage pictureOf(const QIcon& icon, const QSize& size)
{
    return icon.isNull() ? QImage() : icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Writes a property value the way the tables spell it: a rectangle at 1, 2 of 30 by 40 reads "1,
// 2, 30 x 40", a string list is joined with bars. Types without a case here use QVariant's own
// text, which is empty when there is no conversion.
QString valueText(const QVariant& value)
{
    switch (int(value.userType())) {
    case QMetaType::Bool: return boolText(value.toBool());
    case QMetaType::QSize: return sizeText(value.toSize());
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("%1, %2, %3").arg(r.x()).arg(r.y()).arg(sizeText(r.size()));
    }
    case QMetaType::QStringList: return value.toStringList().join(QLatin1Char('|'));
    case QMetaType::QKeySequence: return value.value<QKeySequence>().toString(QKeySequence::PortableText);
    case QMetaType::QColor: return value.value<QColor>().name(QColor::HexArgb);
    case QMetaType::QFont: return value.value<QFont>().toString();
    default: return value.toString();
    }
}

struct Value
{
    QString text;       // as the table writes it
    bool compact = false; // a list: blanks do not count
    // When set, mismatch() reports this and does not look at the text.
    QString error;
};

Value pseudo(QObject* object, const QString& property, bool* known);

// The expected text is needed to read enumerations and pictures: they are compared here by value,
// and on a match the result is the expected text itself, whatever spelling or path the table used.
Value propertyValue(QObject* object, const QString& property, const QString& expected)
{
    bool known = false;
    Value v = pseudo(object, property, &known);
    if (known)
        return v;
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(property.toLatin1().constData());
    const QVariant value = object->property(property.toLatin1().constData());
    // A dynamic property has no index in the meta object but gives a valid value, so only a name
    // failing both tests is unknown.
    if (index < 0 && !value.isValid()) {
        v.error = QStringLiteral("%1 has no property \"%2\"").arg(QLatin1String(meta->className()), property);
        return v;
    }
    if (index >= 0 && meta->property(index).isEnumType()) {
        const QMetaEnum e = meta->property(index).enumerator();
        bool isNumber = false;
        int number = value.toInt(&isNumber);
        // A variant that does not convert to a number is read through its storage, which takes the
        // enumeration to be stored as an int.
        if (!isNumber && value.constData())
            number = *static_cast<const int*>(value.constData());
        // The expected keys decide: "AlignCenter" and "AlignHCenter|AlignVCenter" are the same value.
        QStringList keys;
        for (QString key : expected.split(QLatin1Char('|'))) {
            key = key.trimmed();
            // Drops the scope: "Qt::AlignLeft" becomes "AlignLeft". Without a scope lastIndexOf()
            // gives -1 and mid(-1) returns the whole key.
            keys << key.mid(key.lastIndexOf(QLatin1String("::")) + (key.contains(QLatin1String("::")) ? 2 : 0));
        }
        bool ok = false;
        // Flags combine all the keys; a plain enumeration looks up only the first.
        const int wanted = e.isFlag() ? e.keysToValue(keys.join(QLatin1Char('|')).toLatin1().constData(), &ok)
                                      : e.keyToValue(keys.value(0).toLatin1().constData(), &ok);
        const QString actual = e.isFlag() ? QString::fromLatin1(e.valueToKeys(number))
                                          : QString::fromLatin1(e.valueToKey(number));
        v.text = ok && wanted == number ? expected : actual;
        if (!ok)
            v.error = QStringLiteral("\"%1\" is no key of %2 (the object has %3)").arg(expected, QLatin1String(e.name()), actual);
        return v;
    }
    if (value.userType() == QMetaType::QIcon || value.userType() == QMetaType::QPixmap) {
        const bool isIcon = value.userType() == QMetaType::QIcon;
        const QIcon icon = isIcon ? value.value<QIcon>() : QIcon(value.value<QPixmap>());
        // An empty field asks for no picture. If there is one, the text "a picture" makes the
        // comparison fail with something readable.
        if (expected.isEmpty()) {
            v.text = icon.isNull() || (!isIcon && value.value<QPixmap>().isNull()) ? QString() : QStringLiteral("a picture");
            return v;
        }
        // QIcon accepts a path that does not exist without complaint, so a mistyped path is
        // reported here rather than as a differing picture.
        if (!QFile::exists(expected)) {
            v.error = QStringLiteral("the picture \"%1\" is not in the program").arg(expected);
            return v;
        }
        // The size at which both pictures are rendered: the object's iconSize for an icon, the
        // pixmap's own size for a pixmap. If that is missing or empty, the first size the expected
        // picture offers is used, and 32 x 32 when it offers none.
        QSize size = object->property("iconSize").toSize();
        if (!isIcon)
            size = value.value<QPixmap>().size();
        const QIcon wanted(expected);
        if (!size.isValid() || size.isEmpty())
            size = wanted.availableSizes().value(0, QSize(32, 32));
        const QImage have = pictureOf(icon, size);
        // No rendered picture gives an empty text, so the report tells a missing picture from a
        // wrong one.
        v.text = !have.isNull() && have == pictureOf(wanted, size) ? expected
                 : have.isNull()                                    ? QString()
                                                                    : QStringLiteral("another picture");
        return v;
    }
    v.text = valueText(value);
    if (value.userType() == QMetaType::QSize || value.userType() == QMetaType::QRect)
        v.compact = true;
    return v;
}

// Answers the names that are worked out from widgets, layouts, models or headers. With *known left
// true the result is final, even if it is an error. With *known false and no error, the caller
// reads the name as an ordinary property, possibly on another object.
Value pseudo(QObject* object, const QString& property, bool* known)
{
    *known = true;
    Value v;
    auto* widget = qobject_cast<QWidget*>(object);
    if (property == QLatin1String("class")) {
        v.text = QString::fromLatin1(object->metaObject()->className());
    } else if (property == QLatin1String("inherits")) {
        v.text = QString::fromLatin1(object->metaObject()->className()); // compared by inheritance below
    } else if (property == QLatin1String("hidden")) {
        // For a widget this is its own hidden state, not whether it can be seen: a child that was
        // not hidden itself reads "false" while its form has not been shown yet.
        if (auto* action = qobject_cast<QAction*>(object))
            v.text = boolText(!action->isVisible());
        else if (widget)
            v.text = boolText(widget->isHidden());
        else
            v.error = QStringLiteral("not a widget");
    } else if (property == QLatin1String("parent")) {
        QObject* parent = widget ? widget->parentWidget() : object->parent();
        v.text = parent ? parent->objectName() : QString();
    } else if (property == QLatin1String("sizePolicy")) {
        if (!widget) {
            v.error = QStringLiteral("not a widget");
        } else {
            const QSizePolicy p = widget->sizePolicy();
            v.text = policyName(p.horizontalPolicy()) + QStringLiteral(", ") + policyName(p.verticalPolicy());
            v.compact = true;
        }
    } else if (property.startsWith(QLatin1String("font."))) {
        if (widget)
            widget->ensurePolished(); // a style sheet's font applies at polish
        const QVariant f = object->property("font");
        if (!f.isValid()) {
            v.error = QStringLiteral("no font");
            return v;
        }
        const QFont font = f.value<QFont>();
        // "font." has 5 characters, so "font.bold" leaves "bold".
        const QString part = property.mid(5);
        if (part == QLatin1String("bold"))
            v.text = boolText(font.bold());
        else if (part == QLatin1String("italic"))
            v.text = boolText(font.italic());
        else if (part == QLatin1String("underline"))
            v.text = boolText(font.underline());
        else if (part == QLatin1String("pointSize"))
            v.text = QString::number(font.pointSize());
        else if (part == QLatin1String("pixelSize"))
            v.text = QString::number(font.pixelSize());
        else if (part == QLatin1String("family"))
            v.text = font.family();
        else
            v.error = QStringLiteral("unknown font property \"%1\"").arg(part);
    } else if (property == QLatin1String("margins") || property == QLatin1String("spacing")
               || property == QLatin1String("hspacing") || property == QLatin1String("vspacing")
               || property == QLatin1String("sizeConstraint")) {
        // For a widget these names mean the layout set on it, for a layout the object itself.
        QLayout* layout = layoutOf(object);
        if (!layout) {
            v.error = QStringLiteral("no layout");
            return v;
        }
        if (property == QLatin1String("margins")) {
            const QMargins m = layout->contentsMargins();
            v.text = QStringLiteral("%1, %2, %3, %4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
            v.compact = true;
        } else if (property == QLatin1String("spacing")) {
            v.text = QString::number(layout->spacing());
        } else if (property == QLatin1String("sizeConstraint")) {
            *known = false; // the layout's own enumerated property
            return v;
        } else {
            // Only grid and form layouts keep the two spacings apart; any other layout gives an
            // error rather than its single spacing.
            const bool h = property == QLatin1String("hspacing");
            if (auto* grid = qobject_cast<QGridLayout*>(layout))
                v.text = QString::number(h ? grid->horizontalSpacing() : grid->verticalSpacing());
            else if (auto* form = qobject_cast<QFormLayout*>(layout))
                v.text = QString::number(h ? form->horizontalSpacing() : form->verticalSpacing());
            else
                v.error = QStringLiteral("%1 is no grid or form layout").arg(QLatin1String(layout->metaObject()->className()));
        }
    } else if (property == QLatin1String("layout") || property == QLatin1String("index")
               || property == QLatin1String("cell")) {
        // These three describe the place in the layout around the object, unlike the names above,
        // which describe the object's own layout. A widget's top layout therefore has no place and
        // gives the error.
        QLayout* holder = nullptr;
        int index = -1;
        if (!holdingLayout(object, &holder, &index)) {
            v.error = QStringLiteral("held by no layout");
            return v;
        }
        if (property == QLatin1String("layout")) {
            v.text = holder->objectName();
        } else if (property == QLatin1String("index")) {
            v.text = QString::number(index);
        } else if (auto* grid = qobject_cast<QGridLayout*>(holder)) {
            int row, column, rows, columns;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            // An item in one cell reads "2, 1"; one spanning three columns reads "2, 1, 1, 3". The
            // table has to leave out the span of a single cell, as "2, 1, 1, 1" does not equal "2,
            // 1".
            v.text = rows == 1 && columns == 1 ? QStringLiteral("%1, %2").arg(row).arg(column)
                                               : QStringLiteral("%1, %2, %3, %4").arg(row).arg(column).arg(rows).arg(columns);
            v.compact = true;
        } else if (auto* form = qobject_cast<QFormLayout*>(holder)) {
            // A form layout has rows and roles instead of columns, so a field in the second row
            // reads "1, Field".
            int row;
            QFormLayout::ItemRole role;
            form->getItemPosition(index, &row, &role);
            v.text = QStringLiteral("%1, %2").arg(row).arg(role == QFormLayout::LabelRole   ? QStringLiteral("Label")
                                                           : role == QFormLayout::FieldRole ? QStringLiteral("Field")
                                                                                             : QStringLiteral("Spanning"));
            v.compact = true;
        } else {
            v.error = QStringLiteral("held by %1, no grid or form layout").arg(QLatin1String(holder->metaObject()->className()));
        }
    } else if (property == QLatin1String("items")) {
        QStringList texts;
        if (auto* combo = qobject_cast<QComboBox*>(object)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        } else if (auto* list = qobject_cast<QListWidget*>(object)) {
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
        } else {
            v.error = QStringLiteral("no combo box or list widget");
        }
        v.text = texts.join(QLatin1Char('|'));
    } else if (property == QLatin1String("tabs")) {
        // Tab widgets, tab bars and tool boxes share no base class with a text accessor, so each
        // is asked in its own way; the texts are joined with bars in index order.
        QStringList texts;
        if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        } else if (auto* bar = qobject_cast<QTabBar*>(object)) {
            for (int i = 0; i < bar->count(); ++i)
                texts << bar->tabText(i);
        } else if (auto* box = qobject_cast<QToolBox*>(object)) {
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        } else {
            v.error = QStringLiteral("no tab widget, tab bar or tool box");
        }
        v.text = texts.join(QLatin1Char('|'));
    } else if (property == QLatin1String("headers")) {
        QStringList texts;
        // A tree widget is read through its header item; other views go through the model, and a
        // view without one gives the error.
        if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
            for (int i = 0; i < tree->columnCount(); ++i)
                texts << tree->headerItem()->text(i);
        } else if (QAbstractItemModel* model = modelOf(object)) {
            for (int i = 0; i < model->columnCount(); ++i)
                texts << model->headerData(i, Qt::Horizontal).toString();
        } else {
            v.error = QStringLiteral("no view with a model");
        }
        v.text = texts.join(QLatin1Char('|'));
    } else if (property.startsWith(QLatin1String("hheader.")) || property.startsWith(QLatin1String("vheader."))) {
        QHeaderView* header = nullptr;
        // The first letter picks the header. A tree view has only a horizontal one, so "vheader."
        // on a tree ends in the error below.
        const bool h = property.startsWith(QLatin1Char('h'));
        if (auto* table = qobject_cast<QTableView*>(object))
            header = h ? table->horizontalHeader() : table->verticalHeader();
        else if (auto* tree = qobject_cast<QTreeView*>(object))
            header = h ? tree->header() : nullptr;
        if (!header) {
            v.error = QStringLiteral("no such header");
            return v;
        }
        *known = false;
        return v; // resolved on the header by the caller
    } else {
        *known = false;
    }
    return v;
}

} // namespace

// Returns one row for each line that is neither blank nor a comment, in file order. An unreadable
// file gives a single malformed row with the reason.
QList<Row> read(const QString& path)
{
    QList<Row> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Row row;
        row.file = path;
        row.form = QLatin1String(kMalformed);
        row.expected = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        rows << row;
        return rows;
    }
    const QString name = QFileInfo(path).fileName();
    int number = 0;
    while (!file.atEnd()) {
        // Counts skipped lines too, so the number in a report is the line an editor shows.
        ++number;
        QString line = QString::fromUtf8(file.readLine());
        // The file is opened without text translation, so both kinds of line ending are removed
        // here. The line is not trimmed beyond that, since a tab or blank at its end belongs to
        // the value.
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        Row row;
        row.file = name;
        row.line = number;
        // The value alone may be empty: a line ending in its third tab splits into four fields,
        // the last one empty, and expects an empty text. A tab inside a value has to be written as
        // \\t, or the field count is wrong.
        if (fields.size() != 4 || fields.at(0).isEmpty() || fields.at(1).isEmpty() || fields.at(2).isEmpty()) {
            row.form = QLatin1String(kMalformed);
            row.expected = QStringLiteral("%1:%2 has %3 fields, not form, object, property and value")
                               .arg(name)
                               .arg(number)
                               .arg(fields.size());
        } else {
            row.form = fields.at(0);
            row.object = fields.at(1);
            row.property = fields.at(2);
            row.expected = unescaped(fields.at(3));
        }
        rows << row;
    }
    return rows;
}

// Reads the tables in name order, which keeps the order of the tests stable.
QList<Row> readFolder(const QString& folder)
{
    QList<Row> rows;
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    // Without this row a wrong folder would give a test with no data and nothing to report.
    if (files.isEmpty()) {
        Row row;
        row.file = folder;
        row.form = QLatin1String(kMalformed);
        row.expected = QStringLiteral("no table in %1").arg(folder);
        rows << row;
    }
    for (const QString& f : files)
        rows += read(dir.filePath(f));
    return rows;
}

// Must run before addRows(): QtTest needs the column to exist before a row is added. The test
// fetches its data under the name "row".
void addColumn()
{
    QTest::addColumn<Row>("row");
}

void addRows(const QList<Row>& rows)
{
    for (const Row& row : rows) {
        // Gives names such as "login okButton text (login.tsv:12)". File and line keep two rows
        // about the same property apart.
        const QString name = QStringLiteral("%1 %2 %3 (%4:%5)").arg(row.form, row.object, row.property, row.file).arg(row.line);
        QTest::newRow(name.toUtf8().constData()) << row;
    }
}

namespace {

// Finds the object, redirects names that belong to a header or layout, and reads the value.
// Problems come back in the error field, so actual() and mismatch() handle them the same way.
// Apart from malformed rows, the form must not be null; mismatch() checks that beforehand.
Value evaluate(QObject* form, const Row& row)
{
    QString why;
    QString text;
    bool compactList = false;
    if (row.form == QLatin1String(kMalformed)) {
        why = row.expected;
    } else if (QObject* object = findObject(form, row.object)) {
        QString property = row.property;
        // A header's property is read on the header view.
        if (property.startsWith(QLatin1String("hheader.")) || property.startsWith(QLatin1String("vheader."))) {
            bool known = false;
            // pseudo() is asked first because it reports an object without such a header; after an
            // empty error the header chosen below exists.
            const Value check = pseudo(object, property, &known);
            if (!check.error.isEmpty()) {
                why = check.error;
            } else {
                const bool h = property.startsWith(QLatin1Char('h'));
                QHeaderView* header = nullptr;
                if (auto* table = qobject_cast<QTableView*>(object))
                    header = h ? table->horizontalHeader() : table->verticalHeader();
                else if (auto* tree = qobject_cast<QTreeView*>(object))
                    header = tree->header();
                object = header;
                // Both prefixes have 8 characters, so "hheader.stretchLastSection" leaves
                // "stretchLastSection", which is then read on the header view like any other
                // property.
                property = property.mid(8);
            }
        }
        if (why.isEmpty()) {
            // sizeConstraint is a property of the layout, not of the widget holding it. With the
            // object switched, pseudo() declines the name and propertyValue() compares it as an
            // enumeration.
            if (property == QLatin1String("sizeConstraint") && layoutOf(object))
                object = layoutOf(object);
            const Value v = propertyValue(object, property, row.expected);
            why = v.error;
            text = v.text;
            compactList = v.compact;
            // The value is the object's own class name, so a row expecting a base class matches
            // only through this replacement; otherwise the real class stays for the report.
            if (property == QLatin1String("inherits") && object->inherits(row.expected.toLatin1().constData()))
                text = row.expected;
        }
    } else {
        why = QStringLiteral("%1 has no object \"%2\"").arg(row.form, row.object);
    }
    Value v;
    v.text = text;
    v.error = why;
    v.compact = compactList;
    return v;
}

} // namespace

// Gives the value as text without judging it. The error pointer may be null; if given, it is
// always written and is empty on success.
QString actual(QObject* form, const Row& row, QString* error)
{
    const Value v = evaluate(form, row);
    if (error)
        *error = v.error;
    return v.text;
}

// Returns an empty text when the row holds, otherwise one message that starts with the table's
// file and line. An error from evaluate() counts as a mismatch even if the texts would agree.
QString mismatch(QObject* form, const Row& row)
{
    if (!form)
        return QStringLiteral("the form %1 was not built").arg(row.form);
    const Value v = evaluate(form, row);
    const QString& have = v.text;
    if (!v.error.isEmpty())
        return QStringLiteral("%1:%2: %3").arg(row.file).arg(row.line).arg(v.error);
    bool same = have == row.expected;
    if (!same) {
        // Lists and sizes compare without blanks, numbers by value.
        bool a = false, b = false;
        // Both texts must be numbers for this to apply: "12" equals "12.0", while "12" and "12 px"
        // stay different.
        const double x = have.toDouble(&a), y = row.expected.toDouble(&b);
        QSize s1, s2;
        // Blanks are ignored only for values marked compact, so they still count in labels and
        // titles. Sizes compare as numbers, which lets "10x20" equal "10 x 20".
        same = (a && b && x == y) || (v.compact && compact(have) == compact(row.expected))
               || (parseSize(have, &s1) && parseSize(row.expected, &s2) && s1 == s2);
    }
    if (same)
        return QString();
    // Escaped again, the value shows its line breaks and tabs and can be copied into a table as it
    // stands.
    return QStringLiteral("%1:%2: %3 %4 is \"%5\", the table says \"%6\"")
        .arg(row.file)
        .arg(row.line)
        .arg(row.object, row.property, escaped(have), escaped(row.expected));
}

// A spacer item is no QObject and has no object name, so it is reached by layout and index. Null
// for a null layout, an index out of range, or an item that is no spacer.
QSpacerItem* spacerAt(QLayout* layout, int index)
{
    QLayoutItem* item = layout ? layout->itemAt(index) : nullptr;
    return item ? item->spacerItem() : nullptr;
}

// Renders one mode and state of an icon, such as disabled or checked, in the fixed pixel format
// that lets two results be compared directly.
QImage iconPicture(const QIcon& icon, QIcon::Mode mode, QIcon::State state, const QSize& size)
{
    return icon.pixmap(size, mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

Forms::~Forms()
{
    clear();
}

// Only stores the factory; nothing is built until get(). A form that is already built stays in use
// until clear(), even if its factory is replaced.
void Forms::add(const QString& form, Factory factory)
{
    m_factories.insert(form, std::move(factory));
}

// Later calls return the same widget, so what one test changes on it the next one sees until
// clear(). Null when no factory is registered; a factory that returned null is called again next
// time.
QWidget* Forms::get(const QString& form)
{
    if (QWidget* built = m_built.value(form))
        return built;
    const Factory factory = m_factories.value(form);
    if (!factory)
        return nullptr;
    QWidget* built = factory();
    m_built.insert(form, built);
    return built;
}

// The map is emptied before the widgets are deleted, so it holds no dangling pointers while their
// destructors run. The factories stay, and get() builds afresh afterwards. Pointers from earlier
// get() calls are invalid from here on.
void Forms::clear()
{
    const QList<QWidget*> built = m_built.values();
    m_built.clear();
    qDeleteAll(built);
}

} // namespace FormTable
