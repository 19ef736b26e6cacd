/*
 * Describes one widget class to its host through fixed strings and flags, and builds an instance
 * on request; the only state is a flag that initialize() sets and isInitialized() reports.
 */
#include "zurvtabwidgetplugin.h"

#include "zurvtabwidget.h"

#include <QIcon>

ZURVTabWidgetPlugin::ZURVTabWidgetPlugin(QObject *parent)
    : QObject(parent)
{
}

bool ZURVTabWidgetPlugin::isContainer() const
{
    return false;
}

bool ZURVTabWidgetPlugin::isInitialized() const
{
    return m_initialized;
}

QIcon ZURVTabWidgetPlugin::icon() const
{
    return QIcon(QStringLiteral(":/zurvtabwidget/icons/tab.png"));
}

// The class name and the form fragment stay untranslated: the form loader looks the class up by them.
QString ZURVTabWidgetPlugin::domXml() const
{
    return QStringLiteral("<ui language=\"c++\"><widget class=\"ZURVTabWidget\" name=\"zurvTabWidget\" /></ui>");
}

QString ZURVTabWidgetPlugin::group() const
{
    return tr("PELO");
}

QString ZURVTabWidgetPlugin::includeFile() const
{
    return QStringLiteral("zurvtabwidget.h");
}

QString ZURVTabWidgetPlugin::name() const
{
    // Must equal the class attribute in domXml() and the class that createWidget() builds, so
    // rename all three together.
    return QStringLiteral("ZURVTabWidget");
}

QString ZURVTabWidgetPlugin::toolTip() const
{
    return tr("ZURV Tab widget");
}

QString ZURVTabWidgetPlugin::whatsThis() const
{
    return tr("See <i>ZURV</i> documentation.");
}

QWidget *ZURVTabWidgetPlugin::createWidget(QWidget *parent)
{
    // The parent owns the new widget; with a null parent the caller must delete it.
    return new ZURVTabWidget(parent);
}

void ZURVTabWidgetPlugin::initialize(QDesignerFormEditorInterface *)
{
    m_initialized = true;
}
