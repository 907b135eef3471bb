#pragma once

#include "platform/direction_control.h"

#include <QString>
#include <QStringList>

// Text of both directions on one line. A name, a title or any text from the
// data set among French words or figures is put between the Unicode isolates
// FSI and PDI: it then runs in its own direction as one unit, and neither
// pulls the words and figures beside it into its run ("Événement : <Arabic
// name> · 26 déc. 2026" keeps the date after the name) nor is pulled into
// theirs.
inline constexpr QChar kFirstStrongIsolate(0x2068);
inline constexpr QChar kPopDirectionalIsolate(0x2069);

// `text` between FSI and PDI; an empty text stays empty. The text's own
// direction controls are balanced first, so that nothing in it reaches
// outside its isolate: a closing PDF or PDI with nothing of the text's own
// open to close is dropped (it would close the isolate early), every
// embedding, override or isolate left open is closed at the text's end (it
// would swallow what follows), and a text of several paragraphs has each
// isolated on its own. A name pasted with its marks keeps the look they give it.
QString isolated(const QString& text);
// `texts` each isolated, joined by `separator`: outside names listed in a
// sentence, where one name's marks would otherwise reach the next.
QString isolatedEach(const QStringList& texts, const QString& separator);
// `text` with its embeddings, overrides and isolates balanced as isolated()
// balances them, without the isolate around it.
QString balancedDirections(const QString& text);

// `kept`, the part of a longer text that fits, ended with "…" so that the
// ellipsis stands where the text was cut: after the last letter kept in the
// direction that letter runs (on the left of a cut right-to-left name). Inside
// an isolate whose end was cut off, the ellipsis stays inside it, and the
// isolate is closed after it: the result leaves nothing open.
QString endedWithEllipsis(const QString& kept);

// The first letter or digit of `name`, capitalised, as a badge shows a
// person: direction and other invisible marks before it skipped, a letter
// past U+FFFF kept whole. "?" when the name has none.
QString initialOf(const QString& name);
