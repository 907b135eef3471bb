/*
 * Lays out a sheet around one link and wires its three actions: copy, share and download. The
 * texts and the file name come from the Content given at construction; the poster's bytes alone
 * are left to a subclass, through poster(). _download waits for those bytes, then passes them to
 * the platform's share service.
 */
#include "features/commande_table/tables/menu_link_sheet.h"

#include "features/commande_table/tables/qr_square.h"
#include "features/commande_table/tables/table_icons.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/share_service.h"
#include "platform/url_launcher.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The base is built before m_content, so content.title is still there when it is read; the move
// then empties content, and the body must use m_content alone.
MenuLinkSheet::MenuLinkSheet(Content content, QWidget* parent)
    : SheetScaffold(content.title, parent), m_content(std::move(content)) {
    title()->setAlignment(Qt::AlignCenter);
    // The title holds the space's or the table's name: two lines at most, so the code stays in view.
    title()->setToolTip(m_content.title);
    showInLines(title(), m_content.title, 2);
    QVBoxLayout* column = this->column();
    QLabel* hint = textLabel(m_content.hint, TextStyle::BodyMuted);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    auto* qr = new QrSquare(m_content.url, 190, this);
    qr->setObjectName(u"qrImage"_s);
    column->addWidget(qr, 0, Qt::AlignHCenter);

    auto* linkRow = new QHBoxLayout;
    QLabel* link = textLabel(m_content.url, TextStyle::BodyMuted);
    link->setObjectName(u"lien"_s);
    link->setWordWrap(false);
    link->setToolTip(m_content.url);
    // One line, cut by the label's width.
    link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    linkRow->addWidget(link, 1);
    QToolButton* copy = iconToolButton(table_icons::copy, u"Copier le lien"_s, u"copier"_s, this);
    linkRow->addWidget(copy);
    column->addLayout(linkRow);
    connect(copy, &QToolButton::clicked, this, [this] {
        // The link is copied whole from the content, not from the label, which may show only a
        // part of it.
        platform::clipboard().setText(m_content.url);
        showSnackBar(u"Lien copié"_s, SnackKind::Neutral, std::chrono::seconds(4));
    });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* share = new QPushButton(materialQIcon(table_icons::share, AppColors::gold(), 18), u"Partager"_s);
    share->setObjectName(u"partager"_s);
    share->setProperty("variant", u"outlined"_s);
    share->setFixedHeight(46);
    auto* download =
        new QPushButton(materialQIcon(table_icons::download, Qt::white, 18), u"Télécharger le QR"_s);
    download->setObjectName(u"telechargerQr"_s);
    download->setFixedHeight(46);
    buttons->addWidget(share, 1);
    buttons->addWidget(download, 1);
    column->addLayout(buttons);
    // A machine that cannot open the link does nothing.
    connect(share, &QPushButton::clicked, this,
            [this] { platform::urlLauncher().openBuiltUrl(whatsAppUrl(m_content.shareText)); });
    connect(download, &QPushButton::clicked, this, [this] { _download(); });
}

QCoro::Task<> MenuLinkSheet::_download() {
    // The sheet may be closed and deleted while the poster is being built; self is then null and
    // nothing is offered.
    QPointer<MenuLinkSheet> self(this);
    // Copied before the wait, so that no member of the sheet is read after it.
    const QString fileName = m_content.fileName;
    try {
        // Called inside the try: an exception thrown while the poster starts and one that arrives
        // through the wait both end in the catch.
        QCoro::Task<QByteArray> building = poster();
        const QByteArray pdf = co_await std::move(building);
        if (self)
            platform::share().shareDataAs(pdf, fileName);
    } catch (...) {
        // Not reported: the sheet stays as it is.
    }
}
