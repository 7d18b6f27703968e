#include "Zentrol/Views/Localized.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include "core/common/NumberStyle.h"
#include "core/process/ProcessKind.h"

namespace zentrol {

QString localized(std::string_view english)
{
    if (english.empty()) return {};
    const std::string key(english);
    return QCoreApplication::translate("Zentrol", key.c_str());
}

QString localizedFormat(std::string_view english, const QStringList& arguments)
{
    QString text = localized(english);
    for (const QString& argument : arguments) text = text.arg(argument);
    return text;
}

QString architectureLabel(const ProcessKind& kind)
{
    const QString base = kind.isTranslated ? localized("Intel (Rosetta)")
                         : kind.runsIntel  ? QStringLiteral("Intel")
                                           : localized("Apple silicon");
    return kind.isUniversal ? localizedFormat("Universal · %1", {base}) : base;
}

std::string preferredLocalization()
{
    // The app ships English only: a language counts when a translation of
    // the app's own texts is installed for it.
    const QString probe = QCoreApplication::translate("Zentrol", "Zentrol");
    if (probe != QStringLiteral("Zentrol")) {
        const QStringList languages = QLocale().uiLanguages();
        if (!languages.isEmpty()) return languages.first().toStdString();
    }
    return "en";
}

void applyLocaleNumberStyle()
{
    const QString decimal = QLocale().decimalPoint();
    NumberStyle::setCurrent(NumberStyle::forLocale(decimal.toStdString(), preferredLocalization()));
}

}  // namespace zentrol
