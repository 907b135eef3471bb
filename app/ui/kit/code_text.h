#pragma once

#include <QLatin1StringView>
#include <QStringView>
#include <initializer_list>
#include <utility>

// What a screen shows for a code the backend sends (a status, a mode), read from
// the screen's own table; `otherwise` for a code the table does not name.
template <class T>
T shownFor(QStringView code, std::initializer_list<std::pair<QLatin1StringView, T>> table, T otherwise) {
    for (const auto& [known, shown] : table)
        if (code == known)
            return shown;
    return otherwise;
}
