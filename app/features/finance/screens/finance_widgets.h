#pragma once

#include "features/finance/finance_models.h"
#include "ui/theme/app_colors.h"

#include <QFrame>
#include <QPushButton>
#include <QWidget>

class QLabel;
class IconLabel;
class Submitter;

using PaletteRole = QColor AppColorsData::*;

// One figure of the month: icon and label in its colour, the value large on
// one line (cut with an ellipsis), "FCFA" beneath; filled with its colour at
// 8 % and bordered with it at 20 %. Painted, in the palette of the moment.
class _StatCard : public QWidget {
    Q_OBJECT
public:
    _StatCard(const QString& label, char32_t icon, PaletteRole color, QWidget* parent = nullptr);

    void setValue(const QString& value, char32_t icon, PaletteRole color);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    char32_t icon() const { return m_icon; }
    PaletteRole colorRole() const { return m_color; }
    QSize sizeHint() const override { return {110, 86}; }
    QSize minimumSizeHint() const override { return {60, 86}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_label;
    QString m_value;
    char32_t m_icon;
    PaletteRole m_color;
};

// The month's income, net balance (its absolute value) and expenses.
class _SummaryCards : public QWidget {
    Q_OBJECT
public:
    explicit _SummaryCards(QWidget* parent = nullptr);
    void setSummary(const FinanceSummary& summary);
    _StatCard* card(int index) const { return m_cards[index]; }

private:
    _StatCard* m_cards[3];
};

// Three empty boxes of the cards' size, while the month loads or cannot be read.
class _SummaryCardsSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit _SummaryCardsSkeleton(QWidget* parent = nullptr);
};

// A colour dot and its label.
class _LegendDot : public QWidget {
    Q_OBJECT
public:
    _LegendDot(PaletteRole color, const QString& label, QWidget* parent = nullptr);
};

// A filter of the list by type; its value is the filter it selects.
class _FilterChip : public QPushButton {
    Q_OBJECT
public:
    _FilterChip(const QString& label, const QString& value, QWidget* parent = nullptr);
    QString value() const { return m_value; }
    // Draws it selected when `selected` is its value.
    void follow(const QString& selected);

private:
    QString m_value;
};

// What the list says when the filter keeps nothing.
class _EmptyTransactions : public QWidget {
    Q_OBJECT
public:
    explicit _EmptyTransactions(QWidget* parent = nullptr);
    void setFilter(const QString& filter);
    QString message() const;

private:
    QLabel* m_message;
};

// A failure of the action becomes a red snack bar "Erreur : " and its text
// (a backend refusal in its "ApiException(<status>): <message>" form).
void failuresInSnackBar(Submitter* submit);

// A label whose text follows a palette colour (and the weight and size given).
void colourLabel(QLabel* label, PaletteRole color, int pixelSize = 0, int weight = 0);
