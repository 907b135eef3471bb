#pragma once

#include "ui/kit/captioned_field.h"

#include <QList>
#include <QObject>

class QWidget;

// The checked fields of a form. validate() shows every field's message at
// once and scrolls the page to the first field in error.
class Form : public QObject {
    Q_OBJECT
public:
    explicit Form(QObject* parent = nullptr);

    CaptionedField* add(CaptionedField* field);
    // A new field; checked with the form when it has a check or is an amount field.
    CaptionedField* field(const QString& caption, QWidget* input, CaptionedField::Check check = {});
    const QList<CaptionedField*>& fields() const { return m_fields; }

    bool validate();
    // Scrolls the nearest scroll area holding `widget` until it shows.
    static void scrollTo(QWidget* widget);

private:
    QList<CaptionedField*> m_fields;
};
