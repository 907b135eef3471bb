#pragma once

#include "ui/documents/document.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <optional>

// The A5 poster that invites customers to scan a menu link: headed by the
// organisation's logo when it can be read, else by the space's name; with a
// table label for one table's link.
namespace menu_qr_poster {

struct Options {
    std::optional<QString> tableLabel = {};
};
// The poster laid out with `logo` (null: without one).
Document layout(const QString& espaceNom, const QImage& logo, const QString& menuUrl,
                const std::optional<QString>& tableLabel);
// The poster's PDF; the logo never makes it fail.
QCoro::Task<QByteArray> buildMenuQrPoster(QString espaceNom, std::optional<QString> logoUrl, QString menuUrl,
                                          Options options = {});

// "menu_<name>.pdf" and "menu_table_<numero>.pdf": the name kept readable,
// without anything that would leave its folder. A space's name that would give
// a table's file ("table_12") is fingerprinted: the two documents stay apart.
QString fileName(const QString& espaceNom);
QString tableFileName(const QString& numero);

} // namespace menu_qr_poster
