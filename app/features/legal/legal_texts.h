#pragma once

#include <QList>
#include <QString>

namespace legal {

struct Section {
    QString title;
    QString body;
};

// Who publishes the application and where to write about the texts.
struct Publisher {
    QString name;
    QString email;
};
const Publisher& publisher();

inline constexpr char kLastUpdate[] = "Dernière mise à jour : juillet 2026";

const QList<Section>& privacySections();
const QList<Section>& termsSections();

} // namespace legal
