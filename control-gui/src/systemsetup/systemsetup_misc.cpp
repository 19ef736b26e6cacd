// The misc page: defaults that every terminal uses unless its own settings say otherwise.
#include "systemsetupdialog.h"

#include "payloadtypes.h"
#include "setuphelpers.h"
#include "systemsetupform.h"
#include "zurvdatabase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSqlQuery>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

void SystemSetupDialog::buildMiscPage()
{
    QWidget* toolbar = nullptr;
    ui->tabMisc = makeSetupPage("tabMisc", "toolbarMisc", &toolbar);
    ui->btSaveMisc = makeSetupToolButton(toolbar, "btSaveMisc", tr("Сохранить изменения"), ":/images/database_save.png",
                                         90, 28, QStyle::SP_DialogSaveButton);
    QFont bold = ui->btSaveMisc->font();
    bold.setBold(true);
    ui->btSaveMisc->setFont(bold);
    addSetupToolbarButton(toolbar, ui->btSaveMisc);
    closeSetupToolbar(toolbar);
    addSetupToolbarLine(ui->tabMisc, "lineMisc");
    auto* box = new QGroupBox(tr("Терминалы"), ui->tabMisc);
    box->setObjectName(QStringLiteral("gbMiscTerminals"));
    box->setFlat(true);
    auto* form = new QFormLayout(box);
    ui->cbColorThemeDefault = new QComboBox(box);
    ui->cbColorThemeDefault->setObjectName(QStringLiteral("cbColorThemeDefault"));
    ui->cbColorThemeDefault->setMaximumWidth(350);
    ui->cbColorThemeDefault->setItemDelegate(new QStyledItemDelegate(ui->cbColorThemeDefault));
    ui->cbColorThemeDefault->addItem(tr("Стандартная"), QString());
    ui->cbColorThemeDefault->addItem(tr("Зелёная"), QStringLiteral("green"));
    form->addRow(tr("Цветовая схема по умолчанию"), ui->cbColorThemeDefault);
    ui->cbEmergencyMenuDefault = new QComboBox(box);
    ui->cbEmergencyMenuDefault->setObjectName(QStringLiteral("cbEmergencyMenuDefault"));
    ui->cbEmergencyMenuDefault->setMaximumWidth(350);
    ui->cbEmergencyMenuDefault->setItemDelegate(new QStyledItemDelegate(ui->cbEmergencyMenuDefault));
    form->addRow(tr("Аварийное меню по умолчанию"), ui->cbEmergencyMenuDefault);
    auto* codecs = new QWidget(box);
    codecs->setObjectName(QStringLiteral("pCodecsDefault"));
    codecs->setMaximumWidth(386);
    auto* grid = new QGridLayout(codecs);
    grid->setContentsMargins(0, 0, 0, 0);
    ui->lwCodecsDefault = new QListWidget(codecs);
    ui->lwCodecsDefault->setObjectName(QStringLiteral("lwCodecsDefault"));
    ui->lwCodecsDefault->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->lwCodecsDefault->setDragDropMode(QAbstractItemView::InternalMove);
    ui->lwCodecsDefault->setDefaultDropAction(Qt::MoveAction);
    ui->lwCodecsDefault->setIconSize(QSize(20, 20));
    ui->lwCodecsDefault->setUniformItemSizes(true);
    ui->lwCodecsDefault->setItemDelegate(new QStyledItemDelegate(ui->lwCodecsDefault));
    grid->addWidget(ui->lwCodecsDefault, 0, 0, 3, 1);
    ui->btCodecUp = makeSetupToolButton(codecs, "btCodecUp", QString(), ":/images/arrowshapes.up-arrow.png", 30, 30,
                                        QStyle::SP_ArrowUp);
    ui->btCodecDn = makeSetupToolButton(codecs, "btCodecDn", QString(), ":/images/arrowshapes.down-arrow.png", 30, 30,
                                        QStyle::SP_ArrowDown);
    for (QToolButton* b : {ui->btCodecUp, ui->btCodecDn}) {
        b->setAutoRepeat(true);
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, &SystemSetupDialog::moveDefaultCodec);
    }
    grid->addWidget(ui->btCodecUp, 0, 1);
    grid->addWidget(ui->btCodecDn, 1, 1);
    ui->btCodecsApply = makeSetupToolButton(codecs, "btCodecsApply", tr("Применить настройки кодеков ко всем терминалам"),
                                            ":/images/accept_list.png");
    grid->addWidget(ui->btCodecsApply, 3, 0, 1, 2);
    // 386 px, or as wide as the apply button needs; the panel spans the form under its label,
    // since beside the label the button's text was cut.
    codecs->setMaximumWidth(qMax(386, ui->btCodecsApply->sizeHint().width()));
    auto* codecsLabel = new QLabel(tr("Аудио кодеки"), box);
    codecsLabel->setObjectName(QStringLiteral("lCodecsDefault"));
    form->addRow(codecsLabel);
    form->addRow(codecs);
    ui->tabMisc->layout()->addWidget(box);
    static_cast<QVBoxLayout*>(ui->tabMisc->layout())->addStretch();

    connect(ui->btSaveMisc, &QToolButton::clicked, this, [this] { saveMiscSettings(); });
    connect(ui->lwCodecsDefault, &QListWidget::itemSelectionChanged, this, &SystemSetupDialog::updateCodecMoveButtons);
    // A drop moves the current row with the codec (a persistent index) before the model reports
    // the move, so the arrows follow at once.
    connect(ui->lwCodecsDefault->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        QMetaObject::invokeMethod(ui->lwCodecsDefault, "itemSelectionChanged", Qt::DirectConnection);
    });
}

void SystemSetupDialog::loadMiscPage()
{
    const int theme = ui->cbColorThemeDefault->findData(dbOptions.value(QStringLiteral("COLORTHEME_DEFAULT")));
    ui->cbColorThemeDefault->setCurrentIndex(qMax(theme, 0));
    ui->cbEmergencyMenuDefault->clear();
    if (QSqlQuery* q = db->dbQuery(QStringLiteral("select menu_id, menu_name from tb_emerg_menus"))) {
        while (q->next())
            ui->cbEmergencyMenuDefault->addItem(q->value(1).toString(), q->value(0).toInt());
        delete q;
    }
    if (ui->cbEmergencyMenuDefault->count() == 0) {
        ui->cbEmergencyMenuDefault->addItem(tr("< Меню не настроены >"), 0);
    } else {
        const int menu =
            ui->cbEmergencyMenuDefault->findData(dbOptions.value(QStringLiteral("EMERGENCYMENU_DEFAULT")).toInt());
        ui->cbEmergencyMenuDefault->setCurrentIndex(qMax(menu, 0));
    }
    ui->lwCodecsDefault->clear();
    // One item per name: numbers that name the same type (8 and 264) are listed once, the first.
    auto add = [this](int payload, bool ticked) {
        const QString name = PayloadTypes::name(payload);
        if (!ui->lwCodecsDefault->findItems(name, Qt::MatchExactly).isEmpty())
            return;
        auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/images/empty_24x1.png")), name, ui->lwCodecsDefault);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, payload);
    };
    for (const QString& part : dbOptions.value(QStringLiteral("PAYLOADS_AUDIO")).split(QLatin1Char(','))) {
        bool ok = false;
        const int payload = part.trimmed().toInt(&ok);
        if (ok)
            add(payload, true);
    }
    for (int payload : PayloadTypes::known())
        add(payload, false);
    emergencyMenusChanged = false;
    storeOriginalValue(ui->cbColorThemeDefault);
    storeOriginalValue(ui->cbEmergencyMenuDefault);
}

bool SystemSetupDialog::saveMiscSettings()
{
    QString error;
    bool ok = true;
    if (isValueChanged(ui->cbColorThemeDefault))
        ok = db->dbSetStrOption(QStringLiteral("COLORTHEME_DEFAULT"), ui->cbColorThemeDefault->currentData().toString(),
                                error);
    if (ok && isValueChanged(ui->cbEmergencyMenuDefault) && ui->cbEmergencyMenuDefault->currentData().toInt() > 0)
        ok = db->dbSetIntOption(QStringLiteral("EMERGENCYMENU_DEFAULT"), ui->cbEmergencyMenuDefault->currentData().toInt(),
                                error);
    QStringList payloads;
    for (int i = 0; i < ui->lwCodecsDefault->count(); ++i)
        if (ui->lwCodecsDefault->item(i)->checkState() == Qt::Checked)
            payloads << ui->lwCodecsDefault->item(i)->data(Qt::UserRole).toString();
    if (ok)
        ok = db->dbSetStrOption(QStringLiteral("PAYLOADS_AUDIO"), payloads.join(QLatin1Char(',')), error);
    if (!ok) {
        showCritical(this, error);
        return false;
    }
    // Saved values are the new reference for the next save.
    storeOriginalValue(ui->cbColorThemeDefault);
    storeOriginalValue(ui->cbEmergencyMenuDefault);
    showMessageBox(tr("Изменения сохранены"), QString(), false, this);
    return true;
}

void SystemSetupDialog::updateCodecMoveButtons()
{
    const int row = ui->lwCodecsDefault->currentRow();
    ui->btCodecUp->setEnabled(row > 0);
    ui->btCodecDn->setEnabled(row >= 0 && row < ui->lwCodecsDefault->count() - 1);
}

void SystemSetupDialog::moveDefaultCodec()
{
    QListWidget* list = ui->lwCodecsDefault;
    const int row = list->currentRow();
    if (row < 0 || !sender())
        return;
    const int target = sender()->objectName().contains(QLatin1String("up"), Qt::CaseInsensitive) ? row - 1 : row + 1;
    if (target < 0 || target >= list->count())
        return;
    list->insertItem(target, list->takeItem(row));
    list->setCurrentRow(target);
}

void SystemSetupDialog::on_btCodecsApply_clicked()
{
    applyToAllTerminals(QStringLiteral("payloads_audio = null"));
}
