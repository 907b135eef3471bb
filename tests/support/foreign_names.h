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

} // namespace foreign_names
