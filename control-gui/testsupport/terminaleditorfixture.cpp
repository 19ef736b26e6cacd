/*
 * Puts a position with a stored form into the database and reads counts back through a separate
 * tool. create() adds the element, stores the form as a version, then sets and applies that
 * version, and fills in the result only after these steps succeed.
 */
#include "terminaleditorfixture.h"

#include "fbtestsupport.h"
#include "zurvdatabase.h"

#include <QFile>

namespace TerminalEditorFixture {

QString formPath()
{
    return QStringLiteral(ZEDI_CGUI_TESTSUPPORT_DIR "/terminaleditor/position.ui");
}

QByteArray formText()
{
    QFile file(formPath());
    // A file that cannot be opened gives an empty array, which create() takes as a position
    // without a stored version.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Position create(ZURVDatabase& db, QString* error, const QString& address, const QByteArray& form)
{
    Position p;
    QString e;
    const int host = db.dbAddSystemElement(1, address, QStringLiteral("Пульт"), e);
    if (host <= 0) {
        *error = QStringLiteral("add position: ") + e;
        return p;
    }
    if (!form.isEmpty()) {
        const int version = db.dbCreateUIConfVersion(form, QStringLiteral("Fixture"), QString(), QString(), 0, 0, e);
        if (version <= 0) {
            *error = QStringLiteral("store form: ") + e;
            return p;
        }
        // Set and loaded, as after a delivery to the position (its version history starts here).
        if (!db.dbSetTerminalConfVersions(host, uint(version), 1, -1, e)
            || !db.dbApplyUploadedTerminalConfigs(host, e)) {
            *error = QStringLiteral("deliver form: ") + e;
            return p;
        }
        p.version = version;
    }
    // Set last, so a failure in an earlier step leaves hostId at -1, although the element already
    // added is not removed.
    p.hostId = host;
    return p;
}

int isqlCount(const QString& file, const QString& sql)
{
    const FbTest::ToolResult r = FbTest::runTool(
        QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), file},
        (QStringLiteral("set heading off;\n") + sql + QStringLiteral(";\n")).toUtf8());
    if (!r.started || r.exitCode != 0) {
        qWarning("isql-fb: %s", r.output.constData());
        return -1;
    }
    bool ok = false;
    // simplified() strips the blank lines and padding that isql prints around a value, so "\n
    // 3 \n" is read as 3. Output that is not one whole number gives -1.
    const int n = QString::fromUtf8(r.output).simplified().toInt(&ok);
    return ok ? n : -1;
}

} // namespace TerminalEditorFixture
