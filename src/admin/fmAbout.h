#pragma once
// The about window: product name, version and the system-information button.
//
// Opened from Help > "&About Vantor Livestock Management System" through the
// window launcher (name "fmAbout"; see registerWindow). The texts and the
// system-information look-up are static functions that run without a window.

#include "admin/SystemInfo.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace vantor {
class ClsResizer;
}

namespace vantor::admin {

class fmAbout : public QDialog {
    Q_OBJECT
public:
    explicit fmAbout(QWidget* parent = nullptr);

    // ---- texts --------------------------------------------------------------
    // "About " followed by the application's title.
    static QString Caption_Text(const QString& appTitle);
    // "Version 1.7.8": each number plain, without leading zeros.
    static QString Version_Text(int major, int minor, int revision);
    // The same from a version text such as "1.07.8" (missing parts read 0).
    static QString Version_Text(const QString& applicationVersion);
    static QString Product_Name();      // "Vantor Livestock Management System"
    static QString Description_Text();  // the platform line under the title
    static QString Warning_Text();      // the legal warning

    // ---- system information -------------------------------------------------
    // A machine-wide value: (key path, value name) -> the value, nullopt when
    // the key or the value is absent.
    using MachineValueReader = std::function<std::optional<QString>(const QString& keyName, const QString& valueName)>;
    // Starts a program without waiting for it; false when it could not start.
    using ProgramStarter = std::function<bool(const QString& program)>;

    // The machine-wide settings (empty on this system).
    static std::optional<QString> Machine_Value(const QString& keyName, const QString& valueName);
    // Starts `program` (a path, no arguments) detached.
    static bool Start_Program(const QString& program);

    // Reads one machine-wide value into KeyVal; false (KeyVal emptied) when
    // it is absent or longer than 1023 characters. A NUL ending the value is
    // dropped.
    static bool GetKeyValue(const QString& KeyName, const QString& SubKeyRef, QString& KeyVal,
                            const MachineValueReader& reader = Machine_Value);

    // The facts this system tells about itself (SystemInfo.h), for a window
    // near `near`.
    using SystemFactsReader = std::function<QList<SystemFact>(const QWidget* near)>;
    static QList<SystemFact> readSystemInfo(const QWidget* near);

    // Starts the system-information program named by the machine-wide keys
    // (the "MSINFO" "PATH" value, else "MSINFO32.EXE" in the "Shared Tools
    // Location" folder). Where there is none (always on this system) or it
    // cannot start, shows what the system tells about itself in the window
    // "SystemInfoWindow" over `parent`; when nothing can be read, shows
    // "System Information Is Unavailable At This Time". True when either
    // was shown.
    static bool StartSysInfo(const MachineValueReader& reader = Machine_Value,
                             const ProgramStarter& start = Start_Program,
                             const SystemFactsReader& facts = readSystemInfo, QWidget* parent = nullptr);

    // Registers the window with the window launcher under "fmAbout".
    static void registerWindow();

    // ---- controls -----------------------------------------------------------
    QLabel* pbicon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QFrame* Line1[2] = {nullptr, nullptr};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;
    ClsResizer* fResize = nullptr;

public slots:
    void CmdOk_Click();
    void cmdSysInfo_Click();

private:
    void Form_Load();
    void fresize_preresize(QWidget* obj, bool& cancelupdate);
};

}  // namespace vantor::admin
