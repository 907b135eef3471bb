#pragma once

#include "ui/theme/app_colors.h"
#include "ui/widgets/icon_label.h"

#include <QLabel>
#include <QMargins>
#include <QPushButton>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace pos_selling {

// A button laid out by a row of its own: it asks for the room its row needs
// (the whole text of its labels), where a QPushButton would ask for the room
// of its own text, which is empty, and be given only the row's least size.
class RowButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;
};

// A flat button holding an icon and a plain text (named "icon" and "text"),
// both letting clicks through to the button.
struct IconRow {
    QPushButton* button;
    QHBoxLayout* line;
    IconLabel* icon;
    QLabel* text;
};
IconRow iconRow(const QString& objectName, char32_t icon, int iconSize, IconLabel::PaletteField colour,
                const QString& text, QMargins margins, int spacing, QWidget* parent);

// The style sheet with the palette's names ("@gold", "@goldTint", "@muted", "@whatsapp"...)
// replaced by the colours of `colors`.
QString withPalette(QString sheet, const AppColorsData& colors);

// Gives the selling screen or one of its sheets the selling looks of the
// application style sheet (rules under [sellingStyle="true"]): one shared sheet
// costs far less to match than a sheet of the widget's own.
void useSellingStyle(QWidget* widget);

// Shows or hides `widget`. Until its window is first shown, a widget never hidden
// is left to show with it: showing it at once would match the style sheet for its
// whole subtree then, and again each time the screen moves into its navigator.
void setShown(QWidget* widget, bool shown);

} // namespace pos_selling

// A plain label on one line, cut with an ellipsis to its width.
class OneLineLabel : public QLabel {
public:
    explicit OneLineLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_full;
};
