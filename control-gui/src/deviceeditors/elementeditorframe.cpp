#include "elementeditorframe.h"

#include "appstate.h"
#include "controlsettings.h"
#include "zurvdatabase.h"
#include "systemsetup/setuphelpers.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTableWidget>

ElementEditorFrame::ElementEditorFrame(QDialog* dialog, int hostID, ZURVDatabase* db, const Widgets& widgets)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_hostID(hostID)
    , m_db(db)
    , m_w(widgets)
{
}

QString ElementEditorFrame::addressPattern()
{
    return QStringLiteral("(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}"
                          "([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])");
}

void ElementEditorFrame::setUpFields()
{
    m_w.hostId->setEnabled(false);
    if (m_w.hostType)
        m_w.hostType->setEnabled(false);
    m_w.ipAddress->setValidator(
        new QRegularExpressionValidator(QRegularExpression(addressPattern()), m_w.ipAddress));
    m_w.ipAddress->setFocus();
}

void ElementEditorFrame::load()
{
    QString err;
    m_w.hostId->setText(QString::number(m_hostID));
    if (m_w.hostType)
        m_w.hostType->setText(m_db->dbGetElementTypeDesc(m_hostID, err));
    m_w.ipAddress->setText(m_db->dbGetHostIp(m_hostID, err));
    m_w.ipAddress->setProperty("OValue", m_w.ipAddress->text());
    m_w.description->setPlainText(m_db->dbGetElementDesc(m_hostID, err));
    m_w.description->setProperty("OValue", m_w.description->toPlainText());
    if (m_w.macs)
        loadMacs();
}

void ElementEditorFrame::loadMacs()
{
    QTableWidget* table = m_w.macs;
    disconnect(table, &QTableWidget::itemChanged, this, nullptr);
    table->clearContents();
    table->setRowCount(0);
    QString err;
    const QHash<QString, QString> macs = m_db->dbGetHostMacs(m_hostID, err);
    // The wrapper's hash has no order of its own; sorted names keep the rows stable.
    QStringList names = macs.keys();
    names.sort();
    for (const QString& name : qAsConst(names)) {
        if (name.isEmpty())
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        auto* nameItem = new QTableWidgetItem(name);
        nameItem->setFlags(Qt::NoItemFlags);
        auto* macItem = new QTableWidgetItem(macs.value(name));
        macItem->setFlags(Qt::NoItemFlags);
        table->setItem(row, 0, nameItem);
        table->setItem(row, 1, macItem);
    }
    const int row = table->rowCount();
    table->insertRow(row);
    auto* label = new QTableWidgetItem(tr("Дополнительные адреса"));
    label->setFlags(Qt::NoItemFlags);
    table->setItem(row, 0, label);
    const QString extra = macs.value(QString());
    m_extraItem = new QTableWidgetItem(extra);
    m_extraItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    m_extraItem->setData(ChangedRole, false);
    m_extraItem->setData(LoadedValueRole, extra);
    table->setItem(row, 1, m_extraItem);
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item != m_extraItem)
            return;
        const bool changed = item->text() != item->data(LoadedValueRole).toString();
        if (item->data(ChangedRole).toBool() != changed)
            item->setData(ChangedRole, changed);
    }, Qt::DirectConnection);
}

void ElementEditorFrame::updateTitle(const QString& titleText, bool withDescription)
{
    if (withDescription)
        m_dialog->setWindowTitle(QStringLiteral("%1 - %2: %3").arg(applicationTitle, titleText,
                                                                   m_w.description->toPlainText().simplified()));
    else
        m_dialog->setWindowTitle(QStringLiteral("%1 - %2").arg(applicationTitle, titleText));
}

void ElementEditorFrame::showError(const QString& text) const
{
    QMessageBox box(QMessageBox::Critical, m_dialog->windowTitle(), text, QMessageBox::Ok, m_dialog);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString ElementEditorFrame::writeError(const QString& err) const
{
    return writeErrorText(m_db, err);
}

QString ElementEditorFrame::writeErrorText(ZURVDatabase* db, const QString& err)
{
    QString text = err.isEmpty() ? db->db.lastError().text() : err;
    // A refused procedure result leaves both empty; an empty box would read as success.
    if (text.trimmed().isEmpty())
        text = tr("Ошибка записи в базу данных");
    return text;
}

bool ElementEditorFrame::writeChanges(bool requireDescription)
{
    if (requireDescription && m_w.description->toPlainText().trimmed().isEmpty()) {
        showError(tr("Название не должно быть пустым!"));
        return false;
    }
    // The name goes into action records and, as its resource's name, into the positions' lists;
    // a stored name that is not edited is kept.
    const QString refused = m_w.description->toPlainText() != m_w.description->property("OValue").toString()
                                ? exportedNameError(m_w.description->toPlainText())
                                : QString();
    if (!refused.isEmpty()) {
        showError(refused);
        return false;
    }
    const QString address = m_w.ipAddress->text();
    // An unfinished address such as "10.1" would be read elsewhere as 10.0.0.1.
    if (!address.isEmpty()) {
        int pos = 0;
        QString copy = address;
        const QValidator* validator = m_w.ipAddress->validator();
        if (validator && validator->validate(copy, pos) != QValidator::Acceptable) {
            showError(tr("IP адрес указан не полностью: %1").arg(address));
            return false;
        }
    }
    QString err;
    if (address != m_w.ipAddress->property("OValue").toString()
        && !m_db->dbSetHostIp(m_hostID, address, err)) {
        showError(writeError(err));
        return false;
    }
    const QString description = m_w.description->toPlainText();
    if (description != m_w.description->property("OValue").toString()
        && !m_db->dbSetElementDesc(m_hostID, description, err)) {
        showError(writeError(err));
        return false;
    }
    // The empty, not null, interface name: the row is matched by name. A refused write is shown
    // and keeps the dialog open: closing as if stored would lose the typed addresses unseen.
    if (m_extraItem && m_extraItem->data(ChangedRole).toBool()) {
        if (!m_db->dbSetMacAddress(m_hostID, m_extraItem->text(), QStringLiteral(""), err)) {
            showError(writeError(err));
            return false;
        }
    }
    return true;
}

void ElementEditorFrame::restoreGeometry()
{
    restoreWindowGeometry(m_dialog, QString::number(m_hostID));
}

void ElementEditorFrame::restoreSplitters()
{
    restoreSplitterSizes(m_dialog);
}

void ElementEditorFrame::rememberOnHide()
{
    m_lastPos = m_dialog->pos();
    saveWindowGeometry(m_dialog, QString::number(m_hostID));
    saveSplitterSizes(m_dialog);
}

void ElementEditorFrame::applyOnShow()
{
    if (!m_lastPos.isNull())
        m_dialog->move(m_lastPos);
}
