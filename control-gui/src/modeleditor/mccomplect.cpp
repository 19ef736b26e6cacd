/*
 * Edits one element type in a dialog whose widgets hold the working copy until OK. The constructor
 * builds the form, loads an existing type and fills the range table; done() then checks the ranges
 * and calls onSave(). A single stored procedure call writes the type together with its ranges, and
 * a returned row leads to SysElementTypeChange. An id of -1 marks a new type and selects the add
 * procedure instead of the edit one.
 */
#include "mccomplect.h"
#include "tablerowheight.h"

#include "ipdelegates.h"
#include "monitoringcomplect.h"
#include "queryrows.h"
#include "sourcehighlighter.h"
#include "zurvdatabase.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

namespace {
const int kIconSide = 50;
// No code adds rows while the dialog is open, so this is also the number of new ranges that can be
// entered in one go.
const int kSpareRangeRows = 25;

QPixmap iconPixmap(const QPixmap& source)
{
    // The proportions are given up for a fixed square: a 200 x 100 picture becomes 50 x 50.
    return source.scaled(kIconSide, kIconSide, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QString cell(QTableWidget* table, int row, int column)
{
    // A cell that was never given an item returns null here and counts as empty text.
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}
} // namespace

MCcomplect::MCcomplect(ZURVDatabase* db, QWidget* parent, int se_type_id) : QDialog(parent), database(db)
{
    setObjectName(QStringLiteral("MCcomplect"));
    resize(1271, 888);
    setWindowTitle(tr("Комплект"));

    auto* gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    auto* gridLayout_2 = new QGridLayout;
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    auto* label = new QLabel(tr("Тип объекта"));
    label->setObjectName(QStringLiteral("label"));
    lineEdit = new QLineEdit;
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    // se_type_desc holds 128 characters: a longer name would make the save fail unseen.
    lineEdit->setMaxLength(128);
    auto* label_5 = new QLabel(tr("ID"));
    label_5->setObjectName(QStringLiteral("label_5"));
    lineEdit_4 = new QLineEdit;
    lineEdit_4->setObjectName(QStringLiteral("lineEdit_4"));
    // The id is for display only; saving uses sysElementTypeId, not this text.
    lineEdit_4->setEnabled(false);
    lineEdit_4->setFixedSize(60, 20);
    auto* label_2 = new QLabel(tr("Изображение"));
    label_2->setObjectName(QStringLiteral("label_2"));
    pushButton = new QPushButton;
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setFixedSize(60, 60);
    pushButton->setCursor(Qt::PointingHandCursor);
    label_3 = new QLabel(tr("IP-диапазон"));
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tableWidget_1 = new QTableWidget;
    tableWidget_1->setObjectName(QStringLiteral("tableWidget_1"));
    tableWidget_1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tableWidget_1->setMaximumHeight(100);
    tableWidget_1->horizontalHeader()->setMinimumSectionSize(50);
    tableWidget_1->horizontalHeader()->setHighlightSections(false);
    setTableRowHeight(tableWidget_1, 24);
    tableWidget_1->verticalHeader()->setHighlightSections(false);
    tabWidget = new QTabWidget;
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    auto* gridLayout_3 = new QGridLayout(tab);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    textEdit = new QTextEdit;
    textEdit->setObjectName(QStringLiteral("textEdit"));
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    textEdit->setFont(font);
    textEdit->setAcceptRichText(false);
    textEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    gridLayout_3->addWidget(textEdit, 0, 0);
    tabWidget->addTab(tab, tr("Обработка событий"));
    gridLayout_2->addWidget(label, 0, 0);
    gridLayout_2->addWidget(lineEdit, 0, 1);
    gridLayout_2->addWidget(label_5, 0, 2);
    gridLayout_2->addWidget(lineEdit_4, 0, 3);
    gridLayout_2->addWidget(label_2, 1, 0);
    gridLayout_2->addWidget(pushButton, 1, 1);
    gridLayout_2->addWidget(label_3, 2, 0);
    gridLayout_2->addWidget(tableWidget_1, 2, 1);
    gridLayout_2->addWidget(tabWidget, 3, 0, 1, 4);
    gridLayout_2->setRowStretch(3, 1);
    auto* horizontalLayout_6 = new QHBoxLayout;
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    checkBox = new QCheckBox(tr("статус доступа"));
    checkBox->setObjectName(QStringLiteral("checkBox"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    horizontalLayout_6->addWidget(checkBox);
    horizontalLayout_6->addWidget(buttonBox);
    gridLayout->addLayout(gridLayout_2, 0, 0);
    gridLayout->addLayout(horizontalLayout_6, 1, 0);
    setTabOrder(buttonBox, checkBox);
    tabWidget->setCurrentIndex(0);
    // accept() and reject() both end in the virtual done(), which is where the check and the save
    // hang on the OK path.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    new SourceHighlighter(textEdit->document());
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    connect(pushButton, &QPushButton::clicked, this, &MCcomplect::onImageChoice);

    if (se_type_id == -1) {
        title = tr("Добавление типа объекта");
    } else {
        // Must be set before the P7 lookup and populatetableWidget_1() below, since both query by
        // this member.
        sysElementTypeId = se_type_id;
        title = tr("Редактирование типа объекта");
        loadElementType(se_type_id);
    }
    setWindowTitle(title);

    pushButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pushButton, &QWidget::customContextMenuRequested, this, &MCcomplect::ShowContextMenu);
    pushButton->setToolTip(tr("Выбор изображения"));

    // The range editor is shown only for types that a P7 hardware type id maps to.
    label_3->hide();
    tableWidget_1->hide();
    const auto p7 = takeQueryRows(database->dbQuery(
        QStringLiteral("select p7_hard_id from tb_p7_system_elements where se_type_id = %1").arg(sysElementTypeId)));
    // Only the first row counts. A null p7_hard_id turns into 0 and leaves the range table hidden.
    if (!p7.isEmpty() && p7.first().value(0).toInt() > 0) {
        label_3->show();
        tableWidget_1->show();
    }

    // The view does not take ownership of its delegates, so the dialog is made their parent.
    tableWidget_1->setItemDelegateForColumn(0, new Delegate_IP_Net(this));
    tableWidget_1->setItemDelegateForColumn(1, new Delegate_IP_Num(this));
    tableWidget_1->setItemDelegateForColumn(2, new Delegate_IP_Num(this));
    // Filled even when the table stays hidden: onSave() builds the range list from it, so without
    // this an edit of the name alone would send an empty list for a type that has ranges.
    populatetableWidget_1();
}

MCcomplect::~MCcomplect() = default;

// Fills the form from the stored type. With no row found, the widgets keep their initial state and
// storedIcon stays empty.
void MCcomplect::loadElementType(int se_type_id)
{
    const auto rows = takeQueryRows(database->dbQuery(
        QStringLiteral("select se_type_id,se_type_desc,se_type_icon,se_type_access,logic_text,range_id,min_ip,max_ip "
                       "from me_element_type_sel where se_type_id=%1")
            .arg(se_type_id)));
    // One row per range; each repeats the type's own columns.
    for (const QVariantList& r : rows) {
        lineEdit->setText(r.value(1).toString());
        textEdit->setPlainText(r.value(4).toString());
        lineEdit_4->setText(QString::number(se_type_id));
        checkBox->setChecked(r.value(3).toInt() == 1);
        storedIcon = r.value(2).toByteArray();
        QPixmap pixmap;
        // Only a decoded picture is scaled. Empty or undecodable bytes leave a null pixmap and a
        // button without a picture, while storedIcon still holds what was read.
        if (pixmap.loadFromData(storedIcon))
            pixmap = iconPixmap(pixmap);
        pushButton->setIconSize(QSize(kIconSide, kIconSide));
        pushButton->setIcon(QIcon(pixmap));
    }
}

void MCcomplect::populatetableWidget_1()
{
    QTableWidget* t = tableWidget_1;
    MonitoringComplect::clearTable(t);
    t->setRowCount(0);
    t->setColumnCount(4);
    t->setShowGrid(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setHorizontalHeaderLabels({tr("Подсеть"), tr("min IP"), tr("max IP"), tr("ID")});
    t->setColumnHidden(3, true);
    t->verticalHeader()->setVisible(false);
    // min_ip and max_ip have to be the last octet alone, because parse_tableWidget_1() puts the
    // subnet and a dot in front of them.
    const auto rows = takeQueryRows(database->dbQuery(
        QStringLiteral("select subnet, min_ip, max_ip, range_id from ME_ELEMENT_IPRANGE_SEL(%1)").arg(sysElementTypeId)));
    auto append = [t](const QStringList& texts) {
        const int row = t->rowCount();
        t->insertRow(row);
        // value() gives an empty string past the end of the list, so append({}) makes a spare row
        // of four empty items.
        for (int c = 0; c < 4; ++c)
            t->setItem(row, c, new QTableWidgetItem(texts.value(c)));
    };
    for (const QVariantList& r : rows)
        append({r.value(0).toString().trimmed(), r.value(1).toString().trimmed(), r.value(2).toString().trimmed(),
                r.value(3).toString().trimmed()});
    for (int i = 0; i < kSpareRangeRows; ++i)
        append({});
}

void MCcomplect::stretch_tableWidget_1()
{
    // Column widths are fixed pixels, so they are worked out again on each show and resize. The
    // shares add up to 95 percent: a table 400 wide gets 220, 80 and 80, which leaves 20 over.
    const int w = tableWidget_1->width();
    tableWidget_1->setColumnWidth(0, static_cast<int>(w * 0.55));
    tableWidget_1->setColumnWidth(1, static_cast<int>(w * 0.2));
    tableWidget_1->setColumnWidth(2, static_cast<int>(w * 0.2));
}

void MCcomplect::resizeEvent(QResizeEvent* event)
{
    stretch_tableWidget_1();
    QDialog::resizeEvent(event);
}

void MCcomplect::showEvent(QShowEvent* event)
{
    stretch_tableWidget_1();
    QDialog::showEvent(event);
}

QString MCcomplect::parse_tableWidget_1()
{
    QString list;
    for (int r = 0; r < tableWidget_1->rowCount(); ++r) {
        const QString subnet = cell(tableWidget_1, r, 0);
        const QString min = cell(tableWidget_1, r, 1);
        const QString max = cell(tableWidget_1, r, 2);
        const QString minIp = min.isEmpty() ? QString() : subnet + QLatin1Char('.') + min;
        const QString maxIp = max.isEmpty() ? QString() : subnet + QLatin1Char('.') + max;
        // Skips the spare rows, and also a row where only the subnet was typed.
        if (!minIp.isEmpty() || !maxIp.isEmpty())
            list += minIp + QLatin1Char(',') + maxIp + QLatin1Char(',');
    }
    return list;
}

bool MCcomplect::check_tableWidget_1()
{
    QRegExpValidator subnet(QRegExp(Delegate_IP_Net::pattern(), Qt::CaseSensitive, QRegExp::RegExp));
    for (int r = 0; r < tableWidget_1->rowCount(); ++r) {
        // An empty bound counts as 0: a minimum of 10 without a maximum is refused, since 10 > 0,
        // while a maximum of 20 without a minimum passes.
        const int min = cell(tableWidget_1, r, 1).toInt();
        const int max = cell(tableWidget_1, r, 2).toInt();
        if (min > max)
            return false;
        QString text = cell(tableWidget_1, r, 0);
        int pos = 0;
        if (subnet.validate(text, pos) == QValidator::Invalid)
            return false;
    }
    return true;
}

QString MCcomplect::chooseImageFile()
{
    return QFileDialog::getOpenFileName(nullptr, tr("Выбрать файл"), QString(), QStringLiteral("*.jpg *.jpeg *.png"));
}

void MCcomplect::onImageChoice()
{
    // Cancelling gives an empty path and leaves both the picture and iconChanged alone.
    const QString file = chooseImageFile();
    if (file.isEmpty())
        return;
    QPixmap pixmap;
    // A file that is no image leaves the current picture in place rather than wiping it.
    if (!pixmap.load(file))
        return;
    pushButton->setIconSize(QSize(kIconSide, kIconSide));
    pushButton->setIcon(QIcon(iconPixmap(pixmap)));
    // From now on onSave() encodes the button's picture instead of writing storedIcon back.
    iconChanged = true;
}

void MCcomplect::ShowContextMenu(QPoint pos)
{
    QMenu menu(tr("Context menu"), this);
    QAction* clear = menu.addAction(QIcon(QStringLiteral(":/images/delete_red.png")), tr("Удалить изображение"));
    connect(clear, &QAction::triggered, this, &MCcomplect::onImageClear);
    // The position arrives in the button's own coordinates and has to be mapped to the screen.
    // exec() returns only after the menu has closed, so the menu can live on the stack.
    menu.exec(pushButton->mapToGlobal(pos));
}

void MCcomplect::onImageClear()
{
    // An icon made from a null pixmap yields a null pixmap in onSave(), which then sends empty
    // icon bytes. That is how a removal reaches the database.
    pushButton->setIcon(QIcon(QPixmap()));
    iconChanged = true;
}

// Both ways of closing the dialog pass through here, but only acceptance is checked and saved.
// Cancelling discards the edits without looking at the ranges.
void MCcomplect::done(int r)
{
    if (r == QDialog::Accepted) {
        if (!check_tableWidget_1()) {
            MonitoringComplect::inform(this, title, tr("Некорректные данные ip-диапазонов!"));
            // Leaving without QDialog::done() keeps the dialog open with the entries as typed, so
            // they can be corrected.
            return;
        }
        // Saves before closing, so a caller whose exec() has returned can read the id of an added
        // type from typeId().
        onSave();
    }
    QDialog::done(r);
}

void MCcomplect::onSave()
{
    const QString name = lineEdit->text();
    const QString logic = textEdit->toPlainText();
    const int access = checkBox->checkState() != Qt::Unchecked ? 1 : 0;

    QByteArray icon;
    // An existing type with an untouched picture keeps its exact bytes. Otherwise the button's
    // picture is encoded as PNG, and a new type without a picture gets empty bytes.
    if (sysElementTypeId != -1 && !iconChanged) {
        icon = storedIcon;
    } else {
        const QPixmap pixmap = pushButton->icon().pixmap(kIconSide, kIconSide, QIcon::Normal, QIcon::Off);
        if (!pixmap.isNull()) {
            // The buffer writes straight into icon, which therefore holds the PNG data once save()
            // returns.
            QBuffer buffer(&icon);
            buffer.open(QIODevice::WriteOnly);
            pixmap.save(&buffer, "PNG");
        }
    }
    const QString ipList = parse_tableWidget_1();

    if (sysElementTypeId == -1) {
        const auto rows = takeQueryRows(database->dbExec(QStringLiteral("execute procedure ME_ELEMENT_TYPE_ADD(?,?,?,?,?)"),
                                                         QVariantList{name, icon, access, logic, ipList}));
        // The returned row is the sign that the type was added; without one the id stays -1 and no
        // signal goes out.
        if (!rows.isEmpty()) {
            // Taking over the new id turns the dialog into an editor of that type: another save
            // would use the edit procedure.
            sysElementTypeId = rows.first().value(0).toInt();
            emit SysElementTypeChange();
        }
    } else {
        const auto rows =
            takeQueryRows(database->dbExec(QStringLiteral("execute procedure ME_ELEMENT_TYPE_EDT(?,?,?,?,?,?)"),
                                           QVariantList{sysElementTypeId, name, icon, access, logic, ipList}));
        // The edit procedure's row is used only as confirmation; its content is not read.
        if (!rows.isEmpty())
            emit SysElementTypeChange();
    }
}
