#pragma once

#include <QAbstractSpinBox>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace testenv {

// Empty when the up and down buttons of `box` are wide enough to press, lie whole inside its border and
// the box whole inside its window; else what sticks out, for a failure message.
inline QString spinButtonsCut(QAbstractSpinBox* box) {
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    option.buttonSymbols = box->buttonSymbols();
    option.frame = box->hasFrame();
    const QRect inside = box->rect();
    const QRect window = QRect(QPoint(0, 0), box->window()->size());
    const QRect placed(box->mapTo(box->window(), QPoint(0, 0)), box->size());
    QString cut;
    for (const auto& [control, name] :
         {std::pair{QStyle::SC_SpinBoxUp, "up"}, {QStyle::SC_SpinBoxDown, "down"}}) {
        const QRect button = box->style()->subControlRect(QStyle::CC_SpinBox, &option, control, box);
        // Fusion drew them inside the padding, a sliver 4 px wide.
        if (button.width() < 16 || button.height() < 8 || !inside.contains(button))
            cut += QStringLiteral("%1 button %2,%3 %4x%5 outside %6x%7; ")
                       .arg(QString::fromLatin1(name))
                       .arg(button.x())
                       .arg(button.y())
                       .arg(button.width())
                       .arg(button.height())
                       .arg(inside.width())
                       .arg(inside.height());
    }
    if (box->parentWidget() && !box->parentWidget()->rect().contains(box->geometry()))
        cut += QStringLiteral("box right edge %1 past its parent's %2; ")
                   .arg(box->geometry().right())
                   .arg(box->parentWidget()->rect().right());
    if (!window.contains(placed))
        cut +=
            QStringLiteral("box right edge %1 past the window's %2").arg(placed.right()).arg(window.right());
    return cut;
}

} // namespace testenv
