// Formatting tool bar of the emergency scenario text.
#include "systemsetupdialog.h"

#include "systemsetupform.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

namespace {
// Points in ascending order. The combo box is filled in the same order, so a position here is also
// a combo index. The smallest entry, 8, stops the search in scenarioTextCharFormatChanged, which
// starts for sizes above 7 and counts down; without it a size of 8 would find no match.
constexpr int textSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// A position in textSizes, not a size: 8 is at 0, so 12 is at 4. It must move along if an entry is
// inserted before 12.
constexpr int defaultSizeIndex = 4; // 12 points

// Shows the colour as the label's background. The palette constructor derives shades from the
// colour, so Window is then set to the exact value, and the label paints that role only with
// auto-fill switched on.
void paintSwatch(QLabel* swatch, const QColor& color)
{
    QPalette palette(color);
    palette.setColor(QPalette::Window, color);
    swatch->setPalette(palette);
    swatch->setAutoFillBackground(true);
}
} // namespace

// Creates the widgets and stores them in ui, but fills no combo box and connects nothing.
// setupScenarioTextToolbar does that later and dereferences these pointers, so this method has to
// run first.
QWidget* SystemSetupDialog::buildScenarioTextToolbar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    ui->pEMScenarioEditorToolbar = bar;
    bar->setObjectName(QStringLiteral("pEMScenarioEditorToolbar"));
    // Two rows: style, size, character formats and colour above, the alignments below.
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    QWidget* rowWidget = nullptr;
    QHBoxLayout* row = nullptr;
    // Closes the current row with a stretch, which keeps its widgets to the left, and starts
    // another. It reassigns rowWidget and row, and the button lambda holds both by reference, so
    // later buttons land in the new row.
    const auto newRow = [&](const char* name) {
        if (row)
            row->addStretch(1);
        rowWidget = new QWidget(bar);
        rowWidget->setObjectName(QLatin1String(name));
        row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        rows->addWidget(rowWidget);
    };
    newRow("pEMScenarioEditorToolbar11");
    ui->cbEMScnText_Style = new QComboBox(rowWidget);
    ui->cbEMScnText_Style->setObjectName(QStringLiteral("cbEMScnText_Style"));
    ui->cbEMScnText_Style->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui->cbEMScnText_Style->setToolTip(tr("Стиль"));
    ui->cbEMScnText_Style->setMaxVisibleItems(16);
    ui->cbEMScnText_Style->setMinimumWidth(106);
    ui->cbEMScnText_Size = new QComboBox(rowWidget);
    ui->cbEMScnText_Size->setObjectName(QStringLiteral("cbEMScnText_Size"));
    ui->cbEMScnText_Size->setMaxVisibleItems(24);
    ui->cbEMScnText_Size->setFixedWidth(48);
    row->addWidget(ui->cbEMScnText_Style);
    row->addWidget(ui->cbEMScnText_Size);
    // The pointer is taken by reference, so the ui member itself is set. With an icon the caption
    // is left empty and the text serves as the tooltip alone.
    auto button = [&](QToolButton*& b, const char* name, const QString& text, const char* icon) {
        b = makeSetupToolButton(rowWidget, name, icon ? QString() : text, icon, 28, 28);
        b->setToolTip(text);
        b->setCheckable(true);
        row->addWidget(b);
    };
    button(ui->btEMScnText_Bold, "btEMScnText_Bold", tr("Ж"), ":/images/format-text-bold.png");
    button(ui->btEMScnText_Italic, "btEMScnText_Italic", tr("К"), ":/images/format-text-italic.png");
    button(ui->btEMScnText_Underline, "btEMScnText_Underline", tr("Ч"), ":/images/format-text-underline.png");
    ui->btEMScnText_Bold->setToolTip(tr("Полужирный"));
    ui->btEMScnText_Italic->setToolTip(tr("Курсив"));
    ui->btEMScnText_Underline->setToolTip(tr("Подчёркнутый"));
    // Built without the button lambda because it must not be checkable: a click opens the colour
    // dialog and there is no on or off state to show.
    ui->btEMScnText_Color = makeSetupToolButton(rowWidget, "btEMScnText_Color", QString(), nullptr, 28, 28);
    ui->btEMScnText_Color->setFixedSize(28, 28);
    ui->btEMScnText_Color->setToolTip(tr("Цвет текста"));
    row->addWidget(ui->btEMScnText_Color);
    newRow("pEMScenarioEditorToolbar22");
    button(ui->btEMScnText_AlignLeft, "btEMScnText_AlignLeft", tr("По левому краю"), ":/images/format-text-align-left.png");
    button(ui->btEMScnText_AlignCenter, "btEMScnText_AlignCenter", tr("По центру"),
           ":/images/format-text-align-hcenter.png");
    button(ui->btEMScnText_AlignRight, "btEMScnText_AlignRight", tr("По правому краю"),
           ":/images/format-text-align-right.png");
    button(ui->btEMScnText_AlignJustify, "btEMScnText_AlignJustify", tr("По ширине"),
           ":/images/format-text-align-block.png");
    // Auto-exclusive buttons form a group with siblings under the same parent, here the second
    // row. Checking one unchecks the others, which is why scenarioTextCursorMoved only ever sets a
    // button to checked.
    for (QToolButton* b : {ui->btEMScnText_AlignLeft, ui->btEMScnText_AlignCenter, ui->btEMScnText_AlignRight,
                           ui->btEMScnText_AlignJustify})
        b->setAutoExclusive(true);
    // The last row has no following newRow call to add its stretch.
    row->addStretch(1);
    return bar;
}

// Fills and connects the tool bar. The signals run both ways, from the buttons to the editor and
// from the editor back to the buttons, so the choice of signal matters: those that also fire on
// programmatic changes need a blocker.
void SystemSetupDialog::setupScenarioTextToolbar()
{
    auto* swatch = new QLabel(ui->btEMScnText_Color);
    ui->lEMScnText_ColorSwatch = swatch;
    swatch->setObjectName(QStringLiteral("lEMScnText_ColorSwatch"));
    // The label covers most of the colour button; without this attribute it would take the clicks
    // meant for the button.
    swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    swatch->setGeometry(2, 2, 26, 26);
    swatch->setAlignment(Qt::AlignCenter);
    // A child created after its parent has been shown stays hidden until it is shown itself.
    swatch->show();
    ui->cbEMScnText_Size->setItemDelegate(new QStyledItemDelegate(this));
    // The size is stored as integer item data too, which findData and currentData rely on. Filling
    // comes before the connection below: the first item added becomes current, and that change
    // would set the editor's font to 8 points.
    for (int size : textSizes)
        ui->cbEMScnText_Size->addItem(QString::number(size), size);
    ui->edEMScnText->document()->setIndentWidth(30);
    ui->cbEMScnText_Style->setItemDelegate(new QStyledItemDelegate(this));
    // The order is a contract: 0 is plain, 1 a bulleted list, 2 a numbered list. scenarioTextStyle
    // and scenarioTextCursorMoved use these indexes directly.
    ui->cbEMScnText_Style->addItems({tr("Обычный"), tr("Список *"), tr("Список 1")});
    // The hint depends on the items, so it is read after they are added. A hint of 120 gives 128,
    // while 90 gives 98 and the floor of 106 wins.
    ui->cbEMScnText_Style->setMinimumWidth(qMax(106, ui->cbEMScnText_Style->sizeHint().width() + 8));
    ui->cbEMScnText_Size->setFixedWidth(48);

    QTextEdit* edit = ui->edEMScnText;
    connect(edit, &QTextEdit::currentCharFormatChanged, this, &SystemSetupDialog::scenarioTextCharFormatChanged);
    connect(edit, &QTextEdit::cursorPositionChanged, this, &SystemSetupDialog::scenarioTextCursorMoved);
    // The clicked signal is not emitted by setChecked, so showing the current format on the
    // buttons does not write it back to the text.
    connect(ui->btEMScnText_Bold, &QToolButton::clicked, this,
            [edit](bool checked) { edit->setFontWeight(checked ? QFont::Bold : QFont::Normal); });
    connect(ui->btEMScnText_Italic, &QToolButton::clicked, edit, &QTextEdit::setFontItalic);
    connect(ui->btEMScnText_Underline, &QToolButton::clicked, edit, &QTextEdit::setFontUnderline);
    connect(ui->btEMScnText_Color, &QToolButton::clicked, this, &SystemSetupDialog::scenarioTextColor);
    // This signal also fires when code changes the index, hence the blocker in
    // scenarioTextCharFormatChanged.
    connect(ui->cbEMScnText_Size, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this, edit] { edit->setFontPointSize(ui->cbEMScnText_Size->currentData().toInt()); });
    // Alignment buttons are found by object name, so another one is connected by its prefix alone;
    // scenarioTextAlign must then recognise the rest of its name.
    const QRegularExpression alignName(QStringLiteral("^btEMScnText_Align.*"));
    for (QToolButton* b : ui->pEMScenarioEditorToolbar->findChildren<QToolButton*>())
        if (alignName.match(b->objectName()).hasMatch())
            connect(b, &QToolButton::clicked, this, &SystemSetupDialog::scenarioTextAlign);
    // The activated signal reports user choices only. Moving the cursor updates the index without
    // reformatting the paragraph.
    connect(ui->cbEMScnText_Style, qOverload<int>(&QComboBox::activated), this, &SystemSetupDialog::scenarioTextStyle);
}

void SystemSetupDialog::scenarioTextColor()
{
    const QColor color =
        QColorDialog::getColor(Qt::red, this, tr("Выбор цвета"), QColorDialog::DontUseNativeDialog);
    // A cancelled dialog returns an invalid colour; text and swatch then stay as they are.
    if (!color.isValid())
        return;
    ui->edEMScnText->setTextColor(color);
    paintSwatch(ui->lEMScnText_ColorSwatch, color);
}

// One slot serves the alignment buttons and tells them apart by the sender's object name, so a
// direct call without a sender does nothing.
void SystemSetupDialog::scenarioTextAlign(bool checked)
{
    if (!checked || !sender())
        return;
    const QString name = sender()->objectName();
    QTextEdit* edit = ui->edEMScnText;
    // AlignAbsolute keeps left and right literal; without it Qt mirrors them in right-to-left
    // paragraphs.
    if (name.contains(QLatin1String("left"), Qt::CaseInsensitive))
        edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    else if (name.contains(QLatin1String("center"), Qt::CaseInsensitive))
        edit->setAlignment(Qt::AlignHCenter);
    else if (name.contains(QLatin1String("right"), Qt::CaseInsensitive))
        edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    else if (name.contains(QLatin1String("justify"), Qt::CaseInsensitive))
        edit->setAlignment(Qt::AlignJustify);
}

void SystemSetupDialog::scenarioTextStyle(int index)
{
    QTextCursor cursor = ui->edEMScnText->textCursor();
    // Groups the changes below into a single undo step.
    cursor.beginEditBlock();
    QTextBlockFormat block = cursor.blockFormat();
    if (index == 1 || index == 2) {
        cursor.setBlockFormat(block);
        QTextListFormat list;
        // An existing list lends its format, so its indent survives a switch between bullets and
        // numbers. For a plain paragraph the indent moves to the list: block indent 1 becomes list
        // indent 2 and block indent 0. Left on both, the two would add up.
        if (cursor.currentList()) {
            list = cursor.currentList()->format();
        } else {
            list.setIndent(block.indent() + 1);
            block.setIndent(0);
            cursor.setBlockFormat(block);
        }
        list.setStyle(index == 1 ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
        cursor.createList(list);
    } else {
        // An object index of -1 takes the paragraph out of its list.
        block.setObjectIndex(-1);
        block.setHeadingLevel(0);
        cursor.setBlockFormat(block);
        QTextCharFormat plain;
        plain.setFontWeight(QFont::Normal);
        plain.setProperty(QTextFormat::FontSizeAdjustment, 0);
        // The cursor is a copy, so selecting the line does not disturb the selection the user
        // sees. Merging changes weight and size adjustment and leaves italics or colour alone; the
        // editor's own current format is merged separately.
        cursor.select(QTextCursor::LineUnderCursor);
        cursor.mergeCharFormat(plain);
        ui->edEMScnText->mergeCurrentCharFormat(plain);
    }
    cursor.endEditBlock();
}

void SystemSetupDialog::scenarioTextCharFormatChanged(const QTextCharFormat& format)
{
    ui->btEMScnText_Bold->setChecked(format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() > QFont::Normal);
    ui->btEMScnText_Italic->setChecked(format.fontItalic());
    ui->btEMScnText_Underline->setChecked(format.fontUnderline());
    paintSwatch(ui->lEMScnText_ColorSwatch, format.foreground().color());
    // The fraction is dropped, and a format without a point size yields 0, which ends at the
    // default index. Sizes not in the list fall to the next lower one: 13 finds 12 at index 4, and
    // 100 finds 72 at index 15.
    int size = int(format.fontPointSize());
    int index = defaultSizeIndex;
    if (size > 7) {
        while ((index = ui->cbEMScnText_Size->findData(size)) < 0)
            --size;
    }
    // Without the blocker the rounded size would be written back, turning 13-point text into 12
    // merely by moving the cursor there.
    const QSignalBlocker block(ui->cbEMScnText_Size);
    ui->cbEMScnText_Size->setCurrentIndex(index);
}

void SystemSetupDialog::scenarioTextCursorMoved()
{
    const QTextCursor cursor = ui->edEMScnText->textCursor();
    if (const QTextList* list = cursor.currentList()) {
        // A list of another style shows no selection, index -1, rather than a wrong one.
        const QTextListFormat::Style style = list->format().style();
        ui->cbEMScnText_Style->setCurrentIndex(style == QTextListFormat::ListDecimal ? 2
                                               : style == QTextListFormat::ListDisc  ? 1
                                                                                     : -1);
    } else {
        ui->cbEMScnText_Style->setCurrentIndex(0);
    }
    const Qt::Alignment align = ui->edEMScnText->alignment();
    // Tests single bits, because the value may carry AlignAbsolute as well.
    if (align & Qt::AlignLeft)
        ui->btEMScnText_AlignLeft->setChecked(true);
    else if (align & Qt::AlignHCenter)
        ui->btEMScnText_AlignCenter->setChecked(true);
    else if (align & Qt::AlignRight)
        ui->btEMScnText_AlignRight->setChecked(true);
    else if (align & Qt::AlignJustify)
        ui->btEMScnText_AlignJustify->setChecked(true);
}
