#ifndef ZURVSTATIONPLUGIN_H
#define ZURVSTATIONPLUGIN_H

#include "zurvradiostation_global.h"

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// What the designer and form-loader plug-ins of the radio station widgets share: a widget
// named after its class, in no group, with no icon or tool tip. A plug-in class adds its
// metadata (Q_PLUGIN_METADATA, Q_INTERFACES) and hands over its class name, include file and
// a function that creates the widget.
class ZURVRADIOSTATION_EXPORT ZURVStationPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    using Factory = QWidget *(*)(QWidget *parent);

    ZURVStationPlugin(QObject *parent, const QString &className, const QString &includeFile, Factory create);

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
    const QString m_className;
    const QString m_includeFile;
    const Factory m_create;
    bool m_initialized = false;
};

#endif // ZURVSTATIONPLUGIN_H
