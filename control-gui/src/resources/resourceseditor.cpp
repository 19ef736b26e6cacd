/*
 * Shows network resources from the database for the node chosen in a tree of system elements,
 * either to edit them (mode 0) or to pick them into a list (other modes). The constructor builds
 * the widgets, then initialize() creates the source model, puts the sorting proxy between it and
 * the table, and fills the tree. Choosing a tree node sets the model's filter, which decides what
 * the table shows. New and removed resources go through the model, and its error signals come back
 * as message boxes. The table works in proxy rows and the model in source rows, so indexes are
 * mapped whenever they cross. Picked resources are copied into a separate list that callers read
 * through the getters.
 */
#include "resourceseditor.h"
#include "tablerowheight.h"

#include "appstate.h"
#include "controlsettings.h"
#include "diagramitem.h"
#include "elementtypes.h"
#include "resourceitemdelegate.h"
#include "resourcemodel.h"
#include "resourcesortfilterproxymodel.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QStyle>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int RoleTypeId = Qt::UserRole;
constexpr int RoleHostId = Qt::UserRole + 1;
constexpr int RoleHostIp = Qt::UserRole + 2;
// Has the same number as RoleHostId without a clash: RoleHostId is stored on tree nodes, RoleResId
// on the name cells of the selection list. Don't put both on one item.
constexpr int RoleResId = Qt::UserRole + 1;

// A blank of the size typeIcon18() scales to, used where a resource has no usable icon so that
// names stay aligned with rows that have one.
QPixmap transparent18()
{
    QPixmap p(18, 18);
    // A new QPixmap has undefined pixels until it is filled.
    p.fill(Qt::transparent);
    return p;
}

// The program's image, or the style's stand-in when the image is not built in.
QIcon imageIcon(const QString& path, QStyle::StandardPixmap fallback)
{
    // QIcon accepts a path that does not exist and simply draws nothing, so the file is tested
    // first. QFile also understands the ":/" resource paths.
    return QFile::exists(path) ? QIcon(path) : QApplication::style()->standardIcon(fallback);
}

// The object name is functional: connectSlotsByName() in the constructor pairs a button named
// "btResAdd" with on_btResAdd_clicked(). Renaming one without the other silently disconnects the
// button.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(QIcon(icon));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setMinimumSize(90, 28);
    return b;
}

// Makes a field for the new-resource form. The constructor finds these fields by walking the
// children of their parent, so a field created under pResParams is wired for change tracking and
// cleared without further code.
QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& placeholder, bool mono)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setPlaceholderText(placeholder);
    e->setFixedWidth(180);
    if (mono)
        e->setStyleSheet(QStringLiteral("font-family: monospace;"));
    return e;
}
} // namespace

// The order of the steps matters: widgets must exist before signals are connected, and the form's
// signals are connected before initialize() fills the combo boxes and selects the first tree node.
ResourcesEditor::ResourcesEditor(int editorMode, ZURVDatabase* database, const QVector<int>& types, int resourceId,
                                 QWidget* parent)
    : QDialog(parent), mode(editorMode), resourceTypes(types), pendingResourceId(resourceId), db(database)
{
    setProperty("hostid", -mode);
    buildForm();
    setWindowTitle(applicationTitle + tr(" - ресурсы сети"));
    // One lambda serves both buttons and asks sender() which was clicked. That works because the
    // connections below name this dialog as the receiving context.
    auto expand = [this] {
        if (sender() == btExpandAll)
            treeSE->expandAll();
        else
            treeSE->collapseAll();
    };
    connect(btExpandAll, &QToolButton::clicked, this, expand);
    connect(btExpandNone, &QToolButton::clicked, this, expand);
    connect(treeSE, &QTreeWidget::currentItemChanged, this, &ResourcesEditor::treeSE_CurrentItemChanged);
    setMinimumSize(1143, 655);
    setMaximumSize(1143 * 2, 655 * 10);
    restoreState();
    pResParams->hide();
    pSelect->hide();
    // textEdited reports typing by the user but not setText() or clear(), so filling or emptying
    // the form from code does not mark it as changed through these fields.
    for (QLineEdit* e : pResParams->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, &ResourcesEditor::resourceParams_textEdited);
    for (QComboBox* c : pResParams->findChildren<QComboBox*>()) {
        c->setItemDelegate(new QStyledItemDelegate(this));
        // Unlike textEdited, currentIndexChanged also fires when code changes the index. That is
        // why setEditMode() and clearResourceParams() set the button states after they have
        // touched the combo boxes.
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, c](int index) { comboChanged(c, index); });
    }
    // Filling the type combo box in here already triggers comboChanged() and lights the Save
    // button; the first tree node's handler then calls setEditMode(false), which puts it out
    // again.
    initialize();
    // Connects the on_<object name>_<signal> slots by looking up child widgets at run time, so it
    // has to follow buildForm(). Slots without the "on_" prefix are connected by hand above and in
    // initialize().
    QMetaObject::connectSlotsByName(this);
}

ResourcesEditor::~ResourcesEditor() = default;

// Creates the widgets and layouts for both uses of the dialog; initialize() later shows the parts
// the mode needs. Qt parents own the widgets, so the member pointers need no delete.
void ResourcesEditor::buildForm()
{
    setObjectName(QStringLiteral("ResourcesEditor"));
    resize(1143, 655);
    auto* layout = new QVBoxLayout(this);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    pTree = new QWidget(splitter);
    pTree->setObjectName(QStringLiteral("pTree"));
    pTree->setMaximumWidth(400);
    auto* treeLayout = new QVBoxLayout(pTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    auto* expandRow = new QHBoxLayout;
    btExpandAll = new QToolButton(pTree);
    btExpandAll->setObjectName(QStringLiteral("btExpandAll"));
    btExpandAll->setText(QStringLiteral("+"));
    btExpandAll->setIcon(QIcon(QStringLiteral(":/images/arrow.png")));
    btExpandAll->setToolTip(tr("Развернуть все"));
    btExpandNone = new QToolButton(pTree);
    btExpandNone->setObjectName(QStringLiteral("btExpandNone"));
    btExpandNone->setText(QStringLiteral("-"));
    btExpandNone->setIcon(QIcon(QStringLiteral(":/images/arrowdown.png")));
    btExpandNone->setToolTip(tr("Свернуть все"));
    for (QToolButton* b : {btExpandAll, btExpandNone}) {
        b->setAutoRaise(true);
        b->setMinimumSize(28, 28);
        expandRow->addWidget(b);
    }
    expandRow->addStretch(1);
    treeLayout->addLayout(expandRow);
    treeSE = new QTreeWidget(pTree);
    treeSE->setObjectName(QStringLiteral("treeSE"));
    treeSE->setMinimumWidth(100);
    treeSE->setHeaderHidden(true);
    treeSE->setColumnCount(1);
    treeSE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeSE->setAnimated(true);
    treeSE->setUniformRowHeights(true);
    treeSE->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeLayout->addWidget(treeSE);

    pTable = new QWidget(splitter);
    pTable->setObjectName(QStringLiteral("pTable"));
    auto* tableLayout = new QVBoxLayout(pTable);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    lSeName = new QLabel(QStringLiteral("..."), pTable);
    lSeName->setObjectName(QStringLiteral("lSeName"));
    lSeName->setStyleSheet(QStringLiteral("font-weight: bold;\nfont-size: 14px;"));
    lSeName->setMargin(4);
    lSeName->setIndent(4);
    lSeName->setTextInteractionFlags(Qt::NoTextInteraction);
    // Element names are shown as they are stored, never as markup.
    lSeName->setTextFormat(Qt::PlainText);
    tableLayout->addWidget(lSeName);
    tableRes = new QTableView(pTable);
    tableRes->setObjectName(QStringLiteral("tableRes"));
    tableRes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableRes->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableRes->setSortingEnabled(true);
    tableRes->setTextElideMode(Qt::ElideMiddle);
    tableRes->setWordWrap(false);
    tableRes->setCornerButtonEnabled(false);
    tableRes->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableRes->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableRes->horizontalHeader()->setMinimumSectionSize(100);
    tableRes->horizontalHeader()->setDefaultSectionSize(120);
    tableRes->horizontalHeader()->setStretchLastSection(true);
    tableRes->horizontalHeader()->setHighlightSections(false);
    tableRes->horizontalHeader()->setSortIndicatorShown(true);
    tableRes->verticalHeader()->hide();
    setTableRowHeight(tableRes, 22);
    tableLayout->addWidget(tableRes, 1);

    pSelect = new QGroupBox(tr("Список выбранных ресурсов"), pTable);
    pSelect->setObjectName(QStringLiteral("pSelect"));
    pSelect->setFlat(true);
    auto* selectLayout = new QVBoxLayout(pSelect);
    auto* selectRow = new QHBoxLayout;
    btSelectResAdd = toolButton(pSelect, "btSelectResAdd", tr("Добавить ресурс в список"), ":/images/add.png");
    btSelectResDel = toolButton(pSelect, "btSelectResDel", tr("Удалить"), ":/images/delete_red.png");
    // Created with an empty icon path because the real icon, with its fallback to a style icon, is
    // set on the next line by imageIcon().
    btSelectResUp = toolButton(pSelect, "btSelectResUp", tr("Переместить выше"), QString());
    btSelectResUp->setIcon(imageIcon(QStringLiteral(":/images/arrowshapes.up-arrow.png"), QStyle::SP_ArrowUp));
    btSelectResUp->setToolTip(tr("Переместить выше по списку"));
    btSelectResDown = toolButton(pSelect, "btSelectResDown", tr("Переместить ниже"), QString());
    btSelectResDown->setIcon(imageIcon(QStringLiteral(":/images/arrowshapes.down-arrow.png"), QStyle::SP_ArrowDown));
    btSelectResDown->setToolTip(tr("Переместить ниже по списку"));
    for (QToolButton* b : {btSelectResUp, btSelectResDown}) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Holding the button down repeats the click. The move handlers reselect the moved row, so
        // a held button carries the same row along step by step.
        b->setAutoRepeat(true);
    }
    // The selection list's buttons are smaller than the editing tool bar's.
    for (QToolButton* b : {btSelectResAdd, btSelectResDel, btSelectResUp, btSelectResDown})
        b->setMinimumSize(28, 28);
    auto* line = new QFrame(pSelect);
    line->setFrameShape(QFrame::VLine);
    selectRow->addWidget(btSelectResAdd);
    selectRow->addWidget(btSelectResDel);
    selectRow->addWidget(line);
    selectRow->addWidget(btSelectResUp);
    selectRow->addWidget(btSelectResDown);
    selectRow->addStretch(1);
    selectLayout->addLayout(selectRow);
    // Columns 2 to 6 have the same numbers as in ResourceModel, but the first two are swapped:
    // here 0 is the name and 1 the element, while in the model ColElement is 0 and ColName is 1.
    tableResSelected = new QTableWidget(0, 7, pSelect);
    tableResSelected->setObjectName(QStringLiteral("tableResSelected"));
    tableResSelected->setHorizontalHeaderLabels({tr("Ресурс"), tr("Объект"), tr("IP адрес"), tr("Тип ресурса"),
                                                 tr("Аппаратное описание"), tr("SIP имя"), tr("Короткий номер")});
    // The cells after the name are created with default item flags, which allow editing, so this
    // setting is what keeps the list read-only for the user.
    tableResSelected->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The up and down handlers move just the first selected row, which matches a selection of one.
    tableResSelected->setSelectionMode(QAbstractItemView::SingleSelection);
    tableResSelected->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableResSelected->setShowGrid(false);
    tableResSelected->setCornerButtonEnabled(false);
    tableResSelected->horizontalHeader()->setMinimumSectionSize(100);
    tableResSelected->horizontalHeader()->setHighlightSections(false);
    tableResSelected->verticalHeader()->hide();
    setTableRowHeight(tableResSelected, 20);
    selectLayout->addWidget(tableResSelected);
    tableLayout->addWidget(pSelect);

    // Holds the new-resource form and the editing tool bar together, so that initialize() can hide
    // both at once in the selection modes.
    pEdit = new QWidget(pTable);
    pEdit->setObjectName(QStringLiteral("pEdit"));
    auto* editLayout = new QVBoxLayout(pEdit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    pResParams = new QGroupBox(tr("Параметры ресурса"), pEdit);
    pResParams->setObjectName(QStringLiteral("pResParams"));
    pResParams->setFlat(true);
    auto* grid = new QGridLayout(pResParams);
    grid->setHorizontalSpacing(10);
    cbResObject = new QComboBox(pResParams);
    cbResObject->setObjectName(QStringLiteral("cbResObject"));
    cbResObject->setMaxVisibleItems(32);
    edResName = lineEdit(pResParams, "edResName", QStringLiteral("lumo01, fxo01-222, trunk01"), false);
    edResHostip = lineEdit(pResParams, "edResHostip", QStringLiteral("192.168.123.123"), true);
    edResType = new QComboBox(pResParams);
    edResType->setObjectName(QStringLiteral("edResType"));
    edResType->setFixedWidth(180);
    edResDesc = lineEdit(pResParams, "edResDesc", QStringLiteral("0:0"), true);
    edResSipname = lineEdit(pResParams, "edResSipname", QStringLiteral("12345"), true);
    edResShortnum = lineEdit(pResParams, "edResShortnum", QString(), true);
    edResShortnum->setMaxLength(10);
    grid->addWidget(new QLabel(tr("Объект"), pResParams), 0, 0);
    grid->addWidget(cbResObject, 0, 1, 1, 3);
    grid->addWidget(new QLabel(tr("Уникальное имя"), pResParams), 1, 0);
    grid->addWidget(edResName, 1, 1);
    grid->addWidget(new QLabel(tr("IP адрес"), pResParams), 1, 2);
    grid->addWidget(edResHostip, 1, 3);
    grid->addWidget(new QLabel(tr("Тип ресурса"), pResParams), 2, 0);
    grid->addWidget(edResType, 2, 1);
    grid->addWidget(new QLabel(tr("Аппаратное описание"), pResParams), 2, 2);
    grid->addWidget(edResDesc, 2, 3);
    grid->addWidget(new QLabel(tr("SIP имя"), pResParams), 3, 0);
    grid->addWidget(edResSipname, 3, 1);
    grid->addWidget(new QLabel(tr("Короткий номер"), pResParams), 3, 2);
    grid->addWidget(edResShortnum, 3, 3);
    grid->setColumnStretch(4, 1);
    editLayout->addWidget(pResParams);
    pResToolbar = new QFrame(pEdit);
    pResToolbar->setObjectName(QStringLiteral("pResToolbar"));
    pResToolbar->setMinimumHeight(30);
    auto* toolRow = new QHBoxLayout(pResToolbar);
    toolRow->setContentsMargins(0, 0, 0, 0);
    btResAdd = toolButton(pResToolbar, "btResAdd", tr("Добавить ресурс"), ":/images/row_add.png");
    btResDel = toolButton(pResToolbar, "btResDel", tr("Удалить"), ":/images/row_del.png");
    btResSave = toolButton(pResToolbar, "btResSave", tr("Сохранить"), ":/images/save.png");
    btResCancel = toolButton(pResToolbar, "btResCancel", tr("Отменить"), ":/images/delete_grey.png");
    auto* toolLine = new QFrame(pResToolbar);
    toolLine->setFrameShape(QFrame::VLine);
    toolRow->addWidget(btResAdd);
    toolRow->addWidget(btResDel);
    toolRow->addWidget(toolLine);
    toolRow->addWidget(btResSave);
    toolRow->addWidget(btResCancel);
    toolRow->addStretch(1);
    editLayout->addWidget(pResToolbar);
    tableLayout->addWidget(pEdit);
    splitter->setStretchFactor(1, 1);
    // 330 + 813 = 1143, the dialog's initial width. The stretch factor above then gives extra
    // width to the table side.
    splitter->setSizes({330, 813});

    auto* hline = new QFrame(this);
    hline->setFrameShape(QFrame::HLine);
    layout->addWidget(hline);
    auto* buttons = new QWidget(this);
    buttons->setStyleSheet(QStringLiteral("QPushButton {\n  min-height: 26px;\n}"));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch(1);
    cbCreateSubs = new QCheckBox(tr("Создать подписки на выбранные ресурсы"), buttons);
    cbCreateSubs->setObjectName(QStringLiteral("cbCreateSubs"));
    btSelect = new QPushButton(QStringLiteral("OK"), buttons);
    btSelect->setObjectName(QStringLiteral("btSelect"));
    btClose = new QPushButton(tr("Закрыть"), buttons);
    btClose->setObjectName(QStringLiteral("btClose"));
    for (QPushButton* b : {btSelect, btClose}) {
        b->setMinimumHeight(28);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in a
        // form field would then click one of them and close the dialog.
        b->setAutoDefault(false);
    }
    buttonRow->addWidget(cbCreateSubs);
    buttonRow->addWidget(btSelect);
    buttonRow->addWidget(btClose);
    layout->addWidget(buttons);

    setTabOrder(treeSE, tableRes);
    setTabOrder(tableRes, edResName);
    setTabOrder(edResName, edResSipname);
    setTabOrder(edResSipname, btResAdd);
    setTabOrder(btResAdd, btResDel);
    setTabOrder(btResDel, btResSave);
    setTabOrder(btResSave, btResCancel);
    setTabOrder(btResCancel, btClose);
}

// Runs before initialize(), when tableRes has no model and so no columns; initialize() therefore
// restores that table a second time. What is restored here must match what saveState() stores,
// under the same keys.
void ResourcesEditor::restoreState()
{
    restoreWindowGeometry(this, QString());
    restoreSplitterSizes(this);
    restoreControlsState(tableRes, QString());
    restoreControlsState(tableResSelected, QString());
}

void ResourcesEditor::saveState()
{
    saveWindowGeometry(this, QString());
    saveSplitterSizes(this);
    saveControlsState(tableRes, QString());
    saveControlsState(tableResSelected, QString());
}

// Accepting, rejecting and closing the window each hide the dialog, so saving here covers these
// ways out in one place, while the widgets still exist.
void ResourcesEditor::hideEvent(QHideEvent* event)
{
    saveState();
    QDialog::hideEvent(event);
}

void ResourcesEditor::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

// Fills the two maps that typeIcon18() and buildElementTree() read, so it must run before the tree
// is built.
void ResourcesEditor::loadElementTypes()
{
    // Names and icons of the element types: the program's element type table, or the database's
    // own when the table has not been loaded.
    for (auto it = elementTypes.cbegin(); it != elementTypes.cend(); ++it) {
        elementTypeNames.insert(it.key(), it->desc);
        if (!it->icon.isEmpty())
            elementTypeIcons.insert(it.key(), it->icon);
    }
    // Even one name taken from the program's table is enough to skip the database.
    if (!elementTypeNames.isEmpty())
        return;
    // A null result means there is nothing to read: names stay empty and icons fall back to the
    // blank. As with the other queries in this dialog, the returned object belongs to the caller,
    // hence the finish() and delete.
    if (QSqlQuery* q = db->dbQuery(QStringLiteral("select se_type_id, se_type_desc, se_type_icon from tb_sys_element_types"))) {
        while (q->next()) {
            elementTypeNames.insert(q->value(0).toInt(), q->value(1).toString());
            if (!q->value(2).isNull())
                elementTypeIcons.insert(q->value(0).toInt(), q->value(2).toByteArray());
        }
        q->finish();
        delete q;
    }
}

// Fits the stored image into 18x18 while keeping its proportions: a 36x24 image becomes 18x12. A
// type without an icon, or with bytes that cannot be decoded as an image, gives the blank pixmap
// instead of a null one.
QPixmap ResourcesEditor::typeIcon18(int elementTypeId) const
{
    QPixmap icon;
    if (elementTypeIcons.contains(elementTypeId) && icon.loadFromData(elementTypeIcons.value(elementTypeId)))
        return icon.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return transparent18();
}

// The resource type preselected for a new resource under an element of the given type; the user
// can still change it in the form. For example, element type 16 gives 0, type 36 gives 2, and an
// unlisted one such as 21 gives 1.
int ResourcesEditor::defaultResourceType(int elementTypeId)
{
    switch (elementTypeId) {
    case 1:
    case 16:
        return 0;
    case 3:
    case 4:
    case 5:
    case 12:
    case 36:
        return 2;
    default:
        return 1;
    }
}

// Sets the dialog up for its mode, then joins model, proxy and table, and builds the tree last,
// because selecting the first node already uses all three.
void ResourcesEditor::initialize()
{
    const bool selector = mode != 0;
    btSelect->setVisible(selector);
    btClose->setText(selector ? tr("Отмена") : tr("Закрыть"));
    // In modes 1 and 3 the box is shown and ticked at the start. Otherwise it is hidden and
    // unticked, so createSubscriptions() returns false there.
    cbCreateSubs->setVisible(mode == 1 || mode == 3);
    cbCreateSubs->setChecked(mode == 1 || mode == 3);
    pEdit->setVisible(!selector);
    pSelect->setVisible(selector);

    resourceModel = new ResourceModel(db, resourceTypes, this);
    resourceModel->setSelectMode(selector);
    connect(resourceModel, &ResourceModel::errorDuplicateResourceName, this, [this](const QString& name) {
        // The message is rich text, so the name is escaped; a "<" in it would otherwise be read as
        // a tag.
        showModelError(tr("Ресурс с именем <b>%1</b> уже существует.").arg(name.toHtmlEscaped()));
    });
    connect(resourceModel, &ResourceModel::errorDuplicateResourceShortnum, this,
            [this](const QString& number, const QString& owner) {
                // Both values go into one arg() call. With two chained calls, a "%2" inside the
                // number would be replaced as if it were the second placeholder.
                showModelError(tr("Ресурс с коротким номером <b>%1</b> уже существует: <b>%2</b>.")
                                   .arg(number.toHtmlEscaped(), owner.toHtmlEscaped()));
            });
    connect(resourceModel, &ResourceModel::errorDb, this, [this](const QString& error) { showModelError(error.toHtmlEscaped()); });

    const QMap<int, QString> names = resourceTypeNameTable();
    // The type number is kept as item data under Qt::UserRole, where findData() and currentData()
    // look for it. The visible text is not used to identify a type.
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        edResType->addItem(it.value(), it.key());

    proxyModel = new ResourceSortFilterProxyModel(this);
    proxyModel->setSortLocaleAware(true);
    proxyModel->setSourceModel(resourceModel);
    // setModel() gives the table a new selection model, so the connection to selectionModel()
    // below has to come after it. Replacing the model later would need that connection made again.
    tableRes->setModel(proxyModel);
    tableRes->setItemDelegate(new ResourceItemDelegate(this));
    connect(tableRes->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ResourcesEditor::tableRes_currentRowChanged);
    // The header keeps what the user last left, now that it has its columns.
    const bool widthsKept = restoreControlsState(tableRes, QString());
    for (QHeaderView* h : findChildren<QHeaderView*>())
        h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Columns 7 to 9 are ColHostId, ColResId and ColSeType. Hiding them affects the view alone:
    // setEditMode() and on_btSelectResAdd_clicked() still read the host and resource ids through
    // the source model.
    for (int c = 7; c <= 9; ++c)
        tableRes->setColumnHidden(c, true);
    // In the selection modes a double click adds the row to the list instead of opening a cell
    // editor.
    tableRes->setEditTriggers(selector ? QAbstractItemView::NoEditTriggers
                                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                             | QAbstractItemView::AnyKeyPressed);
    loadElementTypes();

    // Tells buildElementTree() where to start: a positive value is the host of the requested
    // resource, -2 means the resource exists but has no host, and -1 means no preference. A
    // resource that is not found also leaves -1.
    int host = -1;
    if (pendingResourceId >= 1) {
        if (QSqlQuery* q = db->dbExec(QStringLiteral("select res_hostid, res_name from tb_resources where res_id=?"),
                                      QVariantList{pendingResourceId})) {
            if (q->next())
                host = !q->value(0).isNull() ? q->value(0).toInt() : !q->value(1).isNull() ? -2 : -1;
            q->finish();
            delete q;
        }
    }
    buildElementTree(host);
    // Waits until the tree has selected a node, since only then does the table have rows to
    // measure. Widths the user left earlier take precedence.
    if (!widthsKept)
        tableRes->resizeColumnsToContents();
}

// Rebuilds the tree as element types with their elements below, plus a last node for resources
// without an element, and then selects a starting node. A positive host selects that element, -2
// the last node; otherwise, or when the host has no node here, the first type node is taken.
void ResourcesEditor::buildElementTree(int host)
{
    // Keeps clear() and the inserts from calling treeSE_CurrentItemChanged() on a half-built tree.
    // Signals must be on again before the current item is set below.
    treeSE->blockSignals(true);
    treeSE->clear();
    const bool streams = resourceTypes.contains(2) || resourceTypes.contains(3);
    // The order of these numbers is the order of the type nodes. The local name hides the
    // program-wide elementTypes table that loadElementTypes() reads.
    const QVector<int> elementTypes = streams ? QVector<int>{3, 36, 12, 4}
                                              : QVector<int>{1, 16, 15, 21, 110, 127, 128, 121, 129, 3, 36, 12, 4, 5};
    QStringList typeNumbers;
    for (int t : resourceTypes)
        typeNumbers << QString::number(t);
    QTreeWidgetItem* defaultNode = nullptr;
    for (int type : elementTypes) {
        // When picking, a type is left out if none of its elements owns a resource of the wanted
        // types. One row is enough to know, hence "first 1". An empty type list drops the res_type
        // condition, and if the query gives no result object the type is kept.
        if (mode != 0) {
            QString sql = QStringLiteral("select first 1 res.res_name from tb_resources res left join tb_sys_elements se "
                                         "on res.res_hostid = se.host_id where se.se_type_id=%1")
                              .arg(type);
            if (!typeNumbers.isEmpty())
                sql += QStringLiteral(" and res.res_type in (%1)").arg(typeNumbers.join(','));
            if (QSqlQuery* q = db->dbQuery(sql)) {
                const bool any = q->next();
                q->finish();
                delete q;
                if (!any)
                    continue;
            }
        }
        // The inner join gives a row per address: an element with two addresses gets two nodes
        // with the same host id and different addresses, and one without an address gets no node.
        QSqlQuery* q = db->dbQuery(
            QStringLiteral("select se.host_id, se.se_type_id, se.se_desc, ip.host_ip, se.tech_status from "
                           "tb_sys_elements se join tb_ip_address ip on ip.host_id = se.host_id where se.se_type_id=%1 "
                           "order by se.se_desc, ip.host_ip")
                .arg(type));
        if (!q)
            continue;
        QTreeWidgetItem* typeNode = nullptr;
        while (q->next()) {
            if (q->value(0).isNull())
                continue;
            // The type node is created with its first element, so a type without elements leaves
            // no empty branch. The first type node made this way becomes the default choice.
            if (!typeNode) {
                typeNode = new QTreeWidgetItem(treeSE, {elementTypeNames.value(type)});
                typeNode->setIcon(0, QIcon(typeIcon18(type)));
                typeNode->setData(0, RoleTypeId, type);
                typeNode->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                if (!defaultNode)
                    defaultNode = typeNode;
            }
            // simplified() turns line breaks and runs of spaces in a description into single
            // spaces, so that it fits one tree row.
            auto* node = new QTreeWidgetItem(typeNode, {q->value(2).toString().simplified()});
            // The element as the scheme draws it, in its maintenance look when it is in maintenance.
            DiagramItem picture(type, nullptr, nullptr);
            picture.setTechStatus(q->value(4).toInt());
            node->setIcon(0, QIcon(picture.image()));
            node->setData(0, RoleTypeId, type);
            node->setData(0, RoleHostId, q->value(0).toInt());
            node->setData(0, RoleHostIp, q->value(3).toString());
            node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // Matches by host id, so an element shown once per address can have more than one node
            // selected here; the search further down settles on the first.
            if (host > 0 && host == q->value(0).toInt())
                node->setSelected(true);
        }
        q->finish();
        delete q;
    }
    // Added regardless of the queries, so the tree has at least one node and defaultNode cannot
    // stay null. The type -1 on a top-level node is how the other methods recognise it.
    auto* other = new QTreeWidgetItem(treeSE, {tr("Прочие ресурсы")});
    other->setIcon(0, QIcon(QStringLiteral(":/images/utc2_on.png")));
    other->setData(0, RoleTypeId, -1);
    other->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (!defaultNode || host == -2)
        defaultNode = other;
    treeSE->header()->resizeSections(QHeaderView::ResizeToContents);
    treeSE->blockSignals(false);
    QList<QTreeWidgetItem*> selected = treeSE->selectedItems();
    if (selected.isEmpty()) {
        defaultNode->setSelected(true);
        selected = {defaultNode};
    }
    // The selection lists nodes in tree order only after a sort; take the first in tree order.
    QTreeWidgetItem* first = nullptr;
    for (QTreeWidgetItemIterator it(treeSE); *it && !first; ++it)
        if ((*it)->isSelected())
            first = *it;
    // NoUpdate moves the current item without changing the selection made above.
    treeSE->setCurrentItem(first, 0, QItemSelectionModel::NoUpdate);
    // If making the node current raised the signal, the handler has already stored it in
    // currentTreeItem. If not, the handler is called directly, so the table gets loaded in both
    // cases.
    if (currentTreeItem != first)
        treeSE_CurrentItemChanged(first, nullptr);
    tableRes->setFocus();
}

// Chooses the model's filter from the kind of node: a child node shows one element's resources,
// the top-level node with type -1 those without an element, and another top-level node those of a
// whole element type. The element column is shown just in the last case, where rows can belong to
// different elements.
void ResourcesEditor::treeSE_CurrentItemChanged(QTreeWidgetItem* node, QTreeWidgetItem*)
{
    if (!node)
        return;
    currentTreeItem = node;
    if (node->parent()) {
        lSeName->setText(QStringLiteral("%1 \\ %2").arg(node->parent()->text(0), node->text(0)));
        tableRes->setColumnHidden(0, true);
        resourceModel->showHostResources(node->data(0, RoleHostId).toInt());
    } else if (node->data(0, RoleTypeId).toInt() == -1) {
        lSeName->setText(node->text(0));
        tableRes->setColumnHidden(0, true);
        resourceModel->showHostResources(-1);
    } else {
        lSeName->setText(node->text(0));
        tableRes->setColumnHidden(0, false);
        resourceModel->showElementTypeResources(node->data(0, RoleTypeId).toInt());
    }
    // Also closes a new-resource form that is still open, since the tree stays usable while
    // adding; what was typed there is not saved.
    setEditMode(false);
    // Uses column 1 because column 0 may be hidden. It comes after setEditMode(), which turns
    // Delete off; the change to a valid row turns it on again. With an empty table the index is
    // invalid and no row becomes current.
    tableRes->setCurrentIndex(proxyModel->index(0, 1));
    if (mode != 0) {
        lSeName->setEnabled(true);
        tableRes->setEnabled(true);
        btSelectResAdd->setEnabled(true);
    } else {
        pTable->setEnabled(true);
    }
    // The resource given to the constructor is looked for once, on the first node shown. The id is
    // dropped even when no row is found, so later node changes do not jump to it.
    if (pendingResourceId >= 1) {
        const int row = resourceModel->rowOfResourceId(pendingResourceId);
        if (row >= 0) {
            tableRes->setCurrentIndex(proxyModel->mapFromSource(resourceModel->index(row, 1)));
            tableRes->setFocus();
        }
        pendingResourceId = -1;
    }
}

// Turns Delete on but not off. Turning it off is left to setEditMode(), which runs when the node
// changes and when the form opens or closes.
void ResourcesEditor::tableRes_currentRowChanged(QModelIndex current, QModelIndex)
{
    if (current.isValid())
        btResDel->setEnabled(true);
}

// Empties the form and re-enables its fields, because an earlier setEditMode() may have locked the
// address or the element box. The element box loses its entries, while the type box keeps them and
// just loses its choice.
void ResourcesEditor::clearResourceParams()
{
    cbResObject->clear();
    for (QLineEdit* e : pResParams->findChildren<QLineEdit*>()) {
        e->clear();
        e->setEnabled(true);
    }
    for (QComboBox* c : pResParams->findChildren<QComboBox*>()) {
        c->setCurrentIndex(-1);
        c->setEnabled(true);
    }
    // Comes after the combo boxes are reset, as those resets can call comboChanged() and switch
    // Save and Cancel on.
    btResAdd->setEnabled(true);
    btResDel->setEnabled(false);
    btResSave->setEnabled(false);
    btResCancel->setEnabled(false);
    btResSave->setStyleSheet(QString());
}

// With true, opens an empty form prepared for the current tree node and locks the table; with
// false, hides the form and unlocks the table. The values typed remain in the hidden fields until
// the next opening clears them.
void ResourcesEditor::setEditMode(bool adding)
{
    tableRes->setEnabled(!adding);
    pResParams->setVisible(adding);
    if (adding) {
        clearResourceParams();
        int defaultType = -1;
        int chosen = 0;
        QTreeWidgetItem* node = currentTreeItem;
        // In this combo box the host id sits under Qt::UserRole, unlike on the tree nodes, so that
        // currentData() and findData() find it. The address is under Qt::UserRole + 2, where
        // comboChanged() reads it.
        auto addEntry = [this](QTreeWidgetItem* element) {
            cbResObject->addItem(element->icon(0), element->text(0));
            const int i = cbResObject->count() - 1;
            cbResObject->setItemData(i, element->data(0, RoleHostId), Qt::UserRole);
            cbResObject->setItemData(i, element->data(0, RoleHostIp), Qt::UserRole + 2);
        };
        if (node && node->parent()) {
            addEntry(node);
            // With a real element the address comes from the chosen entry, so the field is locked
            // and comboChanged() fills it.
            edResHostip->setEnabled(false);
            defaultType = defaultResourceType(node->parent()->data(0, RoleTypeId).toInt());
        } else if (node && node->data(0, RoleTypeId).toInt() != -1) {
            for (int i = 0; i < node->childCount(); ++i)
                addEntry(node->child(i));
            edResHostip->setEnabled(false);
            // Under a type node, the element of the first selected table row is offered first. Its
            // host id is read from the source model, since the proxy's row numbers differ once the
            // table is sorted.
            const QModelIndexList rows = tableRes->selectionModel()->selectedRows(1);
            if (!rows.isEmpty()) {
                const int hostId = resourceModel->index(proxyModel->mapToSource(rows.first()).row(),
                                                        ResourceModel::ColHostId)
                                       .data(Qt::EditRole)
                                       .toInt();
                // A row without a host converts to 0 or less and is passed over. A host that is
                // not among the entries gives -1 from findData(), and the first entry is used.
                if (hostId > 0) {
                    const int found = cbResObject->findData(hostId, Qt::UserRole);
                    chosen = found >= 0 ? found : 0;
                }
            }
            defaultType = defaultResourceType(node->data(0, RoleTypeId).toInt());
        } else if (node) {
            // A resource without an element: host id -1 and no stored address. The address field
            // stays enabled here, so the user can type one.
            cbResObject->addItem(node->icon(0), node->text(0), -1);
            defaultType = 1;
        }
        if (cbResObject->count() > 0) {
            cbResObject->setCurrentIndex(chosen);
            // Needed even though the index was just set. The first addItem() already made entry 0
            // current, before its address was stored, so choosing 0 again raises no signal and the
            // address field would stay empty.
            comboChanged(cbResObject, cbResObject->currentIndex());
        }
        // With a single entry there is nothing to choose.
        cbResObject->setEnabled(cbResObject->count() > 1);
        const int typeIndex = edResType->findData(defaultType);
        // A default type missing from the list falls back to the first entry, so the record saved
        // later has a type chosen.
        edResType->setCurrentIndex(typeIndex >= 0 ? typeIndex : 0);
    }
    // Has to stay at the end: filling the combo boxes above has run comboChanged(), which enables
    // Save and colours it red. After this, Save waits for the user's first change.
    btResAdd->setEnabled(!adding);
    btResDel->setEnabled(false);
    btResSave->setEnabled(false);
    btResSave->setStyleSheet(QString());
    btResCancel->setEnabled(adding);
}

// Runs for the user's choices and for changes made by code. Index -1, as when the box is cleared,
// has no data and so empties the address field.
void ResourcesEditor::comboChanged(QComboBox* combo, int index)
{
    if (combo == cbResObject)
        edResHostip->setText(cbResObject->itemData(index, Qt::UserRole + 2).toString());
    btResSave->setEnabled(true);
    // Red text on Save marks unsaved input; setEditMode() and clearResourceParams() remove it.
    btResSave->setStyleSheet(QStringLiteral("color: red;"));
    btResCancel->setEnabled(true);
}

void ResourcesEditor::resourceParams_textEdited(QString)
{
    btResSave->setEnabled(true);
    btResSave->setStyleSheet(QStringLiteral("color: red;"));
    btResCancel->setEnabled(true);
}

void ResourcesEditor::on_btResAdd_clicked()
{
    setEditMode(true);
    edResName->setFocus();
    tableRes->setEnabled(false);
}

// Hands the form to the model and closes it only if a row was created. The fields are passed as
// typed, with no checks here.
void ResourcesEditor::on_btResSave_clicked()
{
    ResourceRecord record;
    record.name = edResName->text();
    // -1 stands for no element, both when nothing is chosen and for the entry made under the last
    // tree node, whose data is -1.
    record.hostId = cbResObject->currentIndex() >= 0 ? cbResObject->currentData(Qt::UserRole).toInt() : -1;
    record.hostIp = edResHostip->text();
    record.type = edResType->currentData(Qt::UserRole).toInt();
    record.description = edResDesc->text();
    record.sipName = edResSipname->text();
    record.shortNumber = edResShortnum->text();
    const int id = resourceModel->addResource(record);
    // On failure the form stays open with its values, so the user can correct them and save again.
    // The reason is shown by the handlers for the model's error signals.
    if (id <= 0)
        return;
    setEditMode(false);
    // The row is looked up when the timer fires, not stored now, because row numbers may have
    // changed by then. Passing this dialog as context cancels the call if it is destroyed first. A
    // negative row means the current filter does not show the new resource.
    QTimer::singleShot(100, this, [this, id] {
        const int row = resourceModel->rowOfResourceId(id);
        if (row < 0)
            return;
        tableRes->setCurrentIndex(proxyModel->mapFromSource(resourceModel->index(row, 1)));
        tableRes->setFocus();
    });
}

void ResourcesEditor::on_btResCancel_clicked()
{
    setEditMode(false);
    tableRes->setFocus();
}

void ResourcesEditor::on_btResDel_clicked()
{
    // Asks for the indexes in column 1, the name, so that data() below gives the names for the
    // question.
    const QModelIndexList rows = tableRes->selectionModel()->selectedRows(1);
    if (rows.isEmpty())
        return;
    QStringList names;
    for (const QModelIndex& i : rows) {
        // Lists at most ten names: with 12 rows selected, ten are followed by "...", while with
        // exactly ten the loop ends before this test and no dots appear.
        if (names.size() == 10) {
            names << QStringLiteral("...");
            break;
        }
        names << i.data().toString().toHtmlEscaped();
    }
    // The count is put in first and the names last, so a "%" sequence inside a name is not taken
    // for a placeholder. The names were escaped because the text is HTML.
    const auto answer = QMessageBox::warning(
        this, windowTitle(),
        tr("Выделено записей: <b>%1</b>.<br><br>Ресурсы: %2.<br><br>Удалить?").arg(rows.size()).arg(names.join(", ")),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes)
        return;
    // The topmost deleted row, in proxy numbering, marks where the cursor should land. It is kept
    // as a plain number, and the source indexes are collected now, because the proxy indexes do
    // not survive the removal.
    int lowest = rows.first().row();
    QModelIndexList source;
    for (const QModelIndex& i : rows) {
        lowest = std::min(lowest, i.row());
        source << proxyModel->mapToSource(i);
    }
    if (!resourceModel->removeResources(source))
        return;
    const int count = proxyModel->rowCount();
    // The row that moved into the gap becomes current, or the last row if the gap was at the end.
    // Deleting rows 3 and 4 of five leaves three, so min(3, 2) gives row 2.
    const int row = count == 0 ? 0 : std::min(lowest, count - 1);
    tableRes->setCurrentIndex(proxyModel->index(row, 0));
}

// The text is shown as HTML, so callers must escape the values they put into it.
void ResourcesEditor::showModelError(const QString& text)
{
    QMessageBox::critical(this, windowTitle(), tr("Ошибка при сохранении изменений:<br>") + text, QMessageBox::Ok);
}

void ResourcesEditor::on_btClose_clicked()
{
    reject();
}

void ResourcesEditor::on_btSelect_clicked()
{
    accept();
}

// ---- selection list --------------------------------------------------------------------------

void ResourcesEditor::setSelection(const QStringList& names)
{
    // Maps each resource name found to its element type, with 0 for a resource that has no
    // element. A name missing from the map is thus unknown to the database, which differs from
    // having no element.
    QHash<QString, int> knownTypes;
    if (QSqlQuery* q = db->dbQuery(QStringLiteral("select res.res_name, se.se_type_id from tb_resources res left join "
                                                  "tb_sys_elements se on (res.res_hostid = se.host_id)"))) {
        while (q->next())
            knownTypes.insert(q->value(0).toString(), q->value(1).isNull() ? 0 : q->value(1).toInt());
        q->finish();
        delete q;
    }
    tableResSelected->blockSignals(true);
    // Names are appended to what the list already holds; just the rows from here on are filled in
    // below.
    const int first = tableResSelected->rowCount();
    for (const QString& name : names) {
        const int row = tableResSelected->rowCount();
        tableResSelected->insertRow(row);
        auto* item = new QTableWidgetItem(name);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Unknown names are kept in the list: those starting with "sip:" get a user icon, others a
        // warning icon.
        if (!knownTypes.contains(name))
            item->setIcon(name.startsWith(QLatin1String("sip:"))
                              ? imageIcon(QStringLiteral(":/images/user.png"), QStyle::SP_DirHomeIcon)
                              : imageIcon(QStringLiteral(":/images/warning.png"), QStyle::SP_MessageBoxWarning));
        else
            item->setIcon(QIcon(typeIcon18(knownTypes.value(name))));
        tableResSelected->setItem(row, 0, item);
        // Creates the remaining cells up front, because the loop below writes through item(row, c)
        // without testing for null.
        for (int c = 1; c < 7; ++c)
            tableResSelected->setItem(row, c, new QTableWidgetItem(QString()));
    }
    const QMap<int, QString> typeNames = resourceTypeNameTable();
    if (QSqlQuery* q = db->dbQuery(QStringLiteral(
            "select res.res_id, res.res_name, se.se_desc, res.res_hostip, res.res_type, res.res_desc, "
            "res.res_sipname, res.res_shortnum from tb_resources res left join tb_sys_elements se on "
            "(res.res_hostid = se.host_id)"))) {
        while (q->next()) {
            // Goes on after a match, so a name listed twice gets its details in both rows. The
            // comparison is exact, including upper and lower case.
            for (int row = first; row < tableResSelected->rowCount(); ++row) {
                if (tableResSelected->item(row, 0)->text() != q->value(1).toString())
                    continue;
                tableResSelected->item(row, 1)->setText(q->value(2).toString().simplified());
                tableResSelected->item(row, 2)->setText(q->value(3).toString());
                const int type = q->value(4).toInt();
                // A type without a name in the table is shown as its number.
                tableResSelected->item(row, 3)->setText(typeNames.value(type, QString::number(type)));
                tableResSelected->item(row, 4)->setText(q->value(5).toString());
                tableResSelected->item(row, 5)->setText(q->value(6).toString());
                tableResSelected->item(row, 6)->setText(q->value(7).toString());
                // Rows of unknown names get no id; reading it back gives 0, which
                // selectedResourceIds() leaves out.
                tableResSelected->item(row, 0)->setData(RoleResId, q->value(0).toInt());
            }
        }
        q->finish();
        delete q;
    }
    tableResSelected->blockSignals(false);
    tableResSelected->resizeColumnsToContents();
}

// Returns names from the top of the list in its order, which the user sets with the up and down
// buttons. Repeated names are kept.
QStringList ResourcesEditor::selectedResourceNames(int maxCount) const
{
    QStringList out;
    for (int r = 0; r < tableResSelected->rowCount() && out.size() < maxCount; ++r)
        out << tableResSelected->item(r, 0)->text();
    return out;
}

QStringList ResourcesEditor::selectedResourceAddresses(int maxCount) const
{
    QStringList out;
    // A row without an address gives an empty string instead of being skipped, so entry n here
    // belongs to entry n of selectedResourceNames() for the same maxCount.
    for (int r = 0; r < tableResSelected->rowCount() && out.size() < maxCount; ++r)
        out << (tableResSelected->item(r, 2) ? tableResSelected->item(r, 2)->text() : QString());
    return out;
}

QList<int> ResourcesEditor::selectedResourceIds(int maxCount) const
{
    // The ids among the first rows, so that names and ids of one count name the same rows.
    QList<int> out;
    // maxCount limits the rows read, not the ids returned: with 3 and row ids 7, 0, 7 the result
    // is just 7. It can therefore be shorter than the list of names and must not be paired with it
    // by position.
    for (int r = 0; r < tableResSelected->rowCount() && r < maxCount; ++r) {
        const int id = tableResSelected->item(r, 0)->data(RoleResId).toInt();
        if (id != 0 && !out.contains(id))
            out << id;
    }
    return out;
}

bool ResourcesEditor::createSubscriptions() const
{
    return cbCreateSubs->isChecked();
}

// Copies the selected rows of the main table to the end of the list. It does not look for a
// resource already there, so adding one twice gives two rows.
void ResourcesEditor::on_btSelectResAdd_clicked()
{
    const QModelIndexList rows = tableRes->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const QMap<int, QString> typeNames = resourceTypeNameTable();
    tableResSelected->blockSignals(true);
    for (const QModelIndex& proxyIndex : rows) {
        const int m = proxyModel->mapToSource(proxyIndex).row();
        // Reads through the source model, which also has the hidden id columns. Qt::EditRole is
        // used because the type is needed as a number, which is then turned into a name below.
        auto cell = [&](int column) { return resourceModel->index(m, column).data(Qt::EditRole); };
        const int row = tableResSelected->rowCount();
        tableResSelected->insertRow(row);
        auto* name = new QTableWidgetItem(cell(ResourceModel::ColName).toString());
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        name->setData(RoleResId, cell(ResourceModel::ColResId).toInt());
        // The icon belongs to column 0 of the model and can be read even while the table hides
        // that column. A missing or unconvertible one becomes the blank pixmap.
        const QVariant decoration = resourceModel->index(m, 0).data(Qt::DecorationRole);
        const QPixmap icon = decoration.canConvert<QPixmap>() ? decoration.value<QPixmap>() : QPixmap();
        name->setIcon(QIcon(icon.isNull() ? transparent18()
                                          : icon.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        tableResSelected->setItem(row, 0, name);
        tableResSelected->setItem(row, 1, new QTableWidgetItem(cell(ResourceModel::ColElement).toString().simplified()));
        tableResSelected->setItem(row, 2, new QTableWidgetItem(cell(ResourceModel::ColIp).toString()));
        const QVariant type = cell(ResourceModel::ColType);
        tableResSelected->setItem(row, 3, new QTableWidgetItem(typeNames.value(type.toInt(), type.toString())));
        // Columns 4 to 6 have equal numbers in the model and in this list, so one index serves
        // both.
        for (int c = 4; c <= 6; ++c)
            tableResSelected->setItem(row, c, new QTableWidgetItem(cell(c).toString()));
    }
    tableResSelected->blockSignals(false);
    tableResSelected->resizeColumnsToContents();
    tableResSelected->setCurrentCell(tableResSelected->rowCount() - 1, 0);
    tableResSelected->scrollToItem(tableResSelected->currentItem());
    // In mode 3 adding confirms the dialog at once: the click runs on_btSelect_clicked(), which
    // accepts.
    if (mode == 3)
        btSelect->click();
}

void ResourcesEditor::on_tableRes_doubleClicked(QModelIndex)
{
    // Goes through the button, so a disabled button blocks the double click too. In editing mode
    // the table's own edit triggers handle it.
    if (mode != 0)
        btSelectResAdd->click();
}

void ResourcesEditor::on_btSelectResDel_clicked()
{
    QList<int> rows;
    for (const QModelIndex& i : tableResSelected->selectionModel()->selectedRows())
        rows << i.row();
    // Removes from the bottom up, because removing a row renumbers those below it: with rows 1 and
    // 3 selected, taking 1 first would turn 3 into 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : rows)
        tableResSelected->removeRow(r);
}

void ResourcesEditor::on_btSelectResUp_clicked()
{
    const QModelIndexList selected = tableResSelected->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        // With nothing selected, the click selects the first row and moves nothing.
        tableResSelected->selectRow(0);
    } else if (const int r = selected.first().row(); r > 0) {
        // For r = 2, an empty row is inserted at 1, which pushes the moved row to 3. Its cells go
        // to row 1, the emptied row 3 is removed, and row 1 is selected.
        tableResSelected->insertRow(r - 1);
        // takeItem() releases the cell from the table, so the same object, with its icon and
        // resource id, can be set in another row. An item must not be in two places at once.
        for (int c = 0; c < tableResSelected->columnCount(); ++c)
            tableResSelected->setItem(r - 1, c, tableResSelected->takeItem(r + 1, c));
        tableResSelected->removeRow(r + 1);
        tableResSelected->selectRow(r - 1);
    }
    if (tableResSelected->currentItem())
        tableResSelected->scrollToItem(tableResSelected->currentItem());
}

void ResourcesEditor::on_btSelectResDown_clicked()
{
    const QModelIndexList selected = tableResSelected->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        tableResSelected->selectRow(tableResSelected->rowCount() - 1);
    } else if (const int r = selected.first().row(); r < tableResSelected->rowCount() - 1) {
        // Moves the row below up instead of the selected one down. For r = 1, an empty row at 1
        // pushes the selected row to 2 and its neighbour to 3; the neighbour's cells go to row 1,
        // row 3 is removed, and the selected row now stands at 2.
        tableResSelected->insertRow(r);
        for (int c = 0; c < tableResSelected->columnCount(); ++c)
            tableResSelected->setItem(r, c, tableResSelected->takeItem(r + 2, c));
        tableResSelected->removeRow(r + 2);
        tableResSelected->selectRow(r + 1);
    }
    // There is no current item when the list is empty.
    if (tableResSelected->currentItem())
        tableResSelected->scrollToItem(tableResSelected->currentItem());
}
