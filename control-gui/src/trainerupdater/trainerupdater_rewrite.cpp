// The trainer updater's answer to prepared files: rewrite every pair's forms for each other and
// hand each position on for its push.
#include "trainerupdater.h"

#include "trainerconfigrewriter.h"
#include "trainerupdaterform.h"
#include "zurvdatabase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QSet>
#include <QTimer>

void TrainerUpdater::on_trainerUpdateFilesPrepared(ZURVTerminalConfigFilesInfo filesInfo)
{
    m_disabler->start();
    QCoreApplication::processEvents();
    for (ZURVTerminalConfigFilesInfo& info : m_filesInfo) {
        if (info.hostId != filesInfo.hostId)
            continue;
        info.uiversion = filesInfo.uiversion;
        info.uifilename = filesInfo.uifilename;
        info.sysversion = filesInfo.sysversion;
        info.sysfilename = filesInfo.sysfilename;
        info.voiceversion = filesInfo.voiceversion;
        info.voicefiles = filesInfo.voicefiles;
        addLogMessage(tr("Подготовлены файлы для %1").arg(terminalByHost(filesInfo.hostId).name.simplified()));
        break;
    }
    for (const ZURVTerminalConfigFilesInfo& info : qAsConst(m_filesInfo))
        if (info.hostId > 0 && info.uiversion == 0xFFFFFFFFu)
            return;
    rewriteAndPush();
}

void TrainerUpdater::rewriteAndPush()
{
    addLogMessage(tr("Подготовка файлов конфигураций завершена"));
    addLogMessage(tr("Обработка файлов..."));
    QCoreApplication::processEvents();

    const bool complex = isComplex();
    const QList<QWidget*> list = panels(complex);
    struct Position
    {
        int hostId;
        ZURVTerminalConfigFilesInfo info;
        QString title;
        QString address;
        int channel;
    };
    auto position = [this](int hostId) {
        Position p{hostId, filesInfoByHost(hostId), QString(), terminalByHost(hostId).hostIp, -1};
        p.title = uiConfByVersion(p.info.uiversion).name.simplified();
        QString error;
        p.channel = m_database ? m_database->dbGetFirstSipEndpointChannel(hostId, error) : -1;
        return p;
    };
    auto host = [](QWidget* panel, const char* name) {
        return panel->findChild<QComboBox*>(QLatin1String(name))->currentData(Qt::UserRole).toInt();
    };
    // A form that cannot be rewritten would reach its terminal with placeholders and wrong
    // channels: it is logged and that position is not pushed.
    QSet<int> failed;
    auto check = [&](bool ok, const Position& p, const QString& error) {
        if (ok)
            return;
        failed.insert(p.hostId);
        addLogMessage(tr("Ошибка обработки файла %1 (%2): %3")
                          .arg(p.info.uifilename, terminalByHost(p.hostId).name.simplified(), error));
    };

    QStringList dispatcherAddresses;
    QStringList dispatcherNames;
    if (complex) {
        for (QWidget* panel : list) {
            dispatcherAddresses << panel->findChild<QComboBox*>(QStringLiteral("cbTermDisp"))
                                       ->currentData(Qt::UserRole + 1)
                                       .toString();
            dispatcherNames << uiConfByVersion(filesInfoByHost(host(panel, "cbTermDisp")).uiversion).name.simplified();
        }
    }
    for (QWidget* panel : list) {
        const Position instr = position(host(panel, "cbTermInstr"));
        const Position disp = position(host(panel, "cbTermDisp"));
        QString error;
        if (complex) {
            check(TrainerConfigRewriter::rewriteComplexConfig(instr.info.uifilename, instr.channel, instr.address,
                                                              disp.address, instr.title, dispatcherAddresses,
                                                              dispatcherNames, true, &error),
                  instr, error);
            check(TrainerConfigRewriter::rewriteComplexConfig(disp.info.uifilename, disp.channel, disp.address,
                                                              instr.address, disp.title, dispatcherAddresses,
                                                              dispatcherNames, false, &error),
                  disp, error);
        } else {
            QString bearing;
            for (const TrainerHostConn& c : qAsConst(m_hostConns)) {
                if ((c.hostId == instr.hostId && c.hostId2 == disp.hostId) ||
                    (c.hostId == disp.hostId && c.hostId2 == instr.hostId)) {
                    bearing = c.bearingAddress;
                    break;
                }
            }
            check(TrainerConfigRewriter::rewriteAutonomousConfig(instr.info.uifilename, instr.channel, instr.address,
                                                                 disp.address, instr.title, bearing, &error),
                  instr, error);
            check(TrainerConfigRewriter::rewriteAutonomousConfig(disp.info.uifilename, disp.channel, disp.address,
                                                                 instr.address, disp.title, bearing, &error),
                  disp, error);
        }
        QCoreApplication::processEvents();
    }

    addLogMessage(tr("Обработка файлов завершена"));
    addLogMessage(tr("Обновление терминалов..."));
    QCoreApplication::processEvents();
    for (ZURVTerminalConfigFilesInfo& info : m_filesInfo) {
        if (info.hostId <= 0 || info.uiversion == 0xFFFFFFFFu)
            continue;
        // Not pushed: the run stays open (no "all done" line) until the disabler timer ends it.
        if (failed.contains(info.hostId))
            continue;
        emit updateTerminalConfig(info.hostId, info);
        QCoreApplication::processEvents();
    }
}
