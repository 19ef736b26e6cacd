// The trainer updater's presets: named sets of pair choices kept in the database.
#include "trainerupdater.h"

#include "log/onepassargs.h"

#include "getparamsdialog.h"
#include "trainerupdaterform.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>

namespace {

bool isPresetAction(const QAction* action)
{
    return action->property("preset_mode").isValid();
}

int panelNumber(QWidget* panel)
{
    auto* label = panel->findChild<QLabel*>(QStringLiteral("lNumber"));
    bool ok = false;
    const int n = label ? label->text().toInt(&ok) : 0;
    return ok ? n : 0;
}

} // namespace

void TrainerUpdater::loadPresets()
{
    for (QMenu* menu : {m_loadMenu, m_saveMenu})
        for (QAction* a : menu->actions())
            if (isPresetAction(a))
                delete a;
    if (m_database) {
        if (QSqlQuery* q = m_database->dbQuery(
                QStringLiteral("select preset_id, preset_name, preset_data, preset_mode  from tb_trainer_presets  order "
                               "by preset_name"))) {
            while (q->next()) {
                const int id = q->value(QStringLiteral("preset_id")).toInt();
                if (id <= 0)
                    continue;
                for (QMenu* menu : {m_loadMenu, m_saveMenu}) {
                    QAction* a = menu->addAction(q->value(QStringLiteral("preset_name")).toString());
                    a->setData(q->value(QStringLiteral("preset_data")).toString());
                    a->setProperty("preset_id", id);
                    a->setProperty("preset_mode", q->value(QStringLiteral("preset_mode")).toInt());
                    connect(a, &QAction::triggered, this,
                            menu == m_loadMenu ? &TrainerUpdater::presetLoad : &TrainerUpdater::presetSave);
                }
            }
            delete q;
        }
    }
    updatePresetMenus();
}

void TrainerUpdater::updatePresetMenus()
{
    const int page = ui->pages->currentIndex();
    bool anyVisible = false;
    for (QMenu* menu : {m_loadMenu, m_saveMenu})
        for (QAction* a : menu->actions())
            if (isPresetAction(a)) {
                const bool visible = a->property("preset_mode").toInt() == page;
                a->setVisible(visible);
                anyVisible = anyVisible || (visible && menu == m_loadMenu);
            }
    ui->btConfigLoad->setEnabled(anyVisible);
}

void TrainerUpdater::presetSave()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    if (!checkSelections()) {
        addLogMessage(tr("Заданы не все параметры!"));
        return;
    }
    QString name;
    int presetId = -1;
    if (isPresetAction(action)) {
        name = action->text();
        // The name is escaped: the box reads rich text, and a name holding "<" would be taken as markup.
        if (QMessageBox::warning(this, windowTitle(), tr("Перезаписать набор <b>%1</b>?").arg(name.toHtmlEscaped()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
            return;
        presetId = action->property("preset_id").toInt();
    } else {
        auto* entry = new GetParamsDialog(tr("Сохранение набора конфигураций"), QString(), {tr("Название набора")},
                                          {QString()}, this);
        while (entry->exec() == QDialog::Accepted) {
            const QString typed = entry->value(0);
            if (!typed.isEmpty()) {
                name = typed;
                break;
            }
            QMessageBox::warning(this, windowTitle(), tr("Должны быть заданы все параметры!"), QMessageBox::Ok);
        }
        entry->deleteLater();
        if (name.isEmpty())
            return;
    }

    const bool complex = isComplex();
    const int count = (complex ? ui->edComplexCfgCount : ui->edAutonomCfgCount)->value();
    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries << QString();
    for (QWidget* panel : panels(complex)) {
        const int n = panelNumber(panel);
        if (n - 1 < 0 || n - 1 >= count)
            continue;
        auto combo = [panel](const char* objectName) { return panel->findChild<QComboBox*>(QLatin1String(objectName)); };
        entries[n - 1]
            = OnePass(QStringLiteral("%1:%2;%3:%4"), combo("cbTermInstr")->currentData(Qt::UserRole).toInt(),
                      combo("cbConfInstr")->currentText(), combo("cbTermDisp")->currentData(Qt::UserRole).toInt(),
                      combo("cbConfDisp")->currentText());
    }
    QString error;
    const int saved =
        m_database ? m_database->dbSaveTrainerPreset(presetId, name, entries.join(QLatin1Char('|')), complex ? 1 : 0, error)
                   : -1;
    if (saved < 1 || !error.isEmpty())
        QMessageBox::critical(this, windowTitle(), tr("Ошибка при сохранении набора!\n\n%1").arg(error), QMessageBox::Ok);
    loadPresets();
    emit presetChanged();
}

void TrainerUpdater::presetLoad()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        // Escaped as in the overwrite question.
        if (QMessageBox::warning(this, windowTitle(), tr("Удалить набор <b>%1</b>?").arg(action->text().toHtmlEscaped()),
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        QString error;
        const int deleted =
            m_database ? m_database->dbDeleteTrainerPreset(action->property("preset_id").toInt(), error) : -1;
        if (deleted < 1 || !error.isEmpty())
            QMessageBox::critical(this, windowTitle(), tr("Ошибка при удалении набора!\n\n%1").arg(error), QMessageBox::Ok);
        loadPresets();
        return;
    }
    const QStringList entries = action->data().toString().split(QLatin1Char('|'), Qt::SkipEmptyParts);
    const bool complex = isComplex();
    QSpinBox* box = complex ? ui->edComplexCfgCount : ui->edAutonomCfgCount;
    box->setValue(entries.size());
    QMetaObject::invokeMethod(box, "valueChanged", Qt::QueuedConnection, Q_ARG(int, box->value()));
    QCoreApplication::processEvents();

    const QList<QComboBox*> all = findChildren<QComboBox*>();
    for (QComboBox* c : all)
        c->blockSignals(true);
    for (QWidget* panel : panels(complex)) {
        const int n = panelNumber(panel);
        if (n - 1 < 0 || n - 1 >= entries.size())
            continue;
        const QString& entry = entries.at(n - 1);
        auto select = [panel](const char* term, const char* conf, const QString& half) {
            auto* t = panel->findChild<QComboBox*>(QLatin1String(term));
            auto* c = panel->findChild<QComboBox*>(QLatin1String(conf));
            t->setCurrentIndex(t->findData(half.section(QLatin1Char(':'), 0, 0).toInt(), Qt::UserRole, Qt::MatchExactly));
            c->setCurrentIndex(c->findText(half.section(QLatin1Char(':'), 1), Qt::MatchFixedString));
        };
        select("cbTermInstr", "cbConfInstr", entry.section(QLatin1Char(';'), 0, 0));
        select("cbTermDisp", "cbConfDisp", entry.section(QLatin1Char(';'), 1, 1));
    }
    for (QComboBox* c : all)
        c->blockSignals(false);
}

void TrainerUpdater::selectPreset(int presetId)
{
    for (QAction* a : m_loadMenu->actions()) {
        if (!isPresetAction(a) || a->property("preset_id").toInt() != presetId)
            continue;
        if (a->property("preset_mode").toInt() == 1)
            ui->btTrainerModeComplex->setChecked(true);
        else
            ui->btTrainerModeAutonom->setChecked(true);
        QCoreApplication::processEvents();
        a->trigger();
        return;
    }
}
