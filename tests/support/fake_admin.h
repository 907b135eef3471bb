#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <memory>

class FakeBackend;

// The platform administration's side of the fake backend. It installs its
// routes on the backend (which must outlive it) and keeps its data in a state
// shared with them:
//   GET   /admin/overview                    -> overview
//   GET   /admin/settings                    -> settings
//   PATCH /admin/settings/:key {"value"}      -> the row's "value", {"ok": true}
//   GET   /admin/organizations               -> organizations
//   GET   /admin/organizations/:id           -> details[id]; 404 when missing
//   GET   /admin/users?q=                    -> users whose name, e-mail or phone holds q (any case)
//   PATCH /admin/users/:id/active {"active"} -> "isActive" of the user and of its memberships
//   POST  /admin/impersonate/:id             -> {"accessToken" (issued for the user), "target": {"name"}};
//                                               404 for an unknown user
//   GET   /admin/activity?limit=&orgId=      -> activity (entries with that "orgId" when given), at most
//   limit GET   /admin/landing                     -> landing; PUT {"content"} sets each key's "value" GET
//   /admin/beta-access                 -> {"settings": {"enabled"}, "pending" (status "new"), "items"} PATCH
//   /admin/beta-access/settings {"enabled"}; PATCH /admin/beta-access/:id {"status"}; DELETE
//   /admin/beta-access/:id
class FakeAdmin {
public:
    explicit FakeAdmin(FakeBackend& backend);

    struct State {
        QJsonObject overview;
        QJsonArray settings;
        QJsonArray organizations;
        QMap<QString, QJsonObject> details;
        QJsonArray users;
        QJsonArray activity;
        QJsonArray landing;
        bool betaEnabled = false;
        QJsonArray betaItems;
    };
    State& state() { return *m_state; }

private:
    std::shared_ptr<State> m_state;
};

// The academy's side: the blog's guide list and each guide's HTML.
//   GET /blog/posts/list?type=guide&site=event&limit=50 -> {"items": guides}
//   GET /blog/posts/guide/:slug?site=event              -> {"contentHtml": html[slug]}; 404 when missing
class FakeAcademie {
public:
    explicit FakeAcademie(FakeBackend& backend);

    QJsonArray& guides() { return m_state->guides; }
    QMap<QString, QString>& html() { return m_state->html; }

private:
    struct State {
        QJsonArray guides;
        QMap<QString, QString> html;
    };
    std::shared_ptr<State> m_state;
};
