#pragma once

#include "core/providers/provider_container.h"
#include "features/commande_table/tables/menu_link_sheet.h"
#include "ui/navigation/routes.h"
#include "ui/widgets/action_tile.h"

#include <QFrame>
#include <QJsonObject>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class ProgressRing;

// The entry of table ordering for one space: its menu link (QR code, share,
// poster) and a tile per page of the subsystem.
//
// Object names: "nomEspace", the banner "lienMenu" (with "chargementLien",
// "erreurLien", "afficherLien"), the tiles by their route name.
class MenuHubScreen : public QWidget {
    Q_OBJECT
public:
    MenuHubScreen(QString espaceId, QString nom, QWidget* parent = nullptr);

    const QString& espaceId() const { return m_espaceId; }
    const QString& nom() const { return m_nom; }

private:
    QString m_espaceId;
    QString m_nom;
};

// One page of the subsystem, opened by its route name when a page is registered under it.
class _HubTile : public ActionTile {
    Q_OBJECT
public:
    _HubTile(char32_t icon, const QString& title, const QString& subtitle, QString route, routes::Args args,
             QWidget* parent = nullptr);

    const QString& route() const { return m_route; }
    const routes::Args& args() const { return m_args; }

private:
    QString m_route;
    routes::Args m_args;
};

// The space's one menu link, from which its sheet opens.
class _MenuLinkBanner : public QFrame {
    Q_OBJECT
public:
    _MenuLinkBanner(QString espaceId, QString nom, QWidget* parent = nullptr);

    // The error text as the banner shows it: whole up to 80 characters, else
    // its first 80, cut between whole characters, and "…".
    static QString shortened(const QString& text);
    void openSheet();

private:
    void show(const AsyncValue<QJsonObject>& value);

    QString m_espaceId;
    QString m_nom;
    QString m_url;
    Binding<AsyncValue<QJsonObject>> m_link;
    ProgressRing* m_loading;
    QLabel* m_error;
    QPushButton* m_retry;
    QPushButton* m_open;
};

// The space's menu link with its poster (no table label), the logo taken as
// it was when the sheet opened.
class _MenuCarteSheet : public MenuLinkSheet {
    Q_OBJECT
public:
    _MenuCarteSheet(QString url, QString nom, std::optional<QString> logoUrl, QWidget* parent = nullptr);

    const std::optional<QString>& logoUrl() const { return m_logoUrl; }

protected:
    QCoro::Task<QByteArray> poster() const override;

private:
    QString m_nom;
    std::optional<QString> m_logoUrl;
};
