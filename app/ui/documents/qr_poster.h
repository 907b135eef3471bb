#pragma once

#include "ui/documents/document.h"
#include "ui/documents/document_blocks.h"
#include "ui/documents/document_colors.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <optional>

// What the QR posters (the menu's, the booking link's) share: the header with
// the pill and the place's name or logo, the scan block, the logo fetch, the
// framed A5 page.
namespace qr_poster {

// A block centred at its natural width.
doc::BlockPtr centred(doc::BlockPtr block);

// A rounded pill around one centred line.
doc::BlockPtr pill(const QString& text, const doc::TextStyle& style, const QColor& fill, QMarginsF padding);

// The measures of a header.
struct HeaderLook {
    qreal pillLetterSpacing;
    QMarginsF pillPadding;
    qreal nameSize;       // the name alone
    qreal nameSizeByLogo; // the name at the right of the logo
    qreal logoSide;
    int nameMaxLines = 0; // 0: as many as it takes
};

// The accent pill with `title`, then the place's name alone, centred, or at
// the right of its logo when there is one.
doc::BlockPtr header(const QString& title, const QString& nom, const QImage& logo, const HeaderLook& look);

// The measures of the invitation to scan.
struct ScanLook {
    qreal callSize; // "Scannez & ..."
    qreal gapAbove; // between the call and the code's card
    qreal gapBelow; // between the card and the hint
    qreal hintSize;
};

// The call to scan, the code on its white rounded card, then how to scan it.
doc::BlockPtr scanBlock(const QString& call, doc::BlockPtr code, const ScanLook& look);

// The organisation's logo for the poster (a null image when none is given or
// it cannot be read in time).
QCoro::Task<QImage> fetchLogo(std::optional<QString> address);

// One A5 page framed in the accent colour, `inset` inside the frame, with
// `blocks` spread over its height: the first at the top, the last at the
// bottom, the free height shared between them.
Document framedPage(const QString& title, QList<doc::BlockPtr> blocks, QMarginsF inset);

} // namespace qr_poster
