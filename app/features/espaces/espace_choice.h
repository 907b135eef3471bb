#pragma once

#include "core/providers/async_value.h"
#include "features/espaces/espace_record.h"

#include <QList>
#include <QString>
#include <optional>

class QComboBox;

// The space picked in a form's drop-down: its id and name, none for the
// first entry (no space).
struct EspaceChoice {
    std::optional<QString> id;
    std::optional<QString> nom;
};

namespace espace_choice {

// Fills `box`: `none` first, then each loaded space by its name ("—" without
// one), in the backend's order. While the spaces load or after they failed,
// only `none` is offered; the space `chosen` stays listed and chosen until
// another entry is picked, even when it is not among the loaded ones.
void fill(QComboBox* box, const QString& none, const AsyncValue<QList<EspaceRecord>>& espaces,
          const EspaceChoice& chosen);

// The space of entry `index`.
EspaceChoice at(const QComboBox* box, int index);

} // namespace espace_choice
