#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QStringView>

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

// A stretch [start, end) of a text, in UTF-16 units.
struct Stretch {
    qsizetype start;
    qsizetype end;
};
// The stretches of `text` that `face` cannot draw: characters it lacks, with
// the marks, joiners and variation selectors that go with them (and the base
// letter of a mark it lacks). Empty for a text the face draws whole.
QList<Stretch> missing(DocFace face, QStringView text);
// The face followed by the bundled faces that draw what it lacks (Arabic,
// emoji, symbols, Chinese), registered on first use, and shaped, so that
// Arabic letters join and run right to left and a flag's two letters make one
// picture.
QFont fallbackFont(DocFace face, qreal points);
// Whether a face's glyphs are colour pictures (emoji), which a PDF cannot
// carry as a font: they are drawn as pictures instead.
bool isColour(const QRawFont& font);
// A colour glyph drawn as a picture as wide as its advance and as tall as the
// font's ascent and descent, the same picture each time for the same glyph.
QImage colourGlyph(const QRawFont& font, quint32 glyph);

} // namespace document_fonts
