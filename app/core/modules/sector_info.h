#pragma once

#include <QList>
#include <QString>

// A business sector an organisation declares. `key` is what the backend stores;
// `icon` is a Material icon code point.
struct SectorInfo {
    QString key;
    QString label;
    char32_t icon;
    QString description;
};

namespace sectors {

inline constexpr char kGeneral[] = "general";

// The five sectors, in display order; "general" (the catch-all) is last and
// excludes the others.
const QList<SectorInfo>& all();

} // namespace sectors
