#include "zurvradiostationplugin.h"

#include "zurvradiostation.h"

#include <QIcon>

ZURVRadioStationPlugin::ZURVRadioStationPlugin(QObject *parent)
    : QObject(parent)
{
}

bool ZURVRadioStationPlugin::isContainer() const
{
    return false;
}

bool ZURVRadioStationPlugin::isInitialized() const
{
    return m_initialized;
}

QIcon ZURVRadioStationPlugin::icon() const
{
    return QIcon();
}

// The class name and the form fragment stay untranslated: the form loader looks the class up by them.
QString ZURVRadioStationPlugin::domXml() const
{
    return QStringLiteral("<widget class=\"ZURVRadioStation\" name=\"ZURVRadioStation\">\n</widget>");
}

QString ZURVRadioStationPlugin::group() const
{
    return QString();
}

QString ZURVRadioStationPlugin::includeFile() const
{
    return QStringLiteral("zurvradiostation.h");
}

QString ZURVRadioStationPlugin::name() const
{
    return QStringLiteral("ZURVRadioStation");
}

QString ZURVRadioStationPlugin::toolTip() const
{
    return QString();
}

QString ZURVRadioStationPlugin::whatsThis() const
{
    return QString();
}

QWidget *ZURVRadioStationPlugin::createWidget(QWidget *parent)
{
    return new ZURVRadioStation(parent);
}

void ZURVRadioStationPlugin::initialize(QDesignerFormEditorInterface *)
{
    m_initialized = true;
}
