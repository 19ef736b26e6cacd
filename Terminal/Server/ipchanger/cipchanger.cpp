/*
 * Gives a network interface a new IPv4 address, either through nmcli or by rewriting the IPADDR
 * line of its ifcfg file. start() probes nmcli and fixes the mode; setIP() refuses while the mode
 * is undetermined, then checks its input and hands over to the branch for that mode. Both branches
 * report through LogMSG as well as the returned bool. The nmcli calls block the calling thread
 * until the tool ends or the timeout passes.
 */
#include "ipchanger/cipchanger.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

#include "files/savefilecommit.h"

namespace {

QString Latin1UpToZero(const QByteArray& bytes)
{
    // Text ends at the first zero byte, or runs to the end if there is none. Latin-1 maps each
    // byte to one character, so the file branch can write non-ASCII bytes back unchanged.
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace

CIPChanger::CIPChanger(QObject* parent) : QObject(parent) {}

void CIPChanger::SetPrograms(const QString& nmcli, const QString& systemctl, const QString& ifcfgDirectory)
{
    m_nmcli = nmcli;
    m_systemctl = systemctl;
    m_ifcfgDirectory = ifcfgDirectory;
}

bool CIPChanger::IsAssignableAddress(const QHostAddress& addr)
{
    if (addr.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const quint32 ip = addr.toIPv4Address();
    return ip != 0 && ip != 0xFFFFFFFFu && !addr.isLoopback() && !addr.isMulticast();
}

bool CIPChanger::IsInterfaceName(const QString& name)
{
    // Linux interface names have at most 15 characters. The set has no slash, which matters
    // because the name becomes part of a file path; "." and ".." fit the pattern and are excluded
    // separately.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.:-]{1,15}$"));
    return name != QLatin1String(".") && name != QLatin1String("..") && pattern.match(name).hasMatch();
}

void CIPChanger::start()
{
    m_mode = ModeUndetermined;
    // File mode is the fallback: it stays unless nmcli can be run and its help call exits with 0.
    m_mode = ModeFile;
    QString output;
    if (runNmcli({QStringLiteral("--help")}, output) == 0) {
        m_mode = ModeNM;
        emit LogMSG(0, QStringLiteral("Selected NM mode for IP Changer"));
    } else {
        emit LogMSG(0, QStringLiteral("Selected file mode for IP Changer"));
    }
}

bool CIPChanger::setIP(QString intf, QHostAddress addr)
{
    if (m_mode == ModeUndetermined)
        return false;
    // Also checked by the callers; nothing here may build a file path or an nmcli argument
    // from anything else.
    if (!IsAssignableAddress(addr) || !IsInterfaceName(intf)) {
        emit LogMSG(0, QStringLiteral("Fail to set IP to %1 for device %2 - bad address or device name!")
                           .arg(addr.toString(), intf));
        return false;
    }
    return m_mode == ModeNM ? setIPByNM(intf, addr) : setIPByFile(intf, addr);
}

// Returns the exit code, or -1 if the program did not start, crashed or timed out. Output receives
// standard output on code 0 and standard error on -1; with any other code it keeps its previous
// content. Arguments go to the program without a shell, so a connection name with spaces remains
// one argument.
int CIPChanger::runNmcli(const QStringList& arguments, QString& output)
{
    QProcess process;
    process.start(m_nmcli, arguments, QIODevice::ReadWrite);
    if (!process.waitForFinished(m_timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        output = Latin1UpToZero(process.readAllStandardError());
        // Only a timeout leaves the process running. It is killed and given a second to end before
        // the QProcess object is destroyed.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
        }
        return -1;
    }
    const int code = process.exitCode();
    if (code == 0)
        output = Latin1UpToZero(process.readAllStandardOutput());
    return code;
}

bool CIPChanger::findValue(const QStringList& lines, const QString& key, QString& value)
{
    for (const QString& line : lines) {
        if (line.contains(key)) {
            // Skips the key and one separator, counted from the start of the line. For
            // "GENERAL.CONNECTION:   eth0" that is 18 + 1 characters, and trimming leaves "eth0".
            // The first line containing the key wins.
            value = line.mid(key.size() + 1).trimmed();
            return true;
        }
    }
    return false;
}

// Address settings belong to a connection, not to a device, so the device is first resolved to its
// connection name. Each step needs the one before, and the first failure ends the sequence.
bool CIPChanger::setIPByNM(const QString& intf, const QHostAddress& addr)
{
    const QString ip = addr.toString();
    QString output;
    if (runNmcli({QStringLiteral("dev"), QStringLiteral("show"), intf}, output) != 0) {
        emit LogMSG(0, QStringLiteral("Fail to set IP to %1 - device %2 not found!").arg(ip, intf));
        return false;
    }
    QString connection;
    if (!findValue(output.split(QLatin1Char('\n')), QStringLiteral("GENERAL.CONNECTION"), connection)) {
        emit LogMSG(0, QStringLiteral("Fail to set IP to %1 - GENERAL.CONNECTION for device %2 not found!").arg(ip, intf));
        return false;
    }
    // The three-argument form of arg() fills the markers by number in one pass, so %3 may stand
    // first and a percent sign in a connection name is not expanded.
    emit LogMSG(0, QStringLiteral("Found GENERAL.CONNECTION <%3> to set IP to %1 for device <%2>!").arg(ip, intf, connection));

    if (runNmcli({QStringLiteral("con"), QStringLiteral("show"), connection}, output) != 0) {
        emit LogMSG(0, QStringLiteral("Fail to set IP to %1 for device %2 - connection %3 not found!").arg(ip, intf, connection));
        return false;
    }
    if (runNmcli({QStringLiteral("con"), QStringLiteral("mod"), connection, QStringLiteral("ipv4.addr"),
                  ip + QStringLiteral("/24")},
                 output)
        != 0) {
        emit LogMSG(0, QStringLiteral("Fail to set IP to %1 for device %2 {connection %3} !").arg(ip, intf, connection));
        return false;
    }
    // If down fails, up is not tried. A false result from here does not undo the stored address.
    if (runNmcli({QStringLiteral("con"), QStringLiteral("down"), connection}, output) != 0
        || runNmcli({QStringLiteral("con"), QStringLiteral("up"), connection}, output) != 0) {
        emit LogMSG(0, QStringLiteral("Fail to set IP to %1 for device %2 {connection %3} - down/up error!")
                           .arg(ip, intf, connection));
        return false;
    }
    emit LogMSG(0, QStringLiteral("Set IP to %1 - OK!").arg(ip));
    return true;
}

bool CIPChanger::setIPByFile(const QString& intf, const QHostAddress& addr)
{
    const QString ip = addr.toString();
    const QString path = m_ifcfgDirectory + QStringLiteral("/ifcfg-") + intf;
    QFile file(path);
    // A missing file or a directory of that name ends here, so this branch never creates an
    // interface file.
    if (intf.contains(QLatin1Char('/')) || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        emit LogMSG(0, QStringLiteral("Fail to set IP to %1 - config file is not exists!").arg(ip));
        return false;
    }
    QStringList lines = Latin1UpToZero(file.readAll()).split(QLatin1Char('\n'));
    file.close();

    const QString newLine = QStringLiteral("IPADDR=\"%1\"").arg(ip);
    int found = -1;
    for (int i = 0; i < lines.size(); ++i) {
        // The equals sign is part of the match, so IPADDR2= and a commented #IPADDR= are passed
        // over. Only the first match is replaced.
        if (lines.at(i).startsWith(QLatin1String("IPADDR="))) {
            found = i;
            break;
        }
    }
    // A file without the line is left as it is: rewriting it would change nothing but its line
    // ends, and each rewrite would add one more empty line at its end.
    if (found < 0) {
        emit LogMSG(0, QStringLiteral("Fail to set IP to %1 - current ip not found!").arg(ip));
        return false;
    }
    if (lines.at(found) != newLine) {
        lines[found] = newLine;
        // Written whole beside the file and renamed over it: a crash or a full disk never
        // leaves a half-written interface file. The lines keep the file's own ends, so a
        // file that ended with a line feed gains no empty line.
        QSaveFile out(path);
        bool written = out.open(QIODevice::WriteOnly);
        if (written)
            written = out.write(lines.join(QLatin1Char('\n')).toLatin1()) >= 0;
        // Without a commit QSaveFile discards its temporary file, so a failed write leaves the old
        // settings in place.
        if (!written || !CommitSaveFile(out)) {
            emit LogMSG(0, QStringLiteral("Fail to set IP to %1 - cannot write config file!").arg(ip));
            return false;
        }
    }
    emit LogMSG(0, QStringLiteral("Set IP to %1 - OK!").arg(ip));
    // A network that cannot be restarted still runs the old address: the caller is told so
    // instead of a success that would restart the service for nothing.
    if (!QProcess::startDetached(m_systemctl, {QStringLiteral("restart"), QStringLiteral("network")})) {
        emit LogMSG(0, QStringLiteral("WARNING: restart network - fail"));
        return false;
    }
    // True means that the file holds the address and systemctl was launched; the outcome of the
    // restart is not awaited.
    return true;
}
