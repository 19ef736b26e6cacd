/*
 * Declares the interface through which a Qt host learns the widget's name, group and form
 * fragment, then asks for instances. The metadata macro makes the library loadable as a plug-in,
 * and the interface macro lets qobject_cast find the designer interface.
 */
#ifndef ZURVTABWIDGETPLUGIN_H
#define ZURVTABWIDGETPLUGIN_H

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// Designer and form-loader plug-in that creates ZURVTabWidget page containers.
class ZURVTabWidgetPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "local.norg.ZURVTabWidgetPlugin" FILE "zurvtabwidget.json")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit ZURVTabWidgetPlugin(QObject *parent = nullptr);

    bool isContainer() const override;
    bool isInitialized() const override;
    QIcon icon() const override;
    QString domXml() const override;
    QString group() const override;
    QString includeFile() const override;
    QString name() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QWidget *createWidget(QWidget *parent) override;
    void initialize(QDesignerFormEditorInterface *core) override;

private:
    // Goes from false to true in initialize() and is not reset, so repeated calls change nothing.
    bool m_initialized = false;
};

#endif // ZURVTABWIDGETPLUGIN_H
