#pragma once
// Test double of the dialog service: answers file, folder, colour, font and printer
// dialogs in turn from a script and records each request. A dialog that was
// not scripted fails the test and is cancelled; scripted dialogs not shown
// fail the test when the double goes. Installed for its lifetime.
//
//   ScriptedDialogService dialogs;
//   dialogs.chooseFile("/tmp/a.doc", 1);   // next file dialog: OK, 2nd filter
//   dialogs.chooseFolder("/media/stick");   // the one after: that folder
//   dialogs.cancel();                       // the one after: cancelled

#include "platform/ui/DialogService.h"

#include <deque>
#include <variant>
#include <vector>

namespace vantor::test {

class ScriptedDialogService : public ui::DialogService {
public:
    enum class Kind { Open, Save, Folder, Color, Font, Printer };

    struct Request {
        Kind kind;
        ui::FileDialogRequest file;       // Open, Save
        ui::ColorDialogRequest color;     // Color
        ui::FontDialogRequest font;       // Font
        ui::PrinterDialogRequest printer; // Printer
        ui::FolderDialogRequest folder;   // Folder
    };

    ScriptedDialogService();
    ~ScriptedDialogService() override;
    ScriptedDialogService(const ScriptedDialogService&) = delete;
    ScriptedDialogService& operator=(const ScriptedDialogService&) = delete;

    // Next open or save dialog: OK with these files and 0-based filter index.
    ScriptedDialogService& chooseFile(const QString& path, int filterIndex = 0);
    ScriptedDialogService& chooseFiles(const QStringList& paths, int filterIndex = 0);
    // Next folder dialog: OK with this folder.
    ScriptedDialogService& chooseFolder(const QString& folder);
    ScriptedDialogService& chooseColor(const QColor& colour);
    ScriptedDialogService& chooseFont(const QFont& font, const QColor& colour = {});
    ScriptedDialogService& choosePrinter(const ui::PrinterChoice& choice);
    // Next dialog of any kind: cancelled.
    ScriptedDialogService& cancel();

    const std::vector<Request>& requests() const { return requests_; }
    std::size_t pending() const { return script_.size(); }
    void verify();

    std::optional<ui::FileDialogResult> openFile(const ui::FileDialogRequest& request) override;
    std::optional<ui::FileDialogResult> saveFile(const ui::FileDialogRequest& request) override;
    std::optional<QString> chooseFolder(const ui::FolderDialogRequest& request) override;
    std::optional<QColor> chooseColor(const ui::ColorDialogRequest& request) override;
    std::optional<ui::FontDialogResult> chooseFont(const ui::FontDialogRequest& request) override;
    std::optional<ui::PrinterChoice> choosePrinter(const ui::PrinterDialogRequest& request) override;

private:
    struct Cancel {};
    using Answer =
        std::variant<Cancel, ui::FileDialogResult, QString, QColor, ui::FontDialogResult, ui::PrinterChoice>;
    template <class T> std::optional<T> next(Kind kind);

    std::deque<Answer> script_;
    std::vector<Request> requests_;
    ui::DialogService* previous_;
};

}  // namespace vantor::test
