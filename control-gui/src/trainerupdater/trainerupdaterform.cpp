#include "trainerupdaterform.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TrainerUpdater", text);
}

QIcon icon(const QString& path)
{
    QIcon i;
    i.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    return i;
}

QPushButton* modeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(30);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setAutoDefault(false);
    b->setText(text);
    return b;
}

QFrame* line(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// One mode page: the pair count bar, the scrolled panel column and the log list.
void modePage(QWidget* page, const char* layoutName, QWidget*& toolbar, const char* toolbarName,
              const char* toolbarLayout, const char* labelName, QSpinBox*& count, const char* countName, int minimum,
              QScrollArea*& scroller, const char* scrollerName, QWidget*& inner, const char* innerName,
              const char* innerLayout, QPushButton*& dummy, const char* dummyName, QListWidget*& log,
              const char* logName)
{
    auto* v = new QVBoxLayout(page);
    v->setObjectName(QLatin1String(layoutName));
    v->setSpacing(4);
    v->setContentsMargins(4, 4, 4, 4);
    toolbar = new QWidget(page);
    toolbar->setObjectName(QLatin1String(toolbarName));
    auto* h = new QHBoxLayout(toolbar);
    h->setObjectName(QLatin1String(toolbarLayout));
    h->setSpacing(4);
    h->setContentsMargins(4, 4, 4, 4);
    auto* label = new QLabel(tr("Количество пар Инструктор - Диспетчер"), toolbar);
    label->setObjectName(QLatin1String(labelName));
    h->addWidget(label);
    count = new QSpinBox(toolbar);
    count->setObjectName(QLatin1String(countName));
    count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    count->setMinimumWidth(60);
    count->setRange(minimum, 9);
    count->setValue(minimum);
    h->addWidget(count);
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    v->addWidget(toolbar);

    scroller = new QScrollArea(page);
    scroller->setObjectName(QLatin1String(scrollerName));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    inner = new QWidget();
    inner->setObjectName(QLatin1String(innerName));
    inner->setGeometry(0, 0, 823, 434);
    auto* col = new QVBoxLayout(inner);
    col->setObjectName(QLatin1String(innerLayout));
    col->setContentsMargins(0, 0, 0, 0);
    dummy = new QPushButton(inner);
    dummy->setObjectName(QLatin1String(dummyName));
    dummy->setEnabled(false);
    col->addWidget(dummy);
    scroller->setWidget(inner);
    v->addWidget(scroller);

    log = new QListWidget(page);
    log->setObjectName(QLatin1String(logName));
    log->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    log->setFixedHeight(120);
    log->setSelectionBehavior(QAbstractItemView::SelectRows);
    log->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    log->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    log->setUniformItemSizes(true);
    v->addWidget(log);
}

QToolButton* rowButton(QWidget* parent, const char* name, const QString& iconPath, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setEnabled(true);
    b->setMinimumSize(90, 28);
    b->setIcon(icon(iconPath));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setText(text);
    return b;
}

QPushButton* bottomButton(QWidget* parent, const char* name, const QString& iconPath, const QString& text)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    if (!iconPath.isEmpty())
        b->setIcon(icon(iconPath));
    b->setAutoDefault(false);
    b->setText(text);
    return b;
}

} // namespace

void Ui_TrainerUpdater::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("TrainerUpdater"));
    dialog->resize(850, 698);
    dialog->setWindowTitle(QStringLiteral("Dialog"));
    auto* root = new QVBoxLayout(dialog);
    root->setObjectName(QStringLiteral("verticalLayout"));
    root->setSpacing(2);

    pSwitcher = new QWidget(dialog);
    pSwitcher->setObjectName(QStringLiteral("pSwitcher"));
    auto* switcher = new QHBoxLayout(pSwitcher);
    switcher->setObjectName(QStringLiteral("horizontalLayout"));
    switcher->setContentsMargins(4, 4, 4, 4);
    btTrainerModeAutonom = modeButton(pSwitcher, "btTrainerModeAutonom", tr("Автономный режим"));
    btTrainerModeComplex = modeButton(pSwitcher, "btTrainerModeComplex", tr("Комплексный режим"));
    btTrainerConfig = modeButton(pSwitcher, "btTrainerConfig", QString());
    btTrainerConfig->setMaximumWidth(30);
    btTrainerConfig->setIcon(icon(QStringLiteral(":/images/config.png")));
    switcher->addWidget(btTrainerModeAutonom);
    switcher->addWidget(btTrainerModeComplex);
    switcher->addWidget(line(pSwitcher, "line_2", QFrame::VLine));
    switcher->addWidget(btTrainerConfig);
    root->addWidget(pSwitcher);
    root->addWidget(line(dialog, "line", QFrame::HLine));

    pages = new QStackedWidget(dialog);
    pages->setObjectName(QStringLiteral("pages"));
    page0 = new QWidget();
    page0->setObjectName(QStringLiteral("page0"));
    modePage(page0, "verticalLayout_5", wAutonomToolbar, "wAutonomToolbar", "horizontalLayout_3", "label_2",
             edAutonomCfgCount, "edAutonomCfgCount", 1, scrollerAutonom, "scrollerAutonom", scrollerWidgetAutonom,
             "scrollerWidgetAutonom", "verticalLayout_4", btDummy2, "btDummy2", lwLogAutonom, "lwLogAutonom");
    pages->addWidget(page0);
    page1 = new QWidget();
    page1->setObjectName(QStringLiteral("page1"));
    modePage(page1, "verticalLayout_2", wComplexToolbar, "wComplexToolbar", "horizontalLayout_2", "label",
             edComplexCfgCount, "edComplexCfgCount", 2, scrollerComplex, "scrollerComplex", scrollerWidgetComplex,
             "scrollerWidgetComplex", "verticalLayout_3", btDummy, "btDummy", lwLogComplex, "lwLogComplex");
    lwLogComplex->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages->addWidget(page1);

    page2 = new QWidget();
    page2->setObjectName(QStringLiteral("page2"));
    auto* p2 = new QVBoxLayout(page2);
    p2->setObjectName(QStringLiteral("verticalLayout_6"));
    groupBox = new QGroupBox(tr("Таблица соответствия терминалов"), page2);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setFlat(true);
    auto* g = new QVBoxLayout(groupBox);
    g->setObjectName(QStringLiteral("verticalLayout_7"));
    frameButtons2 = new QFrame(groupBox);
    frameButtons2->setObjectName(QStringLiteral("frameButtons2"));
    frameButtons2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    frameButtons2->setMinimumHeight(30);
    auto* grid = new QGridLayout(frameButtons2);
    grid->setObjectName(QStringLiteral("gridLayout_6"));
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    btConnAdd = rowButton(frameButtons2, "btConnAdd", QStringLiteral(":/images/row_add.png"), tr("Добавить запись"));
    btConnDel = rowButton(frameButtons2, "btConnDel", QStringLiteral(":/images/row_del.png"), tr("Удалить"));
    grid->addWidget(btConnAdd, 0, 0);
    grid->addWidget(btConnDel, 0, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    g->addWidget(frameButtons2);
    tableConns = new QTableView(groupBox);
    tableConns->setObjectName(QStringLiteral("tableConns"));
    tableConns->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    tableConns->setAlternatingRowColors(true);
    tableConns->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableConns->setTextElideMode(Qt::ElideMiddle);
    tableConns->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableConns->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableConns->setWordWrap(false);
    tableConns->setCornerButtonEnabled(false);
    tableConns->horizontalHeader()->setMinimumSectionSize(100);
    tableConns->horizontalHeader()->setDefaultSectionSize(200);
    tableConns->horizontalHeader()->setHighlightSections(false);
    tableConns->horizontalHeader()->setStretchLastSection(true);
    tableConns->verticalHeader()->setVisible(false);
    g->addWidget(tableConns);
    p2->addWidget(groupBox);
    pages->addWidget(page2);
    root->addWidget(pages);

    wButtons = new QWidget(dialog);
    wButtons->setObjectName(QStringLiteral("wButtons"));
    wButtons->setStyleSheet(QStringLiteral("QPushButton {\n min-height: 26px; \n padding: 0 8px 0 8px;\n}\n"));
    auto* buttons = new QHBoxLayout(wButtons);
    buttons->setObjectName(QStringLiteral("horizontalLayout_4"));
    buttons->setSpacing(4);
    const int side = dialog->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    buttons->setContentsMargins(side, 0, side, 4);
    btConfigLoad = bottomButton(wButtons, "btConfigLoad", QStringLiteral(":/images/open.png"),
                                tr("Открыть набор конфигураций    "));
    btConfigSave = bottomButton(wButtons, "btConfigSave", QStringLiteral(":/images/save.png"), tr("Сохранить набор    "));
    btUpload = bottomButton(wButtons, "btUpload", QStringLiteral(":/images/upload.png"), tr("Загрузить конфигурации  "));
    btClose = bottomButton(wButtons, "btClose", QString(), tr("Закрыть"));
    buttons->addWidget(btConfigLoad);
    buttons->addWidget(btConfigSave);
    buttons->addItem(new QSpacerItem(4, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(btUpload);
    buttons->addWidget(btClose);
    root->addWidget(wButtons);

    pages->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(dialog);
}
