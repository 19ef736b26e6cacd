/*
 * Describes ZURVButton to Qt Designer and creates its instances. The editor calls initialize,
 * reads the strings for the widget box and the form, then asks createWidget for buttons. The only
 * state kept is m_initialized, which initialize sets and isInitialized reports.
 */
#include "zurvbuttonplugin.h"

#include "zurvbutton.h"

#include <QIcon>

ZURVButtonPlugin::ZURVButtonPlugin(QObject *parent)
    : QObject(parent)
{
}

bool ZURVButtonPlugin::isContainer() const
{
    // False tells Designer not to accept other widgets dropped into the button.
    return false;
}

bool ZURVButtonPlugin::isInitialized() const
{
    return m_initialized;
}

QIcon ZURVButtonPlugin::icon() const
{
    return QIcon(QStringLiteral(":/icons/button.png"));
}

// The class name and the form fragment stay untranslated: the form loader looks the class up by them.
QString ZURVButtonPlugin::domXml() const
{
    return QStringLiteral("<ui language=\"c++\"><widget class=\"ZURVButton\" name=\"ZURVButton\" /></ui>");
}

QString ZURVButtonPlugin::group() const
{
    return tr("PELO");
}

QString ZURVButtonPlugin::includeFile() const
{
    return QStringLiteral("zurvbutton.h");
}

QString ZURVButtonPlugin::name() const
{
    return QStringLiteral("ZURVButton");
}

QString ZURVButtonPlugin::toolTip() const
{
    return tr("ZURV Button widget");
}

QString ZURVButtonPlugin::whatsThis() const
{
    return tr("See <i>ZURV</i> documentation.");
}

QWidget *ZURVButtonPlugin::createWidget(QWidget *parent)
{
    return new ZURVButton(parent);
}

// The form editor passed in is not used, since the plugin registers no editor extensions.
void ZURVButtonPlugin::initialize(QDesignerFormEditorInterface *)
{
    m_initialized = true;
}
