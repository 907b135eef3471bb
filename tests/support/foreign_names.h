#pragma once

#include "support/pdf_probe.h"

#include <QString>

// Names a document's own face (Noto Sans) cannot draw by itself, for tests
// that check a document keeps every character of its names.
namespace foreign_names {

// Adds the column "name" (QString) and one row per kind of name: Arabic,
// emoji, a flag, Chinese, Latin beside Arabic, combining accents.
void addRows();

// What is wrong with how `pdf` shows `name`, given `latin`, the same document
// made with a Latin name in its place: letters a reader's search does not
// find, or emoji (which a PDF carries as pictures) not drawn. Empty when the
// name is shown whole.
QString fault(const PdfProbe& pdf, const PdfProbe& latin, const QString& name);

// Adds the column "marked" (QString): `name` (right to left, two words or
// more) with one direction control in it, one row per control, as text pasted
// from a chat or a web page carries them: each embedding, override and
// isolate left open before it, and each closer (PDF, PDI) stray after its
// first word.
void addDirectionControlRows(const QString& name);

// What is wrong with where the line of `page` shows the words of `marked`:
// each must stand after the texts of `before` and before those of `after`.
// Empty when every word does.
QString placeFault(const PdfProbe& pdf, const QStringList& before, const QString& marked,
                   const QStringList& after, int page = 1);

// How many embeddings, overrides and isolates opened before `at` in `line`
// are still open there, as the Unicode bidi algorithm counts them.
int openAt(const QString& line, qsizetype at);

} // namespace foreign_names
