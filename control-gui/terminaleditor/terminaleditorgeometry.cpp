#include "terminaleditor.h"

#include "buttonstyle.h"
#include "terminaleditorform.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"
#include "zurvtabwidget.h"

#include <QAction>
#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

void TerminalEditor::setSpinBoxValueQuietly(QSpinBox* box, int value)
{
    if (!box || box->hasFocus())
        return;
    const bool blocked = box->blockSignals(true);
    box->setValue(value);
    box->blockSignals(blocked);
}

// The panel holds the widget's page: page -> the panel's page stack -> the panel.
ZURVTabWidget* TerminalEditor::panelOf(QWidget* widget) const
{
    QWidget* page = widget ? widget->parentWidget() : nullptr;
    QWidget* stack = page ? page->parentWidget() : nullptr;
    return stack ? qobject_cast<ZURVTabWidget*>(stack->parentWidget()) : nullptr;
}

QList<QSpinBox*> TerminalEditor::geometryFields(QWidget* widget) const
{
    if (qobject_cast<ZURVButton*>(widget))
        return {ui->edButtonX, ui->edButtonY, ui->edButtonW, ui->edButtonH};
    if (qobject_cast<ZURVRadioStation*>(widget))
        return {ui->edButtonX_Radio, ui->edButtonY_Radio, ui->edButtonW_Radio, ui->edButtonH_Radio};
    if (qobject_cast<ZURVRadioStationGgs*>(widget))
        return {ui->edButtonX_RadioGgs, ui->edButtonY_RadioGgs, ui->edButtonW_RadioGgs, ui->edButtonH_RadioGgs};
    if (qobject_cast<ZURVRadioStationEd137*>(widget))
        return {ui->edButtonX_RadioEd137, ui->edButtonY_RadioEd137, ui->edButtonW_RadioEd137,
                ui->edButtonH_RadioEd137};
    return {};
}

void TerminalEditor::showWidgetGeometry(ZURVTabWidget* panel, bool geometryOnly)
{
    if (!panel)
        return;
    setSpinBoxValueQuietly(ui->edPanelX, panel->x());
    setSpinBoxValueQuietly(ui->edPanelY, panel->y());
    setSpinBoxValueQuietly(ui->edPanelW, panel->width());
    setSpinBoxValueQuietly(ui->edPanelH, panel->height());
    if (!geometryOnly) {
        ui->cbTabPosition->setCurrentIndex(int(panel->tabPosition()));
        ui->edTabTitle->setPlainText(panel->tabText(panel->currentIndex()));
    }
}

void TerminalEditor::ui_tabParamsChanged(int)
{
    if (QWidget* w = selectedWidget())
        showWidgetGeometry(panelOf(w), false);
    uiChangeTimer->start();
}

void TerminalEditor::ui_buttonGeometryChanged()
{
    if (QWidget* w = selectedWidget()) {
        showWidgetGeometry(panelOf(w), true);
        const QList<QSpinBox*> fields = geometryFields(w);
        const QRect g = w->geometry();
        const int values[] = {g.x(), g.y(), g.width(), g.height()};
        for (int i = 0; i < fields.size(); ++i)
            setSpinBoxValueQuietly(fields.at(i), values[i]);
    }
    uiChangeTimer->start();
}

void TerminalEditor::buttonSizeValueChanged(int)
{
    QWidget* w = selectedWidget();
    if (w) {
        if (ui->toolBoxPropEdit->currentIndex() != 0) {
            const QList<QSpinBox*> f = geometryFields(w);
            if (f.size() == 4)
                w->setGeometry(f[0]->value(), f[1]->value(), f[2]->value(), f[3]->value());
        } else {
            applyPanelProps(panelOf(w), w->parentWidget());
        }
    }
    ui_buttonGeometryChanged();
}

void TerminalEditor::applyPanelProps(ZURVTabWidget* panel, QWidget* page)
{
    if (!panel)
        return;
    const int index = page ? panel->indexOf(page) : panel->currentIndex();
    panel->setTabText(index < 0 ? panel->currentIndex() : index, ui->edTabTitle->toPlainText());
    panel->setGeometry(ui->edPanelX->value(), ui->edPanelY->value(), ui->edPanelW->value(), ui->edPanelH->value());
    const auto position = QTabWidget::TabPosition(ui->cbTabPosition->currentIndex());
    if (ui->cbTabPosition->currentIndex() >= 0 && panel->tabPosition() != position) {
        panel->setTabPosition(position);
        style()->polish(panel);
        panel->update();
    }
}

void TerminalEditor::on_acSetSelectedSize()
{
    auto* action = qobject_cast<QAction*>(sender());
    QWidget* w = selectedWidget();
    if (!action || !w)
        return;
    const QStringList parts = action->text().split(QLatin1Char('x'), Qt::SkipEmptyParts, Qt::CaseInsensitive);
    const QList<QSpinBox*> f = geometryFields(w);
    if (parts.size() < 2 || f.size() != 4)
        return;
    f[2]->setValue(parts.at(0).trimmed().toInt());
    f[3]->setValue(parts.at(1).trimmed().toInt());
}

void TerminalEditor::on_btSelectFont_clicked()
{
    if (QWidget* w = selectedWidget()) {
        QFont font = w->font();
        const QFontInfo info(font);
        if (info.family() != font.family())
            font.setFamily(info.family());
        if (info.pointSize() != font.pointSize())
            font.setPointSize(info.pointSize());
        w->setFont(QFontDialog::getFont(nullptr, font, this, QString()));
    }
    ui_buttonGeometryChanged();
}

void TerminalEditor::on_btShowPropEditor_clicked()
{
    resize(width() + 400, height());
}

// The show-panel button of a hidden property panel grows from one arrow line to five, so a new
// selection draws the eye to it.
void TerminalEditor::flashPropertyEditor()
{
    delete propEditorFlashTimer;
    if (ui->btShowPropEditor->isVisible()) {
        ui->btShowPropEditor->setText(QStringLiteral(">"));
        propEditorFlashTimer = new QTimer(this);
        connect(propEditorFlashTimer, &QTimer::timeout, this, &TerminalEditor::on_propEditorFlashTimerTimeout);
        propEditorFlashTimer->start(50);
    } else {
        ui->btShowPropEditor->setText(QStringLiteral(">\n>\n>\n>\n>"));
    }
}

void TerminalEditor::on_propEditorFlashTimerTimeout()
{
    if (ui->btShowPropEditor->isVisible() && ui->btShowPropEditor->text().size() <= 8)
        ui->btShowPropEditor->setText(ui->btShowPropEditor->text() + QStringLiteral("\n>"));
    else if (propEditorFlashTimer)
        propEditorFlashTimer->stop();
}

void TerminalEditor::refreshButtonStyles()
{
    for (ZURVButton* button : ui->guiContainer->findChildren<ZURVButton*>()) {
        if (!button->isAlarmButton())
            continue;
        QString sheet;
        if (button->alarmId() > 0 && button->alarmMode() != 0) {
            const int index = ui->cbAlarm->findData(button->alarmId(), Qt::UserRole);
            if (index > 0) {
                const QStringList colours = ui->cbAlarm->itemData(index, Qt::UserRole + 1).toString().split(QLatin1Char(':'));
                QColor background(QStringLiteral("#ff0000"));
                QColor text(QStringLiteral("#ffffff"));
                if (!colours.value(0).isEmpty()) {
                    background = QColor(colours.value(0));
                    text = QColor(colours.value(1));
                }
                sheet = buttonGradientStyleSheet(background.lighter(160), background, text);
            }
        }
        button->setStyleSheet(sheet);
    }
}

bool TerminalEditor::eventFilter(QObject* object, QEvent* event)
{
    if (destroying || !ui)
        return QDialog::eventFilter(object, event);
    QWidget* page = ui->mainTabs->currentWidget();
    const QEvent::Type type = event->type();
    const bool releaseOrFocusOut =
        type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease || type == QEvent::FocusOut;
    if (page == ui->tabProps) {
        if (releaseOrFocusOut && focusWidget() && !focusWidget()->inherits("QExpandingLineEdit"))
            mainChangeTimer->start();
    } else if (page == ui->tabSIPs) {
        if (object == ui->treeSips && type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete
            && QApplication::focusWidget() == ui->treeSips && ui->btDelSomeSIP->isEnabled())
            ui->btDelSomeSIP->animateClick(100);
    } else if (page == ui->tabEditor) {
        QWidget* w = selectedWidget();
        if (w && type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers mods = key->modifiers();
            if ((mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier)) {
                const bool move = mods & Qt::AltModifier;
                QRect g = w->geometry();
                switch (key->key()) {
                case Qt::Key_Left: move ? g.moveLeft(g.x() - 1) : g.setWidth(g.width() - 1); break;
                case Qt::Key_Up: move ? g.moveTop(g.y() - 1) : g.setHeight(g.height() - 1); break;
                case Qt::Key_Right: move ? g.moveLeft(g.x() + 1) : g.setWidth(g.width() + 1); break;
                case Qt::Key_Down: move ? g.moveTop(g.y() + 1) : g.setHeight(g.height() + 1); break;
                default: return QDialog::eventFilter(object, event);
                }
                w->setGeometry(g);
                ui_buttonGeometryChanged();
                return true;
            }
        } else if (w && releaseOrFocusOut) {
            savePropsTimer->start(200);
        }
    }
    return QDialog::eventFilter(object, event);
}
