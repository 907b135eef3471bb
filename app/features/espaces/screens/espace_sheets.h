#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <functional>

class SheetScaffold;

// The bottom sheets that add to a space: "Nouveau tarif" (POST
// "/event/espaces/<id>/tarifs") and "Nouvel équipement" (POST
// "/event/espaces/<id>/equipements"). Each checks its fields on saving, sends
// one request at a time, runs `onSaved` and closes after a success, and keeps
// everything typed after a failure, told as "Erreur : <text>" in a snack bar.
namespace espace_sheets {

SheetScaffold* tarifFormSheet(QString espaceId, std::function<void()> onSaved);
SheetScaffold* equipFormSheet(QString espaceId, std::function<void()> onSaved);

// Opens `sheet` as a bottom sheet; resolves when it closes.
QCoro::Task<> open(SheetScaffold* sheet);

// The equipment categories, key and label, in the order offered.
struct Category {
    QString key;
    QString label;
};
const QList<Category>& categories();

} // namespace espace_sheets
