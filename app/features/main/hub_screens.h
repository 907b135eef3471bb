#pragma once

#include "core/modules/feature_flags.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_colors.h"

#include <QList>
#include <QString>
#include <optional>

// One entry of the "Plus" hub. Its accent is a colour of the palette, read
// when the card is drawn, so it follows the theme.
struct HubItem {
    char32_t icon = 0;
    QString title;
    QString subtitle;
    QColor AppColorsData::*accent = &AppColorsData::gold;
    QString route; // the page it opens, built afresh each time
    routes::Args args = {};
};

struct HubSection {
    QString title;
    QList<HubItem> items;
};

namespace hub_screens {

// The hub's sections, in order, under the module switches (none: not loaded,
// every module on). An entry whose page no feature offers yet is left out, and
// so is a section left without entries ("Commercial" with its four modules off).
QList<HubSection> plusHubSections(const std::optional<FeatureMap>& features);

// Registers the hub: its page as the "Plus" destination, and its entries for
// the wide main screen's side bar.
void install();

} // namespace hub_screens
