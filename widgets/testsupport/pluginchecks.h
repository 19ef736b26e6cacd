#ifndef PLUGINCHECKS_H
#define PLUGINCHECKS_H

// Checks shared by the tests that load a widget library's plug-in file the way Qt Designer and
// the GUIs' form loader do. They use the QtTest macros, so a failed check returns from the
// helper; call them through PLUGIN_CHECK, which then ends the test function too.

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QScopedPointer>
#include <QUiLoader>
#include <QWidget>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#define PLUGIN_CHECK(call)                  \
    do {                                    \
        call;                               \
        if (QTest::currentTestFailed())     \
            return;                         \
    } while (false)

namespace PluginChecks {

// Loads the plug-in and checks what the loader reports: IID "local.norg.<pluginClass>", the
// class name, the one key, and an instance that is a designer custom widget plug-in.
inline void checkLoaderMetadata(QPluginLoader &loader, const char *pluginClass, const QString &key)
{
    const bool loaded = loader.load();
    // A widget class missed by moc makes the loader skip the plug-in with only this message.
    qInfo() << "plug-in load:" << loaded << loader.errorString();
    QVERIFY2(loaded, qPrintable(loader.errorString()));

    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value("IID").toString(), QStringLiteral("local.norg.") + QLatin1String(pluginClass));
    QCOMPARE(meta.value("className").toString(), QString(pluginClass));
    QCOMPARE(meta.value("MetaData").toObject().value("Keys").toArray(), QJsonArray{key});

    QObject *instance = loader.instance();
    QVERIFY(instance);
    QVERIFY(instance->qt_metacast(pluginClass));
    QVERIFY(instance->qt_metacast("QDesignerCustomWidgetInterface"));
    QVERIFY(instance->qt_metacast("org.qt-project.QDesignerCustomWidgetInterface"));
}

// The designer interface of the plug-in file's instance.
inline void designerInterface(QPluginLoader &loader, QDesignerCustomWidgetInterface *&plugin)
{
    plugin = qobject_cast<QDesignerCustomWidgetInterface *>(loader.instance());
    QVERIFY2(plugin, qPrintable(loader.errorString()));
}

// Initialising twice is harmless.
inline void checkInitialise(QDesignerCustomWidgetInterface *plugin)
{
    QVERIFY(!plugin->isInitialized());
    plugin->initialize(nullptr);
    plugin->initialize(nullptr);
    QVERIFY(plugin->isInitialized());
}

// createWidget() makes a widget of the class without a parent (free) and one with parent (child).
inline void createWidgets(QDesignerCustomWidgetInterface *plugin, const char *widgetClass, QWidget &parent,
                          QScopedPointer<QWidget> &free, QWidget *&child)
{
    free.reset(plugin->createWidget(nullptr));
    QVERIFY(free);
    QCOMPARE(free->metaObject()->className(), widgetClass);
    QVERIFY(!free->parentWidget());
    child = plugin->createWidget(&parent);
    QCOMPARE(child->parentWidget(), &parent);
}

// The library's qt_plugin_instance() gives the same object every time.
inline void checkInstanceFunction(const QString &file, QObject *&first)
{
    QLibrary library(file);
    using InstanceFunction = QObject *(*)();
    auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
    QVERIFY2(instance, qPrintable(library.errorString()));
    first = instance();
    QVERIFY(first);
    QCOMPARE(instance(), first);
}

// Builds the form with a form loader that finds the plug-ins in pluginDir and offers widgetClass.
inline void loadForm(const QString &pluginDir, const QByteArray &form, const QString &widgetClass,
                     QScopedPointer<QWidget> &panel)
{
    QUiLoader loader;
    loader.addPluginPath(pluginDir);
    QVERIFY(loader.availableWidgets().contains(widgetClass));
    QBuffer buffer;
    buffer.setData(form);
    panel.reset(loader.load(&buffer));
    QVERIFY2(panel, qPrintable(loader.errorString()));
}

} // namespace PluginChecks

#endif // PLUGINCHECKS_H
