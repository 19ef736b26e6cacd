/*
 * Fits the shared RadioEditor dialog to ED-137 radios by filling in its virtual hooks. The
 * constructor hands start() a title, model and delegate; from then on the base class drives each
 * connection through destroySetuper(), createSetuperAndCheck() and buildGroups(), and finds the
 * parameters behind a tree row through groupOfLabel(). m_setuper holds the parameter groups of one
 * connection and is replaced with the next.
 */
#include "ed137radioeditor.h"

#include "csnmpvalue.h"
#include "ed137groups.h"
#include "radioconfigmodels.h"

#include <QCoreApplication>

namespace {

// The translated labels double as keys: buildGroups() writes them into the tree and groupOfLabel()
// compares row texts with them, so both sides must go through label().
const char* const commonLabel = QT_TRANSLATE_NOOP("QObject", "Common - Common");
const char* const rxLabel = QT_TRANSLATE_NOOP("QObject", "Receiver - Rx");
const char* const txLabel = QT_TRANSLATE_NOOP("QObject", "Transmitter - Tx");

QString label(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

ED137RadioEditor::ED137RadioEditor(int hostId, ZURVDatabase* database, quint16 elementType, QWidget* parent)
    : RadioEditor(hostId, database, elementType, parent)
{
    start(tr("Параметры ED137Radio"), new ED137RadioConfigModel(this), new ED137RadioConfigItemDelegate(this));
}

ED137RadioEditor::~ED137RadioEditor()
{
    // Called here because a virtual call from the base destructor would no longer reach this
    // override.
    destroySetuper();
}

void ED137RadioEditor::destroySetuper()
{
    // The setuper destroys its groups, which are the dialog's children too.
    delete m_setuper;
    m_setuper = nullptr;
}

bool ED137RadioEditor::createSetuperAndCheck(const QString& address)
{
    m_setuper = new CED137RadioSetuper(address, this);
    CED137Property* radioType = m_setuper->common->property(0);
    // A read that succeeds with an empty value still counts as no radio. On false the setuper
    // stays until the next destroySetuper().
    return m_setuper->common->read(radioType, true) && !radioType->alternative()->value().isEmpty();
}

void ED137RadioEditor::buildGroups()
{
    appendGroup(label(commonLabel), m_setuper->common, true);
    if (elementType() == 111 || elementType() == 113)
        appendGroup(label(rxLabel), m_setuper->rx, false);
    if (elementType() == 112 || elementType() == 113)
        appendGroup(label(txLabel), m_setuper->tx, false);
}

RadioProperties* ED137RadioEditor::groupOfLabel(const QString& text) const
{
    if (!m_setuper)
        return nullptr;
    if (text == label(commonLabel))
        return m_setuper->common;
    if (text == label(rxLabel))
        return m_setuper->rx;
    if (text == label(txLabel))
        return m_setuper->tx;
    return nullptr;
}

void ED137RadioEditor::ReceiveSelectedItem(QStandardItem* item, CED137Properties* properties)
{
    readGroupInto(item, properties);
}
