#pragma once

#include <QString>

// The longest file name offered, in UTF-8 bytes: well within the 255 bytes or
// characters every file system takes, and leaving room for the folder in a
// Windows path of 260 characters.
inline constexpr qsizetype kLongestFileName = 120;

// A file name built from outside data, made safe to create inside a folder:
// only letters, digits, "-", "_" and "." remain (any other run becomes one
// "_"), dots never follow one another, and the name neither starts nor ends
// with "." or "_". An empty result gives "fichier". It is cut to
// withinLongestFileName.
QString safeFileName(const QString& name);
// `name` cut to kLongestFileName bytes of UTF-8 when longer: the start of its
// stem (never half a grapheme) and its extension.
QString withinLongestFileName(const QString& name);

// A file name that shows outside data as it is (spaces and accents kept) but
// cannot leave its folder: path separators, the characters a file system
// refuses and control characters become "_", direction controls are dropped,
// and ".." becomes ".".
QString readableFileName(const QString& name);
