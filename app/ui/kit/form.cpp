/*
 * Gathers the fields to check together and brings the first one in error into view. The list holds
 * plain pointers in the order of adding, which decides which field is first, so the fields must
 * outlive any validate().
 */
#include "ui/kit/form.h"

#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"

#include <QScrollArea>
#include <QScrollBar>

Form::Form(QObject* parent) : QObject(parent) {}

CaptionedField* Form::add(CaptionedField* field) {
    m_fields.append(field);
    return field;
}

CaptionedField* Form::field(const QString& caption, QWidget* input, CaptionedField::Check check) {
    auto* box = new CaptionedField(caption, input, std::move(check));
    // A field with neither a check nor a reading validator is returned untracked, and validate()
    // skips it.
    return box->hasCheck() || readingValidatorOf(input) ? add(box) : box;
}

bool Form::validate() {
    CaptionedField* first = nullptr;
    // validate() stands left of the && so that it runs, and shows its message, even after a first
    // failure.
    for (CaptionedField* field : std::as_const(m_fields))
        if (!field->validate() && !first)
            first = field;
    if (first)
        scrollTo(first);
    return !first;
}

void Form::scrollTo(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        // The viewport's parent is the scroll area.
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            if (QWidget* content = scroll->widget(); content && content->layout())
                content->layout()->activate(); // messages just shown move what follows
            scroll->ensureWidgetVisible(widget, 0, 24);
            return;
        }
    }
}
