/*
 * Answers each dialog in turn from a queue the test fills with chooseFile, chooseFolder, cancel
 * and the like. Each dialog shown is first recorded with its request and then takes the queue's
 * front answer. An empty queue, or an answer of another type, fails the test and cancels the
 * dialog, so one misplaced entry shifts the rest of the script. The destructor puts the previous
 * service back and fails for any answer left unused.
 */
#include "support/ScriptedDialogService.h"

#include <gtest/gtest.h>

namespace vantor::test {

namespace {
const char* name(ScriptedDialogService::Kind k)
{
    switch (k) {
    case ScriptedDialogService::Kind::Open: return "open dialog";
    case ScriptedDialogService::Kind::Save: return "save dialog";
    case ScriptedDialogService::Kind::Folder: return "folder dialog";
    case ScriptedDialogService::Kind::Color: return "colour dialog";
    case ScriptedDialogService::Kind::Font: return "font dialog";
    case ScriptedDialogService::Kind::Printer: return "print dialog";
    }
    return "dialog";
}
}  // namespace

ScriptedDialogService::ScriptedDialogService() : previous_(ui::DialogService::install(this)) {}

ScriptedDialogService::~ScriptedDialogService()
{
    ui::DialogService::install(previous_);
    verify();
}

ScriptedDialogService& ScriptedDialogService::chooseFile(const QString& path, int filterIndex)
{
    // A single file is a list of one.
    return chooseFiles({path}, filterIndex);
}

ScriptedDialogService& ScriptedDialogService::chooseFiles(const QStringList& paths, int filterIndex)
{
    // Open and save dialogs take the same answer type, so a scripted file answers whichever of the
    // two comes next.
    script_.push_back(ui::FileDialogResult{paths, filterIndex});
    return *this;
}

ScriptedDialogService& ScriptedDialogService::chooseFolder(const QString& folder)
{
    script_.push_back(folder);
    return *this;
}

ScriptedDialogService& ScriptedDialogService::chooseColor(const QColor& colour)
{
    script_.push_back(colour);
    return *this;
}

ScriptedDialogService& ScriptedDialogService::chooseFont(const QFont& font, const QColor& colour)
{
    script_.push_back(ui::FontDialogResult{font, colour});
    return *this;
}

ScriptedDialogService& ScriptedDialogService::choosePrinter(const ui::PrinterChoice& choice)
{
    script_.push_back(choice);
    return *this;
}

ScriptedDialogService& ScriptedDialogService::cancel()
{
    script_.push_back(Cancel{});
    return *this;
}

void ScriptedDialogService::verify()
{
    if (!script_.empty())
        ADD_FAILURE() << script_.size() << " scripted dialog(s) never shown";
    // Cleared so that a verify called by the test is not reported again by the destructor.
    script_.clear();
}

template <class T>
std::optional<T> ScriptedDialogService::next(Kind kind)
{
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected " << name(kind) << " (cancelled)";
        return std::nullopt;
    }
    // The entry is taken off the queue even when it is of the wrong kind, so the next dialog gets
    // the entry after it.
    Answer a = script_.front();
    script_.pop_front();
    if (std::holds_alternative<Cancel>(a))
        return std::nullopt;
    // Kinds are told apart only by the type held. A colour answer reaching a folder dialog fails,
    // but a file answer fits an open or a save dialog alike.
    if (!std::holds_alternative<T>(a)) {
        ADD_FAILURE() << "a " << name(kind) << " was shown where another kind was scripted (cancelled)";
        return std::nullopt;
    }
    return std::get<T>(a);
}

std::optional<ui::FileDialogResult> ScriptedDialogService::openFile(const ui::FileDialogRequest& request)
{
    // Only the field matching the kind is set, and the others stay default-built, in Request's
    // order: file, color, font, printer, folder.
    requests_.push_back({Kind::Open, request, {}, {}, {}, {}});
    return next<ui::FileDialogResult>(Kind::Open);
}

std::optional<ui::FileDialogResult> ScriptedDialogService::saveFile(const ui::FileDialogRequest& request)
{
    requests_.push_back({Kind::Save, request, {}, {}, {}, {}});
    return next<ui::FileDialogResult>(Kind::Save);
}

std::optional<QString> ScriptedDialogService::chooseFolder(const ui::FolderDialogRequest& request)
{
    requests_.push_back({Kind::Folder, {}, {}, {}, {}, request});
    return next<QString>(Kind::Folder);
}

std::optional<QColor> ScriptedDialogService::chooseColor(const ui::ColorDialogRequest& request)
{
    requests_.push_back({Kind::Color, {}, request, {}, {}, {}});
    return next<QColor>(Kind::Color);
}

std::optional<ui::FontDialogResult> ScriptedDialogService::chooseFont(const ui::FontDialogRequest& request)
{
    requests_.push_back({Kind::Font, {}, {}, request, {}, {}});
    return next<ui::FontDialogResult>(Kind::Font);
}

std::optional<ui::PrinterChoice> ScriptedDialogService::choosePrinter(const ui::PrinterDialogRequest& request)
{
    requests_.push_back({Kind::Printer, {}, {}, {}, request, {}});
    return next<ui::PrinterChoice>(Kind::Printer);
}

}  // namespace vantor::test
