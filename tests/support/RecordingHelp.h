#pragma once
// A help service that records the pages asked for instead of opening a
// browser; installed for its lifetime.

#include "platform/ui/HelpService.h"

#include <QString>
#include <utility>
#include <vector>

namespace vantor::test {

class RecordingHelp : public ui::HelpService {
public:
    RecordingHelp() : previous_(ui::HelpService::install(this)) {}
    ~RecordingHelp() override { ui::HelpService::install(previous_); }
    RecordingHelp(const RecordingHelp&) = delete;
    RecordingHelp& operator=(const RecordingHelp&) = delete;

    bool showHelp(const QString& page, int context) override
    {
        shown.emplace_back(page, context);
        return true;
    }

    // (page, context) in the order asked for.
    std::vector<std::pair<QString, int>> shown;

private:
    ui::HelpService* previous_;
};

}  // namespace vantor::test
