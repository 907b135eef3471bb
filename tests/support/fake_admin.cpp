/*
 * Serves the administration and academy routes from plain JSON held in a State that the test edits
 * and the handlers read. The State is held by shared_ptr and each handler captures its own
 * reference, so the data lives as long as the routes do. JSON rows are values, so a handler that
 * changes one takes a copy, edits it and stores it back in its array. Signing in as another user
 * is the one place that goes back to the backend, for tokens it will accept.
 */
#include "support/fake_admin.h"

#include "support/fake_backend.h"

namespace {

// Gives an id as text whether the JSON holds a string or a number, so 7 and "7" both match ":id"
// in a path. An item without an id gives an empty text.
QString adminId(const QJsonValue& item) {
    return item[QLatin1String("id")].toVariant().toString();
}

// Trimming removes the joining space when one name is missing: "Awa" without a last name gives
// "Awa".
QString adminUserName(const QJsonObject& user) {
    return QString(user.value("firstName").toString() + ' ' + user.value("lastName").toString()).trimmed();
}

} // namespace

FakeAdmin::FakeAdmin(FakeBackend& backend) : m_state(std::make_shared<State>()) {
    auto state = m_state;
    backend.route("GET", "/admin/overview",
                  [state](const FakeRequest&) { return FakeResponse::json(state->overview); });
    backend.route("GET", "/admin/settings",
                  [state](const FakeRequest&) { return FakeResponse::json(state->settings); });
    backend.route("PATCH", "/admin/settings/:key", [state](const FakeRequest& request) {
        bool found = false;
        for (qsizetype i = 0; i < state->settings.size(); ++i) {
            QJsonObject row = state->settings[i].toObject();
            // Each row with this key is updated, and the 404 is given when no row had it.
            if (row.value("key").toString() == request.params.value("key")) {
                row.insert("value", request.jsonObject().value("value"));
                state->settings[i] = row;
                found = true;
            }
        }
        if (!found)
            return FakeResponse::error(404, "Paramètre introuvable");
        return FakeResponse::json(QJsonObject{{"ok", true}});
    });
    backend.route("GET", "/admin/organizations",
                  [state](const FakeRequest&) { return FakeResponse::json(state->organizations); });
    backend.route("GET", "/admin/organizations/:id", [state](const FakeRequest& request) {
        // The lookup is in `details`, not in `organizations`: an organisation that is listed but
        // has no entry there answers 404.
        const QString id = request.params.value("id");
        if (!state->details.contains(id))
            return FakeResponse::error(404, "Organisation introuvable");
        return FakeResponse::json(state->details.value(id));
    });
    backend.route("GET", "/admin/users", [state](const FakeRequest& request) {
        // Without "q" the text is empty, which each haystack contains, so the whole list is
        // returned. Name, e-mail and phone are joined by spaces, so "awa k" finds "Awa Koné".
        const QString q = request.query.value("q");
        QJsonArray found;
        for (const QJsonValue& user : std::as_const(state->users)) {
            const QJsonObject u = user.toObject();
            const QString haystack =
                adminUserName(u) + ' ' + u.value("email").toString() + ' ' + u.value("phone").toString();
            if (haystack.contains(q, Qt::CaseInsensitive))
                found.append(user);
        }
        return FakeResponse::json(found);
    });
    backend.route("PATCH", "/admin/users/:id/active", [state](const FakeRequest& request) {
        const QString id = request.params.value("id");
        const QJsonValue active = request.jsonObject().value("active");
        // A user may appear only in the memberships of an organisation's details, so both places
        // are searched before answering 404, and nothing is changed until one of them has it.
        const auto isMember = [&id](const QJsonObject& detail) {
            const QJsonArray memberships = detail.value("memberships").toArray();
            return std::any_of(memberships.begin(), memberships.end(), [&id](const QJsonValue& m) {
                return adminId(m.toObject().value("user")) == id;
            });
        };
        if (std::none_of(state->users.begin(), state->users.end(),
                         [&id](const QJsonValue& user) { return adminId(user) == id; }) &&
            std::none_of(state->details.begin(), state->details.end(), isMember))
            return FakeResponse::error(404, "Utilisateur introuvable");
        for (qsizetype i = 0; i < state->users.size(); ++i) {
            if (adminId(state->users[i]) == id) {
                QJsonObject user = state->users[i].toObject();
                user.insert("isActive", active);
                state->users[i] = user;
            }
        }
        // The details hold their own copy of the flag, on the membership itself and not on its
        // nested "user". Updating both keeps the user list and the organisation pages in
        // agreement.
        for (QJsonObject& detail : state->details) {
            QJsonArray memberships = detail.value("memberships").toArray();
            for (qsizetype i = 0; i < memberships.size(); ++i) {
                QJsonObject m = memberships[i].toObject();
                if (adminId(m.value("user")) == id) {
                    m.insert("isActive", active);
                    memberships[i] = m;
                }
            }
            detail.insert("memberships", memberships);
        }
        return FakeResponse::json(QJsonObject{{"ok", true}});
    });
    backend.route("POST", "/admin/impersonate/:id", [state, &backend](const FakeRequest& request) {
        const QString id = request.params.value("id");
        for (const QJsonValue& user : std::as_const(state->users)) {
            if (adminId(user) != id)
                continue;
            // The user's id becomes the token's subject, so later requests with this token are
            // answered as that user. The refresh token is not sent back, which leaves the caller
            // with the access token alone.
            const FakeBackend::Tokens tokens = backend.issueTokens(id);
            // Prepended, so the newest entry comes first and survives the "limit" of
            // "/admin/activity". It has no "orgId", so a request filtered by organisation leaves
            // it out.
            state->activity.prepend(QJsonObject{{"action", "ADMIN_IMPERSONATE"},
                                                {"entityType", "User"},
                                                {"createdAt", "2026-12-15T09:00:00.000Z"}});
            return FakeResponse::json(
                QJsonObject{{"accessToken", tokens.access},
                            {"target", QJsonObject{{"name", adminUserName(user.toObject())}}}});
        }
        return FakeResponse::error(404, "Utilisateur introuvable");
    });
    backend.route("GET", "/admin/activity", [state](const FakeRequest& request) {
        // A missing limit means 100. A text that is not a number becomes 0 and gives an empty
        // list.
        const int limit = request.query.value("limit", "100").toInt();
        const QString orgId = request.query.value("orgId");
        QJsonArray entries;
        for (const QJsonValue& entry : std::as_const(state->activity)) {
            // Counts the entries kept, not those read: with limit 2 and orgId "a", entries of a,
            // b, a, a give the first and the third.
            if (entries.size() >= limit)
                break;
            if (orgId.isEmpty() || entry["orgId"].toString() == orgId)
                entries.append(entry);
        }
        return FakeResponse::json(entries);
    });
    backend.route("GET", "/admin/landing",
                  [state](const FakeRequest&) { return FakeResponse::json(state->landing); });
    backend.route("PUT", "/admin/landing", [state](const FakeRequest& request) {
        const QJsonObject content = request.jsonObject().value("content").toObject();
        for (qsizetype i = 0; i < state->landing.size(); ++i) {
            QJsonObject row = state->landing[i].toObject();
            const QString key = row.value("key").toString();
            // Rows whose key is absent from "content" keep their value, and keys that match no row
            // are ignored; no row is added.
            if (content.contains(key))
                row.insert("value", content.value(key));
            state->landing[i] = row;
        }
        return FakeResponse::json(QJsonObject{{"ok", true}});
    });
    backend.route("GET", "/admin/beta-access", [state](const FakeRequest&) {
        int pending = 0;
        // An item without a status counts as new: one "new", one without status and one "accepted"
        // give a pending count of 2.
        for (const QJsonValue& item : std::as_const(state->betaItems))
            if (item["status"].toString("new") == "new")
                ++pending;
        return FakeResponse::json(QJsonObject{{"settings", QJsonObject{{"enabled", state->betaEnabled}}},
                                              {"pending", pending},
                                              {"items", state->betaItems}});
    });
    backend.route("PATCH", "/admin/beta-access/:id", [state](const FakeRequest& request) {
        // An unknown id changes nothing and is still answered with "ok".
        for (qsizetype i = 0; i < state->betaItems.size(); ++i) {
            if (adminId(state->betaItems[i]) == request.params.value("id")) {
                QJsonObject item = state->betaItems[i].toObject();
                item.insert("status", request.jsonObject().value("status"));
                state->betaItems[i] = item;
            }
        }
        return FakeResponse::json(QJsonObject{{"ok", true}});
    });
    // This must be registered after the ":id" route above. The backend tries the latest route
    // first; in the other order "settings" would be taken for an item's id and the switch would
    // never change.
    backend.route("PATCH", "/admin/beta-access/settings", [state](const FakeRequest& request) {
        state->betaEnabled = request.jsonObject().value("enabled").toBool();
        return FakeResponse::json(QJsonObject{{"enabled", state->betaEnabled}});
    });
    backend.route("DELETE", "/admin/beta-access/:id", [state](const FakeRequest& request) {
        // Rebuilds the list without the item. An unknown id leaves the list as it was and gets the
        // same answer.
        QJsonArray kept;
        for (const QJsonValue& item : std::as_const(state->betaItems))
            if (adminId(item) != request.params.value("id"))
                kept.append(item);
        state->betaItems = kept;
        return FakeResponse::empty();
    });
}

FakeAcademie::FakeAcademie(FakeBackend& backend) : m_state(std::make_shared<State>()) {
    auto state = m_state;
    backend.route("GET", "/blog/posts/list", [state](const FakeRequest&) {
        // The query is not looked at: the guides are returned whole, whatever type, site or limit
        // is asked.
        return FakeResponse::json(QJsonObject{{"items", state->guides}});
    });
    backend.route("GET", "/blog/posts/guide/:slug", [state](const FakeRequest& request) {
        const QString slug = request.params.value("slug");
        // A guide needs an entry in `html` to be opened, whether or not it is in the list. An
        // entry holding an empty text still answers.
        if (!state->html.contains(slug))
            return FakeResponse::error(404, "Guide introuvable");
        return FakeResponse::json(QJsonObject{{"contentHtml", state->html.value(slug)}});
    });
}
