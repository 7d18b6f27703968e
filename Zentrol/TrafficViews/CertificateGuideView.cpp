#include "Zentrol/TrafficViews/CertificateGuideView.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/Common/Hairline.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/SymbolButton.h"
#include "Zentrol/TrafficViews/TrafficTheme.h"
#include "halvora/HalvoraButton.h"

namespace zentrol {

namespace {

using Role = TrafficTheme::Role;

QFont stepTitleFont()
{
    HalvoraTypeSpec spec;
    spec.size = 12;
    spec.weight = HalvoraFontWeight::medium;
    spec.lineHeight = 16;
    return spec.font(1);
}

// A numbered step on a rounded surface.
class StepCard : public QWidget {
public:
    StepCard(int number, const QString& title, const QString& text, QWidget* controls, QWidget* parent)
        : QWidget(parent), number_(number)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10 + 22 + 10, 10, 10, 10);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* heading = new QLabel(title);
        heading->setFont(stepTitleFont());
        column->addWidget(heading);
        auto* body = TrafficTheme::label(text, HalvoraType::Style::callout, Role::textSecondary);
        body->setWordWrap(true);
        column->addWidget(body);
        if (controls) column->addWidget(controls);
        row->addLayout(column, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal line = TrafficTheme::increasedContrast(this) ? 1 : 0.5;
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 8, 8);
        p.fillPath(card, TrafficTheme::color(Role::surface, this));
        p.setPen(QPen(TrafficTheme::color(Role::stroke, this), line));
        p.drawPath(card);
        QColor badge = TrafficTheme::color(Role::accent, this);
        badge.setAlphaF(0.15f);
        const QRectF circle(10, 10, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(badge);
        p.drawEllipse(circle);
        p.setPen(TrafficTheme::color(Role::text, this));
        p.setFont(TrafficTheme::font(HalvoraType::Style::headline));
        p.drawText(circle, Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
};

bool ask(QWidget* parent, const QString& title, const QString& message, const QString& action, bool destructive)
{
    bool confirmed = false;
    ConfirmationAlert box(title, message,
                          {{QStringLiteral("Cancel"), false, {}}, {action, destructive, [&confirmed] { confirmed = true; }}},
                          parent);
    box.exec();
    return confirmed;
}

}  // namespace

CertificateGuideView::CertificateGuideView(TrafficInspectorStore& store, QWidget* parent)
    : QWidget(parent), store_(store)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    seal_ = new SymbolView("seal", 13, [](const QWidget* w) { return TrafficTheme::color(Role::textSecondary, w); });
    statusRow->addWidget(seal_);
    status_ = TrafficTheme::label({}, HalvoraType::Style::callout, Role::text);
    status_->setWordWrap(true);
    statusRow->addWidget(status_, 1);
    spinner_ = TrafficTheme::label(QStringLiteral("Working…"), HalvoraType::Style::footnote, Role::textTertiary);
    statusRow->addWidget(spinner_);
    column->addLayout(statusRow);
    damage_ = TrafficTheme::label({}, HalvoraType::Style::footnote, Role::textSecondary);
    damage_->setObjectName(QStringLiteral("certificateDamage"));
    damage_->setWordWrap(true);
    damage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    damage_->setContentsMargins(21, 0, 0, 0);  // under the status text, past the seal
    column->addWidget(damage_);

    create_ = new HalvoraButton(QStringLiteral("Create Certificate"));
    connect(create_, &QAbstractButton::clicked, this, [this] {
        // Clients may trust the one it couldn't read: the user decides.
        if (store_.certificateDamage() &&
            !ask(this, QStringLiteral("Replace the certificate Zentrol couldn’t read?"),
                 QStringLiteral("The new certificate replaces the one Zentrol couldn’t read. Apps and devices that "
                                "trust that one won’t trust the new one until you trust it on them again."),
                 QStringLiteral("Create Certificate"), false))
            return;
        createCertificate();
    });
    auto* createHolder = new QWidget;
    auto* createRow = new QHBoxLayout(createHolder);
    createRow->setContentsMargins(0, 4, 0, 0);
    createRow->addWidget(create_);
    createRow->addStretch(1);
    column->addWidget(new StepCard(1, QStringLiteral("Create the Zentrol certificate"),
                                   QStringLiteral("A root certificate and its private key are created in your login "
                                                  "Keychain on this Mac. The private key can’t be exported and is "
                                                  "never sent anywhere."),
                                   createHolder, content));

    auto* manualRoute = new QWidget;
    auto* routeColumn = new QVBoxLayout(manualRoute);
    routeColumn->setContentsMargins(0, 4, 0, 0);
    routeColumn->setSpacing(4);
    for (const QString& line :
         {QStringLiteral("1. Click “Show in Keychain Access”."),
          QStringLiteral("2. Double-click “%1 (…)” in the login keychain.").arg("Zentrol Local Debugging CA"),
          QStringLiteral("3. Expand “Trust” and set “When using this certificate” to “Always Trust”."),
          QStringLiteral("4. Close the window and enter your password.")}) {
        auto* label = TrafficTheme::label(line, HalvoraType::Style::subheadline, Role::text);
        label->setWordWrap(true);
        routeColumn->addWidget(label);
    }
    manual_ = new QWidget;
    auto* manualRow = new QHBoxLayout(manual_);
    manualRow->setContentsMargins(0, 0, 0, 0);
    auto* keychain = new HalvoraButton(QStringLiteral("Show in Keychain Access"));
    auto* trust = new HalvoraButton(QStringLiteral("Trust…"));
    auto* check = new HalvoraButton(QStringLiteral("Check Again"));
    manualRow->addWidget(keychain);
    manualRow->addWidget(trust);
    manualRow->addWidget(check);
    manualRow->addStretch(1);
    routeColumn->addWidget(manual_);
    // The authority's key store lives in the inspector folder on this system.
    connect(keychain, &QAbstractButton::clicked, this, [this] {
        const auto folder = std::filesystem::path(publicCertificatePath()).parent_path();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    });
    connect(trust, &QAbstractButton::clicked, this, [this] {
        if (ask(this, QStringLiteral("Trust the Zentrol certificate?"),
                QStringLiteral("Apps on this Mac will accept certificates Zentrol issues for domains on your SSL "
                               "Proxying list while capture is on. macOS will ask for your password."),
                QStringLiteral("Trust"), false))
            trustCertificate();
    });
    connect(check, &QAbstractButton::clicked, this, [this] { store_.refreshReadiness(); });
    column->addWidget(new StepCard(2, QStringLiteral("Trust it (you decide)"),
                                   QStringLiteral("Zentrol never trusts the certificate by itself. Either click Trust… "
                                                  "(macOS asks for your password to confirm), or do it by hand:"),
                                   manualRoute, content));
    column->addWidget(new StepCard(3, QStringLiteral("Choose domains"),
                                   QStringLiteral("Add the domains you want to inspect on the SSL Proxying tab. Only "
                                                  "those are decrypted."),
                                   nullptr, content));
    reveal_ = new HalvoraButton(QStringLiteral("Show Public Certificate in File Manager"));
    connect(reveal_, &QAbstractButton::clicked, this, [this] {
        // What is handed out is the certificate's own copy (one being
        // replaced meanwhile is the operation's to write).
        if (!busy_) store_.checkPublicCopy();
        const auto folder = std::filesystem::path(publicCertificatePath()).parent_path();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    });
    auto* revealHolder = new QWidget;
    auto* revealRow = new QHBoxLayout(revealHolder);
    revealRow->setContentsMargins(0, 4, 0, 0);
    revealRow->addWidget(reveal_);
    revealRow->addStretch(1);
    column->addWidget(new StepCard(
        4, QStringLiteral("Devices and simulators"),
        QStringLiteral("Simulators use this Mac’s trust settings. For a phone, AirDrop or e-mail the public certificate "
                       "(no key inside), install it, then enable full trust for it in Settings ▸ General ▸ About ▸ "
                       "Certificate Trust Settings."),
        revealHolder, content));
    column->addWidget(new Hairline(content));

    auto* removal = new QHBoxLayout;
    auto* removalText = new QVBoxLayout;
    removalText->setSpacing(2);
    auto* removalTitle = new QLabel(QStringLiteral("Remove certificate & restore settings"));
    removalTitle->setFont(stepTitleFont());
    removalText->addWidget(removalTitle);
    auto* removalNote = TrafficTheme::label(
        QStringLiteral("Stops capture, restores your proxy settings, removes the trust setting, the certificate, its "
                       "keys and any per-domain certificates."),
        HalvoraType::Style::footnote, Role::textTertiary);
    removalNote->setWordWrap(true);
    removalText->addWidget(removalNote);
    removal->addLayout(removalText, 1);
    remove_ = new HalvoraButton(QStringLiteral("Remove…"));
    connect(remove_, &QAbstractButton::clicked, this, [this] {
        if (ask(this, QStringLiteral("Remove the Zentrol certificate?"), {},
                QStringLiteral("Remove Certificate & Restore"), true))
            removeCertificate();
    });
    removal->addWidget(remove_);
    column->addLayout(removal);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    connect(&store_, &TrafficInspectorStore::readinessChanged, this, &CertificateGuideView::refresh);
    refresh();
}

std::string CertificateGuideView::publicCertificatePath() const
{
    return (std::filesystem::path(store_.rulesFilePath()).parent_path() / "Zentrol-Debugging-CA.cer").string();
}

void CertificateGuideView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    store_.refreshReadiness();
    if (!busy_) store_.checkPublicCopy();
}

void CertificateGuideView::refresh()
{
    const DecryptionReadiness readiness = store_.readiness();
    const bool ready = isReady(readiness);
    seal_->setSymbol(ready ? "checkmark.seal.fill" : "seal", [ready](const QWidget* w) {
        return TrafficTheme::color(ready ? Role::accent : Role::textSecondary, w);
    });
    status_->setText(QString::fromStdString(std::string(message(readiness))));
    const auto& damage = store_.certificateDamage() ? store_.certificateDamage() : store_.publicCopyDamage();
    damage_->setText(QString::fromStdString(damage.value_or("")));
    damage_->setVisible(damage.has_value());
    create_->setEnabled(readiness == DecryptionReadiness::noCertificate);
    manual_->setEnabled(readiness != DecryptionReadiness::noCertificate);
    std::error_code error;
    reveal_->setEnabled(std::filesystem::exists(publicCertificatePath(), error));
    spinner_->setVisible(busy_);
}

// The operations return at once; the note shows until the operation has
// ended, whether or not it changed the readiness or left a message. A second
// press starts a second operation, whose end clears the note again.
std::function<void()> CertificateGuideView::beginBusy()
{
    busy_ = true;
    refresh();
    return [guard = QPointer<CertificateGuideView>(this)] {
        if (!guard) return;
        guard->busy_ = false;
        guard->refresh();
    };
}

void CertificateGuideView::createCertificate() { store_.createCertificate(beginBusy()); }

void CertificateGuideView::trustCertificate() { store_.trustCertificate(beginBusy()); }

void CertificateGuideView::removeCertificate() { store_.removeCertificate(beginBusy()); }

}  // namespace zentrol
