#pragma once

#include <QCoroTask>
#include <QImage>
#include <QUrl>
#include <chrono>

// Pictures shown from the web (a user's photo, the organisation's logo): only
// http and https addresses are fetched, answers above 10 MB are refused, and a
// picture is kept in memory for the process once read. Any failure gives a
// null image, and the caller shows its fallback.
namespace network_image {

inline constexpr qint64 kMaxBytes = 10 * 1024 * 1024;

QCoro::Task<QImage> load(QUrl url);
// The same, giving up after `timeout`; only a 200 answer counts.
QCoro::Task<QImage> load(QUrl url, std::chrono::milliseconds timeout);
// An organisation's logo for a printed poster, from its address as typed (none
// when blank): the poster waits for it 10 seconds at the most.
QCoro::Task<QImage> loadLogo(QString address);
// Forgets what was read (tests).
void clearCache();

} // namespace network_image
