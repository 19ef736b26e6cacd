#include "zurvradiostationggsplugin.h"

#include "zurvradiostationggs.h"

#include <QIcon>

ZURVRadioStationGgsPlugin::ZURVRadioStationGgsPlugin(QObject *parent)
    : QObject(parent)
{
}

bool ZURVRadioStationGgsPlugin::isContainer() const
{
    return false;
}

bool ZURVRadioStationGgsPlugin::isInitialized() const
{
    return m_initialized;
}

QIcon ZURVRadioStationGgsPlugin::icon() const
{
    return QIcon();
}

// The class name and the form fragment stay untranslated: the form loader looks the class up by them.
QString ZURVRadioStationGgsPlugin::domXml() const
{
    return QStringLiteral("<widget class=\"ZURVRadioStationGgs\" name=\"ZURVRadioStationGgs\">\n</widget>");
}

QString ZURVRadioStationGgsPlugin::group() const
{
    return QString();
}

QString ZURVRadioStationGgsPlugin::includeFile() const
{
    return QStringLiteral("zurvradiostationggs.h");
}

QString ZURVRadioStationGgsPlugin::name() const
{
    return QStringLiteral("ZURVRadioStationGgs");
}

QString ZURVRadioStationGgsPlugin::toolTip() const
{
    return QString();
}

QString ZURVRadioStationGgsPlugin::whatsThis() const
{
    return QString();
}

QWidget *ZURVRadioStationGgsPlugin::createWidget(QWidget *parent)
{
    return new ZURVRadioStationGgs(parent);
}

void ZURVRadioStationGgsPlugin::initialize(QDesignerFormEditorInterface *)
{
    m_initialized = true;
}
