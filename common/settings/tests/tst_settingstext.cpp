/*
 * Writes one line per row into a real INI file, reads it through QSettings and checks the text
 * settingsText makes of the value. The file is needed because QSettings itself decides, while
 * parsing, whether a value becomes a string or a list.
 */
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include "settings/settingstext.h"

class TestSettingsText : public QObject
{
    Q_OBJECT
private slots:
    void readsTheWrittenText_data();
    void readsTheWrittenText();
};

void TestSettingsText::readsTheWrittenText_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quoted list") << QByteArray("Roles=\"7,99,9\"") << QStringLiteral("7,99,9");
    QTest::newRow("unquoted list") << QByteArray("Roles=7,99,9") << QStringLiteral("7,99,9");
    // QSettings splits this into "7", "99" and an empty third part; joining them keeps the last
    // comma, while the blanks are gone.
    QTest::newRow("unquoted, spaces and empty part") << QByteArray("Roles=7 , 99,") << QStringLiteral("7,99,");
    QTest::newRow("unquoted Cyrillic list") << QByteArray("Roles=Диспетчер,Руководитель полётов")
                                           << QStringLiteral("Диспетчер,Руководитель полётов");
    QTest::newRow("single value") << QByteArray("Roles=7") << QStringLiteral("7");
    QTest::newRow("empty") << QByteArray("Roles=") << QString();
    // The file has no Roles key, so the value is an invalid QVariant, whose toString is empty.
    QTest::newRow("missing") << QByteArray("Other=7,8") << QString();
}

// The file as an operator edits it by hand, read the way the programs read it.
void TestSettingsText::readsTheWrittenText()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("operator.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Misc]\n" + line + "\n");
    file.close();

    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    QCOMPARE(settingsText(settings.value(QStringLiteral("Misc/Roles"))), expected);
}

ZEDI_TEST_GUILESS_MAIN(TestSettingsText)
#include "tst_settingstext.moc"
