/*
 * Collects an address and a description and registers them as a new system element. Ok runs a
 * chain of checks in intAccept: the name, then the address, then the database insert. A failure at
 * any step shows a message and leaves the dialog open with its input, and accept is reached only
 * after the insert has returned an id.
 */
#include "createsyselementdialog.h"

#include "appstate.h"
#include "setuphelpers.h"
#include "zurvdatabase.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>

CreateSysElementDialog::CreateSysElementDialog(int seType, const QString& description, ZURVDatabase* db,
                                               QWidget* parent)
    : QDialog(parent), m_seType(seType), m_db(db)
{
    setObjectName(QStringLiteral("CreateSysElementDialog"));
    resize(408, 131);
    auto* form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));
    edIPAddress = new QLineEdit(this);
    edIPAddress->setObjectName(QStringLiteral("edIPAddress"));
    edDesc = new QLineEdit(this);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    auto* ipLabel = new QLabel(tr("IP адрес"), this);
    ipLabel->setObjectName(QStringLiteral("label"));
    auto* descLabel = new QLabel(tr("Текстовое описание"), this);
    descLabel->setObjectName(QStringLiteral("label_2"));
    form->setWidget(1, QFormLayout::LabelRole, ipLabel);
    form->setWidget(1, QFormLayout::FieldRole, edIPAddress);
    form->setWidget(3, QFormLayout::LabelRole, descLabel);
    form->setWidget(3, QFormLayout::FieldRole, edDesc);
    form->setItem(4, QFormLayout::FieldRole, new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    form->setWidget(5, QFormLayout::SpanningRole, buttonBox);

    setWindowTitle(applicationTitle + tr(" - добавление нового объекта"));
    // Ok is wired to intAccept alone and the box's accepted signal stays unconnected; joined to
    // accept, it would close the dialog before the checks could refuse the input.
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("ОК"));
    connect(ok, &QPushButton::clicked, this, &CreateSysElementDialog::intAccept);
    QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Отмена"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setModal(true);
    // The height is fixed at 131, while the width may grow from 408 to 816.
    setMinimumSize(408, 131);
    setMaximumSize(2 * 408, 131);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // One octet from 0 to 255 without leading zeros, one branch per range: 249 matches the fourth,
    // 250 the fifth, and 256 or 01 none. The pattern repeats it three times with a dot and once
    // without.
    const QString octet = QStringLiteral("([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])");
    edIPAddress->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(%1\\.){3}%1").arg(octet)), edIPAddress));
    edIPAddress->setFocus();
    edDesc->setText(description);
}

QString CreateSysElementDialog::ipAddress() const
{
    return edIPAddress->text();
}

QString CreateSysElementDialog::description() const
{
    return edDesc->text();
}

// The address is looked up before the insert so that the message can name the element that already
// holds it. The focus returns to the field that was refused.
void CreateSysElementDialog::intAccept()
{
    // The name goes into action records and, as its resource's name, into the positions' lists.
    const QString refused = exportedNameError(edDesc->text());
    if (!refused.isEmpty()) {
        showCritical(this, refused);
        edDesc->setFocus();
        return;
    }
    QString error;
    const QString owner = m_db->dbCheckIfSystemElementExist(edIPAddress->text(), -1, error);
    if (!owner.isEmpty()) {
        showCritical(this, tr("В системе уже зарегистрировано устройство с IP адресом %1: '%2'.")
                               .arg(edIPAddress->text(), owner.simplified()));
        edIPAddress->setFocus();
        return;
    }
    // A negative id means that the insert failed, and error then holds the text to show.
    m_hostId = m_db->dbAddSystemElement(m_seType, edIPAddress->text(), edDesc->text(), error);
    if (m_hostId < 0) {
        showCritical(this, error);
        return;
    }
    accept();
}
