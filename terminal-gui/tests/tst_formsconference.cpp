// The dialogs that the terminal and the conference window share (conference room, device
// selector, emergency menu, incoming alarm log) against their tables (forms/conference/*.tsv),
// each built by its own constructor over the channel manager rig; what a table cannot say is
// checked here.
#include <QFile>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include "alarms/alarmerincoming.h"
#include "alarms/emergencymenu.h"
#include "conference/conferencemanager.h"
#include "conference/conferenceroom.h"
#include "core/terminalshared.h"
#include "devices/cdeviceselector.h"
#include "managertestbase.h"
#include "saoalarmlist.h"
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"
#include "zurvbutton.h"

// QtTest runs the private slots in the order they are declared, with initTestCase before them and
// cleanupTestCase after, and runs properties once for each row that properties_data adds. The
// slots share the forms in m_forms and the rig's m_manager and m_panel, so a slot that changes a
// shared form changes it for the slots after it.
class TestFormsConference : public ManagerTestBase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void roomSpacersAndStretches();
    void selectorStretchesAndIcons();
    void emergencyPageLayout();
    void selectorDeviceButtons();

private:
    // The result is null when the registered form is not a T, since qobject_cast checks the real
    // class; callers therefore verify it before use. The name must be one that initTestCase
    // registered.
    template <typename T>
    T* form(const char* name)
    {
        return qobject_cast<T*>(m_forms.get(QString::fromLatin1(name)));
    }

    // The alarm log dialog gets a pointer to this list, so the list has to outlive the forms.
    // Members are destroyed in reverse order, so m_alarms must stay declared before m_forms.
    SaoAlarmList m_alarms;
    FormTable::Forms m_forms;
};

namespace formsconference {

// A panel with a single key. selectorDeviceButtons finds it by its object name, tel, and takes the
// channel that initTestCase made for it.
const char* const panel = R"(<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="ZURVButton" name="tel">
   <property name="buttonID"><string>tel</string></property>
   <property name="called"><string>sip:100@10.0.0.5</string></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>ZURVButton</class><extends>QPushButton</extends><header>zurvbutton.h</header></customwidget>
 </customwidgets>
</ui>)";

QString base64(const QString& text)
{
    // The text goes through UTF-8 first so that Cyrillic captions survive. Base64 output contains
    // neither a bar nor a comma, so an encoded field cannot be mistaken for the separators of the
    // scenario strings.
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The spacer at a layout's index, or none.
QSpacerItem* spacerAt(QLayout* layout, int index)
{
    // itemAt() gives null for an index out of range, and spacerItem() gives null for a widget or a
    // nested layout. A missing layout, a wrong index and an item of another kind thus all end as
    // nullptr, which the callers verify.
    QLayoutItem* item = layout ? layout->itemAt(index) : nullptr;
    return item ? item->spacerItem() : nullptr;
}

QImage picture(const QIcon& icon, QIcon::Mode mode, QIcon::State state, const QSize& size)
{
    // QImage's comparison looks at the pixel format as well as the pixels, so both pictures are
    // brought to the same format first.
    return icon.pixmap(size, mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace formsconference

void TestFormsConference::initTestCase()
{
    setUpConfigDirectory();
    settingsFilePath = m_dir.filePath(QStringLiteral("config/terminal-gui.conf"));
    dialHistoryFilePath = m_dir.filePath(QStringLiteral("config/dialhistory.conf"));
    // The forms start without calls kept from an earlier run. If the file does not exist, remove()
    // just returns false, which is ignored.
    QFile::remove(dialHistoryFilePath);
    setUpRig(formsconference::panel);
    // Each key needs its channel before the forms are used: selectorDeviceButtons asks
    // channelForButton() for the one made here.
    for (ZURVButton* b : m_panel->findChildren<ZURVButton*>())
        m_manager->createButtonChannel(b);
    m_manager->indirectChannelId = 60;
    // The conference manager is a single shared instance, so its state is cleared before the forms
    // are built and again in cleanupTestCase.
    ConferenceManager::instance()->reset();

    // The factories read m_manager at the moment they run, so the rig has to be set up before one
    // is called.
    m_forms.add(QStringLiteral("ConferenceRoom"), [this] { return new ConferenceRoom(m_manager); });
    m_forms.add(QStringLiteral("cdeviceselector"), [this] { return new cdeviceselector(m_manager); });
    m_forms.add(QStringLiteral("alarmerIncoming"), [this] { return new alarmerIncoming(m_manager, &m_alarms); });
    m_forms.add(QStringLiteral("emergencyMenu"), [this] {
        auto* menu = new emergencyMenu(m_manager);
        // Scenario 3 with eight keys: the first two go to the left column, the last six to the bottom row.
        QStringList buttons;
        // Key 1 becomes "1", the encoded caption Д1 and an encoded call address whose user part is
        // 91, joined by bars. The first arg() fills %1, and the two-argument arg() then fills %2
        // and %3 in one pass.
        for (int key = 1; key <= 8; ++key)
            buttons << QStringLiteral("%1|%2|%3")
                           .arg(key)
                           .arg(formsconference::base64(QStringLiteral("Д%1").arg(key)),
                                formsconference::base64(QStringLiteral("sip:9%1@10.0.0.5").arg(key)));
        // The list of key numbers has commas of its own, so it is encoded like the two texts.
        // Scenario 3 and key 1 come back in the object name EMenuButton_3_1, which
        // emergencyPageLayout looks for; change the numbers in both places.
        const QString scenario = QStringLiteral("3|%1|%2|%3")
                                     .arg(formsconference::base64(QStringLiteral("Пожар")),
                                          formsconference::base64(QStringLiteral("Покинуть здание")),
                                          formsconference::base64(QStringLiteral("1,2,3,4,5,6,7,8")));
        menu->setScenarios(scenario, buttons.join(QLatin1Char(',')));
        return menu;
    });
}

void TestFormsConference::cleanupTestCase()
{
    // The forms were built over the manager, so they are deleted while it still exists; the rig
    // goes last.
    m_forms.clear();
    ConferenceManager::instance()->reset();
    tearDownRig();
}

void TestFormsConference::properties_data()
{
    // QtTest needs the column before any row is added. The folder macro must expand to a string
    // literal, because QStringLiteral accepts nothing else.
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_CONFERENCE_DIR)));
}

void TestFormsConference::properties()
{
    FORM_TABLE_CHECK(m_forms);
}

// The room's tool column spacer, which the table has no column for.
void TestFormsConference::roomSpacersAndStretches()
{
    auto* room = form<ConferenceRoom>("ConferenceRoom");
    QVERIFY(room);
    auto* bar = room->findChild<QWidget*>(QStringLiteral("pConfEditToolbar"));
    QVERIFY(bar);
    auto* tools = qobject_cast<QVBoxLayout*>(bar->layout());
    QVERIFY(tools);
    // Index 3 of five items: three tools stand above the spacer and one item below it. A tool
    // added or taken away moves the spacer, so this index and the count below change together.
    QSpacerItem* spacer = formsconference::spacerAt(tools, 3);
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), QSize(20, 40));
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(tools->count(), 5);
}

// The selector's spacers and stretches and the mute key's second picture.
void TestFormsConference::selectorStretchesAndIcons()
{
    auto* selector = form<cdeviceselector>("cdeviceselector");
    QVERIFY(selector);
    auto* receive = selector->findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout_2"));
    auto* send = selector->findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout_3"));
    QVERIFY(receive && send);
    // In the receive row the spacer follows the first two items, while in the send row it comes
    // first and the items follow it.
    QSpacerItem* after = formsconference::spacerAt(receive, 2);
    QVERIFY(after);
    QCOMPARE(after->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QVERIFY(formsconference::spacerAt(send, 0));
    auto* row2 = selector->findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout_5"));
    QVERIFY(row2);
    QCOMPARE(row2->stretch(0), 1);
    auto* ptt = selector->findChild<QGridLayout*>(QStringLiteral("gridLayout_4"));
    QVERIFY(ptt);
    QCOMPARE(ptt->rowStretch(1), 1);

    auto* mute = selector->findChild<QToolButton*>(QStringLiteral("btMuteIncoming"));
    QVERIFY(mute);
    const QSize size = mute->iconSize();
    // The key is asked for its checked picture, the reference icon for its only one, both at the
    // key's icon size. An icon without an On picture falls back to its Off picture, which shows
    // here as a difference.
    QCOMPARE(formsconference::picture(mute->icon(), QIcon::Normal, QIcon::On, size),
             formsconference::picture(QIcon(QStringLiteral(":/images/incoming_call_mute_on.png")), QIcon::Normal,
                                      QIcon::Off, size));
    auto* number = mute->findChild<QLabel*>(QStringLiteral("lIncomingVoiceNum"));
    QVERIFY(number);
    // With this attribute, mouse events over the number go to the key beneath it.
    QVERIFY(number->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The scenario page's column, spacers and the scenario buttons' larger font.
void TestFormsConference::emergencyPageLayout()
{
    auto* menu = form<emergencyMenu>("emergencyMenu");
    QVERIFY(menu);
    auto* tabs = menu->findChild<QTabWidget*>(QStringLiteral("tabsScenarios"));
    QVERIFY(tabs);
    auto* close = menu->findChild<QPushButton*>(QStringLiteral("btClose"));
    QCOMPARE(tabs->cornerWidget(Qt::BottomRightCorner), close);
    QCOMPARE(close->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QWidget* page = tabs->widget(0);
    QVERIFY(page);
    auto* grid = page->findChild<QGridLayout*>(QStringLiteral("gridLayout_tab1"));
    QVERIFY(grid);
    QCOMPARE(grid->columnStretch(1), 1);
    QCOMPARE(grid->columnMinimumWidth(1), 1);
    auto* left = page->findChild<QVBoxLayout*>(QStringLiteral("verticalLayout_ButtonsLeft"));
    auto* bottom = page->findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout_ButtonsBottom"));
    QVERIFY(left && bottom);
    QSpacerItem* top = formsconference::spacerAt(left, 0);
    QVERIFY(top);
    QCOMPARE(top->sizeHint(), QSize(10, 10));
    QCOMPARE(top->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // The six keys of the bottom row, 3 to 8, take places 0 to 5, so the spacer stands at 6. A
    // different number of keys in initTestCase's scenario moves it.
    QSpacerItem* gap = formsconference::spacerAt(bottom, 6);
    QVERIFY(gap);
    QCOMPARE(gap->sizeHint(), QSize(10, 10));
    QCOMPARE(gap->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    // Two pixels or three points larger than a plain call button on the menu, and bold.
    QFont base;
    {
        // The plain key is a child of the menu so that it gets the font a key has there. The inner
        // scope deletes it before the page is searched, leaving only the copy of its font.
        ZURVButton plain(menu);
        base = plain.font();
    }
    auto* button = page->findChild<ZURVButton*>(QStringLiteral("EMenuButton_3_1"));
    QVERIFY(button);
    QFont larger = base;
    // pixelSize() is -1 for a font set in points, so only one of the two units can be raised: 14
    // pixels become 16, or 10 points become 13.
    if (base.pixelSize() > 0)
        larger.setPixelSize(base.pixelSize() + 2);
    else
        larger.setPointSize(base.pointSize() + 3);
    // The text fitting keeps the size in pixels; a short text keeps it whole.
    QCOMPARE(button->font().pixelSize(), larger.pixelSize() > 0 ? larger.pixelSize() : QFontInfo(larger).pixelSize());
    QCOMPARE(button->font().weight(), 75);
}

// The device keys the selector makes for a telephone channel: a headset in both grids, a PTT
// device in its holder, and the spacer that keeps a short grid four keys high.
void TestFormsConference::selectorDeviceButtons()
{
    // The channel numbers 7 and 9 return below in the tooltip and in the keys' channelid property,
    // which is how the two devices are told apart.
    TerminalChannel* headset = device(7, "Headset_#1", 707);
    TerminalChannel* pedal = device(9, "Tangenta_x4", 709);
    auto* tel = m_panel->findChild<ZURVButton*>(QStringLiteral("tel"));
    TerminalChannel* call = m_manager->channelForButton(tel);
    QVERIFY(call);
    // A selector of its own, so that the channel and device keys set here do not alter the shared
    // form.
    cdeviceselector selector(m_manager);
    selector.setChannel(call);
    selector.setVexaChannels({headset, pedal});
    auto* receive = selector.findChild<QWidget*>(QStringLiteral("wdReceiveDevices"));
    QVERIFY(receive);
    const QList<QToolButton*> keys = receive->findChildren<QToolButton*>();
    // Two devices were given but one receive key is expected: the pedal gets none.
    QCOMPARE(keys.size(), 1);
    QToolButton* key = keys.first();
    QCOMPARE(key->minimumSize(), QSize(58, 58));
    QCOMPARE(key->maximumSize(), QSize(58, 58));
    QCOMPARE(key->focusPolicy(), Qt::NoFocus);
    QVERIFY(key->isCheckable());
    QVERIFY(key->autoRaise());
    QCOMPARE(key->toolTip(), QStringLiteral("%1 (канал 7)").arg(headset->deviceDisplayName()));
    QCOMPARE(key->property("channelid").toUInt(), 7u);
    QVERIFY(key->property("vexa_indicator").toBool());
    // One key in column 0; the spacer below it fills the other three rows.
    auto* grid = qobject_cast<QGridLayout*>(receive->layout());
    QVERIFY(grid);
    QSpacerItem* spacer = nullptr;
    // spacerItem() is null for a key, so the assignment leaves spacer null and the search goes on;
    // it ends at the first spacer.
    for (int i = 0; i < grid->count() && !spacer; ++i)
        if ((spacer = grid->itemAt(i)->spacerItem())) {
            int row, column, rows, columns;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            QCOMPARE(column, 0);
            QCOMPARE(rows, 3);
            QCOMPARE(spacer->sizeHint(), QSize(58, 58));
            QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        }
    // The checks inside the loop run only if a spacer turns up, so its presence is checked
    // separately.
    QVERIFY(spacer);

    auto* ptt = selector.findChild<QWidget*>(QStringLiteral("wdPtt"));
    QVERIFY(ptt);
    // The headset keys its calls too: each PTT device has a holder; the pedal's is looked at.
    QWidget* holder = nullptr;
    // The holders share the object name underlay, so the right one is found through the channelid
    // of the key inside it. A holder without a key is passed over by the null test.
    for (QWidget* h : ptt->findChildren<QWidget*>(QStringLiteral("underlay")))
        if (auto* k = h->findChild<QToolButton*>(); k && k->property("channelid").toUInt() == 9u)
            holder = h;
    QVERIFY(holder);
    QCOMPARE(holder->minimumSize(), QSize(74, 66));
    QCOMPARE(holder->maximumSize(), QSize(74, 66));
    auto* row = qobject_cast<QHBoxLayout*>(holder->layout());
    QVERIFY(row);
    QCOMPARE(row->spacing(), 0);
    QCOMPARE(row->contentsMargins(), QMargins(2, 0, 2, 0));
    QCOMPARE(row->indexOf(holder->findChild<QToolButton*>()), 0);
    // The selector lets go of the call's channel before it is destroyed at the end of the slot.
    selector.setChannel(nullptr);
}

// The Q_OBJECT class is declared in this .cpp, so its moc output has to be included here, after
// the class.
ZEDI_TEST_MAIN(TestFormsConference)
#include "tst_formsconference.moc"
