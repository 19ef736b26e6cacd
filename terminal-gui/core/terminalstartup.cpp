/*
 * Takes a panel GUI from its command line to the end of its event loop. runPanelGui is the spine:
 * it settles the cases that end early, then fills the path globals, installs translations, applies
 * the theme and opens the window. That order matters, because the language and the theme both come
 * from the file named by settingsFilePath, which is empty until fillGlobalPaths has run. Style
 * sheets pass through a chain from theme name to file list to one joined text. runTerminalGui
 * merely supplies the texts and the window factory.
 */
#include "core/terminalstartup.h"

#include "gui/aboutdialog.h"
#include "gui/idledetector.h"
#include "gui/singleinstance.h"
#include "core/terminalshared.h"
#include "gui/versioninfo.h"
#include "mainwindow/terminalmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScreen>
#include <QStyle>
#include <QSettings>
#include <QTextCodec>
#include <QTranslator>
#include <QWindow>

#include <memory>

// Stays outside the anonymous namespace below, because Q_INIT_RESOURCE declares an external
// function and does not link from inside a namespace.
void initTerminalResources()
{
    Q_INIT_RESOURCE(terminal_images);
    Q_INIT_RESOURCE(terminal_styles);
    AboutDialog::initResources();
}

namespace {

// A running instance busy loading its panel may take a while to read a later start's message.
constexpr int RunningInstanceAnswerMs = 30000;

// File name prefixes; installTranslations appends "_" and the language, giving for example
// "zurvtabwidgetplugin_en". A further widget library is translated only if its prefix is added
// here.
const char* const widgetLibraryTranslations[] = {
    "zurvbuttonplugin", "zurvradiostationplugin", "zurvradiostationggsplugin",
    "zurvradiostationed137plugin", "zurvtabwidgetplugin",
};

// USERNAME counts only when USER is unset or empty; with neither set the result is empty.
QString userName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    return name;
}

// The program's own .qm file decides the outcome: if it is found the locale becomes English, if
// not the Russian source texts stay.
void installTranslations(const QString& baseName)
{
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    QString lang = settings.value(QStringLiteral("Misc/Lang")).toString();
    // Without a configured language the first two letters of the system's tag are used, so "en-US"
    // gives "en".
    if (lang.isEmpty())
        lang = QLocale::system().bcp47Name().left(2);

    const QString dir = findTranslationDirectory(QCoreApplication::applicationDirPath(),
                                                 QStringLiteral("%1_%2.qm").arg(baseName, lang));
    applicationLocale = dir.isEmpty() ? QLocale(QLocale::Russian, QLocale::Russia)
                                      : QLocale(QLocale::English, QLocale::UnitedStates);

    // Installed first because Qt asks the latest translator first, which lets the program's own
    // texts win over Qt's. If the load fails the translator stays empty and translates nothing.
    auto* qtTranslator = new QTranslator(qApp);
    qtTranslator->load(QStringLiteral("qt_") + applicationLocale.name(),
                       QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QCoreApplication::installTranslator(qtTranslator);

    if (dir.isEmpty())
        return;
    QStringList names{baseName};
    for (const char* name : widgetLibraryTranslations)
        names << QString::fromLatin1(name);
    for (const QString& name : names) {
        // The unique_ptr deletes a translator whose file did not load; release() leaves a loaded
        // one to its parent qApp.
        auto translator = std::make_unique<QTranslator>(qApp);
        if (translator->load(name + QLatin1Char('_') + lang, dir))
            QCoreApplication::installTranslator(translator.release());
    }
}

} // namespace

QString findTranslationDirectory(const QString& programDirectory, const QString& fileName)
{
    // The program's directory comes first, so a file there hides one of the same name under
    // "/translations".
    for (const QString& dir : {programDirectory, programDirectory + QStringLiteral("/translations")})
        if (QFileInfo(QDir(dir).filePath(fileName)).isFile())
            return dir;
    return QString();
}

QStringList themeStyleSheetFiles(const QString& theme)
{
    // Registered here too, so the list does not depend on an earlier start-up step; unregistered
    // resources would look like missing folders.
    initTerminalResources();
    QString folder = QStringLiteral(":/styles/");
    // A theme is a plain folder name: no way up or across the resource tree.
    const bool plainName = !theme.contains(QLatin1Char('/')) && theme != QLatin1String("..")
                        && theme != QLatin1String(".");
    // An existing theme folder "dark" gives ":/styles/dark/"; an empty, unknown or "a/b" name
    // keeps ":/styles/".
    if (!theme.isEmpty() && plainName && QFileInfo(folder + theme).isDir())
        folder += theme + QLatin1Char('/');
    const QDir dir(folder);
    QStringList files;
    // Name order fixes the cascade: of two equally specific rules, the one in the later file
    // applies.
    for (const QString& name : dir.entryList({QStringLiteral("*.css")}, QDir::Files, QDir::Name))
        files << folder + name;
    return files;
}

QString themeStyleSheet(const QString& theme)
{
    QString sheet;
    for (const QString& path : themeStyleSheetFiles(theme)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sheet += QString::fromUtf8(file.readAll());
    }
    return sheet;
}

void loadTheme()
{
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    qApp->setStyleSheet(themeStyleSheet(settings.value(QStringLiteral("Misc/Theme")).toString()));
}

void showPanelWindow(QWidget* window)
{
    // Set before show(), since changing the flags of a visible window hides it. The frame margins
    // read further down are known only once the window exists.
    window->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                           | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    window->show();
    if (window->isFullScreen() || window->isMaximized())
        return;
    // A window taller or wider than its screen (the conference window's form is 1006 high) is
    // made to fit, title bar included: a window manager may add one whatever the hints say.
    QScreen* screen = window->windowHandle() ? window->windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins real = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    // "real" is the frame the window system reports, "frame" the one to leave room for; a missing
    // title bar is replaced by the style's height.
    QMargins frame = real;
    if (frame.top() == 0)
        frame.setTop(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    // With 768 usable rows and a 30 pixel title bar the room is 738, so a window 1006 high shrinks
    // to 738.
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    const QSize size = window->size().boundedTo(room);
    if (size != window->size()) {
        // A larger minimum size would stop resize() from shrinking the window, so it is lowered
        // first.
        window->setMinimumSize(window->minimumSize().boundedTo(size));
        window->resize(size);
    }
    // Where the client area has to start for the frame to stay on the screen; move() places the
    // frame the window system knows of.
    const QPoint client = window->geometry().topLeft();
    // QRect::right() is left + width - 1, hence the + 1. On a 1920 wide area without side frames,
    // an 800 wide window at x 1500 moves to 1120.
    const QPoint at(qMax(area.left() + frame.left(), qMin(client.x(), area.right() + 1 - frame.right() - size.width())),
                    qMax(area.top() + frame.top(), qMin(client.y(), area.bottom() + 1 - frame.bottom() - size.height())));
    if (at != client)
        window->move(at - QPoint(real.left(), real.top()));
}

int runTerminalGui(int argc, char* argv[])
{
    PanelGuiProgram program;
    program.productName = QStringLiteral("ZEDI Terminal GUI");
    program.applicationName = QStringLiteral("ZEDI Terminal");
    // The macro just marks the word for the translation tools; runPanelGui looks it up with
    // QObject::tr, so the context has to be "QObject".
    program.titleWord = QT_TRANSLATE_NOOP("QObject", "ВЕЛК");
    program.createWindow = [] { return new TerminalMain(nullptr); };
    return runPanelGui(argc, argv, program);
}

// Gives 0 for a version query, the refused superuser, a message handed to the running instance and
// a close request with nothing running; 1 when the start fails; otherwise the event loop's result.
int runPanelGui(int argc, char* argv[], const PanelGuiProgram& program)
{
    if (argc == 2) {
        const QString only = QString::fromLocal8Bit(argv[1]).trimmed();
        if (only == QLatin1String("--version") || only == QLatin1String("-v")) {
            qInfo("%s", qPrintable(program.productName + QLatin1Char(' ') + buildInfoString()));
            return 0;
        }
    }
    if (userName() == QLatin1String("root")) {
        qInfo("%s should not be run as root!", qPrintable(program.productName));
        return 0;
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Copied before the application object exists, because QApplication removes the options it
    // recognises from argv.
    const QString message = argc > 1 ? QString::fromLocal8Bit(argv[1]).trimmed() : QString();

    SingleApplication app(argc, argv);
    // Without a folder of this account's for the lock a second window could run beside this one
    // unseen, or another account could hold the lock: nothing starts.
    if (!app.startError().isEmpty()) {
        qWarning("%s cannot start: %s", qPrintable(program.productName), qPrintable(app.startError()));
        return 1;
    }
    if (!app.isPrimary()) {
        // Another start runs for this user: it gets the arguments and this one ends. A second
        // window would fight the first for the terminal server, even when the first is slow.
        if (app.sendMessage(message, RunningInstanceAnswerMs))
            return 0;
        qWarning("%s is already running but did not take the message within %d ms",
                 qPrintable(program.productName), RunningInstanceAnswerMs);
        return 1;
    }
    // Reached only by the first instance, which has nothing to close; a running one was sent this
    // word above.
    if (message == QLatin1String("--closeall") || message == QLatin1String("-ca"))
        return 0;

    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents);
    QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    initTerminalResources();

    const QString baseName = programBaseName();
    fillGlobalPaths(configDirectoryPath(), baseName);
    installTranslations(baseName);

    QCoreApplication::setApplicationVersion(versionString());
    QCoreApplication::setApplicationName(program.applicationName);
    QCoreApplication::setOrganizationName(QStringLiteral("NORG"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(ZEDI_ORG_DOMAIN));
    // tr() translates at the moment of the call, so the title has to be built after
    // installTranslations.
    applicationTitle = QObject::tr("ЗУРВ") + QLatin1Char(' ') + QObject::tr(program.titleWord);

    loadTheme();

    TerminalMain* window = program.createWindow();
    app.setActivationWindow(window);
    QObject::connect(&app, &SingleApplication::messageReceived, window, &TerminalMain::singleappmessage);
    window->setAttribute(Qt::WA_QuitOnClose);
    showPanelWindow(window);

    // Screen 0 or a number beyond the list leaves the window where it is; with two screens only 1
    // moves it.
    const int screen = window->screenNumber();
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screen > 0 && screen < screens.size() && window->windowHandle())
        window->windowHandle()->setScreen(screens.at(screen));

    idleDetector = new IdleDetector(&app);
    // A filter on the application object sees the events of all its objects, which is how activity
    // in any window counts.
    app.installEventFilter(idleDetector);
    QObject::connect(idleDetector, &IdleDetector::userInactive, window, &TerminalMain::userIdle,
                     Qt::QueuedConnection);

    const int result = app.exec();
    // Widgets must not outlive the application object, so the window goes while app still exists.
    delete window;
    // The detector goes with the application object.
    idleDetector = nullptr;
    return result;
}
