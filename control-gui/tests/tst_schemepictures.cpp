// The control GUI's main window after the program's resource registration: the scheme shows
// the pictures of a position, an ED-137 radio and a gateway, and every tool bar action has its
// icon. Writes a screenshot to ZEDI_SCREENSHOT_DIR.

#include "appstate.h"
#include "cguitestsupport.h"
#include "controlsettings.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "diagramview.h"
#include "mainwindow.h"
#include "terminaleditorresources.h"

#include <QAction>
#include <QGraphicsView>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include "testsupport/testmain.h"

// Drives a real MainWindow and inspects what it would paint. Settings, user and database profile
// are put in place first, then three elements are added to the window's own scene, the window is
// shown, and the icons are read back as pixels. The tool bar buttons are then checked as a group,
// so that one failure names them together.
class TestSchemePictures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initTerminalEditorResources(); }
    void schemeAndToolBars();
};

// QVERIFY returns from this function on failure, so the later steps can use the scene and the
// items without further null checks.
void TestSchemePictures::schemeAndToolBars()
{
    CguiTest::ScratchProgram program;
    program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\n");
    program.useSettingsPaths();
    resetCurrentUser();
    // These globals are set before the window is constructed, so its constructor already runs with
    // a known user, profile and mode.
    currentDbProfile = defaultDbProfile();
    trainerEnabled = false;
    MainWindow window;
    DiagramScene* scene = window.scene();
    QVERIFY(scene);
    const struct { int type; const char* title; QPointF at; } elements[] = {
        {1, "РМ 1", QPointF(120, 120)}, {111, "Радио ED-137", QPointF(320, 120)}, {3, "Шлюз", QPointF(520, 120)}};
    QList<DiagramItem*> items;
    for (const auto& e : elements) {
        // The number passed is the list size plus one, so the elements get 1, 2 and 3.
        DiagramItem* item = scene->createDiagramItem(e.type, QString::fromUtf8(e.title), int(items.size()) + 1, QString());
        QVERIFY(item);
        scene->addItem(item);
        item->setPos(e.at);
        items << item;
    }
    window.resize(1280, 1024);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.view()->centerOn(320, 120);
    QApplication::processEvents();
    for (DiagramItem* item : items) {
        QVERIFY2(!item->icon().isNull(), qPrintable(item->iconName()));
        // A picture, not an empty square: some pixels are drawn.
        const QImage image = item->icon().toImage();
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        // More than a tenth of the pixels must not be fully transparent: a 48 by 48 picture has
        // 2304, so 231 are enough and 230 are not.
        QVERIFY2(drawn > image.width() * image.height() / 10, qPrintable(item->iconName()));
    }
    QStringList bare;
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            if (!button->isVisible() || button->objectName() == QLatin1String("qt_toolbar_ext_button"))
                continue;
            // The action's icon is used just when the button has none of its own.
            const QIcon icon = button->icon().isNull() && button->defaultAction() ? button->defaultAction()->icon()
                                                                                 : button->icon();
            if (icon.pixmap(24).isNull())
                bare << bar->objectName() + QLatin1Char('/') + button->objectName() + QLatin1Char('/') + button->text();
        }
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join(QLatin1Char(' '))));
    CguiTest::writeScreenshot(&window, QStringLiteral("scheme-pictures.png"));
}

ZEDI_TEST_MAIN(TestSchemePictures)
#include "tst_schemepictures.moc"
