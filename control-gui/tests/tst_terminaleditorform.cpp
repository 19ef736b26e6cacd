// The terminal editor's form (compiled and loaded through QUiLoader) and the toolbar editor.
// Writes a screenshot of every tab to ZEDI_SCREENSHOT_DIR when it is set.
#include "specialspinbox.h"
#include "toolbareditor.h"
#include "toolbareditorbutton.h"
#include "toolbareditorbuttonrepo.h"
#include "terminaleditorform.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>
#include "testsupport/testmain.h"

namespace {

// The page of mainTabs, miscTabs or toolBoxPropEdit that holds the widget.
QString pageOf(QWidget* w)
{
    // Stays empty for a widget outside the pages, such as the header bar or mainTabs itself, which
    // is what the rows with an empty page expect.
    QString page;
    // The walk goes from the inside out, so the innermost page wins: a widget in miscTabs reports
    // tabMiscGgs and not tabProps, although miscTabs itself sits in tabProps.
    for (QWidget* p = w; p && p->parentWidget(); p = p->parentWidget()) {
        // The grandparent is tested because Qt puts a stacked widget between a QTabWidget and its
        // page. In a QToolBox a viewport and a scroll area stand between them, hence the extra
        // step up in the last condition. container can be null near the top of the tree;
        // qobject_cast accepts that, while container->parentWidget() needs the guard.
        QWidget* container = p->parentWidget()->parentWidget();
        if (qobject_cast<QTabWidget*>(container) || qobject_cast<QToolBox*>(container)
            || (container && qobject_cast<QToolBox*>(container->parentWidget()))) {
            // Names that start with qt_ belong to Qt's own inner widgets, for example the viewport
            // between a tool box and its page. They are passed over and the walk goes on upwards.
            if (!p->objectName().startsWith(QLatin1String("qt_")))
                return p->objectName();
        }
    }
    // Reached when the walk runs into the top-level widget without meeting a page.
    return page;
}

// "name=value;name=value" against the object's properties, compared as text.
QString propertyMismatch(QObject* o, const QString& props)
{
    // An empty props string gives no pairs, so the widget passes with just its class and page
    // checked. A semicolon separates the pairs, so an expected value cannot contain one.
    for (const QString& pair : props.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The split is at the first equals sign, so the expected value may contain further ones.
        // "text=" expects an empty text.
        const int eq = pair.indexOf(QLatin1Char('='));
        QString name = pair.left(eq);
        const QString expected = pair.mid(eq + 1);
        // "header.x" is a property of the view's horizontal header.
        QObject* target = o;
        // "header.minimumSectionSize=50" on a tree loses its first 7 characters and is read as
        // minimumSectionSize from tree->header(). An object that is neither a tree nor a table
        // view remains the target itself.
        if (name.startsWith(QLatin1String("header."))) {
            name = name.mid(7);
            if (auto* tree = qobject_cast<QTreeView*>(o))
                target = tree->header();
            else if (auto* table = qobject_cast<QTableView*>(o))
                target = table->horizontalHeader();
        }
        // checkState is no Qt property of QCheckBox, so it is read through the getter and compared
        // as a number: 0 unchecked, 1 partially checked, 2 checked. Other names go through
        // property().
        auto* box = qobject_cast<QCheckBox*>(o);
        const QVariant v = box && name == QLatin1String("checkState") ? QVariant(int(box->checkState()))
                                                                       : target->property(name.toLatin1());
        // A property the object lacks gives an invalid variant with an empty text, which differs
        // from any non-empty expected value. Booleans read as true or false, and a double reads in
        // its short form, such as 0.1.
        QString actual = v.toString();
        // QVariant has no text conversion for QSize, so sizes are written here as width x height:
        // QSize(120, 28) becomes "120x28".
        if (v.type() == QVariant::Size)
            actual = QStringLiteral("%1x%2").arg(v.toSize().width()).arg(v.toSize().height());
        // The first difference ends the comparison, so later pairs of the same row are not
        // reported until this one is settled.
        if (actual != expected)
            return QStringLiteral("%1: %2 is \"%3\", not \"%4\"").arg(o->objectName(), name, actual, expected);
    }
    // The empty string means that the pairs all matched; objects() tests for it with isEmpty().
    return QString();
}

// The caller owns the returned object. The tests hold it in a unique_ptr, because the drag events
// sent by dropAt() only borrow it.
QMimeData* tileMime(const QString& name, const QString& caption)
{
    return ToolbarEditorButton::mimeData(name, caption);
}

} // namespace

// Tests the same form built in two ways, by the compiled setup code and by QUiLoader at run time,
// and then the drag and drop tiles of the toolbar editor. Qt Test runs initTestCase() first and
// the other slots in their order of declaration, each with the rows of its _data partner. The two
// forms made at the start are shared, so a slot that changes them must put the values back; slots
// with lasting changes build a dialog of their own.
class TestTerminalEditorForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<QDialog> m_compiled;
    // Its widgets have no member pointers, so the tests reach them by object name with
    // findChild().
    std::unique_ptr<QWidget> m_loaded;
    // Points into the widgets of m_compiled and is usable only while that dialog lives.
    Ui_TerminalEditor m_ui;

    // Drops the mime data on the widget at pos through the drag events a real drag delivers.
    static bool dropAt(QWidget* target, const QPoint& pos, QMimeData* mime, bool* entered = nullptr)
    {
        // sendEvent() delivers synchronously, so the accepted flag can be read from the event on
        // the stack straight afterwards.
        QDragEnterEvent enter(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (entered)
            *entered = enter.isAccepted();
        // The move and the drop are sent even after a refused enter, where a real drag would stop.
        // The target must therefore refuse a foreign format in its later handlers too, and the
        // plain text row of drops() covers that.
        QDragMoveEvent move(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Acceptance alone is not enough: the drop must also be reported as a move. A target that
        // answered with a copy would count as a failure.
        return drop.isAccepted() && drop.dropAction() == Qt::MoveAction;
    }

    // Presses at start and, inside the drag loop that the press opens, moves to end and releases.
    static void dragInWindow(QWindow* window, const QPoint& start, const QPoint& end)
    {
        // The timer has to be armed before the press, since mousePress() does not return until the
        // drag loop has ended. The lambda copies the window pointer and both points, so it does
        // not depend on the caller's references when it fires 20 ms later.
        QTimer::singleShot(20, [=] {
            // A first step of 10 pixels near the start precedes the jump, so the drag sees
            // movement at its source before it arrives at the target.
            QTest::mouseMove(window, start + QPoint(10, 0));
            QTest::mouseMove(window, end);
            // The release is what drops the tile and ends the drag loop; without it the press
            // below would not return.
            QTest::mouseRelease(window, Qt::LeftButton, {}, end);
        });
        // The events go to the window and not to a widget, so both points are in window
        // coordinates; callers convert them with mapTo().
        QTest::mousePress(window, Qt::LeftButton, {}, start);
    }

private slots:
    // Runs once before the other slots. If a check fails in here, Qt Test runs none of them, so
    // they may use m_compiled, m_loaded and m_ui without testing for null.
    void initTestCase()
    {
        // The fixed widths of the form suit the 8-point desk font; the test platform defaults to a larger one.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        // The resources come first because the form names its images by :/images/ paths, which
        // have to resolve when the two forms are built.
        initTerminalEditorResources();
        m_compiled = std::make_unique<QDialog>();
        setupTerminalEditorForm(m_ui, m_compiled.get());
        QUiLoader loader;
        // The loader creates custom widget classes through plugins, so the directory must be known
        // before load() is called.
        loader.addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        QFile file(QStringLiteral(ZEDI_TERMINAL_EDITOR_UI));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // load() returns null on failure and gives the ownership to the caller; the next check
        // then prints the loader's own error text.
        m_loaded.reset(loader.load(&file));
        QVERIFY2(m_loaded, qPrintable(loader.errorString()));
    }

    // Each row gives a widget's object name, a class it must inherit, the page that pageOf() must
    // find and the properties that must match. An empty page stands for a widget outside the tab
    // and tool box pages.
    void objects_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("props");
        // The object name doubles as the row tag, so one widget can be run alone from the command
        // line. Only props may contain Cyrillic, which is why the other three are read as Latin-1
        // and props arrives as a QString made from UTF-8.
        auto row = [](const char* name, const char* cls, const char* page, const QString& props = QString()) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << QString::fromLatin1(page) << props;
        };
        // Frame and header bar.
        row("pToolbar", "QWidget", "");
        row("btCloseEditor", "QToolButton", "", "text=Закрыть редактор конфигурации;autoRaise=true");
        // Enumerations are compared by number throughout the table. Here popupMode 1 is
        // MenuButtonPopup, a button with a separate arrow, while 2 in later rows is InstantPopup,
        // where a click opens the menu at once.
        row("btUpdateConfig", "QToolButton", "", "text=Обновить конфигурацию;popupMode=1");
        row("lSpinner", "QLabel", "", "text=");
        row("lTerminalTitle", "QLabel", "", "text=....;textFormat=0");
        row("lLoadError", "QLabel", "", "text=");
        row("lVersionsInfo", "QLabel", "", "text=....");
        row("mainTabs", "QTabWidget", "", "currentIndex=0;count=7");
        // miscTabs is nested in the first page of mainTabs. Widgets directly on that page report
        // tabProps, those one level deeper report the inner page.
        row("miscTabs", "QTabWidget", "tabProps", "currentIndex=0;count=6");
        // Main settings tab.
        row("btSaveMainSettings", "QToolButton", "tabProps", "text=Сохранить изменения;minimumSize=120x28");
        row("groupBox_2", "QGroupBox", "tabProps", "title=Системные параметры;flat=true");
        // 16777215 is Qt's largest widget size, so this limits the width to 200 pixels and leaves
        // the height free. The same number means "no limit" in the other rows.
        row("edIPAddress", "QLineEdit", "tabProps", "placeholderText=IP адрес терминала;maximumSize=200x16777215");
        row("edDeviceID", "QLineEdit", "tabProps", "maximumSize=100x16777215");
        row("edDescription", "QPlainTextEdit", "tabProps", "maximumSize=250x70;tabChangesFocus=true");
        row("edDescription2", "QPlainTextEdit", "tabProps", "maximumSize=280x70;tabChangesFocus=true;lineWrapMode=0");
        row("lDescription2", "QLabel", "tabProps", "text=Расширенное\nназвание");
        row("groupBox_3", "QGroupBox", "tabProps", "title=Настройки;flat=true");
        // Device tabs.
        row("cbVexaListenerDefault", "QComboBox", "tabMiscVexas", "maxVisibleItems=30;count=0");
        row("cbVexaTalkerSplitTlf", "QComboBox", "tabMiscVexas", "maxVisibleItems=30");
        // tristate and checkState are separate properties: the box starts unchecked but can also
        // be set to the partial state. initialState() clicks it through the full cycle.
        row("cbEchoCanceller", "QCheckBox", "tabMiscVexas", "tristate=true;checkState=0;text=Активировать эхоподавитель");
        row("scrollMiscGgs", "QScrollArea", "tabMiscGgs", "widgetResizable=true;frameShape=0");
        row("cbGgsPrioDefault", "QComboBox", "tabMiscGgs", "maxVisibleItems=20;maximumSize=300x16777215");
        // A spin box shows specialValueText in place of its minimum. With a minimum of 0, the
        // value 0 reads "Бесконечно", so a change of the minimum would also change which value
        // carries that meaning.
        row("edAnswerTimeout", "QSpinBox", "tabMiscGgs", "minimum=0;maximum=10000000;value=0;specialValueText=Бесконечно");
        // Here the special value is -1, one below the real range, so that 0 remains an ordinary
        // number. initialState() checks both texts.
        row("edMaxCalls", "QSpinBox", "tabMiscGgs", "minimum=-1;maximum=10000;value=-1;specialValueText=Без ограничений");
        row("edMaxCallSilence", "QSpinBox", "tabMiscGgs", "maximum=1000000;specialValueText=Отключен");
        row("edHandsetStillOnBaseTimeout", "QSpinBox", "tabMiscGgs", "specialValueText=Не ждать");
        row("edBusyPause", "QSpinBox", "tabMiscGgs", "specialValueText=Без паузы");
        row("edMissedIndicationTimeout", "QSpinBox", "tabMiscGgs", "specialValueText=Постоянная индикация");
        row("edAutoReferNoAnswerAddress", "QLineEdit", "tabMiscGgs", "maximumSize=200x16777215");
        row("tableAONs", "QTableWidget", "tabMiscGgs", "columnCount=2;wordWrap=false");
        row("btAONAdd", "QToolButton", "tabMiscGgs", "minimumSize=30x30;autoRaise=true");
        row("cbBusyOnRadioTx", "QCheckBox", "tabMiscRadio", "checked=true");
        row("cbMuteGGSOnRadioPtt", "QCheckBox", "tabMiscRadio", "checked=true");
        // A box with three states that starts fully checked, which checkState=2 expresses;
        // checked=true alone would also hold for the partial state.
        row("cbMuteRxOnRadioPtt", "QCheckBox", "tabMiscRadio", "tristate=true;checkState=2");
        row("edDefaultBearingAddress", "QLineEdit", "tabMiscRadio", "placeholderText=ipaddress:port:id");
        row("edRadioDetectAlert", "QSpinBox", "tabMiscRadio", "minimum=0;maximum=30;value=3");
        row("edRadioRxCallEndDelay", "QSpinBox", "tabMiscRadio", "maximum=100000000;singleStep=100;value=1500");
        row("edRadioRxPriorityVolume", "QSpinBox", "tabMiscRadio", "minimum=-99;maximum=99;value=-4");
        row("edRadioPttStuckTime", "QSpinBox", "tabMiscRadio", "maximum=100000;value=60;specialValueText=Отключено");
        row("edRadioRxPriorityVolumeBss", "QSpinBox", "tabMiscRadio", "value=-4;maximumSize=90x16777215");
        row("edBSSPttReleaseDelay", "QSpinBox", "tabMiscRadio", "singleStep=10");
        row("edBSSVoicedThreshold", "QSpinBox", "tabMiscRadio", "minimum=1;maximum=100;value=1");
        // Documentation, miscellaneous, system and SIP tabs.
        row("edLongDocTime", "QSpinBox", "tabDoc", "minimum=5;maximum=90;value=30");
        row("cbDocRadioType", "QComboBox", "tabDoc", "count=3;currentIndex=0");
        row("cbDocGgsType", "QComboBox", "tabDoc", "count=3;currentIndex=1");
        row("cbDocRoomType", "QComboBox", "tabDoc", "count=0;maximumSize=350x16777215");
        row("pDocGgsRTP", "QWidget", "tabDoc", "accessibleName=Ggs");
        row("pDocRoomRTP2", "QFrame", "tabDoc", "minimumSize=320x0;maximumSize=320x16777215");
        row("edDocRoomRTP2", "QLineEdit", "tabDoc", "placeholderText=ip:port");
        // The accessible name and description hold short keys and numbers here, not text for a
        // reader. They are pinned because a change to them would not be visible on the form.
        row("spinBox_22", "QSpinBox", "tabDoc", "minimum=-1;maximum=65635;value=-1;specialValueText=Не задан;accessibleName=u;accessibleDescription=-1");
        row("lineEdit_12", "QLineEdit", "tabDoc", "accessibleName=path");
        row("comboBox_5", "QComboBox", "tabDoc", "count=2;currentIndex=0;currentText=ED-137/B;accessibleName=interleaved_ver;accessibleDescription=1");
        row("checkBox_3", "QCheckBox", "tabDoc", "accessibleName=interleaved_rtcp;accessibleDescription=0;checked=false");
        row("cbEavesdroppingAllowed", "QCheckBox", "tabMiscMisc", "checked=true");
        row("cbPriorityAllowed", "QCheckBox", "tabMiscMisc", "checked=true");
        row("edGgsExtraVol", "QSpinBox", "tabMiscMisc", "minimum=-99;maximum=99;value=4");
        row("edVad_ThE", "QSpinBox", "tabMiscMisc", "minimum=-255;maximum=0;value=0");
        row("edScreensaverTo", "QSpinBox", "tabMiscMisc", "minimum=1;maximum=32767;value=10");
        // dragDropMode 4 is InternalMove: items can be reordered within the list but not dragged
        // in from elsewhere or out of it.
        row("lwCodecsDefault", "QListWidget", "tabMiscMisc", "dragDropMode=4;uniformItemSizes=true");
        row("btCodecDn", "QToolButton", "tabMiscMisc", "autoRepeat=true");
        row("edLOG_LEVEL_GUI", "QSpinBox", "tabMiscSystem", "minimum=0;maximum=7");
        row("edSYSLOG_ADDRESS", "QLineEdit", "tabMiscSystem", "placeholderText=0.0.0.0:0");
        row("edTERMINAL_IFACES", "QLineEdit", "tabMiscSystem", "placeholderText=enp2s0,enp3s0");
        row("tbMACs", "QTableWidget", "tabMiscSystem", "columnCount=2;showGrid=false;selectionMode=0");
        // Orientation 2 is Qt::Vertical, so the two parts stand one above the other. Neither part
        // can be dragged down to nothing, because collapsing is off.
        row("splitterSIPs", "QSplitter", "tabSIPs", "childrenCollapsible=false;orientation=2");
        // The header.* pairs are read from the tree's header view, the others from the tree
        // itself. The two literals join into one string, so the first must end with a semicolon.
        row("treeSips", "QTreeWidget", "tabSIPs", "columnCount=8;indentation=40;rootIsDecorated=false;"
            "header.minimumSectionSize=50;header.defaultSectionSize=150;header.stretchLastSection=false");
        row("treeSIPRoutes", "QTreeWidget", "tabSIPs", "columnCount=5;sortingEnabled=true");
        row("btAddSubscribe", "QToolButton", "tabSIPs", "text=Добавить подписку;popupMode=1");
        // Panel editor tab.
        row("btEditorLoadUiVersionRight", "QToolButton", "tabEditor", "enabled=false;minimumSize=50x28");
        row("btEditorLockControls", "QToolButton", "tabEditor", "checkable=true;checked=true");
        row("btEditorProtectUI", "QToolButton", "tabEditor", "checkable=true;checked=false;iconSize=20x20");
        row("lUiConfigName", "QLabel", "tabEditor", "text=Название конфигурации");
        row("btRoleMoveDn", "QToolButton", "tabEditor", "toolTip=Переместить роль ниже по списку");
        row("guiContainer", "QWidget", "tabEditor", "minimumSize=400x400;contextMenuPolicy=2");
        // The caption is five ">" characters on five lines, which makes a narrow upright button.
        // focusPolicy 0 keeps it out of the tab order and stops a click from taking the focus.
        row("btShowPropEditor", "QToolButton", "tabEditor", "text=>\n>\n>\n>\n>;focusPolicy=0;autoRaise=false");
        row("pPropEditor", "QWidget", "tabEditor", "maximumSize=550x16777215");
        // The tool box opens on its second page, index 1, which structure() identifies as
        // propButton.
        row("toolBoxPropEdit", "QToolBox", "tabEditor", "count=8;currentIndex=1;accessibleName=toolBoxPropEdit");
        row("btSaveProps", "QToolButton", "tabEditor", "text=Сохранить изменения");
        // Property pages.
        row("edTabTitle", "QTextEdit", "propPage", "acceptRichText=false;tabChangesFocus=true;maximumSize=16777215x40");
        row("edPanelW", "QSpinBox", "propPage", "minimum=0;maximum=4096;value=0;accelerated=true");
        row("cbTabPosition", "QComboBox", "propPage", "count=2;currentIndex=0;currentText=Сверху");
        row("btSelectSizePanel", "QToolButton", "propPage", "popupMode=2;iconSize=24x24");
        row("label_13", "QLabel", "propButton", "text=Ш:");
        row("btSelectSize", "QToolButton", "propButton", "popupMode=2");
        row("btSelectFont", "QToolButton", "propButton", "text=Настройка шрифта;popupMode=1;contextMenuPolicy=3");
        row("btSelectChannel", "QToolButton", "propButton", "text=Выбрать устройство");
        row("pAddresses", "QWidget", "propButton", "minimumSize=0x180");
        row("tableAddresses", "QTableWidget", "propButton", "columnCount=3;wordWrap=false;cornerButtonEnabled=false");
        row("btAddrAgentAdd", "QToolButton", "propButton", "text=Добавить абонента;toolTip=Добавить абонента");
        row("cbPlayMoh", "QCheckBox", "propButton", "text=Воспроизводить мелодию удержания cо своей стороны");
        row("edMaxCallSilence_Button", "QSpinBox", "propButton", "minimum=-1;maximum=1000000;value=-1;specialValueText=По умолчанию");
        row("cbAlarmMode1", "QCheckBox", "propButton", "text=ТДО;maximumSize=70x16777215");
        row("listAlarmPathsExclusions", "QListWidget", "propButton", "minimumSize=0x260");
        // Radio station pages.
        row("edRadioTitleGgs", "QTextEdit", "propRadioGgs", "acceptRichText=false;maximumSize=16777215x65");
        row("btSelectFont_RadioEd137", "QToolButton", "propRadioEd137", "text=Настройка шрифта");
        row("edButtonH_RadioGgs", "QSpinBox", "propRadioGgs", "maximum=4096;accelerated=true");
        row("label_241Ed137", "QLabel", "propRadioEd137", "text=В:");
        row("edRadioPttWidth", "QSpinBox", "propRadio", "minimum=-1;maximum=100000;value=-1;specialValueText=Автоматически");
        row("cbChannel_Radio_Tx4", "QComboBox", "propRadio", "count=0");
        row("btChannel_Radio_Rx3", "QToolButton", "propRadio");
        row("label_112", "QLabel", "propRadio", "text=ПРД4");
        row("btSelectChannel4_Radio", "QToolButton", "propRadio", "text=Выбрать резервную радиостанцию;popupMode=1");
        // correctionMode 1 is CorrectToNearestValue: an unfinished or out-of-range entry goes to
        // the nearest valid value instead of back to the previous one.
        row("edRadioFrequency", "QDoubleSpinBox", "propRadio", "maximum=10000;singleStep=10;decimals=3;accelerated=false;correctionMode=1");
        row("edRadioGroupIDEd137", "QSpinBox", "propRadioEd137", "minimum=-1;maximum=99999999;specialValueText=Нет");
        row("cbRadioTypeNormalGgs", "QCheckBox", "propRadioGgs", "checked=true");
        row("cbRadioPttSwitch", "QCheckBox", "propRadio", "text=Групповая тангента;checked=false");
        row("cbRadioSelcalEd137", "QCheckBox", "propRadioEd137", "checked=true");
        row("cbRadioSendBearingGgs", "QCheckBox", "propRadioGgs", "checked=true");
        row("edRadioBearingAddressEd137", "QLineEdit", "propRadioEd137", "placeholderText=ipaddress:port:id");
        row("cbRadioRTEModeSelcalGgs", "QComboBox", "propRadioGgs", "count=0;minimumSize=0x24");
        row("edInParamAONRadioGgs", "QLineEdit", "propRadioGgs", "minimumSize=0x24");
        row("label_21", "QLabel", "propRadioEd137", "text=Частота;minimumSize=80x0");
        row("edRadioEd137_TxFreq4", "QLineEdit", "propRadioEd137", "maximumSize=80x16777215;toolTip=xxx.xxx");
        row("edRadioEd137_RxMcastL2", "QLabel", "propRadioEd137", "text=Мультикаст;indent=20");
        row("edRadioEd137_RxCap3", "QLabel", "propRadioEd137", "text=3");
        row("cbRadioTetraModeEd137", "QCheckBox", "propRadioEd137", "text=Поддержка сервера радиостанций TETRA");
        row("cbVexaListener", "QComboBox", "propVexa", "maxVisibleItems=30;count=0");
        // Doubles are compared in their shortest text, so the expected values must be written as
        // -20 and 0.1; "-20.0" would not match. buttonSymbols 2 hides the arrows.
        row("edVexaPlayVolume", "QDoubleSpinBox", "propVexa", "minimum=-20;maximum=20;singleStep=0.1;decimals=1;buttonSymbols=2");
        row("edRadioRxDelayMux4", "QSpinBox", "propVexa", "maximum=10000;maximumSize=60x16777215");
        row("listRadioPtt", "QListWidget", "propVexa", "dragDropMode=4;selectionMode=0");
        row("cbVexaPtt", "QComboBox", "propVexa", "count=1;currentText=< Устройство не задано >");
        row("treeCircular", "QTreeWidget", "propCircular", "uniformRowHeights=false;animated=true");
        row("lRadiosDep", "QLabel", "propRadioDeps", "text=.................");
        // Functions, voices, notebook and conference tabs.
        row("treeToolbarFunctions", "QTreeWidget", "tabFunctions", "minimumSize=450x0;indentation=10;itemsExpandable=false");
        row("scToolbarMain", "QScrollArea", "tabFunctions", "widgetResizable=false;verticalScrollBarPolicy=1");
        row("scToolbarRepo", "QScrollArea", "tabFunctions", "widgetResizable=true");
        row("gbToolbarSecondary", "QGroupBox", "tabFunctions", "title=Дополнительная панель");
        row("cbVoiceVersion", "QComboBox", "tabVoices", "maxVisibleItems=20;duplicatesEnabled=true");
        row("btVoiceVersionSave", "QToolButton", "tabVoices", "popupMode=1;minimumSize=120x28");
        // selectionBehavior 1 selects whole rows and scroll mode 1 scrolls by pixel. The 11 rows
        // come from the form itself, and retranslateKeepsState() checks that they survive a new
        // translation.
        row("tableVoices", "QTableWidget", "tabVoices", "rowCount=11;columnCount=6;gridStyle=3;selectionBehavior=1;"
            "verticalScrollMode=1;horizontalScrollMode=1");
        row("btNBImport", "QToolButton", "tabNotebook", "text=Импорт записной книжки;minimumSize=150x28");
        row("splitterNB", "QSplitter", "tabNotebook", "handleWidth=3;childrenCollapsible=false");
        row("gbNBG", "QGroupBox", "tabNotebook", "minimumSize=250x0;maximumSize=300x16777215");
        row("tableNB", "QTableView", "tabNotebook", "selectionMode=3");
        row("btConfGUp", "QToolButton", "tabConf", "text=;autoRepeat=true");
        row("tableConfSrc", "QTableWidget", "tabConf", "columnCount=3;textElideMode=0;selectionBehavior=1;"
            "verticalScrollMode=1;horizontalScrollMode=1");
        row("tableConfGroups", "QTableWidget", "tabConf", "columnCount=1;selectionBehavior=1;verticalScrollMode=1;"
            "horizontalScrollMode=1");
        row("pConfSourceEdit", "QGroupBox", "tabConf", "minimumSize=370x0;maximumSize=370x16777215");
        row("edConfSourceFreePttEvent", "QComboBox", "tabConf", "count=1;currentText=Не выдавать");
        row("cbConfSourceChanRx", "QComboBox", "tabConf", "maxVisibleItems=32");
    }
    void objects()
    {
        QFETCH(QString, name);
        QFETCH(QString, cls);
        QFETCH(QString, page);
        QFETCH(QString, props);
        // One row is checked against both forms, so a difference between the compiled code and the
        // .ui file fails for whichever of the two departs from the table.
        for (QWidget* form : {static_cast<QWidget*>(m_compiled.get()), m_loaded.get()}) {
            auto* w = form->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            // inherits() also accepts derived classes. edMaxCalls, for example, is listed as
            // QSpinBox and passes although it is a SpecialSpinBox.
            QVERIFY2(w->inherits(cls.toLatin1()), w->metaObject()->className());
            QCOMPARE(pageOf(w), page);
            const QString mismatch = propertyMismatch(w, props);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }
    }

    // Long option help is rich text, which a tool tip wraps; a plain text would run across the
    // screen on one line.
    void richToolTips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QString busyOnly = QStringLiteral("Параметр актуален только в случае активности соответствующего параметра "
                                                "для индикации занятости.");
        const QString endless = QStringLiteral("При значении = 0, ждать ответа на вызов бесконечно");
        const QString redial = QStringLiteral("Данный параметр применяется, например, при работе функции Автодозвон.");
        const QString indication = QStringLiteral("При значении = 0, индикация может быть сброшена только кнопкой ОТБОЙ "
                                                  "или осуществлением исходящего вызова по кнопке с индикацией");
        const QString radioPrio = QStringLiteral("Данный параметр применяется в случае когда у используемой для выхода в "
                                                 "эфир Радио-кнопки не настроено своё значение приоритета тангенты.");
        // Several widgets share one text, so the common ones are named once above. The label and
        // the field of a setting are separate rows, because each widget carries its own tool tip.
        const QPair<const char*, QString> rows[] = {
            {"cbSilentGgsOnGgs", busyOnly},
            {"edAnswerTimeout", endless},
            {"edAnswerTimeoutRedial", endless},
            {"edBusyPause", redial},
            {"lBusyPause", redial},
            {"cbPrioCallAnswer", QStringLiteral("Параметр имеет смысл только при активной опции Блокировка входящих "
                                                "вызовов при наличии активного ГГС соединения.")},
            {"edMissedIndicationTimeout", indication},
            {"edRejectedIndicationTimeout", indication},
            {"cbRejectedIndication",
             QStringLiteral("Автоматически отклоненные входящие вызовы - вызовы которые были отклонены без участия "
                            "диспетчера, например при работе таких функций как Блокировка входящих вызовов при наличии "
                            "активного ГГС соединения, Блокировка входящих вызовов ГГС при активной передаче по РСТ и т.п..")},
            {"cbSilentGgsOnRadioRx", busyOnly},
            {"cbSilentGgsOnRadioPtt", busyOnly},
            {"cbRadioPrioDefault", radioPrio},
            {"lRadioPrioDefault", radioPrio},
            {"edMaxCallDuration",
             QStringLiteral("При достижении максимальной продолжительности, активные соединения будут автоматически "
                            "разорваны.\nПри значении = 0, активные соединения никогда не будут разрываться автоматически.")},
        };
        for (const auto& row : rows)
            QTest::newRow(row.first) << QString::fromLatin1(row.first) << row.second;
        // The address format is bold, not shown as markup.
        const QString bearing = QStringLiteral("Адрес внешней системы, принимающей сообщения пеленга, в формате "
                                               "IP-адрес:порт:ID.\nID пеленгатора можно не указывать.");
        // The expected text holds no tags: bold markup disappears in the plain text that
        // richToolTips() compares, while a line break in the markup becomes a newline.
        for (const char* name : {"edRadioBearingAddress", "edRadioBearingAddressGgs", "edRadioBearingAddressEd137"})
            QTest::newRow(name) << QString::fromLatin1(name) << bearing;
    }
    void richToolTips()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        for (QWidget* form : {static_cast<QWidget*>(m_compiled.get()), m_loaded.get()}) {
            auto* w = form->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            // This is the same test Qt applies when it chooses between rich and plain display, so
            // a tool tip that fails it would be shown on one unwrapped line.
            QVERIFY2(Qt::mightBeRichText(w->toolTip()), qPrintable(w->toolTip()));
            // The document renders the markup, so the comparison is with what the user reads and
            // not with the tags. Different markup that gives the same text passes.
            QTextDocument shown;
            shown.setHtml(w->toolTip());
            QCOMPARE(shown.toPlainText(), text);
        }
    }

    void structure()
    {
        QCOMPARE(m_compiled->objectName(), QStringLiteral("TerminalEditor"));
        QCOMPARE(m_compiled->size(), QSize(1356, 1032));
        QCOMPARE(m_compiled->windowTitle(), QStringLiteral("Редактор"));
        const QStringList mainTitles{"Основные Настройки", "Редактор Подключений", "Редактор Интерфейса", "Функциональные Кнопки",
                                     "Акустические Сигналы", "Записная Книжка", "Конференц-связь"};
        const QStringList mainPages{"tabProps", "tabSIPs", "tabEditor", "tabFunctions", "tabVoices", "tabNotebook", "tabConf"};
        // The order of the pages matters to other slots here: screenshots() relies on index 0
        // being the page that holds miscTabs, and retranslateKeepsState() switches by number.
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(m_ui.mainTabs->tabText(i), mainTitles[i]);
            QCOMPARE(m_ui.mainTabs->widget(i)->objectName(), mainPages[i]);
        }
        const QStringList miscPages{"tabMiscVexas", "tabMiscGgs", "tabMiscRadio", "tabDoc", "tabMiscMisc", "tabMiscSystem"};
        const QStringList miscTitles{"Разговорные Устройства", "ГГС", "Радиосвязь", "Документирование", "Разное", "Системные"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(m_ui.miscTabs->widget(i)->objectName(), miscPages[i]);
            QCOMPARE(m_ui.miscTabs->tabText(i), miscTitles[i]);
        }
        // The only two tab widgets of the form.
        QCOMPARE(m_compiled->findChildren<QTabWidget*>().size(), 2);
        const QStringList pages{"propPage", "propButton", "propRadio", "propRadioGgs", "propRadioEd137", "propVexa", "propCircular",
                                "propRadioDeps"};
        const QStringList pageTitles{"Параметры панели", "Параметры кнопки ГГС", "Параметры кнопки Радио", "Параметры кнопки Радио (ZUD)",
                                     "Параметры кнопки Радио (ED-137)", "Разговорные устройства", "Циркуляр ГГС", "Сопряженные Радио"};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(m_ui.toolBoxPropEdit->widget(i)->objectName(), pages[i]);
            QCOMPARE(m_ui.toolBoxPropEdit->itemText(i), pageTitles[i]);
        }
        // The page titles stand one on another, no gap between them.
        QCOMPARE(m_ui.toolBoxPropEdit->layout()->spacing(), 0);
        // Nine actions, children of the dialog, in no widget.
        struct A { QAction* a; const char* name; const char* text; const char* shortcut; };
        // Each entry ties a member of m_ui to the object name, text and shortcut of its action. An
        // empty shortcut means that the form assigns none.
        const QList<A> actions{{m_ui.miCloseEditor, "miCloseEditor", "Закрыть редактор конфигурации", "Alt+X"},
                               {m_ui.miButtonAdd, "miButtonAdd", "Новая кнопка", ""},
                               {m_ui.acEditorTabWidgetAdd, "acEditorTabWidgetAdd", "Добавить панель", "Ctrl+N"},
                               {m_ui.acEditorFileSave, "acEditorFileSave", "Сохранить изменения", ""},
                               {m_ui.acEditorButtonsAlign, "acEditorButtonsAlign", "Выровнять кнопки", "Ctrl+Shift+A"},
                               {m_ui.acEditorLockControls, "acEditorLockControls", "Блокировка перемещения", ""},
                               {m_ui.acEditorFileSaveAs, "acEditorFileSaveAs", "&Сохранить конфигурацию под новым названием...", ""},
                               {m_ui.acEditorFileLoadFromHistory, "acEditorFileLoadFromHistory",
                                "&Открыть предыдущую версию текущей конфигурации...", ""},
                               {m_ui.acEditorFileLoadFromOther, "acEditorFileLoadFromOther", "&Открыть конфигурацию другого ВЕЛК...", ""}};
        // The search is limited to direct children, so actions that Qt's own widgets create deeper
        // down are not counted. Together with the list of nine this shows that the form has no
        // action beyond the listed ones.
        QCOMPARE(m_compiled->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly).size(), 9);
        for (const A& a : actions) {
            QCOMPARE(a.a->objectName(), QString::fromLatin1(a.name));
            QCOMPARE(a.a->parent(), m_compiled.get());
            QCOMPARE(a.a->text(), QString::fromUtf8(a.text));
            QCOMPARE(a.a->shortcut().toString(), QString::fromLatin1(a.shortcut));
            // The form itself puts the actions into no menu, button or toolbar.
            QVERIFY(a.a->associatedWidgets().isEmpty());
        }
        QVERIFY(m_ui.acEditorLockControls->isCheckable());
    }

    // Every check box off but the listed ones; every combo box empty but the listed ones.
    void initialState()
    {
        const QSet<QString> on{"cbRadioTypeNormal", "cbRadioTypeNormalGgs", "cbRadioTypeNormalEd137", "cbRadioSelcal",
                               "cbRadioSelcalGgs", "cbRadioSelcalEd137", "cbRadioSendBearing", "cbRadioSendBearingGgs",
                               "cbRadioSendBearingEd137", "cbBusyOnRadioTx", "cbMuteGGSOnRadioPtt", "cbMuteRxOnRadioPtt", "cbEavesdroppingAllowed",
                               "cbIntrusionAllowed", "cbPriorityAllowed"};
        // Comparing for equality checks both directions: a listed box must be on and an unlisted
        // one off. isChecked() is true for the partial state as well.
        for (QCheckBox* box : m_compiled->findChildren<QCheckBox*>())
            QVERIFY2(box->isChecked() == on.contains(box->objectName()), qPrintable(box->objectName()));
        // Only whether a combo box has entries is checked here; exact counts of some of them are
        // in objects_data().
        const QSet<QString> filled{"cbDocRadioType", "cbDocGgsType", "edConfSourceFreePttEvent", "cbTabPosition", "cbVexaPtt", "comboBox", "comboBox_2",
                                   "comboBox_3", "comboBox_4", "comboBox_5", "comboBox_6"};
        for (QComboBox* combo : m_compiled->findChildren<QComboBox*>())
            QVERIFY2((combo->count() > 0) == filled.contains(combo->objectName()), qPrintable(combo->objectName()));

        // Three states on clicks.
        QCheckBox* echo = m_ui.cbEchoCanceller;
        QList<Qt::CheckState> seen;
        // A click takes a three-state box from unchecked to partial, then to checked, then back to
        // unchecked. The third click therefore also restores the shared form.
        for (int i = 0; i < 3; ++i) {
            echo->click();
            seen << echo->checkState();
        }
        QCOMPARE(seen, (QList<Qt::CheckState>{Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked}));

        // The special-value texts show only at the minimum.
        QCOMPARE(m_ui.edMaxCalls->text(), QStringLiteral("Без ограничений"));
        m_ui.edMaxCalls->setValue(0);
        QCOMPARE(m_ui.edMaxCalls->text(), QStringLiteral("0"));
        // Puts the starting value back, because m_ui belongs to the form shared by the slots.
        m_ui.edMaxCalls->setValue(-1);
        QVERIFY(qobject_cast<SpecialSpinBox*>(m_ui.edMaxCalls));
        QCOMPARE(m_ui.spinBox_11->text(), QStringLiteral("Не задан"));
        // setValue() clamps to the range of the box, so reading 65635 back shows that the range
        // reaches that far. The value -1 is then restored for the slots that follow.
        m_ui.spinBox_11->setValue(65635);
        QCOMPARE(m_ui.spinBox_11->value(), 65635);
        m_ui.spinBox_11->setValue(-1);
    }

    // The mode check boxes of a radio page exclude each other; TETRA stays apart.
    void radioModes()
    {
        // A private dialog, since the clicks below change check boxes for good. The dialog is
        // declared before ui so that the pointers in ui refer to living widgets throughout.
        QDialog dlg;
        Ui_TerminalEditor ui;
        setupTerminalEditorForm(ui, &dlg);
        // cbRadioTypeNormalEd137 starts checked, so this single click must both set the new mode
        // and clear the old one.
        ui.cbRadioBSSSwitchEd137->click();
        QVERIFY(!ui.cbRadioTypeNormalEd137->isChecked());
        // TETRA is clicked while another mode is on; both must end up checked, which would fail if
        // it belonged to the same exclusive group.
        ui.cbRadioTetraModeEd137->click();
        QVERIFY(ui.cbRadioBSSSwitchEd137->isChecked() && ui.cbRadioTetraModeEd137->isChecked());
        // The groups are separate for each page: a click on propRadio clears the normal mode
        // there, while the box of the same kind on propRadioGgs keeps its check.
        ui.cbRadioPttSwitch->click();
        QVERIFY(!ui.cbRadioTypeNormal->isChecked());
        QVERIFY(ui.cbRadioTypeNormalGgs->isChecked());
        // Tab order through the addresses first, then the frequencies.
        QCOMPARE(ui.edRadioEd137_RxAddr1->nextInFocusChain(), ui.edRadioEd137_TxAddr1);
        QCOMPARE(ui.edRadioEd137_TxAddr4->nextInFocusChain(), ui.edRadioEd137_RxFreq1);
    }

    // retranslateUi sets texts again and nothing else.
    void retranslateKeepsState()
    {
        QDialog dlg;
        // The name is set before the setup, which must leave it alone. A dialog without a name
        // gets "TerminalEditor", as structure() checks.
        dlg.setObjectName(QStringLiteral("Mine"));
        Ui_TerminalEditor ui;
        setupTerminalEditorForm(ui, &dlg);
        QCOMPARE(dlg.objectName(), QStringLiteral("Mine"));
        // Each value set here differs from the form's starting value: index 2 instead of 1,
        // partial instead of checked, 7 instead of 3, tab 3 instead of 0. Otherwise a reset to the
        // defaults would go unnoticed.
        ui.cbDocGgsType->setCurrentIndex(2);
        ui.cbMuteRxOnRadioPtt->setCheckState(Qt::PartiallyChecked);
        ui.edRadioDetectAlert->setValue(7);
        ui.mainTabs->setCurrentIndex(3);
        // The foreign text proves that the texts really are set again: the last comparison expects
        // the original caption back.
        ui.btSaveMainSettings->setText(QStringLiteral("x"));
        retranslateTerminalEditorForm(ui, &dlg);
        QCOMPARE(ui.cbDocGgsType->currentIndex(), 2);
        // The item texts must be replaced in place. If they were appended instead, the count would
        // grow from 3 to 6.
        QCOMPARE(ui.cbDocGgsType->count(), 3);
        QCOMPARE(ui.cbMuteRxOnRadioPtt->checkState(), Qt::PartiallyChecked);
        QCOMPARE(ui.edRadioDetectAlert->value(), 7);
        QCOMPARE(ui.mainTabs->currentIndex(), 3);
        QCOMPARE(ui.tableVoices->rowCount(), 11);
        QCOMPARE(ui.btSaveMainSettings->text(), QStringLiteral("Сохранить изменения"));
    }

    // Each tab at the form's size; widgets must neither overlap nor clip their texts.
    // The editor's form opens whole on a 1280 x 1024 screen, a title bar of 40 pixels included.
    void fitsSmallScreen()
    {
        QDialog dlg;
        Ui_TerminalEditor ui;
        setupTerminalEditorForm(ui, &dlg);
        // expandedTo() takes the larger value in each direction, so the result respects both what
        // the layout needs and any explicit minimum size of the dialog.
        const QSize least = dlg.minimumSizeHint().expandedTo(dlg.minimumSize());
        QVERIFY2(least.width() <= 1280 && least.height() <= 1024 - 40,
                 qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
        // The form's own size is 1356 x 1032, larger than this screen, so it has to be shrunk
        // explicitly; the height left under the title bar is 984.
        dlg.resize(1280, 1024 - 40);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        // The picture is written only when the directory is given. The size check above does not
        // depend on it.
        if (!dir.isEmpty())
            dlg.grab().save(QDir(dir).filePath(QStringLiteral("terminaleditor-1280x1024.png")));
    }

    void screenshots()
    {
        // Without a directory the pages are still rendered and checked, just not saved.
        const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        QDialog dlg;
        Ui_TerminalEditor ui;
        setupTerminalEditorForm(ui, &dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // A failed QVERIFY returns from the lambda only: the slot is marked as failed, yet the
        // remaining pages are still visited. Pending events are processed first so that a newly
        // selected page is laid out before it is grabbed.
        auto shoot = [&](const QString& name) {
            QApplication::processEvents();
            const QImage image = dlg.grab().toImage();
            QVERIFY(!image.isNull());
            if (!dir.isEmpty())
                image.save(QDir(dir).filePath(QStringLiteral("terminaleditor-%1.png").arg(name)));
        };
        // Works while the first main tab is current, as the form starts that way; otherwise the
        // pages of miscTabs would not be on view in the grabbed picture.
        for (int i = 0; i < ui.miscTabs->count(); ++i) {
            ui.miscTabs->setCurrentIndex(i);
            shoot(ui.miscTabs->widget(i)->objectName());
        }
        // Starts at 1 because main tab 0 has already been captured, once with each page of
        // miscTabs.
        for (int i = 1; i < ui.mainTabs->count(); ++i) {
            ui.mainTabs->setCurrentIndex(i);
            shoot(ui.mainTabs->widget(i)->objectName());
        }
        // The functions tab with toolbar editors in its scroll areas, as the terminal editor places them.
        auto* toolbarMain = new ToolbarEditor;
        toolbarMain->setObjectName(QStringLiteral("toolbarMain"));
        // Slot 1 is left free so that the picture also shows a gap between tiles.
        toolbarMain->addButton(0, QStringLiteral("btHold"), QStringLiteral("Удер-\nжание"));
        toolbarMain->addButton(2, QStringLiteral("btRedial"), QStringLiteral("Авто-\nдозвон"));
        toolbarMain->addButton(3, QStringLiteral("btDialer"), QStringLiteral("Набор"));
        toolbarMain->addButton(4, QStringLiteral("btSplit"), QStringLiteral("Сплит"));
        // The scroll area takes ownership of the widget, so the toolbars created with new need no
        // deletion here.
        ui.scToolbarMain->setWidget(toolbarMain);
        // The height follows from the bar: at 80 pixels the area becomes 82 high. It is fixed
        // after the tiles are in place and the bar has its final size.
        ui.scToolbarMain->setFixedHeight(toolbarMain->height() + 2);
        auto* toolbarSec = new ToolbarEditor;
        toolbarSec->setObjectName(QStringLiteral("toolbarSec"));
        const char* const secondary[] = {"btAcoustics", "btTools", "btLockTerminal", "btIndirect", "btIncomingMute"};
        for (int i = 0; i < 5; ++i)
            toolbarSec->addButton(i, QLatin1String(secondary[i]), QLatin1String(secondary[i]));
        ui.scToolbarSecondary->setWidget(toolbarSec);
        ui.scToolbarSecondary->setFixedHeight(toolbarSec->height() + 2);
        auto* repo = new ToolbarEditorButtonRepo;
        repo->setObjectName(QStringLiteral("toolbarRepo"));
        for (const char* name : {"btGenerator", "btGlobalHandset", "btGlobalHeadset", "btDualHeadset"})
            repo->addButton(QLatin1String(name), QLatin1String(name));
        repo->addButton(QStringLiteral("btConf"), QStringLiteral("Конфе-\nренция"));
        // scToolbarRepo has widgetResizable on, so the repository takes the width of the area and
        // its tiles flow within it. scToolbarMain has it off and leaves its bar at its own size.
        ui.scToolbarRepo->setWidget(repo);
        ui.mainTabs->setCurrentWidget(ui.tabFunctions);
        shoot(QStringLiteral("toolbars"));
        // The property pages lie on this tab, so it must be current before the loop switches
        // through them.
        ui.mainTabs->setCurrentWidget(ui.tabEditor);
        for (int i = 0; i < ui.toolBoxPropEdit->count(); ++i) {
            ui.toolBoxPropEdit->setCurrentIndex(i);
            shoot(ui.toolBoxPropEdit->widget(i)->objectName());
        }
        // The check boxes of the scrolled forms keep their whole text.
        ui.mainTabs->setCurrentIndex(0);
        for (int i = 0; i < ui.miscTabs->count(); ++i) {
            ui.miscTabs->setCurrentIndex(i);
            // A page gets its geometry only after it is shown, so the events are processed before
            // any width is read.
            QApplication::processEvents();
            for (QCheckBox* box : ui.miscTabs->widget(i)->findChildren<QCheckBox*>()) {
                // Boxes that are hidden within their page are skipped, since a layout does not
                // keep their width up to date.
                if (box->isVisibleTo(ui.miscTabs->widget(i)))
                    QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->objectName()));
            }
            for (QAbstractSpinBox* spin : ui.miscTabs->widget(i)->findChildren<QAbstractSpinBox*>()) {
                // What is left beside the special text must hold the frame and the arrows. A box
                // 120 wide with a text of 90 has 30 left and passes; with a text of 100 it has 20
                // and fails. Without a special text the whole width counts.
                const int room = spin->width() - spin->fontMetrics().horizontalAdvance(spin->specialValueText());
                QVERIFY2(room >= 24, qPrintable(spin->objectName()));
            }
        }
    }

    // Every image the form names (icons, pixmaps, style sheet urls) and every tile icon exists.
    void images_data()
    {
        QTest::addColumn<QString>("path");
        QFile file(QStringLiteral(ZEDI_TERMINAL_EDITOR_UI));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString ui = QString::fromUtf8(file.readAll());
        // A set, because the form may use one image in several places and each path needs just one
        // row.
        QSet<QString> paths;
        // The match ends at the first character outside the class, so "url(:/images/a.png)" gives
        // ":/images/a.png" without the bracket.
        const QRegularExpression re(QStringLiteral(":/images/[A-Za-z0-9_/.-]+"));
        for (auto it = re.globalMatch(ui); it.hasNext();)
            paths.insert(it.next().captured());
        // Guards against an empty test: if the pattern or the file stopped matching, images()
        // would have nearly no rows and still pass.
        QVERIFY(paths.size() > 20);
        // These paths follow from the tile names and are added by hand, so they are checked even
        // if the form does not mention them.
        for (const char* tile : {"btAcoustics", "btDialer", "btDualHeadset", "btGenerator", "btGlobalHandset", "btGlobalHeadset",
                                 "btIncomingMute", "btIndirect", "btLockTerminal", "btSplit", "btTools"})
            paths.insert(QStringLiteral(":/images/terminal/%1.png").arg(QLatin1String(tile)));
        // The order of a QSet is not fixed, so the paths are sorted to keep the rows in the same
        // order from run to run.
        QStringList sorted = paths.values();
        sorted.sort();
        for (const QString& path : sorted)
            QTest::newRow(qPrintable(path)) << path;
    }
    void images()
    {
        QFETCH(QString, path);
        // A path that is missing or cannot be decoded gives a null pixmap.
        const QPixmap pixmap(path);
        QVERIFY(!pixmap.isNull());
        QVERIFY(!QIcon(path).pixmap(16).isNull());
        // Something is drawn: not every pixel is transparent.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        bool drawn = false;
        // Both loop conditions include !drawn, so the scan stops at the first pixel that is not
        // fully transparent.
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(drawn);
    }

    // The compiled form carries its icons: the buttons of the header bar and of a property page.
    void compiledIcons()
    {
        // The casts bring the different pointers to one common type, which the braced list needs.
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(m_ui.btCloseEditor), static_cast<QAbstractButton*>(m_ui.btSaveMainSettings),
                                   static_cast<QAbstractButton*>(m_ui.btSelectFont), static_cast<QAbstractButton*>(m_ui.btEditorProtectUI),
                                   static_cast<QAbstractButton*>(m_ui.btAONDel)})
            QVERIFY2(!b->icon().pixmap(b->iconSize()).isNull(), qPrintable(b->objectName()));
        QVERIFY(!m_ui.lVersionsInfoIcon->pixmap(Qt::ReturnByValue).isNull());
    }

    // Covers a second form, which is built here through the loader only.
    void loadedImporterForm()
    {
        QUiLoader loader;
        loader.addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        QFile file(QStringLiteral(ZEDI_NB_IMPORTER_UI));
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::unique_ptr<QWidget> w(loader.load(&file));
        QVERIFY(w);
        QCOMPARE(w->size(), QSize(860, 500));
        QVERIFY(w->findChild<QTreeWidget*>(QStringLiteral("twNB")));
        // The style sheet is compared character by character, line breaks and indentation
        // included, so reformatting it in the .ui file also needs a change here.
        QCOMPARE(w->findChild<QWidget*>(QStringLiteral("buttonBox"))->styleSheet(),
                 QStringLiteral("QPushButton {\n  min-height: 28px;\n  min-width: 140px;\n}"));
    }

    // ---- toolbar editor

    void toolbarText()
    {
        ToolbarEditor bar;
        // Eight slots of 80 pixels make 640. The text form has one field for each slot, so an
        // empty bar gives seven commas.
        QCOMPARE(bar.size(), QSize(640, 80));
        QCOMPARE(bar.toString(), QStringLiteral(",,,,,,,"));
        QVERIFY(bar.addButton(0, "btHold", "Удержание"));
        QVERIFY(bar.addButton(2, "btDialer", "Набор"));
        // A second tile for an occupied slot is refused, as are slots 8 and -1, since valid ones
        // run from 0 to 7.
        QVERIFY(!bar.addButton(2, "btOther", "x"));
        QVERIFY(!bar.addButton(8, "btOther", "x"));
        QVERIFY(!bar.addButton(-1, "btOther", "x"));
        // A refused call must not leave an unplaced tile behind as a child of the bar.
        QVERIFY(!bar.findChild<QWidget*>("btOther"));
        QCOMPARE(bar.toString(), QStringLiteral("btHold,,btDialer,,,,,"));
        // Slot 2 starts at 2 x 80 = 160 pixels.
        QCOMPARE(bar.buttonAt(2)->geometry(), QRect(160, 0, 80, 80));
        // The text form read back into a new toolbar gives the same text.
        ToolbarEditor copy;
        // split() keeps the empty fields here, so the index in the list is the slot number.
        // Skipping them would move btDialer from slot 2 to slot 1.
        const QStringList names = bar.toString().split(',');
        for (int i = 0; i < names.size(); ++i) {
            if (!names[i].isEmpty())
                QVERIFY(copy.addButton(i, names[i], names[i]));
        }
        QCOMPARE(copy.toString(), bar.toString());
        // The first call frees the slot and reports true. The second finds no such tile and
        // reports false, without changing the text form.
        QVERIFY(bar.removeButton("btHold"));
        QVERIFY(!bar.removeButton("btHold"));
        QCOMPARE(bar.toString(), QStringLiteral(",,btDialer,,,,,"));
    }

    void tilePicture()
    {
        // A name without an icon resource shows its caption on the face; the picture is a button of 80 × 80.
        ToolbarEditorButton plain("btNoIcon", "Подпись");
        ToolbarEditorButton other("btNoIcon2", "Иное");
        QCOMPARE(plain.size(), QSize(80, 80));
        QCOMPARE(plain.picture().size(), QSize(80, 80));
        // Both tiles have no icon and differ only in their captions, so the pictures can differ
        // only if the caption is drawn.
        QVERIFY(plain.picture().toImage() != other.picture().toImage());
        QCOMPARE(plain.text(), QStringLiteral("Подпись"));
        // A tile with an icon shows the icon only: the caption changes nothing, and the face is not blank.
        ToolbarEditorButton dialer("btDialer", "Номеро-\nнабиратель");
        ToolbarEditorButton dialerOther("btDialer", "Набор");
        // Neither an icon nor a caption: this picture is the bare face, against which the icon
        // tile is compared below.
        ToolbarEditorButton blank("btNoIcon", QString());
        // Same icon, different captions, same picture. The caption is still kept and can be read
        // through text().
        QCOMPARE(dialer.picture().toImage(), dialerOther.picture().toImage());
        QVERIFY(dialer.picture().toImage() != blank.picture().toImage());
        QCOMPARE(dialer.text(), QStringLiteral("Номеро-\nнабиратель"));
    }

    void drops_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("privateFormat");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");
        // The slot follows from x alone: 250 / 80 gives 3 and 479 / 80 gives 5, whatever the
        // height. The new tile therefore appears in the fourth and the sixth field of the text.
        QTest::newRow("free cell, top") << 250 << 2 << true << true << "btA,,,btNew,,,,";
        QTest::newRow("free cell, any height") << 479 << 79 << true << true << "btA,,,,,btNew,,";
        QTest::newRow("occupied cell") << 10 << 40 << true << false << "btA,,,,,,,";
        // The cell is free and the text even names a tile, but the data is not in the tile's own
        // format, so the bar must stay unchanged.
        QTest::newRow("plain text drag") << 250 << 40 << false << false << "btA,,,,,,,";
    }
    void drops()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, privateFormat);
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        ToolbarEditor bar;
        QVERIFY(bar.addButton(0, "btA", "A"));
        // The spy starts after btA is in place, so the count covers the drop alone.
        QSignalSpy changed(&bar, &ToolbarEditor::configChanged);
        std::unique_ptr<QMimeData> mime(privateFormat ? tileMime("btNew", "Новая") : new QMimeData);
        if (!privateFormat)
            mime->setText("btNew");
        bool entered = false;
        QCOMPARE(dropAt(&bar, QPoint(x, y), mime.get(), &entered), accepted);
        // The enter event is judged by the format only. Over an occupied cell it is still
        // accepted, because the drag may move on to a free one; the refusal comes at the drop.
        QCOMPARE(entered, privateFormat);
        QCOMPARE(bar.toString(), text);
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        // The marker must be gone after a refused drop as well as after an accepted one.
        QVERIFY(!bar.dropMarker().isValid());
        // The caption travels inside the mime data, so the new tile shows it without being looked
        // up elsewhere.
        if (accepted)
            QCOMPARE(qobject_cast<QLabel*>(bar.findChild<QWidget*>("btNew"))->text(), QStringLiteral("Новая"));
    }

    void repository()
    {
        ToolbarEditorButtonRepo repo;
        QVERIFY(repo.addButton("btA", "A"));
        // Names are unique within the repository, so the second tile of the same name is refused.
        QVERIFY(!repo.addButton("btA", "A"));
        std::unique_ptr<QMimeData> same(tileMime("btA", "A"));
        std::unique_ptr<QMimeData> fresh(tileMime("btB", "B"));
        std::unique_ptr<QMimeData> text(new QMimeData);
        text->setText("btC");
        // Starts as true so that the check below proves that dropAt() wrote the refusal into it.
        bool entered = true;
        QVERIFY(!dropAt(&repo, QPoint(5, 5), text.get(), &entered));
        QVERIFY(!entered);
        // The format is right here but the name is already held, so the drop is refused; btB,
        // whose name is new, is accepted.
        QVERIFY(!dropAt(&repo, QPoint(5, 5), same.get()));
        QVERIFY(dropAt(&repo, QPoint(5, 5), fresh.get()));
        QCOMPARE(repo.findChildren<ToolbarEditorButton*>().size(), 2);
        // New tiles go to the end of the flow.
        QCOMPARE(repo.layout()->itemAt(1)->widget()->objectName(), QStringLiteral("btB"));
        // Removal frees the name at once, so the same tile can be added again within this call
        // sequence.
        QVERIFY(repo.removeButton("btA"));
        QVERIFY(!repo.removeButton("btA"));
        QVERIFY(repo.addButton("btA", "A"));
    }
    // Real drags through the platform's drag loop (Xvfb; the offscreen platform has none).
    void realDrags_data()
    {
        QTest::addColumn<bool>("sameBar");
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<QString>("fromText");
        QTest::addColumn<QString>("toText");
        QTest::addColumn<int>("fromSignals");
        QTest::addColumn<int>("toSignals");
        // The drag starts with btHold in slot 1 of one bar and btX in slot 7 of the other. Here
        // 500 / 80 gives slot 6, so the tile ends beside btX and each bar signals once.
        QTest::newRow("to a free cell of the other bar") << false << QPoint(500, 10) << ",,,,,,," << ",,,,,,btHold,btX" << 1 << 1;
        // 570 / 80 gives slot 7, which btX holds. The tile returns to its place and neither bar
        // signals a change.
        QTest::newRow("on an occupied cell: refused") << false << QPoint(570, 70) << ",btHold,,,,,," << ",,,,,,,btX" << 0 << 0;
        // Within one bar the tile leaves and lands again, which makes two signals from the same
        // object, even when x = 100 leads back to slot 1.
        QTest::newRow("back on its own cell") << true << QPoint(100, 60) << ",btHold,,,,,," << ",,,,,,,btX" << 2 << 0;
        QTest::newRow("to another cell of the same bar") << true << QPoint(5, 5) << "btHold,,,,,,," << ",,,,,,,btX" << 2 << 0;
        // The point lies 3 pixels outside the target bar, on the bare window, which takes no
        // drops. The tile must come back without a signal.
        QTest::newRow("nowhere that takes it") << false << QPoint(-3, -3) << ",btHold,,,,,," << ",,,,,,,btX" << 0 << 0;
    }
    void realDrags()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the offscreen platform runs no drag loop; the Xvfb run of this test covers it");
        QFETCH(bool, sameBar);
        QFETCH(QPoint, target);
        QFETCH(QString, fromText);
        QFETCH(QString, toText);
        QFETCH(int, fromSignals);
        QFETCH(int, toSignals);
        QWidget window;
        // The layout makes both bars children of the window, which destroys them at the end of the
        // slot.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(10, 10, 10, 10);
        auto* from = new ToolbarEditor;
        auto* to = new ToolbarEditor;
        layout->addWidget(from);
        layout->addWidget(to);
        QVERIFY(from->addButton(1, "btHold", "Удержание"));
        QVERIFY(to->addButton(7, "btX", "X"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The spies are created after the two tiles are added, so the counts hold only what the
        // drag causes.
        QSignalSpy fromChanged(from, &ToolbarEditor::configChanged);
        QSignalSpy toChanged(to, &ToolbarEditor::configChanged);
        // x = 120 is the middle of slot 1, where btHold lies. The target point is relative to the
        // bar the row selects and is mapped to the window like the start.
        dragInWindow(window.windowHandle(), from->mapTo(&window, QPoint(120, 40)), (sameBar ? from : to)->mapTo(&window, target));
        // Waits for the source bar to reach its final text before the other values are compared
        // once.
        QTRY_COMPARE(from->toString(), fromText);
        QCOMPARE(to->toString(), toText);
        QCOMPARE(fromChanged.count(), fromSignals);
        QCOMPARE(toChanged.count(), toSignals);
        QVERIFY(!from->dropMarker().isValid() && !to->dropMarker().isValid());
        // Exactly one tile of that name is left, visible.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(window.findChildren<ToolbarEditorButton*>("btHold").size(), 1);
        QVERIFY(!window.findChild<ToolbarEditorButton*>("btHold")->isHidden());
    }

    // Real drags between the repository and a toolbar: out and back in, and a tile the
    // repository already holds is refused and reappears at its place in the flow.
    void realRepositoryDrags()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the offscreen platform runs no drag loop; the Xvfb run of this test covers it");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new ToolbarEditor;
        auto* repo = new ToolbarEditorButtonRepo;
        // Makes the repository high enough for the drop point (300, 150) to lie inside it, below
        // the first row of tiles.
        repo->setMinimumSize(640, 200);
        layout->addWidget(bar);
        layout->addWidget(repo);
        QVERIFY(repo->addButton("btA", "A"));
        QVERIFY(repo->addButton("btB", "B"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy changed(bar, &ToolbarEditor::configChanged);
        // Maps both points to the window, runs the whole drag and then carries out deferred
        // deletions, so the searches after a call do not find tiles that are on their way out.
        auto drag = [&](QWidget* from, const QPoint& start, QWidget* to, const QPoint& end) {
            dragInWindow(window.windowHandle(), from->mapTo(&window, start), to->mapTo(&window, end));
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // btB (second in the flow) onto slot 3.
        QTRY_COMPARE(repo->findChild<QWidget*>("btB")->pos(), QPoint(80, 0));
        // 260 / 80 gives slot 3, the fourth field of the text.
        drag(repo, QPoint(120, 40), bar, QPoint(260, 40));
        QTRY_COMPARE(bar->toString(), QStringLiteral(",,,btB,,,,"));
        QVERIFY(!repo->findChild<QWidget*>("btB"));
        QCOMPARE(changed.count(), 1);
        // btA back onto the repository: refused, shown again first in the flow.
        drag(repo, QPoint(40, 40), repo, QPoint(300, 150));
        QCOMPARE(repo->findChildren<ToolbarEditorButton*>().size(), 1);
        // Being present is not enough: a refused tile must also be visible again after the drag.
        QVERIFY(!repo->findChild<QWidget*>("btA")->isHidden());
        QCOMPARE(repo->layout()->itemAt(0)->widget()->objectName(), QStringLiteral("btA"));
        // btB back from the toolbar into the repository, at the end of the flow.
        drag(bar, QPoint(270, 40), repo, QPoint(300, 150));
        QTRY_COMPARE(bar->toString(), QStringLiteral(",,,,,,,"));
        // The bar has signalled twice over both drags, once when btB arrived and once when it
        // left; the refused drag of btA added nothing.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(repo->layout()->itemAt(1)->widget()->objectName(), QStringLiteral("btB"));
    }
};

// Supplies the program's entry point. The .moc file is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
ZEDI_TEST_MAIN(TestTerminalEditorForm)
#include "tst_terminaleditorform.moc"
