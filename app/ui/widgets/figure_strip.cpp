/*
 * Builds a row of equally wide figures, one per addFigure() call, in call order. The caller keeps
 * the returned value label to fill in its text, which starts empty, and can recolour it later
 * through setFigureColor().
 */
#include "ui/widgets/figure_strip.h"

#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FigureStrip::FigureStrip(int valuePixelSize, QWidget* parent)
    : QFrame(parent), m_row(new QHBoxLayout(this)), m_valuePixelSize(valuePixelSize) {
    setProperty("card", true);
    m_row->setContentsMargins(12, 12, 12, 12);
    m_row->setSpacing(8);
}

QLabel* FigureStrip::addFigure(const QString& objectName, const QString& caption,
                               QColor AppColorsData::*color) {
    // A rule goes before each figure except the first, so none trails at the end: three figures
    // make five items in the row.
    if (m_row->count() > 0) {
        auto* rule = new QFrame(this);
        rule->setProperty("divider", true);
        rule->setFixedWidth(1);
        m_row->addWidget(rule);
    }
    auto* box = new QVBoxLayout;
    box->setSpacing(2);
    QLabel* value = plainLabel(QString(), this);
    value->setObjectName(objectName);
    value->setAlignment(Qt::AlignCenter);
    QFont f = value->font();
    f.setPixelSize(m_valuePixelSize);
    f.setBold(true);
    value->setFont(f);
    // With no colour given, no style sheet is set here and the label keeps its inherited text
    // colour.
    if (color)
        setFigureColor(value, color);
    box->addWidget(value);
    QLabel* label = textLabel(caption, TextStyle::BodySmall, this);
    label->setAlignment(Qt::AlignCenter);
    box->addWidget(label);
    m_row->addLayout(box, 1);
    return value;
}

void FigureStrip::setFigureColor(QLabel* value, QColor AppColorsData::*color) {
    // Captures which palette field to use, not its present colour, so a theme change gives the new
    // shade.
    followPalette(value, [color](const AppColorsData& c) {
        return QStringLiteral("QLabel { color: %1; }").arg(cssColor(c.*color));
    });
}
