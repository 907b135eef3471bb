#pragma once

#include <QList>
#include <QMargins>
#include <QString>

class QPushButton;
class QScrollArea;
class QWidget;

// A chip in the application's "toggleChip" look, neutral ("off") until chosen.
QPushButton* toggleChip(const QString& text, const QString& objectName, QWidget* parent);
// Shows the chip of `chosen` (-1: none) among `chips` in the `tone` look
// ("accent", "on", "error"), in bold when `bold`; the others neutral.
void chooseToggleChip(const QList<QPushButton*>& chips, qsizetype chosen, const QString& tone,
                      bool bold = false);
// The chips in a row that scrolls sideways when the page is narrow, as high
// as the chips and `margins` (and the scroll bar under them).
QScrollArea* sidewaysChipRow(const QList<QPushButton*>& chips, QWidget* parent, QMargins margins = {});
