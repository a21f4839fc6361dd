#pragma once
// The main window as a panel shown on it needs it: the window that parents
// the modal windows, switching panels, the status-bar hint, the button
// Escape presses, the help context and the busy state.

#include <QString>

class QAbstractButton;
class QWidget;

namespace vantor {

class PanelHost {
public:
    virtual ~PanelHost() = default;
    // Parent of the modal windows shown from the panel.
    virtual QWidget* Form() = 0;
    virtual void Show_Panel(int panel) = 0;
    virtual void Show_Main_Menu() = 0;
    virtual void Leave_Main_Menu() = 0;
    virtual void Set_Status_Hint(const QString& hint) = 0;
    virtual void Clear_Status_Hint() = 0;
    // The button Escape presses.
    virtual void Set_Cancel_Button(QAbstractButton* button) = 0;
    virtual void Set_Help_Context(int context) = 0;
    virtual void Set_Form_Enabled(bool enabled) = 0;
};

}  // namespace vantor
