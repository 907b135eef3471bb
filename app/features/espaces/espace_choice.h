#pragma once

#include "core/providers/async_value.h"
#include "core/providers/provider_container.h"
#include "features/espaces/espace_record.h"
#include "ui/kit/inputs.h"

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
// only `none` is offered, and none is current when a space is `chosen`. Once
// loaded, the space `chosen` stays listed and chosen until another entry is
// picked, even when it is not among the loaded ones.
void fill(QComboBox* box, const QString& none, const AsyncValue<QList<EspaceRecord>>& espaces,
          const EspaceChoice& chosen);

// The space of entry `index`.
EspaceChoice at(const QComboBox* box, int index);

} // namespace espace_choice

// A form's space drop-down, filled as above from the spaces provider: the
// chosen space (at first `chosen`) follows what the user picks. While it has
// no entry, its name shows in place of the placeholder.
class EspaceDropDown : public DropDown {
    Q_OBJECT
public:
    EspaceDropDown(const QString& placeholder, const QString& none, EspaceChoice chosen,
                   QWidget* parent = nullptr);

    const EspaceChoice& choice() const { return m_chosen; }

private:
    QString m_none;
    EspaceChoice m_chosen;
    Binding<AsyncValue<QList<EspaceRecord>>> m_espaces;
};
