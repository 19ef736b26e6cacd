/*
 * Declares a Qt Designer custom widget plug-in: Qt finds it through the metadata and interface
 * macros, reads the descriptive getters and asks createWidget() for instances.
 */
#ifndef ZURVRADIOSTATIONGGSPLUGIN_H
#define ZURVRADIOSTATIONGGSPLUGIN_H

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// Designer and form-loader plug-in that creates ZURVRadioStationGgs widgets.
class ZURVRadioStationGgsPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "local.norg.ZURVRadioStationGgsPlugin" FILE "zurvradiostationggs.json")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit ZURVRadioStationGgsPlugin(QObject *parent = nullptr);

    // Designer lets a form's author drop child widgets into the widget only if this returns true.
    bool isContainer() const override;
    bool isInitialized() const override;
    QIcon icon() const override;
    // The XML for a newly dropped widget; its class attribute has to match name().
    QString domXml() const override;
    QString group() const override;
    QString includeFile() const override;
    QString name() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QWidget *createWidget(QWidget *parent) override;
    void initialize(QDesignerFormEditorInterface *core) override;

private:
    bool m_initialized = false;
};

#endif // ZURVRADIOSTATIONGGSPLUGIN_H
