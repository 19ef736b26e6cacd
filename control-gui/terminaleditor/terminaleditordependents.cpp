#include "terminaleditor.h"

#include "terminaleditorform.h"
#include "zurvradiostation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

struct BusyTriple
{
    QCheckBox* blocks;
    QCheckBox* busy;
    QCheckBox* silent;
};

} // namespace

void TerminalEditor::connectDependentControls()
{
    for (QCheckBox* box : ui->tabProps->findChildren<QCheckBox*>())
        connect(box, QOverload<bool>::of(&QCheckBox::clicked), this,
                QOverload<bool>::of(&TerminalEditor::tabProps_CheckBox_Clicked));

    static const QRegularExpression channelBoxes(QStringLiteral("^cbChannel_Radio_.*"));
    for (QComboBox* box : ui->widgetRadioChannels->findChildren<QComboBox*>(channelBoxes))
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, box](int index) { radioChannelBoxChanged(box, index); });
    static const QRegularExpression resetButtons(QStringLiteral("^btChannel_Radio_.*"));
    for (QToolButton* button : ui->widgetRadioChannels->findChildren<QToolButton*>(resetButtons)) {
        button->setToolTip(tr("Удалить привязку"));
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            const QString boxName = QStringLiteral("cb") + button->objectName().mid(2);
            if (auto* box = ui->widgetRadioChannels->findChild<QComboBox*>(boxName))
                box->setCurrentIndex(0);
        });
    }

    connect(ui->treeCircular, &QTreeWidget::itemChanged, this, &TerminalEditor::treeCircularListItemChanged);
    connect(ui->treeRadiosDep, &QTreeWidget::itemChanged, this, &TerminalEditor::treeCircularListItemChanged);
    connect(ui->listRadioPtt, &QListWidget::itemChanged, this, &TerminalEditor::radioPttList_itemChanged);
}

void TerminalEditor::tabProps_CheckBox_Clicked(bool)
{
    tabProps_CheckBox_Clicked();
}

// Blocking incoming calls implies the busy indication; silencing the ring needs the indication.
void TerminalEditor::tabProps_CheckBox_Clicked()
{
    auto* sender = qobject_cast<QCheckBox*>(this->sender());
    if (!sender)
        return;
    if (sender == ui->cbMuteGGSOnGgs) {
        if (sender->isChecked()) {
            ui->cbBusyOnGgs->setChecked(true);
            ui->cbSilentGgsOnGgs->setEnabled(true);
        }
        ui->lPrioCallAnswer->setEnabled(sender->isChecked());
        ui->cbPrioCallAnswer->setEnabled(sender->isChecked());
    } else if (sender == ui->cbMuteGGSOnRadioRx && sender->isChecked()) {
        ui->cbBusyOnRadioRx->setChecked(true);
        ui->cbSilentGgsOnRadioRx->setEnabled(true);
    } else if (sender == ui->cbMuteGGSOnRadioPtt && sender->isChecked()) {
        ui->cbBusyOnRadioTx->setChecked(true);
        ui->cbSilentGgsOnRadioPtt->setEnabled(true);
    }

    const BusyTriple triples[] = {{ui->cbMuteGGSOnGgs, ui->cbBusyOnGgs, ui->cbSilentGgsOnGgs},
                                  {ui->cbMuteGGSOnRadioRx, ui->cbBusyOnRadioRx, ui->cbSilentGgsOnRadioRx},
                                  {ui->cbMuteGGSOnRadioPtt, ui->cbBusyOnRadioTx, ui->cbSilentGgsOnRadioPtt}};
    for (const BusyTriple& triple : triples) {
        if (sender != triple.busy)
            continue;
        if (triple.blocks->isChecked())
            triple.busy->setChecked(true);
        triple.silent->setEnabled(triple.busy->isChecked());
        if (!triple.silent->isEnabled())
            triple.silent->setChecked(false);
    }
}

// Tooltip of the chosen station; a user's choice also fills the empty partner box of the other
// direction (a listen-only station's receive choice does not reach its transmit box).
void TerminalEditor::radioChannelBoxChanged(QComboBox* box, int index)
{
    const uint id = box->itemData(index).toUInt();
    QString tip;
    for (const RadioStationRecord& record : qAsConst(radioStations)) {
        if (id == 0 || record.channelId != id)
            continue;
        // The tooltip is rich text: names and addresses are escaped so that "<" cannot start markup.
        tip = QStringLiteral("<b><nobr>%1</nobr></b><br><br><b>%2</b> %3<br><b>%4</b> %5:%6")
                  .arg(record.description.toHtmlEscaped(), tr("Номер канала"), QString::number(id), tr("Адрес"),
                       record.remoteAddress.toHtmlEscaped(), QString::number(record.remotePort));
        break;
    }
    box->setToolTip(tip);

    if (!box->hasFocus())
        return;
    const QString name = box->objectName();
    const bool receive = !name.contains(QLatin1String("_Tx"));
    if (receive && selectedRadioStation && selectedRadioStation->listenOnly())
        return;
    QString partnerName = name;
    if (name.contains(QLatin1String("_Rx")))
        partnerName.replace(QLatin1String("_Rx"), QLatin1String("_Tx"));
    else
        partnerName.replace(QLatin1String("_Tx"), QLatin1String("_Rx"));
    auto* partner = ui->widgetRadioChannels->findChild<QComboBox*>(partnerName);
    if (partner && partner->currentIndex() <= 0)
        partner->setCurrentIndex(index);
}
