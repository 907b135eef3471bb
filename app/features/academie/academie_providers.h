#pragma once

#include "core/providers/provider.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One guide published on the backend's blog for this application.
struct GuideSummary {
    QString slug;
    QString title;
    QString excerpt;
    std::optional<QString> category;
    std::optional<int> readingMinutes;

    // Absent or null texts read as empty; a "readingMinutes" that is neither a
    // number nor absent nor null is a FormatError.
    static GuideSummary fromJson(const QJsonObject& map);
};

// The guides, fetched on every opening of the academy; a failed request
// answers from the stored copy of the last good list (not after a 401).
extern const FutureProvider<QList<GuideSummary>> academieGuidesProvider;
// A guide's HTML body by slug, with the same stored copy.
extern const FutureProviderFamily<QString, QString> guideDetailProvider;

namespace academie {
// The guides of a list answer: the objects of "items" in order; an answer that
// is not an object gives none. FormatError for "items" of another kind.
QList<GuideSummary> guidesOf(const QJsonValue& answer);
// The HTML of a guide answer: the text form of "contentHtml", empty when absent.
QString htmlOf(const QJsonValue& answer);
} // namespace academie
