/*
 * Holds the latest data-loss message until someone takes it. report() stores the text and then
 * signals; a window that connects later can still collect it with takeUnshown().
 */
#include "core/device_data/device_data_events.h"

DeviceDataEvents& DeviceDataEvents::instance() {
    static DeviceDataEvents* events = new DeviceDataEvents; // lives as long as the process
    return *events;
}

QString DeviceDataEvents::message(Loss loss) {
    switch (loss) {
    case Loss::Lists:
        break;
    case Loss::Store:
        return QStringLiteral(
            "Les données enregistrées sur cet appareil n'ont pas pu être lues : elles ont été "
            "mises de côté et l'application repart de données vides. Les opérations en "
            "attente qu'elles contenaient ne seront pas envoyées.");
    }
    return QStringLiteral("Des données enregistrées sur cet appareil n'ont pas pu être lues. Les éléments "
                          "lisibles ont été récupérés ; le reste a été mis de côté.");
}

void DeviceDataEvents::report(Loss loss) {
    // Stored before the signal, so a slot can take it at once. A second report replaces a message
    // not yet taken.
    m_unshown = message(loss);
    emit reported();
}

std::optional<QString> DeviceDataEvents::takeUnshown() {
    // Empties the slot as it reads, so a second call gives none.
    return std::exchange(m_unshown, std::nullopt);
}
