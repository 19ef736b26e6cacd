#include "controlguistartup.h"

#include "appstate.h"
#include "gui/aboutdialog.h"
#include "controlsettings.h"
#include "database/firebirdenv.h"
#include "database/fbsignals.h"
#include "gui/idledetector.h"
#include "gui/singleinstance.h"
#include "settings/settingstext.h"
#include "logindialog.h"
#include "mainwindow.h"
#include "stopsignals.h"
#include "terminallink/intstringhash.h"
#include "tooltipproxystyle.h"
#include "version/buildversion.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScreen>
#include <QSettings>
#include <QSplashScreen>
#include <QTextCodec>
#include <QTranslator>
#include <QWindow>

#include <memory>

#include <mutex>

// Every resource file of the library: resources in a static library are dropped by the linker
// unless the program that links it registers them, so this is the one place that does.
static void initResourcesOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(controlgui);
        Q_INIT_RESOURCE(scheme);
        Q_INIT_RESOURCE(terminallink);
        Q_INIT_RESOURCE(mediabroadcaster);
        Q_INIT_RESOURCE(mediabroadcaster_images);
        Q_INIT_RESOURCE(trainerupdater);
        Q_INIT_RESOURCE(trainerupdater_images);
        Q_INIT_RESOURCE(deviceeditors);
        Q_INIT_RESOURCE(deviceeditors_images);
        Q_INIT_RESOURCE(gatewaysnmp);
        Q_INIT_RESOURCE(controlgui_images);
        AboutDialog::initResources();
    });
}

void initControlGuiResources()
{
    initResourcesOnce();
}

namespace {

std::function<void(QApplication&)>& startupHook()
{
    static std::function<void(QApplication&)> hook;
    return hook;
}

// The technician account of the built-in database: its name is its password too.
const char* const TechnicianUser = ZEDI_DB_TECHNICIAN;
const char* const TechnicianPassword = ZEDI_DB_TECHNICIAN;

} // namespace

void readStartupProfile(QSettings& main, QSettings& db, const QString& argument, bool titleFromCurrent)
{
    QString key = main.value(QStringLiteral("MAIN/LastDbIndex"), QString()).toString();
    if (argument.startsWith(QLatin1String("db"), Qt::CaseInsensitive))
        key = argument.mid(2);
    bool ok = false;
    const uint port = db.value(QStringLiteral("MAIN/P3Port"), currentDbProfile.p3Port).toString().toUInt(&ok, 10);
    currentDbProfile.p3Port = ok && port <= 0xFFFF ? quint16(port) : quint16(39001);
    currentDbProfile.index = quint16(key.toUInt());
    db.beginGroup(QStringLiteral("DB%1").arg(key));
    currentDbProfile.title = db.value(QStringLiteral("title"), titleFromCurrent ? currentDbProfile.title : QString())
                                 .toString();
    currentDbProfile.host = db.value(QStringLiteral("host"), currentDbProfile.host).toString();
    currentDbProfile.file = db.value(QStringLiteral("file"), currentDbProfile.file).toString();
    currentDbProfile.user = db.value(QStringLiteral("user"), currentDbProfile.user).toString();
    currentDbProfile.password = settingsText(db.value(QStringLiteral("pwd"), currentDbProfile.password));
    db.endGroup();
    currentDbProfile.p3Host = currentDbProfile.host;
}

namespace {

QString chooseLanguage(QSettings& main)
{
    QString language = main.value(QStringLiteral("MAIN/Lang"), QString()).toString();
    if (!language.isEmpty())
        return language;
    {
        ZURVDatabase probe(currentDbProfile.host, currentDbProfile.file, currentDbProfile.user,
                           currentDbProfile.password);
        probe.attach();
        QString error;
        language = probe.db.isOpen() ? probe.dbLanguage(error) : QString();
    }
    if (!language.isEmpty()) {
        main.setValue(QStringLiteral("MAIN/Lang"), language);
        syncPrivateSettings(main);
        return language;
    }
    return QLocale::system().bcp47Name().left(2);
}

void installTranslators(QApplication& app, const QString& programFile, const QString& language)
{
    const QFileInfo program(programFile);
    const QString programDir = program.absolutePath();
    const QString baseName = program.completeBaseName();
    const QString qmName = QStringLiteral("%1_%2.qm").arg(baseName, language);
    QString translationsDir;
    for (const QString& dir : {programDir, programDir + QStringLiteral("/translations")}) {
        if (QFileInfo::exists(QStringLiteral("%1/%2").arg(dir, qmName))) {
            translationsDir = dir;
            break;
        }
    }
    appLocale = translationsDir.isEmpty() ? QLocale(QLocale::Russian, QLocale::Russia)
                                          : QLocale(QLocale::English, QLocale::UnitedStates);
    auto* qtTranslator = new QTranslator(&app);
    qtTranslator->load(QStringLiteral("qt_") + appLocale.name(), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    app.installTranslator(qtTranslator);
    if (translationsDir.isEmpty())
        return;
    const QStringList modules = {baseName,
                                 QStringLiteral("zurvbuttonplugin"),
                                 QStringLiteral("zurvradiostationplugin"),
                                 QStringLiteral("zurvradiostationggsplugin"),
                                 QStringLiteral("zurvradiostationed137plugin"),
                                 QStringLiteral("zurvtabwidgetplugin")};
    for (const QString& module : modules) {
        auto* translator = new QTranslator(&app);
        if (translator->load(module + QLatin1Char('_') + language, translationsDir))
            app.installTranslator(translator);
        else
            translator->deleteLater();
    }
}

void cleanTmpDir()
{
    QDir().mkpath(tmpDir);
    QDir dir(tmpDir);
    const QStringList files =
        dir.entryList({QStringLiteral("*.tmp"), QStringLiteral("*.ui"), QStringLiteral("*.ch")}, QDir::Files);
    for (const QString& name : files)
        dir.remove(name);
}

bool isCloseAll(const QString& text)
{
    return text == QLatin1String("--closeall") || text == QLatin1String("-ca");
}

} // namespace

QString builtInStyleSheets()
{
    QString text;
    QDirIterator it(QStringLiteral(":/styles"), {QStringLiteral("*.css")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void setControlGuiStartupHook(std::function<void(QApplication&)> hook)
{
    startupHook() = std::move(hook);
}

int runControlGui(int argc, char** argv)
{
    const QString programFile = QString::fromLocal8Bit(argv[0]);
    if (argc == 2) {
        const QString only = QString::fromLocal8Bit(argv[1]).trimmed();
        if (only == QLatin1String("--version") || only == QLatin1String("-v")) {
            qInfo().noquote() << QStringLiteral("ZEDI Control GUI ") + GetBuildInfo();
            return 0;
        }
    }

    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    if (user == QLatin1String("root")) {
        qInfo().noquote() << QStringLiteral("ZEDI Control GUI should not be run as root!");
        return 0;
    }

    mainConfigFile = mainConfigFileFor(programFile);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    {
        QSettings main(mainConfigFile, QSettings::IniFormat);
        const QString highDpi = main.value(QStringLiteral("MAIN/HighDPI"), QStringLiteral("1")).toString();
        if (!highDpi.isEmpty()) {
            qputenv("QT_SCALE_FACTOR", highDpi.toLocal8Bit());
            QCoreApplication::setAttribute(highDpi == QLatin1String("1") ? Qt::AA_DisableHighDpiScaling
                                                                          : Qt::AA_EnableHighDpiScaling);
        }
    }

    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]).trimmed() : QString();
    auto app = std::make_unique<SingleApplication>(argc, argv);
    // Without a folder of this account's for the lock a second window could run beside this one
    // unseen, or another account could hold the lock: nothing starts.
    if (!app->startError().isEmpty()) {
        qWarning().noquote() << QStringLiteral("ZEDI Control GUI cannot start: %1").arg(app->startError());
        return 1;
    }
    // A running instance takes the argument (it closes itself on a close-all); this one ends.
    if (app->sendMessage(argument, 5000) || isCloseAll(argument))
        return 0;
    if (startupHook())
        startupHook()(*app);
    initResourcesOnce();

    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    setConfigFilePaths(programFile);
    QCoreApplication::setApplicationVersion(GetSystemVersion());
    QCoreApplication::setApplicationName(QStringLiteral("ZEDI Control"));
    QCoreApplication::setOrganizationName(QStringLiteral("NORG"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(ZEDI_ORG_DOMAIN));

    const QString programDir = QFileInfo(programFile).absolutePath();
    makeWorkDirsAbsolute(programDir);
    cleanTmpDir();
    // An embedded database (empty host) shares its file with the collector only when both run
    // the engine in Classic mode; the setting must be in place before the client library loads.
    useEmbeddedClassicMode(programDir + QStringLiteral("/config/firebird"));
    // SIGINT and SIGTERM end the program below, in order; the client library must not close the
    // database underneath it first.
    auto stopSignals = std::make_unique<StopSignals>();
    keepDatabaseOnSignals();

    resetCurrentUser();
    currentDbProfile = defaultDbProfile();
    timeZoneDiffHours = 0;
    trainerEnabled = false;
    alerterEnabled = false;
    screensaverMinutes = 0;

    migrateSettings();

    auto mainSettings = std::make_unique<QSettings>(mainConfigFile, QSettings::IniFormat);
    openIniSettings(*mainSettings);
    auto dbSettings = std::make_unique<QSettings>(dbConfigFile, QSettings::IniFormat);
    openIniSettings(*dbSettings);
    readStartupProfile(*mainSettings, *dbSettings, argument, false);

    installTranslators(*app, programFile, chooseLanguage(*mainSettings));
    app->setStyle(new TooltipProxyStyle(app->style()));
    app->setStyleSheet(app->styleSheet() + builtInStyleSheets());
    applicationTitle = defaultApplicationTitle();

    auto* idle = new IdleDetector(app.get());
    idleDetector = idle;

    int exitCode = 0;
    {
        MainWindow window;
        app->setActivationWindow(&window);
        QObject::connect(app.get(), &SingleApplication::messageReceived, &window, &MainWindow::singleappmessage);
        // Until the window is shown, closing it ends nothing: a close-all then ends the login
        // loops (dialog included) and start-up returns without running the program.
        bool closeRequested = false;
        QObject::connect(app.get(), &SingleApplication::messageReceived, &window, [&](const QString& message) {
            if (isCloseAll(message) && !window.isVisible()) {
                closeRequested = true;
                QCoreApplication::exit(0);
            }
        });
        // A stop signal ends it as a close-all does, in the login loops too; with no window
        // left to close (another top-level window open) the main loop ends all the same.
        QObject::connect(stopSignals.get(), &StopSignals::stopAsked, &window, [&](const QString& name) {
            if (window.isVisible())
                window.closeWithoutQuestion(name);
            closeRequested = true;
            QCoreApplication::exit(0);
        });
        closeRequested = !stopSignals->asked().isEmpty();
        app->installEventFilter(idle);
        QObject::connect(idle, &IdleDetector::userInactive, &window, &MainWindow::userIdle, Qt::QueuedConnection);

        // The technician account logs in on its own unless "Debug/AutoLogin" is switched off;
        // then the dialog asks for a user and a password.
        QString loginUser;
        QString loginPassword;
        bool autoLogin = true;
        bool haveCredentials = false;
        bool first = true;
        bool cancelled = false;
        QString failure;
        for (;;) {
            window.showSplash(QObject::tr("Инициализация...."));
            if (closeRequested)
                break;
            if (first) {
                first = false;
                readStartupProfile(*mainSettings, *dbSettings, argument, true);
                autoLogin = mainSettings->value(QStringLiteral("Debug/AutoLogin"), true).toBool();
                if (autoLogin) {
                    loginUser = mainSettings->value(QStringLiteral("Debug/AutoLoginUser"),
                                                    QString::fromLatin1(TechnicianUser)).toString();
                    loginPassword = mainSettings->value(QStringLiteral("Debug/AutoLoginPass"),
                                                        QString::fromLatin1(TechnicianPassword)).toString();
                    haveCredentials = true;
                }
            }
            if (haveCredentials) {
                window.showSplash(QObject::tr("Авторизация...."));
                failure = window.loginAndLoad(loginUser, loginPassword);
                if (failure.isEmpty())
                    break;
                window.showSplash(QObject::tr("Авторизация....ОШИБКА"));
                if (closeRequested)
                    break;
            }
            window.splash()->hide();
            LoginDialog dialog(window.splash(), autoLogin);
            // The user is told why the login failed: a database that did not answer, a refused
            // password.
            dialog.setFailure(failure);
            if (dialog.exec() != QDialog::Accepted || closeRequested) {
                cancelled = !closeRequested;
                break;
            }
            bool found = false;
            const DbProfile chosen = loadDbProfile(quint16(dialog.databaseIndex()), &found);
            if (found) {
                const quint16 port = currentDbProfile.p3Port;
                currentDbProfile = chosen;
                currentDbProfile.p3Port = chosen.p3Port != 0 ? chosen.p3Port : port;
            }
            if (!autoLogin) {
                loginUser = dialog.userName();
                loginPassword = dialog.password();
                haveCredentials = true;
            }
        }

        if (cancelled || closeRequested) {
            exitCode = cancelled ? 2 : 0;
            window.hideSplash();
        } else {
            window.showSplash(QObject::tr("Инициализация....OK"));
            window.hideSplash();
            app->setActivationWindow(&window);
            qRegisterMetaType<IntStringHash>("IntStringHash");

            QScreen* screen = QGuiApplication::primaryScreen();
            const int screenNum = featureSettings.value(QStringLiteral("ScreenNum")).toInt();
            const auto screens = QGuiApplication::screens();
            if (screenNum > 0 && screenNum < screens.size())
                screen = screens.at(screenNum);
            const QRect area = screen->availableGeometry();
            window.move(area.left() + 100, area.top() + 100);
            window.resize(area.width() - 200, area.height() - 200);
            if (featureSettings.value(QStringLiteral("AlwaysMaximize")).toBool())
                window.showMaximized();
            else if (restoreWindowGeometry(&window, QString()))
                window.show();
            else
                window.showMaximized();
            if (QWindow* handle = window.windowHandle())
                handle->setScreen(screen);
            window.restoreAfterShow();
            window.applyUserRole(false);
            // A close-all that came while the window was still hidden is not lost, nor a restart
            // asked for before the main loop ran.
            if (closeRequested)
                exitCode = 0;
            else if (window.requestedExitCode() < 0)
                exitCode = app->exec();
            if (window.requestedExitCode() >= 0)
                exitCode = window.requestedExitCode();
        }
    }
    idleDetector = nullptr;
    stopSignals.reset();
    dbSettings.reset();
    mainSettings.reset();
    app.reset();
    return exitCode;
}
