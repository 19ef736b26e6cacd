#pragma once

#include <QDomDocument>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// The role a panel load picks: the stored last role when the configuration knows it, else the
// default role (the name at the default page).
struct PanelRoleChoice
{
    QString defaultRole;
    QString current;
    int page = 0;       // form variant: the stack page to take
    bool lastValid = false;
};
PanelRoleChoice choosePanelRole(const QStringList& roleNames, int defaultPage, const QString& lastRole);

// The roles of an XML configuration: named "termrole" elements in document order; the reserve
// role is the last one flagged "role_reserve" (reserveBefore when none is).
struct PanelXmlRoles
{
    QStringList names;
    QString reserve;
};
PanelXmlRoles readPanelXmlRoles(const QDomDocument& document, const QString& reserveBefore);

// A rectangle given in percent of an area; w + h of 0 means 90 by 70 percent.
QRect panelPercentRect(int x, int y, int w, int h, const QSize& area);

// Builds the tab widgets of one role of an XML configuration below root (sized area); true
// when the role exists. The tab widgets are left unconnected: the binding connects them once.
bool buildPanelXmlRole(const QDomDocument& document, const QString& role, QWidget* root, const QSize& area);
