// The device web view of the editors against the fake device web server on 127.0.0.1/127.0.0.2,
// with the element on an embedded Firebird database and the passwords in the desktop keyring
// (under the private D-Bus session of the test's wrapper) or, without one, in memory.
#include "appstate.h"
#include "cguidbtestutil.h"
#include "controleditor.h"
#include "controlwebpage.h"
#include "devicewebarea.h"
#include "fakewebdevice.h"
#include "fbtestsupport.h"
#include "pelogweditor.h"
#include "pelogweditorconf.h"
#include "pelogwradiotablemodel.h"
#include "pelowebpage.h"
#include "secretstore.h"
#include "ui_controleditor.h"
#include "ui_devicewebarea.h"
#include "zurvdatabase.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QScopeGuard>
#include <QScreen>
#include <QtTest>
#include "testsupport/eventwait.h"
#include "testsupport/testmain.h"

#include <memory>

namespace {

class MemorySecretStore : public SecretStore
{
public:
    QHash<QString, QString> values;
    bool read(const QString& name, QString* value, QString*) override
    {
        *value = values.value(name);
        return true;
    }
    bool write(const QString& name, const QString& value, QString*) override
    {
        values.insert(name, value);
        return true;
    }
    bool remove(const QString& name, QString*) override
    {
        values.remove(name);
        return true;
    }
};

// Calls the page's protected certificate hook.
class CertificateProbe : public ControlWebPage
{
public:
    using ControlWebPage::ControlWebPage;
    using ControlWebPage::certificateError;
};

QVariant runScript(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    QDeadlineTimer deadline(TestSupport::EventWaitMs);
    while (!done && !deadline.hasExpired())
        QTest::qWait(10);
    return result;
}

const QByteArray Radios =
    "<radios><connection><id>0</id><name>Tower</name><type>AM</type><radio_rx_addr>239.0.0.1</radio_rx_addr>"
    "<radio_rx_port>5004</radio_rx_port><radio_tx_addr>239.0.0.2</radio_tx_addr><radio_tx_port>5006</radio_tx_port>"
    "<radio_freq_no>118.100</radio_freq_no><radio_freq_chan>1</radio_freq_chan></connection>"
    "<connection><id>1</id><name></name><type>AM</type><radio_rx_addr>239.0.0.3</radio_rx_addr>"
    "<radio_rx_port>5008</radio_rx_port><radio_tx_addr>239.0.0.4</radio_tx_addr><radio_tx_port>5010</radio_tx_port>"
    "<radio_freq_no>121.500</radio_freq_no><radio_freq_chan>2</radio_freq_chan></connection></radios>";

} // namespace

class TestDeviceWebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString reason;
        if (!FbTest::prepareEmbedded(&reason))
            QSKIP(qPrintable(reason));
        QFile radios(QDir(m_dir.path()).filePath(QStringLiteral("radios.xml")));
        QVERIFY(radios.open(QIODevice::WriteOnly));
        radios.write(Radios);
        radios.close();
        if (!m_web.start({QStringLiteral("--radios"), radios.fileName()}, &reason))
            QSKIP(qPrintable(reason));
        m_device = QStringLiteral("127.0.0.1:%1").arg(m_web.port());

        applicationTitle = QStringLiteral("ЗУРВ");
        mainConfigFile = QDir(m_dir.path()).filePath(QStringLiteral("control-gui.conf"));
        geoConfigFile = QDir(m_dir.path()).filePath(QStringLiteral("control-gui_geo.conf"));
        currentUserId = 7;
        currentUserName = QStringLiteral("оператор");

        // The desktop keyring when the wrapper gave the test a session with one, else memory.
        QString error;
        KeychainSecretStore keyring;
        QString back;
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
            && keyring.write(QStringLiteral("probe"), QStringLiteral("x"), &error)
            && keyring.read(QStringLiteral("probe"), &back, &error) && back == QLatin1String("x")) {
            m_keyring = true;
        } else {
            qInfo("No secret service here (%s): passwords are kept in memory", qPrintable(error));
            SecretStore::setInstance(&m_memory);
        }

        m_file = QDir(m_dir.path()).filePath(QStringLiteral("web.fdb"));
        const QString dbError = FbTest::makePatchedDatabase(m_file);
        QVERIFY2(dbError.isEmpty(), qPrintable(dbError));
        m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        for (const QString& sql : {
                 QStringLiteral("insert into tb_sys_element_types (se_type_id, se_type_desc) values (951, 'Шлюз Пело')"),
                 QStringLiteral("insert into tb_sys_elements (host_id, se_type_id, se_desc, se_desc2, tech_status,"
                                " tech_status_bak) values (710, 951, 'Пело  1', '', 0, 0)"),
                 QStringLiteral("insert into tb_ip_address (host_id, host_ip) values (710, '%1')").arg(m_device),
                 // The computing module that radio registrations hang on.
                 QStringLiteral("update or insert into tb_removable_element_types (re_type_id, re_type_desc)"
                                " values (1, 'CM') matching (re_type_id)"),
                 QStringLiteral("insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc)"
                                " values (7101, 1, 710, 0, 'CM')"),
             })
            QVERIFY2(m_db->dbExecute(sql), qPrintable(sql));
    }

    void init()
    {
        QFile::remove(mainConfigFile);
        QFile::remove(geoConfigFile);
        m_memory.values.clear();
        for (const QString& name : {QStringLiteral("WebAuth/Password1"), QStringLiteral("WebAuth/Password2"),
                                    QStringLiteral("PeloGwEditor/LP0")})
            SecretStore::instance()->remove(name);
    }

    void cleanupTestCase()
    {
        SecretStore::setInstance(nullptr);
        m_db.reset();
    }

    // The view's set-up, and certificate errors overridden for the device's own host only.
    void setUpAndCertificates()
    {
        ControlEditor editor(710, m_db.get());
        Ui::DeviceWebArea* w = editor.webArea()->form();
        QWebEngineSettings* s = w->webView->settings();
        for (int a = QWebEngineSettings::AutoLoadImages; a <= QWebEngineSettings::TouchIconsEnabled; ++a) {
            const auto attr = static_cast<QWebEngineSettings::WebAttribute>(a);
            const bool off = attr == QWebEngineSettings::JavascriptCanAccessClipboard
                             || attr == QWebEngineSettings::LocalContentCanAccessFileUrls
                             || attr == QWebEngineSettings::LocalContentCanAccessRemoteUrls;
            QVERIFY2(s->testAttribute(attr) == !off, qPrintable(QString::number(a)));
        }
        QVERIFY(w->widgetAuth->isHidden());
        QVERIFY(w->btWebExternalBrowser->isHidden());
        QVERIFY(w->lWebTitle->text().isEmpty());
        QCOMPARE(w->edAuthPass->echoMode(), QLineEdit::Password);

        CertificateProbe probe;
        probe.setAddressSource([this] { return m_device; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^certificateError: certificate error 'bad' for 127.0.0.1, SHA-256 .*accepted")));
        QVERIFY(probe.certificateError(QWebEngineCertificateError(-202, QUrl(QStringLiteral("https://127.0.0.1/x")), true,
                                                                  QStringLiteral("bad"))));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("for 127.0.0.2, .*refused$")));
        QVERIFY(!probe.certificateError(QWebEngineCertificateError(-202, QUrl(QStringLiteral("https://127.0.0.2/")), true,
                                                                   QStringLiteral("bad"))));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused$")));
        QVERIFY(!probe.certificateError(QWebEngineCertificateError(-202, QUrl(QStringLiteral("https://127.0.0.1/")), false,
                                                                   QStringLiteral("bad"))));
    }

    // The banner shows the description as text, then the device's page replaces it and the
    // blank start leaves no history entry behind.
    void bannerThenPage()
    {
        ControlEditor editor(710, m_db.get());
        editor.form()->edIPAddress->setText(m_device + QStringLiteral("/slow"));
        editor.form()->edDescription->setPlainText(QStringLiteral("Пело  '</h3><script>x</script>\n 1"));
        Ui::DeviceWebArea* w = editor.webArea()->form();
        const QString expected =
            QStringLiteral("Подключение к %1/slow (Пело '</h3><script>x</script> 1) ....").arg(m_device);
        QTRY_COMPARE_WITH_TIMEOUT(
            runScript(w->webView->page(), QStringLiteral("document.querySelector('h3') ? "
                                                         "document.querySelector('h3').textContent : ''"))
                .toString(),
            expected, TestSupport::EventWaitMs);
        QCOMPARE(runScript(w->webView->page(), QStringLiteral("document.scripts.length")).toInt(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(w->lWebTitle->text(), QStringLiteral("Slow page"), TestSupport::EventWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w->webView->history()->canGoBack(), TestSupport::EventWaitMs);
        QVERIFY(!w->btWebBack->isEnabled());
        // The title can come before the load's end, which hides the progress bar.
        QTRY_VERIFY_WITH_TIMEOUT(w->pbWeb->isHidden(), TestSupport::EventWaitMs);
    }

    // Zoom steps, "1:1" toggling back to the chosen factor, and the factor kept per address.
    void zoomPerAddress()
    {
        {
            QSettings geo(geoConfigFile, QSettings::IniFormat);
            geo.setValue(QStringLiteral("ControlEditor/Z0"), 1.25);
        }
        {
            ControlEditor editor(710, m_db.get());
            Ui::DeviceWebArea* w = editor.webArea()->form();
            QCOMPARE(w->lWebZoom->text(), QStringLiteral("125%"));
            w->btWebZoomPlus->click();
            QCOMPARE(w->lWebZoom->text(), QStringLiteral("135%"));
            w->btWebZoomReset->click();
            QCOMPARE(w->lWebZoom->text(), QStringLiteral("100%"));
            w->btWebZoomReset->click();
            QCOMPARE(w->lWebZoom->text(), QStringLiteral("135%"));
            for (int i = 0; i < 20; ++i)
                w->btWebZoomMinus->click();
            // The engine keeps its factor within its own range; the label shows what it reports.
            QCOMPARE(w->lWebZoom->text(), QStringLiteral("%1%").arg(int(w->webView->zoomFactor() * 100)));
            QVERIFY(w->webView->zoomFactor() < 0.3);
            editor.show();
            editor.hide(); // saves under the address now in the field
        }
        QSettings geo(geoConfigFile, QSettings::IniFormat);
        QVERIFY(geo.value(QStringLiteral("ControlEditor/Z0")).toDouble() < 0.3);
    }

    // Two default pairs, then the panel; no pair is sent twice and the realm is shown.
    void authenticationSequence()
    {
        setDefaultPairs();
        const int before = m_web.requests().size();
        ControlEditor editor(710, m_db.get());
        editor.form()->edIPAddress->setText(m_device + QStringLiteral("/auth"));
        Ui::DeviceWebArea* w = editor.webArea()->form();
        QTRY_VERIFY_WITH_TIMEOUT(!w->widgetAuth->isHidden(), TestSupport::EventWaitMs);
        QCOMPARE(w->lAuthRealm->text(), QStringLiteral("Device Area:"));
        QCOMPARE(editor.webArea()->authStep(), 2);

        // Refused entered values go back to the panel instead of being sent again.
        w->edAuthUser->setText(QStringLiteral("bad"));
        w->edAuthPass->setText(QStringLiteral("wrong"));
        w->btAuth->click();
        QVERIFY(w->widgetAuth->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!w->widgetAuth->isHidden(), TestSupport::EventWaitMs);
        w->edAuthUser->setText(QStringLiteral("entered"));
        w->edAuthPass->setText(QStringLiteral("secret"));
        w->btAuth->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->lWebTitle->text(), QStringLiteral("Device area"), TestSupport::EventWaitMs);

        // The engine may add accepted values to later requests of the same device by itself (its
        // icon); the challenged page shows what the editor answered.
        QHash<QString, int> sent;
        for (const QJsonObject& r : m_web.requests().mid(before))
            if (!r.value(QStringLiteral("user")).isNull() && r.value(QStringLiteral("path")).toString() == QLatin1String("/auth"))
                ++sent[r.value(QStringLiteral("user")).toString() + QLatin1Char(':') +
                       r.value(QStringLiteral("password")).toString()];
        QCOMPARE(sent.value(QStringLiteral("factory1:pw1")), 1);
        QCOMPARE(sent.value(QStringLiteral("factory2:pw2")), 1);
        QCOMPARE(sent.value(QStringLiteral("bad:wrong")), 1);
        QCOMPARE(sent.value(QStringLiteral("entered:secret")), 1);
        QCOMPARE(sent.size(), 4);
    }

    // Two alike default pairs: the second is not sent again, the panel comes at once and one
    // press of "Авторизоваться" sends what the user typed.
    void alikeDefaultPairsOnePress()
    {
        setDefaultPairs();
        QSettings main(mainConfigFile, QSettings::IniFormat);
        main.setValue(QStringLiteral("WebAuth/User2"), QStringLiteral("factory1"));
        main.sync();
        SecretStore::instance()->write(QStringLiteral("WebAuth/Password2"), QStringLiteral("pw1"));
        // A device of its own: the engine keeps values accepted by the shared device for its
        // origin and would offer them before any challenge.
        FakeWebDevice own;
        QString reason;
        QVERIFY2(own.start({}, &reason), qPrintable(reason));
        ControlEditor editor(710, m_db.get());
        editor.form()->edIPAddress->setText(QStringLiteral("127.0.0.1:%1/auth").arg(own.port()));
        editor.resize(1000, 700);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Ui::DeviceWebArea* w = editor.webArea()->form();
        QTRY_VERIFY_WITH_TIMEOUT(!w->widgetAuth->isHidden(), TestSupport::EventWaitMs);

        QTest::mouseClick(w->edAuthUser, Qt::LeftButton);
        QTest::keyClicks(w->edAuthUser, QStringLiteral("entered"));
        QTest::mouseClick(w->edAuthPass, Qt::LeftButton);
        QTest::keyClicks(w->edAuthPass, QStringLiteral("secret"));
        QTest::mouseClick(w->btAuth, Qt::LeftButton);
        QVERIFY(w->widgetAuth->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(w->lWebTitle->text(), QStringLiteral("Device area"), TestSupport::EventWaitMs);
        QVERIFY(w->widgetAuth->isHidden());
        if (QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("ZEDI_SCREENSHOT_DIR")) {
            // The engine draws outside the widget tree: only the screen holds the page.
            QTest::qWait(500);
            editor.screen()->grabWindow(0).save(
                QDir(qEnvironmentVariable("ZEDI_SCREENSHOT_DIR")).filePath(QStringLiteral("device-web-after-one-press.png")));
        }

        QHash<QString, int> sent;
        for (const QJsonObject& r : own.requests())
            if (!r.value(QStringLiteral("user")).isNull() && r.value(QStringLiteral("path")).toString() == QLatin1String("/auth"))
                ++sent[r.value(QStringLiteral("user")).toString() + QLatin1Char(':') +
                       r.value(QStringLiteral("password")).toString()];
        QCOMPARE(sent.value(QStringLiteral("factory1:pw1")), 1);
        QCOMPARE(sent.value(QStringLiteral("entered:secret")), 1);
        QCOMPARE(sent.size(), 2);
    }

    // A redirect to another host: its challenge is declined and gets nothing.
    void redirectedHostGetsNothing()
    {
        setDefaultPairs();
        const int before = m_web.requests().size();
        ControlEditor editor(710, m_db.get());
        editor.form()->edIPAddress->setText(m_device + QStringLiteral("/redirect"));
        auto toSecond = [&] {
            for (const QJsonObject& r : m_web.requests().mid(before))
                if (r.value(QStringLiteral("server")).toString() == QLatin1String("b"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(toSecond(), TestSupport::EventWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(editor.webArea()->form()->pbWeb->isHidden(), TestSupport::EventWaitMs);
        // The device itself may get values the engine cached for it; the second host gets none.
        for (const QJsonObject& r : m_web.requests().mid(before))
            if (r.value(QStringLiteral("server")).toString() == QLatin1String("b"))
                QVERIFY2(r.value(QStringLiteral("user")).isNull(), qPrintable(r.value(QStringLiteral("path")).toString()));
        QCOMPARE(editor.webArea()->authStep(), -1);
        QVERIFY(editor.webArea()->form()->widgetAuth->isHidden());
    }

    void peloAutoLogin_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("endTitle");
        QTest::newRow("accepted") << "gwpass"
                                  << "Hardware";
        QTest::newRow("refused") << "old'\"\\pass"
                                 << "Login";
    }

    // A stored login fills and submits the gateway's form once; an accepted one is stored in the
    // secret store only, and an apply form reports its event.
    void peloAutoLogin()
    {
        QFETCH(QString, stored);
        QFETCH(QString, endTitle);
        SecretStore::instance()->write(QStringLiteral("PeloGwEditor/LP0"), stored);
        {
            QSettings main(mainConfigFile, QSettings::IniFormat);
            main.setValue(QStringLiteral("PeloGwEditor/LN0"), qCompress(QByteArray("admin"), 9));
            main.setValue(QStringLiteral("PeloGwEditor/LastPage"), 0);
        }
        const int before = m_web.requests().size();
        auto editor = std::make_unique<PeloGwEditor>(710, m_db.get(), 4);
        QSignalSpy events(editor.get(), &PeloGwEditor::monitoringConfigChange);
        QSignalSpy changed(editor.get(), &PeloGwEditor::configChanged);
        Ui::DeviceWebArea* w = editor->form().widgetWeb->form();
        auto posts = [&] {
            QList<QJsonObject> out;
            for (const QJsonObject& r : m_web.requests().mid(before))
                if (r.value(QStringLiteral("path")).toString().contains(QLatin1String("login.cgi")))
                    out << r;
            return out;
        };
        QTRY_COMPARE_WITH_TIMEOUT(posts().size(), 1, TestSupport::EventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(w->lWebTitle->text(), endTitle, TestSupport::EventWaitMs);
        QTest::qWait(300); // a second submission would show here
        QCOMPARE(posts().size(), 1);
        const QJsonObject form = posts().first().value(QStringLiteral("form")).toObject();
        QCOMPARE(form.value(QStringLiteral("login")).toString(), QStringLiteral("admin"));
        QCOMPARE(form.value(QStringLiteral("passwd")).toString(), stored);
        QCOMPARE(SecretStore::readValue(QStringLiteral("PeloGwEditor/LP0")), stored);

        if (endTitle == QLatin1String("Hardware")) {
            runScript(w->webView->page(), QStringLiteral("document.forms['apply'].submit(); 1"));
            QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, TestSupport::EventWaitMs);
            const QStringList fields = events.first().first().toString().split(QLatin1Char('|'));
            QCOMPARE(fields, (QStringList{QStringLiteral("312"), QStringLiteral("Шлюз Пело"), QStringLiteral("Пело 1"),
                                          m_device, QStringLiteral("оператор"), QStringLiteral("7")}));
            // The logout forgets both stored values.
            emit editor->webPage()->logoutSubmitted();
            QCOMPARE(SecretStore::readValue(QStringLiteral("PeloGwEditor/LP0")), QString());
            QSettings main(mainConfigFile, QSettings::IniFormat);
            QVERIFY(!main.contains(QStringLiteral("PeloGwEditor/LN0")));
        }
        editor.reset();
        QCOMPARE(changed.size(), events.size()); // a reported apply marks the element changed
        QFile conf(mainConfigFile);
        QVERIFY(conf.open(QIODevice::ReadOnly));
        const QByteArray text = conf.readAll();
        QVERIFY(!text.contains("gwpass"));
        QVERIFY(!text.contains("LP0"));
    }

    // The Pelo page's navigation hook on a bare page: which navigations read the login fields,
    // log out or report an apply; the entered password never reaches a log line.
    void peloNavigation_data()
    {
        QTest::addColumn<bool>("ownHost");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("submit");
        QTest::addColumn<int>("logins");
        QTest::addColumn<int>("logouts");
        QTest::addColumn<QString>("applyCode");
        QTest::newRow("LOGIN.CGI submitted") << true << "/cgi-bin/LOGIN.CGI" << true << 2 << 0 << QString();
        QTest::newRow("login.cgi link") << true << "/cgi-bin/login.cgi" << false << 0 << 0 << QString();
        QTest::newRow("login.cgi of another host") << false << "/cgi-bin/login.cgi" << true << 0 << 0 << QString();
        QTest::newRow("denied submitted") << true << "/denied.html" << true << 0 << 1 << QString();
        QTest::newRow("logout.cgi submitted") << true << "/cgi-bin/logout.cgi" << true << 0 << 0 << QString();
        QTest::newRow("doapplyrouter.cgi") << true << "/cgi-bin/doapplyrouter.cgi" << true << 0 << 0 << "313";
        QTest::newRow("doapplymodem.cgi link") << true << "/cgi-bin/doapplymodem.cgi" << false << 0 << 0 << QString();
        QTest::newRow("DoApplyDrivers.cgi") << true << "/cgi-bin/DoApplyDrivers.cgi" << true << 0 << 0 << "310";
    }

    void peloNavigation()
    {
        QFETCH(bool, ownHost);
        QFETCH(QString, target);
        QFETCH(bool, submit);
        QFETCH(int, logins);
        QFETCH(int, logouts);
        QFETCH(QString, applyCode);

        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                                                    const QString& text) { logged << text; });
        auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

        PeloWebPage page(nullptr, 951);
        page.elementTypeDesc = QStringLiteral("Шлюз Пело");
        page.description = QStringLiteral("Пело\n 1");
        page.ipAddress = m_device;
        const QString device = m_device;
        page.setAddressSource([device] { return device; });
        QSignalSpy loginSpy(&page, &PeloWebPage::loginSubmitted);
        QSignalSpy logoutSpy(&page, &PeloWebPage::logoutSubmitted);
        QSignalSpy applySpy(&page, &PeloWebPage::monitoringConfigChange);
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);

        const QString host = ownHost ? m_device : QStringLiteral("127.0.0.2:%1").arg(m_web.secondPort());
        const QString html = QStringLiteral(
            "<html><body><form name='f' action='%1' method='post'>"
            "<input name='login' value='admin'><input type='password' name='passwd' value='s3cret-pw'></form>"
            "<a id='l' href='%1'>go</a></body></html>").arg(target);
        page.setHtml(html, QUrl(QStringLiteral("http://%1/cgi-bin/start.html").arg(host)));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, TestSupport::EventWaitMs);
        runScript(&page, submit ? QStringLiteral("document.forms['f'].submit(); 1")
                                : QStringLiteral("document.getElementById('l').click(); 1"));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, TestSupport::EventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(loginSpy.size(), logins, TestSupport::EventWaitMs);
        // A round trip through the page: any field answer still pending would have come first.
        runScript(&page, QStringLiteral("1"));
        QCOMPARE(loginSpy.size(), logins);
        if (logins == 2) {
            QCOMPARE(loginSpy.at(0).at(0).toString(), QStringLiteral("login"));
            QCOMPARE(loginSpy.at(0).at(1).toString(), QStringLiteral("admin"));
            QCOMPARE(loginSpy.at(1).at(0).toString(), QStringLiteral("passwd"));
            QCOMPARE(loginSpy.at(1).at(1).toString(), QStringLiteral("s3cret-pw"));
        }
        QCOMPARE(logoutSpy.size(), logouts);
        QCOMPARE(applySpy.size(), applyCode.isEmpty() ? 0 : 1);
        if (!applyCode.isEmpty())
            QCOMPARE(applySpy.at(0).at(0).toString(),
                     QStringLiteral("%1|Шлюз Пело|Пело 1|%2|оператор|7").arg(applyCode, m_device));
        for (const QString& line : qAsConst(logged))
            QVERIFY2(!line.contains(QLatin1String("s3cret-pw")), qPrintable(line));
    }

    // Another host's login page is neither captured nor filled in.
    void peloForeignLoginPage()
    {
        SecretStore::instance()->write(QStringLiteral("PeloGwEditor/LP0"), QStringLiteral("stored-one"));
        {
            // The radio tab first, so that the editor does not load the device's own page meanwhile.
            QSettings main(mainConfigFile, QSettings::IniFormat);
            main.setValue(QStringLiteral("PeloGwEditor/LastPage"), 1);
        }
        const int before = m_web.requests().size();
        PeloGwEditor editor(710, m_db.get(), 4);
        QSignalSpy captured(editor.webPage(), &PeloWebPage::loginSubmitted);
        QWebEngineView* view = editor.form().widgetWeb->view();
        view->load(QUrl(QStringLiteral("http://127.0.0.2:%1/cgi-bin/enter.cgi").arg(m_web.secondPort())));
        QTRY_COMPARE_WITH_TIMEOUT(editor.form().widgetWeb->form()->lWebTitle->text(), QStringLiteral("Login"), TestSupport::EventWaitMs);
        runScript(view->page(), QStringLiteral("document.querySelector('input[name=\"login\"]').value='admin';"
                                               "document.querySelector('input[name=\"passwd\"]').value='gwpass';"
                                               "document.forms['main_frm'].submit(); 1"));
        QTRY_COMPARE_WITH_TIMEOUT(editor.form().widgetWeb->form()->lWebTitle->text(), QStringLiteral("Hardware"), TestSupport::EventWaitMs);
        QCOMPARE(captured.size(), 0);
        for (const QJsonObject& r : m_web.requests().mid(before))
            if (r.value(QStringLiteral("path")).toString().contains(QLatin1String("login.cgi")))
                QCOMPARE(r.value(QStringLiteral("form")).toObject().value(QStringLiteral("passwd")).toString(),
                         QStringLiteral("gwpass"));
        QCOMPARE(SecretStore::readValue(QStringLiteral("PeloGwEditor/LP0")), QStringLiteral("stored-one"));
    }

    // The radio list fills the table; registering writes the registry twice and signals twice.
    void peloRadios()
    {
        featureSettings.insert(QStringLiteral("ShowGwConfigRestore"), false);
        {
            QSettings main(mainConfigFile, QSettings::IniFormat);
            main.setValue(QStringLiteral("PeloGwEditor/LastPage"), 1);
        }
        PeloGwEditor editor(710, m_db.get(), 36);
        QCOMPARE(editor.form().tabs->count(), 2);
        for (const char* icon : {"config", "select", "adddevice", "delete_grey", "upload"})
            QVERIFY2(!QPixmap(QStringLiteral(":/images/%1.png").arg(QLatin1String(icon))).isNull(), icon);
        QVERIFY(editor.windowTitle().startsWith(QStringLiteral("ЗУРВ - Параметры ЖУЗ-А 2: Пело 1")));
        PeloGwRadioTableModel* model = editor.radios();
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 2, TestSupport::EventWaitMs);
        QCOMPARE(model->index(0, 2).data(Qt::EditRole).toString(), QStringLiteral("RTP:239.0.0.1:5004"));
        QCOMPARE(model->index(0, 0).data(PeloGwEditor::RegistrationStateRole).toInt(), 0);
        QSignalSpy resources(&editor, &PeloGwEditor::gwResourceChanged);
        QString boxText;
        CguiDbTest::onModal(&editor, [&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                boxText = box->text();
                box->accept();
            }
        });
        editor.form().tableRadios->setCurrentIndex(model->index(1, 0));
        QVERIFY(QMetaObject::invokeMethod(&editor, "radioRegister"));
        QCOMPARE(boxText, QString());
        QCOMPARE(resources.size(), 2);
        QCOMPARE(model->index(1, 0).data(PeloGwEditor::RegistrationStateRole).toInt(), 1);
        QCOMPARE(model->index(1, 7).data().toString(), QStringLiteral("RADIO Пело 1 121.500"));
        editor.form().tableRadios->setCurrentIndex(model->index(1, 0));
        QVERIFY(QMetaObject::invokeMethod(&editor, "radioUnregister"));
        QCOMPARE(model->index(1, 0).data(PeloGwEditor::RegistrationStateRole).toInt(), 0);
        if (!qEnvironmentVariableIsEmpty("ZEDI_SCREENSHOT_DIR")) {
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            editor.grab().save(QDir(qEnvironmentVariable("ZEDI_SCREENSHOT_DIR")).filePath(QStringLiteral("pelogweditor-radios.png")));
            ControlEditor control(710, m_db.get());
            control.show();
            QVERIFY(QTest::qWaitForWindowExposed(&control));
            control.grab().save(QDir(qEnvironmentVariable("ZEDI_SCREENSHOT_DIR")).filePath(QStringLiteral("controleditor.png")));
            QImage sheet(5 * 28, 28, QImage::Format_ARGB32);
            sheet.fill(Qt::white);
            QPainter painter(&sheet);
            int x = 2;
            for (const char* icon : {"config", "select", "adddevice", "delete_grey", "upload"}) {
                painter.drawPixmap(x, 2, QPixmap(QStringLiteral(":/images/%1.png").arg(QLatin1String(icon))));
                x += 28;
            }
            painter.end();
            sheet.scaled(sheet.size() * 4).save(QDir(qEnvironmentVariable("ZEDI_SCREENSHOT_DIR")).filePath(QStringLiteral("icons.png")));
        }
        featureSettings.remove(QStringLiteral("ShowGwConfigRestore"));
    }

    // The configuration dialog stores names as typed and stays open after a failed update.
    void configurationDialog()
    {
        QVERIFY(m_db->dbExecute(QStringLiteral("update or insert into tb_gw_configs (host_id, cross_id, conf_version,"
                                               " conf_name, conf_desc) values (710, 3, 4, 'n', 'd') matching (host_id)")));
        PeloGwEditorConf dialog(m_db.get(), 1, 710, 0);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Редактирование текущей конфигурации"));
        QCOMPARE(dialog.field(0)->text(), QStringLiteral("710"));
        QVERIFY(dialog.field(5)->text().isEmpty());
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        dialog.open();
        dialog.field(7)->setText(QString(600, QLatin1Char('x'))); // longer than the column
        QString boxText;
        CguiDbTest::onModal(&dialog, [&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                boxText = box->text();
                box->accept();
            }
        });
        dialog.buttons()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(!boxText.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        const QString typed = QStringLiteral(" it's \"q\"; -- ");
        dialog.field(7)->setText(typed);
        dialog.buttons()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(CguiDbTest::value(*m_db, QStringLiteral("select conf_name from tb_gw_configs where host_id = 710")).toString(),
                 typed);
    }

    // The configuration tab: current fields, a copy into the system list, its activation.
    void peloConfigurations()
    {
        featureSettings.insert(QStringLiteral("ShowGwConfigRestore"), true);
        {
            QSettings main(mainConfigFile, QSettings::IniFormat);
            main.setValue(QStringLiteral("PeloGwEditor/LastPage"), 2);
        }
        QVERIFY(m_db->dbExecute(QStringLiteral("update tb_gw_configs set conf_name = 'named', conf_time = current_timestamp"
                                               " where host_id = 710")));
        PeloGwEditor editor(710, m_db.get(), 4);
        const PeloGwEditor::Form& f = editor.form();
        QCOMPARE(f.tabs->count(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(f.lineEdit[0]->text(), QStringLiteral("710"), TestSupport::EventWaitMs);
        QCOMPARE(f.lineEdit[5]->text(), QStringLiteral("named"));
        QCOMPARE(f.groupBox_3->title(), QStringLiteral("Архивные конфигурации"));
        QCOMPARE(f.tableWidget_1->columnCount(), 8);
        f.btCfgActiveToSys->click();
        f.rbCfgFilterSys->setChecked(true);
        QCOMPARE(f.groupBox_3->title(), QStringLiteral("Системные конфигурации"));
        QCOMPARE(f.tableWidget_1->columnCount(), 9);
        QVERIFY(!f.btCfgEdit->isEnabled());
        QVERIFY(f.tableWidget_1->rowCount() >= 1);
        QCOMPARE(f.tableWidget_1->item(0, 4)->text(), QStringLiteral("named"));

        QSignalSpy changed(&editor, &PeloGwEditor::configChanged);
        QString question;
        CguiDbTest::onModal(&editor, [&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                question = box->text();
                box->buttons().first()->click(); // "Да"
            }
        });
        f.tableWidget_1->selectRow(0);
        f.btCfgActivate->click();
        QVERIFY2(question.startsWith(QStringLiteral("Активировать системную конфигурацию: \"ID=")), qPrintable(question));
        QVERIFY(question.endsWith(QStringLiteral(" Name=named\"?")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(1).toInt(), 5);
        featureSettings.remove(QStringLiteral("ShowGwConfigRestore"));
    }

    // The dialog's own state: the tabs the feature flag leaves and the shared last page, the login
    // and zoom kept under the address in the field at closing, configChanged only after a change,
    // and a tab started only by the tab widget's own signal.
    void peloDialogState()
    {
        const QString stored = CguiDbTest::value(*m_db, QStringLiteral("select se_desc from tb_sys_elements"
                                                                       " where host_id = 710")).toString();
        auto restore = qScopeGuard([&] {
            m_db->dbExecute(QStringLiteral("update tb_sys_elements set se_desc = ? where host_id = 710"),
                            QVariantList{stored});
            m_db->dbExecute(QStringLiteral("update tb_ip_address set host_ip = ? where host_id = 710"),
                            QVariantList{m_device});
            featureSettings.remove(QStringLiteral("ShowGwConfigRestore"));
        });
        auto closeBy = [](PeloGwEditor& editor, QPushButton* button) {
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            button->click();
            QVERIFY(editor.isHidden());
        };

        featureSettings.insert(QStringLiteral("ShowGwConfigRestore"), false);
        {
            QSettings main(mainConfigFile, QSettings::IniFormat);
            main.setValue(QStringLiteral("PeloGwEditor/LastPage"), 2);
        }
        auto editor = std::make_unique<PeloGwEditor>(710, m_db.get(), 4);
        QSignalSpy changed(editor.get(), &PeloGwEditor::configChanged);
        const PeloGwEditor::Form& f = editor->form();
        QCOMPARE(f.tabs->count(), 2);
        QCOMPARE(f.tabs->currentIndex(), 0);
        QVERIFY(editor->windowTitle().startsWith(QStringLiteral("ЗУРВ - Параметры ЖУЗ-Ц: ")));
        f.tabs->setCurrentIndex(1);
        f.edIPAddress->setText(QStringLiteral("10.0.0.1"));
        emit editor->webPage()->loginSubmitted(QStringLiteral("login"), QStringLiteral("иван"));
        closeBy(*editor, f.btClose);
        editor.reset();
        QCOMPARE(changed.size(), 0);
        {
            QSettings main(mainConfigFile, QSettings::IniFormat);
            QCOMPARE(main.value(QStringLiteral("PeloGwEditor/LastPage")).toInt(), 1);
            QCOMPARE(QString::fromUtf8(qUncompress(main.value(QStringLiteral("PeloGwEditor/LN167772161")).toByteArray())),
                     QStringLiteral("иван"));
            QVERIFY(!main.contains(QStringLiteral("PeloGwEditor/LN0")));
            QSettings geo(geoConfigFile, QSettings::IniFormat);
            QCOMPARE(geo.value(QStringLiteral("PeloGwEditor/Z167772161")).toDouble(), 1.0);
        }
        QCOMPARE(SecretStore::readValue(QStringLiteral("PeloGwEditor/LP167772161")), QString());
        QCOMPARE(CguiDbTest::value(*m_db, QStringLiteral("select host_ip from tb_ip_address where host_id = 710")).toString(),
                 m_device);

        // OK without a change, then OK with a new name: one configChanged, from the destructor. OK
        // takes a plain address only, not the fake device's address with its port.
        QVERIFY(m_db->dbExecute(QStringLiteral("update tb_ip_address set host_ip = '127.0.0.1' where host_id = 710")));
        for (const bool rename : {false, true}) {
            editor = std::make_unique<PeloGwEditor>(710, m_db.get(), 36);
            QSignalSpy accepted(editor.get(), &PeloGwEditor::configChanged);
            if (rename)
                editor->form().edDescription->setPlainText(QStringLiteral("Пело 2"));
            closeBy(*editor, editor->form().btOk);
            QCOMPARE(accepted.size(), 0);
            editor.reset();
            QCOMPARE(accepted.size(), rename ? 1 : 0);
            if (rename)
                QCOMPARE(accepted.first(), (QVariantList{710, QVariant::fromValue(quint8(2))}));
        }

        // A direct call is no tab switch; the tab widget's signal reads the current configuration.
        QVERIFY(m_db->dbExecute(QStringLiteral("update or insert into tb_gw_configs (host_id) values (710)"
                                               " matching (host_id)")));
        featureSettings.insert(QStringLiteral("ShowGwConfigRestore"), true);
        {
            QSettings main(mainConfigFile, QSettings::IniFormat);
            main.setValue(QStringLiteral("PeloGwEditor/LastPage"), 0);
        }
        editor = std::make_unique<PeloGwEditor>(710, m_db.get(), 4);
        QCOMPARE(editor->form().tabs->count(), 3);
        QVERIFY(QMetaObject::invokeMethod(editor.get(), "mainTabs_currentChanged", Q_ARG(int, 2)));
        QCOMPARE(editor->form().lineEdit[0]->text(), QString());
        editor->form().tabs->setCurrentIndex(2);
        QCOMPARE(editor->form().lineEdit[0]->text(), QStringLiteral("710"));
        editor.reset();
    }

private:
    void setDefaultPairs()
    {
        QSettings main(mainConfigFile, QSettings::IniFormat);
        main.setValue(QStringLiteral("WebAuth/User1"), QStringLiteral("factory1"));
        main.setValue(QStringLiteral("WebAuth/User2"), QStringLiteral("factory2"));
        main.sync();
        SecretStore::instance()->write(QStringLiteral("WebAuth/Password1"), QStringLiteral("pw1"));
        SecretStore::instance()->write(QStringLiteral("WebAuth/Password2"), QStringLiteral("pw2"));
    }

    QTemporaryDir m_dir;
    FakeWebDevice m_web;
    QString m_device;
    QString m_file;
    std::unique_ptr<ZURVDatabase> m_db;
    MemorySecretStore m_memory;
    bool m_keyring = false;
};

ZEDI_TEST_OWN_MAIN(tst_devicewebview)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestDeviceWebView test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_devicewebview.moc"
