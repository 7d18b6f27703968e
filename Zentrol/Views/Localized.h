#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zentrol {

struct ProcessKind;

// The one lookup of user-visible text: the English text is the key and the
// default, so a text without a translation shows as written. The empty text
// comes back unchanged without a lookup.
QString localized(std::string_view english);
// A looked-up text with "%1", "%2", … filled in after the lookup.
QString localizedFormat(std::string_view english, const QStringList& arguments);

// "Apple silicon", "Intel", "Intel (Rosetta)", each possibly after "Universal · ".
QString architectureLabel(const ProcessKind& kind);

// The app's own localization: the first of the user's languages that the app
// ships a translation for, else "en".
std::string preferredLocalization();
// Sets the shared number style from the locale's decimal separator and the
// app's localization. Run once at start-up, before any window is built.
void applyLocaleNumberStyle();

}  // namespace zentrol
