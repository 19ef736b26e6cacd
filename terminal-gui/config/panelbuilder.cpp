#include "config/panelbuilder.h"

#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvtabwidget.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QWidget>

namespace {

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

bool flag(const QDomElement& element, const QString& name)
{
    return text(element, name) == QLatin1String("true");
}

int number(const QDomElement& element, const QString& name)
{
    return text(element, name).toInt();
}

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

void buildCallButton(const QDomElement& e, QWidget* page, const QSize& area)
{
    auto* button = new ZURVButton(page);
    button->setButtonID(e.attribute(QStringLiteral("id")));
    button->setText(text(e, QStringLiteral("button_name")));
    button->setGeometry(rectOf(e, area));
    button->setCalled(text(e, QStringLiteral("called")));
    button->setCaller(text(e, QStringLiteral("caller")));
    button->setProperty("channelID", number(e, QStringLiteral("channelID")));
    for (const char* name : {"simplex", "halfduplex", "autoanswer", "emergency", "DTMFNeedDialer",
                             "simultaneousActivate", "confCircular", "volumeAdjustAllowed", "muteIncomingCall",
                             "playMoh", "parallelChannel"})
        button->setProperty(name, flag(e, QString::fromLatin1(name)));
    button->setProperty("DTMF", text(e, QStringLiteral("DTMF")));
    const bool noFixation = flag(e, QStringLiteral("simplex")) || flag(e, QStringLiteral("halfduplex")) ||
                            flag(e, QStringLiteral("nofixation"));
    button->setButtonKind(noFixation ? ZURVButton::NoFixationKind : ZURVButton::FixationKind);
    button->setCircularList(text(e, QStringLiteral("circularList")).split(QLatin1Char(',')));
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
    radio->setProperty("radioFrequencyInit", flag(e, QStringLiteral("FrequencyInit")));
    radio->setProperty("radioFrequencyChangeAllowed", flag(e, QStringLiteral("FrequencyChangeAllowed")));
    radio->setProperty("rteModeNormal", number(e, QStringLiteral("rteModeNormal")));
    radio->setProperty("rteModeSelcal", number(e, QStringLiteral("rteModeSelcal")));
    radio->setProperty("bearingAddress", text(e, QStringLiteral("bearingAddress")));
}

} // namespace

PanelRoleChoice choosePanelRole(const QStringList& roleNames, int defaultPage, const QString& lastRole)
{
    PanelRoleChoice choice;
    const int page = qMax(0, defaultPage);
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
        if (name.isEmpty())
            continue;
        roles.names << name;
        if (flag(role, QStringLiteral("role_reserve")))
            roles.reserve = name;
    }
    return roles;
}

QRect panelPercentRect(int x, int y, int w, int h, const QSize& area)
{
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

bool buildPanelXmlRole(const QDomDocument& document, const QString& role, QWidget* root, const QSize& area)
{
    QDomElement roleElement;
    for (const QDomElement& e : descendants(document.documentElement(), QStringLiteral("termrole")))
        if (!e.attribute(QStringLiteral("role_name")).isEmpty() && e.attribute(QStringLiteral("role_name")) == role) {
            roleElement = e;
            break;
        }
    if (roleElement.isNull())
        return false;
    for (const QDomElement& panel : descendants(roleElement, QStringLiteral("termpanel"))) {
        auto* tabs = new ZURVTabWidget(root);
        tabs->setGeometry(rectOf(panel, area));
        for (const QDomElement& pageElement : descendants(panel, QStringLiteral("termpage"))) {
            auto* page = new QWidget;
            for (const QDomElement& b : descendants(pageElement, QStringLiteral("termbutton"))) {
                const int type = number(b, QStringLiteral("button_type"));
                if (type == 1)
                    buildCallButton(b, page, tabs->size());
                else if (type == 2)
                    buildRadio(b, page, tabs->size());
            }
            tabs->addTab(page, pageElement.attribute(QStringLiteral("page_name")));
        }
    }
    return true;
}
