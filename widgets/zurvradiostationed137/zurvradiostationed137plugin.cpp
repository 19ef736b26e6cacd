#include "zurvradiostationed137plugin.h"

#include "zurvradiostationed137.h"

#include <QIcon>

ZURVRadioStationEd137Plugin::ZURVRadioStationEd137Plugin(QObject *parent)
    : QObject(parent)
{
}

bool ZURVRadioStationEd137Plugin::isContainer() const
{
    return false;
}

bool ZURVRadioStationEd137Plugin::isInitialized() const
{
    return m_initialized;
}

QIcon ZURVRadioStationEd137Plugin::icon() const
{
    return QIcon();
}

// The class name and the form fragment stay untranslated: the form loader looks the class up by them.
QString ZURVRadioStationEd137Plugin::domXml() const
{
    return QStringLiteral("<widget class=\"ZURVRadioStationEd137\" name=\"ZURVRadioStationEd137\">\n</widget>");
}

QString ZURVRadioStationEd137Plugin::group() const
{
    return QString();
}

QString ZURVRadioStationEd137Plugin::includeFile() const
{
    return QStringLiteral("zurvradiostationed137.h");
}

QString ZURVRadioStationEd137Plugin::name() const
{
    return QStringLiteral("ZURVRadioStationEd137");
}

QString ZURVRadioStationEd137Plugin::toolTip() const
{
    return QString();
}

QString ZURVRadioStationEd137Plugin::whatsThis() const
{
    return QString();
}

QWidget *ZURVRadioStationEd137Plugin::createWidget(QWidget *parent)
{
    return new ZURVRadioStationEd137(parent);
}

void ZURVRadioStationEd137Plugin::initialize(QDesignerFormEditorInterface *)
{
    m_initialized = true;
}
