/*
 * Finds the icon codepoint for an option category by comparing its name with a small fixed table.
 */
#include "features/devis/devis_icons.h"

#include <array>
#include <utility>

namespace devis_icons {

char32_t categorie(const QString& name) {
    static constexpr std::array<std::pair<const char*, char32_t>, 7> kIcons{{
        {"restaurant", 0xe56c},
        {"celebration", 0xea65},
        {"music_note", 0xe405},
        {"security", 0xe32a},
        {"photo_camera", 0xe412},
        {"chair", 0xefed},
        {"add_box", 0xe146},
    }};
    for (const auto& [icon, codepoint] : kIcons)
        if (name == QLatin1String(icon))
            return codepoint;
    // An unknown or empty name gets the same pictogram as "add_box", so the result is always
    // drawable.
    return 0xe146;
}

} // namespace devis_icons
