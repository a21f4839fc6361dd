#pragma once
// What the main window's benchmarks and the start-up timing share: message
// boxes printed and answered at once, and the settings of the generated
// register's livestock type.
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"

#include <cstdio>
#include <utility>

namespace vantor::bench {

// No box may wait for an answer in a measurement: print it and go on (Cancel
// where the box offers it, so that no further window opens; OK otherwise).
class PrintingMessages : public ui::MessageService {
protected:
    ui::MsgAnswer showMessage(const ui::MessageBoxRequest& box) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
        return box.style.buttons == ui::vbOKCancel ? ui::MsgAnswer::Cancel : ui::MsgAnswer::OK;
    }
    std::optional<QString> showInput(const ui::InputBoxRequest&) override { return std::nullopt; }
};

// The type "Rabbits" (the generated register's words for the sexes and
// parents) in the settings of `app`, with `entry` as its value among the
// databases.
inline void registerRabbits(const QString& app, const QString& entry)
{
    settings::SaveSetting(app, "Databases", "Rabbits", entry);
    for (auto [key, value] : {std::pair{"StudName", "Hillside Stud"}, {"Female", "Doe"}, {"Male", "Buck"},
                              {"Mother", "Dam"}, {"Father", "Sire"}, {"Id", "Ear Tattoo"}})
        settings::SaveSetting(app, "Rabbits", key, value);
}

// The file's bytes copied the plain way: copy_file_range into a new file,
// fsync, rename over `to`.
void plainFileCopy(const QString& from, const QString& to);

}  // namespace vantor::bench
