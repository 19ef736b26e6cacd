#include "radio/selcallerform.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct Key
{
    const char* name;
    char text;
};

// Rows A-D, E-H, J-M, P-S, T-W, X-Z and 1, 2-5, 6-9 in four columns.
const Key keypad[] = {
    {"pushButton_12", 'A'}, {"pushButton_11", 'B'}, {"pushButton_10", 'C'}, {"pushButton_9", 'D'},
    {"pushButton_8", 'E'},  {"pushButton_7", 'F'},  {"pushButton_6", 'G'},  {"pushButton_23", 'H'},
    {"pushButton_19", 'J'}, {"pushButton_18", 'K'}, {"pushButton_17", 'L'}, {"pushButton_16", 'M'},
    {"pushButton_15", 'P'}, {"pushButton_14", 'Q'}, {"pushButton_13", 'R'}, {"pushButton_24", 'S'},
    {"pushButton", 'T'},    {"pushButton_5", 'U'},  {"pushButton_21", 'V'}, {"pushButton_22", 'W'},
    {"pushButton_2", 'X'},  {"pushButton_20", 'Y'}, {"pushButton_25", 'Z'}, {"pushButton_26", '1'},
    {"pushButton_3", '2'},  {"pushButton_27", '3'}, {"pushButton_28", '4'}, {"pushButton_29", '5'},
    {"pushButton_4", '6'},  {"pushButton_30", '7'}, {"pushButton_31", '8'}, {"pushButton_32", '9'},
};

// The dialog's own sheet; the theme's "47_selcal.css" repeats it with its own font family.
const char* const ownStyleSheet =
    "#Selcaller #pHistory { max-width: 150px; }\n"
    "#Selcaller #listHistory { min-width: 86px; font: bold 26px; }\n"
    "#Selcaller #listHistory::item { min-height: 2.9em; border-bottom: 1px solid #2c628b; }\n"
    "#Selcaller #listHistory::item:selected { color: black; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e5f4fc, stop:1 #a2d8f4); }\n"
    "#Selcaller #pDial { background-color: black; border: 2px solid rgb(0, 85, 0); padding: 0px; }\n"
    "#Selcaller #pDial QLabel { font: bold 34px \"Courier New\"; color: #21ff08; }\n"
    "#Selcaller #btDel, #Selcaller #btDel:pressed { background: transparent; }\n"
    "#Selcaller QPushButton { font-size: 16px; min-width: 50px; max-width: 400px; min-height: 50px; max-height: 50px; }\n"
    "#Selcaller QPushButton[letter=\"true\"] { min-width: 50px; max-width: 50px; font: bold 36px \"Courier New\"; color: green; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f6f7fa, stop:1 #dadbde); }\n"
    "#Selcaller QPushButton[letter=\"true\"]:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dadbde, stop:1 #f6f7fa); }\n"
    "#Selcaller QPushButton[badletter=\"true\"] { color: #bdbdbd; }\n"
    "#Selcaller QPushButton[badletter=\"true\"]:pressed { color: red; }\n"
    "#Selcaller #btHistoryUp, #Selcaller #btHistoryDn { min-width: 50px; max-width: 50px; min-height: 50px; max-height: 300px; }\n"
    "#Selcaller #btDial { min-height: 80px; max-height: 80px; min-width: 100px; max-width: 500px; font-size: 24px; }\n"
    "#Selcaller #btDial[ready=\"true\"] { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8fd820, stop:1 #1cbf1c) !important; color: white !important; }\n"
    "#Selcaller #btDial[ready=\"true\"]:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1cbf1c, stop:1 #8fd820) !important; }\n"
    "#Selcaller #btDial[callinprogress=\"true\"], #Selcaller #btDial[callinprogress=\"true\"]:pressed { border: 2px outset #8f8f91; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8fd820, stop:1 #1cbf1c); color: white; padding: 0px; image: url(:/images/vexa/unknown.png); image-position: top right; }\n"
    "#Selcaller #btDial:disabled { color: #8a8a8a; background: #383838; border-style: dashed; }\n"
    "#Selcaller #btDial[callcompleted=\"true\"] { image: url(:/images/vexa/speaker.png); image-position: top right; }\n"
    "#Selcaller #btClose { min-width: 100px; max-width: 500px; }\n"
    "#Selcaller #btFreq { min-height: 26px; max-height: 26px; min-width: 122px; max-width: 400px; background-color: black; border: 1px outset rgb(0, 85, 0); border-radius: 2px; padding: 0px; font: bold 24px \"Courier New\"; color: #21ff08; }\n"
    "#Selcaller #btRx, #Selcaller #btTx { min-width: 10px; max-width: 10px; min-height: 10px; max-height: 10px; border: 1px solid grey; border-radius: 0px; padding: 0px; font: bold 8px; }\n"
    "#Selcaller QMenu { background-color: white; border: 1px solid #2c628b; border-radius: 2px; padding: 3px; }\n"
    "#Selcaller QMenu::item { min-height: 1.8em; border: 1px solid #2c628b; }\n"
    "#Selcaller QMenu::item:selected { color: black; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e5f4fc, stop:1 #a2d8f4); }\n"
    "#Selcaller QMenu::separator { height: 2px; background: lightblue; margin-left: 10px; margin-right: 5px; }\n";

QString tr(const char* text)
{
    return QCoreApplication::translate("Selcaller", text);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

} // namespace

void SelcallerForm::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("Selcaller"));
    dialog->resize(370, 494);
    dialog->setWindowTitle(tr("SELCAL"));
    dialog->setStyleSheet(QLatin1String(ownStyleSheet));
    gridLayout_4 = new QGridLayout(dialog);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_4->setSpacing(2);
    gridLayout_4->setContentsMargins(2, 2, 2, 2);

    pButtons = new QWidget(dialog);
    pButtons->setObjectName(QStringLiteral("pButtons"));
    auto* gridLayout_3 = new QGridLayout(pButtons);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout_3->setSpacing(2);
    gridLayout_3->setContentsMargins(2, 2, 2, 2);

    pDial = new QWidget(pButtons);
    pDial->setObjectName(QStringLiteral("pDial"));
    pDial->setAttribute(Qt::WA_StyledBackground);
    auto* gridLayout_2 = new QGridLayout(pDial);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(4, 0, 0, 0);
    auto* indicators = new QWidget(pDial);
    indicators->setObjectName(QStringLiteral("widget"));
    indicators->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* verticalLayout = new QVBoxLayout(indicators);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 19, 0);
    btRx = button(indicators, "btRx", QStringLiteral("RX"));
    btTx = button(indicators, "btTx", QStringLiteral("TX"));
    verticalLayout->addWidget(btRx);
    verticalLayout->addWidget(btTx);
    gridLayout_2->addWidget(indicators, 0, 0);
    lDial = new QLabel(QStringLiteral("ABCD"), pDial);
    lDial->setObjectName(QStringLiteral("lDial"));
    lDial->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lDial->setLineWidth(0);
    lDial->setTextFormat(Qt::PlainText);
    lDial->setTextInteractionFlags(Qt::NoTextInteraction);
    gridLayout_2->addWidget(lDial, 0, 1);
    btDel = button(pDial, "btDel");
    btDel->setIcon(QIcon(QStringLiteral(":/images/dialer/backspace.png")));
    btDel->setIconSize(QSize(48, 48));
    btDel->setAutoRepeat(true);
    btDel->setAutoRepeatDelay(600);
    btDel->setFlat(true);
    gridLayout_2->addWidget(btDel, 0, 2);
    gridLayout_3->addWidget(pDial, 0, 0, 1, 4);

    int index = 0;
    for (const Key& key : keypad) {
        QPushButton* b = button(pButtons, key.name, QString(QLatin1Char(key.text)));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setMinimumSize(52, 52);
        b->setMaximumSize(402, 52);
        gridLayout_3->addWidget(b, 1 + index / 4, index % 4);
        keys << b;
        ++index;
    }
    pButtonsEx = new QWidget(pButtons);
    pButtonsEx->setObjectName(QStringLiteral("pButtonsEx"));
    verticalLayout_2 = new QVBoxLayout(pButtonsEx);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(2);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    gridLayout_3->addWidget(pButtonsEx, 9, 0, 1, 4);
    gridLayout_4->addWidget(pButtons, 0, 0);

    pHistory = new QWidget(dialog);
    pHistory->setObjectName(QStringLiteral("pHistory"));
    auto* gridLayout = new QGridLayout(pHistory);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(0);
    gridLayout->setVerticalSpacing(2);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    listHistory = new QListWidget(pHistory);
    listHistory->setObjectName(QStringLiteral("listHistory"));
    listHistory->setFocusPolicy(Qt::NoFocus);
    listHistory->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listHistory->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    listHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridLayout->addWidget(listHistory, 0, 0, 2, 1);
    const auto scroller = [this](const char* name, const char* icon) {
        QPushButton* b = button(pHistory, name);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setMaximumSize(52, 302);
        b->setIcon(QIcon(QLatin1String(icon)));
        b->setIconSize(QSize(48, 48));
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(200);
        b->setAutoDefault(true); // the scroll keys alone keep the dialog default
        return b;
    };
    btHistoryUp = scroller("btHistoryUp", ":/images/dialer/arrow-up-dis.png");
    btHistoryDn = scroller("btHistoryDn", ":/images/dialer/arrow-down-dis.png");
    gridLayout->addWidget(btHistoryUp, 0, 1);
    gridLayout->addWidget(btHistoryDn, 1, 1);
    btHistoryAdd = button(pHistory, "btHistoryAdd", tr("Сохранить код"));
    gridLayout->addWidget(btHistoryAdd, 2, 0, 1, 2);
    btHistoryDel = button(pHistory, "btHistoryDel", tr("Удалить код"));
    btHistoryDel->setFocusPolicy(Qt::StrongFocus);
    gridLayout->addWidget(btHistoryDel, 3, 0, 1, 2);
    btDial = button(pHistory, "btDial", tr("\nВЫЗОВ"));
    btDial->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btDial->setMaximumSize(502, 82);
    gridLayout->addWidget(btDial, 4, 0, 1, 2);
    btClose = button(pHistory, "btClose");
    btClose->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btClose->setMaximumSize(502, 52);
    btClose->setIcon(QIcon(QStringLiteral(":/images/dialog-close2.png")));
    btClose->setIconSize(QSize(24, 24));
    btClose->setAccessibleName(QStringLiteral("Закрыть окно"));
    gridLayout->addWidget(btClose, 5, 0, 1, 2);
    gridLayout_4->addWidget(pHistory, 0, 1, 2, 1);
}
