// Role, reserve and intercom referral commands sent to a connected operator position.
#include "mainwindow.h"

#include "actionrecord.h"
#include "appstate.h"
#include "diagramitem.h"
#include "diagramscene.h"
#include "zurvdatabase.h"

#include "xml/xmlnesting.h"

#include <QAction>
#include <QDomDocument>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QSqlQuery>

namespace {

// Fills the role, reserve and referral menus for the selected element and sends the chosen order
// to it. Each menu is rebuilt when it is about to open, and its entries carry the order's
// parameters, which the slot reads back through sender(). The slots look up the selection again,
// so the order goes to the element selected at the click. Orders are logged after they are sent,
// and a reserve order is checked later against the status the position reports.
DiagramItem* firstSelectedElement(const QGraphicsScene* scene)
{
    // selectedItems() promises no order, so with several elements selected the caller cannot rely
    // on which one it gets.
    for (QGraphicsItem* item : scene->selectedItems())
        if (item->type() == DiagramItem::Type)
            return static_cast<DiagramItem*>(item);
    return nullptr;
}

DiagramItem* onlySelectedElement(const QGraphicsScene* scene)
{
    // Stricter than firstSelectedElement(): a second selected item of whatever kind, even a text,
    // gives null. The role and reserve slots use it, so they send nothing when the selection is
    // ambiguous, although their menus open for the first element found.
    const QList<QGraphicsItem*> selected = scene->selectedItems();
    if (selected.size() != 1 || selected.first()->type() != DiagramItem::Type)
        return nullptr;
    return static_cast<DiagramItem*>(selected.first());
}

QIcon elementTypeIcon(int elementType)
{
    // The sample never joins a scene. It is built just to supply the type's picture and is gone
    // when the function returns.
    DiagramItem sample(elementType);
    return QIcon(sample.image());
}

} // namespace

QStringList MainWindow::rolesFromForm(const QByteArray& form)
{
    // Stays empty when the form cannot be read or has no matching property; roleMenuAboutToShow()
    // then shows its "no roles" entry.
    QStringList roles;
    // The stored form came from outside the control GUI: bounded as the position bounds it. The
    // position's form loader reads a value of blanks alone as empty, and so does this list.
    QDomDocument document;
    if (XmlNesting::ReadDocument(form, document, nullptr, XmlNesting::MaxDepth, XmlNesting::LeafBlanks::Dropped)
        != XmlNesting::Read::Ok)
        return roles;
    const QDomNodeList widgets = document.elementsByTagName(QStringLiteral("widget"));
    for (int i = 0; i < widgets.size(); ++i) {
        const QDomElement widget = widgets.at(i).toElement();
        if (widget.isNull())
            continue;
        // A widget is skipped only when both differ, so either the name or the class is enough.
        if (widget.attribute(QStringLiteral("name")) != QLatin1String("rolestack")
            && widget.attribute(QStringLiteral("class")) != QLatin1String("QStackedWidget"))
            continue;
        // Steps through direct children only. Nested widgets are in the list in their own right,
        // and their properties must not be taken for this one's.
        for (QDomElement property = widget.firstChildElement(QStringLiteral("property")); !property.isNull();
             property = property.nextSiblingElement(QStringLiteral("property"))) {
            if (property.attribute(QStringLiteral("name")) == QLatin1String("accessibleDescription")) {
                // Empty parts are dropped: "Chief||Duty" gives two roles. The break leaves only
                // the property loop, so with several matching widgets the last one that has this
                // property decides.
                roles = property.firstChildElement(QStringLiteral("string")).text().split(QLatin1Char('|'), Qt::SkipEmptyParts);
                break;
            }
        }
    }
    return roles;
}

QString MainWindow::referralTarget(const QString& whatsThis, const QString& data)
{
    QString target = whatsThis;
    if (target.indexOf(QLatin1Char('.'), 1) > 0) {
        const int dot = target.lastIndexOf(QLatin1Char('.'));
        const int colon = target.lastIndexOf(QLatin1Char(':'));
        // Without a colon after the last dot the length is -1, which makes mid() take the rest of
        // the string.
        const QString user = target.mid(dot + 1, colon > dot ? colon - dot - 1 : -1);
        target = QStringLiteral("sip:%1@%2").arg(user, target);
    }
    // These three marks are returned without the name prefix, because setTerminalRefer()
    // recognises them by comparing the whole string.
    if (target.isEmpty() || target == QLatin1String("-") || target == QLatin1String("sip:"))
        return target;
    return data + QLatin1Char('|') + target;
}

void MainWindow::roleMenuAboutToShow()
{
    // clear() also deletes the actions the menu owns, so entries from the previous opening do not
    // pile up.
    m_roleMenu->clear();
    DiagramItem* item = firstSelectedElement(m_scene);
    if (!item)
        return;
    QStringList roles;
    if (m_db) {
        QString error;
        int voiceVersion = 0;
        // Passed as 0 when the item has no version stored under key 1.
        const quint32 reported = item->terminalVersions.value(1, 0);
        const QByteArray form = m_db->dbGetUIConfig(item->hostId, error, voiceVersion, reported);
        if (error.isEmpty())
            roles = rolesFromForm(form);
    }
    for (const QString& role : roles) {
        const bool current = role == item->role;
        QAction* entry = m_roleMenu->addAction(
            QIcon(QStringLiteral(":/images/role2%1.png").arg(current ? QString() : QStringLiteral("_on"))), role);
        entry->setData(role);
        connect(entry, &QAction::triggered, this, &MainWindow::setTerminalRole);
        // The role in force is shown in bold and disabled, so it cannot be ordered again.
        if (current) {
            QFont font = entry->font();
            font.setWeight(75);
            entry->setFont(font);
            entry->setEnabled(false);
        }
    }
    if (m_roleMenu->actions().isEmpty())
        m_roleMenu->addAction(QIcon(QStringLiteral(":/images/info4.png")), tr("В текущей конфигурации роли не настроены"));
    // A lone entry is disabled, be it the placeholder, which has no slot connected, or the single
    // role of a form that offers nothing to switch between.
    if (m_roleMenu->actions().size() == 1)
        m_roleMenu->actions().first()->setEnabled(false);
}

void MainWindow::setTerminalRole()
{
    DiagramItem* item = onlySelectedElement(m_scene);
    auto* action = qobject_cast<QAction*>(sender());
    if (!item || !action)
        return;
    // The order carries the role exactly as stored in the action's data, while the log gets the
    // visible text with its spaces collapsed and in lower case.
    item->sendRebootRequest(2, action->data().toString());
    logAction(item->hostId, ActionRecord::make(QStringLiteral("324"), {action->text().simplified().toLower(),
                                                                       item->title().simplified(), item->address(),
                                                                       currentUserName, QString::number(currentUserId)}));
}

void MainWindow::reserveMenuAboutToShow()
{
    m_reserveMenu->clear();
    DiagramItem* item = firstSelectedElement(m_scene);
    if (!item)
        return;
    // Bit 0x40 is the reserve mode the position reports: 0x41 counts as active, 0x01 does not.
    // setTerminalReserve() tests the same bit to see whether its order took effect.
    const bool active = item->remoteGuiStatus & 0x40;
    QAction* entry = m_reserveMenu->addAction(
        QIcon(active ? QStringLiteral(":/images/reserve_off.png") : QStringLiteral(":/images/reserve_on.png")),
        active ? tr("Деактивировать") : tr("Активировать"));
    // Holds the wanted state, the opposite of the one reported when the menu opened. The slot
    // sends this value and does not work it out again.
    entry->setData(!active);
    connect(entry, &QAction::triggered, this, &MainWindow::setTerminalReserve);
}

void MainWindow::setTerminalReserve()
{
    DiagramItem* item = onlySelectedElement(m_scene);
    auto* action = qobject_cast<QAction*>(sender());
    if (!item || !action)
        return;
    const bool on = action->data().toBool();
    item->sendRebootRequest(5, on ? QStringLiteral("1") : QStringLiteral("0"));
    logAction(item->hostId, ActionRecord::make(on ? QStringLiteral("327") : QStringLiteral("328"),
                                               {item->title().simplified(), item->address(), currentUserName,
                                                QString::number(currentUserId)}));
    // A position whose panel has no reserve key ignores the order without an answer: the status
    // it reports is all there is to go by, and a technician must not take silence for success.
    const QPointer<DiagramItem> watched(item);
    // The window is the timer's context object, so the check is dropped if the window goes first.
    // The item may be deleted during the wait, which turns the QPointer null.
    QTimer::singleShot(m_reserveAnswerWaitMs, this, [this, watched, on] {
        // Silent when the item is gone or the bit already matches the order. After an activation
        // (on is true) a bit that is still clear leads to the warning.
        if (!watched || bool(watched->remoteGuiStatus & 0x40) == on)
            return;
        const QString title = watched->title().simplified();
        logMessage(QStringLiteral("reserve mode order to %1 (%2) not applied: the position still reports reserve mode %3")
                       .arg(title, watched->address(), on ? QStringLiteral("off") : QStringLiteral("on")));
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Резервный режим"),
                                    (on ? tr("Позиция «%1» не перешла в резервный режим.")
                                        : tr("Позиция «%1» не вышла из резервного режима."))
                                            .arg(title)
                                        + QLatin1Char('\n')
                                        + tr("На её панели может не быть кнопки резервного режима."),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("reserveNotApplied"));
        // The box must not block work, as it appears some time after the order. Being non-modal,
        // it also does not count as an active modal widget in onP3ConnectionLost(). It deletes
        // itself on closing.
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
}

void MainWindow::referMenuAboutToShow()
{
    m_referMenu->clear();
    DiagramItem* item = firstSelectedElement(m_scene);
    if (!item)
        return;
    // The name travels in the action's data and the address in its "what's this" text, which
    // referralTarget() joins again. The entry is returned so that the caller can replace its
    // status tip.
    const auto addEntry = [this](const QIcon& icon, const QString& text, const QVariant& data, const QString& whatsThis) {
        QAction* entry = m_referMenu->addAction(icon, text);
        entry->setData(data);
        entry->setWhatsThis(whatsThis);
        entry->setStatusTip(QStringLiteral("%1  /  %2").arg(text, whatsThis));
        connect(entry, &QAction::triggered, this, &MainWindow::setTerminalRefer);
        return entry;
    };
    if (m_db) {
        // The condition on se.host_id leaves out the selected element itself. It also drops rows
        // that have no matching system element, since a comparison with NULL is not true in SQL.
        if (QSqlQuery* query = m_db->dbQuery(
                QStringLiteral("select ip.host_id,  ip.host_sip_ip,  endp.port,  se.se_desc,  se.se_type_id  "
                               "from tb_terminal_sip_ip ip  left join tb_terminal_sip_endp endp on "
                               "(ip.endp_channel_id = endp.endp_channel_id)  left join tb_sys_elements se on "
                               "(se.host_id = ip.host_id)  where se.host_id <> %1  order by se.se_desc ")
                    .arg(item->hostId))) {
            while (query->next()) {
                if (query->value(0).isNull())
                    continue;
                const QString text = query->value(3).toString();
                addEntry(elementTypeIcon(query->value(4).toInt()), text, text.simplified(),
                         query->value(1).toString() + QLatin1Char(':') + query->value(2).toString());
            }
            // The query object belongs to the caller and has to be deleted here.
            query->finish();
            delete query;
        }
    }
    for (QGraphicsItem* graphics : m_scene->items(Qt::DescendingOrder)) {
        if (graphics->type() != DiagramItem::Type || graphics == item)
            continue;
        auto* other = static_cast<DiagramItem*>(graphics);
        // Of the elements drawn on the scheme only types 21 and 15 are offered, with the standard
        // SIP port 5060 added to their address.
        if (other->elementType != 21 && other->elementType != 15)
            continue;
        addEntry(elementTypeIcon(other->elementType), other->title(), other->title().simplified(),
                 other->address() + QStringLiteral(":5060"));
    }
    m_referMenu->addSeparator();
    const QString otherAddress = tr("Другой адрес...");
    // The default status tip would show the internal mark "sip:" to the operator, so it is
    // replaced with the plain text. The entries marked "-" and with an empty string below do the
    // same.
    addEntry(QIcon(), otherAddress, QVariant(), QStringLiteral("sip:"))->setStatusTip(otherAddress);
    // Returning to the terminal's settings and switching off are offered only while the item has a
    // referral text.
    if (!item->referralText.isEmpty()) {
        m_referMenu->addSeparator();
        const QString back = tr("Вернуться к настройкам терминала");
        addEntry(QIcon(QStringLiteral(":/images/return.png")), back, QVariant(), QStringLiteral("-"))->setStatusTip(back);
        m_referMenu->addSeparator();
        const QString off = tr("Выключить переадресацию");
        addEntry(QIcon(QStringLiteral(":/images/delete_grey.png")), off, QVariant(), QString())->setStatusTip(off);
    }
}

void MainWindow::setTerminalRefer()
{
    DiagramItem* item = firstSelectedElement(m_scene);
    auto* action = qobject_cast<QAction*>(sender());
    if (!item || !action)
        return;
    const QString target = referralTarget(action->whatsThis(), action->data().toString());
    // Every order to a position is in the action journal, forwarding orders too.
    const auto sendAndLog = [this, item](const QString& text, QString shown) {
        item->sendReferAddress(text);
        // "name|address" as "name (address)": the record's fields are separated by "|".
        const int bar = shown.indexOf(QLatin1Char('|'));
        if (bar >= 0)
            shown = QStringLiteral("%1 (%2)").arg(shown.left(bar), shown.mid(bar + 1));
        logAction(item->hostId, ActionRecord::make(QStringLiteral("338"), {item->title().simplified(),
                                                                           item->address(), shown, currentUserName,
                                                                           QString::number(currentUserId)}));
    };
    // A bare "sip:" means that the address is still to be asked for; everything else is sent at
    // once. The empty and "-" targets say nothing to a reader of the journal, so the entry's label
    // is logged for them.
    if (target != QLatin1String("sip:")) {
        sendAndLog(target, target.isEmpty() || target == QLatin1String("-") ? action->text().simplified().toLower() : target);
        return;
    }
    auto* dialog = new QInputDialog(this);
    dialog->setWindowTitle(tr("Установка переадресации ГГС на %1").arg(item->title()));
    dialog->setLabelText(tr("Введите адрес для переадресации наземной связи."));
    dialog->setTextValue(QStringLiteral("sip:"));
    dialog->setOkButtonText(tr("OK"));
    dialog->setCancelButtonText(tr("Отмена"));
    dialog->resize(600, dialog->height());
    // The text is sent as typed, without the rewriting in referralTarget(). Cancelling neither
    // sends nor logs anything.
    if (dialog->exec() == QDialog::Accepted)
        sendAndLog(dialog->textValue(), dialog->textValue());
    // Needed after both outcomes: the dialog's parent is the main window, which would otherwise
    // keep each used dialog until it is destroyed itself.
    dialog->deleteLater();
}
