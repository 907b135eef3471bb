#pragma once

#include <QString>

// A file name built from outside data, made safe to create inside a folder:
// only letters, digits, "-", "_" and "." remain (any other run becomes one
// "_"), dots never follow one another, and the name neither starts nor ends
// with "." or "_". An empty result gives "fichier".
QString safeFileName(const QString& name);

// A file name that shows outside data as it is (spaces and accents kept) but
// cannot leave its folder: path separators, the characters a file system
// refuses and control characters become "_", and ".." becomes ".".
QString readableFileName(const QString& name);
