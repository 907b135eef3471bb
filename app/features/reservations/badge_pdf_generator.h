#pragma once

#include "ui/documents/document.h"
#include "ui/documents/document_export.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

class QWidget;

// Guest badges as printable cards: one in the middle of an A4 page, or six to
// an A4 page in two columns and three rows, every card drawn alike (a
// vendor's badge too, as a badge of its own type). Badges and the reservation
// are read leniently: a missing or odd value takes its stand-in. A missing
// font file fails the build with DocumentException.
class BadgePdfGenerator {
public:
    static Document single(const QJsonObject& badge, const QJsonObject& resa);
    static Document all(const QList<QJsonObject>& badges, const QJsonObject& resa);

    // The same documents as PDF bytes.
    static QCoro::Task<QByteArray> generateSingle(QJsonObject badge, QJsonObject resa);
    static QCoro::Task<QByteArray> generateAll(QList<QJsonObject> badges, QJsonObject resa);

    // Opens the export sheet "Exporter les badges" over the current page and
    // returns at once: the document is made by `generator` while the sheet
    // shows, then offered to save under `fileName` or to print. `context` is
    // the page it is opened from.
    static void showExportSheet(QWidget* context, DocumentExport::Generator generator,
                                const QString& fileName);

    // One card, `width` x `height` points.
    static doc::BlockPtr _badge(const QJsonObject& badge, const QJsonObject& resa, qreal width, qreal height);
    // The event's date on a card, "dd MMM yyyy · HH:mm" in French and local
    // time; empty when absent or not an ISO-8601 date.
    static QString _fmtDate(const QString& iso);

    // The card sizes, in points.
    static constexpr qreal kSingleWidth = 250;
    static constexpr qreal kSingleHeight = 370;
    static constexpr qreal kGridInset = 20;
    static constexpr qreal kColumnGap = 10;
    static constexpr qreal kRowGap = 8;
    static qreal gridWidth();
    static qreal gridHeight();
    // The side of a card's QR code: 136.92 on a single page, 91.5446 in the grid.
    static qreal qrSide(qreal cardHeight);
};
