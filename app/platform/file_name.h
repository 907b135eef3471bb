#pragma once

#include <QString>

// The longest file name offered, in UTF-8 bytes: well within the 255 bytes or
// characters every file system takes, and leaving room for the folder in a
// Windows path of 260 characters.
inline constexpr qsizetype kLongestFileName = 120;

// Both kinds of name below compose accents first (NFC), drop every invisible
// character (controls, zero-width and direction characters, the byte order
// mark, every default-ignorable code point such as the Hangul fillers) and read each run of blanks, line and
// paragraph separators as one space. None is a name Windows keeps for a device ("CON", "nul.pdf", "COM1.txt",
// any case: a "_" follows its first part) or ends in a point or a blank (taken away).

// A file name built from outside data, made safe to create inside a folder:
// only letters (with their marks), digits, "-", "_" and "." remain (any other
// run becomes one "_"), dots never follow one another, and the name neither
// starts nor ends with "." or "_". An empty result gives "fichier". It is cut
// as withinLongestFileName cuts, the fingerprint taken of the name as given
// (two names that differ only in the signs replaced stay apart).
QString safeFileName(const QString& name);
// `name` cut to kLongestFileName bytes of UTF-8 when longer: the start of its
// stem (never half a grapheme), "-" and eight hexadecimal digits of a hash of
// the whole name (two names cut to the same start stay apart), and its
// extension. The name is composed (NFC) first.
QString withinLongestFileName(const QString& name);

// A file name that shows outside data as it is (spaces and accents kept) but
// cannot leave its folder: path separators and the characters a file system
// refuses become "_", and ".." becomes ".". A name of nothing but dots and
// blanks gives "fichier".
QString readableFileName(const QString& name);
// A document's file name: `prefix`, `name` shown as readableFileName shows it,
// and `extension` ("reservation_", a space's name, ".pdf"), cut as
// withinLongestFileName cuts. Every document is offered under a name made here.
// A name that could not be shown as given (a sign replaced, an invisible
// character dropped, a point taken away) is followed by the fingerprint of the
// name as given, and a cut one by the fingerprint of the whole name as given:
// two names never share a file, nor does one replace another's document.
QString readableFileName(const QString& prefix, const QString& name, const QString& extension);
// The same for a file that shows `shown`, made from `given` (lower-cased,
// blanks joined by "_"): plain when `shown` could be shown as it is,
// otherwise fingerprinted over `given` ("A/1" and "A:1" stay apart).
// `another`, when given, starts another document's file names under a longer
// prefix ("menu_table_" beside "menu_"): a file that would start so, in any
// case, is fingerprinted too, as it could be that document's.
QString readableFileName(const QString& prefix, const QString& shown, const QString& extension,
                         const QString& given, const QString& another = {});
