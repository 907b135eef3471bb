#pragma once

#include <QString>
#include <QStringList>

// Outside names listed one after another after the program's words ("Stock
// faible : <name>, <name>"). A name holding a right-to-left letter or figure,
// a direction control or a paragraph's end is isolated (see isolated()): its
// marks end with it and turn neither the names after it nor the words around.
// A name of left-to-right letters, figures and punctuation alone can do
// neither and stays as typed.
QString listedNames(const QStringList& names, const QString& separator);
