#pragma once
// Test double of the message service: answers boxes in turn from a script,
// records every box exactly, and fails the test on a box it did not expect
// and, when it goes, on scripted boxes that were never shown. Installed for
// its lifetime; the previous service comes back when it goes.
//
//   ScriptedMessageService msgs;
//   msgs.expect("Delete this animal?", ui::vbYes);
//   msgs.expectInput("Rabbits");
//   ... code under test ...
//   EXPECT_EQ(msgs.shown()[0].title, "Vantor");

#include "platform/ui/MessageService.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace vantor::test {

class ScriptedMessageService : public ui::MessageService {
public:
    // One scripted box; unset fields are not checked.
    struct Box {
        std::optional<QString> text;
        std::optional<QString> textContains;
        std::optional<QString> title;
        std::optional<ui::MsgButtons> buttons;
        std::optional<ui::MsgIcon> icon;
        ui::MsgAnswer answer = ui::MsgAnswer::OK;
    };
    // What was shown.
    struct Shown {
        bool isInput = false;
        QString text;         // message text or input prompt
        QString title;
        ui::MsgButtons buttons = ui::MsgButtons::OKOnly;
        ui::MsgIcon icon = ui::MsgIcon::None;
        ui::MsgDefault defaultButton = ui::MsgDefault::Button1;
        QString defaultText;  // input boxes
    };

    ScriptedMessageService();
    ~ScriptedMessageService() override;
    ScriptedMessageService(const ScriptedMessageService&) = delete;
    ScriptedMessageService& operator=(const ScriptedMessageService&) = delete;

    // A message box with exactly this text, answered with `answer`.
    ScriptedMessageService& expect(const QString& text, ui::MsgAnswer answer = ui::MsgAnswer::OK);
    // A message box with exactly this text, style and title ("" = "Vantor").
    ScriptedMessageService& expect(const QString& text, ui::MsgStyle style, const QString& title,
                                   ui::MsgAnswer answer = ui::MsgAnswer::OK);
    ScriptedMessageService& expectBox(Box box);
    // Any message box, answered with `answer`.
    ScriptedMessageService& answer(ui::MsgAnswer answer = ui::MsgAnswer::OK);
    // An input box answered with `reply` (nullopt: cancelled); `prompt` checked when given.
    ScriptedMessageService& expectInput(std::optional<QString> reply,
                                        std::optional<QString> prompt = std::nullopt);

    const std::vector<Shown>& shown() const { return shown_; }
    // Texts of the message boxes shown, in order.
    QStringList texts() const;
    std::size_t pending() const { return script_.size(); }
    // Fail now for any scripted box not shown yet, and forget them.
    void verify();

protected:
    ui::MsgAnswer showMessage(const ui::MessageBoxRequest& box) override;
    std::optional<QString> showInput(const ui::InputBoxRequest& box) override;

private:
    struct Entry {
        bool isInput = false;
        Box box;
        std::optional<QString> reply;
    };
    std::deque<Entry> script_;
    std::vector<Shown> shown_;
    ui::MessageService* previous_;
};

QString describe(const ScriptedMessageService::Shown& box);

// A scripted message box whose text contains `part` (not checked when
// empty), with the title and icon when given, answered with `answer`.
ScriptedMessageService::Box containing(const QString& part, std::optional<QString> title = std::nullopt,
                                       std::optional<ui::MsgIcon> icon = std::nullopt,
                                       ui::MsgAnswer answer = ui::MsgAnswer::OK);

}  // namespace vantor::test
