/*
 * Builds the complete widget tree of a radio dialog in one pass and stores the widgets needed
 * later in the form's public pointers. The helpers in the unnamed namespace create a widget, name
 * it and apply shared settings; setupUi calls them and places the results in nested grids. Object
 * names matter here, because the style sheet selects by them. No signals are connected: the code
 * sets starting texts, ranges and checked states, and whoever uses the form adds the behaviour.
 * Ownership runs through Qt parents, so the dialog deletes the widgets.
 */
#include "radio/radiofreqform.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "gui/clickablelabel.h"
#include "widgets/textslider.h"

namespace {

// Looks a text up in the translation context "radioFreq", which has to match the context used in
// the translation files. A text without an entry comes back unchanged, so the user then sees the
// Russian source text. RadioFreqForm is not a QObject and inherits no tr of its own.
QString tr(const char* text)
{
    return QCoreApplication::translate("radioFreq", text);
}

// Each selector starts at #radioFreq, the object name setupUi gives the dialog, so renaming the
// dialog or a child silently drops its rules. Where rules overlap, the more specific one wins:
// QPushButton is held to 60 pixels in general, but the #pNumbers rule lets the keypad keys grow to
// 300. Selectors in square brackets test dynamic properties, and Qt evaluates those when a widget
// is polished, so changing such a property at run time needs a repolish to show.
const char* const styleSheet =
    "#radioFreq QLabel { font-family: \"Sans-Serif\"; font-size: 16px; }\n"
    "#radioFreq QListWidget { font: bold 20px \"Courier New\"; }\n"
    "#radioFreq QListWidget::item { outline: 0; border-bottom: 1px solid #2c628b; min-height: 60px; }\n"
    "#radioFreq QListWidget::item:selected { color: black; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e5f4fc, stop:1 #a2d8f4); }\n"
    "#radioFreq QLineEdit { font: bold 30px \"Courier New\"; }\n"
    "#radioFreq QPushButton { font: bold 28px \"Courier New\"; min-width: 60px; max-width: 60px; min-height: 60px; max-height: 60px; }\n"
    "#radioFreq #pPageButtons QPushButton { max-height: 9999px; }\n"
    "#radioFreq #pPageButtons #btClose { max-height: 60px; }\n"
    "#radioFreq #pPageButtons QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e5f4fc, stop:1 #6db6dd); border-color: #2c628b; }\n"
    "#radioFreq #btHistoryUp, #radioFreq #btHistoryDn { min-width: 60px; max-width: 60px; min-height: 60px; max-height: 999px; }\n"
    "#radioFreq #pNumbers QPushButton { font: bold 32px Arial; min-width: 60px; max-width: 300px; min-height: 60px; max-height: 300px; }\n"
    "#radioFreq #btClose { font: normal 16px \"Sans-Serif\"; }\n"
    "#radioFreq #btSet { max-width: 9999px; font-size: 24px; }\n"
    "#radioFreq QPushButton[digit=\"true\"]:enabled { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f6f7fa, stop:1 #dadbde); }\n"
    "#radioFreq QPushButton[digit=\"true\"]:enabled:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dadbde, stop:1 #f6f7fa); }\n"
    "#radioFreq QWidget[radioparam=\"true\"], #radioFreq #pParamReserve, #radioFreq #pParamStandby, #radioFreq #pParamSQL, #radioFreq #pParamSelflisten, #radioFreq #pParamSelcal, #radioFreq #pParamBss { border: 1px solid #ccc; border-radius: 1px; }\n"
    "#radioFreq QWidget[radioparam=\"true\"] QLabel[radioparam=\"true\"], #radioFreq #lParamReserve, #radioFreq #lParamStandby, #radioFreq #lParamSQL, #radioFreq #lParamSelflisten, #radioFreq #lParamSelcal, #radioFreq #lParamBss { text-transform: uppercase; font: bold 18px Arial; color: white; background: gray; padding: 2px; border: 1px solid #ccc; border-radius: 1px; min-height: 1.2em; max-height: 1.2em; }\n"
    "#radioFreq QWidget[radioparam=\"true\"] QPushButton, #radioFreq #pParamReserve QPushButton, #radioFreq #pParamStandby QPushButton, #radioFreq #pParamSQL QPushButton, #radioFreq #pParamSelflisten QPushButton, #radioFreq #pParamSelcal QPushButton, #radioFreq #pParamBss QPushButton { max-height: 60px; max-width: 99999px; border-width: 1px; border-radius: 1px; margin: 0px 2px 2px 2px; }\n"
    "#radioFreq QWidget[radioparam=\"true\"] QPushButton:checked, #radioFreq #pParamReserve QPushButton:checked, #radioFreq #pParamStandby QPushButton:checked, #radioFreq #pParamSQL QPushButton:checked, #radioFreq #pParamSelflisten QPushButton:checked, #radioFreq #pParamSelcal QPushButton:checked, #radioFreq #pParamBss QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8fd820, stop:1 #1cbf1c); color: white; }\n"
    "#radioFreq #pParamStandby QPushButton[addressstatus=\"1\"] { background: gray !important; color: white !important; border: 2px outset gray; }\n"
    "#radioFreq #pParamStandby QPushButton[addressstatus=\"1\"]:pressed { background: gray !important; color: white !important; border: 2px outset gray; padding-top: 0px; padding-left: 0px; }\n"
    "#radioFreq QLabel#lSelflistenVolume { font: bold 18px; min-width: 48px; }\n"
    "#radioFreq QLabel#lSQLValue { font: bold 18px; min-width: 64px; }\n";

// Creates a push button with the settings shared by the whole dialog. The name is copied into the
// object name, so a temporary buffer will do for it. Pass exclusive only together with checkable,
// since exclusivity acts on the checked state.
QPushButton* button(QWidget* parent, const char* name, const QString& text, bool checkable = false, bool exclusive = false)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter could then
    // click one of them.
    b->setAutoDefault(false);
    b->setCheckable(checkable);
    // Auto-exclusive buttons form a group with the other auto-exclusive buttons of the same
    // parent. Each choice therefore needs a parent widget of its own; two choices under one parent
    // would uncheck each other.
    b->setAutoExclusive(exclusive);
    return b;
}

// Creates the caption of a parameter panel. The name must be one of the lParam names listed in the
// style sheet, which turn the label into the gray title bar.
QLabel* paramLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignCenter);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

// Creates a plain container widget that can be framed through the style sheet by its name. A
// minHeight of 0 sets no minimum and leaves the height to the panel's layout.
QWidget* panel(QWidget* parent, const char* name, int minHeight)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    // Lets a bare QWidget draw the background and border that the style sheet assigns to it.
    w->setAttribute(Qt::WA_StyledBackground);
    if (minHeight)
        w->setMinimumHeight(minHeight);
    return w;
}

// Installs a new grid as the layout of w. A widget holds one layout only, so call this once per
// widget. The style's default margins are replaced by zero, and a caller that wants others sets
// them afterwards, as gridLayout_11 does.
QGridLayout* grid(QWidget* w, const char* name, int spacing)
{
    auto* g = new QGridLayout(w);
    g->setObjectName(QLatin1String(name));
    g->setSpacing(spacing);
    g->setContentsMargins(0, 0, 0, 0);
    return g;
}

// Creates a horizontal slider with whole-number positions from min to max, both included. It takes
// the free width but keeps a fixed height.
TextSlider* slider(QWidget* parent, const char* name, int min, int max)
{
    auto* s = new TextSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setText(QString());
    s->setRange(min, max);
    // A page step of 1 makes a page movement as fine as a single step.
    s->setPageStep(1);
    s->setFixedHeight(48);
    s->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return s;
}

} // namespace

// Expects a dialog that has no layout yet, and is meant to run once per form. A second run would
// point the fields at new widgets while the first set still belonged to its dialog. The pointers
// are valid only as long as the dialog lives.
void RadioFreqForm::setupUi(QDialog* dialog)
{
    // This name is the root of every selector in the style sheet and must stay the same as there.
    dialog->setObjectName(QStringLiteral("radioFreq"));
    dialog->resize(417, 887);
    dialog->setWindowTitle(tr("Параметры Радио"));
    dialog->setStyleSheet(QLatin1String(styleSheet));
    auto* gridLayout_9 = new QGridLayout(dialog);
    gridLayout_9->setObjectName(QStringLiteral("gridLayout_9"));
    // The dialog is kept at the size hint of its content: it shrinks or grows when panels are
    // hidden or shown, and the user cannot resize it. The resize call above is therefore only a
    // starting value.
    gridLayout_9->setSizeConstraint(QLayout::SetFixedSize);
    gridLayout_9->setHorizontalSpacing(0);
    gridLayout_9->setVerticalSpacing(2);
    gridLayout_9->setContentsMargins(2, 2, 2, 2);

    pRadioList = panel(dialog, "pRadioList", 0);
    // The notice takes row 0 across both columns. Below it the list fills rows 1 to 3 of column 0,
    // next to the close, up and down buttons in column 1, one per row.
    QGridLayout* gridLayout = grid(pRadioList, "gridLayout", 2);
    pEmptyNotice = panel(pRadioList, "pEmptyNotice", 60);
    // The id selector keeps the red frame on the panel itself; without it the two labels inside
    // would inherit the same border.
    pEmptyNotice->setStyleSheet(QStringLiteral(
        "#pEmptyNotice {\n  background-color: rgba(255, 0, 0, 6);\n  border: 1px solid red;\n  border-radius: 1px;\n}"));
    auto* horizontalLayout_3 = new QHBoxLayout(pEmptyNotice);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(2);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(pEmptyNotice);
    icon->setObjectName(QStringLiteral("label"));
    icon->setPixmap(QPixmap(QStringLiteral(":/images/dialog-close.png")));
    auto* notice = new QLabel(pEmptyNotice);
    notice->setObjectName(QStringLiteral("label_2"));
    notice->setWordWrap(true);
    // The span stays outside the translated text, so translators handle only the sentence and its
    // line break tag. It sets its own size and colour, which override the label font of the
    // dialog's style sheet.
    notice->setText(QStringLiteral("<span style=\"font-size:12pt; color:#000000;\">") +
                    tr("Нет активных радиостанций<br/>или у всех активных радиостанций запрещено изменение параметров") +
                    QStringLiteral("</span>"));
    horizontalLayout_3->addWidget(icon);
    horizontalLayout_3->addWidget(notice, 1);
    // The notice and the list both have their place in the grid, and setupUi hides neither.
    // Choosing which one is visible is left to the code that fills the list.
    gridLayout->addWidget(pEmptyNotice, 0, 0, 1, 2);
    lwRadios = new QListWidget(pRadioList);
    lwRadios->setObjectName(QStringLiteral("lwRadios"));
    lwRadios->setFocusPolicy(Qt::NoFocus);
    lwRadios->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lwRadios->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the view from scrolling by itself when the current row changes. With both scroll bars
    // switched off, the user would get no hint of such a jump.
    lwRadios->setAutoScroll(false);
    lwRadios->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridLayout->addWidget(lwRadios, 1, 0, 3, 1);
    btClose2 = button(pRadioList, "btClose2", QString());
    btClose2->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
    btClose2->setIconSize(QSize(24, 24));
    // The button shows only an icon, so this is its sole readable name. The text does not go
    // through tr and stays the same in every interface language.
    btClose2->setAccessibleName(QStringLiteral("Закрыть окно"));
    gridLayout->addWidget(btClose2, 1, 1);
    btHistoryUp = button(pRadioList, "btHistoryUp", QString());
    btHistoryDn = button(pRadioList, "btHistoryDn", QString());
    btHistoryUp->setIcon(QIcon(QStringLiteral(":/images/dialer/arrow-up-dis.png")));
    btHistoryDn->setIcon(QIcon(QStringLiteral(":/images/dialer/arrow-down-dis.png")));
    // Both arrows start disabled and have to be enabled once there is something to scroll.
    // Auto-repeat makes a held arrow click again and again, the first repeat coming after 200 ms.
    for (QPushButton* b : {btHistoryUp, btHistoryDn}) {
        b->setEnabled(false);
        b->setIconSize(QSize(48, 48));
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(200);
    }
    gridLayout->addWidget(btHistoryUp, 2, 1);
    gridLayout->addWidget(btHistoryDn, 3, 1);
    gridLayout_9->addWidget(pRadioList, 0, 0, 1, 2);

    auto* line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    gridLayout_9->addWidget(line, 1, 0, 1, 2);

    pRadioControls = panel(dialog, "pRadioControls", 0);
    QGridLayout* gridLayout_8 = grid(pRadioControls, "gridLayout_8", 2);
    // The size constraint acts on pRadioControls as it does on the dialog, so a change inside the
    // pages passes outwards through both layouts.
    gridLayout_8->setSizeConstraint(QLayout::SetFixedSize);
    gridLayout_8->setColumnStretch(0, 1);
    stackPages = new QStackedWidget(pRadioControls);
    stackPages->setObjectName(QStringLiteral("stackPages"));

    // Created without a parent; adding it to stackPages further down hands over the ownership.
    pageParams = new QWidget;
    pageParams->setObjectName(QStringLiteral("pageParams"));
    grid(pageParams, "gridLayout_2", 0);
    pControls = new QWidget(pageParams);
    pControls->setObjectName(QStringLiteral("pControls"));
    // QLayout has no addWidget with a row and a column. The cast holds because the grid call just
    // above installed a QGridLayout here.
    static_cast<QGridLayout*>(pageParams->layout())->addWidget(pControls, 0, 0);
    // Stacks the parameter panels from top to bottom in the order they are added. A hidden panel
    // takes no room, so panels that a radio does not support can be hidden one by one without
    // gaps.
    auto* verticalLayout = new QVBoxLayout(pControls);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(4);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    pParamReserve = panel(pControls, "pParamReserve", 92);
    QGridLayout* g = grid(pParamReserve, "gridLayout_10", 0);
    g->addWidget(paramLabel(pParamReserve, "lParamReserve", tr("Канал управления")), 0, 0, 1, 2);
    btReservMain = button(pParamReserve, "btReservMain", tr("ОСН"), true, true);
    // One button of an exclusive group starts checked, so the panel has a definite choice from the
    // beginning. The user can then move the check mark but not clear it.
    btReservMain->setChecked(true);
    btReservReserv = button(pParamReserve, "btReservReserv", tr("РЕЗ"), true, true);
    g->addWidget(btReservMain, 1, 0);
    g->addWidget(btReservReserv, 1, 1);
    verticalLayout->addWidget(pParamReserve);

    pParamStandby = panel(pControls, "pParamStandby", 92);
    g = grid(pParamStandby, "gridLayout_6", 0);
    g->addWidget(paramLabel(pParamStandby, "lParamStandby", tr("Канал")), 0, 0, 1, 4);
    btStandby1 = button(pParamStandby, "btStandby1", tr("ОСН"), true, true);
    btStandby1->setChecked(true);
    btStandby2 = button(pParamStandby, "btStandby2", tr("РЕЗ"), true, true);
    btStandby3 = button(pParamStandby, "btStandby3", QStringLiteral("3"), true, true);
    btStandby4 = button(pParamStandby, "btStandby4", QStringLiteral("4"), true, true);
    int column = 0;
    // Places the four buttons in columns 0 to 3 of row 1, below the caption that spans the same
    // four columns.
    for (QPushButton* b : {btStandby1, btStandby2, btStandby3, btStandby4})
        g->addWidget(b, 1, column++);
    verticalLayout->addWidget(pParamStandby);

    pParamSelcal = panel(pControls, "pParamSelcal", 0);
    g = grid(pParamSelcal, "gridLayout_13", 0);
    g->addWidget(paramLabel(pParamSelcal, "lParamSelcal", tr("SELCAL")), 0, 0);
    // Not exclusive, unlike the buttons of the other panels, so each click switches this one on or
    // off by itself.
    btSelcal = button(pParamSelcal, "btSelcal", tr("SELCAL"), true, false);
    g->addWidget(btSelcal, 1, 0);
    verticalLayout->addWidget(pParamSelcal);

    pParamSQL = panel(pControls, "pParamSQL", 92);
    // The only layout kept in a field, so the arrangement of this panel can still be changed after
    // setup.
    laySQL = grid(pParamSQL, "laySQL", 0);
    laySQL->addWidget(paramLabel(pParamSQL, "lParamSQL", tr("Шумоподавитель")), 0, 0, 1, 4);
    btSQLOff = button(pParamSQL, "btSQLOff", tr("ВЫКЛ"), true, true);
    btSQLOff->setChecked(true);
    btSQLOn = button(pParamSQL, "btSQLOn", tr("ВКЛ"), true, true);
    laySQL->addWidget(btSQLOff, 1, 0);
    laySQL->addWidget(btSQLOn, 1, 1);
    // The line break puts the unit below the number. The text is only a starting value: setupUi
    // does not tie the label to the slider, so code that moves one has to update the other.
    lSQLValue = new ClickableLabel(QStringLiteral("100\n%"), pParamSQL);
    lSQLValue->setObjectName(QStringLiteral("lSQLValue"));
    lSQLValue->setTextFormat(Qt::PlainText);
    lSQLValue->setAlignment(Qt::AlignCenter);
    laySQL->addWidget(lSQLValue, 1, 2);
    // The slider sits in a container of its own, which lets it be hidden or replaced as a unit
    // while the buttons and the value label stay in place.
    pSQLLinear = new QWidget(pParamSQL);
    pSQLLinear->setObjectName(QStringLiteral("pSQLLinear"));
    QGridLayout* gridLayout_11 = grid(pSQLLinear, "gridLayout_11", 0);
    gridLayout_11->setContentsMargins(0, 0, 4, 0);
    sliderSQLValue = slider(pSQLLinear, "sliderSQLValue", 0, 100);
    gridLayout_11->addWidget(sliderSQLValue, 0, 0);
    laySQL->addWidget(pSQLLinear, 1, 3);
    verticalLayout->addWidget(pParamSQL);

    pParamSelflisten = panel(pControls, "pParamSelflisten", 0);
    g = grid(pParamSelflisten, "gridLayout_12", 0);
    g->addWidget(paramLabel(pParamSelflisten, "lParamSelflisten", tr("Самопрослушивание")), 0, 0, 1, 3);
    btSelflistenOff = button(pParamSelflisten, "btSelflistenOff", tr("ВЫКЛ"), true, true);
    btSelflistenOff->setChecked(true);
    btSelflistenLocal = button(pParamSelflisten, "btSelflistenLocal", tr("МЕСТ"), true, true);
    btSelflistenRemote = button(pParamSelflisten, "btSelflistenRemote", tr("ДИСТ"), true, true);
    g->addWidget(btSelflistenOff, 1, 0);
    g->addWidget(btSelflistenLocal, 1, 1);
    g->addWidget(btSelflistenRemote, 1, 2);
    // Groups the value label and the slider in one row below the three buttons, so both can be
    // hidden together.
    pSelflistenVolume = new QWidget(pParamSelflisten);
    pSelflistenVolume->setObjectName(QStringLiteral("pSelflistenVolume"));
    auto* horizontalLayout = new QHBoxLayout(pSelflistenVolume);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(4);
    horizontalLayout->setContentsMargins(4, 0, 4, 0);
    lSelflistenVolume = new ClickableLabel(QStringLiteral("0.0\nдБ"), pSelflistenVolume);
    lSelflistenVolume->setObjectName(QStringLiteral("lSelflistenVolume"));
    lSelflistenVolume->setAlignment(Qt::AlignCenter);
    // The range includes negative positions: 0 lies 40 steps from the left end and 20 from the
    // right.
    sliderSelflistenVolume = slider(pSelflistenVolume, "sliderSelflistenVolume", -40, 20);
    horizontalLayout->addWidget(lSelflistenVolume);
    horizontalLayout->addWidget(sliderSelflistenVolume);
    g->addWidget(pSelflistenVolume, 2, 0, 1, 3);
    verticalLayout->addWidget(pParamSelflisten);

    pParamBss = panel(pControls, "pParamBss", 0);
    g = grid(pParamBss, "gridLayout_101", 0);
    g->addWidget(paramLabel(pParamBss, "lParamBss", tr("Режим BSS")), 0, 0, 1, 3);
    btBssOff = button(pParamBss, "btBssOff", tr("ВЫКЛ"), true, true);
    btBssOff->setChecked(true);
    btBssRx = button(pParamBss, "btBssRx", tr("Rx"), true, true);
    btBssRTx = button(pParamBss, "btBssRTx", tr("RTx"), true, true);
    g->addWidget(btBssOff, 1, 0);
    g->addWidget(btBssRx, 1, 1);
    g->addWidget(btBssRTx, 1, 2);
    verticalLayout->addWidget(pParamBss);
    // The stretch takes the spare height, so the panels stay at the top when the page is taller
    // than they need. That happens because a stacked widget is sized for its largest page.
    verticalLayout->addStretch(1);
    stackPages->addWidget(pageParams);

    pageFrequency = new QWidget;
    pageFrequency->setObjectName(QStringLiteral("pageFrequency"));
    QGridLayout* gridLayout_7 = grid(pageFrequency, "gridLayout_7", 0);
    pFreq = new QWidget(pageFrequency);
    pFreq->setObjectName(QStringLiteral("pFreq"));
    gridLayout_7->addWidget(pFreq, 0, 0);
    QGridLayout* gridLayout_3 = grid(pFreq, "gridLayout_3", 2);
    edFreq = new QLineEdit(QStringLiteral("000.0"), pFreq);
    edFreq->setObjectName(QStringLiteral("edFreq"));
    edFreq->setMinimumHeight(40);
    // Without focus and read-only, the field takes no typing. Its text changes only through code,
    // and anything longer than 16 characters is cut.
    edFreq->setFocusPolicy(Qt::NoFocus);
    edFreq->setMaxLength(16);
    edFreq->setAlignment(Qt::AlignCenter);
    edFreq->setReadOnly(true);
    gridLayout_3->addWidget(edFreq, 0, 0, 1, 2);
    pNumbers = new QWidget(pFreq);
    pNumbers->setObjectName(QStringLiteral("pNumbers"));
    QGridLayout* gridLayout_5 = grid(pNumbers, "gridLayout_5", 2);
    const char* const digits = "123456789";
    // Lays out the digits in three rows of three, starting at column 3. For i = 4 the digit is 5,
    // the object name bt5, the row 4 / 3 = 1 and the column 3 + 4 % 3 = 4. Columns 0 to 2 stay
    // empty and take no width.
    for (int i = 0; i < 9; ++i) {
        const QByteArray name = "bt" + QByteArray(1, digits[i]);
        gridLayout_5->addWidget(button(pNumbers, name.constData(), QString(QLatin1Char(digits[i]))), i / 3, 3 + i % 3);
    }
    // The digit keys have no fields in the form. They are found again by object name, bt0 to bt9,
    // or as children of pNumbers.
    gridLayout_5->addWidget(button(pNumbers, "bt0", QStringLiteral("0")), 3, 3);
    btPoint = button(pNumbers, "btPoint", QStringLiteral("."));
    gridLayout_5->addWidget(btPoint, 3, 4);
    btDel = button(pNumbers, "btDel", QString());
    btDel->setIcon(QIcon(QStringLiteral(":/images/dialer/backspace.png")));
    btDel->setIconSize(QSize(48, 48));
    // Holding the key down keeps clicking it, so a long entry can be cleared without repeated
    // taps.
    btDel->setAutoRepeat(true);
    gridLayout_5->addWidget(btDel, 3, 5);
    // Has to come after the last keypad button is created, because it sizes just the children that
    // exist at this moment. btSet belongs to pFreq and is not affected.
    for (QPushButton* b : pNumbers->findChildren<QPushButton*>()) {
        b->setMinimumSize(62, 62);
        b->setMaximumSize(302, 302);
    }
    gridLayout_3->addWidget(pNumbers, 1, 0, 1, 2);
    btSet = button(pFreq, "btSet", tr("УСТАНОВИТЬ ЧАСТОТУ"));
    btSet->setIcon(QIcon(QStringLiteral(":/images/dialog-apply.png")));
    btSet->setIconSize(QSize(24, 24));
    gridLayout_3->addWidget(btSet, 2, 0, 1, 2);
    // The order of the addWidget calls fixes the page numbers: pageParams is 0 and pageFrequency
    // is 1.
    stackPages->addWidget(pageFrequency);
    gridLayout_8->addWidget(stackPages, 0, 0);

    pPageButtons = new QWidget(pRadioControls);
    pPageButtons->setObjectName(QStringLiteral("pPageButtons"));
    QGridLayout* gridLayout_4 = grid(pPageButtons, "gridLayout_4", 0);
    gridLayout_4->setSizeConstraint(QLayout::SetNoConstraint);
    gridLayout_4->setVerticalSpacing(2);
    // Makes a checkable icon button in one exclusive group under pPageButtons, so checking one
    // page button releases the previous one. btClose shares the parent but is neither checkable
    // nor exclusive and leaves the group alone.
    const auto pageButton = [this](const char* name, const char* iconPath) {
        QPushButton* b = button(pPageButtons, name, QString(), true, true);
        b->setIcon(QIcon(QLatin1String(iconPath)));
        b->setIconSize(QSize(48, 48));
        return b;
    };
    btOpenParams = pageButton("btOpenParams", ":/images/dialer/params.png");
    btOpenParams->setChecked(true);
    btOpenFreq = pageButton("btOpenFreq", ":/images/dialer/keypad.png");
    btOpenPhonebook = pageButton("btOpenPhonebook", ":/images/dialer/listen.png");
    btOpenHistory = pageButton("btOpenHistory", ":/images/dialer/history2.png");
    btClose = button(pPageButtons, "btClose", QString());
    btClose->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
    btClose->setIconSize(QSize(24, 24));
    btClose->setAccessibleName(QStringLiteral("Закрыть окно"));
    int row = 0;
    // The rows here are not page numbers: stackPages receives two pages in setupUi, while there
    // are four page buttons.
    for (QPushButton* b : {btOpenParams, btOpenFreq, btOpenPhonebook, btOpenHistory, btClose})
        gridLayout_4->addWidget(b, row++, 0);
    gridLayout_8->addWidget(pPageButtons, 0, 1);
    gridLayout_9->addWidget(pRadioControls, 2, 0, 2, 2);
    // Matches btOpenParams, which was checked above. The two have to agree, or the marked button
    // would not belong to the visible page.
    stackPages->setCurrentIndex(0);
}
