#pragma once

#include <QJsonObject>
#include <QString>

class FakeBackend;

// The digital menu's tables on top of the fake backend's collections
// "/event/menu/tables" and "/event/menu/commandes":
//   POST   /event/menu/tables {"espaceId","count"} -> count new tables numbered after
//          the space's highest, each with a token and its menu link
//   PATCH  /event/menu/tables/<id>/cloturer       -> every open order of the table paid, the table free
//   GET    /event/menu/scan/<token>               -> {"table","commandes","totalARegler"} or 404
//   GET    /event/menu/lien?espaceId=<id>         -> {"url": <origin>/menu/espace/<id>}
// An order belongs to a table when its "table" object holds the table's "id".
namespace fake_menu_tables {

inline const QString kTables = QStringLiteral("/event/menu/tables");

void install(FakeBackend& backend);
// A table of `espaceId` with its token and menu link, added to the collection.
QJsonObject addTable(FakeBackend& backend, const QString& espaceId, int numero, const QString& token,
                     const QJsonObject& extra = {});
// The menu link of a table token on this backend.
QString menuUrl(const FakeBackend& backend, const QString& token);

} // namespace fake_menu_tables
