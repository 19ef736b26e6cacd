// The extended page: feature flags of the control GUI's main settings file.
#include "systemsetupdialog.h"

#include "appstate.h"
#include "controlsettings.h"
#include "setuphelpers.h"
#include "systemsetupform.h"

#include <QCheckBox>
#include <algorithm>
#include <iterator>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSettings>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct FlagBox
{
    const char* group;
    const char* key;
    const char* objectName;
    const char* text;
};

const FlagBox flagBoxes[] = {
    {"Debug", "ShowZURVControlConfig", "cbShowZURVControlConfig", "Отображение данной страницы"},
    {"Debug", "ShowDBList", "cbShowDBList", "Редактирование списка баз данных"},
    {"Debug", "ShowGwConfigRestore", "cbShowGwConfigRestore", "Восстановление конфигурации шлюзов"},
    {"Debug", "ShowRoleFeatures", "cbShowRoleFeatures", "Поддержка ролей в конфигурации терминала"},
    {"Debug", "ShowOperatorFeatures", "cbShowOperatorFeatures", "Поддержка авторизации операторов терминалов"},
    {"Debug", "ShowSao", "cbShowSao", "Поддержка Системы Аварийного Оповещения"},
    {"Debug", "ShowMonitoringComplect", "cbShowMonitoringComplect", "Редактор мониторинга"},
    {"Debug", "ShowDBEditor", "cbShowDBEditor", "Настройка параметров базы данных"},
    {"Debug", "ShowGeoFeatures", "cbShowGeoFeatures", "Функции группировки объектов схемы"},
    {"Debug", "ShowResources", "cbShowResources", "Ресурсы сети"},
    {"Debug", "ShowReserves", "cbShowReserves", "Резервирование терминалов"},
    {"Debug", "ShowPropsDetached", "cbShowPropsDetached", "Плавающая панель параметров кнопок в конфигураторе терминала"},
    {"Debug", "TerminalConferenceMode", "cbTerminalConferenceMode", "Терминалы в режиме конференц-связи"},
    {"NORGGW", "ShowMinor", "cbShowMinorNORGGW", "Параметры незначительной важности"},
    {"NORGGW", "ShowGgs", "cbShowGgs", "Настройки ГГС"},
    {"NORGGW", "ShowRadioChan2", "cbShowRadioChan2", "Второй радиоканал"},
    {"NORGGW", "ShowPatternLIv1", "cbShowPatternLIv1", "Паттерн ЛИ 1.0"},
    {"DIRU", "ShowTabPib", "cbShowTabPib", "Линейно-коммутационные интерфейсы"},
    {"DIRU", "ShowMinor", "cbShowMinorDIRU", "Параметры незначительной важности"},
    {"DIRU", "ShowTabBtn", "cbShowTabBtn", "Кнопочные панели"},
};

// The value the program runs with now (start-up read the file with the defaults applied): the
// default for a key that the file does not hold.
QVariant currentFlag(const FlagBox& f)
{
    const QString key = QLatin1String(f.key);
    if (qstrcmp(f.group, "Debug") == 0)
        return featureSettings.value(key);
    if (qstrcmp(f.group, "NORGGW") == 0) {
        if (key == QLatin1String("ShowMinor"))
            return norgGwShowMinor;
        if (key == QLatin1String("ShowGgs"))
            return norgGwShowGgs;
        if (key == QLatin1String("ShowRadioChan2"))
            return norgGwShowRadioChan2;
        return norgGwShowPatternLIv1;
    }
    if (key == QLatin1String("ShowTabPib"))
        return diRuShowTabPib;
    if (key == QLatin1String("ShowMinor"))
        return diRuShowMinor;
    return diRuShowTabBtn;
}

} // namespace

void SystemSetupDialog::buildExtendedPage()
{
    QWidget* toolbar = nullptr;
    ui->tabExtended = makeSetupPage("tabExtended", "toolbarExtended", &toolbar);
    ui->btSaveExtended = makeSetupToolButton(toolbar, "btSaveExtended", tr("Сохранить изменения"),
                                             ":/images/database_save.png", 90, 28, QStyle::SP_DialogSaveButton);
    QFont bold = ui->btSaveExtended->font();
    bold.setBold(true);
    ui->btSaveExtended->setFont(bold);
    addSetupToolbarButton(toolbar, ui->btSaveExtended);
    closeSetupToolbar(toolbar);
    addSetupToolbarLine(ui->tabExtended, "lineExtended");
    // One flat box for each settings group, titled by what the flags switch, not by the group key.
    struct BoxTitle
    {
        const char* group;
        const char* objectName;
        const char* title;
    };
    static const BoxTitle boxTitles[] = {
        {"Debug", "groupBox_1", QT_TR_NOOP("Доступность функций RAVA")},
        {"NORGGW", "groupBox_2", QT_TR_NOOP("Доступность функций в конфигураторе ЖУЗ-А v.1 / ЖУЗ-А ZUD")},
        {"DIRU", "groupBox_3", QT_TR_NOOP("Доступность функций в конфигураторе Блока Аварийной Связи (ЮФА)")},
    };
    QGroupBox* box = nullptr;
    const char* group = "";
    for (const FlagBox& f : flagBoxes) {
        if (qstrcmp(group, f.group) != 0) {
            group = f.group;
            const BoxTitle* title = std::find_if(std::begin(boxTitles), std::end(boxTitles),
                                                 [&f](const BoxTitle& b) { return qstrcmp(b.group, f.group) == 0; });
            box = new QGroupBox(tr(title->title), ui->tabExtended);
            box->setObjectName(QLatin1String(title->objectName));
            box->setFlat(true);
            new QVBoxLayout(box);
            ui->tabExtended->layout()->addWidget(box);
        }
        auto* check = new QCheckBox(tr(f.text), box);
        check->setObjectName(QLatin1String(f.objectName));
        check->setToolTip(QLatin1String(f.key));
        check->setProperty("flagKey", QStringLiteral("%1/%2").arg(QLatin1String(f.group), QLatin1String(f.key)));
        if (qstrcmp(f.key, "TerminalConferenceMode") == 0)
            check->setTristate(true);
        box->layout()->addWidget(check);
    }
    static_cast<QVBoxLayout*>(ui->tabExtended->layout())->addStretch();
    connect(ui->btSaveExtended, &QToolButton::clicked, this, [this] { saveExtendedPage(); });
}

void SystemSetupDialog::loadExtendedPage()
{
    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    for (const FlagBox& f : flagBoxes) {
        auto* check = ui->tabExtended->findChild<QCheckBox*>(QLatin1String(f.objectName));
        // This page exists only while its own flag is on in the running program.
        const QVariant value = qstrcmp(f.key, "ShowZURVControlConfig") == 0
                                   ? currentFlag(f)
                                   : main.value(check->property("flagKey").toString(), currentFlag(f));
        if (check->isTristate())
            check->setCheckState(Qt::CheckState(qBound(0, value.toInt(), 2)));
        else
            check->setChecked(value.toBool());
    }
}

bool SystemSetupDialog::saveExtendedPage()
{
    if (ui->tabsMain->indexOf(ui->tabExtended) < 0)
        return true;
    QSettings main(mainConfigFile, QSettings::IniFormat);
    openIniSettings(main);
    const QList<QCheckBox*> checks = ui->tabExtended->findChildren<QCheckBox*>();
    for (QCheckBox* check : checks) {
        const QString key = check->property("flagKey").toString();
        if (check->isTristate())
            main.setValue(key, int(check->checkState()));
        else
            main.setValue(key, check->isChecked());
    }
    // A write that did not land is reported and the dialog stays open; the file stays owner-only.
    if (!syncPrivateSettings(main)) {
        showCritical(this, tr("Ошибка записи файла %1").arg(QDir::toNativeSeparators(mainConfigFile)));
        return false;
    }
    showMessageBox(tr("Изменения сохранены"), QString(), false, this);
    return true;
}
