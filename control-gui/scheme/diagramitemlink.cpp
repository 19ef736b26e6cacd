// The terminal link of an operator position's item: connection, version chain, update mark
// and the operator GUI status the terminal reports.
#include "diagramitem.h"

#include "terminallink/terminalupdater.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>

namespace {

const quint32 unknownVersion = quint32(-1);
const quint8 setupTypes[] = {0, 1, 2};

} // namespace

void DiagramItem::setAddress(const QString& address, bool force)
{
    if (!force && address == m_address)
        return;
    m_address = address;
    onUpdaterTerminalDisconnected(false);
    updateToolTip(true);
    if (!isTerminal())
        return;

    if (terminalUpdater) {
        terminalUpdater->disconnect();
        delete terminalUpdater;
        terminalUpdater = nullptr;
    }
    if (versionRetryTimer)
        versionRetryTimer->stop();
    versionsUnavailable.clear();
    terminalUpdater = new TerminalUpdater(address, nullptr);
    connect(terminalUpdater, &TerminalUpdater::onTerminalConnected, this, &DiagramItem::onUpdaterTerminalConnected);
    connect(terminalUpdater, &TerminalUpdater::onTerminalDisconnected, this,
            &DiagramItem::onUpdaterTerminalDisconnected);
    connect(terminalUpdater, &TerminalUpdater::onCloseTransferOK, this, &DiagramItem::onUpdaterCloseTransferOK);
    connect(terminalUpdater, &TerminalUpdater::onVersionRequest, this, &DiagramItem::onUpdaterVersionRequest);
    connect(terminalUpdater, &TerminalUpdater::onFileOperationProgress, this,
            &DiagramItem::onUpdaterFileOperationProgress);
    connect(terminalUpdater, &TerminalUpdater::onError, this, &DiagramItem::onUpdaterError);
    connect(terminalUpdater, &TerminalUpdater::onRemoteGuiStatus, this, &DiagramItem::onUpdaterRemoteGuiStatus);
    connect(terminalUpdater, &TerminalUpdater::onRemoteNetworkStatus, this,
            &DiagramItem::onUpdaterRemoteNetworkStatus);

    // Spread out the connections of a scheme's many terminals.
    if (!activateTimer) {
        activateTimer = new QTimer(this);
        activateTimer->setSingleShot(true);
        connect(activateTimer, &QTimer::timeout, this, &DiagramItem::delayedActivate);
    }
    activateTimer->start(QRandomGenerator::global()->bounded(3000, 6001));
}

void DiagramItem::delayedActivate()
{
    if (activateTimer)
        activateTimer->stop();
    if (terminalUpdater)
        terminalUpdater->Activate();
}

void DiagramItem::startTerminalUpdate(uint uiversion, const QString& uifilename, uint sysversion,
                                      const QString& sysfilename, uint voiceversion,
                                      const QHash<int, QString>& voicefiles)
{
    updateStartTime = QDateTime::currentMSecsSinceEpoch();
    if (terminalUpdater)
        terminalUpdater->start(uiversion, uifilename, sysversion, sysfilename, voiceversion, voicefiles);
}

void DiagramItem::sendRebootRequest(quint8 rebootType, const QString& data)
{
    if (terminalUpdater)
        terminalUpdater->SendRebootRequest(rebootType, data);
}

void DiagramItem::sendReferAddress(const QString& address)
{
    if (terminalUpdater)
        terminalUpdater->SendReferAddress(address);
}

void DiagramItem::requestAddressChange(const QString& ipaddress)
{
    requestedAddress = ipaddress;
    if (terminalUpdater)
        terminalUpdater->SendAddressChangeRequest(ipaddress);
    QTimer::singleShot(200, this, [this] { emit itemRemoteAddressChanged(this); });
}

int DiagramItem::updaterState() const
{
    return isTerminal() && terminalUpdater ? terminalUpdater->State() : 0;
}

void DiagramItem::onUpdaterTerminalConnected()
{
    const bool was = updaterConnected;
    updaterConnected = true;
    versionsUnavailable.clear();
    versionInfoReported = false;
    versionLearned = false;
    if (terminalUpdater)
        terminalUpdater->GetVersion(0);
    updateToolTip(true);
    if (!was)
        emit updaterConnectionUp(this);
}

void DiagramItem::onUpdaterVersionRequest(uchar setup_type, uint version)
{
    const quint32 before = terminalVersions.value(setup_type, unknownVersion);
    terminalVersions.insert(setup_type, version);
    if (version == unknownVersion)
        versionsUnavailable.insert(setup_type);
    else if (before == unknownVersion && versionInfoReported)
        versionLearned = true;
    updateToolTip(true);
    askNextVersion();
}

// Asks the first type still unknown; types the terminal reported as -1 wait for the retry.
void DiagramItem::askNextVersion()
{
    // The updater refuses version questions while it pushes a configuration: the chain goes on
    // after it.
    if (updaterState() != 0) {
        armVersionRetry();
        return;
    }
    for (quint8 type : setupTypes) {
        if (terminalVersions.value(type, unknownVersion) == unknownVersion && !versionsUnavailable.contains(type)) {
            if (terminalUpdater)
                terminalUpdater->GetVersion(type);
            return;
        }
    }
    if (!versionInfoReported || versionLearned) {
        versionInfoReported = true;
        versionLearned = false;
        emit updaterReceivedVersionInfo(this);
    }
    if (!versionsUnavailable.isEmpty() && updaterConnected)
        armVersionRetry();
}

void DiagramItem::armVersionRetry()
{
    if (!versionRetryTimer) {
        versionRetryTimer = new QTimer(this);
        versionRetryTimer->setSingleShot(true);
        versionRetryTimer->setInterval(2000);
        connect(versionRetryTimer, &QTimer::timeout, this, &DiagramItem::retryUnavailableVersions);
    }
    if (!versionRetryTimer->isActive())
        versionRetryTimer->start();
}

void DiagramItem::retryUnavailableVersions()
{
    if (!updaterConnected)
        return;
    if (updaterState() != 0) {
        armVersionRetry();
        return;
    }
    // Each waiting type is asked once more as the chain reaches it.
    versionsUnavailable.clear();
    askNextVersion();
}

void DiagramItem::onUpdaterTerminalDisconnected(bool ping_timeout)
{
    if (!updaterConnected)
        return;
    updaterConnected = false;
    for (quint8 type : setupTypes)
        terminalVersions.insert(type, unknownVersion);
    versionsUnavailable.clear();
    if (versionRetryTimer)
        versionRetryTimer->stop();
    remoteGuiStatus = 0;
    referralText.clear();
    activityText.clear();
    lastOnFrequencyText.clear();
    role.clear();
    operatorName.clear();
    setConfigUpdateNeeded(false);
    updateToolTip(true);
    emit updaterDisconnected(this, ping_timeout);
}

void DiagramItem::onUpdaterFileOperationProgress(uchar setup_type, uchar percent)
{
    emit updaterProgress(this, setup_type, percent);
}

void DiagramItem::onUpdaterCloseTransferOK(uchar setup_type, uint version)
{
    terminalVersions.insert(setup_type, unknownVersion);
    emit updaterSuccess(this, setup_type, version);
}

void DiagramItem::onUpdaterError(uint error, QString description)
{
    emit updaterError(this, error, description);
}

void DiagramItem::onUpdateCompleted()
{
    setConfigUpdateNeeded(false);
    for (quint8 type : setupTypes)
        terminalVersions.insert(type, databaseVersions.value(type, 0));
    updateToolTip(true);
    if (rebootAfterUpdate)
        sendRebootRequest(4, QString());
    rebootAfterUpdate = false;
    setMonitoringRecheckInterval(5000);
    QTimer::singleShot(20000, this, [this] { emit itemMonitoringCheckRequired(this); });
}

bool DiagramItem::versionsDiffer(const QHash<quint8, quint32>& terminal, const QHash<quint8, quint32>& database)
{
    for (quint8 type : {quint8(1), quint8(0), quint8(2)}) {
        const quint32 tv = terminal.value(type, 0);
        const quint32 dv = database.value(type, 0);
        if (tv == unknownVersion || dv == unknownVersion)
            continue;
        if (tv != dv)
            return true;
    }
    return false;
}

void DiagramItem::setDatabaseVersions(const QHash<quint8, quint32>& versions)
{
    for (quint8 type : setupTypes)
        databaseVersions.insert(type, versions.value(type, unknownVersion));
    setConfigUpdateNeeded(versionsDiffer(terminalVersions, databaseVersions));
    updateToolTip(true);
}

void DiagramItem::setMonitoringRecheckInterval(int ms)
{
    if (ms >= 0) {
        recheckTimer->stop();
        recheckTimer->setInterval(ms);
        recheckTimer->start();
        return;
    }
    if (!isTerminal() || !updaterConnected)
        return;
    for (quint8 type : setupTypes)
        terminalVersions.insert(type, unknownVersion);
    versionsUnavailable.clear();
    if (versionRetryTimer)
        versionRetryTimer->stop();
    versionInfoReported = false;
    versionLearned = false;
    // Through the chain: during an update the question waits for its end.
    askNextVersion();
}

QString DiagramItem::taggedText(const QString& text, const QString& tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const int start = text.indexOf(open);
    if (start < 0)
        return QString();
    const int from = start + open.size();
    const int end = text.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), from);
    if (end < 0)
        return QString();
    return text.mid(from, end - from);
}

// The names are the terminal's own texts: escaped before the list's markup goes in.
void DiagramItem::appendRadioList(const QStringList& radios)
{
    int sinceBreak = 0;
    for (int i = 0; i < radios.size(); ++i) {
        lastOnFrequencyText += radios.at(i).toHtmlEscaped() + QStringLiteral(", ");
        sinceBreak += radios.at(i).size() + 2;
        if (i + 1 < radios.size() && sinceBreak > 49) {
            lastOnFrequencyText += QStringLiteral("<br>&nbsp;&nbsp;");
            sinceBreak = 0;
        }
    }
}

void DiagramItem::onUpdaterRemoteGuiStatus(uchar status, QString status_dsc, QString refer_dsc)
{
    remoteGuiStatus = status;
    referralText = refer_dsc;
    activityText.clear();
    lastOnFrequencyText.clear();
    role.clear();
    operatorName.clear();

    QString activity;
    const Qt::CaseSensitivity ci = Qt::CaseInsensitive;
    if (status_dsc.contains(QLatin1String("osac>"), ci) || status_dsc.contains(QLatin1String("osrlof>"), ci)
        || status_dsc.contains(QLatin1String("rl>"), ci) || status_dsc.contains(QLatin1String("op>"), ci)) {
        const QStringList lines = status_dsc.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("osac>")))
                activity = line.mid(5);
            else if (line.startsWith(QLatin1String("rl>")))
                role = line.mid(3);
            else if (line.startsWith(QLatin1String("op>")))
                operatorName = line.mid(3);
            else if (line.startsWith(QLatin1String("osrlof>")))
                appendRadioList(line.mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts));
        }
    } else {
        activity = taggedText(status_dsc, QStringLiteral("osact"));
        role = taggedText(status_dsc, QStringLiteral("rlt"));
        operatorName = taggedText(status_dsc, QStringLiteral("opt"));
        appendRadioList(taggedText(status_dsc, QStringLiteral("osrloft")).split(QLatin1Char(','), Qt::SkipEmptyParts));
    }
    if (!lastOnFrequencyText.isEmpty())
        lastOnFrequencyText.chop(2);

    // The tooltip shows the activity text as markup: only the marks and breaks are ours.
    activityText = activity.toHtmlEscaped();
    QString marks;
    if (status & 0x20)
        marks = tr("ОСТАВЛЕНО");
    if (status & 0x40)
        marks += (marks.isEmpty() ? QString() : QStringLiteral("&nbsp;&nbsp;")) + tr("РЕЗЕРВ");
    if (!marks.isEmpty())
        activityText += (activityText.isEmpty() ? QString() : QStringLiteral("<br>")) + marks;
    updateToolTip(true);
}

void DiagramItem::onUpdaterRemoteNetworkStatus(QString mac, QString name, uchar status)
{
    Q_UNUSED(status)
    addMacAddress(mac);
    emit itemRemoteNetworkStatus(this, mac, name);
}
