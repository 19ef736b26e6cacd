/*
 * Answers the questions Qt Designer and the form loader ask about a custom widget from the class
 * name, include file and factory stored at construction. Only the initialized flag changes
 * afterwards.
 */
#include "zurvstationplugin.h"

#include <QIcon>

ZURVStationPlugin::ZURVStationPlugin(QObject *parent, const QString &className, const QString &includeFile,
                                     Factory create)
    : QObject(parent), m_className(className), m_includeFile(includeFile), m_create(create)
{
}

bool ZURVStationPlugin::isContainer() const
{
    return false;
}

bool ZURVStationPlugin::isInitialized() const
{
    return m_initialized;
}

QIcon ZURVStationPlugin::icon() const
{
    return QIcon();
}

// The class name and the form fragment stay untranslated: the form loader looks the class up by them.
QString ZURVStationPlugin::domXml() const
{
    // arg() replaces both %1 marks, so the class name is also the default object name.
    return QStringLiteral("<widget class=\"%1\" name=\"%1\">\n</widget>").arg(m_className);
}

QString ZURVStationPlugin::group() const
{
    return QString();
}

QString ZURVStationPlugin::includeFile() const
{
    return m_includeFile;
}

QString ZURVStationPlugin::name() const
{
    return m_className;
}

QString ZURVStationPlugin::toolTip() const
{
    return QString();
}

QString ZURVStationPlugin::whatsThis() const
{
    return QString();
}

QWidget *ZURVStationPlugin::createWidget(QWidget *parent)
{
    return m_create(parent);
}

// The form editor is not used, so initializing only sets the flag that isInitialized() reports.
void ZURVStationPlugin::initialize(QDesignerFormEditorInterface *)
{
    m_initialized = true;
}
