#include "sipentrydialogs.h"

#include "appstate.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A line edit that accepts any text without the given characters.
void refuseCharacters(QLineEdit* edit, const QString& characters)
{
    const QRegularExpression re(QStringLiteral("[^%1]*").arg(QRegularExpression::escape(characters)));
    edit->setValidator(new QRegularExpressionValidator(re, edit));
}

QLineEdit* addLineEdit(QWidget* parent, QFormLayout* form, const char* labelName, const QString& label,
                       const char* editName, QLabel** labelOut = nullptr)
{
    auto* l = new QLabel(label, parent);
    l->setObjectName(QLatin1String(labelName));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(editName));
    form->addRow(l, edit);
    if (labelOut)
        *labelOut = l;
    return edit;
}

QSpinBox* addInterval(QWidget* parent, QFormLayout* form, int value)
{
    auto* l = new QLabel(QObject::tr("Время жизни"), parent);
    l->setObjectName(QStringLiteral("lbPasswd_2"));
    auto* sb = new QSpinBox(parent);
    sb->setObjectName(QStringLiteral("sbInterval"));
    sb->setRange(30, 3600);
    sb->setValue(value);
    form->addRow(l, sb);
    return sb;
}

// The frame the three dialogs share: a flat group box with a form, a line and the buttons.
QFormLayout* buildFrame(QDialog* dialog, QGroupBox** group, const char* groupName, QDialogButtonBox** buttons)
{
    auto* layout = new QVBoxLayout(dialog);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    *group = new QGroupBox(QObject::tr("Название подключения"), dialog);
    (*group)->setObjectName(QLatin1String(groupName));
    (*group)->setFlat(true);
    auto* form = new QFormLayout(*group);
    form->setObjectName(QStringLiteral("formLayout"));
    layout->addWidget(*group);
    auto* line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    (*buttons)->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(*buttons);
    return form;
}

void finishFrame(QDialog* dialog, const QString& title, QDialogButtonBox* buttons)
{
    dialog->setWindowTitle(QStringLiteral("%1 - %2").arg(applicationTitle, title));
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QObject::tr("Сохранить"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(QObject::tr("Отмена"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->adjustSize();
    const QSize fitted = dialog->size();
    dialog->setMinimumSize(fitted);
    dialog->setMaximumSize(fitted.width() * 2, fitted.height());
    dialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    dialog->setModal(true);
}

} // namespace

createsipreg::createsipreg(bool adding, const QStringList& usedNames, QWidget* parent)
    : QDialog(parent)
    , m_title(tr("Добавление/модификация регистрации"))
    , m_adding(adding)
    , m_usedNames(usedNames)
{
    setObjectName(QStringLiteral("createsipreg"));
    resize(431, 253);
    setMinimumSize(400, 0);
    QFormLayout* form = buildFrame(this, &gbEndpName, "gbEndpName", &buttonBox);
    edRegDesc = addLineEdit(gbEndpName, form, "lRegDesc", tr("Название регистратора"), "edRegDesc", &lRegDesc);
    edRegAddress = addLineEdit(gbEndpName, form, "lbRegAddress", tr("Адрес регистратора"), "edRegAddress");
    edLogin = addLineEdit(gbEndpName, form, "lbLogin", tr("Логин"), "edLogin");
    edPasswd = addLineEdit(gbEndpName, form, "lbPasswd", tr("Пароль"), "edPasswd");
    edPasswd->setEchoMode(QLineEdit::Password);
    sbInterval = addInterval(gbEndpName, form, 60);
    cbRegPublish = new QCheckBox(tr("Опубликовывать состояние"), gbEndpName);
    cbRegPublish->setObjectName(QStringLiteral("cbRegPublish"));
    form->setWidget(form->rowCount(), QFormLayout::FieldRole, cbRegPublish); // under the fields, no label
    setTabOrder(edRegDesc, edRegAddress);
    setTabOrder(edRegAddress, edLogin);
    setTabOrder(edLogin, edPasswd);
    setTabOrder(edPasswd, sbInterval);
    setTabOrder(sbInterval, cbRegPublish);
    // The login ends at the first ":", the address at ";" and begins after the last "@"; the
    // password may hold ":" (the lifetime is found from the right) but not "@".
    refuseCharacters(edLogin, QStringLiteral(":@,"));
    refuseCharacters(edPasswd, QStringLiteral("@,"));
    refuseCharacters(edRegAddress, QStringLiteral("@;,"));
    finishFrame(this, m_title, buttonBox);
    connect(edRegDesc, &QLineEdit::textEdited, this, &createsipreg::checkName);
}

void createsipreg::checkName(const QString& name)
{
    const bool invalid = name.isEmpty() || m_usedNames.contains(name, Qt::CaseInsensitive);
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!invalid);
    lRegDesc->setProperty("invalid", invalid);
    lRegDesc->style()->unpolish(lRegDesc);
    lRegDesc->style()->polish(lRegDesc);
    lRegDesc->update();
}

void createsipreg::setRegistration(const QString& groupTitle, const QString& name, const QString& value)
{
    gbEndpName->setTitle(groupTitle);
    edRegDesc->setText(name);
    QString rest = value;
    const int at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString host = rest.mid(at + 1);
        if (host.contains(QLatin1String("publish"))) {
            static const QRegularExpression publish(QStringLiteral("publish=(yes|no)"));
            const QRegularExpressionMatch m = publish.match(host);
            cbRegPublish->setChecked(m.hasMatch() && m.captured(1) == QLatin1String("yes"));
        } else {
            cbRegPublish->setChecked(true);
        }
        edRegAddress->setText(host.section(QLatin1Char(';'), 0, 0));
        rest = rest.left(at);
    }
    const int lastColon = rest.lastIndexOf(QLatin1Char(':'));
    if (lastColon >= 0) {
        bool ok = false;
        const int interval = rest.mid(lastColon + 1).toInt(&ok, 10);
        sbInterval->setValue(ok ? interval : 60);
        rest = rest.left(lastColon);
    }
    const int firstColon = rest.indexOf(QLatin1Char(':'));
    if (firstColon >= 0) {
        edLogin->setText(rest.left(firstColon));
        edPasswd->setText(rest.mid(firstColon + 1));
    }
    if (m_adding) {
        edRegDesc->setFocus(Qt::OtherFocusReason);
        edRegDesc->selectAll();
    } else {
        m_usedNames.removeAll(name);
    }
    emit edRegDesc->textEdited(edRegDesc->text());
}

void createsipreg::registration(QString& login, QString& password, QString& address, int& interval, QString& name,
                                bool& publish) const
{
    login = edLogin->text();
    password = edPasswd->text();
    address = edRegAddress->text();
    interval = sbInterval->value();
    name = edRegDesc->text();
    publish = cbRegPublish->isChecked();
}

createsipsub::createsipsub(QWidget* parent)
    : QDialog(parent)
    , m_title(tr("Добавление/модификация подписки"))
{
    setObjectName(QStringLiteral("createsipsub"));
    resize(450, 171);
    setMinimumSize(450, 0);
    QFormLayout* form = buildFrame(this, &gbEndpName, "gbEndpName", &buttonBox);
    edSubAddress = addLineEdit(gbEndpName, form, "lbSubAddress", tr("Адрес для подписки"), "edSubAddress");
    edSubName = addLineEdit(gbEndpName, form, "lbSubName", tr("Имя подписки"), "edSubName");
    sbInterval = addInterval(gbEndpName, form, 3600);
    // The event name ends at the first ":"; the address is the rest and may hold ":" itself.
    refuseCharacters(edSubName, QStringLiteral(":,"));
    refuseCharacters(edSubAddress, QStringLiteral(","));
    finishFrame(this, m_title, buttonBox);
}

void createsipsub::setSubscription(const QString& value, const QString& groupTitle, bool selectAddress)
{
    QString rest = value;
    int colon = rest.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        edSubName->setText(rest.left(colon));
        rest = rest.mid(colon + 1);
        colon = rest.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            bool ok = false;
            const int interval = rest.left(colon).toInt(&ok, 10);
            sbInterval->setValue(ok ? interval : 60);
            rest = rest.mid(colon + 1);
        }
    }
    edSubAddress->setText(rest);
    gbEndpName->setTitle(groupTitle);
    if (selectAddress)
        edSubAddress->selectAll();
}

void createsipsub::subscription(QString& eventName, QString& contact, int& interval) const
{
    eventName = edSubName->text();
    contact = edSubAddress->text();
    interval = sbInterval->value();
}

cmakerouteavalible::cmakerouteavalible(QWidget* parent)
    : QDialog(parent)
    , m_title(tr("Модификация маршрута"))
{
    setObjectName(QStringLiteral("cmakerouteavalible"));
    setWindowModality(Qt::WindowModal);
    resize(350, 136);
    setMinimumSize(350, 0);
    QFormLayout* form = buildFrame(this, &gbRouteName, "gbRouteName", &buttonBox);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(6);
    form->setContentsMargins(4, 9, 4, 4);
    edAON = addLineEdit(gbRouteName, form, "lbAON", tr("АОН"), "edAON");
    edAON->setPlaceholderText(tr("Пример:   sip:123@192.168.12.123"));
    cbEnabledRoute = new QCheckBox(tr("Доступность"), gbRouteName);
    cbEnabledRoute->setObjectName(QStringLiteral("cbEnabledRoute"));
    form->setWidget(form->rowCount(), QFormLayout::FieldRole, cbEnabledRoute); // under the field, no label
    // The flag is found from the right, so ":" in the number is harmless.
    refuseCharacters(edAON, QStringLiteral(","));
    finishFrame(this, m_title, buttonBox);
}

void cmakerouteavalible::setRoute(const QString& value, const QString& groupTitle)
{
    gbRouteName->setTitle(groupTitle);
    QString rest = value;
    const int colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        cbEnabledRoute->setChecked(rest.mid(colon + 1) != QLatin1String("0"));
        cbEnabledRoute->setProperty("OValue", cbEnabledRoute->isChecked());
        rest = rest.left(colon);
    }
    edAON->setText(rest);
    edAON->setProperty("OValue", edAON->text());
}

bool cmakerouteavalible::route(QString& aon, bool& enabled) const
{
    aon = edAON->text();
    enabled = cbEnabledRoute->checkState() == Qt::Checked;
    if (cbEnabledRoute->isChecked() != cbEnabledRoute->property("OValue").toBool())
        return true;
    return edAON->text() != edAON->property("OValue").toString();
}
