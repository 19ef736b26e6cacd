// Every id selector of the terminal GUI's theme sheets names an object of the windows the program
// builds: a rule under a name no window carries applies to nothing, and Qt says nothing of it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "core/terminalshared.h"
#include "core/terminalstartup.h"
#include "mainwindow/terminalmain.h"
#include "testsupport/stylesheetids.h"
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"
#include "windowtestfolder.h"

class TestThemeSheets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void idSelectorsNameBuiltObjects();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<P1ScriptedPeer> m_peer;
    QPointer<TerminalMain> m_window;
};

void TestThemeSheets::initTestCase()
{
    initTerminalResources();
}

void TestThemeSheets::cleanup()
{
    delete m_window;
    m_peer.reset();
    m_dir.reset();
}

void TestThemeSheets::idSelectorsNameBuiltObjects()
{
    QVERIFY(PrepareWindowTest(m_dir, m_peer));
    // The demo panel: the panel widgets' own parts are named by their plug-ins.
    QFile demo(QStringLiteral(ZEDI_DEMO_PANEL));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    m_peer->SetForm(demo.readAll()
                        .replace("@TITLE@", QByteArray("Позиция 1").toBase64())
                        .replace("@PEER_NAME@", QByteArray("Позиция 2")));
    m_window = new TerminalMain;
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    QVERIFY(QTest::qWaitFor([&] { return m_peer->ConfigurationRequested(); }, TestSupport::ProgramStartMs));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->isGuiLoading(); }, TestSupport::ScaledMs(5000)));
    QList<QObject*> roots;
    for (QWidget* top : QApplication::topLevelWidgets())
        roots << top;
    const QSet<QString> names = TestSupport::ObjectNamesOf(roots);
    const QSet<QString> allowed = {
        // Named only while the program runs: the holder of each PTT device key of the device
        // selector, made when the devices are shown.
        QStringLiteral("underlay"),
        // Not an object: the dialer's own sheet keeps a rule for a hang-up key its form does not
        // have, and the theme's dialer sheet repeats that sheet rule for rule.
        QStringLiteral("btHangup"),
    };
    QStringList folders = {QStringLiteral(":/styles/")};
    for (const QString& theme : QDir(QStringLiteral(":/styles/")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << QStringLiteral(":/styles/%1/").arg(theme);
    QCOMPARE(folders.size(), 3);
    // The conference window's sheet is the conference GUI's; that program's test checks it.
    QStringList unknown =
        TestSupport::UnknownStyleSheetIds(folders, names, allowed, {QStringLiteral("25_conference.css")});
    // The sheets the forms set on their own widgets select by object name the same way.
    unknown << TestSupport::UnknownOwnSheetIds(names, allowed);
    for (const QString& line : unknown)
        qWarning("no object is named by %s", qPrintable(line));
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("%1 id selectors name no object").arg(unknown.size())));

    // Pictures of the dialogs whose theme rules reach them now, in each theme, for review.
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    for (const QString& theme : {QString(), QStringLiteral("green"), QStringLiteral("quorvel")}) {
        qApp->setStyleSheet(themeStyleSheet(theme));
        for (const char* name : {"radioFreq", "shortDoc", "interceptList", "OperatorLoginDialog"}) {
            auto* dialog = m_window->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(dialog, name);
            dialog->show();
            QVERIFY2(!dialog->isWindow() || QTest::qWaitForWindowExposed(dialog), name);
            // The frequency field's page, and one waiting call in the intercept list.
            if (auto* pages = dialog->findChild<QStackedWidget*>(QStringLiteral("stackPages")))
                pages->setCurrentIndex(1);
            if (auto* calls = dialog->findChild<QTreeWidget*>(QStringLiteral("tvChannels"))) {
                new QTreeWidgetItem(calls, {QStringLiteral("Позиция 2 < Иванов Пётр Сергеевич")});
                calls->setCurrentItem(new QTreeWidgetItem(calls, {QStringLiteral("Позиция 3 < Смирнова А. В.")}));
            }
            QVERIFY(dialog->grab().save(QStringLiteral("%1/%2%3.png")
                                            .arg(shots, QLatin1String(name),
                                                 theme.isEmpty() ? QString() : QLatin1Char('-') + theme)));
            dialog->hide();
        }
    }
    qApp->setStyleSheet(QString());
}

ZEDI_TEST_MAIN(TestThemeSheets)
#include "tst_themesheets.moc"
