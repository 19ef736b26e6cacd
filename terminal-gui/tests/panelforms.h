/*
 * Assembles configurations as byte strings, with no shared state. The lower helpers return one
 * property or widget, tabs groups widgets into pages, and plainForm or roleForm wraps them into a
 * Designer form. The XML format is separate: xmlButton supplies content for xmlConfiguration and
 * nestedXmlConfiguration. Names and texts are inserted as given, so characters special to XML must
 * already be escaped by the caller.
 */
#pragma once

// Panel configurations for tests and benchmarks: Designer forms with the widget plug-ins'
// classes and the section blocks after them, and XML configurations.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace PanelForms {

using Sections = QList<QPair<QByteArray, QByteArray>>;

// The type becomes the element around the value, so it has to be one that the reader knows, such
// as string, number, bool or enum.
inline QByteArray prop(const QByteArray& name, const QByteArray& type, const QByteArray& value)
{
    return "<property name=\"" + name + "\"><" + type + ">" + value + "</" + type + "></property>";
}

// Coordinates are relative to the parent widget, so a widget inside a page is placed from that
// page's corner.
inline QByteArray geometry(int x, int y, int w, int h)
{
    return "<property name=\"geometry\"><rect><x>" + QByteArray::number(x) + "</x><y>" + QByteArray::number(y) +
           "</y><width>" + QByteArray::number(w) + "</width><height>" + QByteArray::number(h) +
           "</height></rect></property>";
}

// The id serves as object name, as buttonID and as the user part of the called address, so it
// should be unique within a form and valid in all three.
inline QByteArray callButton(const QByteArray& id, const QByteArray& text, int x, int y)
{
    return "<widget class=\"ZURVButton\" name=\"" + id + "\">" + geometry(x, y, 150, 70) +
           prop("buttonID", "string", id) + prop("text", "string", text) +
           prop("called", "string", "sip:" + id + "@10.0.0.1") + "</widget>\n";
}

// Unlike callButton it sets no called address; the button is tied to its alarm by alarmId. The
// mode is written with its class scope, as an enum property in a form is.
inline QByteArray alarmButton(const QByteArray& id, const QByteArray& text, int alarmId, int x, int y,
                              const QByteArray& mode = "ZURVButton::AlarmModeTdo")
{
    return "<widget class=\"ZURVButton\" name=\"" + id + "\">" + geometry(x, y, 150, 70) +
           prop("buttonID", "string", id) + prop("text", "string", text) + prop("isAlarmButton", "bool", "true") +
           prop("alarmMode", "enum", mode) + prop("alarmId", "number", QByteArray::number(alarmId)) +
           "</widget>\n";
}

// The one channel is put in both lists as a single string: channel 5 gives "5" for receiving and
// "5" for transmitting.
inline QByteArray radio(const QByteArray& id, const QByteArray& title, uint channel, int x, int y)
{
    const QByteArray ch = QByteArray::number(channel);
    return "<widget class=\"ZURVRadioStation\" name=\"" + id + "\">" + geometry(x, y, 230, 150) +
           prop("buttonID", "string", id) + prop("radioTitle", "string", title) +
           "<property name=\"rxChannelsStr\"><stringlist><string>" + ch + "</string></stringlist></property>"
           "<property name=\"txChannelsStr\"><stringlist><string>" + ch + "</string></stringlist></property>"
           "</widget>\n";
}

// A radio station without channels: a spare station for a radio handed over by another position.
inline QByteArray emptyRadio(const QByteArray& id, int x, int y)
{
    return "<widget class=\"ZURVRadioStation\" name=\"" + id + "\">" + geometry(x, y, 230, 150) +
           prop("buttonID", "string", id) + "</widget>\n";
}

// A page container with titled pages; each page holds the given widgets.
inline QByteArray tabs(const QByteArray& name, const QList<QPair<QByteArray, QByteArray>>& pages)
{
    // Each pair is a page's title and its widgets. Page names count from 0, so a container "t"
    // with two pages holds "t_p0" and "t_p1"; two containers in one form need different names to
    // keep these distinct.
    QByteArray xml = "<widget class=\"ZURVTabWidget\" name=\"" + name + "\">" + geometry(0, 0, 1000, 640);
    int n = 0;
    for (const auto& page : pages)
        xml += "<widget class=\"QWidget\" name=\"" + name + "_p" + QByteArray::number(n++) +
               "\"><attribute name=\"title\"><string>" + page.first + "</string></attribute>\n" + page.second +
               "</widget>\n";
    return xml + "</widget>\n";
}

// Declares the base class of each plug-in class used above. The container mark on ZURVTabWidget
// says that its child widgets are pages. A helper for a further plug-in class needs its entry here
// too.
inline QByteArray customWidgets()
{
    return " <customwidgets>\n"
           "  <customwidget><class>ZURVButton</class><extends>QPushButton</extends><header>zurvbutton.h</header></customwidget>\n"
           "  <customwidget><class>ZURVRadioStation</class><extends>QWidget</extends><header>zurvradiostation.h</header></customwidget>\n"
           "  <customwidget><class>ZURVTabWidget</class><extends>QTabWidget</extends><header>zurvtabwidget.h</header><container>1</container></customwidget>\n"
           " </customwidgets>\n";
}

// Sections follow the closing ui element as XML comments, so an XML reader takes the form as if
// they were absent. Their content must not hold two hyphens in a row, which XML forbids inside a
// comment. Without sections the form comes back unchanged.
inline QByteArray withSections(QByteArray form, const Sections& sections)
{
    for (const auto& section : sections)
        form += "\n<!--\n<" + section.first + ">" + section.second + "</" + section.first + ">\n-->";
    return form;
}

// A form whose top-level widget holds the body.
inline QByteArray plainForm(const QByteArray& body, const Sections& sections = {})
{
    // The panel is 1000 by 650, so a container from tabs, 1000 by 640 at the origin, fits inside
    // it.
    return withSections("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n <class>Panel</class>\n"
                        " <widget class=\"QWidget\" name=\"Panel\">\n" + geometry(0, 0, 1000, 650) + body +
                            " </widget>\n" + customWidgets() + "</ui>\n",
                        sections);
}

// A "rolestack" form: one page per role, the reserve role's name and the default page.
inline QByteArray roleForm(const QStringList& roles, const QByteArray& reserve, int current,
                           const QList<QByteArray>& pages, const Sections& sections = {})
{
    // The role names travel in one property, joined by "|": roles A and B become "A|B", so a name
    // must not contain that character. Pages are matched to roles by position and named role0,
    // role1 and so on. The two counts are not compared here, and current counts from 0.
    QByteArray body;
    for (int i = 0; i < pages.size(); ++i)
        body += "<widget class=\"QWidget\" name=\"role" + QByteArray::number(i) + "\">\n" + pages.at(i) + "</widget>\n";
    return withSections("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n <class>rolestack</class>\n"
                        " <widget class=\"QStackedWidget\" name=\"rolestack\">\n" +
                            prop("accessibleName", "string", reserve) +
                            prop("accessibleDescription", "string", roles.join(QLatin1Char('|')).toUtf8()) +
                            prop("currentIndex", "number", QByteArray::number(current)) + body + " </widget>\n" +
                            customWidgets() + "</ui>\n",
                        sections);
}

// An XML configuration with one role of one page container.
inline QByteArray xmlConfiguration(const QByteArray& role, const QList<QPair<QByteArray, QByteArray>>& pages,
                                   const Sections& sections = {})
{
    // In this format sections are string properties ahead of the role, not comments after the
    // document, so the same Sections value can be used for both formats.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<terminal>\n<configuration>\n";
    for (const auto& section : sections)
        xml += prop(section.first, "string", section.second);
    xml += "<termrole role_name=\"" + role + "\"><termpanel>";
    for (const auto& page : pages)
        xml += "<termpage page_name=\"" + page.first + "\">" + page.second + "</termpage>";
    return xml + "</termpanel></termrole>\n</configuration>\n</terminal>\n";
}

// Position and size are separate number properties here, not a geometry rectangle, and the size is
// fixed at 15 by 10.
inline QByteArray xmlButton(const QByteArray& id, const QByteArray& text, int x, int y)
{
    return "<termbutton id=\"" + id + "\">" + prop("button_type", "number", "1") + prop("button_name", "string", text) +
           prop("called", "string", "sip:" + id + "@10.0.0.1") + prop("x", "number", QByteArray::number(x)) +
           prop("y", "number", QByteArray::number(y)) + prop("w", "number", "15") + prop("h", "number", "10") +
           "</termbutton>";
}

// An XML configuration whose role holds levels panels nested inside each other: each holds
// one page ("p" and its level, from 1) holding one call button ("b" and its level) and the
// next level.
inline QByteArray nestedXmlConfiguration(const QByteArray& role, int levels)
{
    // Built from the innermost level outwards, each pass wrapping the previous result. For levels
    // = 2 the first pass makes page p2 with button b2, and the second makes p1 with b1 followed by
    // the whole p2 panel. With 0 levels the role stays empty.
    QByteArray nested;
    for (int level = levels; level >= 1; --level) {
        const QByteArray n = QByteArray::number(level);
        nested = "<termpanel>" + prop("w", "number", "50") + prop("h", "number", "50") + "<termpage page_name=\"p" + n +
                 "\">" + xmlButton("b" + n, "Call " + n, 1, 1) + nested + "</termpage></termpanel>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<terminal>\n<configuration>\n<termrole role_name=\"" + role +
           "\">" + nested + "</termrole>\n</configuration>\n</terminal>\n";
}

} // namespace PanelForms
