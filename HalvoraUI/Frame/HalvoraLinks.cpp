#include "halvora/HalvoraLinks.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace zentrol {

namespace {

std::optional<HalvoraAppIdentity>& registered()
{
    static std::optional<HalvoraAppIdentity> identity;
    return identity;
}

const QString& siteRoot()
{
    static const QString root = QStringLiteral("https://halvora.com/");
    return root;
}

// The root followed by a path that may hold letters outside ASCII: parsed
// leniently so they are percent-encoded rather than rejected.
QUrl page(const QString& path)
{
    return QUrl(siteRoot() + path, QUrl::TolerantMode);
}

}  // namespace

void HalvoraAppIdentity::registerIdentity(const QString& name, const QString& slug)
{
    registered() = HalvoraAppIdentity{name, slug};
}

HalvoraAppIdentity HalvoraAppIdentity::current()
{
    return registered().value_or(HalvoraAppIdentity{QStringLiteral("Halvora"), QStringLiteral("halvora")});
}

QUrl HalvoraLinks::base()
{
    static const QUrl url(siteRoot());
    return url;
}

QString HalvoraLinks::domain() { return QStringLiteral("halvora.com"); }

QUrl HalvoraLinks::home() { return base(); }
QUrl HalvoraLinks::website() { return home(); }

QUrl HalvoraLinks::support()
{
    static const QUrl url = page(QStringLiteral("support"));
    return url;
}

QUrl HalvoraLinks::terms()
{
    static const QUrl url = page(QStringLiteral("terms"));
    return url;
}

QUrl HalvoraLinks::privacy()
{
    static const QUrl url = page(QStringLiteral("privacy"));
    return url;
}

QUrl HalvoraLinks::docs(const QString& appID) { return page(QStringLiteral("docs/") + sanitizedSlug(appID)); }

QUrl HalvoraLinks::guides(const QString& appID)
{
    QUrl url = page(QStringLiteral("guides"));
    url.setFragment(sanitizedSlug(appID), QUrl::DecodedMode);
    return url;
}

QUrl HalvoraLinks::appPage(const QString& appID) { return page(QStringLiteral("apps/") + sanitizedSlug(appID)); }

QString HalvoraLinks::sanitizedSlug(const QString& slug)
{
    // Full lower-casing is the same in every locale (QString::toLower uses
    // no locale).
    const QString lower = slug.toLower();
    QString kept;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    while (graphemes.toNextBoundary() != -1) {
        const qsizetype end = graphemes.position();
        const QString character = lower.mid(start, end - start);
        start = end;
        const char32_t first = character.toUcs4().value(0);
        if (first == U'-' || QChar::isLetterOrNumber(first)) kept += character;
    }
    return kept.isEmpty() ? QStringLiteral("halvora") : kept;
}

}  // namespace zentrol
