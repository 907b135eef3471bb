#pragma once

#include <QFont>
#include <QList>
#include <QString>

// The faces documents are set in, all read from the bundled font files. The
// standard PDF fonts Helvetica, Helvetica-Bold and Helvetica-Oblique are
// stood in for by the metric-compatible Liberation Sans.
enum class DocFace { NotoRegular, NotoBold, NotoItalic, Helvetica, HelveticaBold, HelveticaOblique };

namespace document_fonts {

// The bundled file that carries a face.
QString fileName(DocFace face);
// Makes sure each face is registered from its bundled file. Throws
// DocumentException naming the file when one is missing or unreadable.
void require(const QList<DocFace>& faces);
// The face at `points`: only the bundled face is used (no fallback to a
// system font for a missing glyph), without hinting, so that measures scale
// exactly with the page.
QFont font(DocFace face, qreal points);

} // namespace document_fonts
