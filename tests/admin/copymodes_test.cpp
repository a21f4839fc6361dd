// Every copy of a register the program writes is the breeder's private file:
// readable and writable by its owner only, whatever the permissions of the
// file it comes from and however open the process's file-creation mask is.

#include "admin/Backups.h"
#include "admin/DatabaseUtil.h"
#include "admin/DeviceBackup.h"
#include "admin/DeviceBackupRun.h"
#include "admin/ImportExport.h"
#include "admin/Registration.h"
#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "support/DbJobEnd.h"
#include "support/ScriptedMessageService.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace vantor::admin {
namespace {

// The permission bits of a file, -1 when it is not there.
int modeOf(const QString& path)
{
    // A zeroed stat buffer; when stat fails the function returns -1 before reading it, so a
    // missing file can never compare equal to a mode.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Masking with 07777 keeps the permission bits and the setuid, setgid and sticky bits but
    // drops the file-type bits, so a regular file with st_mode 0100600 gives 0600.
    return int(st.st_mode & 07777);
}

// Files are created as open as the program lets them be: a copy that is not
// made private on purpose comes out readable by everyone.
class OpenCreationMask {
public:
    // umask(0) hands back the mask that was in force, which is kept so the destructor can put it
    // back.
    OpenCreationMask() : old_(::umask(0)) {}
    ~OpenCreationMask() { ::umask(old_); }
    // Copying is forbidden so that only one object ever restores the saved mask.
    OpenCreationMask(const OpenCreationMask&) = delete;
    OpenCreationMask& operator=(const OpenCreationMask&) = delete;

private:
    mode_t old_;
};

class CopyModes : public ::testing::Test {
protected:
    QTemporaryDir dir;
    test::ScriptedMessageService msgs;
    QString data, stick;
    // Members are built before SetUp and every case runs, so the open mask covers every file a job
    // creates in the test.
    OpenCreationMask mask;

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Clearing the config home keeps later tests from writing settings into the temporary folder,
    // which this fixture owns.
    void TearDown() override { settings::setConfigHome(QString()); }

    // Fresh folders, settings and register for one case.
    void prepare(int n)
    {
        // Each case gets its own caseN folder, so files left by one case cannot change the modes
        // seen by the next.
        const QDir root(dir.filePath(QString("case%1").arg(n)));
        // Global application state is reset before the folders and register are set, so nothing
        // from an earlier case carries over.
        resetAppState();
        settings::setConfigHome(root.filePath("config"));
        data = root.filePath("data");
        stick = root.filePath("stick");
        QDir().mkpath(data);
        QDir().mkpath(stick);
        AppState& a = app();
        a.DataFolder = data;
        a.ResourceFolder = test::resourceDir();
        a.CurrentDatabase = "Rabbits";
        a.DatabaseFile = file("Rabbits.mdb");
        a.DatabaseList = {"Rabbits"};
        settings::SaveSetting("Vantor", "Databases", "Rabbits", "");
        // A register an older version left readable by everyone.
        ASSERT_TRUE(QFile::copy(test::resourceDir() + "/EmptyStock.mdb", a.DatabaseFile));
        // The register starts as 0644, open to group and others, so a job that keeps its source's
        // mode leaves a copy that fails the 0600 check.
        ASSERT_TRUE(QFile::setPermissions(a.DatabaseFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                              QFile::ReadOther));
        // The register gets one animal before any job copies it.
        auto db = db::Database::open(a.DatabaseFile);
        db->exec("INSERT INTO Stock (Name) VALUES ('Bella')");
    }

    QString file(const QString& name) const { return QDir(data).filePath(name); }
};

TEST_F(CopyModes, EveryCopyOfARegisterIsReadableAndWritableByItsOwnerOnly)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        QStringList files;  // what must come out private: "data/<name>" or "stick/<name>"
    };
    const QList<Case> cases = {
        {"rotating backup",
         [] {
             settings::SaveSetting("Vantor", "Options", "AutoBackup", "1");
             Rotating_Backup();
             // The check waits here so the backup file exists before its mode is read.
             waitForRotatingBackup();
         },
         {"data/Rabbits_2.mdb"}},
        {"device backup",
         [this] { EXPECT_EQ(test::backUpToDevice(stick), DeviceBackup::Outcome::Copied); },
         {"data/Rabbits_Compact.Mdb", "stick/Rabbits.mdb"}},
        {"export",
         [this] {
             msgs.answer(ui::vbOK);
             EXPECT_TRUE(test::exportNow(stick, {"Rabbits"}, data));
         },
         {"stick/Rabbits.mdb"}},
        {"compaction and the copy it keeps",
         [this] { EXPECT_TRUE(Compact_Database_File(file("Rabbits.mdb"), file("C_Rabbits.mdb")).ok); },
         {"data/Rabbits.mdb", "data/C_Rabbits.mdb"}},
        {"repair of a register carrying a trigger, and the copy it keeps",
         [this] {
             // The trigger is added before the repair, and the case then requires the repair to
             // report a rebuilt register.
             db::Database::open(file("Rabbits.mdb"))
                 ->exec("CREATE TRIGGER Wipe AFTER INSERT ON Stock BEGIN DELETE FROM Awards; END");
             const RepairResult r = Repair_Database_File(file("Rabbits.mdb"), test::resourceDir() + "/EmptyStock.mdb",
                                                         file("C_Rabbits.mdb"));
             EXPECT_EQ(r.outcome, RepairResult::Outcome::Rebuilt) << r.error.toStdString();
         },
         {"data/Rabbits.mdb", "data/C_Rabbits.mdb"}},
        {"restore from a rotating backup",
         [this] {
             ASSERT_TRUE(QFile::copy(file("Rabbits.mdb"), file("Rabbits_4.mdb")));
             // The backup is left at 0604, readable by others, so the restored register must not
             // take over the backup's mode.
             ASSERT_TRUE(QFile::setPermissions(file("Rabbits_4.mdb"),
                                               QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
             QString why;
             EXPECT_TRUE(Restore_Database_File(file("Rabbits_4.mdb"), file("Rabbits.mdb"), &why))
                 << why.toStdString();
         },
         {"data/Rabbits.mdb"}},
        {"import",
         [this] {
             // The import's source on the stick is a copy made with Qt here, not by the program,
             // so only the imported register is checked.
             ASSERT_TRUE(QFile::copy(file("Rabbits.mdb"), QDir(stick).filePath("Rabbits.mdb")));
             // The scripted answers are queued in order: Yes for the import's question, then OK
             // for the message that follows.
             msgs.answer(ui::vbYes);
             msgs.answer(ui::vbOK);
             EXPECT_TRUE(test::importNow(stick, {"Rabbits"}, data));
         },
         {"data/Rabbits.mdb"}},
        {"new register from the empty database",
         [] { EXPECT_TRUE(Registration::Copy_Empty_Database("Cavies.mdb", "Cavies", "")); },
         {"data/Cavies.mdb"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pre-increment numbers the cases from 1, giving case1, case2 and so on.
        prepare(++n);
        c.make();
        for (const QString& name : c.files) {
            // Resolving from the data folder's parent lets one name reach either folder, so
            // "stick/Rabbits.mdb" becomes caseN/stick/Rabbits.mdb.
            const QString path = QDir(data + "/..").filePath(name);
            // The value 0600 is owner read and write and nothing else, and a missing file gives
            // -1, so it fails here too.
            EXPECT_EQ(modeOf(path), 0600) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace vantor::admin
