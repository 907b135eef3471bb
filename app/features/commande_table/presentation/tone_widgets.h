#pragma once

#include "ui/theme/app_colors.h"

#include <QPushButton>
#include <QWidget>

// Small pieces of the order cards drawn in a colour role of the palette, read
// at paint time, so that a theme change repaints them.
using ToneField = QColor AppColorsData::*;

// A text with an optional icon in a colour role, on that colour at 14 %
// opacity when `tinted` (a chip or a badge).
class ToneChip : public QWidget {
public:
    ToneChip(const QString& text, ToneField tone, char32_t icon = 0, bool tinted = true,
             QWidget* parent = nullptr);
    QString text() const { return m_text; }
    ToneField tone() const { return m_tone; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {24, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    ToneField m_tone;
    char32_t m_icon;
    bool m_tinted;
};

// A button filled with a colour role and white bold text, or outlined in the
// border colour with the primary text colour; dimmed while disabled.
class ToneButton : public QPushButton {
public:
    ToneButton(const QString& text, ToneField fill, char32_t icon = 0, QWidget* parent = nullptr);
    // The outlined form.
    static ToneButton* outlined(const QString& text, QWidget* parent = nullptr);
    ToneField fill() const { return m_fill; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ToneField m_fill; // null: outlined
    char32_t m_icon;
};
