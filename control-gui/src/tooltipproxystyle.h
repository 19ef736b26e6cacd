#pragma once

#include <QProxyStyle>
#include <QStyleOptionGroupBox>

// The control GUI's style: quick tool tips on top of the platform style.
class TooltipProxyStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    // Tool tips appear 50 ms after the pointer comes to rest.
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 50;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // Fusion sizes a group box title by the glyphs' ink, which is narrower than the text's advance with some
    // fonts, and the last letter is cut off.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control == CC_GroupBox && sub == SC_GroupBoxLabel) {
            if (const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option)) {
                const int needed = option->fontMetrics.horizontalAdvance(box->text) + 2;
                if (rect.width() < needed && (box->textAlignment & Qt::AlignRight) == 0)
                    rect.setWidth(needed);
            }
        }
        return rect;
    }
};
