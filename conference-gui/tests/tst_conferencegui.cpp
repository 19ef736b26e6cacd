// The conference window: its form, the conference area built from the served panel, the
// readiness handshake and the reload chain against the scripted P1 peer, forms from the
// network that do not fit, and the built program's start-up as another user.
#include <QDir>
#include <QSignalSpy>
#include <QApplication>
#include <QMessageBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QSettings>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QFile>
#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QTimer>
#include <QTranslator>
#include <QUdpSocket>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QtTest>
#include "testsupport/refusedforms.h"
#include "testsupport/testmain.h"
#include "testsupport/accessibilitybus.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/plantedtemp.h"
#include "testsupport/udploglistener.h"
#include "testsupport/xvfbrun.h"
#include <functional>
#include <memory>
#include <unistd.h>

#include "channel/terminalchannel.h"
#include "conferencefixture.h"
#include "conference/conferenceinfowidget.h"
#include "conference/conferencemanager.h"
#include "gui/singleinstance.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "devices/cdeviceselector.h"
#include "dialer/callhistorystore.h"
#include "dialer/dialer.h"
#include "dialer/dialerdtmf.h"
#include "radio/shortdoc.h"
#include "widgets/textslider.h"
#include "widgets/unattendedoverlay.h"
#include "manager/operativesetup.h"
#include "operators/reservemanager.h"
#include "manager/terminalchannelmanager.h"
#include "core/outergateways.h"
#include "core/terminalshared.h"
#include "core/terminalstartup.h"
#include "mainwindow/confermain.h"
#include "mainwindow/confermainform.h"
#include "p1settle.h"
#include "panelforms.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/eventwait.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/freeports.h"
#include "testsupport/mediaports.h"
#include "testsupport/programplacement.h"
#include "testsupport/terminalserverrun.h"
#include "testsupport/udploglistener.h"
#include "testsupport/messagetail.h"
#include "Terminal/Server/callmanager/tests/sippeer.h"
#include "Terminal/Server/tests/gatewayradio.h"
#include "sources/conferencesourceconfig.h"
#include "saoalarm.h"
#include "saoalarmlist.h"
#include "zurvbutton.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiostationed137.h"
#include "zurvradiostation.h"

using namespace P1Protocol;
using namespace PanelForms;

namespace {

QByteArray Setup(quint8 type, quint8 status)
{
    P1ConfigureOperation rec;
    rec.head.cid = 9;
    rec.setupType = type;
    rec.status = status;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

int PingFlags(const QByteArray& frame)
{
    return quint8(frame.at(P1HeaderSize + 2));
}

int IndexOfMessage(const QList<QByteArray>& frames, const QByteArray& keyword)
{
    for (int i = 0; i < frames.size(); ++i)
        if (frames.at(i).contains(keyword + "|"))
            return i;
    return -1;
}

const Sections sections = {{"toolbar", "btHold=2|btConfigUpdate=0"},
                           {"general", "TT=" + QByteArray("Конф 1").toBase64()}};

QByteArray circularButton(const QByteArray& id, int x, int y)
{
    QByteArray b = callButton(id, "Circle", x, y);
    b.insert(b.lastIndexOf("</widget>"), "<property name=\"circularList\"><stringlist><string>c1</string>"
                                         "</stringlist></property>");
    return b;
}

// Two radios titled out of order, an alarm button, a call button with a circular list and two
// plain call buttons.
const QByteArray panelBody = radio("rB", "B", 11, 10, 10) + radio("rA", "A", 12, 250, 10) +
                             alarmButton("al", "Fire", 1, 10, 200) + circularButton("cc", 200, 200) +
                             callButton("t2", "Zeta", 400, 200) + callButton("t1", "Alpha", 600, 200);

QStringList PageNames(QStackedWidget* stack)
{
    QStringList names;
    for (int i = 0; stack && i < stack->count(); ++i)
        names << stack->widget(i)->property("tabname").toString();
    return names;
}

// The source widgets of a page in table order: radio titles and button ids.
QStringList PageSources(QWidget* page)
{
    QStringList ids;
    auto* table = page ? page->findChild<QTableWidget*>() : nullptr;
    for (int r = 0; table && r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            QWidget* w = table->cellWidget(r, c);
            if (auto* s = qobject_cast<ZURVRadioStation*>(w))
                ids << s->radioTitle();
            else if (auto* b = qobject_cast<ZURVButton*>(w))
                ids << b->buttonID();
        }
    return ids;
}

// A bare window with the slots the form binds by name, counting the calls.
// An acoustic signal request carries the signal and whether it is forced; these tests ask for the
// signal only.
static bool signalRequested(const QSignalSpy& spy, int eventId)
{
    for (const QList<QVariant>& args : spy)
        if (args.value(0).toInt() == eventId)
            return true;
    return false;
}

class FormHost : public QMainWindow
{
    Q_OBJECT
public:
    int pageChanges = 0;
public slots:
    void on_wToolbars_currentChanged(int) { ++pageChanges; }
};

// Marks every text looked up under one translation context.
class ContextMarker : public QTranslator
{
public:
    ContextMarker(const char* context, QString mark) : m_context(context), m_mark(std::move(mark)) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        if (qstrcmp(context, m_context) != 0 || !*source)
            return QString();
        return m_mark + QString::fromUtf8(source);
    }

private:
    const char* m_context;
    QString m_mark;
};

} // namespace

class TestConferenceGui : public QObject, protected ConferenceFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void formTree();
    void formOnBareWindow();
    void toolButtonLabelsPlaced();
    void memberAwaitingSessionDrawnPressedIn();
    void formKeepsPanelWidths();
    void startLoadsAndBuildsSources();
    void sourcesNavigation();
    void linkLossLeavesPlaceholder();
    void networkIndicatorsByMac();
    void groupPages();
    void sourceConfigText_data();
    void sourceConfigText();
    void sourceConfigEditing();
    void panelForms_data();
    void panelForms();
    void createModeOffKeepsConferences();
    void conferenceFlow();
    void failedMemberCallIsNoRunningConference();
    void memberButtonClickRefused_data();
    void memberButtonClickRefused();
    void answeredCallRecordedOnce();
    void backgroundConferenceWithLoneRadioEnds();
    void memberRowShowsCallState();
    void dialerAddsToConference();
    void radioTransferOffered_data();
    void radioTransferOffered();
    void radioTransferAfterChosenRadioWent();
    void indirectCallRings();
    void alarmCallbackInQueuePanel();
    void callEndResults_data();
    void callEndResults();
    void indirectCallJoinsConference();
    void indirectCallPresented_data();
    void indirectCallPresented();
    void dialerPageShowsKeys();
    void incomingAlarmShown_data();
    void incomingAlarmShown();
    void newAlarmEndsCallBack();
    void outgoingAlarmCallsEveryPath();
    void outgoingAlarmReleased_data();
    void outgoingAlarmReleased();
    void deviceFunctions();
    void p1SessionInfoLines_data();
    void p1SessionInfoLines();
    void p1SessionStatusLines_data();
    void p1SessionStatusLines();
    void buttonModes_data();
    void buttonModes();
    void autoRedialModeOnCall_data();
    void autoRedialModeOnCall();
    void durations_data();
    void durations();
    void conferenceInfo();
    void radioAccessCall_data();
    void radioAccessCall();
    void programStartup_data();
    void programStartup();
    void programSecondInstanceCloses();
    void programStartsBesideAnotherAccountsFolder();
    void programReloadChain();
    void ringingKeyOnHiddenPageIsMarked();
    void sayAgainKeyMarksReplayOnly();
    void toolbarSectionsPlaceButtons();
    void toolbarIndicatorsFollowCalls();
    void hangupKeyNamesItsCall();
    void sectionReloads();
    void themeAndLogSections_data();
    void themeAndLogSections();
    void generalSectionApplied();
    void programAgainstRealServer();
    void failedMemberAgainstRealServer();
    void radioHeardAfterConferenceAgainstRealServer();

private:
    bool Start() { return Open(); }
    bool Launch(QProcess& gui, const QStringList& args = {}, const QString& user = QStringLiteral("op"),
                const QString& userName = QString());
    // Variables Launch sets for the program after its own (an empty value removes one).
    QMap<QString, QString> m_launchEnvironment;
    QStackedWidget* Sources() const { return m_window ? m_window->sourcesStack() : nullptr; }
    // The page of sources that holds the widget, opened as the operator does: the home key, then
    // the overview's button of each group in turn until the widget shows.
    bool ShowPageOf(QWidget* widget)
    {
        QStackedWidget* stack = Sources();
        if (!stack || !m_window)
            return false;
        auto* overview = stack->widget(0)->findChild<QTableWidget*>();
        for (int row = 0; overview && row < overview->rowCount() && !widget->isVisible(); ++row) {
            QTest::mouseClick(m_window->conferForm()->btSourcesGroupHome, Qt::LeftButton);
            if (auto* group = qobject_cast<QToolButton*>(overview->cellWidget(row, 0)))
                QTest::mouseClick(group, Qt::LeftButton);
            QTest::qWait(20);
        }
        return widget->isVisible();
    }
    void Shot(const QString& name);
};

void TestConferenceGui::init()
{
    QVERIFY(SetUp());
}

void TestConferenceGui::cleanup()
{
    TearDown();
}

void TestConferenceGui::Shot(const QString& name)
{
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (shots.isEmpty() || !m_window)
        return;
    m_window->resize(1280, 1024);
    m_window->show();
    QTest::qWait(100);
    QDir().mkpath(shots);
    QVERIFY(m_window->grab().save(shots + QLatin1Char('/') + name));
}

void TestConferenceGui::formTree()
{
    QVERIFY(Start());
    Ui_ConferMain* ui = m_window->conferForm();
    QCOMPARE(m_window->objectName(), QStringLiteral("ConferMain"));
    // The conference area: three panels, the panel layout inside the sources panel.
    QCOMPARE(ui->guiContainer->findChild<QWidget*>(QStringLiteral("pSources")), ui->pSources);
    QCOMPARE(ui->guiLayout->parentWidget(), ui->pSources);
    QCOMPARE(ui->tableConfContents->columnCount(), 3);
    QCOMPARE(ui->tableConfList->columnCount(), 1);
    QVERIFY(ui->tableConfList->horizontalHeader()->stretchLastSection());
    QVERIFY(!ui->tableConfContents->horizontalHeader()->stretchLastSection());
    QCOMPARE(ui->tableConfContents->rowCount(), 0);
    QVERIFY(ui->btConfCreate->isCheckable() && !ui->btConfCreate->isChecked());
    QVERIFY(!ui->btConfLeave->isCheckable() && !ui->btConfLeave->autoRepeat());
    QVERIFY(ui->btSourcesGroupUp->autoRepeat());
    QCOMPARE(ui->btSourcesGroupUp->autoRepeatInterval(), 200);
    QCOMPARE(ui->btSourcesUp->autoRepeatDelay(), 200);
    QVERIFY(!ui->btSourcesGroupHome->autoRepeat());
    // The frame's pictures exist.
    for (QPushButton* b : {ui->btConfCreate, ui->btConfLeave, ui->btConfTerminate, ui->btSourcesGroupUp,
                           ui->btSourcesGroupDn, ui->btSourcesGroupHome, ui->btSourcesUp, ui->btConfListDn})
        QVERIFY2(!b->icon().pixmap(32).isNull(), qPrintable(b->objectName()));
    QVERIFY(ui->lQueueEmpty->text().contains(QStringLiteral("Новые входящие вызовы")));
    QCOMPARE(ui->queueScrollArea->widget(), ui->scrollAreaWidgetContents);
    // The tool pages as the form lists them: no conference room button on them.
    QCOMPARE(ui->wToolbars->count(), 3);
    QCOMPARE(ui->btConf->parentWidget(), ui->toolbar0);
    QCOMPARE(ui->btEmergencyMenu->parentWidget(), ui->toolbar1);
    QCOMPARE(ui->btAcoustics->parentWidget(), ui->widgetTools);
    // The tools panel is a tool window of its own, shown without taking the focus.
    QVERIFY(ui->widgetTools->isWindow());
    QCOMPARE(ui->widgetTools->windowTitle(), QStringLiteral("Инструменты"));
    QVERIFY(ui->widgetTools->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(ui->widgetTools->layout()->contentsMargins(), QMargins(4, 4, 4, 4));
    QCOMPARE(ui->widgetTools->layout()->spacing(), 4);
    QVERIFY(!ui->toolbar0->findChild<QPushButton*>(QStringLiteral("btConfRoom")));
    QVERIFY(ui->terminalOnly->isHidden());
    QVERIFY(m_window->unattendedOverlay()->isHidden());
    // The bottom bar carries the clock and the network indicator.
    QCOMPARE(ui->lClockTime->parentWidget(), ui->pClock);
    QCOMPARE(ui->btNetworkStatus->parentWidget(), ui->widgetToolbarBottom);
    QCOMPARE(ui->btNetworkStatus->popupMode(), QToolButton::InstantPopup);
    // The bottom bar's buttons are tool buttons like the others.
    for (QPushButton* b : {ui->btVexas, ui->btTools})
        QVERIFY2(b->property("toolbutton").toBool(), qPrintable(b->objectName()));
    // The window starts loading: the PING carries bit 2.
    QVERIFY(m_window->isGuiLoading());
    QVERIFY(PingFlags(m_peer->ReceivedWithCode(P1_PING).last()) & 0x04);
    // Thin scroll bars from the start, before any panel.
    QVERIFY(ui->queueScrollArea->property("thinscrollbar").toBool());
    QVERIFY(ui->tableConfList->property("thinscrollbar").toBool());
    // The home button waits for a panel.
    QVERIFY(!ui->btSourcesGroupHome->isEnabled());
    // Before any panel the home button finds no stack and does nothing.
    ui->btSourcesGroupHome->setEnabled(true);
    ui->btSourcesGroupHome->click();
    QVERIFY(!Sources());
}

// The labels the toolbar puts on its buttons, at their places in the button (w and h its size):
// the address strips reach 2 px past the bottom edge, the queue count and the device marks stay
// inside it; each rests at the place it was made at.
void TestConferenceGui::toolButtonLabelsPlaced()
{
    QVERIFY(Start());
    Ui_ConferMain* ui = m_window->conferForm();
    struct Place {
        QPushButton* button;
        const char* label;
        QRect (*rect)(int w, int h);
    };
    const Place places[] = {
        {ui->btRefer, "indReferAddr", [](int w, int h) { return QRect(QPoint(2, h - 17), QPoint(w - 3, h + 2)); }},
        {ui->btReferGroup, "indReferGroupAddr", [](int w, int h) { return QRect(QPoint(2, h - 17), QPoint(w - 3, h + 2)); }},
        {ui->btRadioTransfer, "indRadioTransfer", [](int w, int h) { return QRect(QPoint(2, h - 17), QPoint(w - 3, h + 2)); }},
        {ui->btIndirect, "indCnt", [](int, int h) { return QRect(QPoint(2, h - 17), QPoint(14, h - 2)); }},
        {ui->btConf, "l", [](int w, int) { return QRect(QPoint(w - 18, 4), QPoint(w - 3, 19)); }},
        {ui->btConf, "lp", [](int w, int) { return QRect(QPoint(w - 34, 4), QPoint(w - 19, 19)); }},
        {ui->btConf, "t", [](int w, int h) { return QRect(QPoint(w - 18, h - 18), QPoint(w - 3, h - 3)); }},
        {ui->btConf, "tp", [](int w, int h) { return QRect(QPoint(w - 34, h - 18), QPoint(w - 19, h - 3)); }},
    };
    for (const Place& place : places) {
        auto* label = place.button->findChild<QLabel*>(QString::fromLatin1(place.label));
        QVERIFY2(label, place.label);
        QCOMPARE(label->geometry(), place.rect(place.button->width(), place.button->height()));
        QCOMPARE(label->property("poszero").toPoint(), label->pos());
    }
    QCOMPARE(ui->btRefer->size(), QSize(80, 68));
    // The first toolbar settings, before any configuration came, leave the about key hidden too.
    QTRY_VERIFY(m_log.contains(QStringLiteral("8:CONFIG: Reloading toolbar settings...")));
    QVERIFY(ui->btAbout->isHidden());
    QVERIFY(!ui->btAbout->property("tbvis").toBool());
}

void TestConferenceGui::formOnBareWindow()
{
    for (const QString& name : {QString(), QStringLiteral("Given")}) {
        ContextMarker marker("ConferMain", QStringLiteral("*"));
        QVERIFY(QCoreApplication::installTranslator(&marker));
        FormHost host;
        host.setObjectName(name);
        Ui_ConferMain form;
        form.setupUi(&host);
        QCoreApplication::removeTranslator(&marker);
        QCOMPARE(host.objectName(), name.isEmpty() ? QStringLiteral("ConferMain") : name);
        // The second tool page is shown, and that first switch reached no slot.
        QCOMPARE(form.wToolbars->count(), 3);
        QCOMPARE(form.wToolbars->currentIndex(), 1);
        QCOMPARE(host.pageChanges, 0);
        form.wToolbars->setCurrentIndex(2);
        QCOMPARE(host.pageChanges, 1);
        // Every text of the form is looked up under the form's own context, once.
        QCOMPARE(host.windowTitle(), QStringLiteral("*ВЕЛК"));
        QCOMPARE(form.btHold->text(), QStringLiteral("*УДЕРЖ"));
        QCOMPARE(form.btExit->text(), QStringLiteral("*Выход"));
        QCOMPARE(form.btTools->accessibleName(), QStringLiteral("*Инструменты"));
        QCOMPARE(form.lClockTime->text(), QStringLiteral("*..."));
        QCOMPARE(form.lClockTime->lineWidth(), 1);
        QCOMPARE(form.lClockDate->lineWidth(), 0);
        QVERIFY(form.btSplit->text().isEmpty());
        ContextMarker later("ConferMain", QStringLiteral("#"));
        QCoreApplication::installTranslator(&later);
        QCOMPARE(form.btHold->text(), QStringLiteral("*УДЕРЖ"));
        QCoreApplication::removeTranslator(&later);
        // The scroll and group buttons fill the height of their bars.
        host.resize(1280, 1024);
        host.show();
        QVERIFY(QTest::qWaitFor([&] { return form.pListScroll_3->height() == 60; }, TestSupport::EventWaitMs));
        for (QPushButton* b : {form.btSourcesUp, form.btSourcesDn, form.btSourcesGroupHome, form.btConfListUp,
                               form.btConfContDn})
            QVERIFY2(b->height() == 56, qPrintable(b->objectName() + QString::number(b->height())));
        QCOMPARE(form.btSourcesGroupUp->height(), 46);
        QVERIFY(!form.btToolbarSwitcher->isChecked());
    }
}

// The theme sheet draws a member button whose session is being set up with a pressed-in green
// border: the top and left edges differ from the bottom and right ones.
void TestConferenceGui::memberAwaitingSessionDrawnPressedIn()
{
    initTerminalResources();
    QFile sheet(QStringLiteral(":/styles/25_conference.css"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    QMainWindow host;
    host.setObjectName(QStringLiteral("ConferMain"));
    auto* table = new QTableWidget(1, 1, &host);
    table->setObjectName(QStringLiteral("tableConfContents"));
    host.setCentralWidget(table);
    auto* member = new QPushButton(QStringLiteral("A"));
    member->setFixedSize(80, 60);
    table->setCellWidget(0, 0, member);
    table->setRowHeight(0, 70);
    table->setColumnWidth(0, 90);
    member->setProperty("logic_wsessionactivate", true);
    host.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    host.resize(200, 200);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const QImage image = member->grab().toImage();
    const QColor left = image.pixelColor(0, image.height() / 2);
    const QColor right = image.pixelColor(image.width() - 1, image.height() / 2);
    QVERIFY2(left.green() > 2 * left.red() && right.green() > 2 * right.red(),
             qPrintable(left.name() + QLatin1Char(' ') + right.name()));
    QVERIFY2(left != right, qPrintable(left.name() + QLatin1Char(' ') + right.name()));
}

void TestConferenceGui::formKeepsPanelWidths()
{
    QVERIFY(Start());
    Ui_ConferMain* ui = m_window->conferForm();
    m_window->show();
    for (const QSize& size : {QSize(1280, 1024), QSize(1900, 1200)}) {
        m_window->resize(size);
        QTest::qWait(20);
        QCOMPARE(ui->pWorks->width(), 300);
        QCOMPARE(ui->pConfs->width(), 300);
        QCOMPARE(ui->pListScroll->height(), 60);
        QCOMPARE(ui->pListScroll_2->height(), 60);
        QCOMPARE(ui->pListScroll_3->height(), 60);
        QCOMPARE(ui->pSourceGroupSwitcher->height(), 50);
    }
    // The sources panel takes the width the two fixed panels leave.
    QVERIFY(ui->pSources->width() > 600);
}

void TestConferenceGui::startLoadsAndBuildsSources()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    QVERIFY(m_log.contains(QStringLiteral("8:CONFIG: Configuration updated. Setting GUI ready.")));
    QCOMPARE(PingFlags(m_peer->ReceivedWithCode(P1_PING).last()) & 0x04, 0);
    const QList<QByteArray> messages = m_peer->ReceivedWithCode(P1_SYS_MSG);
    QVERIFY(IndexOfMessage(messages, "RXPRVNT") >= 0);
    QVERIFY(IndexOfMessage(messages, "RXPRVNT") < IndexOfMessage(messages, "RETRST"));
    QVERIFY(!m_peer->ReceivedWithCode(P1_CFG).isEmpty());

    // Overview first, the radio and telephone pages, the dialer page last.
    QStackedWidget* stack = Sources();
    QVERIFY(stack);
    QCOMPARE(PageNames(stack), QStringList({"", "РАДИО", "ТЕЛ", "#"}));
    QCOMPARE(PageSources(stack->widget(1)), QStringList({"A", "B"}));
    // Alarm buttons and circular calls stay out of the sources; the rest sorted by text.
    QCOMPARE(PageSources(stack->widget(2)), QStringList({"t1", "t2"}));
    for (auto* b : stack->findChildren<ZURVButton*>())
        QVERIFY(b->buttonID() != QLatin1String("al") && b->buttonID() != QLatin1String("cc"));
    // A telephone page: each call button followed by its configuration button.
    auto* phones = stack->widget(2)->findChild<QTableWidget*>();
    QCOMPARE(phones->columnCount(), 4);
    QVERIFY(phones->cellWidget(0, 1)->property("btnConfig").toBool());
    QCOMPARE(phones->rowCount(), 1);
    // Every source has its channel.
    QSet<QObject*> bound;
    for (TerminalChannel* channel : m_window->channelManager()->channelList())
        bound.insert(channel->widget);
    for (auto* b : stack->findChildren<ZURVButton*>())
        QVERIFY2(bound.contains(b), qPrintable(b->buttonID()));
    for (auto* r : stack->findChildren<ZURVRadioStation*>())
        QVERIFY2(bound.contains(r), qPrintable(r->radioTitle()));
    for (auto* t : m_window->findChildren<QTableWidget*>())
        QVERIFY(t->property("thinscrollbar").toBool());
    QCOMPARE(m_window->conferForm()->lSourceGroupName->text(), QString());
    // After the rebuild the top strip and the right column stay hidden; no conference is left.
    QVERIFY(m_window->conferForm()->widgetToolbarTop->isHidden());
    QVERIFY(m_window->conferForm()->widgetToolbarRight->isHidden());
    QVERIFY(m_window->conferForm()->btIndirect->isHidden());
    QVERIFY(m_window->conferForm()->btAbout->isHidden());
    QVERIFY(!m_window->conferForm()->widgetToolbarBottom->isHidden());
    QCOMPARE(ConferenceManager::instance()->lastId, 0);
    QCOMPARE(m_window->conferForm()->lTerminalName->text(), QStringLiteral("Конф 1"));
    Shot(QStringLiteral("confermain-overview.png"));
    stack->setCurrentIndex(1);
    // The radios' receive and configuration keys show their pictures at the pictures' size.
    int pictured = 0;
    for (auto* r : stack->findChildren<ZURVRadioStation*>()) {
        for (QAbstractButton* key : r->findChildren<QAbstractButton*>()) {
            if (key->icon().isNull())
                continue;
            ++pictured;
            QCOMPARE(key->iconSize(), QSize(24, 24));
        }
    }
    QVERIFY(pictured >= 4);
    Shot(QStringLiteral("confermain-radios.png"));
}

void TestConferenceGui::sourcesNavigation()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    QStackedWidget* stack = Sources();
    QVERIFY(stack);
    Ui_ConferMain* ui = m_window->conferForm();
    // The overview buttons open their pages; the group label follows.
    auto* overview = stack->widget(0)->findChild<QTableWidget*>();
    QCOMPARE(overview->rowCount(), 3);
    auto* phones = qobject_cast<QToolButton*>(overview->cellWidget(1, 0));
    QCOMPARE(phones->text(), QStringLiteral("ТЕЛ"));
    phones->click();
    QCOMPARE(stack->currentIndex(), 2);
    QTRY_COMPARE(ui->lSourceGroupName->text(), QStringLiteral("ТЕЛ"));
    // A button index past the pages shows the last page.
    phones->setProperty("tabidx", 99);
    phones->click();
    QCOMPARE(stack->currentIndex(), 3);
    // The group switcher's back and forward keys are hidden: the overview and the home key lead
    // between the groups.
    QVERIFY(ui->btSourcesGroupUp->isHidden() && ui->btSourcesGroupDn->isHidden());
    ui->btSourcesGroupHome->click();
    QCOMPARE(stack->currentIndex(), 0);
    // Short lists: nothing to scroll.
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    for (QPushButton* b : {ui->btSourcesUp, ui->btSourcesDn, ui->btConfListUp, ui->btConfListDn})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    // Enough conferences to scroll the list: down first, then up as well.
    for (int i = 0; i < 20; ++i)
        ConferenceManager::instance()->newConference({});
    QTRY_VERIFY(ui->tableConfList->verticalScrollBar()->maximum() > 0);
    // The scroll bar shows once the list is laid out.
    QTRY_VERIFY((m_window->updateScrollButtons(), ui->btConfListDn->isEnabled()));
    QVERIFY(!ui->btConfListUp->isEnabled());
    ui->btConfListDn->click();
    QVERIFY(ui->btConfListUp->isEnabled());
    QCOMPARE(ui->tableConfList->verticalScrollBar()->value(), ui->tableConfList->verticalScrollBar()->singleStep());
    ConferenceManager::instance()->reset();
    // The dialer lives in the "#" page and survives the next reload.
    QVERIFY(stack->widget(3)->isAncestorOf(m_window->dialer()));
    QPointer<Dialer> dialer = m_window->dialer();
    m_window->reloadUi(0);
    QVERIFY(dialer);
    QVERIFY(Sources() && Sources() != stack);
    QVERIFY(Sources()->widget(Sources()->count() - 1)->isAncestorOf(dialer));
}

void TestConferenceGui::groupPages()
{
    // Groups: radios, telephones, one without sources, one of an unknown type and one whose
    // type is the dialer's.
    const QByteArray groups = "0|1|Радио,1|0|Тел,2|0|Пусто,3|5|Прочее,4|3|Набор";
    const QByteArray sources =
        "0|1|{r1}|R std|0|12|0||3|0|0|0,0|1|{r2}|R ed| sip:rx@10.0.0.5 |sip:tx@10.0.0.5|1|sip:me@10.0.0.1|0|7|0|0,"
        "1|0|{t1}|Line|sip:100@10.0.0.1|sip:op@10.0.0.1|0||0|0|1|1,3|0|{x1}|Other|sip:1@x|sip:2@x,"
        "4|0|{d1}|Dial|sip:3@x|sip:4@x,9|0|{lost}|Lost|a|b";
    QVERIFY(StartWithForm(plainForm(panelBody, {{"confg", groups}, {"confs", sources}, {"indirectchannels", "55"}})));
    QStackedWidget* stack = Sources();
    QVERIFY(stack);
    // The form's own page is not shown; the group without sources has no page; "#" stays last.
    QCOMPARE(PageNames(stack), QStringList({"", "Радио", "Тел", "Прочее", "Набор", "#"}));
    // Each read: the section's name first, then the same text with its result.
    const int start = m_log.indexOf(QStringLiteral("8:CONFIG: reading confs...."));
    QVERIFY(start >= 0);
    QVERIFY(m_log.indexOf(QStringLiteral("8:CONFIG: reading confs....ok")) > start);
    for (auto* b : stack->findChildren<ZURVButton*>())
        QVERIFY(!b->buttonID().startsWith(QLatin1Char('t')) && b->buttonID() != QLatin1String("al"));
    // "0" and "12": a standard station receiving on 0 and sending on 12.
    auto* standard = stack->widget(1)->findChild<ZURVRadioStation*>();
    QVERIFY(standard);
    QCOMPARE(standard->buttonID(), QStringLiteral("{r1}"));
    QCOMPARE(standard->rxChannelsStr().value(0), QStringLiteral("0"));
    QCOMPARE(standard->txChannelsStr().value(0), QStringLiteral("12"));
    QCOMPARE(standard->property("freepttevent").toInt(), 3);
    // Addresses: an ED-137 station with trimmed addresses, its own channel and TETRA mode.
    auto* ed = stack->widget(1)->findChild<ZURVRadioStationEd137*>();
    QVERIFY(ed);
    QCOMPARE(ed->property("rxAddrList").toStringList().value(0), QStringLiteral("sip:rx@10.0.0.5"));
    QCOMPARE(ed->channelID(), 7u);
    QVERIFY(ed->tetraMode());
    // A telephone source without a channel uses the indirect channel.
    auto* line = stack->widget(2)->findChild<ZURVButton*>();
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("Line"));
    QCOMPARE(line->channelID(), 55u);
    QCOMPARE(m_window->indirectChannelId, 55u);
    QVERIFY(line->requireRxVadEvents());
    // Conference mode makes it a plain fixation button (no half-duplex).
    QVERIFY(line->property("confmode").toBool());
    QVERIFY(!line->halfduplex());
    // Pages of other kinds get a one-column table; the dialer stays in its own page.
    for (int i : {3, 4}) {
        auto* table = stack->widget(i)->findChild<QTableWidget*>();
        QVERIFY(table);
        QCOMPARE(table->columnCount(), 1);
        QCOMPARE(PageSources(stack->widget(i)).size(), 1);
    }
    QVERIFY(stack->widget(5)->isAncestorOf(m_window->dialer()));
    Shot(QStringLiteral("confermain-groups.png"));
}

void TestConferenceGui::sourceConfigText_data()
{
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("sources");
    QTest::addColumn<QStringList>("groupNames");
    QTest::addColumn<int>("sourceCount");
    QTest::addColumn<QString>("writtenSources");
    QTest::addColumn<bool>("changed");
    const QString full = QStringLiteral("3|0|{a}|Name|sip:1@x|sip:2@x|1|sip:c@x|4|9|1|0");
    QTest::newRow("round trip") << "0|1|РАДИО,1|0|ТЕЛ" << QString() << QStringList({"РАДИО", "ТЕЛ"}) << 0 << QString()
                                << false;
    QTest::newRow("empty parts") << ",0|1|РАДИО," << QString() << QStringList({"РАДИО"}) << 0 << QString() << true;
    QTest::newRow("bad group records") << "x|1|A,5|1,7|zz|B" << QString() << QStringList({"B"}) << 0 << QString()
                                       << true;
    QTest::newRow("all twelve fields") << "3|0|G" << full << QStringList({"G"}) << 1 << full << false;
    QTest::newRow("six fields get defaults") << "3|0|G" << "3|0|{a}|Name|sip:1@x|sip:2@x" << QStringList({"G"}) << 1
                                             << "3|0|{a}|Name|sip:1@x|sip:2@x|0||0|0|0|0" << true;
    QTest::newRow("unknown group and short record dropped")
        << "3|0|G" << "7|0|{a}|N|a|b,3|0|{b}|N|a" << QStringList({"G"}) << 0 << QString() << true;
    QTest::newRow("comma in a name splits the record")
        << "3|0|G" << "3|0|{a}|A,B|sip:1@x|sip:2@x" << QStringList({"G"}) << 0 << QString() << true;
}

void TestConferenceGui::sourceConfigText()
{
    QFETCH(QString, groups);
    QFETCH(QString, sources);
    QFETCH(QStringList, groupNames);
    QFETCH(int, sourceCount);
    QFETCH(QString, writtenSources);
    QFETCH(bool, changed);
    ConferenceSourceConfig config;
    QSignalSpy signal(&config, &ConferenceSourceConfig::configChanged);
    config.loadGroups(groups);
    config.loadSources(sources);
    QCOMPARE(signal.count(), 0);
    QStringList names;
    int count = 0;
    for (ConferenceSourceGroup* g : qAsConst(config.groups)) {
        names << g->name;
        count += g->sources.size();
    }
    QCOMPARE(names, groupNames);
    QCOMPARE(count, sourceCount);
    QCOMPARE(config.serialiseSources(), writtenSources);
    QCOMPARE(config.isChanged(), changed);
}

void TestConferenceGui::sourceConfigEditing()
{
    ConferenceSourceConfig config;
    QSignalSpy changes(&config, &ConferenceSourceConfig::configChanged);
    QCOMPARE(config.addGroup(QStringLiteral("A"), 0), 0);
    config.loadGroups(QStringLiteral("0|0|A,5|1|B"));
    QCOMPARE(config.addGroup(QStringLiteral("C"), 1), 6);
    changes.clear();
    QVERIFY(!config.removeGroup(42));
    QCOMPARE(changes.count(), 1);
    QVERIFY(!config.moveGroup(0, 3));
    QVERIFY(config.moveGroup(0, 2));
    QCOMPARE(config.groups.last()->name, QStringLiteral("A"));
    config.markSaved();
    QCOMPARE(changes.last().first().toBool(), false);
    // A new source: a braced UUID, the group's id, then the change reported.
    ConferenceSourceGroup* group = config.groups.first();
    QSignalSpy data(group, &ConferenceSourceGroup::dataChanged);
    changes.clear();
    const QString id = group->addSource(1, QStringLiteral("R"));
    QVERIFY(id.startsWith(QLatin1Char('{')) && id.endsWith(QLatin1Char('}')));
    QCOMPARE(group->sources.first()->groupId, group->id);
    QCOMPARE(data.count(), 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.last().first().toBool(), true);
    QVERIFY(!group->moveSource(-1, 0));
    QVERIFY(group->removeSource(id));
    QVERIFY(!group->removeSource(id));
    QCOMPARE(data.count(), 3);
}

void TestConferenceGui::linkLossLeavesPlaceholder()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Ui_ConferMain* ui = m_window->conferForm();
    P1MSGNetworkStatus net;
    net.head.cid = 78;
    net.name = "eth0";
    net.hwAddress = "00:11:22:33:44:55";
    net.flags = 3;
    QByteArray packet;
    net.Write(packet);
    QVERIFY(m_peer->Inject(packet));
    QTRY_COMPARE(ui->btNetworkStatus->actions().size(), 1);
    ConferenceManager::instance()->newConference({});
    ui->btConfCreate->setChecked(true);
    m_peer->DropClients();
    // The placeholder alone, the group buttons off, the indicator and the conferences gone.
    QTRY_VERIFY(!Sources());
    QVERIFY(ui->pSources->findChild<QLabel*>(QStringLiteral("labelLoading")));
    QVERIFY(!ui->btSourcesGroupHome->isEnabled() && !ui->btSourcesGroupUp->isEnabled());
    QVERIFY(ui->btNetworkStatus->actions().isEmpty());
    QVERIFY(!ui->btConfCreate->isChecked());
    QVERIFY(ConferenceManager::instance()->conferences.isEmpty());
    QCOMPARE(ConferenceManager::instance()->lastId, 0);
    // The next configuration rebuilds the panel; the placeholder goes.
    QVERIFY(m_peer->WaitFor(P1_PING, TestSupport::ProgramStartMs, m_peer->Received().size()) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(Sources(), TestSupport::ProgramStartMs);
    QVERIFY(!ui->pSources->findChild<QLabel*>(QStringLiteral("labelLoading")));
}

void TestConferenceGui::panelForms_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QString>("lastRole");
    QTest::addColumn<QStringList>("phones"); // none: the form is refused, and none was kept
    const QList<QByteArray> pages = {callButton("a1", "A", 10, 10), callButton("b1", "B", 10, 10)};
    QTest::newRow("stored role") << roleForm({"A", "B"}, "B", 0, pages, sections) << QStringLiteral("B")
                                 << QStringList({"b1"});
    QTest::newRow("default role") << roleForm({"A", "B"}, "B", 1, pages, sections) << QString() << QStringList({"b1"});
    // Forms from the network that do not fit the role model.
    QTest::newRow("role list shorter than the index") << roleForm({"A"}, "A", 1, pages, sections) << QString()
                                                      << QStringList({"b1"});
    QTest::newRow("role without page") << roleForm({"A", "B", "C"}, "C", 0, pages, sections) << QStringLiteral("C")
                                       << QStringList({"a1"});
    QByteArray notStack = plainForm(callButton("p1", "P", 10, 10), sections);
    notStack.replace("name=\"Panel\"", "name=\"rolestack\"");
    QTest::newRow("rolestack not a stacked widget") << notStack << QString() << QStringList({"p1"});
    QByteArray broken = plainForm(callButton("p1", "P", 10, 10), sections);
    broken.replace("<widget class=\"QWidget\" name=\"Panel\">", "<widget class=\"NoSuchWidget\" name=\"Panel\">");
    // Not stored: it would leave an empty panel, now and at every start.
    QTest::newRow("form the loader cannot build") << broken << QString() << QStringList();
}

void TestConferenceGui::panelForms()
{
    QFETCH(QByteArray, form);
    QFETCH(QString, lastRole);
    QFETCH(QStringList, phones);
    if (!lastRole.isEmpty()) {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Misc/LastRole"), lastRole);
    }
    QVERIFY(StartWithForm(form));
    if (phones.isEmpty()) {
        QVERIFY(m_log.filter(QStringLiteral("0:CONFIG: Configuration update failed (Receiving config: error: the received "
                                            "configuration (%1 bytes) holds a form the form loader builds no panel from")
                                 .arg(form.size()))
                    .size() == 1);
        QVERIFY(!QFile::exists(uiConfigFilePath));
        QVERIFY(!Sources());
        return;
    }
    QStackedWidget* stack = Sources();
    QVERIFY(stack);
    QCOMPARE(PageNames(stack), QStringList({"", "РАДИО", "ТЕЛ", "#"}));
    QCOMPARE(PageSources(stack->widget(2)), phones);
}

void TestConferenceGui::createModeOffKeepsConferences()
{
    QVERIFY(Start());
    ConferenceManager* conferences = ConferenceManager::instance();
    const int id = conferences->newConference({});
    conferences->setActiveConference(id);
    TerminalChannelManager* cm = m_window->channelManager();
    QSignalSpy lines(cm, &TerminalChannelManager::LogMsg);
    cm->setAddToConferenceMode(true);
    cm->setAddToConferenceMode(false);
    // Unlike the terminal window's manager, the conference window's leaves its conferences be.
    QVERIFY(conferences->hasConference(id));
    bool logged = false;
    for (const QList<QVariant>& line : qAsConst(lines))
        logged = logged || line.first().toString() == QLatin1String("CONF: destroyConference=0");
    QVERIFY(logged);
    conferences->destroyConference(id);
}

void TestConferenceGui::durations_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("units");
    QTest::addColumn<bool>("alwaysMinutes");
    QTest::addColumn<bool>("zeroPad");
    QTest::addColumn<bool>("millis");
    QTest::addColumn<QString>("text");
    // The conference list's form: minutes always, zero fill, hours when due.
    QTest::newRow("1 h 2 min 5 s") << qint64(3725000) << false << true << true << false << "1:02:05";
    QTest::newRow("59 s") << qint64(59000) << false << true << true << false << "00:59";
    QTest::newRow("0") << qint64(0) << false << true << true << false << "00:00";
    QTest::newRow("5150 ms") << qint64(5150) << true << false << false << false << "5.2 сек";
    QTest::newRow("5140 ms") << qint64(5140) << true << false << false << false << "5 сек";
    QTest::newRow("5990 ms") << qint64(5990) << true << false << false << false << "5.9 сек";
    QTest::newRow("65 s") << qint64(65000) << true << false << false << false << "1 мин 05 сек";
    QTest::newRow("1 h 30.4 s") << qint64(3630400) << true << false << false << false << "1 ч 30.4 сек";
    QTest::newRow("42 ms") << qint64(42) << true << false << false << true << "42 мс";
    QTest::newRow("42 ms padded") << qint64(42) << true << false << true << true << "042 мс";
    QTest::newRow("999 ms, no millisecond form") << qint64(999) << true << false << false << false << "0.9 сек";
}

void TestConferenceGui::durations()
{
    QFETCH(qint64, ms);
    QFETCH(bool, units);
    QFETCH(bool, alwaysMinutes);
    QFETCH(bool, zeroPad);
    QFETCH(bool, millis);
    QFETCH(QString, text);
    QCOMPARE(formatMsecDuration(ms, units, alwaysMinutes, false, zeroPad, millis), text);
}

void TestConferenceGui::conferenceInfo()
{
    ConferenceManager* conferences = ConferenceManager::instance();
    conferences->reset();
    const int id = conferences->newConference({});
    ConferenceInfoWidget row(id);
    row.resize(280, 60);
    // No members yet: the time does not run.
    row.updateStatus();
    QCOMPARE(row.findChild<QLabel*>(QStringLiteral("timeLabel"))->text(), QStringLiteral("00:00"));
    QCOMPARE(row.findChild<QLabel*>(QStringLiteral("counterLabel"))->text(), QStringLiteral("0"));
    const int emptyHeight = row.height();
    // Seven members: five rows and "....".
    std::vector<std::unique_ptr<TerminalChannel>> members;
    for (int i = 0; i < 7; ++i) {
        members.push_back(std::make_unique<TerminalChannel>(nullptr, 20 + i, i == 0 ? 7 : 3, nullptr, 0));
        conferences->setConferenceChannels(id, {members.back().get()}, ConferenceManager::AddChannels);
    }
    row.updateStatus();
    auto* table = row.findChild<QTableWidget*>(QStringLiteral("chansTable"));
    QCOMPARE(row.findChild<QLabel*>(QStringLiteral("counterLabel"))->text(), QStringLiteral("7"));
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(table->item(5, 1)->text(), QStringLiteral("...."));
    QVERIFY(row.height() > emptyHeight);
    // Radio and telephone members carry different pictures, both drawn.
    const QImage radio = table->item(0, 0)->icon().pixmap(16).toImage();
    const QImage phone = table->item(1, 0)->icon().pixmap(16).toImage();
    QVERIFY(!radio.isNull() && !phone.isNull());
    QVERIFY(radio != phone);
    QVERIFY(row.isCheckable());
    for (QWidget* child : row.findChildren<QWidget*>())
        QVERIFY(child->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A conference gone leaves the time as it was and empties the height.
    conferences->destroyConference(id);
    row.updateStatus();
    QCOMPARE(row.findChild<QLabel*>(QStringLiteral("timeLabel"))->text(), QStringLiteral("00:00"));
    conferences->reset();
}

namespace {

TerminalChannel* ChannelOf(TerminalChannelManager* cm, const QString& buttonId)
{
    for (TerminalChannel* channel : cm->channelList()) {
        if (auto* b = qobject_cast<ZURVButton*>(channel->widget); b && b->buttonID() == buttonId)
            return channel;
        if (auto* r = qobject_cast<ZURVRadioStation*>(channel->widget); r && r->buttonID() == buttonId)
            return channel;
    }
    return nullptr;
}

} // namespace

void TestConferenceGui::conferenceFlow()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* line = ChannelOf(cm, QStringLiteral("t1"));
    TerminalChannel* other = ChannelOf(cm, QStringLiteral("t2"));
    QVERIFY(line && other);
    QVERIFY(!ui->btConfLeave->isEnabled() && !ui->btConfTerminate->isEnabled());
    ui->btConfCreate->setChecked(true);
    QVERIFY(m_window->isConferenceCreateActive());
    QCOMPARE(m_window->currentButtonMode(), QStringLiteral("CONF"));
    const int sa = m_peer->ReceivedWithCode(P1_SA).size();
    // A click on an idle source in create mode takes it into a new conference.
    qobject_cast<ZURVButton*>(line->widget)->click();
    QVERIFY(std::any_of(m_log.cbegin(), m_log.cend(), [](const QString& l) {
        return l.startsWith(QLatin1String("8:CONF: addChannelToConference(")) && l.endsWith(QLatin1String("): OK"));
    }));
    // A new conference, active and checked in the list, with one member; the idle member is called.
    ConferenceManager* conferences = ConferenceManager::instance();
    const int id = conferences->activeConference();
    QVERIFY(id > 0);
    QCOMPARE(ui->tableConfList->rowCount(), 1);
    auto* row = qobject_cast<ConferenceInfoWidget*>(ui->tableConfList->cellWidget(0, 0));
    QVERIFY(row && row->isChecked());
    QCOMPARE(ui->tableConfContents->rowCount(), 1);
    QVERIFY(ui->btConfLeave->isEnabled() && ui->btConfTerminate->isEnabled());
    QVERIFY(ui->pConfEdit->property("isActive").toBool());
    QTRY_VERIFY(m_peer->ReceivedWithCode(P1_SA).size() > sa);
    QVERIFY(m_peer->ReceivedWithCode(P1_SA).last().contains("sip:t1@10.0.0.1"));
    // A member cannot be added twice.
    QVERIFY(!m_window->addChannelToConference(line));
    QVERIFY(m_log.last().endsWith(QLatin1String("FAIL|NOTINSESSION|ALREADYINCONF")));
    QVERIFY(m_window->addChannelToConference(other));
    QCOMPARE(ui->tableConfContents->rowCount(), 2);
    // Removing a member through its row.
    qobject_cast<QPushButton*>(ui->tableConfContents->cellWidget(1, 2))->click();
    QCOMPARE(conferences->members(id).size(), 1);
    QCOMPARE(ui->tableConfContents->rowCount(), 1);
    QCOMPARE(other->conferenceId(), -1);
    // Unchecking the row leaves the conference running without the operator.
    row->click();
    QCOMPARE(conferences->activeConference(), -1);
    QVERIFY(conferences->hasConference(id));
    QVERIFY(!ui->btConfTerminate->isEnabled());
    row->click();
    QCOMPARE(conferences->activeConference(), id);
    // Terminate: the conference and its row go, the buttons are off again.
    ui->btConfTerminate->click();
    QVERIFY(!conferences->hasConference(id));
    QCOMPARE(ui->tableConfList->rowCount(), 0);
    QCOMPARE(ui->tableConfContents->rowCount(), 0);
    QVERIFY(!ui->btConfLeave->isEnabled() && !ui->btConfTerminate->isEnabled());
    QVERIFY(!ui->btConfCreate->isChecked());
    QCOMPARE(line->conferenceId(), -1);
    QVERIFY(m_log.contains(QStringLiteral("8:CONF: destroyed %1").arg(id)));
}

void TestConferenceGui::memberButtonClickRefused_data()
{
    QTest::addColumn<bool>("createMode");
    QTest::newRow("create mode on") << true;
    QTest::newRow("create mode off") << false;
}

// A member's call ends from the member list only: a click on the member's source button, in create
// mode or not, sounds the error signal and leaves the call and the conference as they are.
void TestConferenceGui::memberButtonClickRefused()
{
    QFETCH(bool, createMode);
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* line = ChannelOf(cm, QStringLiteral("t1"));
    QVERIFY(line);
    auto* button = qobject_cast<ZURVButton*>(line->widget);
    QTest::mouseClick(ui->btConfCreate, Qt::LeftButton);
    QVERIFY(m_window->isConferenceCreateActive());
    const int sa = m_peer->ReceivedWithCode(P1_SA).size();
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(m_peer->ReceivedWithCode(P1_SA).size() > sa);
    P1ActivateChannel activation;
    QVERIFY(AnswerLastActivation(4801, activation));
    QCOMPARE(activation.called, QByteArray("sip:t1@10.0.0.1"));
    QTRY_COMPARE(line->logicState(), ZURV::LogicS);
    const int id = line->conferenceId();
    QVERIFY(id > 0);
    if (!createMode) {
        QTest::mouseClick(ui->btConfCreate, Qt::LeftButton);
        QVERIFY(!m_window->isConferenceCreateActive());
    }

    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    const int sd = m_peer->ReceivedWithCode(P1_SD).size();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(sounds.size(), 1);
    QCOMPARE(sounds.first().first().toInt(), 4);
    QCOMPARE(line->logicState(), ZURV::LogicS);
    QCOMPARE(line->conferenceId(), id);
    QCOMPARE(ui->tableConfContents->rowCount(), 1);
    // Only the member list ends it.
    QTest::mouseClick(qobject_cast<QPushButton*>(ui->tableConfContents->cellWidget(0, 2)), Qt::LeftButton);
    QTRY_VERIFY(m_peer->ReceivedWithCode(P1_SD).size() > sd);
    QCOMPARE(line->conferenceId(), -1);
}

// A call to a source button, answered and ended by the far end: one history record,
// an answered incoming one, stamped with the answer and not with the end.
void TestConferenceGui::answeredCallRecordedOnce()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"general", "DefaultAON=sip:9000@10.0.0.2"}})));
    Dialer* dialer = m_window->dialer();
    QVERIFY(dialer);
    const int before = dialer->history()->records.size();
    TerminalChannel* line = ChannelOf(m_window->channelManager(), QStringLiteral("t1"));
    QVERIFY(line);
    P1StatusChannel rec;
    rec.session = 4802;
    rec.channel = 0x1a;
    rec.sigStatus = CS_INCOMING;
    rec.mediaStatus = CS_NONE;
    rec.hasMode = true;
    rec.caller = "sip:t1@10.0.0.1";
    rec.called = "sip:9000@10.0.0.2";
    const int sa = m_peer->ReceivedWithCode(P1_SA).size();
    QVERIFY(m_peer->Inject(P1Records::bytes(rec)));
    // The position takes the call on its button; the peer lets it ring a while before it is up.
    QTRY_VERIFY(m_peer->ReceivedWithCode(P1_SA).size() > sa);
    QTest::qWait(300);
    const QDateTime answered = QDateTime::currentDateTime();
    P1ActivateChannel activation;
    QVERIFY(AnswerLastActivation(rec.session, activation));
    QTRY_COMPARE(line->logicState(), ZURV::LogicS);
    const QDateTime inSession = QDateTime::currentDateTime();
    QTest::qWait(300); // they talk a while
    const QDateTime hangup = QDateTime::currentDateTime();
    rec.sigStatus = CS_DESTROYED;
    rec.mediaStatus = CS_DESTROYED;
    rec.cause = 16;
    QVERIFY(m_peer->Inject(P1Records::bytes(rec)));
    QTRY_COMPARE(line->logicState(), ZURV::LogicNone);
    QVERIFY(SettleP1(m_window->p1Processor(), *m_peer));
    const QList<CallHistoryRecord>& records = dialer->history()->records;
    QCOMPARE(records.size(), before + 1);
    QCOMPARE(records.first().status, 1u);
    QVERIFY2(records.first().time >= answered && records.first().time <= inSession && records.first().time < hangup,
             qPrintable(records.first().time.toString(Qt::ISODateWithMs)));
}

// The server refuses a member's call ("CID IDENTIFIER NOT FOUND"): the button shows the error,
// and the conference list shows no running conference (no member, no counting time).
void TestConferenceGui::failedMemberCallIsNoRunningConference()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* line = ChannelOf(cm, QStringLiteral("t1"));
    QVERIFY(line);
    QTest::mouseClick(ui->btConfCreate, Qt::LeftButton);
    QVERIFY(m_window->isConferenceCreateActive());
    const int sa = m_peer->ReceivedWithCode(P1_SA).size();
    QTest::mouseClick(qobject_cast<ZURVButton*>(line->widget), Qt::LeftButton);
    QTRY_VERIFY(m_peer->ReceivedWithCode(P1_SA).size() > sa);
    P1ActivateChannel activation;
    QVERIFY(P1ActivateChannel::Read(m_peer->ReceivedWithCode(P1_SA).last(), activation));
    ConferenceManager* conferences = ConferenceManager::instance();
    const int id = conferences->activeConference();
    QVERIFY(id > 0);
    QCOMPARE(conferences->members(id).size(), 1);

    const int sd = m_peer->ReceivedWithCode(P1_SD).size();
    P1Result refusal;
    refusal.head.cid = activation.head.cid;
    refusal.result = 6;
    refusal.text = "CID IDENTIFIER NOT FOUND";
    QVERIFY(m_peer->Inject(P1Records::bytes(refusal)));
    QTRY_COMPARE(line->logicState(), ZURV::LogicErr);
    QVERIFY(conferences->members(id).isEmpty());
    QCOMPARE(line->conferenceId(), -1);
    QCOMPARE(conferences->elapsedMs(id), qint64(0));
    QCOMPARE(ui->tableConfContents->rowCount(), 0);
    auto* row = qobject_cast<ConferenceInfoWidget*>(ui->tableConfList->cellWidget(0, 0));
    QVERIFY(row);
    QCOMPARE(row->findChild<QLabel*>(QStringLiteral("counterLabel"))->text(), QStringLiteral("0"));
    QCOMPARE(row->findChild<QTableWidget*>(QStringLiteral("chansTable"))->rowCount(), 0);
    // Nothing to end: the refused call never had a session.
    QTest::qWait(100);
    QCOMPARE(m_peer->ReceivedWithCode(P1_SD).size(), sd);
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        m_window->resize(1280, 1024);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        qApp->setStyleSheet(themeStyleSheet(QString()));
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/conference-failed-member-call.png")));
        qApp->setStyleSheet(QString());
    }
}

// Two interfaces of one name are told apart by their MAC addresses; both indicators lie whole and
// side by side in the button.
void TestConferenceGui::networkIndicatorsByMac()
{
    qApp->setStyleSheet(themeStyleSheet(QString()));
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QToolButton* button = m_window->conferForm()->btNetworkStatus;
    const auto report = [&](const QByteArray& name, const QByteArray& mac, quint8 flags) {
        P1MSGNetworkStatus net;
        net.head.cid = 78;
        net.name = name;
        net.hwAddress = mac;
        net.flags = flags;
        QByteArray packet;
        net.Write(packet);
        QVERIFY(m_peer->Inject(packet));
    };
    const auto indicators = [&] {
        QStringList states;
        for (QLabel* label : button->findChildren<QLabel*>())
            if (label->property("net_indicator").toBool())
                states << label->property("net_status").toString();
        return states;
    };
    report("bond", "00:11:22:33:44:55", 3);
    report("bond", "00:11:22:33:44:66", 1);
    QTRY_COMPARE(indicators(), QStringList({"on", "off"}));
    // A new name for a known MAC is the same network.
    report("lan2", "00:11:22:33:44:66", 3);
    QTRY_COMPARE(indicators(), QStringList({"on", "on"}));
    QCOMPARE(button->actions().size(), 2);
    QCOMPARE(button->actions().last()->text(), QStringLiteral("lan2 (00:11:22:33:44:66)"));
    QTRY_COMPARE(button->width(), 60);
    QRect previous;
    for (QLabel* label : button->findChildren<QLabel*>()) {
        QTRY_VERIFY(label->isVisible());
        QVERIFY(button->rect().contains(label->geometry()));
        QVERIFY(!label->geometry().intersects(previous));
        previous = label->geometry();
    }
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QWidget* bar = button->parentWidget();
        QVERIFY(bar->grab().scaled(bar->size() * 3).save(shots + QStringLiteral("/conference-two-networks.png")));
    }
    qApp->setStyleSheet(QString());
}

void TestConferenceGui::backgroundConferenceWithLoneRadioEnds()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* radio = ChannelOf(cm, QStringLiteral("rA"));
    TerminalChannel* line = ChannelOf(cm, QStringLiteral("t1"));
    QVERIFY(radio && line);
    QVERIFY(m_window->addChannelToConference(radio));
    QVERIFY(m_window->addChannelToConference(line));
    ConferenceManager* conferences = ConferenceManager::instance();
    const int first = conferences->activeConference();
    // Another conference becomes active; the first one runs on in the background.
    ui->btConfLeave->click();
    QVERIFY(m_window->addChannelToConference(ChannelOf(cm, QStringLiteral("t2"))));
    QVERIFY(conferences->activeConference() != first);
    QCOMPARE(ui->tableConfList->rowCount(), 2);
    // Its telephone leaves: a lone radio is no conference, it ends and its row goes.
    conferences->setConferenceChannels(first, {line}, 2);
    QVERIFY(!conferences->hasConference(first));
    QCOMPARE(ui->tableConfList->rowCount(), 1);
    QCOMPARE(radio->conferenceId(), -1);
    // The active conference stays even when empty.
    const int active = conferences->activeConference();
    conferences->setConferenceChannels(active, conferences->members(active), 2);
    QVERIFY(conferences->hasConference(active));
    ui->btConfTerminate->click();
    QVERIFY(conferences->conferences.isEmpty());
}

void TestConferenceGui::memberRowShowsCallState()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* line = ChannelOf(cm, QStringLiteral("t1"));
    TerminalChannel* other = ChannelOf(cm, QStringLiteral("t2"));
    QVERIFY(m_window->addChannelToConference(line) && m_window->addChannelToConference(other));
    QCOMPARE(ui->tableConfContents->rowCount(), 2);
    auto rowOf = [&](int row) { return qobject_cast<QPushButton*>(ui->tableConfContents->cellWidget(row, 0)); };
    QPushButton* lineRow = rowOf(0);
    QPushButton* otherRow = rowOf(1);
    QVERIFY(lineRow && otherRow);
    // The hold and remove buttons show drawn pictures.
    for (int column : {1, 2})
        QVERIFY(!qobject_cast<QPushButton*>(ui->tableConfContents->cellWidget(0, column))->icon().pixmap(24).isNull());
    // The rows follow their own channel only.
    line->setLogicState(ZURV::LogicS);
    QVERIFY(lineRow->property("logic_insession").toBool());
    QVERIFY(!lineRow->property("logic_wsessionactivate").toBool());
    QVERIFY(!otherRow->property("logic_insession").toBool());
    other->setLogicState(ZURV::LogicWSA);
    QVERIFY(otherRow->property("logic_wsessionactivate").toBool());
    QVERIFY(!lineRow->property("onhold").toBool());
    qobject_cast<ZURVButton*>(line->widget)->setOnHold(true);
    emit line->holdStateChanged(true);
    QVERIFY(lineRow->property("onhold").toBool() && lineRow->property("alertOnHoldOn").toBool());
    QVERIFY(!otherRow->property("onhold").toBool());
    QCOMPARE(lineRow->property("addressstatus").toInt(), int(line->calledStatus(0)));
    // A removed member's row no longer listens: a rebuilt table keeps the other row only.
    qobject_cast<QPushButton*>(ui->tableConfContents->cellWidget(0, 2))->click();
    QCOMPARE(ui->tableConfContents->rowCount(), 1);
    line->setLogicState(ZURV::LogicNone);
    QVERIFY(rowOf(0)->property("logic_wsessionactivate").toBool());
    m_window->refreshConferenceRow(nullptr);
    Shot(QStringLiteral("conference-members.png"));
    ui->btConfTerminate->click();
}

// The dialer's choice in create mode: a call in session joins the conference and the dialer goes
// on with a fresh key and channel.
void TestConferenceGui::dialerAddsToConference()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Dialer* dialer = m_window->dialer();
    TerminalChannel* indirect = dialer->channel();
    QVERIFY(indirect);
    QVERIFY(!dialer->addToConferenceMode);
    m_window->conferForm()->btConfCreate->setChecked(true);
    QVERIFY(dialer->addToConferenceMode);
    ZURVButton* key = dialer->dialButton();
    indirect->setLogicState(ZURV::LogicS);
    emit dialer->addToConferenceChannelSelected(indirect);
    ConferenceManager* conferences = ConferenceManager::instance();
    const int id = conferences->activeConference();
    QVERIFY(id > 0);
    QCOMPARE(conferences->members(id), QList<TerminalChannel*>({indirect}));
    QCOMPARE(indirect->conferenceId(), id);
    QVERIFY(dialer->dialButton() != key && key->isHidden());
    QVERIFY(dialer->channel() && dialer->channel() != indirect);
    QVERIFY(dialer->dialButton()->conferenceMode());
    QCOMPARE(indirect->widget, key);
    // A member handed over again is refused with the error signal and stays once.
    QSignalSpy sounds(m_window->channelManager(), &TerminalChannelManager::acousticSignalRequested);
    emit dialer->addToConferenceChannelSelected(indirect);
    QCOMPARE(conferences->members(id).size(), 1);
    QVERIFY(signalRequested(sounds, 4));
    // Create mode off: the dialer's choice is ignored.
    m_window->conferForm()->btConfCreate->setChecked(false);
    QVERIFY(!dialer->addToConferenceMode);
    emit dialer->addToConferenceChannelSelected(dialer->channel());
    QCOMPARE(conferences->members(id).size(), 1);
    QCOMPARE(dialer->channel()->conferenceId(), -1);
    conferences->destroyConference(id);

    // The key itself in create mode: it dials, and the dialled call joins a new conference.
    parseOuterGateways(outerGateways, QStringLiteral("1|ГТС|9%num%|5551234|123|1"));
    dialer->updateGatewayMenu(0);
    m_window->conferForm()->btConfCreate->setChecked(true);
    QApplication::processEvents(); // the dialer's posted page toggles run first
    dialer->findChild<QPushButton*>(QStringLiteral("btOpenDialer"))->click();
    QTRY_COMPARE(dialer->currentPage(), int(Dialer::PageDialer));
    for (const char* name : {"bt1", "bt2", "bt3"})
        dialer->findChild<QPushButton*>(QLatin1String(name))->click();
    TerminalChannel* dialled = dialer->channel();
    key = dialer->dialButton();
    QVERIFY(key->isEnabled());
    const int sa = m_peer->ReceivedWithCode(P1_SA).size();
    key->click();
    QTRY_VERIFY(m_peer->ReceivedWithCode(P1_SA).size() > sa);
    QVERIFY(m_peer->ReceivedWithCode(P1_SA).at(sa).contains("9123"));
    const int second = conferences->activeConference();
    QVERIFY(second > 0);
    QCOMPARE(conferences->members(second), QList<TerminalChannel*>({dialled}));
    QVERIFY(dialer->channel() != dialled && dialer->dialButton() != key);
    QVERIFY(std::none_of(m_log.cbegin(), m_log.cend(), [](const QString& l) { return l.contains(QStringLiteral("Отбой")); }));
    conferences->destroyConference(second);
}

void TestConferenceGui::radioTransferOffered_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("spare");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("errorSignal");
    QTest::newRow("accepted") << QStringLiteral("Да") << true << QByteArray(",") << 176 << false;
    QTest::newRow("declined") << QStringLiteral("Отмена") << true << QByteArray(",-") << 177 << false;
    QTest::newRow("accepted, no spare radio") << QStringLiteral("Да") << false << QByteArray(",-") << 177 << true;
}

void TestConferenceGui::radioTransferOffered()
{
    QFETCH(QString, answer);
    QFETCH(bool, spare);
    QFETCH(QByteArray, result);
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    TerminalChannelManager* cm = m_window->channelManager();
    // A station of the panel emptied: the one spare station.
    TerminalChannel* radio = ChannelOf(cm, QStringLiteral("rA"));
    QVERIFY(radio);
    if (spare) {
        radio->setSubchannelChannelId(0, 0, true);
        radio->setSubchannelChannelId(0, 0, false);
    }
    QCOMPARE(cm->freeTransferRadios(false).size(), spare ? 1 : 0);
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    // Names from the other position are shown as text, never as markup.
    const QString info = QStringLiteral("17~") + QString::fromLatin1(QByteArray("TWR <i>118</i>").toBase64()) +
                         QStringLiteral("~stbsw");
    const int msgs = m_peer->ReceivedWithCode(P1_SYS_MSG).size();
    const int stats = m_peer->ReceivedWithCode(P1_STATS).size();
    emit cm->incomingRadioTransfer(QStringLiteral("sip:op<b>2@10.0.0.30"), info, QStringLiteral("t-1"));
    QMessageBox* box = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }, TestSupport::EventWaitMs));
    QVERIFY2(box->text().contains(QStringLiteral("TWR &lt;i&gt;118&lt;/i&gt;")), qPrintable(box->text()));
    QVERIFY2(!box->text().contains(QStringLiteral("<i>")) && !box->text().contains(QStringLiteral("op<b>")),
             qPrintable(box->text()));
    QCOMPARE(box->informativeText(), QStringLiteral("Принять переадресацию?"));
    for (QAbstractButton* button : box->buttons())
        if (button->text() == answer)
            button->click();
    // The offering position always gets an answer.
    QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_SYS_MSG).size() > msgs; }, TestSupport::EventWaitMs));
    const QByteArray sent = m_peer->ReceivedWithCode(P1_SYS_MSG).last();
    QVERIFY2(sent.contains("RATRMSG|t-1," + info.toUtf8() + result), sent.constData());
    if (result == ",")
        QVERIFY(!sent.contains(info.toUtf8() + ",-"));
    QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_STATS).size() > stats; }, TestSupport::EventWaitMs));
    P1StatisticFix action;
    QVERIFY(P1StatisticFix::Read(m_peer->ReceivedWithCode(P1_STATS).last(), action));
    QTEST(int(action.flags), "action");
    // (Taking the radio may sound it for other reasons in this rig: only the other rows count.)
    QFETCH(bool, errorSignal);
    if (answer != QStringLiteral("Да") || errorSignal)
        QCOMPARE(signalRequested(sounds, 4), errorSignal);
    if (answer == QStringLiteral("Да") && spare) {
        QCOMPARE(radio->rxChannelId(0), 17u);
        QCOMPARE(radio->txChannelId(0), 17u);
        QCOMPARE(radio->title(false, false), QStringLiteral("TWR <i>118</i>"));
        QCOMPARE(radio->logicStateTx(), ZURV::LogicWM);
        QVERIFY(cm->freeTransferRadios(false).isEmpty());
    }
}

// A radio chosen for handing over that a reload deleted is never touched: the offer goes out
// without it.
void TestConferenceGui::radioTransferAfterChosenRadioWent()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* radio = ChannelOf(cm, QStringLiteral("rA"));
    QVERIFY(radio);
    m_window->chooseTransferRadio(radio);
    QVERIFY(ui->btRadioTransfer->property("ratrdest").toString() != QLatin1String("0"));
    QVERIFY(cm->deleteChannel(radio));
    {
        const QSignalBlocker blocker(ui->btRadioTransfer);
        ui->btRadioTransfer->setChecked(true);
    }
    QCOMPARE(m_window->currentButtonMode(), QStringLiteral("RADIOTRANSFER"));
    const int msgs = m_peer->ReceivedWithCode(P1_SYS_MSG).size();
    qobject_cast<ZURVButton*>(ChannelOf(cm, QStringLiteral("t1"))->widget)->click();
    QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_SYS_MSG).size() > msgs; }, TestSupport::EventWaitMs));
    QVERIFY(m_peer->ReceivedWithCode(P1_SYS_MSG).last().contains("RATRCMD|"));
    QVERIFY(!ui->btRadioTransfer->isChecked());
    QCOMPARE(cm->radioTransfers.size(), 1);
    QVERIFY(!cm->radioTransfers.begin().value());
}

namespace {

// An incoming call on the position's indirect channel, as the terminal server offers it.
bool InjectIndirectCall(P1ScriptedPeer& peer, quint32 session, const QByteArray& caller, quint8 mode = 0)
{
    P1StatusChannel rec;
    rec.head.cid = 0;
    rec.session = session;
    rec.channel = 0x1a;
    rec.sigStatus = CS_INCOMING;
    rec.mediaStatus = CS_NONE;
    rec.hasMode = true;
    rec.mode = mode;
    rec.caller = caller;
    rec.called = "sip:9000@10.0.0.2";
    QByteArray frame;
    rec.Write(frame);
    return peer.Inject(frame);
}

TerminalChannel* SessionOf(TerminalChannelManager* cm, TerminalChannel* shownOn)
{
    for (TerminalChannel* c : cm->channelList())
        if (c->isSessionChannel && c->parentChannel == shownOn)
            return c;
    return nullptr;
}

int HistoryCount(Dialer* dialer)
{
    return dialer->findChild<QListWidget*>(QStringLiteral("listHistory"))->count();
}

// General settings are process-wide: each test puts them back.
struct GeneralSettingsGuard {
    GeneralSettings saved = generalSettings;
    ~GeneralSettingsGuard() { generalSettings = saved; }
};

} // namespace

// A call to this position that no source shows rings on an indirect call button.
void TestConferenceGui::indirectCallRings()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"general", "MaxSilence=7"}})));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    QVERIFY(InjectIndirectCall(*m_peer, 4301, "sip:2345@10.0.0.20"));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    ZURVButton* button = m_window->indirectCallButtons().first();
    QCOMPARE(button->buttonID(), QStringLiteral("{INDIRECT_CALL_BUTTON}"));
    QCOMPARE(button->text(), QStringLiteral("2345"));
    TerminalChannel* channel = cm->channelForButton(button);
    QVERIFY(channel && channel->alerting());
    // The general call silence limit (seconds in the section) holds for it as for any call.
    QCOMPARE(channel->maxCallSilenceMs(), 7000);
    QVERIFY(signalRequested(sounds, 6));
    QTRY_VERIFY(ui->btIndirect->property("hasIncomingNew").toBool());
    // It waits in the queue panel, whose empty note goes while it is there.
    QVERIFY(ui->queueScrollArea->isAncestorOf(button));
    QVERIFY(button->isVisibleTo(m_window) && !ui->lQueueEmpty->isVisibleTo(m_window));
    // The name shown for the channel a waiting call is on is its title with the blanks simplified.
    button->setText(QStringLiteral(" Tower \n  1 "));
    QCOMPARE(m_window->indirectCallTitle(channel), QStringLiteral("Tower 1"));
    button->hide();
    m_window->updateQueueEmptyLabel();
    QVERIFY(ui->lQueueEmpty->isVisibleTo(m_window));
}


// An alarm call-back to the conference position is answered with the alarm's message and shows
// in the queue panel on a key whose click ends it.
void TestConferenceGui::alarmCallbackInQueuePanel()
{
    Sections withAlarm = sections;
    withAlarm << qMakePair(QByteArray("alarms"), QByteArray("5|Fire|5|0|#3060c0:#ffffff|0|1"));
    QVERIFY(StartWithForm(plainForm(panelBody, withAlarm)));
    Ui_ConferMain* ui = m_window->conferForm();
    P1StatusChannel call = P1Records::incomingCall(4901, "sip:2001@10.0.0.7", "sip:ALARM5_9000@10.0.0.2");
    QVERIFY(m_peer->Inject(P1Records::bytes(call)));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    ZURVButton* key = m_window->indirectCallButtons().first();
    QVERIFY(ui->queueScrollArea->isAncestorOf(key));
    QTRY_VERIFY_WITH_TIMEOUT(key->isVisibleTo(m_window), TestSupport::EventWaitMs);
    // The message player up, then the call-back answered on the scripted server.
    P1ActivateChannel player;
    QTRY_VERIFY_WITH_TIMEOUT(!m_peer->ReceivedWithCode(P1_SA).isEmpty() &&
                                 m_peer->ReceivedWithCode(P1_SA).last().contains("alarm_out_5"),
                             TestSupport::EventWaitMs);
    QVERIFY(AnswerLastActivation(4999, player));
    P1ActivateChannel answer;
    QTRY_VERIFY_WITH_TIMEOUT(P1ActivateChannel::Read(m_peer->ReceivedWithCode(P1_SA).last(), answer) && answer.session == 4901,
                             TestSupport::EventWaitMs);
    QVERIFY(AnswerLastActivation(4901, answer));
    TerminalChannel* shown = m_window->channelManager()->channelForButton(key);
    QVERIFY(shown);
    QTRY_COMPARE_WITH_TIMEOUT(shown->logicState(), ZURV::LogicS, TestSupport::EventWaitMs);
    const int from = Received();
    QTest::mouseClick(key, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!ReceivedSince(from, P1_SD).isEmpty(), TestSupport::EventWaitMs);
    P1DeactivateChannel sd;
    QVERIFY(P1DeactivateChannel::Read(ReceivedSince(from, P1_SD).first(), sd));
    QCOMPARE(sd.session, 4901u);
    call.sigStatus = CS_DESTROYED;
    call.mediaStatus = CS_DESTROYED;
    QVERIFY(m_peer->Inject(P1Records::bytes(call)));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->indirectCallButtons().isEmpty(), TestSupport::EventWaitMs);
}


// The end of a call by the conference position's rules: result, counters and indications,
// history entry, leaving the conference.
void TestConferenceGui::callEndResults_data()
{
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<quint8>("mode"); // 0x21: a simplex call
    QTest::addColumn<QList<int>>("states"); // states passed through before idle
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("cause");
    QTest::addColumn<int>("timeout"); // of the missed and rejected indications
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("missed");
    QTest::addColumn<bool>("rejected");
    const QList<int> ringing = {9};
    const QList<int> talked = {2, 3};
    const quint8 duplex = 0;
    QTest::newRow("incoming answered") << true << duplex << talked << true << 16 << 0
                                       << QStringLiteral("Incoming call result: Answered(1)") << true << false << false;
    QTest::newRow("incoming simplex answered") << true << quint8(0x21) << talked << true << 16 << 0
                                               << QStringLiteral("Incoming call result: Answered(1)") << true << true
                                               << false;
    QTest::newRow("incoming missed") << true << duplex << QList<int>{2} << false << 0 << 0
                                     << QStringLiteral("Incoming call result: Missed(3)") << true << true << false;
    QTest::newRow("incoming missed, time-out") << true << duplex << QList<int>{2} << false << 0 << 50
                                               << QStringLiteral("Incoming call result: Missed(3)") << true << true
                                               << false;
    QTest::newRow("incoming taken elsewhere") << true << duplex << QList<int>{2} << false << 26 << 0
                                              << QStringLiteral("Incoming call result: Missed(3)") << false << false
                                              << false;
    QTest::newRow("incoming refused") << true << duplex << ringing << false << 21 << 0
                                      << QStringLiteral("Incoming call result: Rejected(9)") << true << false << true;
    QTest::newRow("incoming refused, time-out") << true << duplex << ringing << false << 21 << 50
                                                << QStringLiteral("Incoming call result: Rejected(9)") << true << false
                                                << true;
    QTest::newRow("incoming cleared") << true << duplex << ringing << false << 16 << 0
                                      << QStringLiteral("Incoming call result: Rejected(2)") << true << false << false;
    QTest::newRow("outgoing answered") << false << duplex << talked << true << 16 << 0
                                       << QStringLiteral("Outgoing call result: Answered(4)") << true << false << false;
    QTest::newRow("outgoing no answer") << false << duplex << QList<int>{2} << false << 19 << 0
                                        << QStringLiteral("Outgoing call result: Missed(6)") << true << false << false;
    QTest::newRow("outgoing busy") << false << duplex << QList<int>{2} << false << 17 << 0
                                   << QStringLiteral("Outgoing call result: Rejected(5)") << true << false << false;
    QTest::newRow("outgoing never connected") << false << duplex << talked << false << 19 << 0
                                              << QStringLiteral("Outgoing call result: Rejected(5)") << true << false
                                              << false;
}

void TestConferenceGui::callEndResults()
{
    QFETCH(bool, incoming);
    QFETCH(quint8, mode);
    QFETCH(QList<int>, states);
    QFETCH(bool, connected);
    QFETCH(int, cause);
    QFETCH(int, timeout);
    QFETCH(bool, history);
    QFETCH(bool, missed);
    QFETCH(bool, rejected);
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    GeneralSettingsGuard guard;
    generalSettings.MissedDuplexIndication = true;
    generalSettings.MissedSimplexIndication = true;
    generalSettings.RejInd = true;
    generalSettings.MissedIndicationTimeout = timeout;
    generalSettings.RejIndTO = timeout;
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* call = nullptr;
    if (incoming) {
        QVERIFY(InjectIndirectCall(*m_peer, 4401, "sip:2345@10.0.0.20", mode));
        QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
        call = SessionOf(cm, cm->channelForButton(m_window->indirectCallButtons().first()));
        QVERIFY(call && call->indirect);
    } else {
        call = ChannelOf(cm, QStringLiteral("t1"));
    }
    QVERIFY(call);
    // A member whose call ends leaves its conference.
    QVERIFY(m_window->addChannelToConference(call));
    const int conference = call->conferenceId();
    QVERIFY(conference > 0);
    for (int state : states)
        call->setLogicState(ZURV::ButtonLogicState(state));
    call->answered = connected;
    call->lastStatus.cause = quint8(cause);
    const int entries = HistoryCount(m_window->dialer());
    m_log.clear();
    call->setLogicState(ZURV::LogicNone);
    QFETCH(QString, result);
    QVERIFY2(m_log.contains(QStringLiteral("8:") + result), qPrintable(m_log.join(QLatin1Char('\n'))));
    QCOMPARE(HistoryCount(m_window->dialer()), entries + (history ? 1 : 0));
    QCOMPARE(ui->btIndirect->property("missedcalls").toBool(), missed);
    QCOMPARE(ui->btIndirect->property("rejectedcalls").toBool(), rejected);
    // A positive time-out takes the indication away again; zero leaves it to the operator.
    if (timeout > 0) {
        QTRY_VERIFY(!ui->btIndirect->property("missedcalls").toBool());
        QTRY_VERIFY(!ui->btIndirect->property("rejectedcalls").toBool());
    } else if (missed || rejected) {
        QTest::qWait(100);
        QVERIFY(ui->btIndirect->property(missed ? "missedcalls" : "rejectedcalls").toBool());
    }
    QCOMPARE(ConferenceManager::instance()->members(conference).contains(call), false);
    QCOMPARE(call->conferenceId(), -1);
}

// An indirect call taken into a conference leaves the queue panel; its caller is put through.
void TestConferenceGui::indirectCallJoinsConference()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    QVERIFY(InjectIndirectCall(*m_peer, 4501, "sip:2345@10.0.0.20"));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    ZURVButton* button = m_window->indirectCallButtons().first();
    TerminalChannel* channel = cm->channelForButton(button);
    QVERIFY(channel && channel->alerting());
    QVERIFY(!ui->lQueueEmpty->isVisibleTo(m_window));
    ui->btConfCreate->setChecked(true);
    emit button->buttonClicked();
    QVERIFY2(channel->conferenceId() > 0, qPrintable(m_log.mid(m_log.size() - 15).join(QLatin1Char('\n'))));
    QVERIFY(!channel->alerting());
    QVERIFY(button->isHidden());
    QVERIFY(ui->lQueueEmpty->isVisibleTo(m_window));
    // The dialer's own key is an indirect channel too, but it has no call shown on it: it stays.
    QVERIFY(m_window->addChannelToConference(m_window->dialer()->channel()));
    QVERIFY(!m_window->dialer()->dialButton()->isHidden());
    ui->btConfTerminate->click();
}

void TestConferenceGui::indirectCallPresented_data()
{
    QTest::addColumn<quint8>("mode");
    QTest::addColumn<bool>("busy"); // SGOG on and a call in session
    QTest::addColumn<bool>("alerting");
    QTest::addColumn<int>("activation");
    QTest::newRow("duplex rings") << quint8(0) << false << true << 1;
    QTest::newRow("simplex put through") << quint8(0x21) << false << false << 0;
    QTest::newRow("simplex while busy rings muted") << quint8(0x21) << true << true << 1;
    QTest::newRow("duplex while busy rings muted") << quint8(0) << true << true << 1;
}

// How an indirect call is presented: ringing (activation mode 1) or, for a simplex call that is
// not muted, put through at once (mode 0); muted calls sound no signal.
void TestConferenceGui::indirectCallPresented()
{
    QFETCH(quint8, mode);
    QFETCH(bool, busy);
    QFETCH(bool, alerting);
    QFETCH(int, activation);
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    GeneralSettingsGuard guard;
    generalSettings.SGOG = busy;
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    if (busy)
        ChannelOf(cm, QStringLiteral("t1"))->setLogicState(ZURV::LogicS);
    // The window as the operator sees it: the button takes the panel's width when it comes.
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    QVERIFY(InjectIndirectCall(*m_peer, 4601, "sip:2345@10.0.0.20", mode));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    ZURVButton* button = m_window->indirectCallButtons().first();
    TerminalChannel* channel = cm->channelForButton(button);
    QVERIFY(channel);
    QCOMPARE(channel->alerting(), alerting);
    QVERIFY(m_log.contains(QStringLiteral("8:INCOMING CALL: MUTE %1").arg(busy ? 1 : 0)));
    QVERIFY(std::any_of(m_log.cbegin(), m_log.cend(), [&](const QString& l) {
        return l.startsWith(QLatin1String("8:P1 CMD: SA ")) && l.contains(QLatin1String("s=4601,")) &&
               l.contains(QStringLiteral("mode=%1,").arg(activation));
    }));
    QCOMPARE(signalRequested(sounds, 6), alerting && !busy);
    // Its button fits the queue panel.
    QVERIFY(button->conferenceMode());
    QCOMPARE(button->height(), 46);
    QCOMPARE(button->width(), ui->queueScrollArea->width() - 5);
    QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(button->buttonID(), QStringLiteral("{INDIRECT_CALL_BUTTON}"));
    QCOMPARE(button->font().weight(), 75);
    if (!busy && alerting)
        Shot(QStringLiteral("conference-queue.png"));
}

// The "#" page shows the dialer's keys, enabled, even when the dialer was left on its queue page;
// a dialer on another page keeps it.
void TestConferenceGui::dialerPageShowsKeys()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Dialer* dialer = m_window->dialer();
    QTRY_COMPARE(dialer->currentPage(), int(Dialer::PageQueue));
    auto* keys = dialer->findChild<QWidget*>(QStringLiteral("pDialButtons"));
    QVERIFY(keys && !keys->isEnabled());
    QStackedWidget* stack = Sources();
    QVERIFY(stack);
    stack->setCurrentIndex(stack->count() - 1);
    QCOMPARE(dialer->currentPage(), int(Dialer::PageDialer));
    QVERIFY(keys->isEnabled() && !keys->isHidden());
    QVERIFY(dialer->dialButton()->isEnabled() == dialer->canDial());
    dialer->findChild<QPushButton*>(QStringLiteral("btOpenHistory"))->click();
    stack->setCurrentIndex(0);
    stack->setCurrentIndex(stack->count() - 1);
    QCOMPARE(dialer->currentPage(), int(Dialer::PageHistory));
    // The embedded dialer is no sub-window: showing its page again leaves it where its layout put it.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(m_window->form()->guiContainer->mapToGlobal(QPoint(0, 0)) != QPoint(0, 0));
    stack->setCurrentIndex(0);
    stack->setCurrentIndex(stack->count() - 1);
    QCOMPARE(dialer->pos(), QPoint(0, 0));
}

void TestConferenceGui::incomingAlarmShown_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("alarmId");
    QTest::addColumn<QString>("text");
    QTest::newRow("alarm 12, named caller") << QStringLiteral("sip:ALARM12_fire@10.0.0.40") << QStringLiteral("  Tower \n 1 ") << 12
                                            << QStringLiteral("ТРЕВОГА!\nTower 1\nFire");
    QTest::newRow("no digits") << QStringLiteral("sip:ALARM_fire@10.0.0.40") << QStringLiteral("sip:Op 7") << -1 << QStringLiteral("ТРЕВОГА!\nOp 7  ");
    QTest::newRow("no alarm in the address") << QStringLiteral("sip:op7@10.0.0.40") << QStringLiteral("Op 7") << -1
                                             << QStringLiteral("ТРЕВОГА!\nOp 7  ");
    QTest::newRow("no names") << QString() << QString() << -1 << QStringLiteral("ТРЕВОГА!  ");
}

// An incoming alarm: the large button on the alarm page of the toolbar, flashing.
void TestConferenceGui::incomingAlarmShown()
{
    QFETCH(QString, caller);
    QFETCH(QString, source);
    QFETCH(QString, text);
    Sections withAlarms = sections;
    withAlarms << qMakePair(QByteArray("alarms"), QByteArray("12|Fire|5"));
    QVERIFY(StartWithForm(plainForm(panelBody, withAlarms)));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* call = ChannelOf(cm, QStringLiteral("t2"));
    qobject_cast<ZURVButton*>(call->widget)->setCaller(caller);
    QCOMPARE(call->callerAddress(false, -1, false), caller);
    emit cm->incomingAlarmCall(call, source);
    QTEST(ui->btAlarmIn->property("alarmId").toInt(), "alarmId");
    QCOMPARE(ui->btAlarmIn->text(), text);
    QCOMPARE(ui->btAlarmInLarge->text(), QString(text).replace(QLatin1Char('\n'), QStringLiteral("  ")));
    QVERIFY(ui->btAlarmIn->isHidden() && !ui->btAlarmInLarge->isHidden());
    QCOMPARE(ui->wToolbars->currentIndex(), 2);
    QVERIFY(!ui->btToolbarSwitcher->isEnabled());
    // The top strip this window keeps hidden comes for the alarm, and goes with the alarm page.
    QVERIFY(ui->btAlarmInLarge->isVisibleTo(m_window));
    Shot(QStringLiteral("conference-incoming-alarm.png"));
    const bool flash = ui->btAlarmInLarge->property("alarmOn").toBool();
    QTRY_VERIFY(ui->btAlarmInLarge->property("alarmOn").toBool() != flash);
    QVERIFY(m_log.contains(QStringLiteral("8:INALARM_NEW_PHASE_1: show incoming alarm gui button")));
    // The end of another call leaves the shown alarm alone; its own end forgets it.
    emit cm->incomingAlarmCallEnded(ChannelOf(cm, QStringLiteral("t1")));
    QVERIFY(ui->btAlarmIn->property("alarmChanIn").isValid());
    emit cm->incomingAlarmCallEnded(call);
    QVERIFY(!ui->btAlarmIn->property("alarmChanIn").isValid());
    ui->wToolbars->setCurrentIndex(0);
    QVERIFY(!ui->widgetToolbarTop->isVisibleTo(m_window));
}

// The operator calls an alarm's origin back from the alarm button; a new alarm takes the button
// over and ends that call back, which no button could reach any more.
void TestConferenceGui::newAlarmEndsCallBack()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Ui_ConferMain* ui = m_window->conferForm();
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    const auto status = &ConferenceFixture::SessionStatusFrame;
    QVERIFY(m_peer->Inject(status(7700, "sip:ALARM9_2001@10.0.0.7", "sip:9000@10.0.0.2", CS_INCOMING)));
    QTRY_VERIFY(ui->btAlarmInLarge->isVisible());
    QTest::mouseClick(ui->btAlarmInLarge, Qt::LeftButton);
    // The alarm's own button comes with the column it sits in, and stays after the strip goes.
    QTRY_VERIFY(!ui->widgetToolbarTop->isVisible());
    QVERIFY(ui->btAlarmIn->isVisible());
    // It flashes on screen.
    qApp->setStyleSheet(themeStyleSheet(QString()));
    const auto colour = [&] { return ui->btAlarmIn->grab().toImage().pixelColor(6, 6); };
    const bool phase = ui->btAlarmIn->property("alarmOn").toBool();
    const QColor first = colour();
    QTRY_VERIFY(ui->btAlarmIn->property("alarmOn").toBool() != phase);
    QVERIFY2(colour() != first, qPrintable(first.name()));
    Shot(QStringLiteral("conference-incoming-alarm-button.png"));
    // Its lines fit the 80 px key in the theme's font: "ТРЕВОГА!" whole, the caller cut with "…".
    const QStringList lines = ui->btAlarmIn->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("ТРЕВОГА!"));
    for (const QString& line : lines)
        QVERIFY2(QFontMetrics(ui->btAlarmIn->font()).horizontalAdvance(line) <= ui->btAlarmIn->width() - 6, qPrintable(line));
    QVERIFY(ui->btAlarmIn->toolTip().contains(QStringLiteral("2001")));
    qApp->setStyleSheet(QString());
    // The far end ends the alarm; a touch on the button calls it back.
    QVERIFY(m_peer->Inject(status(7700, "sip:ALARM9_2001@10.0.0.7", "sip:9000@10.0.0.2", CS_DESTROYED)));
    QTRY_VERIFY(!ui->btAlarmIn->property("alarmChanIn").isValid());
    const int sa = m_peer->ReceivedWithCode(P1_SA).size();
    QTest::mouseClick(ui->btAlarmIn, Qt::LeftButton);
    QTRY_VERIFY(m_peer->ReceivedWithCode(P1_SA).size() > sa);
    P1ActivateChannel callBack;
    QVERIFY(AnswerLastActivation(7800, callBack));
    QVERIFY2(callBack.called.contains("@10.0.0.7"), callBack.called.constData());
    QVERIFY(QTest::qWaitFor([&] { return m_log.filter(QStringLiteral("s=7800")).size() > 0; }, TestSupport::EventWaitMs));

    const int sd = m_peer->ReceivedWithCode(P1_SD).size();
    QVERIFY(m_peer->Inject(status(7701, "sip:ALARM5_2002@10.0.0.8", "sip:9000@10.0.0.2", CS_INCOMING)));
    QTRY_VERIFY(m_peer->ReceivedWithCode(P1_SD).size() > sd);
    QList<quint32> ended;
    for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_SD).mid(sd)) {
        P1DeactivateChannel rec;
        if (P1DeactivateChannel::Read(frame, rec))
            ended << rec.session;
    }
    QVERIFY2(ended.contains(7800u), qPrintable(QString::number(ended.size())));
    QVERIFY(!ended.contains(7701u));
    // Held past a touch but not to the end: nothing happens to the new alarm.
    QTest::mouseClick(ui->btAlarmInLarge, Qt::LeftButton);
    QTRY_VERIFY(ui->btAlarmIn->isVisible());
    const int interval = ui->btAlarmIn->autoRepeatInterval();
    ui->btAlarmIn->setAutoRepeatInterval(250);
    m_log.clear();
    QTest::mousePress(ui->btAlarmIn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ui->btAlarmIn->property("clicks").toInt() >= 5, TestSupport::ScaledMs(5000));
    QTest::mouseRelease(ui->btAlarmIn, Qt::LeftButton);
    QVERIFY(m_log.contains(QStringLiteral("8:INALARM_NEW_PHASE_3: alarm gui button pressed")));
    QVERIFY(m_log.filter(QStringLiteral("INALARM_NEW_PHASE_4")).isEmpty());
    QVERIFY(ui->btAlarmIn->property("alarmChanIn").isValid());
    QCOMPARE(ui->btAlarmIn->property("clicks").toInt(), 0);
    ui->btAlarmIn->setAutoRepeatInterval(interval);
    // Both calls end; a long press puts the alarm away, and the column with it.
    QVERIFY(m_peer->Inject(status(7701, "sip:ALARM5_2002@10.0.0.8", "sip:9000@10.0.0.2", CS_DESTROYED)));
    QVERIFY(m_peer->Inject(status(7800, callBack.caller, callBack.called, CS_DESTROYED)));
    QTRY_VERIFY(!ui->btAlarmIn->property("alarmChanIn").isValid());
    QVERIFY(ui->btAlarmIn->isVisible());
    QTest::mousePress(ui->btAlarmIn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ui->btAlarmIn->property("clicks").toInt() >= 10, TestSupport::ScaledMs(5000));
    QTest::mouseRelease(ui->btAlarmIn, Qt::LeftButton);
    QTRY_VERIFY(!ui->btAlarmIn->isVisible());
    QVERIFY(!ui->widgetToolbarRight->isVisible());
}

// An alarm switched on calls every path once; a path of this position's own host is reported
// reached at once and never called.
void TestConferenceGui::outgoingAlarmCallsEveryPath()
{
    Sections withAlarms = sections;
    withAlarms << qMakePair(QByteArray("alarms"), QByteArray("7|Fire|5|3"));
    withAlarms << qMakePair(QByteArray("alarmpaths"), QByteArray("7=3|Tower|sip:tw@10.0.0.50|1|1,4|Self|sip:me@10.0.0.2|2|1,5|Ops|sip:ops@10.0.0.51|3|1"));
    QVERIFY(StartWithForm(plainForm(panelBody, withAlarms)));
    GeneralSettingsGuard guard;
    generalSettings.HID = 4;
    TerminalChannelManager* cm = m_window->channelManager();
    auto* button = new ZURVButton(m_window);
    button->setButtonID(QStringLiteral("al7"));
    button->setText(QStringLiteral("Fire"));
    button->setIsAlarmButton(true);
    button->setAlarmMode(ZURVButton::AlarmModeTdo);
    button->setAlarmId(7);
    TerminalChannel* channel = cm->createButtonChannel(button);
    QVERIFY(channel);
    connect(button, &ZURVButton::alarmStatusChanged, m_window.data(), &TerminalMain::ui_buttonAlarmStatusChanged);
    const int msgs = m_peer->ReceivedWithCode(P1_SYS_MSG).size();
    emit button->alarmStatusChanged(true);
    QCOMPARE(cm->alarmCallChannels(channel).size(), 2);
    QTRY_VERIFY(m_peer->ReceivedWithCode(P1_SYS_MSG).size() >= msgs + 5);
    QStringList sent;
    for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_SYS_MSG).mid(msgs)) {
        const int at = frame.indexOf("SAOCALL");
        QVERIFY(at >= 0);
        const QList<QByteArray> fields = frame.mid(at).split('|');
        sent << QString::fromUtf8(fields.value(0) + '|' + fields.value(2) + '|' + fields.value(3)).trimmed();
    }
    QCOMPARE(sent.filter(QStringLiteral("|me@10.0.0.2")),
             QStringList({"SAOCALLCREATED|7|me@10.0.0.2", "SAOCALLANSWERED|7|me@10.0.0.2",
                          "SAOCALLCONFIRMED|7|me@10.0.0.2"}));
    QCOMPARE(sent.filter(QStringLiteral("|tw@10.0.0.50")), QStringList({"SAOCALLCREATED|7|tw@10.0.0.50"}));
    QCOMPARE(sent.filter(QStringLiteral("|ops@10.0.0.51")), QStringList({"SAOCALLCREATED|7|ops@10.0.0.51"}));
    // The button does not latch: its next hold raises the alarm again. Switching it on again,
    // also once the recorder is ready and the calls still ring, ends the first run's calls
    // before new ones are made.
    QVERIFY(!button->alarmOn);
    channel->setLogicState(ZURV::LogicM);
    const QList<QPointer<TerminalChannel>> first = TerminalMain::guardedChannels(cm->alarmCallChannels(channel));
    QVERIFY(std::all_of(first.cbegin(), first.cend(),
                        [](const QPointer<TerminalChannel>& c) { return c && c->logicState() == ZURV::LogicWSA; }));
    emit button->alarmStatusChanged(true);
    QCOMPARE(cm->alarmCallChannels(channel).size(), 2);
    QTRY_VERIFY(std::all_of(first.cbegin(), first.cend(), [](const QPointer<TerminalChannel>& c) { return !c; }));
    // An alarm coming in meanwhile is shown, and this position's own alarm calls go on calling.
    const QList<QPointer<TerminalChannel>> second = TerminalMain::guardedChannels(cm->alarmCallChannels(channel));
    QVERIFY(m_peer->Inject(SessionStatusFrame(7702, "sip:ALARM5_2002@10.0.0.8", "sip:9000@10.0.0.2", CS_INCOMING)));
    QTRY_VERIFY(m_window->conferForm()->btAlarmIn->property("alarmChanIn").isValid());
    QCOMPARE(cm->alarmCallChannels(channel).size(), 2);
    for (const QPointer<TerminalChannel>& call : second)
        QVERIFY(call && !call->deactivationRequested);
    emit button->alarmStatusChanged(false);
    QVERIFY(cm->alarmCallChannels(channel).isEmpty());
}

void TestConferenceGui::outgoingAlarmReleased_data()
{
    QTest::addColumn<int>("alarmId");
    QTest::addColumn<bool>("known");
    QTest::newRow("known") << 7 << true;
    QTest::newRow("unknown") << 8 << false;
}

// The conference window's outgoing alarm: its own phase lines, the microphone of split class 2,
// and a released button back at rest, also one whose alarm is not defined.
void TestConferenceGui::outgoingAlarmReleased()
{
    QFETCH(int, alarmId);
    QFETCH(bool, known);
    Sections withAlarms = sections;
    withAlarms << qMakePair(QByteArray("alarms"), QByteArray("7|Fire|5|3"));
    withAlarms << qMakePair(QByteArray("alarmpaths"), QByteArray("7=3|Tower|sip:tw@10.0.0.50|1|1"));
    withAlarms << qMakePair(QByteArray("vexachannels"), QByteArray("3,9"));
    withAlarms << qMakePair(QByteArray("defvexachannels"), QByteArray("-1,3,-1,-1,-1,9"));
    QVERIFY(StartWithForm(plainForm(panelBody, withAlarms)));
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* desk = cm->channelById(3);
    TerminalChannel* mic = cm->channelById(9);
    QVERIFY(desk && mic);
    desk->lastStatus.sigStatus = CS_UP;
    mic->lastStatus.sigStatus = CS_UP;
    // The talker of class 2, the microphone the recorder was given, not the desk of class 0.
    QCOMPARE(m_window->alarmRecorderMicrophone(), mic);

    auto* button = new ZURVButton(m_window);
    button->setButtonID(QStringLiteral("al"));
    button->setText(QStringLiteral("Fire"));
    button->setIsAlarmButton(true);
    button->setAlarmMode(ZURVButton::AlarmModeTdo);
    button->setAlarmId(alarmId);
    TerminalChannel* channel = cm->createButtonChannel(button);
    QVERIFY(channel);
    // Bound by name, as the panel binds its alarm buttons.
    QVERIFY(connect(button, SIGNAL(alarmStatusChanged(bool)), m_window.data(), SLOT(ui_buttonAlarmStatusChanged(bool))));
    QVERIFY(connect(button, SIGNAL(alarmReleased()), m_window.data(), SLOT(ui_buttonAlarmReleased())));
    emit button->alarmStatusChanged(true);
    if (known) {
        QVERIFY(m_log.contains(QStringLiteral("8:OUTALARM_PHASE_1: create recorder, start alarm calls")));
        QCOMPARE(channel->logicState(), ZURV::LogicWM);
        TerminalChannel* recorder = cm->deviceChannelByName(QStringLiteral("alarm_out_7"), true, QStringLiteral("recorder"));
        QVERIFY(recorder);
        emit cm->outgoingAlarmRecorderReady(recorder);
        QVERIFY(m_log.contains(QStringLiteral("8:OUTALARM_PHASE_2.2: recorder created, indicate button")));
        QCOMPARE(int(channel->logicState()), 6);
    } else {
        // A lamp left on from an earlier configuration.
        channel->setLogicState(ZURV::LogicWM);
    }
    emit button->alarmReleased();
    QCOMPARE(channel->logicState(), ZURV::LogicNone);
    QCOMPARE(m_log.contains(QStringLiteral("8:OUTALARM_PHASE_4: button released, stop recorder, demux mic")), known);
    // The window's own phase lines (the channel manager keeps its own form of 2.1 and 2.3).
    QVERIFY(m_log.filter(QRegularExpression(QStringLiteral("OUTALARM_PHASE_(1|2\\.2|4|4\\.1)\\(mic\\)"))).isEmpty());
}

// Function codes bring a tool button into "pFnButton"; a call that needs DTMF gets the key pad
// inside the panel area; the device selector on a tool function works on a temporary channel.
void TestConferenceGui::deviceFunctions()
{
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Ui_ConferMain* ui = m_window->conferForm();
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // A tool function on no toolbar page comes into "pFnButton".
    QVERIFY(!ui->btGenerator->property("tbvis").toBool());
    emit m_window->dialer()->functionCodeEntered(17);
    QCOMPARE(ui->btGenerator->parentWidget(), ui->pFnButton);
    QVERIFY(ui->btGenerator->property("tbvis").toBool() && !ui->pFnButton->isHidden());
    QVERIFY(m_log.contains(QStringLiteral("8:GUI: function 17 btGenerator")));
    // One on the second page shows that page; the held one goes back, hidden.
    QVERIFY(ui->btIntercept->property("tbvis").toBool());
    ui->btToolbarSwitcher->setChecked(false);
    emit m_window->dialer()->functionCodeEntered(7);
    QCOMPARE(ui->btGenerator->parentWidget(), ui->toolbar1);
    QVERIFY(!ui->btGenerator->property("tbvis").toBool() && ui->btGenerator->isHidden());
    QVERIFY(ui->btToolbarSwitcher->isChecked());
    QVERIFY(ui->pFnButton->isHidden());
    emit m_window->dialer()->functionCodeEntered(17);
    QVERIFY(!ui->pFnButton->isHidden());
    emit m_window->dialer()->functionCodeEntered(0);
    QVERIFY(ui->pFnButton->isHidden() && ui->btGenerator->isHidden());

    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* line = ChannelOf(cm, QStringLiteral("t1"));
    emit cm->channelNeedDialer(line);
    auto* pad = m_window->findChild<DialerDTMF*>();
    QVERIFY(pad);
    QTRY_VERIFY(pad->isVisible());
    QCOMPARE(pad->channel(), line);
    const QRect area(ui->guiContainer->mapToGlobal(QPoint(0, 0)), ui->guiContainer->size());
    const QRect placed(pad->pos(), pad->size());
    QVERIFY2(area.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5,%6 %7x%8")
                                                    .arg(placed.x()).arg(placed.y()).arg(placed.width())
                                                    .arg(placed.height()).arg(area.x()).arg(area.y())
                                                    .arg(area.width()).arg(area.height())));
    pad->hide();

    const int channels = cm->channelList().size();
    m_window->showDeviceSelectorFor(QStringLiteral("Косвенная связь"), QStringLiteral("{INDIRECT_CALL_BUTTON}"),
                                    m_window->indirectChannelId, true);
    QCOMPARE(cm->channelList().size(), channels + 1);
    TerminalChannel* temporary = nullptr;
    for (TerminalChannel* c : cm->channelList())
        if (c->property("temporaryChannel").toBool())
            temporary = c;
    QVERIFY(temporary && temporary->indirect);
    QCOMPARE(temporary->buttonID(), QStringLiteral("{INDIRECT_CALL_BUTTON}"));

    // Its incoming-call signal and mute reach the indirect calls ringing now, not the others.
    QVERIFY(InjectIndirectCall(*m_peer, 4701, "sip:2345@10.0.0.20"));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    TerminalChannel* ringing = cm->channelForButton(m_window->indirectCallButtons().first());
    QVERIFY(ringing && ringing->alerting());
    line->setAlerting(true);
    auto* selector = m_window->findChild<cdeviceselector*>();
    QVERIFY(selector);
    temporary->incomingVoiceEvent = 14;
    emit selector->IncomingVoiceEventChanged(temporary, 6);
    QCOMPARE(ringing->incomingVoiceEvent, 14);
    QVERIFY(line->incomingVoiceEvent != 14);
    temporary->setMuteIncomingCall(true);
    emit selector->MuteIncomingChanged(temporary);
    QVERIFY(ringing->muteIncomingCall());
    QVERIFY(!line->muteIncomingCall());
    // The ringing call's own choices change nothing else.
    ringing->incomingVoiceEvent = 15;
    emit selector->IncomingVoiceEventChanged(ringing, 14);
    QCOMPARE(temporary->incomingVoiceEvent, 14);
    line->setAlerting(false);
}

void TestConferenceGui::p1SessionInfoLines_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("tail");
    QTest::newRow("dtmf") << 0 << QStringLiteral("DTMF_INFO, dtmf=5, dtmf_mode=1, dtmf_duration=120");
    QTest::newRow("radio flags") << 1 << QStringLiteral("RADIO_FLAGS, radio_flags=3+1, li_status=7");
    QTest::newRow("radio info") << 2 << QStringLiteral("RADIO_INFO, radio_chan=12, radio_freq=118.100, sqlmode=1, rtemode=2");
    QTest::newRow("hold") << 5 << QStringLiteral("HOLD_INFO, hold_mode=1");
    QTest::newRow("media power") << 6 << QStringLiteral("MEDIA_POWER, player=-3.5dB, talker=0dB");
    QTest::newRow("file") << 9 << QStringLiteral("FILE_INFO, fop=1, fname=a.wav, fsize=1000ms(8000b)");
    QTest::newRow("standby") << 10 << QStringLiteral("STANDBY_INFO, code=2, group=3");
    QTest::newRow("button set, empty") << 11 << QStringLiteral("BUTTON_SET_INFO, info=");
    QTest::newRow("button status, no colour") << 13 << QStringLiteral("BUTTON_STATUS, id=4, flags=1, rgb=-");
    QTest::newRow("encoder status") << 14 << QStringLiteral("ENCODER_STATUS, id=2, prm=3, val=10-30-20");
    QTest::newRow("vad") << 20 << QStringLiteral("VAD_INFO, f=2 rx=off tx=on");
    QTest::newRow("unknown") << 22 << QStringLiteral("22<unknown>");
}

// The conference log's own names for session information, one line each, written as the
// records arrive from the terminal server.
void TestConferenceGui::p1SessionInfoLines()
{
    QFETCH(int, kind);
    QFETCH(QString, tail);
    P1InfoChannel rec;
    rec.session = 77;
    rec.kind = quint16(kind);
    rec.dtmf = 5;
    rec.dtmfMode = 1;
    rec.dtmfDur = 120;
    rec.radioFlags = 3;
    rec.radioFlags2 = 1;
    rec.li = 7;
    rec.ch = 12;
    rec.frq = 118.1f;
    rec.sql = 1;
    rec.rte = 2;
    rec.hold = 1;
    rec.plr = -3.5f;
    rec.tlr = 0;
    rec.fileOperation = 1;
    rec.fileName = QByteArray("a.wav\0x", 7);
    rec.fileSize = 1000;
    rec.standbyC = 2;
    rec.standbyGrp = 3;
    rec.buttonId = 4;
    rec.buttonFlags = 1;
    rec.encoderStatus = {{0x23, 10, 20, 30}};
    rec.vad = 2;
    QCOMPARE(ConferMain::sessionInfoLogLine(31, rec), QStringLiteral("< P1SessionInfo: c=31, s=77, code=") + tail);
    if (kind != 2)
        return;
    // Through the window: one line per record, at level 8.
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    QByteArray frame;
    rec.Write(frame);
    QVERIFY(m_peer->Inject(frame));
    QTRY_VERIFY(std::any_of(m_log.cbegin(), m_log.cend(), [&](const QString& l) {
        return l.startsWith(QLatin1String("8:< P1SessionInfo: ")) && l.endsWith(tail);
    }));
}

void TestConferenceGui::p1SessionStatusLines_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("signalling");
    QTest::addColumn<QString>("expected");
    QTest::newRow("destroyed, listen and talk") << 1 << 10
        << QStringLiteral("< P1SessionStatus: c=5, s=9, ch=26, med=Up(2), sig=Destroyed(10), me=, rc=16, mp=0, mode=0, "
                          "clr=sip:a@h, cld=sip:b@h, listen='3,4', talk=''");
    QTest::newRow("unnamed state, mixing") << 2 << 200
        << QStringLiteral("< P1SessionStatus: c=5, s=9, ch=26, med=Up(2), sig=(200), me=, rc=16, mp=0, mode=0, "
                          "clr=sip:a@h, cld=sip:b@h, m='4:-3.0,9:0.0'");
    QTest::newRow("other kind") << 3 << 2
        << QStringLiteral("< P1SessionStatus: c=5, s=9, ch=26, med=Up(2), sig=Up(2), me=, rc=16, mp=0, mode=0, "
                          "clr=sip:a@h, cld=sip:b@h");
}

void TestConferenceGui::p1SessionStatusLines()
{
    QFETCH(int, form);
    QFETCH(int, signalling);
    P1StatusChannel rec;
    rec.form = quint8(form);
    rec.session = 9;
    rec.channel = 26;
    rec.mediaStatus = 2;
    rec.sigStatus = quint8(signalling);
    rec.cause = 16;
    rec.caller = "sip:a@h";
    rec.called = "sip:b@h";
    rec.listen = {3, 4};
    P1MuxEntry first;
    first.session = 4;
    first.gain = -3;
    P1MuxEntry second;
    second.session = 9;
    second.gain = 0;
    rec.mixer = {first, second};
    QTEST(ConferMain::sessionStatusLogLine(5, rec), "expected");
}

void TestConferenceGui::buttonModes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<QString>("mode");
    const QStringList modes = {"INTRUSION", "INTRUSIONDUP", "PRIO", "INTERCEPT", "DEV_SELECTOR", "EAVESDROP",
                               "REFER", "REFERGROUP", "TRANSFER", "GENERATOR", "RADIOCTRL", "RADIOTRANSFER",
                               "CONF", "ADD2TEL", "SADD2TEL", "RETR", "RADIOSQL", "AUTOREDIAL"};
    // Each row also sets the condition of the next one: the earlier mode wins.
    for (int i = 0; i < modes.size(); ++i)
        QTest::newRow(qPrintable(modes.at(i))) << i << false << modes.at(i);
    QTest::newRow("none") << int(modes.size()) << false << QString();
    QTest::newRow("radio bulk update") << 0 << true << QString();
}

void TestConferenceGui::buttonModes()
{
    QFETCH(int, row);
    QFETCH(bool, bulk);
    QFETCH(QString, mode);
    QVERIFY(Start());
    Ui_ConferMain* ui = m_window->conferForm();
    auto check = [](QPushButton* b) {
        const QSignalBlocker blocker(b);
        b->setCheckable(true);
        b->setChecked(true);
    };
    const QList<std::function<void()>> conditions = {
        [&] { check(ui->btIntrusion); },
        [&] { check(ui->btIntrusionDuplex); },
        [&] { check(ui->btPriority); },
        [&] { check(ui->btIntercept); },
        [&] { ui->btVexas->setProperty("isActive", true); },
        [&] { check(ui->btEavesdrop); },
        [&] { check(ui->btRefer); },
        [&] { m_window->referGroupMode = 2; },
        [&] { check(ui->btTransfer); },
        [&] { check(ui->btGenerator); },
        [&] { check(ui->btFreqRadio); },
        [&] { check(ui->btRadioTransfer); },
        [&] { m_window->setConferenceCreateActive(true); },
        [&] { ui->btRadioToTel->setProperty("add2r2t", true); },
        [&] { check(ui->btRadioToTelSingle); },
        [&] { ui->btRetrans->setProperty("isActive", true); },
        [&] { check(ui->btRadioSql); },
        [&] { check(ui->btAutoRedial); },
    };
    QCOMPARE(m_window->currentButtonMode(), QString());
    for (int i = row; i < qMin(row + 2, int(conditions.size())); ++i)
        conditions.at(i)();
    m_window->skipRxTxStateSaving = bulk;
    QCOMPARE(m_window->currentButtonMode(), mode);
}

// A touch of a momentary button clears the one-shot mode buttons before its call, so the call
// goes out without the auto-redial the mode asked for; a latching button keeps it.
void TestConferenceGui::autoRedialModeOnCall_data()
{
    QTest::addColumn<bool>("momentary");
    QTest::addColumn<bool>("redial");
    QTest::newRow("momentary button press") << true << false;
    QTest::newRow("latching button click") << false << true;
}

void TestConferenceGui::autoRedialModeOnCall()
{
    QFETCH(bool, momentary);
    QFETCH(bool, redial);
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    // No operator devices here: the call is placed regardless.
    const bool ignoreDevices = terminalSettings.IgnoreHasVexas;
    const auto restore = qScopeGuard([ignoreDevices] { terminalSettings.IgnoreHasVexas = ignoreDevices; });
    terminalSettings.IgnoreHasVexas = true;
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannel* line = ChannelOf(m_window->channelManager(), QStringLiteral("t1"));
    QVERIFY(line);
    auto* button = qobject_cast<ZURVButton*>(line->widget);
    button->setButtonKind(momentary ? ZURVButton::NoFixationKind : ZURVButton::FixationKind);
    button->setGeneratorOn(false); // takes the configured kind as the effective one
    QCOMPARE(button->effectiveButtonKind(), momentary ? ZURVButton::NoFixationKind : ZURVButton::FixationKind);
    ui->btAutoRedial->setCheckable(true);
    ui->btAutoRedial->setChecked(true);
    QCOMPARE(m_window->currentButtonMode(), QStringLiteral("AUTOREDIAL"));
    const int sa = m_peer->ReceivedWithCode(P1_SA).size();
    if (momentary)
        QMetaObject::invokeMethod(button, "buttonPressed");
    else
        QMetaObject::invokeMethod(button, "buttonClicked");
    QTRY_VERIFY(m_peer->ReceivedWithCode(P1_SA).size() > sa);
    QCOMPARE(line->autoRedial(), redial);
    QVERIFY(!ui->btAutoRedial->isChecked());
}

void TestConferenceGui::radioAccessCall_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("incomingSession");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("links");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ED-137, nothing attached") << 7 << false << 0 << "" << false;
    QTest::newRow("ED-137, transmit attached") << 7 << false << 0 << "tx" << true;
    QTest::newRow("ED-137, receive attached") << 7 << false << 0 << "rx" << true;
    QTest::newRow("ED-137, parent an incoming session") << 7 << false << 0 << "parent" << true;
    QTest::newRow("ED-137, parent no session") << 7 << false << 0 << "plain parent" << false;
    QTest::newRow("telephone with attachments") << 3 << false << 0 << "rx tx" << false;
    QTest::newRow("telephone incoming session, priority 5") << 3 << true << 5 << "" << true;
    QTest::newRow("priority 5 in the low bits only") << 1 << true << (5 | 0x18) << "" << true;
    QTest::newRow("incoming session, priority 4") << 3 << true << 4 << "rx" << false;
    QTest::newRow("priority 5 without incoming session") << 3 << false << 5 << "" << false;
}

void TestConferenceGui::radioAccessCall()
{
    QFETCH(int, kind);
    QFETCH(bool, incomingSession);
    QFETCH(int, mode);
    QFETCH(QString, links);
    QFETCH(bool, expected);
    TerminalChannel channel(nullptr, 10, uchar(kind), nullptr, 0);
    TerminalChannel other(nullptr, 11, 3, nullptr, 0);
    channel.isSessionChannel = incomingSession;
    channel.lastStatus.mode = uchar(mode);
    if (links.contains(QLatin1String("rx")))
        channel.linkedRx << &other;
    if (links.contains(QLatin1String("tx")))
        channel.linkedTx << &other;
    if (links.contains(QLatin1String("parent"))) {
        other.isSessionChannel = links == QLatin1String("parent");
        channel.parentChannel = &other;
    }
    QCOMPARE(channel.pttTakesEffectAtOnce(), expected);
    channel.linkedRx.clear();
    channel.linkedTx.clear();
    channel.parentChannel = nullptr;
}

bool TestConferenceGui::Launch(QProcess& gui, const QStringList& args, const QString& user, const QString& userName)
{
    const QString program = m_dir->filePath(QStringLiteral("conference-gui"));
    if (!QFile::exists(program)) {
        if (!PlaceProgram(QStringLiteral(CONFERENCE_GUI_PATH), program))
            return false;
        const QDir plugins(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        for (const QString& name : plugins.entryList({QStringLiteral("*.so")}, QDir::Files))
            QFile::link(plugins.filePath(name), m_dir->filePath(name));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USER"), user);
    if (userName.isEmpty())
        env.remove(QStringLiteral("USERNAME"));
    else
        env.insert(QStringLiteral("USERNAME"), userName);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // A private runtime folder: the single-instance link of one test never meets another's.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
    env.insert(QStringLiteral("TMPDIR"), m_dir->path());
    for (auto it = m_launchEnvironment.cbegin(); it != m_launchEnvironment.cend(); ++it) {
        if (it.value().isEmpty())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    gui.setProcessEnvironment(env);
    gui.setProgram(program);
    gui.setArguments(args);
    gui.start();
    return gui.waitForStarted();
}

void TestConferenceGui::programStartup_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("--version") << QStringList({"--version"}) << "op" << "" << QByteArray("ZEDI Conference Terminal GUI ");
    QTest::newRow("-v with blanks") << QStringList({"  -v "}) << "op" << "" << QByteArray("ZEDI Conference Terminal GUI ");
    QTest::newRow("version as root") << QStringList({"-v"}) << "root" << "" << QByteArray("ZEDI Conference Terminal GUI ");
    QTest::newRow("root") << QStringList() << "root" << "" << QByteArray("ZEDI Conference Terminal GUI should not be run as root!");
    QTest::newRow("USERNAME root") << QStringList() << "" << "root"
                                   << QByteArray("ZEDI Conference Terminal GUI should not be run as root!");
    QTest::newRow("--closeall alone") << QStringList({"--closeall"}) << "op" << "" << QByteArray();
    QTest::newRow("-ca alone") << QStringList({"-ca"}) << "op" << "" << QByteArray();
}

void TestConferenceGui::programStartup()
{
    QFETCH(QStringList, args);
    QFETCH(QString, user);
    QFETCH(QString, userName);
    QFETCH(QByteArray, output);
    QProcess gui;
    QVERIFY(Launch(gui, args, user, userName));
    QVERIFY(QTest::qWaitFor([&] { return gui.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gui.exitCode(), 0);
    const QByteArray text = gui.readAllStandardOutput() + gui.readAllStandardError();
    if (!output.isEmpty())
        QVERIFY2(text.contains(output), text.left(500).constData());
    // Nothing ran as a window: no settings were written.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("config/conference-gui.conf"))) ||
            !text.contains("SYSTEM STARTED"));
    QVERIFY(!text.contains("SYSTEM STARTED"));
}

void TestConferenceGui::programSecondInstanceCloses()
{
    QProcess first;
    QVERIFY(Launch(first));
    QVERIFY(m_peer->WaitFor(P1_PING, TestSupport::ProgramStartMs) >= 0);
    // "-v" with a second argument is no version query: handed over, the first one stays.
    QProcess second;
    QVERIFY(Launch(second, {"-v", "x"}));
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!second.readAllStandardError().contains("ZEDI Conference Terminal GUI "));
    QCOMPARE(first.state(), QProcess::Running);
    QProcess closer;
    QVERIFY(Launch(closer, {"--closeall"}));
    QVERIFY(QTest::qWaitFor([&] { return closer.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QVERIFY(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QCOMPARE(first.exitCode(), 0);
    const QByteArray output = first.readAllStandardOutput() + first.readAllStandardError();
    QVERIFY2(output.contains("SYSTEM STARTED [ZEDI Conference Terminal, version"), output.left(1000).constData());
}

// Another account took the GUI's folder in the shared temporary folder first, with lock files
// naming a live process of its own there and in the temporary folder itself: the GUI starts in
// a private folder recorded in its home, and a later start hands it its argument.
void TestConferenceGui::programStartsBesideAnotherAccountsFolder()
{
    PlantedTemp temp;
    if (!temp.IsValid())
        QSKIP(qPrintable(temp.Error()));
    const QString own = QStringLiteral("zedi-gui-%1").arg(::getuid());
    const QString id = SingleInstance::idForProgram(m_dir->filePath(QStringLiteral("conference-gui")));
    const QByteArray held = PlantedTemp::LockFileNaming(temp.NobodyProcess(), QStringLiteral("sleep"));
    QVERIFY(temp.AsNobody(QStringLiteral("mkdir -m 755 %1 && printf '%s' '%2' >%1/%3.lock && cp %1/%3.lock %3.lock")
                              .arg(own, QString::fromUtf8(held), id)));
    const QString home = temp.PrivateFolder(QStringLiteral("home"));
    m_launchEnvironment = {{"TMPDIR", temp.Path()}, {"XDG_RUNTIME_DIR", ""}, {"HOME", home}};
    auto restore = qScopeGuard([&] { m_launchEnvironment.clear(); });
    QProcess first;
    QVERIFY(Launch(first));
    QVERIFY(m_peer->WaitFor(P1_PING, TestSupport::ProgramStartMs) >= 0);
    QFile record(home + "/." + own + ".folder");
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QString folder = QString::fromUtf8(record.readAll()).trimmed();
    QVERIFY2(folder.startsWith(temp.FilePath(own) + '-'), qPrintable(folder));
    QVERIFY(QFileInfo::exists(folder + '/' + id));
    QProcess second;
    QVERIFY(Launch(second, {"something"}));
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QProcess closer;
    QVERIFY(Launch(closer, {"--closeall"}));
    QVERIFY(QTest::qWaitFor([&] { return closer.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QCOMPARE(closer.exitCode(), 0);
    QVERIFY(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QCOMPARE(first.exitCode(), 0);
    const QByteArray output = first.readAllStandardOutput() + first.readAllStandardError();
    QVERIFY2(output.contains(QStringLiteral("single instance: %1 belongs to nobody (uid 65534); using %2")
                                 .arg(temp.FilePath(own), folder)
                                 .toUtf8()),
             output.left(2000).constData());
}

void TestConferenceGui::programReloadChain()
{
    QUdpSocket log;
    QVERIFY(log.bind(QHostAddress(QHostAddress::LocalHost), 0));
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("MAIN/LogAddress"), QStringLiteral("127.0.0.1:%1").arg(log.localPort()));
    }
    QByteArray logged;
    connect(&log, &QUdpSocket::readyRead, this, [&] {
        while (log.hasPendingDatagrams()) {
            QByteArray datagram(int(log.pendingDatagramSize()), 0);
            log.readDatagram(datagram.data(), datagram.size());
            logged += datagram + '\n';
        }
    });
    QProcess gui;
    QVERIFY(Launch(gui));
    QVERIFY(m_peer->WaitFor(P1_PING, TestSupport::ProgramStartMs) >= 0);
    QVERIFY(PingFlags(m_peer->ReceivedWithCode(P1_PING).first()) & 0x04);
    QVERIFY(QTest::qWaitFor([&] { return logged.contains("SYSTEM STARTED ["); }, TestSupport::ScaledMs(5000)));
    // The setup-changed chain: each applied type acknowledged, then the form downloaded.
    for (quint8 type : {0, 1, 2})
        QVERIFY(m_peer->Inject(Setup(type, 1)));
    int applied = 0;
    for (quint8 type : {2, 0, 1}) {
        QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_SETUP_APPLY).size() > applied; }, TestSupport::ScaledMs(10000)));
        QCOMPARE(m_peer->ReceivedWithCode(P1_SETUP_APPLY).at(applied).mid(P1HeaderSize), QByteArray(1, char(type)));
        ++applied;
        if (type == 1)
            m_peer->SetForm(plainForm(panelBody, sections));
        QVERIFY(m_peer->Inject(Setup(type, 0)));
    }
    QVERIFY(m_peer->WaitFor(P1_UI_SETUP, TestSupport::ProgramStartMs) >= 0);
    QVERIFY(QTest::qWaitFor([&] { return logged.contains("CONFIG: Configuration updated. Setting GUI ready."); }, TestSupport::ProgramStartMs));
    QVERIFY(QTest::qWaitFor([&] { return IndexOfMessage(m_peer->ReceivedWithCode(P1_SYS_MSG), "RETRST") >= 0; }, TestSupport::ScaledMs(10000)));
    QVERIFY(QTest::qWaitFor([&] { return !(PingFlags(m_peer->ReceivedWithCode(P1_PING).last()) & 0x04); }, TestSupport::ScaledMs(5000)));
    QVERIFY(!m_peer->ReceivedWithCode(P1_CFG).isEmpty());
    QVERIFY(logged.contains("CONFIG: Reloading UI...done"));
    // A second update whose form is refused ends as a failed one: the form kept is reloaded and
    // the position is ready again, its PINGs without the not-ready bit and the locked time-out.
    for (quint8 type : {0, 1, 2})
        QVERIFY(m_peer->Inject(Setup(type, 1)));
    for (quint8 type : {2, 0, 1}) {
        QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_SETUP_APPLY).size() > applied; }, TestSupport::ScaledMs(10000)));
        ++applied;
        if (type == 1)
            m_peer->SetForm(TestSupport::DeepDesignerForm(300));
        QVERIFY(m_peer->Inject(Setup(type, 0)));
    }
    QVERIFY2(QTest::qWaitFor([&] { return logged.contains("CONFIG: Configuration update failed (Receiving config: error: the "
                                                          "received configuration"); },
                             TestSupport::ScaledMs(10000)),
             logged.right(3000).constData());
    QVERIFY(QTest::qWaitFor([&] { return logged.count("CONFIG: Configuration updated. Setting GUI ready.") == 2; },
                            TestSupport::ProgramStartMs));
    QVERIFY(QTest::qWaitFor([&] {
        const QByteArray ping = m_peer->ReceivedWithCode(P1_PING).last();
        return !(PingFlags(ping) & 0x04) && readUInt16LE(ping, P1HeaderSize) != 65535;
    }, TestSupport::ScaledMs(5000)));
    QProcess closer;
    QVERIFY(Launch(closer, {"-ca"}));
    QVERIFY(QTest::qWaitFor([&] { return closer.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QVERIFY(QTest::qWaitFor([&] { return gui.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs));
    QCOMPARE(gui.exitCode(), 0);
    const QByteArray output = gui.readAllStandardError();
    QVERIFY2(!output.contains("AddressSanitizer") && !output.contains("runtime error"), output.right(3000).constData());
}

void TestConferenceGui::programAgainstRealServer()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    const QByteArray form = plainForm(panelBody, sections);
    QVERIFY(server.WriteFile(QStringLiteral("uiConfiguration.ui"), form));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("MAIN/ServerAddress"), QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    }
    m_window = new ConferMain;
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    connect(m_window, &TerminalMain::logWritten, this,
            [this](const QString& line, int level) { m_log << QStringLiteral("%1:%2").arg(level).arg(line); });
    QVERIFY(QTest::qWaitFor([&] { return m_log.contains(QStringLiteral("8:CONFIG: Reloading UI...done")); }, TestSupport::ProgramStartMs));
    QCOMPARE(PageSources(Sources()->widget(1)), QStringList({"A", "B"}));
    QCOMPARE(PageSources(Sources()->widget(2)), QStringList({"t1", "t2"}));
    delete m_window;
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// Against the real terminal server, which knows no channel of the panel's call buttons: the
// operator makes a conference with a call button by touch; the server refuses the call and the
// window shows no running conference.
void TestConferenceGui::failedMemberAgainstRealServer()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY(server.WriteFile(QStringLiteral("uiConfiguration.ui"), plainForm(panelBody, sections)));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("MAIN/ServerAddress"), QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    }
    m_window = new ConferMain;
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    connect(m_window, &TerminalMain::logWritten, this,
            [this](const QString& line, int level) { m_log << QStringLiteral("%1:%2").arg(level).arg(line); });
    QVERIFY(QTest::qWaitFor([&] { return m_log.contains(QStringLiteral("8:CONFIG: Reloading UI...done")); }, TestSupport::ProgramStartMs));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->isGuiLoading(); }, TestSupport::ScaledMs(5000)));
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* line = ChannelOf(cm, QStringLiteral("t1"));
    QVERIFY(line);
    auto* button = qobject_cast<ZURVButton*>(line->widget);
    // To the telephone page.
    QVERIFY(ShowPageOf(button));

    QTest::mouseClick(ui->btConfCreate, Qt::LeftButton);
    QVERIFY(m_window->isConferenceCreateActive());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(line->logicState(), ZURV::LogicErr, TestSupport::ScaledMs(10000));
    QVERIFY(std::any_of(m_log.cbegin(), m_log.cend(),
                        [](const QString& l) { return l.contains(QLatin1String("CID IDENTIFIER NOT FOUND")); }));
    ConferenceManager* conferences = ConferenceManager::instance();
    const int id = conferences->activeConference();
    QVERIFY(id > 0);
    QVERIFY(conferences->members(id).isEmpty());
    QCOMPARE(conferences->elapsedMs(id), qint64(0));
    QCOMPARE(ui->tableConfContents->rowCount(), 0);
    auto* row = qobject_cast<ConferenceInfoWidget*>(ui->tableConfList->cellWidget(0, 0));
    QVERIFY(row);
    QCOMPARE(row->findChild<QLabel*>(QStringLiteral("counterLabel"))->text(), QStringLiteral("0"));
    QCOMPARE(row->findChild<QTableWidget*>(QStringLiteral("chansTable"))->rowCount(), 0);
    // The time does not run.
    const QString time = row->findChild<QLabel*>(QStringLiteral("timeLabel"))->text();
    QTest::qWait(1200);
    QCOMPARE(row->findChild<QLabel*>(QStringLiteral("timeLabel"))->text(), time);
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        qApp->setStyleSheet(themeStyleSheet(QString()));
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/conference-failed-member-real-server.png")));
        qApp->setStyleSheet(QString());
    }
    delete m_window;
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

namespace {

// The mean magnitude of the last samples of a raw 16-bit mono PCM file from byte from on;
// -1 while fewer bytes than asked for are there.
int TailLevel(const QString& file, qint64 from, int bytes)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() - from < bytes)
        return -1;
    f.seek(f.size() - bytes);
    const QByteArray pcm = f.read(bytes);
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    qint64 sum = 0;
    for (int i = 0; i < pcm.size() / 2; ++i)
        sum += std::abs(int(s[i]));
    return int(sum / std::max(1, pcm.size() / 2));
}

} // namespace

// Against the real terminal server with a headset (an ALSA device of the server) and a gateway
// radio: the operator switches the radio's receive on, makes a conference with a SIP position
// by touch and ends it with btConfTerminate. Afterwards the server still mixes the radio into
// the headset's session (its P1 status and its log) and the radio's voice still reaches the
// headset's device.
void TestConferenceGui::radioHeardAfterConferenceAgainstRealServer()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    using GatewayRadioTest::GatewayRadio;
    GatewayRadio radioPeer;
    const quint16 radioServerPort = FreePortPair();
    SipPeer member;
    member.autoAnswer << QStringLiteral("BYE");
    QUdpSocket memberMedia;
    QVERIFY(memberMedia.bind(QHostAddress(QHostAddress::LocalHost), FreePortPair()));
    UdpLogListener serverLog;
    QVERIFY(serverLog.Start());
    const QStringList& serverLines = serverLog.Lines();
    const quint16 sipPort = FreeUdpPort();

    const MediaPortBlock mediaPorts(20);
    QVERIFY2(mediaPorts.IsValid(), "no free block of media ports");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    const QString headsetFile = server.AddAlsaFileOutput(QStringLiteral("zedi_headset"));
    const QByteArray memberButton = "<widget class=\"ZURVButton\" name=\"m1\">" + geometry(400, 200, 150, 70) +
                                    prop("buttonID", "string", "m1") + prop("text", "string", "Member") +
                                    prop("channelID", "uint", "1") +
                                    prop("called", "string",
                                         QStringLiteral("sip:member@127.0.0.1:%1").arg(member.Port()).toUtf8()) +
                                    "</widget>\n";
    Sections headsetSections = sections;
    headsetSections << qMakePair(QByteArray("vexachannels"), QByteArray("2"))
                    << qMakePair(QByteArray("defvexachannels"), QByteArray("2,2,2,2"));
    QVERIFY(server.WriteFile(QStringLiteral("uiConfiguration.ui"),
                             plainForm(radio("rA", "A", 11, 10, 10) + memberButton, headsetSections)));
    QVERIFY2(server.Start(QStringLiteral("[MAIN]\nLogLevel=5\nLogAddress=127.0.0.1:%1\nNetworkIFs=lo\n"
                                         "[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%2\nMediaAddress=127.0.0.1\n"
                                         "MediaPorts=%5\n"
                                         "[RADIO-VEXA.R]\nLocalAddress=127.0.0.1:%3\nRemoteAddress=127.0.0.1:%4\n"
                                         "[AUDIO.HS]\nOutDevice=~audio-head~zedi_headset_#1\n"
                                         "[CHANNEL.1]\nConnection=SIP.A\n[CHANNEL.2]\nConnection=AUDIO.HS\n"
                                         "[CHANNEL.11]\nConnection=RADIO-VEXA.R\n")
                              .arg(serverLog.Port())
                              .arg(sipPort)
                              .arg(radioServerPort)
                              .arg(radioPeer.Port())
                              .arg(mediaPorts.Range(0, 20))
                              .toUtf8()),
             qPrintable(server.Error()));
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("MAIN/ServerAddress"), QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    }
    m_window = new ConferMain;
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
    connect(m_window, &TerminalMain::logWritten, this,
            [this](const QString& line, int level) { m_log << QStringLiteral("%1:%2").arg(level).arg(line); });
    QVERIFY(QTest::qWaitFor([&] { return m_log.contains(QStringLiteral("8:CONFIG: Reloading UI...done")); }, TestSupport::ScaledMs(20000)));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->isGuiLoading(); }, TestSupport::ScaledMs(5000)));
    m_window->resize(1280, 1024);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannelManager* cm = m_window->channelManager();

    // The headset: the server opens its ALSA device once the window activates the channel.
    TerminalChannel* headset = cm->channelById(2);
    QVERIFY(headset);
    if (!QTest::qWaitFor([&] { return headset->lastStatus.sigStatus == CS_UP; }, 30000))
        QSKIP("the terminal server could not open the test ALSA output (ALSA file device) as the headset");
    const uint headsetSession = cm->channelSessionId(headset, false, false);
    QVERIFY(headsetSession);

    // The radio's voice: a square wave of the gateway radio, every 20 ms.
    QByteArray voice;
    for (int i = 0; i < 160; ++i)
        voice.append(char(i % 2 ? 0x80 : 0x00));
    quint16 sequence = 0;
    QTimer talking;
    connect(&talking, &QTimer::timeout, this,
            [&] { radioPeer.Send(radioServerPort, 8, sequence++, -1, QByteArray(), voice); });
    talking.start(20);
    // The SIP position answers every call of the conference.
    int invitesAnswered = 0;
    QTimer answering;
    connect(&answering, &QTimer::timeout, this, [&] {
        const QList<SipMessage> invites = member.Requests(QStringLiteral("INVITE"));
        for (; invitesAnswered < invites.size(); ++invitesAnswered) {
            const QByteArray sdp = QStringLiteral("v=0\r\no=member 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\n"
                                                  "t=0 0\r\nm=audio %1 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\na=sendrecv\r\n")
                                       .arg(memberMedia.localPort())
                                       .toUtf8();
            member.Respond(invites.at(invitesAnswered), 200, QStringLiteral("OK"),
                           {QStringLiteral("Contact: <sip:member@127.0.0.1:%1>").arg(member.Port()),
                            QStringLiteral("Content-Type: application/sdp")},
                           sdp);
        }
    });
    answering.start(20);
    auto reveal = [&](QWidget* w) { return ShowPageOf(w); };
    auto heardOnHeadset = [&](TerminalChannel* c) { return cm->mixedChannels(c, 0).contains(headset); };
    auto headsetHearsRadio = [&](qint64 from) { return TailLevel(headsetFile, from, 4000) > 2000; };

    // Receive on: the server mixes the radio into the headset, and its voice is played there.
    auto* station = m_window->findChild<ZURVRadioStation*>(QStringLiteral("rA"));
    TerminalChannel* radioChannel = ChannelOf(cm, QStringLiteral("rA"));
    QVERIFY(station && radioChannel);
    QVERIFY(reveal(station));
    QTest::mouseClick(station->rxButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(radioChannel->logicStateRx(), ZURV::LogicM, TestSupport::ProgramStartMs);
    QTRY_VERIFY2_WITH_TIMEOUT(heardOnHeadset(radioChannel), qPrintable(serverLines.join('\n').right(TestSupport::MessageTailChars)), TestSupport::ProgramStartMs);
    const uint radioSession = cm->channelSessionId(radioChannel, false, true);
    QVERIFY(radioSession);
    QTRY_VERIFY_WITH_TIMEOUT(headsetHearsRadio(0), TestSupport::ProgramStartMs);

    // A conference with the SIP position, made by touch; the operator hears it on the headset.
    TerminalChannel* line = ChannelOf(cm, QStringLiteral("m1"));
    QVERIFY(line);
    QTest::mouseClick(ui->btConfCreate, Qt::LeftButton);
    QVERIFY(m_window->isConferenceCreateActive());
    auto* lineButton = qobject_cast<ZURVButton*>(line->widget);
    QVERIFY(lineButton && reveal(lineButton));
    QTest::mouseClick(lineButton, Qt::LeftButton);
    ConferenceManager* conferences = ConferenceManager::instance();
    const int id = conferences->activeConference();
    QVERIFY(id > 0);
    QTRY_COMPARE_WITH_TIMEOUT(line->logicState(), ZURV::LogicS, TestSupport::ProgramStartMs);
    QCOMPARE(conferences->members(id), QList<TerminalChannel*>{line});
    QTRY_VERIFY_WITH_TIMEOUT(heardOnHeadset(line), TestSupport::ProgramStartMs);
    QVERIFY(heardOnHeadset(radioChannel));

    // The operator ends the conference.
    QVERIFY(ui->btConfTerminate->isEnabled());
    QTest::mouseClick(ui->btConfTerminate, Qt::LeftButton);
    QVERIFY(!conferences->hasConference(id));
    QVERIFY(m_log.contains(QStringLiteral("8:CONF: upd oper conf=%1 mux=OFF").arg(id)));
    QTRY_COMPARE_WITH_TIMEOUT(line->logicState(), ZURV::LogicNone, TestSupport::ProgramStartMs);

    // The radio is still heard: a second of the headset's audio after the end holds its voice,
    // and the server's mixer still sends the radio to the headset.
    QFile played(headsetFile);
    const qint64 endedAt = played.size();
    QTRY_VERIFY2_WITH_TIMEOUT(headsetHearsRadio(endedAt + 16000), qPrintable(serverLines.join('\n').right(TestSupport::MessageTailChars)),
                              TestSupport::ProgramStartMs);
    QVERIFY(heardOnHeadset(radioChannel));
    QString lastRadioMix;
    for (const QString& l : qAsConst(serverLines))
        if (l.contains(QStringLiteral("MAKE MUX OPERATION [session=%1,").arg(radioSession)) &&
            (l.contains(QLatin1String("- CONNECT")) || l.contains(QLatin1String("- DISCONNECT"))))
            lastRadioMix = l;
    QVERIFY2(lastRadioMix.contains(QStringLiteral("mixer={%1[").arg(headsetSession)) ||
                 lastRadioMix.contains(QStringLiteral(" %1[").arg(headsetSession)),
             qPrintable(lastRadioMix));

    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(reveal(station));
        qApp->setStyleSheet(themeStyleSheet(QString()));
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/conference-ended-radio-heard-real-server.png")));
        qApp->setStyleSheet(QString());
    }
    talking.stop();
    answering.stop();
    delete m_window;
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// The built program on a private X screen: a call to a key of a group that is not shown rings
// with its group marked "<name> *1" beside the shown group's name and on the overview, and the
// mark goes when the call ends; reached by clicks on the screen, twice.
void TestConferenceGui::ringingKeyOnHiddenPageIsMarked()
{
    ZEDI_SCREEN_WITH_ACCESSIBILITY(xvfb, bus);
    m_peer->SetForm(plainForm(panelBody, {{"confg", "0|1|Радио,1|0|Тел"},
                                          {"confs", "0|1|{r1}|R std|0|12|0||3|0|0|0,"
                                                    "1|0|{t1}|Line|sip:100@10.0.0.1|sip:op@10.0.0.1|0||0|0|1|1"}}));
    QProcess gui;
    auto end = qScopeGuard([&gui] {
        gui.kill();
        gui.waitForFinished();
    });
    QVERIFY(StartGuiProgram(gui, QStringLiteral(CONFERENCE_GUI_PATH), m_dir->path(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                            QStringLiteral("xcb"), xvfb.Display(), {}, bus.Environment()));
    bus.Follow(gui.processId());
    // The overview first; its first row, the radio group's button (70 px high, cell widgets do
    // not show on the accessibility bus: the overview's table does), shows that group. Looked for
    // once the panel is built (the position reports itself ready).
    QVERIFY(m_peer->WaitFor(P1_PING, TestSupport::ProgramStartMs) >= 0);
    QVERIFY(QTest::qWaitFor([&] {
        const QList<QByteArray> pings = m_peer->ReceivedWithCode(P1_PING);
        return !pings.isEmpty() && !(PingFlags(pings.last()) & 0x04);
    }, TestSupport::ProgramStartMs));
    const QRect overview = bus.WaitFor(QStringLiteral("layered pane"), QString(), TestSupport::EventWaitMs);
    QVERIFY2(!overview.isNull(), qPrintable(bus.Dump()));
    QVERIFY(xvfb.Click(QRect(overview.topLeft() + QPoint(40, 20), QSize(30, 30))));
    QVERIFY2(!bus.WaitFor(QStringLiteral("label"), QStringLiteral("Радио"), TestSupport::EventWaitMs).isNull(),
             qPrintable(bus.Dump()));
    for (quint32 session : {4801u, 4802u}) {
        P1StatusChannel call = P1Records::incomingCall(session, "sip:100@10.0.0.1", "sip:op@10.0.0.1");
        QVERIFY(m_peer->Inject(P1Records::bytes(call)));
        QVERIFY2(!bus.WaitFor(QStringLiteral("label"), QStringLiteral("Радио\nТел *1"), TestSupport::EventWaitMs).isNull(),
                 qPrintable(bus.Dump()));
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty() && session == 4801) {
            QVERIFY(QDir().mkpath(shots));
            QVERIFY(xvfb.Screen().save(shots + QStringLiteral("/confermain-ringing-elsewhere.png")));
        }
        call.sigStatus = CS_DESTROYED;
        call.mediaStatus = CS_DESTROYED;
        call.cause = 16;
        QVERIFY(m_peer->Inject(P1Records::bytes(call)));
        QVERIFY2(!bus.WaitFor(QStringLiteral("label"), QStringLiteral("Радио"), TestSupport::EventWaitMs).isNull(),
                 qPrintable(bus.Dump()));
    }
}

// The conference window marks its say-again key "isActive" while a say-again replay plays, and
// leaves it alone for a plain playback of the same recording.
void TestConferenceGui::sayAgainKeyMarksReplayOnly()
{
    QVERIFY(StartWithForm(plainForm(callButton("t1", "Alpha", 10, 10))));
    auto* doc = m_window->findChild<shortDoc*>();
    QVERIFY(doc);
    QPushButton* sayAgain = m_window->conferForm()->btSayAgain;
    int from = Received();
    doc->btRecord->click();
    QVERIFY(QTest::qWaitFor([&] { return ReceivedSince(from, P1_SA).size() == 2; }, TestSupport::EventWaitMs));
    P1ActivateChannel sa;
    QVERIFY(AnswerLastActivation(7101, sa));
    QVERIFY(QTest::qWaitFor([&] { return m_window->channelManager()->isShortdocRecording(); }, TestSupport::EventWaitMs));
    // The replay of the last seconds: no conversation of its own is needed.
    doc->btSayagainTime->click();
    from = Received();
    sayAgain->click();
    QVERIFY(doc->isSayAgainActive());
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SP).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(m_peer->Inject(P1Records::bytes(P1Records::fileInfo(7101, QByteArrayLiteral("tel.wav"), 20000))));
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(AnswerLastActivation(7102, sa));
    QVERIFY(QTest::qWaitFor([&] { return doc->btPlayStart->isEnabled(); }, TestSupport::EventWaitMs));
    for (const bool replay : {true, false}) {
        QVERIFY(m_peer->Inject(P1Records::bytes(P1Records::playerInfo(7102, true))));
        QVERIFY(QTest::qWaitFor([&] { return doc->isPlaying(); }, TestSupport::EventWaitMs));
        QCOMPARE(sayAgain->property("isActive").toBool(), replay);
        QVERIFY(m_peer->Inject(P1Records::bytes(P1Records::playerInfo(7102, false))));
        QVERIFY(QTest::qWaitFor([&] { return !doc->isPlaying(); }, TestSupport::EventWaitMs));
        QVERIFY(!sayAgain->property("isActive").toBool());
    }
}

// The toolbar sections of the served form: "toolbar" decides the visibility (the last item of a
// name wins), the page lists decide the pages' buttons in order, an empty entry a gap of 84 px,
// and a stretch closes each page; "btConfigUpdate=2" asks the operator before an update.
void TestConferenceGui::toolbarSectionsPlaceButtons()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"toolbar", "btHold=2|btHold=0|btPriority|btGlobalAnswer=0|btConfigUpdate=2"},
                                                {"toolbar0", "btHold,,btConf"},
                                                {"toolbar1", "btRetrans"}})));
    Ui_ConferMain* ui = m_window->conferForm();
    const auto layoutText = [](QWidget* page) {
        QStringList items;
        for (int i = 0; i < page->layout()->count(); ++i) {
            QLayoutItem* item = page->layout()->itemAt(i);
            if (item->widget())
                items << item->widget()->objectName();
            else if (QSpacerItem* spacer = item->spacerItem())
                items << (spacer->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding
                              ? QStringLiteral("stretch")
                              : QStringLiteral("gap%1x%2").arg(spacer->sizeHint().width()).arg(spacer->sizeHint().height()));
        }
        return items.join(QLatin1Char(','));
    };
    QCOMPARE(layoutText(ui->toolbar0), QStringLiteral("btHold,gap84x1,btConf,stretch"));
    QCOMPARE(layoutText(ui->toolbar1), QStringLiteral("btRetrans,stretch"));
    // A page list shows its buttons whatever "toolbar" says; page buttons no list names stay off.
    QVERIFY(ui->btHold->property("tbvis").toBool());
    QVERIFY(!ui->btIntercept->property("tbvis").toBool() && !ui->btIntercept->isVisibleTo(ui->toolbar1));
    QVERIFY(!ui->btGlobalAnswer->property("tbvis").toBool());
    QVERIFY(ui->btGlobalHangup->property("tbvis").toBool());
    QVERIFY(m_window->manualUpdateMode());
}

// The tool buttons' indicators follow the calls: a call in session gives the global hang-up
// "hasSessions" and the hold key "isActive", its end takes both away again.
void TestConferenceGui::toolbarIndicatorsFollowCalls()
{
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Debug/IgnoreHasVexas"), true);
    }
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    Ui_ConferMain* ui = m_window->conferForm();
    TerminalChannel* line = ChannelOf(m_window->channelManager(), QStringLiteral("t1"));
    QVERIFY(line);
    QVERIFY(!ui->btGlobalHangup->property("hasSessions").toBool());
    for (int round = 0; round < 2; ++round) {
        const int sa = m_peer->ReceivedWithCode(P1_SA).size();
        qobject_cast<ZURVButton*>(line->widget)->click();
        QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_SA).size() > sa; }, TestSupport::EventWaitMs));
        QTRY_VERIFY(ui->btGlobalHangup->property("hasSessions").toBool());
        QVERIFY(ui->btGlobalHangupAlarm->property("hasSessions").toBool());
        P1ActivateChannel activation;
        QVERIFY(AnswerLastActivation(quint32(4400 + round), activation));
        QTRY_VERIFY(ui->btHold->property("isActive").toBool());
        // The call in session keeps "hasSessions" through the update that follows its new state.
        QVERIFY(!QTest::qWaitFor([&] { return !ui->btGlobalHangup->property("hasSessions").toBool(); },
                                 TestSupport::ScaledMs(500)));
        QVERIFY(!ui->btGlobalAnswer->property("hasSessions").toBool());
        QVERIFY(!ui->btIndirect->property("hasIncomingNew").toBool());
        P1StatusChannel end;
        end.session = quint32(4400 + round);
        end.channel = activation.channel;
        end.sigStatus = CS_DESTROYED;
        end.mediaStatus = CS_DESTROYED;
        end.cause = 16;
        QVERIFY(m_peer->Inject(P1Records::bytes(end)));
        QTRY_VERIFY(!ui->btGlobalHangup->property("hasSessions").toBool());
        QVERIFY(!ui->btHold->property("isActive").toBool());
    }
}

// The hang-up key names the call a global hang-up would end, on its own: a call waiting in the
// queue (ringing, not yet answered) by its caller, then the position's own call by its key, and
// "Отбой" again once both are gone.
void TestConferenceGui::hangupKeyNamesItsCall()
{
    {
        std::unique_ptr<QSettings> settings(Settings());
        settings->setValue(QStringLiteral("Debug/IgnoreHasVexas"), true);
    }
    QVERIFY(StartWithForm(plainForm(panelBody, sections)));
    QPushButton* key = m_window->conferForm()->btGlobalHangup;
    QTRY_COMPARE_WITH_TIMEOUT(key->text(), QStringLiteral("Отбой"), TestSupport::EventWaitMs);
    P1StatusChannel queued = P1Records::incomingCall(4951, "sip:2001@10.0.0.7", "sip:op@10.0.0.1");
    QVERIFY(m_peer->Inject(P1Records::bytes(queued)));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(key->text(), QStringLiteral("2001"), TestSupport::EventWaitMs);

    TerminalChannel* line = ChannelOf(m_window->channelManager(), QStringLiteral("t1"));
    QVERIFY(line);
    const int sa = m_peer->ReceivedWithCode(P1_SA).size();
    QTest::mouseClick(qobject_cast<ZURVButton*>(line->widget), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return m_peer->ReceivedWithCode(P1_SA).size() > sa; }, TestSupport::EventWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(key->text(), QStringLiteral("Alpha"), TestSupport::EventWaitMs);
    P1ActivateChannel activation;
    QVERIFY(AnswerLastActivation(4952, activation));
    P1StatusChannel own;
    own.session = 4952;
    own.channel = activation.channel;
    for (P1StatusChannel* end : {&queued, &own}) {
        end->sigStatus = CS_DESTROYED;
        end->mediaStatus = CS_DESTROYED;
        end->cause = 16;
        QVERIFY(m_peer->Inject(P1Records::bytes(*end)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(key->text(), QStringLiteral("Отбой"), TestSupport::EventWaitMs);
}

// The configuration sections the window reads itself, in the reload's order (the terminal
// window's): own SIP addresses, the indirect channel and the alarms before the panel, the
// reserve group last.
void TestConferenceGui::sectionReloads()
{
    QVERIFY(StartWithForm(plainForm(panelBody, {{"alarms", "7|Fire|30|0|#3060c0:#ffffff,x|Bad|1,9|Two"},
                                                {"alarmpaths", "7=3|Tower|sip:tw@10.0.0.50|1|1||12345678901=x"},
                                                {"sips", "sip:a@h,,sip:b@h"},
                                                {"indirectchannels", "12,12,13"},
                                                {"reserveinfo", "3:1,4:2"}})));
    const SaoAlarm* fire = m_window->alarmList()->alarm(7);
    QVERIFY(fire);
    QCOMPARE(fire->alarmName, QStringLiteral("Fire"));
    QCOMPARE(fire->signalDuration, 30);
    QCOMPARE(fire->signalFileId, 0);
    QCOMPARE(fire->voiceFileId, 0);
    QVERIFY2(fire->buttonColor.isEmpty(), qPrintable(fire->buttonColor));
    QCOMPARE(fire->paths.size(), 1);
    QCOMPARE(m_window->alarmList()->size(), 1);
    QCOMPARE(m_window->ownSipAddresses, QStringList({"sip:a@h", "sip:b@h", ""}));
    QCOMPARE(m_window->indirectChannelId, 12u);
    QCOMPARE(m_window->channelManager()->indirectChannelId, 12u);
    QVERIFY(m_window->channelManager()->channelById(12));
    QVERIFY(!m_window->channelManager()->channelById(13));
    QCOMPARE(reserveManager->groupId, 3);
    int at = -1;
    for (const char* line : {"CONFIG: Reloading sips info...", "CONFIG: Reloading resources info...",
                             "CONFIG: Reloading radio channels info...", "CONFIG: Reloading indirect channels...",
                             "CONFIG: Creating indirect channel 12", "CONFIG: Reloading sao config...",
                             "CONFIG: Reloading UI...", "CONFIG: Reloading outer gateways...",
                             "CONFIG: Reloading phonebook...", "CONFIG: Reloading emergency menu...",
                             "CONFIG: Reloading general settings...", "CONFIG: Reloading reserve info..."}) {
        const int next = m_log.indexOf(QStringLiteral("8:") + QLatin1String(line), at + 1);
        QVERIFY2(next > at, line);
        at = next;
    }
}

void TestConferenceGui::themeAndLogSections_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("text"); // "%port": the log listener's
    QTest::addColumn<QString>("line");
    QTest::newRow("theme") << QByteArray("theme") << QByteArray("green") << "CONFIG: Reloading theme...applying 'green'";
    QTest::newRow("logs") << QByteArray("logs") << QByteArray("LogLevel=261|LogAddress=127.0.0.1:%port")
                          << "CONFIG: Reloading log settings...level 5, addr 127.0.0.1:%port";
}

// The served sections "theme" and "logs": stored for the next start and applied at once (the
// style sheets; the log level and the log's network copy); the next reload leaves them.
void TestConferenceGui::themeAndLogSections()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, text);
    QFETCH(QString, line);
    UdpLogListener listener;
    QVERIFY(listener.Start());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(listener.Port());
    text.replace("%port", QByteArray::number(listener.Port()));
    line.replace(QLatin1String("127.0.0.1:%port"), address);
    const int level = terminalLogLevel;
    const QString sheet = qApp->styleSheet();
    const auto restore = qScopeGuard([level, sheet] {
        terminalLogLevel = level;
        qApp->setStyleSheet(sheet);
    });
    terminalLogLevel = 8;
    QVERIFY(StartWithForm(plainForm(panelBody, {{section, text}})));
    QVERIFY2(m_log.contains(QStringLiteral("8:") + line), qPrintable(line));
    const auto check = [&] {
        std::unique_ptr<QSettings> settings(Settings());
        if (section == "theme") {
            QCOMPARE(settings->value(QStringLiteral("Misc/Theme")).toString(), QStringLiteral("green"));
            QCOMPARE(qApp->styleSheet(), themeStyleSheet(QStringLiteral("green")));
        } else {
            QCOMPARE(settings->value(QStringLiteral("MAIN/LogLevel")).toInt(), 5);
            QCOMPARE(terminalLogLevel, 5);
            QCOMPARE(settings->value(QStringLiteral("MAIN/LogAddress")).toString(), address);
            const QString probe = QStringLiteral("conference log %1").arg(m_log.size());
            m_window->writeLog(probe, 0);
            QVERIFY2(listener.WaitFor(probe, TestSupport::EventWaitMs), qPrintable(listener.Tail()));
        }
    };
    check();
    if (QTest::currentTestFailed())
        return;
    m_log.clear();
    m_window->P1GuiReloadRequiredEvent();
    QVERIFY2(m_log.contains(section == "theme" ? QStringLiteral("8:CONFIG: Reloading theme...not needed")
                                               : QStringLiteral("8:CONFIG: Reloading log settings...not needed")),
             qPrintable(m_log.join(QLatin1Char('\n'))));
    check();
}

// The section "general" of the served form: the title's lines on the two title labels, "TM" for
// the style sheets, the settings with their units and defaults, and "MVOL" off disables the
// volume controls with both levels at 0.
void TestConferenceGui::generalSectionApplied()
{
    GeneralSettingsGuard guard;
    const QByteArray title = QByteArray("Конф 1\n\nЗал   2").toBase64();
    QVERIFY(StartWithForm(plainForm(panelBody, {{"general", "TT=" + title + "|TM=3|MVOL=0|AnswerTimeout=20|HSAA=yes|GDocR=-7"}})));
    Ui_ConferMain* ui = m_window->conferForm();
    QCOMPARE(ui->lTerminalName->text(), QStringLiteral("Конф 1"));
    QCOMPARE(ui->lTerminalNameEx->text(), QStringLiteral("Зал 2"));
    QVERIFY(!ui->lTerminalName->property("plaintitle").toBool());
    QCOMPARE(ui->lTerminalName->property("TM").toInt(), 3);
    QCOMPARE(generalSettings.AnswerTimeout, 20000);
    QCOMPARE(generalSettings.ATOR, 20000);
    QVERIFY(generalSettings.HSAA);
    QCOMPARE(generalSettings.GDocR, QStringLiteral("7"));
    QCOMPARE(generalSettings.MaxDuration, 600000);
    QVERIFY(!ui->btVolume->isEnabled() && !ui->sliderVolume->isEnabled());
    QCOMPARE(m_window->channelManager()->radioVolumeOffset, 0.0f);
    QCOMPARE(m_window->channelManager()->telephoneVolumeOffset, 0.0f);
}

ZEDI_TEST_MAIN(TestConferenceGui)
#include "tst_conferencegui.moc"
