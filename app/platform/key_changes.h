#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class PreferenceStore;

// Several keys of the preference store changed at once: each move, in order,
// gives `to` the value (of whatever type) `from` holds and removes `from` (a
// missing `from` moves nothing); then the removals go and the texts are set.
struct KeyChanges {
    QList<std::pair<QString, QString>> moves;
    QStringList removals;
    QList<std::pair<QString, QString>> texts;
};

// Applies `changes` to `store`: on the device's SQLite store in one
// transaction, so a crash leaves every change or none; a store in memory (the
// tests') takes them one after the other, which nothing can cut short.
void applyKeyChanges(PreferenceStore& store, const KeyChanges& changes);
