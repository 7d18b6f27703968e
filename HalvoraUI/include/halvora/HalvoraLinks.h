#pragma once

#include <QString>
#include <QUrl>

namespace zentrol {

// The application that uses the kit: its display name ("Zentrol") and its
// slug in the maker's web addresses ("zentrol"). Registered once at start-up,
// before any menu or window of the kit is built; the Help menu and the About
// view read it.
struct HalvoraAppIdentity {
    QString name;
    QString slug;

    // Main thread, during start-up.
    static void registerIdentity(const QString& name, const QString& slug);
    // The registered identity; before registration the kit's own name,
    // "Halvora" / "halvora".
    static HalvoraAppIdentity current();

    friend bool operator==(const HalvoraAppIdentity&, const HalvoraAppIdentity&) = default;
};

// The maker's web pages. Fixed pages hang off `base`; an application's
// pages are built from its slug, which is sanitised first.
struct HalvoraLinks {
    // The site's root, ending in "/".
    static QUrl base();
    // The domain shown as the site link's title.
    static QString domain();

    static QUrl home();
    static QUrl website();  // the same page as home()
    static QUrl support();
    static QUrl terms();
    static QUrl privacy();

    // base + "docs/" + slug, "guides#" + slug, "apps/" + slug; letters
    // outside ASCII are percent-encoded.
    static QUrl docs(const QString& appID);
    static QUrl guides(const QString& appID);
    static QUrl appPage(const QString& appID);

    // Lower-cased, keeping only letters, numbers and "-" (by user-perceived
    // character); "halvora" when nothing is left.
    static QString sanitizedSlug(const QString& slug);
};

}  // namespace zentrol
