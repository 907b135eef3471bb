#pragma once

#include "ui/theme/app_colors.h"
#include "ui/widgets/tap_frame.h"

#include <QString>

class IconLabel;
class ProgressRing;
class QLabel;

// A card that runs one action when tapped: a tinted square holding the
// leading icon in the tile's accent (a turning ring in its place while busy),
// the title over a muted subtitle, and a trailing icon. A tap or Enter while
// busy does nothing.
class ActionTile : public TapFrame {
    Q_OBJECT
public:
    // The tile's colour: a palette field (it follows the theme) or a fixed colour.
    struct Accent {
        QColor AppColorsData::*field = nullptr;
        QColor fixed;
        QColor of(const AppColorsData& colors) const { return field ? colors.*field : fixed; }
    };
    struct Look {
        int square = 42;    // side of the tinted square
        double tint = 0.10; // opacity of the accent under the icon
        int iconSize = 22;
        int radius = 12;
    };

    ActionTile(char32_t icon, const QString& title, const QString& subtitle, Accent accent, char32_t trailing,
               Look look, QWidget* parent = nullptr);
    ActionTile(char32_t icon, const QString& title, const QString& subtitle, Accent accent, char32_t trailing,
               QWidget* parent = nullptr)
        : ActionTile(icon, title, subtitle, accent, trailing, Look{}, parent) {}

    QString title() const;
    QString subtitle() const;
    QColor accent() const;
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    // Runs the action as a tap does (nothing while busy).
    void trigger();

signals:
    void activated();

private:
    Accent m_accent;
    IconLabel* m_icon;
    ProgressRing* m_ring;
    QLabel* m_title;
    QLabel* m_subtitle;
    bool m_busy = false;
};
