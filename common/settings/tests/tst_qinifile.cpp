/*
 * Checks QIniFile from outside by comparing what it reads, rewrites and saves with literal bytes
 * and texts. The table-driven cases come in pairs: a slot ending in _data fills the rows, and the
 * slot of the same name runs once for each row, fetching the columns by name. The reading and
 * editing tables work in memory through SetData and Data, while the value round trip and the last
 * case use files in a temporary folder. The round trip also reads its file with QSettings, so the
 * written form has to suit both readers.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/filemodesenforced.h"
#include "testsupport/testmain.h"

#include "settings/qinifile.h"

class TestQIniFile : public QObject
{
    Q_OBJECT
private slots:
    void readsValues_data();
    void readsValues();
    void keepsFileOrder();
    void setValueChangesOnlyItsLine_data();
    void setValueChangesOnlyItsLine();
    void removeKeyTakesOnlyItsLines_data();
    void removeKeyTakesOnlyItsLines();
    void encodedValuesReadBack_data();
    void encodedValuesReadBack();
    void loadAndSaveRealFile();
};

// Given to Value as the default, so that an absent key can be told from a key with an empty value;
// no row may use it as real content.
static const QString Missing = QStringLiteral("<missing>");

void TestQIniFile::readsValues_data()
{
    // QFETCH looks a column up by this name and type, so a change here needs the same change in
    // readsValues.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unquoted commas stay text")
        << QByteArray("[MAIN]\nNetworkIFs=enp2s0,enp3s0\n") << "MAIN" << "NetworkIFs" << "enp2s0,enp3s0";
    QTest::newRow("unquoted semicolons stay text")
        << QByteArray("[SIP.1]\nUACRegister0=user:pa;ss:60@host;publish=no\n") << "SIP.1" << "UACRegister0"
        << "user:pa;ss:60@host;publish=no";
    QTest::newRow("unquoted value trimmed, inner blanks kept")
        << QByteArray("[S]\n  Key  =   a  b \t\n") << "S" << "Key" << "a  b";
    // In the file the value is C:\dir\n, ending in a backslash and the letter n; escapes are
    // decoded only when the value starts with a quote.
    QTest::newRow("unquoted backslash is literal")
        << QByteArray("[S]\nPath=C:\\dir\\n\n") << "S" << "Path" << "C:\\dir\\n";
    QTest::newRow("second equals sign belongs to the value")
        << QByteArray("[S]\nK=a=b\n") << "S" << "K" << "a=b";
    QTest::newRow("empty value") << QByteArray("[S]\nK=\n") << "S" << "K" << "";
    QTest::newRow("quoted escapes")
        << QByteArray("[S]\nK=\"a\\\"b\\\\c\\nd\\te\"\n") << "S" << "K" << "a\"b\\c\nd\te";
    QTest::newRow("quoted keeps outer blanks") << QByteArray("[S]\nK=\"  x  \"\n") << "S" << "K" << "  x  ";
    // Octal 101 is 65, the letter A, and hex 42 is 66, the letter B.
    QTest::newRow("quoted octal and hex") << QByteArray("[S]\nK=\"\\101\\x42\"\n") << "S" << "K" << "AB";
    // The blank after the comma stands outside the quotes and is dropped, so the result is "a,b"
    // and not "a, b".
    QTest::newRow("quoted list joins with commas")
        << QByteArray("[S]\nK=\"a\", \"b\"\n") << "S" << "K" << "a,b";
    // The first ";" is inside the quotes and belongs to the value; the second follows the closing
    // quote, so the rest of the line is dropped.
    QTest::newRow("comment after quoted value")
        << QByteArray("[S]\nK=\"a;b\" ; note\n") << "S" << "K" << "a;b";
    QTest::newRow("utf-8 value") << QByteArray("[S]\nName=Пульт 1\n") << "S" << "Name" << QString::fromUtf8("Пульт 1");
    QTest::newRow("percent-escaped key") << QByteArray("[S]\nmy%20key=1\n") << "S" << "my key" << "1";
    QTest::newRow("unicode-escaped key") << QByteArray("[S]\n%U0444=1\n") << "S" << QString(QChar(0x0444)) << "1";
    QTest::newRow("backslash in key is a slash") << QByteArray("[S]\ngrp\\sub=2\n") << "S" << "grp/sub" << "2";
    QTest::newRow("escaped section name") << QByteArray("[a%20b]\nK=3\n") << "a b" << "K" << "3";
    QTest::newRow("CRLF lines") << QByteArray("[S]\r\nK=v\r\nL=w\r\n") << "S" << "L" << "w";
    // With the three mark bytes left in front of "[", the line would not start as a header and K
    // would not land in S.
    QTest::newRow("UTF-8 mark skipped") << QByteArray("\xEF\xBB\xBF[S]\nK=v\n") << "S" << "K" << "v";
    QTest::newRow("semicolon comment line") << QByteArray("[S]\n; K=1\n") << "S" << "K" << Missing;
    QTest::newRow("hash comment line") << QByteArray("[S]\n  # K=1\n") << "S" << "K" << Missing;
    QTest::newRow("line without equals ignored") << QByteArray("[S]\nK\n") << "S" << "K" << Missing;
    QTest::newRow("key is case-sensitive") << QByteArray("[S]\nKey=1\n") << "S" << "key" << Missing;
    QTest::newRow("section is case-sensitive") << QByteArray("[S]\nK=1\n") << "s" << "K" << Missing;
    QTest::newRow("last of a repeated key wins") << QByteArray("[S]\nK=1\nK=2\n") << "S" << "K" << "2";
    QTest::newRow("repeated section merges")
        << QByteArray("[S]\nA=1\n[T]\nB=2\n[S]\nC=3\n") << "S" << "C" << "3";
    // K stands in both places with different values, so a mix-up of the top section and S would
    // show as "in".
    QTest::newRow("keys before any section") << QByteArray("K=top\n[S]\nK=in\n") << "" << "K" << "top";
    QTest::newRow("General is the top section") << QByteArray("[General]\nK=g\n") << "" << "K" << "g";
    // QSettings writes a group really named General this way, to keep it apart from the top
    // section.
    QTest::newRow("escaped General is a section") << QByteArray("[%General]\nK=g\n") << "General" << "K" << "g";
}

void TestQIniFile::readsValues()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    QIniFile ini;
    ini.SetData(content);
    QCOMPARE(ini.Value(section, key, Missing), expected);
    // The "empty value" row expects an empty text and so a present key; only rows expecting
    // Missing must report the key as absent.
    QCOMPARE(ini.Contains(section, key), expected != Missing);
}

void TestQIniFile::keepsFileOrder()
{
    QIniFile ini;
    // Zeta and its key z2 both come twice: each keeps the place of its first appearance, while the
    // value of z2 comes from its last line, 4.
    ini.SetData("[Zeta]\nz2=1\nz1=2\n\n[alpha]\nb=1\na=2\n[Zeta]\nz0=3\nz2=4\n[Empty]\n");
    QCOMPARE(ini.Sections(), (QStringList{"Zeta", "alpha", "Empty"}));
    QCOMPARE(ini.Keys("Zeta"), (QStringList{"z2", "z1", "z0"}));
    QCOMPARE(ini.Value("Zeta", "z2"), QString("4"));
    QCOMPARE(ini.Keys("alpha"), (QStringList{"b", "a"}));
    QVERIFY(ini.HasSection("Empty"));
    QVERIFY(ini.Keys("Empty").isEmpty());
    // No key stands before [Zeta], so the top section must not be reported as present.
    QVERIFY(!ini.HasSection(""));
}

void TestQIniFile::setValueChangesOnlyItsLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The whole content after the change, so that a byte altered anywhere else fails the row too.
    QTest::addColumn<QByteArray>("expected");

    // Only "5" becomes "12"; the blanks around "=", the two blanks at the line's end and every
    // CRLF stay.
    QTest::newRow("value replaced, spacing and CRLF kept")
        << QByteArray("; head\r\n[MAIN]\r\nA=1\r\nUIConfVersion = 5  \r\n\r\n[SNMP]\r\nX=y,z\r\n") << "MAIN"
        << "UIConfVersion" << "12"
        << QByteArray("; head\r\n[MAIN]\r\nA=1\r\nUIConfVersion = 12  \r\n\r\n[SNMP]\r\nX=y,z\r\n");
    QTest::newRow("empty value filled") << QByteArray("[M]\nK=\nL=2\n") << "M" << "K" << "7"
                                        << QByteArray("[M]\nK=7\nL=2\n");
    // Reading takes the last line of a repeated key, so a change to the first one would still read
    // back as 2.
    QTest::newRow("last of a repeated key replaced") << QByteArray("[M]\nK=1\nK=2\n") << "M" << "K" << "3"
                                                      << QByteArray("[M]\nK=1\nK=3\n");
    // The new line follows A=1 directly; the note and the empty line stay together in front of
    // [SNMP].
    QTest::newRow("new key after the section's last key")
        << QByteArray("[MAIN]\nA=1\n; trailing note\n\n[SNMP]\nB=2\n") << "MAIN" << "C" << "3"
        << QByteArray("[MAIN]\nA=1\nC=3\n; trailing note\n\n[SNMP]\nB=2\n");
    QTest::newRow("new key in last occurrence of a repeated section")
        << QByteArray("[M]\nA=1\n[N]\nB=2\n[M]\nC=3\n") << "M" << "D" << "4"
        << QByteArray("[M]\nA=1\n[N]\nB=2\n[M]\nC=3\nD=4\n");
    QTest::newRow("new key in an empty section") << QByteArray("[M]\n[N]\nB=2\n") << "M" << "A" << "1"
                                                << QByteArray("[M]\nA=1\n[N]\nB=2\n");
    // A line end has to go in first, or the text would become "A=1B=2"; the new last line then has
    // none, as the old one had none.
    QTest::newRow("new key at end of file without line end") << QByteArray("[M]\nA=1") << "M" << "B" << "2"
                                                             << QByteArray("[M]\nA=1\nB=2");
    QTest::newRow("new section appended after an empty line")
        << QByteArray("[MAIN]\nA=1\n") << "SNMP" << "B" << "x" << QByteArray("[MAIN]\nA=1\n\n[SNMP]\nB=x\n");
    // The last line first gets its missing line end, then comes the separating empty line, so the
    // result equals that of the row above.
    QTest::newRow("new section when the file has no line end")
        << QByteArray("[MAIN]\nA=1") << "SNMP" << "B" << "x" << QByteArray("[MAIN]\nA=1\n\n[SNMP]\nB=x\n");
    // With nothing before the section there is nothing to separate, so no empty line is added.
    QTest::newRow("new section in an empty file") << QByteArray() << "MAIN" << "A" << "1"
                                                  << QByteArray("[MAIN]\nA=1\n");
    QTest::newRow("commented-out section is not the section")
        << QByteArray(";[MAIN]\n;A=1\n") << "MAIN" << "A" << "1" << QByteArray(";[MAIN]\n;A=1\n\n[MAIN]\nA=1\n");
    // Without the quotes QSettings would read this value as a list of two.
    QTest::newRow("value with comma is quoted") << QByteArray("[MAIN]\nNetworkIFs=lo\n") << "MAIN"
                                                << "NetworkIFs" << "enp2s0,enp3s0"
                                                << QByteArray("[MAIN]\nNetworkIFs=\"enp2s0,enp3s0\"\n");
    // The blank becomes %20 and "/" becomes a single backslash in the file, written doubled in
    // this literal.
    QTest::newRow("key name escaped") << QByteArray("[M]\n") << "M" << "a b/c" << "1"
                                      << QByteArray("[M]\na%20b\\c=1\n");
    // Placed anywhere after [M], the line would be read as a key of M.
    QTest::newRow("top-level key goes before the first section") << QByteArray("[M]\nA=1\n") << "" << "T"
                                                                  << "2" << QByteArray("T=2\n[M]\nA=1\n");
}

void TestQIniFile::setValueChangesOnlyItsLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);

    QIniFile ini;
    ini.SetData(content);
    ini.SetValue(section, key, value);
    QCOMPARE(ini.Data(), expected);
    QCOMPARE(ini.Value(section, key), value);

    // The second object knows only the bytes, so content that differs from what the first one
    // holds in memory shows up here.
    QIniFile reread;
    reread.SetData(ini.Data());
    QCOMPARE(reread.Value(section, key), value);
}

void TestQIniFile::removeKeyTakesOnlyItsLines_data()
{
    // Section and key are no columns: the slot removes Sever from DB for each row.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("middle line, CRLF") << QByteArray("[DB]\r\nA=1\r\nSever=x\r\nB=2\r\n")
                                       << QByteArray("[DB]\r\nA=1\r\nB=2\r\n");
    // Both lines go, whatever the spacing around "="; A=1 keeps its own line end, so the content
    // now ends with one.
    QTest::newRow("repeated key, last line without line end") << QByteArray("[DB]\nSever=1\nA=1\nSever = 2")
                                                              << QByteArray("[DB]\nA=1\n");
    // The header stays even when its last key is gone.
    QTest::newRow("same key of another section stays") << QByteArray("[X]\nSever=1\n[DB]\nSever=2\n")
                                                       << QByteArray("[X]\nSever=1\n[DB]\n");
    QTest::newRow("missing key changes nothing") << QByteArray("[DB]\nA=1\n") << QByteArray("[DB]\nA=1\n");
}

void TestQIniFile::removeKeyTakesOnlyItsLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);

    QIniFile ini;
    ini.SetData(content);
    ini.RemoveKey(QStringLiteral("DB"), QStringLiteral("Sever"));
    QCOMPARE(ini.Data(), expected);
    QVERIFY(!ini.Contains(QStringLiteral("DB"), QStringLiteral("Sever")));
}

void TestQIniFile::encodedValuesReadBack_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "uiConfiguration.ui";
    QTest::newRow("empty") << "";
    QTest::newRow("commas") << "10.0.0.1:162,10.0.0.2:162";
    QTest::newRow("semicolon") << "pa;ss";
    // Reading trims an unquoted value, so these blanks survive only inside quotes.
    QTest::newRow("outer blanks") << "  padded ";
    QTest::newRow("quotes and backslashes") << "say \"hi\" C:\\dir";
    // A raw line break would end the value there and leave the rest as a separate line, so it has
    // to be written as an escape.
    QTest::newRow("line breaks and tab") << "one\ntwo\r\tthree";
    QTest::newRow("starts with a quote") << "\"x";
    QTest::newRow("cyrillic") << QString::fromUtf8("Пульт, диспетчер");
}

// What we write reads back the same with our reader and with QSettings, which other tools use.
void TestQIniFile::encodedValuesReadBack()
{
    QFETCH(QString, value);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("values.conf");
    // No Load comes first: the object starts empty and Save creates the file.
    QIniFile ini(path);
    ini.SetValue("MAIN", "Key", value);
    ini.SetValue("MAIN", "Other key", "x");
    QVERIFY(ini.Save());

    QIniFile reread(path);
    QVERIFY(reread.Load());
    QCOMPARE(reread.Value("MAIN", "Key"), value);

    QSettings qs(path, QSettings::IniFormat);
    // Qt 5 takes INI bytes as Latin-1 unless told otherwise, which would garble the Cyrillic row;
    // set it before the first value is read.
    qs.setIniCodec("UTF-8");
    // A value taken for a list has an empty toString, so a comma written without quotes fails
    // here.
    QCOMPARE(qs.value("MAIN/Key").toString(), value);
    QCOMPARE(qs.value("MAIN/Other key").toString(), QString("x"));
}

void TestQIniFile::loadAndSaveRealFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("sub.conf");

    QIniFile missing(path);
    QVERIFY(!missing.Load());
    QVERIFY(missing.Sections().isEmpty());

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# keep me\n[MAIN]\nConfVersion=3\n");
    file.close();

    QIniFile ini(path);
    QVERIFY(ini.Load());
    QCOMPARE(ini.Value("MAIN", "ConfVersion"), QString("3"));
    ini.SetValue("MAIN", "ConfVersion", "4");
    QVERIFY(ini.Save());

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("# keep me\n[MAIN]\nConfVersion=4\n"));
    file.close();

    // The parent folders do not exist, so the file cannot be created and Save has to report it.
    QIniFile unwritable(dir.filePath("no/such/folder/x.conf"));
    unwritable.SetValue("MAIN", "A", "1");
    QVERIFY(!unwritable.Save());

    // A file that is there but cannot be read is never replaced by what was not read from it,
    // here and after a second try; content given whole may replace it.
    QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    {
        // The file is left writable but not readable, so the refusal to save has to come from
        // QIniFile remembering the failed Load, not from the file's mode.
        const FileModesEnforced modes;
        // If this open succeeds the case proves nothing; QSKIP then leaves the whole slot, and the
        // checks below do not run.
        if (file.open(QIODevice::ReadOnly))
            QSKIP("this account reads files whatever their modes");
        for (int round = 0; round < 2; ++round) {
            QIniFile unreadable(path);
            QVERIFY(!unreadable.Load());
            unreadable.SetValue("MAIN", "ConfVersion", "5");
            QVERIFY(!unreadable.Save());
        }
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("# keep me\n[MAIN]\nConfVersion=4\n"));
    file.close();
    {
        const FileModesEnforced modes;
        QIniFile replaced(path);
        QVERIFY(!replaced.Load());
        // This lifts the refusal left by the failed Load; without it Save would return false as in
        // the rounds above.
        replaced.SetData("[MAIN]\nConfVersion=6\n");
        QVERIFY(replaced.Save());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The "# keep me" line is gone: the given content replaces the file and is not merged into it.
    QCOMPARE(file.readAll(), QByteArray("[MAIN]\nConfVersion=6\n"));
}

ZEDI_TEST_GUILESS_MAIN(TestQIniFile)
#include "tst_qinifile.moc"
