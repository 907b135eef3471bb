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
