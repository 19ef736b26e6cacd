// The radio tool, operator and conference room forms, checked against their tables: each form
// built by its class's constructor over the scripted P1 peer and the channel manager, under the
// program's base theme.
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QToolButton>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QtTest>

#include <typeindex>
#include <typeinfo>

#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

#include "managertestbase.h"
#include "gui/clickablelabel.h"
#include "gui/flowlayout.h"
#include "conference/conferencemanager.h"
#include "conference/conferenceroom.h"
#include "core/terminalshared.h"
#include "core/terminalstartup.h"
#include "devices/cvoiceselector.h"
#include "devices/devicetester.h"
#include "devices/voiceeventselector.h"
#include "dialer/dialer.h"
#include "dialer/screenkeyboard.h"
#include "operators/operatorlogindialog.h"
#include "operators/roleselector.h"
#include "radio/radiofreq.h"
#include "radio/radiolistitemdelegate.h"
#include "radio/selcaller.h"
#include "radio/shortdoc.h"
#include "radio/shortdocitemdelegate.h"
#include "widgets/textslider.h"

namespace {

// The UI description handed to setUpRig(): one bare QWidget without children, since the forms
// under test are built by their own constructors and not from this text.
const char* const emptyPanel = R"(<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel"/>
</ui>)";

} // namespace

// Qt Test runs initTestCase() first, then the test slots in the order declared, and
// cleanupTestCase() last. A slot ending in _data fills the rows for the slot of the same name,
// which then runs once per row. The slots ask m_forms for a form by name; deviceTesterColumns()
// alone builds its own. A failed QVERIFY or QCOMPARE returns from the slot at once, so the checks
// after it are skipped for that row.
class TestFormsRadiotools : public ManagerTestBase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void properties_data();
    void properties();
    void slidersHaveNoText();
    void fixedAtBuiltSize_data();
    void fixedAtBuiltSize();
    void itemDelegates_data();
    void itemDelegates();
    void selcallerFrequencyLabel();
    void loginKeys();
    void screenKeyboardWindow();
    void deviceTesterColumns();
    void stretchesAndSpacers_data();
    void stretchesAndSpacers();
    void conferenceSourcePages();

private:
    // Factories keyed by form name. The same names appear as strings in the rows and slots below,
    // so a key renamed in initTestCase() has to be renamed there too.
    FormTable::Forms m_forms;
    // roleSelector is given the addresses of this string and of the list below, so both are
    // members and outlive the call that builds the form. Nothing here fills them: the dialog
    // starts with no current role and no role names.
    QString m_currentRole;
    QStringList m_roleNames;
};

void TestFormsRadiotools::initTestCase()
{
    // The directory comes first because the three paths below lie in its config folder. The paths
    // in turn are set before any form is built, so a constructor that reads them finds these
    // locations.
    setUpConfigDirectory();
    // No stored settings or history: every form shows its defaults.
    settingsFilePath = m_dir.filePath("config/terminal-gui.conf");
    selcalHistoryFilePath = m_dir.filePath("config/selcalhistory.conf");
    dialHistoryFilePath = m_dir.filePath("config/dialhistory.conf");
    setUpRig(emptyPanel);
    // The program's base theme: several forms take their fonts and sizes from it.
    qApp->setStyleSheet(themeStyleSheet(QString()));
    m_manager->indirectChannelId = 60;
    // The conference manager is a single shared instance, so its state would outlast this class.
    // It is reset here before the forms are built and again in cleanupTestCase().
    ConferenceManager::instance()->reset();
    // The lambdas capture this, not the manager pointer, so m_manager is read when a factory runs.
    // It must be valid then, which is why setUpRig() comes earlier.
    m_forms.add("radioFreq", [this] { return new radioFreq(m_manager); });
    m_forms.add("shortDoc", [this] { return new shortDoc(m_manager); });
    m_forms.add("Selcaller", [this] { return new Selcaller(m_manager); });
    m_forms.add("OperatorLoginDialog", [this] { return new OperatorLoginDialog(m_manager); });
    m_forms.add("DeviceTester", [this] { return new DeviceTester(m_manager); });
    m_forms.add("ScreenKeyboard", [] { return new ScreenKeyboard; });
    m_forms.add("roleSelector", [this] { return new roleSelector(&m_currentRole, &m_roleNames); });
    m_forms.add("cvoiceselector", [this] { return new cvoiceselector(m_manager); });
    m_forms.add("voiceeventSelector", [this] { return new voiceeventSelector(m_manager); });
    m_forms.add("ConferenceRoom", [this] { return new ConferenceRoom(m_manager); });
}

// Takes things down in the reverse order of setup. The forms were built over m_manager, so m_forms
// is cleared while the rig still stands, and tearDownRig() comes last.
void TestFormsRadiotools::cleanupTestCase()
{
    m_forms.clear();
    qApp->setStyleSheet(QString());
    ConferenceManager::instance()->reset();
    tearDownRig();
}

void TestFormsRadiotools::properties_data()
{
    // Qt Test needs the columns declared before the first row is added. The folder macro has to
    // expand to a plain string literal, because QStringLiteral works on literals only.
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_RADIOTOOLS_DIR)));
}

void TestFormsRadiotools::properties()
{
    FORM_TABLE_CHECK(m_forms);
}

// TextSlider's text is no Qt property: the table cannot read it.
void TestFormsRadiotools::slidersHaveNoText()
{
    // Each pair is a form's key in m_forms and the object name of a slider inside it. The slider's
    // name doubles as the failure message, which tells which pair went wrong.
    const struct {
        const char* form;
        const char* slider;
    } sliders[] = {{"radioFreq", "sliderSQLValue"}, {"radioFreq", "sliderSelflistenVolume"}};
    for (const auto& s : sliders) {
        QWidget* form = m_forms.get(QLatin1String(s.form));
        QVERIFY(form);
        auto* slider = form->findChild<TextSlider*>(QLatin1String(s.slider));
        QVERIFY2(slider, s.slider);
        // A null QString compares equal to an empty one, so a slider whose text was set to ""
        // passes as well.
        QCOMPARE(slider->text(), QString());
    }
}

// Dialogs that fix themselves at the size their contents give them.
void TestFormsRadiotools::fixedAtBuiltSize_data()
{
    QTest::addColumn<QString>("form");
    // The form's key serves both as the row's name in the test output and as its data. A form
    // added here must also be registered in initTestCase().
    for (const char* form : {"shortDoc", "Selcaller", "OperatorLoginDialog", "roleSelector", "voiceeventSelector"})
        QTest::newRow(form) << QString::fromLatin1(form);
}

void TestFormsRadiotools::fixedAtBuiltSize()
{
    QFETCH(QString, form);
    QWidget* w = m_forms.get(form);
    QVERIFY(w);
    // setFixedSize() gives a widget the same minimum and maximum. Comparing both with size() also
    // shows that the form really has that size now. A form left resizable fails on the maximum,
    // which Qt sets to 16777215 in each direction by default.
    QCOMPARE(w->minimumSize(), w->size());
    QCOMPARE(w->maximumSize(), w->size());
}

// The row painters of the lists: the exact class, a plain one where the style sheet paints.
void TestFormsRadiotools::itemDelegates_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("delegate");
    QTest::newRow("radio list") << "radioFreq" << "lwRadios" << "RadioListItemDelegate";
    QTest::newRow("conversations") << "shortDoc" << "lwRecords" << "ShortdocItemDelegate";
    // QStyledItemDelegate is what a Qt item view uses when no other delegate is set, so this row
    // and the next fail as soon as a custom painter is installed on those lists.
    QTest::newRow("roles") << "roleSelector" << "listRoles" << "QStyledItemDelegate";
    QTest::newRow("incoming-call signals") << "voiceeventSelector" << "lwData" << "QStyledItemDelegate";
}

void TestFormsRadiotools::itemDelegates()
{
    QFETCH(QString, form);
    QFETCH(QString, list);
    QFETCH(QString, delegate);
    // The painters declare no meta-object of their own: the C++ type tells them apart.
    const QMap<QString, std::type_index> types{
        {QStringLiteral("RadioListItemDelegate"), typeid(RadioListItemDelegate)},
        {QStringLiteral("ShortdocItemDelegate"), typeid(ShortdocItemDelegate)},
        {QStringLiteral("QStyledItemDelegate"), typeid(QStyledItemDelegate)}};
    QWidget* w = m_forms.get(form);
    QVERIFY(w);
    auto* view = w->findChild<QAbstractItemView*>(list);
    QVERIFY(view);
    QAbstractItemDelegate* painter = view->itemDelegate();
    QVERIFY(painter);
    // typeid on the dereferenced pointer gives the object's run-time type, and the match is exact:
    // a subclass of QStyledItemDelegate fails where the plain class is expected, though a cast
    // would accept it. type_index has no default constructor, so value() needs a fallback.
    // typeid(void) matches no object, which makes a delegate name absent from the map fail.
    QVERIFY2(std::type_index(typeid(*painter)) == types.value(delegate, typeid(void)), typeid(*painter).name());
}

// The frequency label inside the call button, holding the two indicators; none takes a touch.
void TestFormsRadiotools::selcallerFrequencyLabel()
{
    QWidget* dialog = m_forms.get(QStringLiteral("Selcaller"));
    QVERIFY(dialog);
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("btFreq"));
    QVERIFY(label);
    // Its size is bounded by the style sheet's rule for "btFreq" (at least 122 px wide, 26 px high).
    QCOMPARE(label->pos(), QPoint(10, 8));
    auto* rx = dialog->findChild<QPushButton*>(QStringLiteral("btRx"));
    auto* tx = dialog->findChild<QPushButton*>(QStringLiteral("btTx"));
    QVERIFY(rx && tx);
    // pos() counts from the top left corner of the parent widget, so the second indicator sits 14
    // px below the first (15 - 1), in the same column.
    QCOMPARE(rx->pos(), QPoint(1, 1));
    QCOMPARE(tx->pos(), QPoint(1, 15));
    // With this attribute a mouse event goes to whatever lies beneath, so a press on the label or
    // an indicator still reaches the call button. The casts give the braced list a single element
    // type, without which the loop does not compile.
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(rx), static_cast<QWidget*>(tx)})
        QVERIFY2(w->testAttribute(Qt::WA_TransparentForMouseEvents), qPrintable(w->objectName()));
}

// The login form's on-screen keys, which have no object names.
void TestFormsRadiotools::loginKeys()
{
    QWidget* dialog = m_forms.get(QStringLiteral("OperatorLoginDialog"));
    QVERIFY(dialog);
    auto* keyboard = dialog->findChild<QWidget*>(QStringLiteral("pKeyboard"));
    QVERIFY(keyboard);
    const QList<QPushButton*> keys = keyboard->findChildren<QPushButton*>();
    // Without this check an empty keyboard would skip the loop, and only the toggle count at the
    // end would fail.
    QVERIFY(!keys.isEmpty());
    int toggles = 0;
    for (QPushButton* key : keys) {
        // A missing property reads as an invalid QVariant, whose toInt() is 0. The check below
        // therefore catches both a key without a code and one whose code is zero.
        const int code = key->property("kbkey").toInt();
        QVERIFY2(code != 0, qPrintable(key->text()));
        QCOMPARE(key->iconSize(), QSize(48, 48));
        QVERIFY(key->minimumWidth() >= 60 && key->minimumHeight() >= 60);
        // A key that took the focus would pull it away from the field being typed into.
        // autoDefault is checked too because a QPushButton inside a QDialog has it on by default,
        // and Enter could then click a key.
        QCOMPARE(key->focusPolicy(), Qt::NoFocus);
        QCOMPARE(key->autoDefault(), false);
        // Only the keys with these two codes stay down when pressed; every other key must not be
        // checkable. Each toggle adds 1 to the sum, which has to end at 2.
        const bool toggle = code == Qt::Key_Shift || code == 164;
        QCOMPARE(key->isCheckable(), toggle);
        toggles += toggle;
    }
    QCOMPARE(toggles, 2);
}

// The keyboard's window and its flow of keys without gaps.
void TestFormsRadiotools::screenKeyboardWindow()
{
    QWidget* keyboard = m_forms.get(QStringLiteral("ScreenKeyboard"));
    QVERIFY(keyboard);
    const Qt::WindowFlags flags = keyboard->windowFlags();
    // Window types are values that share bits, not independent flags, so the type is masked out
    // and compared whole. The hints are separate bits and can be tested one by one.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    // dynamic_cast works whether or not FlowLayout declares Q_OBJECT, and it yields null for a
    // keyboard without a layout, which the next line catches.
    auto* flow = dynamic_cast<FlowLayout*>(keyboard->layout());
    QVERIFY(flow);
    QCOMPARE(flow->contentsMargins(), QMargins());
    QCOMPARE(flow->horizontalSpacing(), 0);
    QCOMPARE(flow->verticalSpacing(), 0);
    const QList<QPushButton*> keys = keyboard->findChildren<QPushButton*>();
    QCOMPARE(flow->count(), keys.size());
    for (QPushButton* key : keys)
        QCOMPARE(key->focusPolicy(), Qt::NoFocus);
    // Counted from the end, so keys may be added in front without changing the index. With 50 keys
    // this is index 39, followed by ten more up to "9" at index 49. The order is that of the
    // keyboard's child list.
    QCOMPARE(keys.at(keys.size() - 11)->text(), QStringLiteral("_"));
    QCOMPARE(keys.at(keys.size() - 11)->property("letter").toString(), QStringLiteral("( )"));
    QCOMPARE(keys.last()->text(), QStringLiteral("9"));
}

// Stretch factors and spacers, which the table has no property for. "at" is the index in a box
// layout or the row (with "column") in a grid; a spacer's value is the direction it grows in.
void TestFormsRadiotools::stretchesAndSpacers_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QSize>("size"); // a spacer's size where given
    // Qt::Horizontal is 1 and Qt::Vertical is 2. They share the "expected" column with the stretch
    // factors, so what the number means depends on "what".
    const int v = int(Qt::Vertical), h = int(Qt::Horizontal);
    QTest::newRow("radioFreq notice text") << "radioFreq" << "horizontalLayout_3" << "stretch" << 1 << 0 << 1 << QSize();
    // For "columnStretch" the "at" value is the column index, and "column" is not used. The
    // stretch checks on box layouts and rows ignore "column" as well.
    QTest::newRow("radioFreq controls column") << "radioFreq" << "gridLayout_8" << "columnStretch" << 0 << 0 << 1 << QSize();
    QTest::newRow("radioFreq panels spacer") << "radioFreq" << "verticalLayout" << "spacer" << 6 << 0 << v << QSize();
    // The one row that gives a size. QSize() in the others is (-1, -1), which isValid() rejects,
    // so their size hint is not compared.
    QTest::newRow("shortDoc parameter spacer") << "shortDoc" << "gridLayout_5" << "spacer" << 1 << 0 << v << QSize(20, 40);
    QTest::newRow("login top row") << "OperatorLoginDialog" << "gridLayout" << "rowStretch" << 0 << 0 << 1 << QSize();
    QTest::newRow("login bottom row") << "OperatorLoginDialog" << "gridLayout" << "rowStretch" << 4 << 0 << 1 << QSize();
    QTest::newRow("login left spacer") << "OperatorLoginDialog" << "gridLayout" << "spacer" << 1 << 0 << h << QSize();
    QTest::newRow("login right spacer") << "OperatorLoginDialog" << "gridLayout" << "spacer" << 1 << 3 << h << QSize();
    QTest::newRow("login spacer under the list") << "OperatorLoginDialog" << "gridLayout_2" << "spacer" << 3 << 0 << v << QSize();
    QTest::newRow("login spacer over the buttons") << "OperatorLoginDialog" << "gridLayout_2" << "spacer" << 6 << 0 << v << QSize();
    QTest::newRow("signals spacer") << "cvoiceselector" << "horizontalLayout_2" << "spacer" << 2 << 0 << h << QSize();
}

void TestFormsRadiotools::stretchesAndSpacers()
{
    QFETCH(QString, form);
    QFETCH(QString, layout);
    QFETCH(QString, what);
    QFETCH(int, at);
    QFETCH(int, column);
    QFETCH(int, expected);
    QFETCH(QSize, size);
    QWidget* w = m_forms.get(form);
    QVERIFY(w);
    auto* l = w->findChild<QLayout*>(layout);
    QVERIFY2(l, qPrintable(layout));
    // At most one of these two casts succeeds. The stretch branches insist on the kind of layout
    // they need, while the spacer branch handles both.
    auto* grid = qobject_cast<QGridLayout*>(l);
    auto* box = qobject_cast<QBoxLayout*>(l);
    if (what == QLatin1String("stretch")) {
        QVERIFY(box);
        QCOMPARE(box->stretch(at), expected);
    } else if (what == QLatin1String("rowStretch")) {
        QVERIFY(grid);
        QCOMPARE(grid->rowStretch(at), expected);
    } else if (what == QLatin1String("columnStretch")) {
        QVERIFY(grid);
        QCOMPARE(grid->columnStretch(at), expected);
    } else {
        // Any other value of "what" ends up here. A grid is asked for the cell at row and column;
        // another layout is asked by index, and that index counts widgets, nested layouts and
        // spacers alike.
        QLayoutItem* item = grid ? grid->itemAtPosition(at, column) : l->itemAt(at);
        QVERIFY(item);
        QSpacerItem* spacer = item->spacerItem();
        QVERIFY2(spacer, "no spacer there");
        // The result is a set of flags, so the match is exact: a spacer that grows both ways gives
        // 3 and one that does not grow gives 0, and neither equals 1 or 2.
        QCOMPARE(int(spacer->expandingDirections()), expected);
        if (size.isValid())
            QCOMPARE(spacer->sizeHint(), size);
    }
}

// The set-up dialog's device columns and placeholders, built for the devices it is given.
void TestFormsRadiotools::deviceTesterColumns()
{
    // A dialog of its own, so the devices given here do not alter the one registered in m_forms.
    // It is destroyed when the slot returns.
    DeviceTester tester(m_manager);
    TerminalChannel* headset = device(7, "Headset_#1", 707);
    // One headset must produce a column on both pages, so it has to count as listener and talker
    // before the loop below makes sense.
    QVERIFY(headset->isListenerDevice() && headset->isTalkerDevice());
    // Finds the single widget in a page's group box, or returns null if the box or its layout is
    // absent or the layout holds any number of items but one. The callers verify the pointer,
    // because QVERIFY contains a bare return and cannot stand in a lambda that returns a value.
    const auto column = [&tester](const char* page) -> QWidget* {
        auto* box = tester.findChild<QGroupBox*>(QLatin1String(page));
        if (!box || !box->layout() || box->layout()->count() != 1)
            return nullptr;
        return box->layout()->itemAt(0)->widget();
    };
    tester.setDeviceChannels({headset});
    for (const char* page : {"gbRx", "gbTx"}) {
        QWidget* c = column(page);
        QVERIFY2(c, page);
        // The fixed height has to hold all three rows: 300 less the 58 px button, two gaps of 4
        // and the slider's minimum of 194 leaves 40 px for the label.
        QCOMPARE(c->minimumSize(), QSize(58, 300));
        QCOMPARE(c->maximumSize(), QSize(58, 300));
        auto* grid = qobject_cast<QGridLayout*>(c->layout());
        QVERIFY(grid);
        QCOMPARE(grid->spacing(), 4);
        QCOMPARE(grid->contentsMargins(), QMargins());
        QCOMPARE(grid->count(), 3);
        auto* label = qobject_cast<ClickableLabel*>(grid->itemAtPosition(0, 0)->widget());
        auto* slider = qobject_cast<TextSlider*>(grid->itemAtPosition(1, 0)->widget());
        auto* button = qobject_cast<QToolButton*>(grid->itemAtPosition(2, 0)->widget());
        QVERIFY(label && slider && button);
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(label->text(), QStringLiteral("+0.0"));
        QCOMPARE(slider->orientation(), Qt::Vertical);
        QCOMPARE(slider->minimumSize(), QSize(58, 194));
        QCOMPARE(slider->maximumWidth(), 58);
        QCOMPARE(slider->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(slider->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(slider->focusPolicy(), Qt::NoFocus);
        QCOMPARE(slider->pageStep(), 1);
        QCOMPARE(slider->minimum(), -40);
        QCOMPARE(slider->maximum(), 20);
        QCOMPARE(slider->toolTip(), button->toolTip());
        QCOMPARE(button->minimumSize(), QSize(58, 58));
        QCOMPARE(button->maximumSize(), QSize(58, 58));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(button->isCheckable());
        QVERIFY(button->autoRaise());
        QCOMPARE(button->property("vexa_indicator").toBool(), true);
        // Expected true on gbRx and false on gbTx. The QByteArray makes == compare the characters;
        // two const char pointers would be compared by address.
        QCOMPARE(button->property("player").toBool(), QByteArray(page) == "gbRx");
        QVERIFY(c->isEnabled());
    }
    // No device: one placeholder on each page.
    tester.setDeviceChannels({});
    // The same dialog is used again, so this also shows that the headset's columns have left the
    // layouts: column() returns null if one still stands beside the placeholder.
    for (const char* page : {"gbRx", "gbTx"}) {
        QWidget* c = column(page);
        QVERIFY2(c, page);
        QCOMPARE(c->property("nodevice").toBool(), true);
        // The placeholder has the same fixed size as a device column, so a page with no device
        // takes as much room as a page with one.
        QCOMPARE(c->minimumSize(), QSize(58, 300));
        QCOMPARE(c->maximumSize(), QSize(58, 300));
    }
}

// The dialer and call history pages have no object names: found by their titles.
void TestFormsRadiotools::conferenceSourcePages()
{
    QWidget* room = m_forms.get(QStringLiteral("ConferenceRoom"));
    QVERIFY(room);
    auto* stack = room->findChild<QStackedWidget*>(QStringLiteral("stackSources"));
    QVERIFY(stack);
    QWidget* dialerPage = nullptr;
    QListWidget* historyPage = nullptr;
    // Starts at 1 because page 0 is the one that holds listGroups, read further down. The titles
    // must match to the letter. A history page that is not a QListWidget leaves the pointer null
    // and fails the check after the loop.
    for (int i = 1; i < stack->count(); ++i) {
        const QString title = stack->widget(i)->property("tabTitle").toString();
        if (title == QStringLiteral("Номеронабиратель"))
            dialerPage = stack->widget(i);
        else if (title == QStringLiteral("История вызовов"))
            historyPage = qobject_cast<QListWidget*>(stack->widget(i));
    }
    QVERIFY(dialerPage);
    QCOMPARE(dialerPage->focusPolicy(), Qt::NoFocus);
    auto* grid = qobject_cast<QGridLayout*>(dialerPage->layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 0);
    QCOMPARE(grid->contentsMargins(), QMargins());
    QVERIFY(grid->itemAtPosition(0, 0) && qobject_cast<Dialer*>(grid->itemAtPosition(0, 0)->widget()));

    QVERIFY(historyPage);
    QCOMPARE(historyPage->parentWidget(), stack); // parented to the room, then taken into the stack
    QCOMPARE(historyPage->focusPolicy(), Qt::NoFocus);
    QCOMPARE(historyPage->editTriggers(), QAbstractItemView::NoEditTriggers);
    // In this mode a click toggles one row and leaves the others selected, with no modifier key
    // needed.
    QCOMPARE(historyPage->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(historyPage->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(historyPage->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(historyPage->property("thinscrollbar").toBool(), true);
    QVERIFY(qobject_cast<CallHistoryItemDelegate*>(historyPage->itemDelegate()));

    auto* groups = stack->widget(0)->findChild<QListWidget*>(QStringLiteral("listGroups"));
    QVERIFY(groups);
    // Expected entries in list order. The page pointers are those found by title above, so each
    // entry is checked to lead to the very page in the stack and not just to one like it.
    const struct {
        int kind;
        const char* icon;
        QWidget* page;
    } entries[] = {{4, ":/images/dialer/keypad.png", dialerPage}, {5, ":/images/dialer/history2.png", historyPage}};
    QCOMPARE(groups->count(), 2);
    for (int i = 0; i < 2; ++i) {
        QListWidgetItem* item = groups->item(i);
        // Role 358 holds the entry's kind and role 357 the page it opens, stored as a QWidget
        // pointer. Both numbers must agree with what the form writes into its items.
        QCOMPARE(item->data(358).toInt(), entries[i].kind);
        QCOMPARE(item->data(357).value<QWidget*>(), entries[i].page);
        // An exact match: a new QListWidgetItem also carries drag, drop and user-checkable flags,
        // so the form has to set these two explicitly.
        QCOMPARE(int(item->flags()), int(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        const QSize size(32, 32);
        // QIcon has no equality operator, so both icons are rendered at 32 by 32 and their images
        // compared.
        QCOMPARE(item->icon().pixmap(size).toImage(), QIcon(QLatin1String(entries[i].icon)).pixmap(size).toImage());
    }
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header; without it the meta-object code would not link.
ZEDI_TEST_MAIN(TestFormsRadiotools)
#include "tst_formsradiotools.moc"
