#pragma once

#include "core/providers/provider.h"

#include <QJsonObject>
#include <QString>

// The signed-in user's record: the "user" object of GET "/auth/me" (the empty
// map when the answer has none). Dropped when the profile closes.
extern const FutureProvider<QJsonObject> profileProvider;
// How many spaces the organisation has (GET "/event/espaces", never the cached
// copy); an answer that is not a list is a failure.
extern const FutureProvider<int> espacesCountProvider;

// What the profile shows of a user record.
struct ProfileView {
    QString firstName;
    QString lastName;
    QString email;
    QString phone;
    QString avatarUrl; // trimmed; empty: no photo

    static ProfileView of(const QJsonObject& user);
    // First and last name joined by a space, trimmed.
    QString fullName() const;
    // The first letter of each name, upper-cased; "?" when both are empty.
    QString initials() const;
};

namespace profile_text {
// "…" while loading, "—" after a failure, else "<n> espace" with an "s" unless n is 1.
QString espaces(const AsyncValue<int>& count);
// How many promotions are live ("live" true among "items").
QString promotions(const AsyncValue<QJsonObject>& answer);
// Disputes awaiting a reply, else those open, else none.
QString disputes(const AsyncValue<QJsonObject>& count);
} // namespace profile_text
