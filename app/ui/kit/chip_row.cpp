/*
 * Builds checkable-looking chips from plain push buttons and lays them in a sideways scrolling
 * row. The look lives in the "toggleChip" property, not in the buttons, so the caller keeps the
 * chosen index and calls chooseToggleChip again when it changes.
 */
#include "ui/kit/chip_row.h"

#include "ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>

QPushButton* toggleChip(const QString& text, const QString& objectName, QWidget* parent) {
    auto* chip = new QPushButton(text, parent);
    chip->setObjectName(objectName);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setProperty("toggleChip", QStringLiteral("off"));
    return chip;
}

void chooseToggleChip(const QList<QPushButton*>& chips, qsizetype chosen, const QString& tone, bool bold) {
    for (qsizetype i = 0; i < chips.size(); ++i) {
        QPushButton* chip = chips[i];
        // Without `bold` the fonts are left as they are, so a caller should pass the same value
        // each time.
        if (bold) {
            QFont f = chip->font();
            f.setBold(i == chosen);
            chip->setFont(f);
        }
        setStyleProperty(chip, "toggleChip", i == chosen ? tone : QStringLiteral("off"));
    }
}

QScrollArea* sidewaysChipRow(const QList<QPushButton*>& chips, QWidget* parent, QMargins margins) {
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(margins);
    row->setSpacing(8);
    for (QPushButton* chip : chips)
        row->addWidget(chip);
    // Takes the spare width, so the chips stay together on the left.
    row->addStretch();
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(host);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured once, after the chips are in: a host 40 high gives a row of 54. Chips that grow
    // later do not raise it.
    scroll->setFixedHeight(host->sizeHint().height() + 14);
    return scroll;
}
