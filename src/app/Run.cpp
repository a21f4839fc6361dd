#include "app/Run.h"

#include "platform/ui/AppExit.h"
#include "shell/FmStock.h"

#include <QApplication>

namespace vantor::app {

int runProgram(shell::FmStock& window, const shell::StartupInputs& inputs, const std::function<void()>& shown)
{
    window.Form_Load(inputs);
    // A signal that came while no event loop ran ends the program here.
    ui::takeEndSignal();
    int code = 0;
    if (!ui::programEnding()) {
        window.show();
        if (shown)
            shown();
        code = QApplication::exec();
    }
    window.Form_Unload();
    window.hide();
    return ui::programEndCode() != 0 ? ui::programEndCode() : code;
}

}  // namespace vantor::app
