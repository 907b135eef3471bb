/*
 * Fills a combo box whose item data are the type keys.
 */
#include "features/devis/event_type_choice.h"

#include "features/devis/devis.h"

#include <QComboBox>

namespace event_type_choice {

void fill(QComboBox* box, const QString& chosen) {
    bool known = false;
    for (const auto& [key, label] : typeEvenementLabels()) {
        box->addItem(label, key);
        known = known || key == chosen;
    }
    // Must precede findData, which would otherwise return -1 and clear the selection.
    if (!known)
        box->addItem(chosen, chosen);
    box->setCurrentIndex(box->findData(chosen));
}

} // namespace event_type_choice
