/*
 * Gives the shared plug-in base the class name, the header name and a factory for one widget kind,
 * and adds no behaviour of its own.
 */
#include "zurvradiostationggs.h"
#include "zurvstationplugin.h"

// Designer and form-loader plug-in that creates ZURVRadioStationGgs widgets.
class ZURVRadioStationGgsPlugin : public ZURVStationPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "local.norg.ZURVRadioStationGgsPlugin" FILE "zurvradiostationggs.json")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    // The factory lambda captures nothing, so it does not depend on this object's life.
    explicit ZURVRadioStationGgsPlugin(QObject *parent = nullptr)
        : ZURVStationPlugin(parent, QStringLiteral("ZURVRadioStationGgs"), QStringLiteral("zurvradiostationggs.h"),
                            [](QWidget *owner) -> QWidget * { return new ZURVRadioStationGgs(owner); })
    {
    }
};

#include "zurvradiostationggsplugin.moc"
