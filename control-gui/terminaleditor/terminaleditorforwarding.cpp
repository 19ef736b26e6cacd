/*
 * Fills both choosers from the database and keeps the text field beside each in step with the
 * selection. An entry's user data decides what happens: valid data is written to the field, which
 * is then hidden, while the last entry has no data and opens the field for typing. A choice by the
 * user arrives through forwardTargetChanged, a stored address through selectForwardTarget, and
 * both end in applyForwardTarget.
 */
#include "terminaleditor.h"

#include "diagramitem.h"
#include "terminaleditorform.h"
#include "zurvdatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStyledItemDelegate>

// Targets for the two automatic call forwarding addresses: the other positions' SIP endpoints,
// the SIP telephones and the emergency notification terminals. The text field beside each
// chooser holds the value that counts.

QString TerminalEditor::forwardAddress(const QString& sipAddress, const QString& port)
{
    // The user part is the text between the last dot and the port: a host ending in .12 with port
    // 5062 gives "sip:12@" followed by host and port. Port 5060, the SIP default, is cut off
    // again. Without a dot no "sip:" prefix is added.
    const QString full = sipAddress + QLatin1Char(':') + port;
    QString address = full;
    const int dot = full.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        const int colon = full.lastIndexOf(QLatin1Char(':'));
        address = QStringLiteral("sip:%1@%2").arg(full.mid(dot + 1, colon - dot - 1), full);
    }
    if (address.endsWith(QLatin1String(":5060")))
        address.chop(5);
    return address;
}

// Filling ends on the last entry, so a stored address has to be selected afterwards.
void TerminalEditor::populateForwardTargets()
{
    const QList<QComboBox*> choosers{ui->cbAutoReferNoAnswerAddress, ui->cbAutoReferBusyAddress};
    for (QComboBox* chooser : choosers)
        chooser->clear();
    auto picture = [](int type) { return QIcon(DiagramItem(type).image()); };
    if (db) {
        // The position being edited is left out by its host_id. The returned query belongs to this
        // method, which deletes it.
        if (QSqlQuery* q = db->dbExec(
                QStringLiteral("select s.host_id, i.host_sip_ip, e.port, s.se_desc, s.se_type_id from tb_terminal_sip_ip i "
                               "left join tb_terminal_sip_endp e on e.endp_channel_id = i.endp_channel_id "
                               "left join tb_sys_elements s on s.host_id = i.host_id "
                               "where s.host_id <> ? order by s.se_desc"),
                QVariantList{hostId})) {
            while (q->next()) {
                if (q->value(0).isNull())
                    continue;
                const QIcon icon = picture(q->value(4).toInt());
                const QString address = forwardAddress(q->value(1).toString(), q->value(2).toString());
                for (QComboBox* chooser : choosers)
                    chooser->addItem(icon, q->value(3).toString().simplified(), address);
            }
            q->finish();
            delete q;
        }
        if (QSqlQuery* q = db->dbExec(QStringLiteral(
                "select se.host_id, se.se_type_id, ip.host_ip, se.se_desc from tb_sys_elements se "
                "join tb_ip_address ip on (ip.host_id = se.host_id) where se.se_type_id in (15, 21)"))) {
            while (q->next()) {
                if (q->value(0).isNull())
                    continue;
                const QIcon icon = picture(q->value(1).toInt());
                for (QComboBox* chooser : choosers)
                    chooser->addItem(icon, q->value(3).toString().simplified(),
                                     QStringLiteral("sip:%1").arg(q->value(2).toString()));
            }
            q->finish();
            delete q;
        }
    }
    for (QComboBox* chooser : choosers) {
        // This goes in after the database entries so that it stands first whatever they are. The
        // entry added next must stay last, because selectForwardTarget falls back to the last
        // index.
        chooser->insertItem(0, QIcon(QStringLiteral(":/images/delete_grey.png")), tr("Переадресация отключена"),
                            QString(""));
        chooser->addItem(QIcon(QStringLiteral(":/images/user.png")), tr("Внешний абонент"));
        chooser->setItemDelegate(new QStyledItemDelegate(this));
        // A unique connection keeps repeated filling from running the slot several times per
        // change.
        connect(chooser, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &TerminalEditor::forwardTargetChanged, Qt::UniqueConnection);
        chooser->setCurrentIndex(chooser->count() - 1);
    }
}

void TerminalEditor::forwardTargetChanged(int index)
{
    // The slot serves both choosers and tells them apart by sender(), so a direct call does
    // nothing.
    if (auto* chooser = qobject_cast<QComboBox*>(sender()))
        applyForwardTarget(chooser, index);
}

void TerminalEditor::applyForwardTarget(QComboBox* chooser, int index)
{
    if (!chooser->parentWidget())
        return;
    // The field is found by name: cbAutoReferBusyAddress becomes edAutoReferBusyAddress. Renaming
    // only one of the pair breaks the link silently.
    auto* field = chooser->parentWidget()->findChild<QLineEdit*>(QStringLiteral("ed") + chooser->objectName().mid(2));
    if (!field)
        return;
    const QVariant data = chooser->itemData(index);
    if (data.isValid())
        field->setText(data.toString());
    field->setVisible(!data.isValid());
    // Focus moves only if the chooser has it, so selecting an entry from code does not pull the
    // cursor away.
    if (!data.isValid() && chooser->hasFocus())
        field->setFocus();
}

// For the "general" section reader: the entry of a stored address, else "Внешний абонент".
void TerminalEditor::selectForwardTarget(QComboBox* chooser, const QString& address)
{
    // Without a match the field's text stays as it was; this method does not write the address
    // there.
    int index = chooser->count() - 1;
    for (int i = 0; i < chooser->count(); ++i) {
        const QVariant data = chooser->itemData(i);
        if (data.isValid() && data.toString() == address) {
            index = i;
            break;
        }
    }
    // Signals are blocked and the target applied by hand, because setCurrentIndex emits nothing
    // when the index stays the same.
    const bool blocked = chooser->blockSignals(true);
    chooser->setCurrentIndex(index);
    chooser->blockSignals(blocked);
    applyForwardTarget(chooser, index);
}
