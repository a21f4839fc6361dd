#pragma once

// A main window started on a registered type in a temporary data folder,
// with scripted messages, windows and program end, and no Word or Excel.

#include "admin/Backups.h"
#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AppExit.h"
#include "shell/FmStock.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantor::test {

// A registered type with the given identifier labels and an empty register
// (the owner's permissions, as the program makes them) in `dataFolder`.
inline void registerTestType(const QString& dataFolder, const QString& type, const QStringList& ids)
{
    settings::SaveSetting("Vantor", "Databases", type, type);
    settings::SaveSetting("Vantor", type, "StudName", "Hillside Stud");
    settings::SaveSetting("Vantor", type, "Female", "Doe");
    settings::SaveSetting("Vantor", type, "Male", "Buck");
    settings::SaveSetting("Vantor", type, "Mother", "Dam");
    settings::SaveSetting("Vantor", type, "Father", "Sire");
    const char* keys[3] = {"Id", "Id2", "Id3"};
    for (int i = 0; i < ids.size() && i < 3; ++i)
        settings::SaveSetting("Vantor", type, keys[i], ids[i]);
    QDir().mkpath(dataFolder);
    const QString file = dataFolder + "/" + type + ".mdb";
    ASSERT_TRUE(QFile::copy(resourceDir() + "/EmptyStock.mdb", file));
    QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Start-up on a machine whose common application-data folder is `common`.
inline shell::StartupInputs startupInputs(const QString& common)
{
    shell::StartupInputs in;
    in.programFolder = QDir::currentPath();
    in.currentFolder = resourceDir();
    in.version = std::make_pair(6L, 1L);
    in.specialFolder = [folder = common + "/"](long csidl) -> std::optional<QString> {
        if (csidl == 35 || csidl == 28)
            return folder;
        return std::nullopt;
    };
    return in;
}

// A main window's temporary settings and data folders, with no Word or
// Excel; the services are the installed ones.
class MainWindowHome : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString data;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        settings::setConfigHome(tmp.filePath("config"));
        data = tmp.filePath("common/Vantor");
        resetAppState();
        ui::resetProgramEnd();
        shell::FmStock::Set_Word_Probe([] { return false; });
        shell::FmStock::Set_Excel_Probe([] { return false; });
    }
    void TearDown() override
    {
        admin::waitForRotatingBackup();  // before its folder goes
        shell::FmStock::Set_Word_Probe({});
        shell::FmStock::Set_Excel_Probe({});
        vantor::data().releaseAll();
        settings::setConfigHome(QString());
        resetAppState();
        ui::resetProgramEnd();
    }

    void registerType(const QString& type, const QStringList& ids) { registerTestType(data, type, ids); }

    QString registerFile(const QString& type) const { return data + "/" + type + ".mdb"; }

    // Start-up on a machine whose common application-data folder is the
    // temporary folder's "common".
    shell::StartupInputs inputs() { return startupInputs(tmp.filePath("common")); }
};

// With scripted messages, windows and program end.
class MainWindowFixture : public MainWindowHome {
protected:
    ScriptedMessageService msgs;
    ScriptedWindowLauncher launcher;
    ScriptedAppExit exits;
};

}  // namespace vantor::test
