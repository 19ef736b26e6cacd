/*
 * Fills a list with the profiles DB, DB1, DB2 and so on of the settings file and gives each item
 * its own P3ServerChecker. An item carries the profile's suffix under Qt::UserRole, from which
 * databaseIndex() is read, and the checker pointer under CheckerRole, by which a status report
 * finds its item again. A timer repeats the checks while the dialog exists. The dialog does not
 * verify the password: it hands the input out through getters, and a refusal comes back through
 * setFailure().
 */
#include "logindialog.h"

#include "appstate.h"
#include "controlsettings.h"
#include "p3serverchecker.h"
#include "settings/settingstext.h"
#include "ui_logindialog.h"

#include <QDateTime>
#include <QPushButton>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// The collector's P3 port of every profile: "MAIN/P3Port" of the profile file.
quint16 profileP3Port()
{
    QSettings db(dbConfigFile, QSettings::IniFormat);
    openIniSettings(db);
    bool ok = false;
    // Text that is no number, 0 and values above 65535 fall back to 39001; 70000, for one, parses
    // as uint but does not fit a port.
    const uint port = db.value(QStringLiteral("MAIN/P3Port"), 39001).toString().toUInt(&ok, 10);
    return ok && port > 0 && port <= 0xFFFF ? quint16(port) : quint16(39001);
}

} // namespace

LoginDialog::LoginDialog(QWidget* parent, bool databaseOnly)
    : QDialog(parent)
    , ui(new Ui::LoginDialog)
{
    // The form's lock column is 64 pixels wide, not 72, and its margins are narrow: within the
    // 400-pixel banner the DejaVu fonts need that room for "Пользователь" not to be cut.
    ui->setupUi(this);
    setWindowTitle(applicationTitle + QStringLiteral(" - ") + tr("Авторизация"));
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    ui->cbDatabase->clear();
    ui->cbDatabase->setItemDelegate(new QStyledItemDelegate(ui->cbDatabase));
    ui->userEdit->clear();
    ui->userEdit->setFocus();
    ui->passwordEdit->clear();

    const quint16 port = profileP3Port();
    QSettings db(dbConfigFile, QSettings::IniFormat);
    openIniSettings(db);
    // The first group without a host ends the list, so the numbers must have no gaps: with DB, DB1
    // and DB3 only two profiles are shown.
    for (uint n = 0;; ++n) {
        const QString suffix = n == 0 ? QString() : QString::number(n);
        const QString group = QStringLiteral("DB%1").arg(suffix);
        if (!db.contains(group + QStringLiteral("/host")))
            break;
        const QString host = db.value(group + QStringLiteral("/host")).toString();
        QString title = settingsText(db.value(group + QStringLiteral("/title")));
        if (title.isEmpty())
            title = host + QLatin1Char(':') + db.value(group + QStringLiteral("/file")).toString();
        auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/images/database.png")), title);
        item->setData(Qt::UserRole, suffix);
        // The checker is a child of the dialog, and the item holds just a bare pointer to it. The
        // signal is connected before the first check, so no report is missed.
        auto* checker = new P3ServerChecker(host, port, this);
        connect(checker, &P3ServerChecker::collectorStatusChanged, this,
                &LoginDialog::p3checker_collectorStatusChanged);
        item->setData(CheckerRole, QVariant::fromValue(checker));
        ui->cbDatabase->addItem(item);
        if (n == currentDbProfile.index)
            ui->cbDatabase->setCurrentItem(item);
    }

    // Focus moves here from the user name field chosen above, because a disabled field takes no
    // input.
    if (databaseOnly) {
        ui->cbDatabase->setFocus();
        ui->userEdit->setEnabled(false);
        ui->passwordEdit->setEnabled(false);
    }
    setModal(true);

    ui->lFailure->hide();

    checkTimer = new QTimer(this);
    checkTimer->setInterval(CheckPeriodMs);
    connect(checkTimer, &QTimer::timeout, this, &LoginDialog::checkDatabases);
    // The timer first fires after a full period, so the first round is started by hand; otherwise
    // the icons would tell nothing for 20 seconds.
    checkDatabases();
    checkTimer->start();
}

// The checkers are reached through the list items, so this must happen while the list exists; it
// does, as the child widgets are deleted after this body. A deleted child leaves its parent's list
// and is not deleted twice. Deleting ui frees the struct of pointers, not the widgets.
LoginDialog::~LoginDialog()
{
    delete checkTimer;
    for (int i = 0; i < ui->cbDatabase->count(); ++i)
        delete ui->cbDatabase->item(i)->data(CheckerRole).value<P3ServerChecker*>();
    delete ui;
}

void LoginDialog::setFailure(const QString& text)
{
    ui->lFailure->setText(text);
    ui->lFailure->setVisible(!text.isEmpty());
}

// Profile 0 is stored as an empty suffix, which toUInt() turns into 0; with no item selected the
// result is 0 as well.
uint LoginDialog::databaseIndex() const
{
    const QListWidgetItem* item = ui->cbDatabase->currentItem();
    return item ? item->data(Qt::UserRole).toString().toUInt() : 0;
}

QString LoginDialog::userName() const
{
    return ui->userEdit->text();
}

QString LoginDialog::password() const
{
    return ui->passwordEdit->text();
}

void LoginDialog::checkDatabases()
{
    for (int i = 0; i < ui->cbDatabase->count(); ++i) {
        if (auto* checker = ui->cbDatabase->item(i)->data(CheckerRole).value<P3ServerChecker*>())
            checker->check();
    }
}

// Relies on sender(), so it has an effect only when called by a checker's signal. A standalone or
// main collector gives the green picture, an initializing one the red, and other statuses the
// plain one, which also removes an earlier colour.
void LoginDialog::p3checker_collectorStatusChanged(P3Protocol::ECollectorStatus status)
{
    for (int i = 0; i < ui->cbDatabase->count(); ++i) {
        QListWidgetItem* item = ui->cbDatabase->item(i);
        if (item->data(CheckerRole).value<P3ServerChecker*>() != sender())
            continue;
        QString colour;
        if (status == P3Protocol::csStandalone || status == P3Protocol::csMain)
            colour = QStringLiteral("-green");
        else if (status == P3Protocol::csInitializing)
            colour = QStringLiteral("-red");
        item->setIcon(QIcon(QStringLiteral(":/images/database%1.png").arg(colour)));
        break;
    }
}

// The size is frozen here, once the window has got its real size, and shownAt restarts with each
// show.
void LoginDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    setFixedSize(size());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    shownAt = QDateTime::currentMSecsSinceEpoch();
}

void LoginDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}

// With autohide on, a reconnection closes the dialog like a cancel, except in the first second
// after showing: after 800 ms it stays open, after 1500 ms it closes.
void LoginDialog::onMonitoringReconnected()
{
    if (autohide && QDateTime::currentMSecsSinceEpoch() - shownAt > 1000)
        reject();
}
