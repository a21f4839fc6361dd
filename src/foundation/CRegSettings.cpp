/*
 * Reads and writes the settings store under a company and an application name, and reports each
 * change as success or failure. Blank names fall back to defaults, and the key "*" stands for a
 * section's unnamed value.
 */
#include "CRegSettings.h"

#include "platform/settings/Settings.h"

#include <QCoreApplication>

namespace vantor {

namespace {
QString defaultCompany() { return QString::fromLatin1(settings::DefaultCompany); }

QString productName()
{
    const QString name = QCoreApplication::applicationName().trimmed();
    return name.isEmpty() ? QStringLiteral("Vantor") : name;
}
}  // namespace

// Starts with the default company and a fixed application name, not the running application's
// name.
CRegSettings::CRegSettings() : company_(defaultCompany()), appName_(QStringLiteral("Vantor")) {}

void CRegSettings::setCompany(const QString& value)
{
    const QString trimmed = value.trimmed();
    company_ = trimmed.isEmpty() ? defaultCompany() : trimmed;
}

void CRegSettings::setAppName(const QString& value)
{
    const QString trimmed = value.trimmed();
    // A blank name falls back to the application's name, or to the fixed one when that is blank
    // too.
    appName_ = trimmed.isEmpty() ? productName() : trimmed;
}

// "*" names the section's unnamed default value, kept under the empty key.
QString CRegSettings::valueName(const QString& key)
{
    return key == QLatin1String("*") ? QString() : key;
}

bool CRegSettings::DeleteSetting(const QString& Section, const QString& Key)
{
    // An empty key removes the whole section instead of one value.
    const settings::Result result = Key.isEmpty()
        ? settings::removeSection(company_, appName_, Section)
        : settings::removeValue(company_, appName_, Section, valueName(Key));
    return result == settings::Result::Done;
}

std::optional<std::vector<std::pair<QString, QString>>> CRegSettings::GetAllSettings(const QString& Section) const
{
    auto values = settings::readSection(company_, appName_, Section);
    // An unreadable section and an empty one both give nullopt.
    if (!values || values->empty())
        return std::nullopt;
    return values;
}

QString CRegSettings::GetSetting(const QString& Section, const QString& Key, const QString& Default) const
{
    return settings::readValue(company_, appName_, Section, valueName(Key)).value_or(Default);
}

bool CRegSettings::SaveSetting(const QString& Section, const QString& Key, const QString& Setting)
{
    return settings::writeValue(company_, appName_, Section, valueName(Key), Setting) == settings::Result::Done;
}

}  // namespace vantor
