#pragma once
// Settings of one company and application, reached directly on the per-user
// settings store (platform/settings). With its defaults (company "Vantor",
// application "Vantor") it addresses the same values as
// vantor::settings::GetSetting("Vantor", ...) and friends.
//
// Key "*" stands for the section's unnamed default value.
// Deleting a section (empty key) removes it with everything nested below it;
// this store does not refuse a section that still has sections inside.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace vantor {

class CRegSettings {
public:
    CRegSettings();

    // Stored trimmed; an empty (or all-blank) text restores the default,
    // "Vantor".
    QString Company() const { return company_; }
    void setCompany(const QString& value);

    // Stored trimmed; an empty (or all-blank) text takes the application's
    // product name (QCoreApplication::applicationName(), "Vantor" when unset).
    QString AppName() const { return appName_; }
    void setAppName(const QString& value);

    // With a key: removes that value ("*" the default value). With an empty
    // key: removes the section and everything below it. True when something
    // was removed; false when it did not exist or the store could not be
    // written.
    bool DeleteSetting(const QString& Section, const QString& Key = QString());

    // (name, text) rows in written order, "*"'s value listed under the name
    // "" as the registry lists it; nullopt (Empty) when the section does not
    // exist or holds no value.
    std::optional<std::vector<std::pair<QString, QString>>> GetAllSettings(const QString& Section) const;

    // The stored text, or Default when the section or key is missing.
    QString GetSetting(const QString& Section, const QString& Key,
                       const QString& Default = QString()) const;

    // Writes the value, creating the section when needed; true when written.
    bool SaveSetting(const QString& Section, const QString& Key, const QString& Setting);

private:
    static QString valueName(const QString& key);
    QString company_;
    QString appName_;
};

}  // namespace vantor
