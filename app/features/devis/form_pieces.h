#pragma once

#include "ui/theme/app_theme.h"

#include <QDateTime>
#include <QPushButton>
#include <QString>
#include <optional>

class QLabel;
class QToolButton;

// Pieces the quote and prospect forms share.

// A form's date tile: an outlined button led by a gold calendar icon that shows
// the chosen date-time, or a muted `none` while there is none. Shared by the
// quote's start and end and the prospect's wished date.
class DateTile : public QPushButton {
    Q_OBJECT
public:
    struct Look {
        QString format; // the chosen date-time, in French
        QString none;
        TextStyle chosenStyle = TextStyle::BodyMedium;
        // Over the value, in small type, when given (a two-line, taller tile).
        QString caption = {};
        // A close button ("effacerDate") that removes the date, shown while one is chosen.
        bool clearable = false;
    };

    DateTile(const QString& objectName, Look look, QWidget* parent = nullptr);

    std::optional<QDateTime> value() const { return m_value; }
    void setValue(std::optional<QDateTime> value);
    QString valueText() const;
    QToolButton* clearButton() const { return m_clear; }

private:
    Look m_look;
    QToolButton* m_clear = nullptr;
    QLabel* m_valueLabel;
    std::optional<QDateTime> m_value;
};

// A section's heading: its title in capitals, muted and spaced.
QLabel* sectionHeading(const QString& title);

// Puts `button` in a bar fixed at the bottom of `screen`, under its page's
// scrolling column.
void addSaveBar(QWidget* screen, QPushButton* button);
