#include "controlsettings.h"

#include "appstate.h"
#include "settings/settingstext.h"
#include "snmpcommunities.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QTableView>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QWidget>

namespace {

class IniFile : public QSettings
{
public:
    explicit IniFile(const QString& path)
        : QSettings(path, QSettings::IniFormat)
    {
        openIniSettings(*this);
    }
};

QString geometryKey(const QWidget* window, const QString& suffix)
{
    return QStringLiteral("Geometry/%1%2").arg(QString::fromLatin1(window->metaObject()->className()), suffix);
}

void moveKey(QSettings& from, QSettings& to, const QString& group, const QString& key)
{
    QString target = key;
    if (target.startsWith(QLatin1String("splitR")))
        target.replace(QLatin1String("splitR"), QLatin1String("splitterR"));
    to.setValue(group + QLatin1Char('/') + target, from.value(group + QLatin1Char('/') + key));
    from.remove(group + QLatin1Char('/') + key);
}

} // namespace

void openIniSettings(QSettings& settings)
{
    settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
}

bool syncPrivateSettings(QSettings& settings)
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;
    if (!QFile::exists(settings.fileName()))
        return true;
    return QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString dbProfileGroup(quint16 index)
{
    return index == 0 ? QStringLiteral("DB") : QStringLiteral("DB%1").arg(index);
}

DbProfile loadDbProfile(quint16 index, bool* found)
{
    DbProfile profile;
    profile.index = 0;
    IniFile db(dbConfigFile);
    const QString group = dbProfileGroup(index);
    if (!db.contains(group + QStringLiteral("/host"))) {
        if (found)
            *found = false;
        return profile;
    }
    db.beginGroup(group);
    profile.title = settingsText(db.value(QStringLiteral("title")));
    profile.host = db.value(QStringLiteral("host")).toString();
    profile.file = db.value(QStringLiteral("file")).toString();
    profile.user = db.value(QStringLiteral("user")).toString();
    profile.password = settingsText(db.value(QStringLiteral("pwd")));
    db.endGroup();
    profile.index = index;
    profile.p3Host = profile.host;
    profile.p3Port = 0;
    if (found)
        *found = true;
    return profile;
}

void migrateSettings()
{
    IniFile main(mainConfigFile);
    IniFile db(dbConfigFile);
    IniFile geo(geoConfigFile);
    if (!db.childGroups().isEmpty())
        return;

    const QStringList groups = main.childGroups();
    for (const QString& group : groups) {
        if (group == QLatin1String("Geometry") || group == QLatin1String("Controls")) {
            const bool isGeometry = group == QLatin1String("Geometry");
            main.beginGroup(group);
            const QStringList keys = main.allKeys();
            main.endGroup();
            for (const QString& key : keys) {
                const bool moves = isGeometry || key.startsWith(QLatin1String("table"))
                    || key.contains(QLatin1String("splitter"), Qt::CaseInsensitive)
                    || key.startsWith(QLatin1String("splitR"));
                if (moves)
                    moveKey(main, geo, group, key);
            }
        } else if (group.startsWith(QLatin1String("DB"))) {
            main.beginGroup(group);
            const QStringList keys = main.allKeys();
            main.endGroup();
            for (const QString& key : keys)
                db.setValue(group + QLatin1Char('/') + key, main.value(group + QLatin1Char('/') + key));
            main.remove(group);
        }
    }

    if (!db.contains(QStringLiteral("DB/host"))) {
        db.setValue(QStringLiteral("DB/title"), QCoreApplication::translate("QObject", "Основная"));
        db.setValue(QStringLiteral("DB/host"), currentDbProfile.host);
        db.setValue(QStringLiteral("DB/file"), currentDbProfile.file);
        db.setValue(QStringLiteral("DB/user"), currentDbProfile.user);
        db.setValue(QStringLiteral("DB/pwd"), currentDbProfile.password);
    }

    main.remove(QStringLiteral("Geometry"));
    main.remove(QStringLiteral("Controls/splitResourcesH"));

    syncPrivateSettings(main);
    syncPrivateSettings(db);
    geo.sync();
}

void loadFeatureSettings()
{
    IniFile main(mainConfigFile);
    norgGwInterfaceCount = main.value(QStringLiteral("NORGGW/InterfaceCount"), norgGwInterfaceCount).toInt();
    norgGwChannelCount = main.value(QStringLiteral("NORGGW/ChannelCount"), norgGwChannelCount).toInt();
    norgGwShowMinor = main.value(QStringLiteral("NORGGW/ShowMinor"), norgGwShowMinor).toBool();
    norgGwShowGgs = main.value(QStringLiteral("NORGGW/ShowGgs"), norgGwShowGgs).toBool();
    norgGwShowRadioChan2 = main.value(QStringLiteral("NORGGW/ShowRadioChan2"), norgGwShowRadioChan2).toBool();
    norgGwShowPatternLIv1 = main.value(QStringLiteral("NORGGW/ShowPatternLIv1"), norgGwShowPatternLIv1).toBool();
    diRuShowTabPib = main.value(QStringLiteral("DIRU/ShowTabPib"), diRuShowTabPib).toBool();
    diRuShowTabBtn = main.value(QStringLiteral("DIRU/ShowTabBtn"), diRuShowTabBtn).toBool();
    diRuShowMinor = main.value(QStringLiteral("DIRU/ShowMinor"), diRuShowMinor).toBool();
    loadSnmpCommunities();

    struct Feature
    {
        const char* key;
        const char* entry;
        QVariant defaultValue;
    };
    const bool rava = applicationTitle.contains(QLatin1String("RAVA"));
    const Feature features[] = {
        {"SchemeFileOps", "ShowSchemeFileOps", false},
        {"ShowDBEditor", nullptr, true},
        {"ShowResources", nullptr, true},
        {"ShowMonitoringComplect", nullptr, false},
        {"ShowGeoFeatures", nullptr, true},
        {"ShowLineFeatures", nullptr, false},
        {"ShowRoleFeatures", nullptr, true},
        {"ShowOperatorFeatures", nullptr, false},
        {"ShowPropsDetached", nullptr, false},
        {"ShowSao", nullptr, rava},
        {"ShowReserves", nullptr, false},
        {"ShowGwConfigRestore", nullptr, true},
        {"ShowZURVControlConfig", nullptr, true},
        {"ShowDBList", nullptr, true},
        {"ShowAccessControl", nullptr, false},
        {"ScreenNum", nullptr, 0},
        {"TerminalConferenceMode", nullptr, 0},
        {"IgnoreLostMonitoring", nullptr, false},
        {"AlwaysMaximize", nullptr, true},
        {"ShowBranding", nullptr, true},
        {"ShowProber", nullptr, false},
        {"ShowMBcaster", nullptr, false},
        {"SchemeColorize", nullptr, false},
        {"ShowSystemPrinters", nullptr, true},
        {"ShowStatistics", nullptr, false},
        {"ShowForcedMonitoringUpdate", nullptr, false},
    };
    for (const Feature& f : features) {
        const QString key = QString::fromLatin1(f.key);
        const QString entry = f.entry ? QString::fromLatin1(f.entry) : key;
        featureSettings.insert(entry, main.value(QStringLiteral("Debug/") + key, f.defaultValue));
    }
}

void saveWindowGeometry(QWidget* window, const QString& suffix)
{
    if (!window)
        return;
    IniFile geo(geoConfigFile);
    const QString key = geometryKey(window, suffix);
    geo.remove(key);
    if (window->isMaximized()) {
        geo.setValue(key + QStringLiteral("_M"), true);
    } else {
        geo.remove(key + QStringLiteral("_M"));
        geo.setValue(key + QStringLiteral("_P"), window->pos());
        geo.setValue(key + QStringLiteral("_S"), window->size());
    }
    geo.sync();
}

bool restoreWindowGeometry(QWidget* window, const QString& suffix)
{
    if (!window)
        return false;
    IniFile geo(geoConfigFile);
    const QString key = geometryKey(window, suffix);
    if (geo.contains(key)) {
        window->restoreGeometry(geo.value(key).toByteArray());
        return true;
    }
    bool found = false;
    QSize size(-1, -1);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (geo.contains(key + QStringLiteral("_S"))) {
        size = geo.value(key + QStringLiteral("_S")).toSize();
        if (size.width() >= 0 && size.height() >= 0) {
            if (size.width() > area.width())
                size.setWidth(area.width() - 100);
            if (size.height() > area.height())
                size.setHeight(area.height() - 100);
            window->resize(size);
            found = true;
        }
    }
    if (geo.contains(key + QStringLiteral("_P"))) {
        found = true;
        if (!window->isMaximized()) {
            QPoint pos = geo.value(key + QStringLiteral("_P")).toPoint();
            if (pos == QPoint(0, 0))
                pos = window->pos();
            // A size with a negative side was ignored above: it counts as none.
            const bool sized = size.width() >= 0 && size.height() >= 0;
            const int w = sized ? size.width() : 600;
            const int h = sized ? size.height() : 400;
            pos.setX(qMax(area.left(), qMin(pos.x(), area.right() - w + 1)));
            pos.setY(qMax(area.top(), qMin(pos.y(), area.bottom() - h + 1)));
            window->move(pos);
        }
    }
    if (geo.value(key + QStringLiteral("_M"), false).toBool()) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        found = true;
    }
    return found;
}

void saveSplitterSizes(QWidget* widget)
{
    if (!widget)
        return;
    IniFile geo(geoConfigFile);
    const auto splitters = widget->findChildren<QSplitter*>();
    for (QSplitter* splitter : splitters) {
        const QList<int> sizes = splitter->sizes();
        if (sizes.isEmpty() || sizes.first() <= 15)
            continue;
        QStringList texts;
        for (int s : sizes)
            texts << QString::number(s);
        geo.setValue(QStringLiteral("Controls/") + splitter->objectName(), texts);
    }
    geo.sync();
}

void saveControlsState(QObject* control, const QString& suffix)
{
    IniFile geo(geoConfigFile);
    if (control) {
        const QString key = QStringLiteral("Controls/%1%2").arg(control->objectName(), suffix);
        if (auto* table = qobject_cast<QTableView*>(control))
            geo.setValue(key, table->horizontalHeader()->saveState());
        else if (auto* window = qobject_cast<QMainWindow*>(control))
            geo.setValue(key, window->saveState(0));
    }
    geo.sync();
}

bool restoreControlsState(QObject* control, const QString& suffix)
{
    if (!control)
        return false;
    IniFile geo(geoConfigFile);
    const QByteArray state = geo.value(QStringLiteral("Controls/%1%2").arg(control->objectName(), suffix)).toByteArray();
    if (state.isEmpty())
        return false;
    if (auto* table = qobject_cast<QTableView*>(control))
        return table->horizontalHeader()->restoreState(state);
    if (auto* window = qobject_cast<QMainWindow*>(control))
        return window->restoreState(state, 0);
    return false;
}

void restoreSplitterSizes(QWidget* widget)
{
    if (!widget)
        return;
    IniFile geo(geoConfigFile);
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+$"));
    const auto splitters = widget->findChildren<QSplitter*>();
    for (QSplitter* splitter : splitters) {
        const QString key = QStringLiteral("Controls/") + splitter->objectName();
        if (!geo.contains(key))
            continue;
        const QStringList texts = geo.value(key).toStringList();
        if (texts.size() < 2)
            continue;
        QList<int> sizes;
        for (const QString& t : texts) {
            if (!decimal.match(t.trimmed()).hasMatch())
                break;
            sizes << t.trimmed().toInt();
        }
        if (sizes.size() == texts.size())
            splitter->setSizes(sizes);
    }
}

QString makeWritableTempFile(const QString& nameTemplate, QString& errorText)
{
    errorText.clear();
    QTemporaryFile file(nameTemplate);
    if (!file.open() || file.write("test", 4) != 4) {
        errorText = file.errorString();
        return QString();
    }
    return file.fileName();
}

QString mainSettingText(const QString& key, const QString& defaultValue)
{
    IniFile settings(mainConfigFile);
    const QString value = settingsText(settings.value(key));
    return value.isEmpty() ? defaultValue : value;
}

QString technicianUserName()
{
    return mainSettingText(QStringLiteral("Debug/AutoLoginUser"), QStringLiteral(ZEDI_DB_TECHNICIAN));
}

bool isTechnicianAccount(const QString& userName)
{
    return userName.compare(technicianUserName(), Qt::CaseInsensitive) == 0;
}

QString dbScriptsFolder()
{
    return mainSettingText(QStringLiteral("MAIN/DbScriptsFolder"), QStringLiteral("/var/zedi/base/scripts/"));
}

QString dbBackupFolder()
{
    return mainSettingText(QStringLiteral("MAIN/DbBackupFolder"), QStringLiteral("/var/zedi/base/bk/"));
}

QString dbRestoreFolder()
{
    return mainSettingText(QStringLiteral("MAIN/DbRestoreFolder"), QStringLiteral("/var/zedi/base/restore/"));
}

QString sudoProgram()
{
    return mainSettingText(QStringLiteral("MAIN/SudoProgram"), QStringLiteral("sudo"));
}

QString etherWakeProgram()
{
    return mainSettingText(QStringLiteral("MAIN/EtherWakeProgram"), QStringLiteral("ether-wake"));
}

QString wakeOnLanInterface()
{
    return mainSettingText(QStringLiteral("MAIN/WakeOnLanInterface"), QStringLiteral("bond0"));
}

QString mounterProgram()
{
    return mainSettingText(QStringLiteral("MAIN/MounterProgram"), QStringLiteral("zedimounter"));
}
