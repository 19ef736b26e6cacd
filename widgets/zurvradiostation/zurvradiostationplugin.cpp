/*
 * Registers ZURVRadioStation with Qt Designer and the form loader by handing its class name,
 * header and factory to the shared plug-in base.
 */
#include "zurvradiostation.h"
#include "zurvstationplugin.h"

// Designer and form-loader plug-in that creates ZURVRadioStation widgets.
class ZURVRadioStationPlugin : public ZURVStationPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "local.norg.ZURVRadioStationPlugin" FILE "zurvradiostation.json")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    // The lambda captures nothing, which lets it convert to the plain function pointer Factory.
    explicit ZURVRadioStationPlugin(QObject *parent = nullptr)
        : ZURVStationPlugin(parent, QStringLiteral("ZURVRadioStation"), QStringLiteral("zurvradiostation.h"),
                            [](QWidget *owner) -> QWidget * { return new ZURVRadioStation(owner); })
    {
    }
};

#include "zurvradiostationplugin.moc"
