// The monitoring page: SNMP addresses and the logging defaults of the terminals.
#include "systemsetupdialog.h"

#include "setuphelpers.h"
#include "systemsetupform.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

void SystemSetupDialog::buildMonitoringPage()
{
    QWidget* toolbar = nullptr;
    ui->tabSNMP = makeSetupPage("tabSNMP", "widget_8", &toolbar);
    ui->tabSNMP->layout()->setObjectName(QStringLiteral("verticalLayout_6"));
    ui->btSaveMonitoring = makeSetupToolButton(toolbar, "btSaveMonitoring", tr("Сохранить изменения"),
                                               ":/images/database_save.png", 90, 28, QStyle::SP_DialogSaveButton);
    ui->btSaveMonitoring->setAutoRaise(true);
    addSetupToolbarButton(toolbar, ui->btSaveMonitoring);
    closeSetupToolbar(toolbar);
    addSetupToolbarLine(ui->tabSNMP, "line_4");
    auto* snmp = new QGroupBox(QStringLiteral("SNMP"), ui->tabSNMP);
    snmp->setObjectName(QStringLiteral("gbSNMP"));
    snmp->setFlat(true);
    // Form layouts, not grids, in both groups: a label too long for its row goes above its field
    // instead of being cut.
    auto* form = new QFormLayout(snmp);
    auto label = [](QWidget* parent, const char* name, const QString& text) { return namedLabel(text, name, parent); };
    auto edit = [](QWidget* parent, const char* name, const QString& placeholder, const QString& tip) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->setPlaceholderText(placeholder);
        e->setToolTip(tip);
        return e;
    };
    ui->edSNMP_AGENT_ADDRESS = edit(snmp, "edSNMP_AGENT_ADDRESS", tr("Обычно 127.0.0.1:37001"),
                                    tr("<p>Строка вида <span style=\"font-weight:600;\">127.0.0.1:37001</span></p>"));
    ui->edSNMP_RECEIVER_ADDRESS =
        edit(snmp, "edSNMP_RECEIVER_ADDRESS", QString(),
             tr("<p>Строка вида <span style=\"font-weight:600;\">192.168.12.1,192.168.12.2,...</span></p>"));
    form->addRow(label(snmp, "label", tr("Адрес SNMP агента")), ui->edSNMP_AGENT_ADDRESS);
    form->addRow(label(snmp, "label_2", tr("Адреса приёмников событий SNMP")), ui->edSNMP_RECEIVER_ADDRESS);
    auto* logging = new QGroupBox(tr("Протоколирование терминалов"), ui->tabSNMP);
    logging->setObjectName(QStringLiteral("gbLogging"));
    logging->setFlat(true);
    auto* logForm = new QFormLayout(logging);
    // A label that does not fit beside its field goes above it rather than being cut.
    logForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
    ui->edSYSLOG_ADDRESS = edit(logging, "edSYSLOG_ADDRESS", QStringLiteral("0.0.0.0:0"), QString());
    ui->edTERMINAL_IFACES = edit(logging, "edTERMINAL_IFACES", QStringLiteral("enp2s0,enp3s0"), QString());
    // The level rows come first, then the two addresses, in one form: a nested form cut the
    // longer level label.
    auto level = [logging, logForm, label](QSpinBox*& spin, QCheckBox*& file, const char* spinName, const char* boxName,
                                           const char* labelName, const QString& text) {
        auto* row = new QHBoxLayout;
        spin = new QSpinBox(logging);
        spin->setObjectName(QLatin1String(spinName));
        spin->setRange(0, 7);
        spin->setMinimumWidth(80);
        spin->setMaximumWidth(100);
        file = new QCheckBox(QCoreApplication::translate("SystemSetupDialog", "Дублировать в локальный файл"), logging);
        file->setObjectName(QLatin1String(boxName));
        row->addWidget(spin);
        row->addWidget(file);
        row->addStretch();
        logForm->addRow(label(logging, labelName, text), row);
    };
    level(ui->edLOG_LEVEL, ui->cbLOG_LEVEL, "edLOG_LEVEL", "cbLOG_LEVEL", "label_14", tr("Уровень по умолчанию, сервер"));
    level(ui->edLOG_LEVEL_GUI, ui->cbLOG_LEVEL_GUI, "edLOG_LEVEL_GUI", "cbLOG_LEVEL_GUI", "label_16",
          tr("Уровень по умолчанию, графический интерфейс"));
    logForm->addRow(label(logging, "label_5", tr("Адрес syslog")), ui->edSYSLOG_ADDRESS);
    logForm->addRow(label(logging, "label_15", tr("Сетевые интерфейсы")), ui->edTERMINAL_IFACES);
    ui->btApplyLogging = makeSetupToolButton(logging, "btApplyLogging", tr("Применить настройки ко всем терминалам"),
                                             ":/images/accept_list.png");
    ui->btApplyLogging->setAutoRaise(true);
    logForm->addRow(ui->btApplyLogging);
    ui->tabSNMP->layout()->addWidget(snmp);
    ui->tabSNMP->layout()->addWidget(logging);
    static_cast<QVBoxLayout*>(ui->tabSNMP->layout())->addStretch();
    connect(ui->btSaveMonitoring, &QToolButton::clicked, this, [this] { saveMonitoringSettings(); });
}

void SystemSetupDialog::loadMonitoringPage()
{
    ui->edSNMP_AGENT_ADDRESS->setText(dbOptions.value(QStringLiteral("SNMP_AGENT_ADDRESS")));
    QString receivers = dbOptions.value(QStringLiteral("SNMP_RECEIVER_ADDRESS"));
    if (receivers.size() >= 2 && receivers.startsWith(QLatin1Char('"')) && receivers.endsWith(QLatin1Char('"')))
        receivers = receivers.mid(1, receivers.size() - 2);
    ui->edSNMP_RECEIVER_ADDRESS->setText(receivers);
    ui->edSYSLOG_ADDRESS->setText(dbOptions.value(QStringLiteral("SYSLOG_ADDRESS")));
    ui->edTERMINAL_IFACES->setText(dbOptions.value(QStringLiteral("TERMINAL_IFACES")));
    const uint level = dbOptions.value(QStringLiteral("LOG_LEVEL")).toUInt();
    ui->edLOG_LEVEL->setValue(int(level & 7));
    ui->cbLOG_LEVEL->setChecked(level & 8);
    const uint gui = dbOptions.value(QStringLiteral("LOG_LEVEL_GUI")).toUInt();
    ui->edLOG_LEVEL_GUI->setValue(int(gui & 7));
    ui->cbLOG_LEVEL_GUI->setChecked(gui & 8);
    bool ok = false;
    hostSettingsSnapshot = readHostSettings(&ok);
}

bool SystemSetupDialog::saveMonitoringSettings()
{
    QString error;
    bool ok = true;
    const struct
    {
        QLineEdit* edit;
        const char* option;
        bool quoted;
    } texts[] = {{ui->edSNMP_AGENT_ADDRESS, "SNMP_AGENT_ADDRESS", false},
                 {ui->edSNMP_RECEIVER_ADDRESS, "SNMP_RECEIVER_ADDRESS", true},
                 {ui->edSYSLOG_ADDRESS, "SYSLOG_ADDRESS", false},
                 {ui->edTERMINAL_IFACES, "TERMINAL_IFACES", false}};
    // A written value becomes the widget's reference: a later return to the loaded value is a
    // change again and is written, not left behind in the database.
    for (const auto& t : texts)
        if (ok && isValueChanged(t.edit)) {
            ok = db->dbSetStrOption(QLatin1String(t.option),
                                    t.quoted ? QStringLiteral("\"%1\"").arg(t.edit->text()) : t.edit->text(), error);
            if (ok)
                storeOriginalValue(t.edit);
        }
    const struct
    {
        QSpinBox* level;
        QCheckBox* file;
        const char* option;
    } levels[] = {{ui->edLOG_LEVEL, ui->cbLOG_LEVEL, "LOG_LEVEL"}, {ui->edLOG_LEVEL_GUI, ui->cbLOG_LEVEL_GUI, "LOG_LEVEL_GUI"}};
    for (const auto& l : levels)
        if (ok && (isValueChanged(l.level) || isValueChanged(l.file))) {
            ok = db->dbSetIntOption(QLatin1String(l.option), l.level->value() + (l.file->isChecked() ? 8 : 0), error);
            if (ok) {
                storeOriginalValue(l.level);
                storeOriginalValue(l.file);
            }
        }
    if (!ok) {
        showCritical(this, error);
        return false;
    }
    hostSettingsChanged = true;
    showMessageBox(tr("Изменения сохранены"), QString(), false, this);
    return true;
}

void SystemSetupDialog::on_btApplyLogging_clicked()
{
    applyToAllTerminals(QStringLiteral("log_level = null, log_level_gui = null, syslog_address = null, terminal_ifaces = null"));
}

// Clears the terminals' own values of the columns, so they use the defaults; the change report
// compares every terminal when the dialog closes.
bool SystemSetupDialog::applyToAllTerminals(const QString& columns)
{
    QString error;
    const bool ok = db->dbExecuteInTransaction(
        QStringLiteral("update tb_se_settings set %1 where host_id in (select host_id from tb_sys_elements where "
                       "se_type_id in (select setypeid from int_get_terminals_typeid))")
            .arg(columns),
        std::nullopt, error);
    if (ok)
        showMessageBox(tr("Настройки применены.\nМожет потребоваться обновление конфигурации терминалов."), QString(),
                       false, this);
    else
        showMessageBox(tr("Ошибка применения настроек!\n\n%1").arg(error), QString(), true, this);
    hostSettingsChanged = true;
    return ok;
}
