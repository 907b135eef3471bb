#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// A newer build of the application, as the backend publishes it.
struct UpdateOffer {
    bool forced = false; // the running build is below the oldest one allowed
    QString latestName;
    QString notes;
    QString windowsUrl;
    bool operator==(const UpdateOffer&) const = default;
};

// The backend's word on which build is the latest and which is the oldest
// still allowed: GET "<base URL>/app-version?app=event".
namespace update_check {

inline constexpr std::chrono::milliseconds kTimeout{8000};

// The running build number from the program's version definition; a build
// number that is not a whole number counts as 0.
int runningBuild();
int buildNumberOf(const QString& text);

QUrl versionUrl();

// The offer a version answer makes to `build`; none when it offers nothing
// (no download address, or the build is up to date). Throws FormatError for
// a key of the wrong kind.
std::optional<UpdateOffer> offerFor(const QJsonObject& answer, int build);

// Asks the backend with a plain request (no authorisation, not through the
// REST client) that must end within `timeout`. None on any failure, any
// status but 200, or nothing to offer.
QCoro::Task<std::optional<UpdateOffer>> fetchOffer(int build, std::chrono::milliseconds timeout = kTimeout);

} // namespace update_check
