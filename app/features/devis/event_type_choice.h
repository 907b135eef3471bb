#pragma once

#include <QString>

class QComboBox;

namespace event_type_choice {

// Fills `box` with the event types of quotes and prospects (typeEvenementLabels)
// and chooses `chosen`; a type from elsewhere, not among them, is added after
// them and stays chosen as stored.
void fill(QComboBox* box, const QString& chosen);

} // namespace event_type_choice
