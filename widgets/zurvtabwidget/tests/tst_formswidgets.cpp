/*
 * Checks the editor's widgets in the state in which they are built. initTestCase() registers a
 * builder under each form name, properties() then runs the table rows against these forms, and
 * some of the hand-written tests fetch forms by the same names. Tests that switch modes or open a
 * menu build a container of their own, so the registered forms keep the state their builders gave
 * them. cleanupTestCase() drops the forms before the test object itself is destroyed.
 */
#include "modalanswer.h"
#include "tabparamsdialog.h"
#include "zurvtabbar.h"
#include "zurvbutton.h"
#include "zurvtabwidget.h"
#include "ui_tabparamsdialog.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QFile>
#include <QtTest>
#include "testsupport/formtable.h"
#include "testsupport/testmain.h"

// The page container in designer mode, its tab bar and the page parameters dialog against their
// tables (forms/widgets/*.tsv), and what a table cannot name: the editor menus' actions, the
// corner places and cursors of the tool buttons, the dialog's window flags and button texts.
class TestFormsWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_forms.clear(); }
    void properties_data();
    // Qt Test calls this once for each row that properties_data() adds.
    void properties() { FORM_TABLE_CHECK(m_forms); }
    void builtInImages();
    void editorMenus();
    void editorCorners();
    void contextMenuIcons();
    void editorObjectsOnlyInDesignerMode();
    void pageDialogWindow();

private:
    FormTable::Forms m_forms;
};

void TestFormsWidgets::initTestCase()
{
    m_forms.add("ZURVTabWidget", [] {
        auto *tabs = new ZURVTabWidget(nullptr);
        // The first page added to a QTabWidget becomes current, so designer mode starts with a
        // page to work on.
        tabs->addTab(new QWidget, QStringLiteral("# 1"));
        tabs->setDesignerMode(true);
        return tabs;
    });
    m_forms.add("ZURVTabBar", [] { return new ZURVTabBar(nullptr); });
    m_forms.add("TabParamsDialog", [] { return new TabParamsDialog(nullptr); });
    // The form alone, set up on a plain dialog as the dialog's constructor begins.
    m_forms.add("Ui_TabParamsDialog", [] {
        auto *dialog = new QDialog;
        auto *form = new Ui_TabParamsDialog;
        form->setupUi(dialog);
        // The generated struct is no QObject and has no parent. Tying its deletion to the dialog's
        // destroyed signal lets it live as long as the widgets it points to.
        QObject::connect(dialog, &QObject::destroyed, [form] { delete form; });
        return dialog;
    });
}

void TestFormsWidgets::properties_data()
{
    // Qt Test wants the columns defined before the first row is added.
    FormTable::addColumn();
    FormTable::addRows(FormTable::readFolder(QStringLiteral(ZEDI_FORMS_WIDGETS_DIR)));
}

namespace {

// The texts of a menu's entries ("-" for a separator) and the icon resource of each action.
QStringList menuEntries(const QMenu *menu, QStringList *icons)
{
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // A separator adds no icon, so the two lists differ in length: the first menu gives four
        // entries but three icons.
        if (action->isSeparator())
            continue;
        for (const char *path : {":/zurvtabwidget/icons/tab_new.png", ":/zurvtabwidget/icons/tab_control_del.png",
                                 ":/zurvtabwidget/icons/button_new.png"}) {
            // An icon does not tell which file it came from, so both are rendered at 16 x 16 and
            // compared pixel by pixel. An action whose icon matches none of the paths adds
            // nothing, which leaves the list too short and fails the caller's comparison.
            const QImage want = QIcon(QString::fromLatin1(path)).pixmap(16, 16).toImage();
            if (!action->icon().isNull() && action->icon().pixmap(16, 16).toImage() == want) {
                *icons << QString::fromLatin1(path).section('/', -1);
                // One action adds at most one name.
                break;
            }
        }
    }
    return entries;
}

} // namespace

void TestFormsWidgets::editorMenus()
{
    QWidget *tabs = m_forms.get("ZURVTabWidget");
    auto *pages = tabs->findChild<QToolButton *>("newTabButton");
    auto *widgets = tabs->findChild<QToolButton *>("newButtonButton");
    // Stops the test before a missing button or menu is dereferenced.
    QVERIFY(pages && widgets && pages->menu() && widgets->menu());

    QStringList icons;
    QCOMPARE(menuEntries(pages->menu(), &icons),
             (QStringList{"Добавить новую страницу", "Добавить копию активной страницы", "-", "Удалить эту панель"}));
    QCOMPARE(icons, (QStringList{"tab_new.png", "tab_new.png", "tab_control_del.png"}));
    // A click on a QToolButton itself triggers its default action, so this fixes what happens
    // without opening the menu.
    QCOMPARE(pages->defaultAction(), pages->menu()->actions().first());

    // menuEntries() appends to the list; without this the three names of the first menu would come
    // before the five of the second.
    icons.clear();
    QCOMPARE(menuEntries(widgets->menu(), &icons),
             (QStringList{"Добавить кнопку ГГС", "-", "Добавить кнопку радиостанции",
                          "Добавить кнопку радиостанции (ZUD)", "Добавить кнопку радиостанции (ED-137)", "-",
                          "Добавить кнопку Аварийного Оповещения"}));
    QCOMPARE(icons, (QStringList{"button_new.png", "button_new.png", "button_new.png", "button_new.png", "button_new.png"}));
    QCOMPARE(widgets->defaultAction(), widgets->menu()->actions().first());
}

void TestFormsWidgets::editorCorners()
{
    // The cast holds because the builder registered under this name returns a ZURVTabWidget.
    auto *tabs = static_cast<ZURVTabWidget *>(m_forms.get("ZURVTabWidget"));
    auto *pages = tabs->findChild<QToolButton *>("newTabButton");
    auto *widgets = tabs->findChild<QToolButton *>("newButtonButton");
    QCOMPARE(tabs->cornerWidget(Qt::TopLeftCorner), pages);
    QCOMPARE(tabs->cornerWidget(Qt::TopRightCorner), widgets);
    QCOMPARE(pages->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(widgets->cursor().shape(), Qt::ArrowCursor);
}

void TestFormsWidgets::pageDialogWindow()
{
    QWidget *dialog = m_forms.get("TabParamsDialog");
    // Compares the whole flag set, so an added close or help button hint fails as well as a lost
    // one.
    QCOMPARE(dialog->windowFlags(), Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    auto *box = dialog->findChild<QDialogButtonBox *>("buttonBox");
    QVERIFY(box);
    QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QString("OK"));
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QString("Отмена"));
    auto *combo = dialog->findChild<QComboBox *>("cbTabPosition");
    QVERIFY(combo && qobject_cast<QStyledItemDelegate *>(combo->itemDelegate()));
    // With the dialog as its parent the delegate is deleted together with it.
    QCOMPARE(combo->itemDelegate()->parent(), dialog);
    // Form layout rows count from 0, so this is the label place of the third row, which holds a
    // spacer instead of a widget.
    auto *spacer = static_cast<QFormLayout *>(dialog->layout())->itemAt(2, QFormLayout::LabelRole);
    QVERIFY(spacer && spacer->spacerItem());
    QCOMPARE(spacer->sizeHint(), QSize(20, 8));
    QCOMPARE(spacer->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(spacer->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

// The context menu's own two entries: the checkable resize entry and, with a clipboard widget,
// paste, each with its image.
void TestFormsWidgets::contextMenuIcons()
{
    ZURVTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("# 1"));
    tabs.setDesignerMode(true);
    // Being a child of the page, the clipboard button is deleted along with the container.
    tabs.setClipboardControl(new ZURVButton(tabs.widget(0)), false);
    QList<QAction *> actions;
    bool resizeCheckable = false;
    // Starts as true, so the check for false passes only if the handler has run and found the
    // entry.
    bool resizeChecked = true;
    QImage resizeIcon, pasteIcon;
    {
        // Must be set up before ShowContextMenu(), which does not return while the menu is open;
        // the polling timer fires inside the menu's own event loop.
        ModalAnswer take([&](QWidget *popup) {
            // Texts, flags and images are read while the menu is open, and the later comparisons
            // use these copies, not the actions.
            actions = popup->actions();
            for (QAction *a : qAsConst(actions)) {
                if (a->text() == QStringLiteral("&Изменить размеры и расположение")) {
                    resizeCheckable = a->isCheckable();
                    resizeChecked = a->isChecked();
                    resizeIcon = a->icon().pixmap(16, 16).toImage();
                } else if (a->text() == QStringLiteral("&Вставить")) {
                    pasteIcon = a->icon().pixmap(16, 16).toImage();
                }
            }
            // ModalAnswer calls its handler only once, so the menu has to be closed here for
            // ShowContextMenu() to return.
            popup->close();
        });
        tabs.setInChangeGeometryMode(false);
        tabs.ShowContextMenu(QPoint(50, 50));
        QVERIFY(take.answered());
    }
    QVERIFY(resizeCheckable);
    QVERIFY(!resizeChecked);
    QCOMPARE(resizeIcon, QIcon(":/zurvtabwidget/icons/resize.png").pixmap(16, 16).toImage());
    QCOMPARE(pasteIcon, QIcon(":/zurvtabwidget/icons/edit_paste.png").pixmap(16, 16).toImage());
}

// The editor's tool buttons exist only in designer mode, and come back alike.
void TestFormsWidgets::editorObjectsOnlyInDesignerMode()
{
    ZURVTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("# 1"));
    // The second round shows that leaving designer mode does not stop the tool buttons from being
    // made again.
    for (int round = 0; round < 2; ++round) {
        tabs.setDesignerMode(true);
        auto *widgets = tabs.findChild<QToolButton *>("newButtonButton");
        QVERIFY(widgets && tabs.findChild<QToolButton *>("newTabButton"));
        QCOMPARE(widgets->toolTip(), QString("Добавить новую кнопку на активную страницу"));
        QCOMPARE(tabs.contextMenuPolicy(), Qt::CustomContextMenu);
        tabs.setDesignerMode(false);
        // findChild() also finds hidden children, so merely hiding the buttons would not pass.
        QVERIFY(!tabs.findChild<QToolButton *>("newButtonButton"));
        QVERIFY(!tabs.findChild<QToolButton *>("newTabButton"));
        QCOMPARE(tabs.contextMenuPolicy(), Qt::DefaultContextMenu);
    }
}

// The images the library carries for its widgets to draw.
void TestFormsWidgets::builtInImages()
{
    const char *const images[] = {
        "/zurvtabwidget/icons/tab_new.png",
        "/zurvtabwidget/icons/tab_control_del.png",
        "/zurvtabwidget/icons/button_new.png",
        "/zurvtabwidget/icons/resize.png",
        "/zurvtabwidget/icons/edit_paste.png",
        "/zurvtabwidget/icons/resize_corner.png",
    };
    // The added colon makes it a Qt resource path, such as ":/zurvtabwidget/icons/resize.png"; on
    // failure the path is printed.
    for (const char *image : images)
        QVERIFY2(QFile::exists(QLatin1Char(':') + QLatin1String(image)), image);
}

ZEDI_TEST_MAIN(TestFormsWidgets)
#include "tst_formswidgets.moc"
