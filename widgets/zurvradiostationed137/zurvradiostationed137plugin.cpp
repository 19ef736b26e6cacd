/*
 * Passes the class name, the header name and a factory lambda to ZURVStationPlugin, so the one
 * thing coded here is how a station is made, with the owner handed on as its parent.
 */
#include "zurvradiostationed137.h"
#include "zurvstationplugin.h"

// Designer and form-loader plug-in that creates ZURVRadioStationEd137 widgets.
class ZURVRadioStationEd137Plugin : public ZURVStationPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "local.norg.ZURVRadioStationEd137Plugin" FILE "zurvradiostationed137.json")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit ZURVRadioStationEd137Plugin(QObject *parent = nullptr)
        : ZURVStationPlugin(parent, QStringLiteral("ZURVRadioStationEd137"), QStringLiteral("zurvradiostationed137.h"),
                            [](QWidget *owner) -> QWidget * { return new ZURVRadioStationEd137(owner); })
    {
    }
};

#include "zurvradiostationed137plugin.moc"
