/*
 * Declares the interface Qt Designer uses to list the station and place it on a form: the const
 * methods describe the widget, and createWidget() builds one.
 */
#ifndef ZURVRADIOSTATIONED137PLUGIN_H
#define ZURVRADIOSTATIONED137PLUGIN_H

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// Designer and form-loader plug-in that creates ZURVRadioStationEd137 widgets.
class ZURVRadioStationEd137Plugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "local.norg.ZURVRadioStationEd137Plugin" FILE "zurvradiostationed137.json")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit ZURVRadioStationEd137Plugin(QObject *parent = nullptr);

    bool isContainer() const override;
    bool isInitialized() const override;
    QIcon icon() const override;
    // The XML holds what Designer gives a newly dropped widget, such as its object name and
    // default properties.
    QString domXml() const override;
    QString group() const override;
    // uic writes this name into the include line of the generated form code.
    QString includeFile() const override;
    QString name() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QWidget *createWidget(QWidget *parent) override;
    void initialize(QDesignerFormEditorInterface *core) override;

private:
    bool m_initialized = false;
};

#endif // ZURVRADIOSTATIONED137PLUGIN_H
