/*
 * Exercises CRegSettings, which reads, writes, lists and deletes values by section and key, with
 * its company and application names choosing the file they live in. The fixture points settings at
 * a fresh temporary directory before each test and clears the override afterwards, so every test
 * starts with no stored values and files from one test cannot reach another. The tests cover
 * case-blind lookup, defaults, the "*" section default, listing and deleting sections, and how
 * company and application names pick the file.
 */
#include "foundation/CRegSettings.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using vantor::CRegSettings;
namespace settings = vantor::settings;

namespace {

using Rows = std::vector<std::pair<QString, QString>>;

class CRegSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        settings::setConfigHome(home.path());
    }
    void TearDown() override { settings::setConfigHome(QString()); }
};

}  // namespace

TEST_F(CRegSettingsTest, WithItsDefaultsItSharesTheProgramsSettings)
{
    CRegSettings reg;
    EXPECT_EQ(reg.Company(), "Vantor");
    EXPECT_EQ(reg.AppName(), "Vantor");

    ASSERT_TRUE(reg.SaveSetting("General", "LastDatabase", "Rabbits"));
    // Section and key match without regard to case, and the default names reach the same values
    // that settings:: calls store under "Vantor", while "Vantor Development" sees none of them.
    EXPECT_EQ(settings::GetSetting("Vantor", "GENERAL", "lastdatabase"), "Rabbits");

    ASSERT_TRUE(settings::SaveSetting("Vantor", "Rabbits\\Options", "Footer", "Best in show"));
    EXPECT_EQ(reg.GetSetting("rabbits\\options", "FOOTER"), "Best in show");
    EXPECT_EQ(settings::GetSetting("Vantor Development", "General", "LastDatabase", "none"), "none");
}

TEST_F(CRegSettingsTest, MissingValuesReadAsDefaultAndEmptyTextsAsEmpty)
{
    CRegSettings reg;
    EXPECT_EQ(reg.GetSetting("Nowhere", "Key", "dflt"), "dflt");
    ASSERT_TRUE(reg.SaveSetting("Options", "Other", "x"));
    EXPECT_EQ(reg.GetSetting("Options", "Key", "dflt"), "dflt");
    ASSERT_TRUE(reg.SaveSetting("Options", "Key", ""));
    // A value saved as empty text reads back as empty, not as the default; the default appears
    // only when the key or section is absent.
    EXPECT_EQ(reg.GetSetting("Options", "Key", "dflt"), "");
}

TEST_F(CRegSettingsTest, StarIsTheSectionsDefaultValue)
{
    CRegSettings reg;
    EXPECT_EQ(reg.GetSetting("Rabbits", "*", "none"), "none");
    ASSERT_TRUE(reg.SaveSetting("Rabbits", "*", "the default"));
    ASSERT_TRUE(reg.SaveSetting("Rabbits", "StudName", "Hillside"));
    // Through CRegSettings the key "*" names the section's own default value, kept apart from a
    // key literally called "*" saved through settings::; GetAllSettings lists the default under an
    // empty name and the literal key under "*".
    EXPECT_EQ(reg.GetSetting("Rabbits", "*"), "the default");
    // A key really called "*" written by the program is another value.
    ASSERT_TRUE(settings::SaveSetting("Vantor", "Rabbits", "*", "a star"));
    EXPECT_EQ(reg.GetSetting("Rabbits", "*"), "the default");

    EXPECT_EQ(reg.GetAllSettings("Rabbits"),
              (Rows{{"", "the default"}, {"StudName", "Hillside"}, {"*", "a star"}}));

    EXPECT_TRUE(reg.DeleteSetting("Rabbits", "*"));
    EXPECT_FALSE(reg.DeleteSetting("Rabbits", "*"));  // nothing left to delete
    EXPECT_EQ(reg.GetSetting("Rabbits", "*", "none"), "none");
    // Deleting the default leaves the literal "*" key in place.
    EXPECT_EQ(settings::GetSetting("Vantor", "Rabbits", "*"), "a star");
}

TEST_F(CRegSettingsTest, GetAllSettingsIsEmptyForAMissingOrValuelessSection)
{
    CRegSettings reg;
    EXPECT_EQ(reg.GetAllSettings("Databases"), std::nullopt);
    ASSERT_TRUE(reg.SaveSetting("Databases\\Inner", "k", "v"));
    // A section holding only sub-sections counts as missing, while keys with empty values still
    // make rows.
    EXPECT_EQ(reg.GetAllSettings("Databases"), std::nullopt);
    ASSERT_TRUE(reg.SaveSetting("Databases", "Rabbits", ""));
    ASSERT_TRUE(reg.SaveSetting("Databases", "Cavies", ""));
    EXPECT_EQ(reg.GetAllSettings("DATABASES"), (Rows{{"Rabbits", ""}, {"Cavies", ""}}));
}

TEST_F(CRegSettingsTest, DeletingReportsWhetherSomethingWasRemoved)
{
    CRegSettings reg;
    ASSERT_TRUE(reg.SaveSetting("Rabbits", "StudName", "Hillside"));
    ASSERT_TRUE(reg.SaveSetting("Rabbits\\Options", "Footer", "x"));

    // Deletes of an absent key, or of anything in an absent section, report false.
    EXPECT_FALSE(reg.DeleteSetting("Rabbits", "Telephone"));
    EXPECT_FALSE(reg.DeleteSetting("Cavies", "StudName"));
    EXPECT_FALSE(reg.DeleteSetting("Cavies"));

    EXPECT_TRUE(reg.DeleteSetting("Rabbits", "studname"));
    EXPECT_EQ(reg.GetSetting("Rabbits", "StudName", "gone"), "gone");
    // A section with sections below it goes with them.
    EXPECT_TRUE(reg.DeleteSetting("RABBITS"));
    EXPECT_EQ(reg.GetSetting("Rabbits\\Options", "Footer", "gone"), "gone");
    EXPECT_EQ(reg.GetAllSettings("Rabbits"), std::nullopt);
}

TEST_F(CRegSettingsTest, CompanyAndAppNameAreTrimmedAndFallBack)
{
    CRegSettings reg;
    reg.setCompany("  Acme Breeders  ");
    EXPECT_EQ(reg.Company(), "Acme Breeders");
    reg.setCompany("   ");
    // Names are trimmed; a blank company falls back to "Vantor" and a blank application to the Qt
    // application name.
    EXPECT_EQ(reg.Company(), "Vantor");

    reg.setAppName("  Hutch  ");
    EXPECT_EQ(reg.AppName(), "Hutch");
    reg.setAppName("");
    EXPECT_EQ(reg.AppName(), QCoreApplication::applicationName());

    // Another company and application keep their own values.
    CRegSettings other;
    other.setCompany("Acme");
    other.setAppName("Hutch");
    ASSERT_TRUE(other.SaveSetting("Options", "FormState", "2"));
    // The company becomes a folder and the application a JSON file under the configuration home.
    EXPECT_TRUE(QFile::exists(home.filePath("Acme/Hutch.json")));
    CRegSettings mine;
    EXPECT_EQ(mine.GetSetting("Options", "FormState", "0"), "0");

    // A name that is no plain file name reaches no file.
    CRegSettings bad;
    bad.setCompany("../..");
    // A company such as "../.." is refused: saving fails, reads give the default and listings give
    // nullopt.
    EXPECT_FALSE(bad.SaveSetting("Options", "k", "v"));
    EXPECT_EQ(bad.GetSetting("Options", "k", "d"), "d");
    EXPECT_EQ(bad.GetAllSettings("Options"), std::nullopt);
}
