/*
 * Turns the edited widgets back into form text. exportFormText starts exportUi at the container,
 * which walks the tree recursively, reads properties through Qt's meta-object system and, back at
 * level 0, adds header, footer and the settings as tagged XML comments. The form loader skips
 * those comments, and readConfigSection extracts them again by tag name. Only listed classes and
 * properties are written, so a new one has to be added to those sets to survive saving.
 */
#include "terminaleditor.h"

#include "log/onepassargs.h"

#include "terminaleditorform.h"
#include "sources/conferencesourceconfig.h"
#include "toolbareditor.h"

#include <QComboBox>
#include <QFile>
#include <QMetaProperty>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>

namespace {

// A resource that cannot be opened yields an empty string, the same as an empty one.
QString resourceText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString rectValue(const QRect& r)
{
    return QStringLiteral("<x>%1</x><y>%2</y><width>%3</width><height>%4</height>")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Only the attributes that differ from the editor's own font are written.
QString TerminalEditor::fontValue(const QFont& f) const
{
    const QFont base = font();
    // The empty result makes propertyElement report no element, so a widget with the editor's font
    // gets no font property.
    if (f.toString() == base.toString())
        return QString();
    QString v;
    auto piece = [&v](const char* name, const QString& text) {
        v += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), text);
    };
    if (f.family() != base.family())
        piece("family", f.family().toHtmlEscaped());
    if (f.pointSize() != base.pointSize())
        piece("pointsize", QString::number(f.pointSize()));
    if (f.weight() != base.weight())
        piece("weight", QString::number(f.weight()));
    // Written only when the two weights lie on different sides of 57: going from 50 to 75 writes
    // weight and bold, going from 50 to 55 only the weight.
    if ((f.weight() > 57) != (base.weight() > 57))
        piece("bold", boolText(f.weight() > 57));
    // Any style other than normal counts as italic, oblique included.
    if (f.style() != base.style())
        piece("italic", boolText(f.style() != QFont::StyleNormal));
    if (f.underline() != base.underline())
        piece("underline", boolText(f.underline()));
    if (f.strikeOut() != base.strikeOut())
        piece("strikeout", boolText(f.strikeOut()));
    return v;
}

// Returns the XML element name for a property and puts its content, already escaped, into *value.
// An empty name or an empty value tells exportUi to leave the property out.
QString TerminalEditor::propertyElement(QObject* widget, int index, QString* value) const
{
    const QMetaProperty p = widget->metaObject()->property(index);
    const QVariant v = p.read(widget);
    // Tested before the type switch, so that an enum is written by name and not as a number. A
    // value without a single matching key, such as a combination of flags, gives an empty text and
    // is skipped.
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        const char* key = e.valueToKey(v.toInt());
        *value = key ? QStringLiteral("%1::%2").arg(QLatin1String(e.scope()), QLatin1String(key)) : QString();
        return QStringLiteral("enum");
    }
    switch (int(p.userType())) {
    case QMetaType::Int:
    case QMetaType::UInt:
        *value = v.toString().toHtmlEscaped();
        return QStringLiteral("number");
    case QMetaType::Double:
        *value = v.toString().toHtmlEscaped();
        return QStringLiteral("double");
    case QMetaType::QString:
        *value = v.toString().toHtmlEscaped();
        return QStringLiteral("string");
    case QMetaType::QStringList: {
        QString items;
        // Items are escaped one by one, because escaping the joined text would destroy the
        // <string> tags around them.
        for (const QString& s : v.toStringList())
            items += QStringLiteral("<string>%1</string>").arg(s.toHtmlEscaped());
        *value = items;
        return QStringLiteral("stringlist");
    }
    case QMetaType::QRect:
        *value = rectValue(v.toRect());
        return QStringLiteral("rect");
    case QMetaType::QFont:
        *value = fontValue(v.value<QFont>());
        return value->isEmpty() ? QString() : QStringLiteral("font");
    // The type name serves as the element, so a bool becomes <bool>true</bool>. Types with no text
    // form give an empty value and are dropped.
    default:
        *value = v.toString().toHtmlEscaped();
        return QString::fromLatin1(p.typeName());
    }
}

// Appends w and its exported descendants to out. Level 0 is the container, which gets no element
// of its own but adds everything around the form, so out has to be empty on the first call. The
// level also sets the indentation.
void TerminalEditor::exportUi(int level, QWidget* w, QString& out)
{
    // Returning here drops the whole subtree, so exported children inside an unlisted class are
    // not written either.
    if (!w || !exportClassNames.contains(QLatin1String(w->metaObject()->className())))
        return;
    const QString className = QLatin1String(w->metaObject()->className());
    // Stacks that are only inner parts of other widgets must not appear in the form, since those
    // widgets create them again; the role stack is the one that is real content.
    if (level > 0 && pageStackClasses.contains(className) && w->objectName() != QLatin1String("rolestack"))
        return;
    const QString indent(level, QLatin1Char(' '));
    if (level > 0) {
        // Names and titles are escaped like values: a raw "&" or "<" would make the form unreadable.
        out += QStringLiteral("%1<widget class=\"%2\" name=\"%3\">\n")
                   .arg(indent, className, w->objectName().toHtmlEscaped());
        QWidget* parent = w->parentWidget();
        // A tab page sits in the tab widget's inner stack, so the tab widget is the grandparent.
        // For other widgets the cast or indexOf() fails and no title is written.
        if (auto* tabs = qobject_cast<QTabWidget*>(parent ? parent->parentWidget() : nullptr)) {
            const int tab = tabs->indexOf(w);
            if (tab >= 0)
                out += QStringLiteral("%1 <attribute name=\"title\">\n%1  <string>%2</string>\n%1 </attribute>\n")
                           .arg(indent, tabs->tabText(tab).toHtmlEscaped());
        }
        const QMetaObject* meta = w->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (!exportPropertySet.contains(QByteArray::fromRawData(p.name(), int(qstrlen(p.name())))) || !p.isDesignable(w)
                || !p.isStored(w))
                continue;
            QString value;
            const QString element = propertyElement(w, i, &value);
            if (element.isEmpty() || value.isEmpty())
                continue;
            // All texts go into one arg() call, so a "%1" inside a value stays as it is instead of
            // being replaced by a later call.
            out += QStringLiteral("%1 <property name=\"%2\">\n%1  <%3>%4</%3>\n%1 </property>\n")
                       .arg(indent, QLatin1String(p.name()), element, value);
        }
    }

    // Pages are visited directly by index, which skips the inner stack and the corner widgets and
    // keeps the tab order.
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            exportUi(level + 1, tabs->widget(i), out);
    } else if (auto* stack = qobject_cast<QStackedWidget*>(w);
               stack && w->objectName() == QLatin1String("rolestack")) {
        for (int i = 0; i < stack->count(); ++i)
            exportUi(level + 1, stack->widget(i), out);
    } else {
        for (QObject* child : w->children())
            if (child->isWidgetType())
                exportUi(level + 1, static_cast<QWidget*>(child), out);
    }

    if (level > 0) {
        out += indent + QStringLiteral("</widget>\n");
        return;
    }
    // Reached only by the outermost call, once all widgets are in out; that is why the header is
    // prepended.
    out.prepend(resourceText(QStringLiteral(":/files/export_header.ui")));
    out += resourceText(QStringLiteral(":/files/export_footer.ui"));

    QStringList defaults;
    // The order is part of the stored format, since values are told apart only by position. A box
    // without a selection adds an empty entry to keep the twelve places aligned.
    for (QComboBox* box : {ui->cbVexaListenerDefault, ui->cbVexaTalkerDefault, ui->cbVexaListenerDefaultConf,
                           ui->cbVexaTalkerDefaultConf, ui->cbVexaListenerDefaultSao, ui->cbVexaTalkerDefaultSao,
                           ui->cbVexaListenerSplitRadio, ui->cbVexaTalkerSplitRadio, ui->cbVexaListenerSplitGgs,
                           ui->cbVexaTalkerSplitGgs, ui->cbVexaListenerSplitTlf, ui->cbVexaTalkerSplitTlf})
        defaults << (box->currentIndex() < 0 ? QString() : box->currentData(Qt::UserRole).toString());
    const QString section = QStringLiteral("\n<!--\n<%1>%2</%1>\n-->");
    out += section.arg(QStringLiteral("defvexachannels"), defaults.join(QLatin1Char(',')));
    out += section.arg(QStringLiteral("indirectchannels"), ui->cbIndirectChannelID->currentData(Qt::UserRole).toString());
    out += section.arg(QStringLiteral("general"), generalSectionText());
    out += section.arg(QStringLiteral("toolbar"), toolbarFunctionsText());
    out += section.arg(QStringLiteral("toolbar0"), toolbarButtonsText(true));
    out += section.arg(QStringLiteral("toolbar1"), toolbarButtonsText(false));
    out += section.arg(QStringLiteral("confg"), conferenceConfig->serialiseGroups());
    out += section.arg(QStringLiteral("confs"), conferenceConfig->serialiseSources());
}

// The result is compared with savedFormText to detect changes, so the same widgets must always
// produce the same bytes.
QByteArray TerminalEditor::exportFormText()
{
    QString out;
    exportUi(0, ui->guiContainer, out);
    return out.toUtf8();
}

QString TerminalEditor::toolbarFunctionsText() const
{
    QStringList entries;
    // Hidden items are left out. The check state is stored as its number, 0 for unchecked and 2
    // for checked, so a checked item x gives "x=2".
    for (QTreeWidgetItemIterator it(ui->treeToolbarFunctions, QTreeWidgetItemIterator::NotHidden); *it; ++it)
        entries << OnePass(QStringLiteral("%1=%2"), (*it)->data(0, Qt::UserRole).toString(), int((*it)->checkState(0)));
    return entries.join(QLatin1Char('|'));
}

QString TerminalEditor::toolbarButtonsText(bool first) const
{
    const ToolbarEditor* editor = first ? mainToolbarEditor : secondaryToolbarEditor;
    return editor ? editor->toString() : QString();
}

// Returns the text between <name> and </name>, or an empty string if either tag is missing. The
// tag is matched with its closing bracket, so "toolbar" does not hit <toolbar0>.
QString TerminalEditor::readConfigSection(const QByteArray& config, const QString& name)
{
    const QByteArray open = QStringLiteral("<%1>").arg(name).toUtf8();
    // The sections follow the form, so searching from the end finds them before any equal tag in
    // the form itself.
    const int start = config.lastIndexOf(open);
    if (start < 0)
        return QString();
    const QByteArray rest = config.mid(start + open.size());
    const int end = rest.indexOf(QStringLiteral("</%1>").arg(name).toUtf8());
    if (end < 0)
        return QString();
    const QByteArray text = rest.left(end);
    // The text is cut at the first zero byte, so nothing after it reaches the parsers of the
    // section.
    const int zero = text.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? text : text.left(zero));
}
