#pragma once

#include "core/providers/read_again.h"

#include <QObject>
#include <QWidget>
#include <tuple>

// readAgainAfterWrite() for a write made from a form still open over the list
// (a sheet that says "Enregistrement incertain" and keeps what was typed): the
// list is read once the form has gone. While it is open, its retry stays the
// same action, under the key no read has settled; closed, the list the user
// goes back to check is the backend's. Without a form, the list is read now.
// `shown` are providers defined at namespace scope.
template <class... Shown>
void readAgainOnceClosed(QWidget* form, const std::exception_ptr& failure, const Shown&... shown) {
    if (!form) {
        readAgainAfterWrite(failure, shown...);
        return;
    }
    if (!mayHaveChanged(failure))
        return;
    QObject::connect(form, &QObject::destroyed, [read = std::make_tuple(&shown...)] {
        std::apply([](const auto*... each) { (providers().invalidate(*each), ...); }, read);
    });
}
