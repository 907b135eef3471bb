#pragma once

#include <QCoroTask>
#include <QImage>
#include <QUrl>

// Pictures shown from the web (a user's photo, the organisation's logo): only
// http and https addresses are fetched, answers above 10 MB are refused, and a
// picture is kept in memory for the process once read. Any failure gives a
// null image, and the caller shows its fallback.
namespace network_image {

inline constexpr qint64 kMaxBytes = 10 * 1024 * 1024;

QCoro::Task<QImage> load(QUrl url);
// Forgets what was read (tests).
void clearCache();

} // namespace network_image
