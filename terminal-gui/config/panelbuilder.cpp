/*
 * Reads roles out of an XML panel configuration and turns one of them into widgets. The role names
 * are collected first, a role is chosen from them, and buildPanelXmlRole then finds that role's
 * element, has rolePanels sort its panels, pages and buttons, and creates a tab widget per panel.
 * Values come from "property" children through small readers, where a missing property reads as
 * empty text, false or 0. Positions are percentages, turned into pixels by panelPercentRect.
 */
#include "config/panelbuilder.h"

#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvtabwidget.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QWidget>

#include <vector>

namespace {

// Looks at direct children only, so a property of a nested element is never taken for this one's.
// The first match wins; without one the null element makes text() return an empty string.
QDomElement property(const QDomElement& element, const QString& name)
{
    for (QDomElement p = element.firstChildElement(QStringLiteral("property")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("property")))
        if (p.attribute(QStringLiteral("name")) == name)
            return p;
    return QDomElement();
}

QString text(const QDomElement& element, const QString& name)
{
    return property(element, name).firstChildElement().text();
}

// Only the exact lower-case word counts: "True" or "1" reads as false.
bool flag(const QDomElement& element, const QString& name)
{
    return text(element, name) == QLatin1String("true");
}

int number(const QDomElement& element, const QString& name)
{
    return text(element, name).toInt();
}

// Channel ids may use the full uint range: 3000000000 is kept here, while number() would give 0
// for it. Negative or malformed text gives 0.
uint unsignedNumber(const QDomElement& element, const QString& name)
{
    bool ok = false;
    const uint value = text(element, name).toUInt(&ok);
    return ok ? value : 0;
}

QRect rectOf(const QDomElement& element, const QSize& area)
{
    return panelPercentRect(number(element, QStringLiteral("x")), number(element, QStringLiteral("y")),
                            number(element, QStringLiteral("w")), number(element, QStringLiteral("h")), area);
}

QList<QDomElement> descendants(const QDomElement& element, const QString& tag)
{
    QList<QDomElement> list;
    const QDomNodeList nodes = element.elementsByTagName(tag);
    for (int i = 0; i < nodes.size(); ++i)
        list << nodes.at(i).toElement();
    return list;
}

// The panels of a role, the pages of each panel and the buttons of each page. Each element is
// searched among all descendants but belongs to its nearest ancestor of the level above only
// (a panel to its nearest role, a page to its nearest panel, a button to its nearest page): in
// a form whose elements nest inside each other it is built once, not once per ancestor.
struct XmlPage
{
    QDomElement element;
    QList<QDomElement> buttons;
};
struct XmlPanel
{
    QDomElement element;
    QList<XmlPage> pages;
};

QList<XmlPanel> rolePanels(const QDomElement& role)
{
    QList<XmlPanel> panels;
    // One walk in document order without recursion (the depth is the file's), carrying the
    // nearest panel and page above each element (-1 where there is none of this role) and
    // whether another role lies between (its panels are not this role's).
    struct Level
    {
        // The next sibling to visit at this depth; null once the level is finished.
        QDomNode node;
        int panel;
        // The panel that owns page. It is kept apart from panel because a panel nested inside a
        // page changes panel but not page: for P0 > page > P1 > button, panel is 1, yet the button
        // goes to page 0 of panel 0.
        int pagePanel;
        int page;
        bool otherRole;
    };
    std::vector<Level> stack;
    stack.push_back({role.firstChild(), -1, -1, -1, false});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.node.isNull()) {
            stack.pop_back();
            continue;
        }
        const QDomNode node = level.node;
        // Moved on before any push, so that the walk resumes at the next sibling when the
        // children's level is popped.
        level.node = node.nextSibling();
        const QDomElement e = node.toElement();
        if (e.isNull())
            continue;
        // Changes go into this copy, so they reach the element's children but not its siblings.
        Level below = level;
        const QString tag = e.tagName();
        if (tag == QLatin1String("termrole")) {
            below.otherRole = true;
        } else if (tag == QLatin1String("termpanel")) {
            if (below.otherRole) {
                // Clears the outer panel as well, so that pages inside the other role's panel are
                // dropped instead of landing in a panel of this role.
                below.panel = -1;
            } else {
                panels.append(XmlPanel{e, {}});
                below.panel = panels.size() - 1;
            }
        } else if (tag == QLatin1String("termpage")) {
            below.pagePanel = below.panel;
            // The size before the append below is the index the new page gets. A page without a
            // panel sets -1, which also drops its buttons.
            below.page = below.panel >= 0 ? panels[below.panel].pages.size() : -1;
            if (below.panel >= 0)
                panels[below.panel].pages.append(XmlPage{e, {}});
        } else if (tag == QLatin1String("termbutton")) {
            if (below.page >= 0)
                panels[below.pagePanel].pages[below.page].buttons.append(e);
        }
        if (e.hasChildNodes()) {
            below.node = e.firstChild();
            stack.push_back(below); // level is not used after this: the push may move it
        }
    }
    return panels;
}

void buildCallButton(const QDomElement& e, QWidget* page, const QSize& area)
{
    auto* button = new ZURVButton(page);
    button->setButtonID(e.attribute(QStringLiteral("id")));
    button->setText(text(e, QStringLiteral("button_name")));
    button->setGeometry(rectOf(e, area));
    button->setCalled(text(e, QStringLiteral("called")));
    button->setCaller(text(e, QStringLiteral("caller")));
    button->setProperty("channelID", number(e, QStringLiteral("channelID")));
    // Each name serves both as the property name in the XML and as the widget's property name, so
    // the spelling has to match on both sides.
    for (const char* name : {"simplex", "halfduplex", "autoanswer", "emergency", "DTMFNeedDialer",
                             "simultaneousActivate", "confCircular", "volumeAdjustAllowed", "muteIncomingCall",
                             "playMoh", "parallelChannel"})
        button->setProperty(name, flag(e, QString::fromLatin1(name)));
    button->setProperty("DTMF", text(e, QStringLiteral("DTMF")));
    // Any one of the three flags is enough for the kind without fixation.
    const bool noFixation = flag(e, QStringLiteral("simplex")) || flag(e, QStringLiteral("halfduplex")) ||
                            flag(e, QStringLiteral("nofixation"));
    button->setButtonKind(noFixation ? ZURVButton::NoFixationKind : ZURVButton::FixationKind);
    button->setCircularList(text(e, QStringLiteral("circularList")).split(QLatin1Char(',')));
    // Runs last, when the id, the addresses and the kind are already set.
    button->updateEnabledState();
}

void buildRadio(const QDomElement& e, QWidget* page, const QSize& area)
{
    auto* radio = new ZURVRadioStation(page);
    radio->setButtonID(e.attribute(QStringLiteral("id")));
    radio->setGeometry(rectOf(e, area));
    radio->setProperty("radioTitle", text(e, QStringLiteral("button_name")));
    QVector<uint> rx;
    QVector<uint> tx;
    // Both lists always get four entries, with 0 for an absent channel, so that index i of rx and
    // of tx stay a pair.
    for (int i = 1; i <= 4; ++i) {
        rx << unsignedNumber(e, QStringLiteral("rxChannel%1").arg(i));
        tx << unsignedNumber(e, QStringLiteral("txChannel%1").arg(i));
    }
    radio->setRxChannels(rx);
    radio->setTxChannels(tx);
    radio->setProperty("buttonKind", flag(e, QStringLiteral("buttonKind")) ? 1 : 0);
    for (const char* name : {"listenOnly", "powerSwitch", "bssSwitch", "pttSwitch", "txHoldToActivate",
                             "bssHoldToActivate", "showSessionlessVad", "selcal", "standbySwitch", "reserveSwitch",
                             "rxPreventOff", "rxPreventOffLocal", "rxPriority", "rxActivateWithTx",
                             "excludeFromShortdoc", "excludeFromVolume", "excludeFromSplit",
                             "excludeFromGlobalHeadset", "carrierSpacing", "pttOnAllChannels", "volumeAdjustAllowed",
                             "sendBearing"})
        radio->setProperty(name, flag(e, QString::fromLatin1(name)));
    radio->setProperty("radioGroupID", number(e, QStringLiteral("radioGroupID")));
    radio->setProperty("radioFrequency", text(e, QStringLiteral("radioFrequency")).toFloat());
    // These two have XML names that differ from the widget's property names, so they can't join
    // the loop above.
    radio->setProperty("radioFrequencyInit", flag(e, QStringLiteral("FrequencyInit")));
    radio->setProperty("radioFrequencyChangeAllowed", flag(e, QStringLiteral("FrequencyChangeAllowed")));
    radio->setProperty("rteModeNormal", number(e, QStringLiteral("rteModeNormal")));
    radio->setProperty("rteModeSelcal", number(e, QStringLiteral("rteModeSelcal")));
    radio->setProperty("bearingAddress", text(e, QStringLiteral("bearingAddress")));
}

} // namespace

// With names A, B, C and default page 1, a last role of C gives page 2 and current C, while an
// unknown last role gives page 1 and current B. defaultRole is B in both cases.
PanelRoleChoice choosePanelRole(const QStringList& roleNames, int defaultPage, const QString& lastRole)
{
    PanelRoleChoice choice;
    const int page = qMax(0, defaultPage);
    // value() returns an empty name when the page lies beyond the list.
    choice.defaultRole = roleNames.value(page);
    const int last = roleNames.indexOf(lastRole);
    choice.lastValid = last >= 0;
    choice.page = choice.lastValid ? last : page;
    choice.current = choice.lastValid ? lastRole : choice.defaultRole;
    return choice;
}

PanelXmlRoles readPanelXmlRoles(const QDomDocument& document, const QString& reserveBefore)
{
    PanelXmlRoles roles;
    roles.reserve = reserveBefore;
    for (const QDomElement& role : descendants(document.documentElement(), QStringLiteral("termrole"))) {
        const QString name = role.attribute(QStringLiteral("role_name"));
        // Skipped before the reserve flag is read, so a role without a name can't become the
        // reserve role.
        if (name.isEmpty())
            continue;
        roles.names << name;
        if (flag(role, QStringLiteral("role_reserve")))
            roles.reserve = name;
    }
    return roles;
}

// For an area of 800 by 600, the values 10, 20, 50, 25 give x 80, y 120, width 400 and height 150.
// With w and h both 0 the size becomes 720 by 420.
QRect panelPercentRect(int x, int y, int w, int h, const QSize& area)
{
    // Added in 64 bits, because two large values from the file could overflow int.
    if (qint64(w) + h == 0) {
        w = 90;
        h = 70;
    }
    const double fx = area.width() / 100.0;
    const double fy = area.height() / 100.0;
    // Values from the file may be anything: every edge stays within what a widget can take, so
    // that neither the conversion nor QRect's own edge arithmetic leaves int.
    auto clamp = [](double v) { return int(qBound(-double(QWIDGETSIZE_MAX), v, double(QWIDGETSIZE_MAX))); };
    return QRect(clamp(x * fx), clamp(y * fy), clamp(w * fx), clamp(h * fy));
}

// Returns false before any widget is created when the role is not found. An empty role name never
// matches.
bool buildPanelXmlRole(const QDomDocument& document, const QString& role, QWidget* root, const QSize& area)
{
    QDomElement roleElement;
    for (const QDomElement& e : descendants(document.documentElement(), QStringLiteral("termrole")))
        if (!e.attribute(QStringLiteral("role_name")).isEmpty() && e.attribute(QStringLiteral("role_name")) == role) {
            roleElement = e;
            // When several roles share a name, the first in document order is built.
            break;
        }
    if (roleElement.isNull())
        return false;
    for (const XmlPanel& panel : rolePanels(roleElement)) {
        auto* tabs = new ZURVTabWidget(root);
        // Has to come before the buttons are built: their percentages refer to the size of the tab
        // widget. In a tab widget 500 wide, a button with w 10 is 50 wide.
        tabs->setGeometry(rectOf(panel.element, area));
        for (const XmlPage& pageElement : panel.pages) {
            auto* page = new QWidget;
            for (const QDomElement& b : pageElement.buttons) {
                // Type 1 is a call button and 2 a radio station; other values, including a missing
                // type (0), build nothing.
                const int type = number(b, QStringLiteral("button_type"));
                if (type == 1)
                    buildCallButton(b, page, tabs->size());
                else if (type == 2)
                    buildRadio(b, page, tabs->size());
            }
            tabs->addTab(page, pageElement.element.attribute(QStringLiteral("page_name")));
        }
    }
    return true;
}
