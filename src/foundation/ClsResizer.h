#pragma once
// Keeps a window's layout proportional to its size.
//
// Windows are laid out at their designed geometry with absolute positions.
// Initialise records every control's geometry, font size and border width;
// Resize lays each control out again for the window's current size: x and y
// scale positions and sizes, the smaller of the two scales fonts and border
// widths, single-line boxes keep their natural height, date boxes take that
// height, and the columns of report lists and grids keep their share of the
// control's width.
//
// Controls are the widgets placed by the window's own code: children of the
// window, of plain containers (QWidget, QFrame, QGroupBox and the like), of
// tab and stack pages and of a main window's central widget. Widgets placed
// by a layout, the parts of compound widgets (a combo's line edit, a list's
// scroll bars) and child windows are left alone.
//
// Sizes of the window (MinWidth, MinHeight) are in twips; a pixel is 15 twips.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;

namespace vantor {

class ClsResizer : public QObject {
    Q_OBJECT
public:
    enum Kind { Other = 0, Line = 1, ReportList = 2, Grid = 4, SingleLineText = 5, MaskedEdit = 6 };

    static constexpr int TwipsPerPixel = 15;
    // A combo box with more rows than this is measured as an empty box of
    // its font: its rows are taken to be one line of text each.
    static constexpr int LongList = 1000;
    // Errors raised as VbError: recording a control, and laying out or attaching.
    static constexpr int ErrGetMySizes = -2147220904;
    static constexpr int ErrResizeAll = -2147220903;

    // The design geometry of one control (pixels, in its container).
    struct ControlSizeRec {
        double Left = 0, Top = 0, Width = 0, Height = 0;
        double FontSize = 0;  // points; 0 for no font size to scale
        int BorderWidth = 0;  // 0 for no border to scale
        Kind kind = Other;
        QPointer<QWidget> control;
    };

    explicit ClsResizer(QObject* parent = nullptr);
    ~ClsResizer() override;

    long MinWidth() const { return minWidth_; }
    void setMinWidth(long twips) { minWidth_ = twips; }
    long MinHeight() const { return minHeight_; }
    void setMinHeight(long twips) { minHeight_ = twips; }
    bool ResizeEnabled() const { return resizeEnabled_; }
    void setResizeEnabled(bool on) { resizeEnabled_ = on; }

    // Records the window and all its controls.
    void Initialise(QWidget* window);
    // Records one control as the next one (Initialise calls it for each).
    void StoreControl(QWidget* control);
    // Lays the window out for its current size. Before Initialise it only
    // records the window.
    void Resize(QWidget* window);

    // Lays the window out on each of its resize events, so the window need
    // not forward them (calling Resize as well does no harm).
    void Attach(QWidget* window);

    // Forgets the size of the last layout, so the next Resize lays the window
    // out even at the same size (for a size that came while resizing was off).
    void Invalidate() { lastWidth_ = lastHeight_ = -1; }

    bool NeedsInit() const { return needsInit_; }
    // The size of the scaled area (a main window's central widget, else the
    // window) when the controls were recorded, pixels.
    int InitScaleWidth() const { return initScaleWidth_; }
    int InitScaleHeight() const { return initScaleHeight_; }
    bool Busy() const { return busy_; }
    int ControlCount() const { return int(sizes_.size()); }
    const std::vector<ControlSizeRec>& Sizes() const { return sizes_; }
    // The controls Initialise would record for `window`, in order.
    static QList<QWidget*> Controls(QWidget* window);

signals:
    // Raised for each control before it is laid out; set cancel to leave the
    // control as it is this time.
    void PreResize(QWidget* control, bool& cancel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut(QWidget* window, double x, double y);
    void layOutControl(const ControlSizeRec& r, double x, double y, double m, int& textHeight);
    // The natural height of a combo box for its font.
    int comboHeight(QComboBox& box);

    long minWidth_ = 0;
    long minHeight_ = 0;
    bool resizeEnabled_ = true;
    bool needsInit_ = true;
    bool busy_ = false;
    int initScaleWidth_ = 0;
    int initScaleHeight_ = 0;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    std::vector<ControlSizeRec> sizes_;
    QPointer<QWidget> attached_;
    std::unique_ptr<QComboBox> emptyBox_;  // measures boxes with long lists
};

namespace MStock {

// The program's main window: the one set with Set_Main_Window, else the
// top-level widget named "FmStock"; nullptr when there is none.
QWidget* Main_Window();
void Set_Main_Window(QWidget* window);

// Gives a window its resizer (owned by the window, attached to its resize
// events) with the window's design size as minimum, records its controls and
// sizes it in proportion to the main window: width x mainWidth / 9600 twips,
// height x mainHeight / 7200 twips, each cut to the screen. With design sizes
// given (twips) the window is first set to that size. `mainWindow` defaults
// to Main_Window(); without one the window keeps its design size.
ClsResizer* Init_Form_Resizer(QWidget& window, int designWidthTwips = 0, int designHeightTwips = 0,
                              QWidget* mainWindow = nullptr);

}  // namespace MStock

}  // namespace vantor
