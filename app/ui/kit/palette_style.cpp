/*
 * Keeps style sheets in step with the application's colours, and computes colours that stay
 * readable. followPalette gives a widget one PaletteFollower, which calls the sheet function with
 * the current colours, applies the result and does so again after style or palette changes.
 * followSurface is built on it.
 */
#include "ui/kit/palette_style.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QWidget>

namespace {

class PaletteFollower : public QObject {
public:
    // The follower is a child of its widget: it is deleted with it, and followPalette finds it
    // again among the children.
    PaletteFollower(QWidget* widget, PaletteSheet sheet) : QObject(widget), m_widget(widget), m_sheet(sheet) {
        widget->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        // Restyled later: the application may be walking its widgets right now.
        if ((type == QEvent::StyleChange || type == QEvent::PaletteChange ||
             type == QEvent::ApplicationPaletteChange) &&
            !m_pending) {
            // One queued pass answers a burst of events; those that come before it runs add
            // nothing.
            m_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before apply(), so that a change arriving while the sheet is set
                    // queues another pass instead of being lost.
                    m_pending = false;
                    apply();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

    void setSheet(PaletteSheet sheet) {
        m_sheet = std::move(sheet);
        apply();
    }

    void apply() {
        // Setting the sheet sends another style change; an unchanged sheet ends it.
        const QString next = m_sheet(AppColors::of(m_widget));
        if (next != m_widget->styleSheet())
            m_widget->setStyleSheet(next);
    }

private:
    QWidget* m_widget;
    PaletteSheet m_sheet;
    bool m_pending = false;
};

} // namespace

// PaletteFollower has no Q_OBJECT, hence dynamic_cast rather than qobject_cast to find it.
void followPalette(QWidget* widget, PaletteSheet sheet) {
    // A widget has one sheet: a later one takes the earlier's place, which
    // would otherwise put its own sheet back at each restyle.
    for (QObject* child : widget->children())
        if (auto* follower = dynamic_cast<PaletteFollower*>(child)) {
            follower->setSheet(std::move(sheet));
            return;
        }
    new PaletteFollower(widget, std::move(sheet));
}

// Recomputes at once, without waiting for an event, for a sheet function that depends on more than
// the colours.
void refreshPalette(QWidget* widget) {
    for (QObject* child : widget->children())
        if (auto* follower = dynamic_cast<PaletteFollower*>(child))
            follower->apply();
}

QString cssColor(const QColor& c) {
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    // Alpha is written from 0 to 255, not as a fraction: half-transparent black gives "rgba(0, 0,
    // 0, 128)".
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

void followSurface(QWidget* frame, const QString& name, const QString& border) {
    frame->setObjectName(name);
    // Captured by value, because the follower calls the function long after this call returns.
    // `border` is itself a pattern whose %1 takes the border colour.
    followPalette(frame, [name, border](const AppColorsData& c) {
        return QStringLiteral("QFrame#%1 { background: %2; %3 }")
            .arg(name, cssColor(c.surface), border.arg(cssColor(c.border)));
    });
}

double relativeLuminance(const QColor& colour) {
    const auto linear = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrastRatio(const QColor& one, const QColor& other) {
    const double a = relativeLuminance(one);
    const double b = relativeLuminance(other);
    // The lighter colour goes on top, so the order of arguments does not matter: black and white
    // give 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor underWhiteText(QColor colour) {
    // Each step divides the HSV value by 1.12 until the ratio with white reaches 4.5; a colour
    // already there comes back unchanged, and 20 steps bound the loop.
    for (int i = 0; i < 20 && contrastRatio(colour, Qt::white) < 4.5; ++i)
        colour = colour.darker(112);
    return colour;
}
