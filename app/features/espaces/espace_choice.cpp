/*
 * Keeps a drop-down of spaces in step with the provider without losing the user's pick. The pick
 * lives in m_chosen, not in the box: a user's choice is read from the entry into it by at, and
 * each new provider state makes fill rebuild the entries from it. Each space's entry carries its
 * id and, when it has one, its name as item data, which is what lets at undo what fill did.
 */
#include "features/espaces/espace_choice.h"

#include "features/espaces/espaces_provider.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <algorithm>

namespace espace_choice {

namespace {
// Next to Qt::UserRole, where addItem stores the id. Keeping the name apart from the shown text
// lets at answer "no name" instead of "—".
constexpr int kNomRole = Qt::UserRole + 1;
}

void fill(QComboBox* box, const QString& none, const AsyncValue<QList<EspaceRecord>>& espaces,
          const EspaceChoice& chosen) {
    // Clearing and refilling move the current index; blocked signals keep listeners from taking
    // that for a change of choice.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(none);
    if (espaces.display() != AsyncDisplay::Data) {
        // Nothing to pick but `none`; a chosen space stays chosen without an entry.
        box->setCurrentIndex(chosen.id ? -1 : 0);
        return;
    }
    const QList<EspaceRecord>& loaded = espaces.value();
    const bool chosenLoaded = std::any_of(loaded.cbegin(), loaded.cend(), [&](const EspaceRecord& e) {
        return chosen.id && e.id == *chosen.id;
    });
    auto add = [box](const QString& id, const std::optional<QString>& nom) {
        box->addItem(nom.value_or(QStringLiteral("—")), id);
        if (nom)
            box->setItemData(box->count() - 1, *nom, kNomRole);
    };
    // Added before the loaded spaces, so it comes right after `none` and findData below can select
    // it.
    if (chosen.id && !chosenLoaded)
        add(*chosen.id, chosen.nom);
    for (const EspaceRecord& espace : loaded)
        add(espace.id, espace.nomRecu);
    box->setCurrentIndex(chosen.id ? std::max(0, box->findData(*chosen.id)) : 0);
}

EspaceChoice at(const QComboBox* box, int index) {
    // The `none` entry was added without data, so its QVariant is invalid and it comes back as no
    // id and no name.
    const QVariant id = box->itemData(index);
    const QVariant nom = box->itemData(index, kNomRole);
    return {id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt,
            nom.isValid() ? std::optional<QString>(nom.toString()) : std::nullopt};
}

} // namespace espace_choice

EspaceDropDown::EspaceDropDown(const QString& placeholder, const QString& none, EspaceChoice chosen,
                               QWidget* parent)
    : DropDown(QStringLiteral("espace"), placeholder, parent), m_none(none), m_chosen(std::move(chosen)) {
    // QComboBox emits activated only for a user's pick, even of the same entry, so setting the
    // index in code leaves m_chosen alone.
    connect(this, &QComboBox::activated, this,
            [this](int index) { m_chosen = espace_choice::at(this, index); });
    m_espaces.bind(
        this, espacesProvider, [this, placeholder](const AsyncValue<QList<EspaceRecord>>& espaces) {
            // fill leaves the index at -1 only when a space is chosen and the list is not loaded,
            // so the usual placeholder returns once the data arrives.
            espace_choice::fill(this, m_none, espaces, m_chosen);
            // A space chosen before the spaces could be read shows in place of the placeholder.
            const bool standsIn = currentIndex() < 0 && m_chosen.id;
            setPlaceholderText(standsIn ? m_chosen.nom.value_or(QStringLiteral("—")) : placeholder);
            setPlaceholderIsChoice(standsIn);
        });
}
