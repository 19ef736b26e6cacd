// Boxes that never block the event loop: information and questions answered through callbacks,
// closed by the idle timer unless asked to stay; and the restart of the program.
#include "mainwindow/terminalmain.h"

#include "core/stylehelpers.h"
#include "core/terminalshared.h"
#include "gui/singleinstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QTextDocument>

namespace {

QMessageBox* makeBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& informative)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(applicationTitle);
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(icon);
    // A marked-up text shows a line feed as a blank: its line breaks are kept as breaks.
    box->setText(Qt::mightBeRichText(text) ? QString(text).replace(QLatin1Char('\n'), QStringLiteral("<br>")) : text);
    box->setInformativeText(informative);
    return box;
}

} // namespace

QMessageBox* TerminalMain::showMessage(const QString& text, const QString& informativeText, bool critical)
{
    restartIdleDetector();
    QMessageBox* box = makeBox(this, critical ? QMessageBox::Critical : QMessageBox::Information, text,
                               informativeText);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setText(tr("OK"));
    box->setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
    box->show();
    return box;
}

QMessageBox* TerminalMain::askConfirmation(const QString& text, const QString& informativeText,
                                           std::function<void()> onAccepted, std::function<void()> onRejected,
                                           bool keepOpen)
{
    restartIdleDetector();
    QMessageBox* box = makeBox(this, QMessageBox::Question, text, informativeText);
    box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->button(QMessageBox::Ok)->setText(tr("Да"));
    box->button(QMessageBox::Cancel)->setText(tr("Отмена"));
    if (onAccepted)
        connect(box, &QMessageBox::accepted, this, std::move(onAccepted));
    if (onRejected)
        connect(box, &QMessageBox::rejected, this, std::move(onRejected));
    box->setProperty("lastactiontime", keepOpen ? 0 : QDateTime::currentMSecsSinceEpoch());
    box->show();
    return box;
}

void TerminalMain::restartApp()
{
    writeLog(QStringLiteral("CONFIG: Restarting app..."), 8);
    if (isSignalConnected(QMetaMethod::fromSignal(&TerminalMain::restartRequested))) {
        emit restartRequested();
        return;
    }
    const QStringList arguments = QCoreApplication::arguments();
    const bool service = isServiceMode();
    close();
    if (service) {
        // The supervisor starts a service-mode program again.
        QCoreApplication::exit(1);
        return;
    }
    // The new instance must find the single-instance lock free, or it only hands this one a
    // message and ends. It gets the arguments this one was given after its path, not the path
    // again as its first argument: a first argument is a message for a running instance.
    if (auto* app = qobject_cast<SingleApplication*>(QCoreApplication::instance()))
        app->restartDetached(arguments.mid(1));
    QCoreApplication::exit(0);
}
