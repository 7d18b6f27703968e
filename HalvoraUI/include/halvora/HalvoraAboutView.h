#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "core/common/PlistValue.h"

namespace zentrol {

class HalvoraLabel;
class HalvoraLinkButton;

// The content of an About window: icon, name, one-line description, version,
// the maker's family line, a link to the maker's site, the help links by
// short title and the bundle's rights notice, centred in a column 340 points
// wide (28 points of padding, 284 of content); its height follows the
// content. Drawn on the theme's background.
class HalvoraAboutView : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 340;
    static constexpr int padding = 28;
    // The number of apps in the maker's family.
    static constexpr int familySize = 6;

    // Versions and the rights notice come from `info` (the bundle's
    // Info.plist by default).
    HalvoraAboutView(const QString& appName, const QString& descriptor, QWidget* parent = nullptr);
    HalvoraAboutView(const QString& appName, const QString& descriptor, const PlistValue::Dictionary& info,
                     QWidget* parent = nullptr);

    // "Version 2.3.1 (231)"; "Version 2.3.1" when the build is the same or
    // absent; "1.0" stands in for a missing short version.
    static QString versionLine(const PlistValue::Dictionary& info);
    QString versionLine() const { return versionLine(info_); }
    // "Part of Halvora — 6 apps, one family".
    static QString familyLine();

    // The help links' short titles, in order, without the web site.
    QStringList linkTitles() const;
    // The rights notice line, when the bundle has one.
    std::optional<QString> rightsNotice() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void build();

    QString appName_;
    QString descriptor_;
    PlistValue::Dictionary info_;
    std::vector<QPointer<HalvoraLinkButton>> links_;
};

// The About window: one per process, titled "About " + the app's name, sized
// to its content and themed by the kit. Showing it again brings the open
// one to the front.
class HalvoraAboutWindow : public QWidget {
    Q_OBJECT
public:
    HalvoraAboutWindow(const QString& appName, const QString& descriptor, QWidget* parent = nullptr);

    // Opens (or raises) the window; `identifier` becomes its object name,
    // e.g. "zentrol-about".
    static HalvoraAboutWindow* show(const QString& appName, const QString& descriptor, const QString& identifier);
    // The open window, if any.
    static HalvoraAboutWindow* current();

    HalvoraAboutView* view() const { return view_; }

private:
    HalvoraAboutView* view_;
};

}  // namespace zentrol
