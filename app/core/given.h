#pragma once

#include <optional>

// A change that gives only some of a record's fields: each field given
// replaces the record's, the others stay as they are.
template <class T> void takeIfGiven(std::optional<T>& into, const std::optional<T>& given) {
    if (given)
        into = given;
}
template <class T> void takeIfGiven(T& into, const std::optional<T>& given) {
    if (given)
        into = *given;
}

// An optional field that a change may also clear: `clear` leaves it empty,
// whatever the change gives.
template <class T> void takeOrClear(std::optional<T>& into, const std::optional<T>& given, bool clear) {
    takeIfGiven(into, given);
    if (clear)
        into.reset();
}

// A change of a record's space (espaceId, espaceNom): each part given replaces
// the record's, and clearEspace leaves the record without a space, whatever
// else the change gives.
template <class R, class C> void takeSpaceIfGiven(R& record, const C& change) {
    takeOrClear(record.espaceId, change.espaceId, change.clearEspace);
    takeOrClear(record.espaceNom, change.espaceNom, change.clearEspace);
}
