#pragma once
// The help pages: HTML files help/<page>.html of the resource folder, one
// anchor per help context number, opened in the desktop's browser.

#include <QString>
#include <QUrl>

class QWidget;

namespace vantor::ui {

class HelpService {
public:
    virtual ~HelpService() = default;

    // Open `page` ("Helpfile") at `context`; context 0 opens the page at
    // its top (contents). Returns false when the page could not be opened;
    // a service whose answer comes only later says so itself then.
    virtual bool showHelp(const QString& page, int context) = 0;

    static HelpService& instance();
    static HelpService* install(HelpService* service);
};

// The page's address: file://<resourceFolder>/help/<page>.html#<context>.
// `page` may carry an extension ("Helpfile.hlp"); it is dropped. Only the
// file name part of `page` is used, so it cannot point outside help/.
QUrl helpUrl(const QString& resourceFolder, const QString& page, int context);

// Opens `page` at `context` through the installed service; when it cannot
// be opened (no page, no browser), says so with the page's path.
bool Show_Help(const QString& page, int context);
// The text of that message.
QString helpNotOpenedText(const QString& page, int context);

// The help key (F1) of the modal windows: pressed anywhere in a window that
// carries the property "HelpContextID", it opens the help page at that
// context (read when the key is pressed, so a window that changes its
// context with its panels sets the property again). Installed on the
// application once; later calls do nothing.
void Install_Help_Key();
// The help context of a window, as the help key reads it (0: none set).
void Set_Help_Context(QWidget& window, int context);
int Help_Context(const QWidget& window);

class DesktopHelpService : public HelpService {
public:
    // Resource folder: the one set here, or share/vantor beside the program.
    static void setResourceFolder(const QString& folder);
    static QString resourceFolder();

    // Opens the page at its section in the desktop's browser through
    // xdg-open, whatever the desktop: xdg-open is handed a small page of the
    // program's own in its private runtime folder that sends the browser on
    // to the section. False at once when the page is no readable file or
    // there is no xdg-open. xdg-open then runs beside the windows; should it
    // end saying it could not open the page, however late, the service says
    // so itself (helpNotOpenedText).
    bool showHelp(const QString& page, int context) override;

    // Openers started whose answer has not come yet.
    static int pendingOpeners();
};

}  // namespace vantor::ui
