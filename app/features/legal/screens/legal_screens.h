#pragma once

#include <QWidget>

// The application's privacy policy and terms of use, read-only pages.
class PrivacyPolicyScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyPolicyScreen(QWidget* parent = nullptr);
};

class TermsScreen : public QWidget {
    Q_OBJECT
public:
    explicit TermsScreen(QWidget* parent = nullptr);
};
