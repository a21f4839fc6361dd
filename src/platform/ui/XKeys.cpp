/*
 * Turns raw X key events into QKeyEvents and hands the X keyboard focus to a window, acting only
 * when the application runs on the xcb platform. X_Key_Event checks that the native event is a key
 * press or release and takes the keyboard state from a cached xkb keymap read from the server. It
 * resolves the keysym with the event's modifiers and layout group and maps it to a Qt key through
 * Key_Of_Symbol. The keymap is one function-local static, read again once it is two seconds old.
 * Its context and XKB extension setup are made once and kept.
 */
#include "platform/ui/XKeys.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace vantor::ui {

namespace {

// How long a keymap read from the server serves before it is read again
// (the user may have switched the layout meanwhile).
constexpr qint64 kKeymapLifeMs = 2000;

// The keyboard's layout as the X server has it.
class XKeymap {
public:
    ~XKeymap() { clear(); }

    xkb_state* state(xcb_connection_t* connection)
    {
        // The cached state serves only while it is non-null and younger than kKeymapLifeMs;
        // otherwise the keymap and state are dropped and read again.
        if (state_ && read_.elapsed() < kKeymapLifeMs)
            return state_;
        clear();
        // The context is kept across reads; if creating it fails, null is returned and the next
        // call tries again.
        if (!context_ && !(context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS)))
            return nullptr;
        // The XKB extension is set up once; a failed setup leaves setUp_ false, so a later call
        // retries it.
        if (!setUp_ && !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                    XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                                    nullptr, nullptr, nullptr, nullptr))
            return nullptr;
        setUp_ = true;
        const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
        // A negative id means the server named no core keyboard.
        if (device < 0)
            return nullptr;
        keymap_ = xkb_x11_keymap_new_from_device(context_, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        // If the keymap cannot be read, state_ stays null, and the check at the top then makes the
        // next call read again at once.
        state_ = keymap_ ? xkb_state_new(keymap_) : nullptr;
        read_.start();
        return state_;
    }

private:
    void clear()
    {
        xkb_state_unref(state_);
        xkb_keymap_unref(keymap_);
        state_ = nullptr;
        keymap_ = nullptr;
    }

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    bool setUp_ = false;
    // Restarted at each read; it gives the keymap's age against kKeymapLifeMs.
    QElapsedTimer read_;
};

XKeymap& keymap()
{
    static XKeymap k;
    return k;
}

// The core protocol's modifier bits.
constexpr quint16 kShift = XCB_MOD_MASK_SHIFT, kControl = XCB_MOD_MASK_CONTROL, kAlt = XCB_MOD_MASK_1,
                  kMeta = XCB_MOD_MASK_4;

const xcb_key_press_event_t* keyEvent(const void* xcbEvent)
{
    const auto* e = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // The top bit of response_type marks an event sent by another client; masking it off lets such
    // key events count too.
    const uint8_t type = e->response_type & ~0x80;
    // X key press and release events share one layout, so a release is read through the press
    // type.
    return type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE ? static_cast<const xcb_key_press_event_t*>(xcbEvent)
                                                            : nullptr;
}

// The application's connection to the X server; none on another platform
// (the offscreen one may answer for X too, without a connection of its own).
xcb_connection_t* xConnection()
{
    // Another platform may still run without an X connection, so only the xcb platform's native
    // interface is asked for one.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

quint32 X_Key_Window(const void* xcbEvent)
{
    const xcb_key_press_event_t* e = keyEvent(xcbEvent);
    return e ? e->event : 0;
}

void X_Give_Keyboard(const QWidget& window)
{
    xcb_connection_t* connection = xConnection();
    // The window must be shown and have its native window made; otherwise there is no X window to
    // focus.
    if (!connection || !window.isVisible() || !window.windowHandle() || !window.windowHandle()->handle())
        return;
    // XCB_INPUT_FOCUS_PARENT makes the focus revert to the parent window if this one becomes
    // unviewable. The flush sends the request now rather than with a later batch.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

XKeyCode Key_Of_Symbol(quint32 keysym, char32_t utf32)
{
    struct Named {
        quint32 sym;
        int key;
    };
    static constexpr Named named[] = {
        {XKB_KEY_Return, Qt::Key_Return},     {XKB_KEY_Tab, Qt::Key_Tab},
        {XKB_KEY_ISO_Left_Tab, Qt::Key_Backtab}, {XKB_KEY_Escape, Qt::Key_Escape},
        {XKB_KEY_BackSpace, Qt::Key_Backspace}, {XKB_KEY_Delete, Qt::Key_Delete},
        {XKB_KEY_Insert, Qt::Key_Insert},     {XKB_KEY_Home, Qt::Key_Home},
        {XKB_KEY_End, Qt::Key_End},           {XKB_KEY_Left, Qt::Key_Left},
        {XKB_KEY_Up, Qt::Key_Up},             {XKB_KEY_Right, Qt::Key_Right},
        {XKB_KEY_Down, Qt::Key_Down},         {XKB_KEY_Prior, Qt::Key_PageUp},
        {XKB_KEY_Next, Qt::Key_PageDown},     {XKB_KEY_Shift_L, Qt::Key_Shift},
        {XKB_KEY_Shift_R, Qt::Key_Shift},     {XKB_KEY_Control_L, Qt::Key_Control},
        {XKB_KEY_Control_R, Qt::Key_Control}, {XKB_KEY_Alt_L, Qt::Key_Alt},
        {XKB_KEY_Alt_R, Qt::Key_Alt},         {XKB_KEY_Super_L, Qt::Key_Meta},
        {XKB_KEY_Super_R, Qt::Key_Meta},      {XKB_KEY_ISO_Level3_Shift, Qt::Key_AltGr},
        {XKB_KEY_Caps_Lock, Qt::Key_CapsLock}, {XKB_KEY_Num_Lock, Qt::Key_NumLock},
        {XKB_KEY_Menu, Qt::Key_Menu},
        // the keypad's own keys
        {XKB_KEY_KP_Enter, Qt::Key_Enter},    {XKB_KEY_KP_Home, Qt::Key_Home},
        {XKB_KEY_KP_End, Qt::Key_End},        {XKB_KEY_KP_Left, Qt::Key_Left},
        {XKB_KEY_KP_Up, Qt::Key_Up},          {XKB_KEY_KP_Right, Qt::Key_Right},
        {XKB_KEY_KP_Down, Qt::Key_Down},      {XKB_KEY_KP_Prior, Qt::Key_PageUp},
        {XKB_KEY_KP_Next, Qt::Key_PageDown},  {XKB_KEY_KP_Insert, Qt::Key_Insert},
        {XKB_KEY_KP_Delete, Qt::Key_Delete},  {XKB_KEY_KP_Begin, Qt::Key_Clear},
    };
    // The keypad range sets the keypad modifier, which the named and character matches carry. For
    // example, KP_Enter lies in it, so it gives Key_Enter with KeypadModifier; the F-keys return
    // without it.
    const bool keypad = keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal;
    const Qt::KeyboardModifiers pad = keypad ? Qt::KeypadModifier : Qt::NoModifier;
    // F-keys map by offset: F5 is F1 plus 4, giving Qt::Key_F1 + 4, which is Key_F5.
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F12)
        return {int(Qt::Key_F1 + (keysym - XKB_KEY_F1)), {}};
    for (const Named& n : named)
        if (n.sym == keysym)
            return {n.key, pad};
    // Other printable characters map to their upper-case code, as Qt's letter keys use the
    // capitals: 'a' (0x61) gives 0x41, Qt::Key_A. Control characters and DEL give no key.
    if (utf32 >= 0x20 && utf32 != 0x7f)
        return {int(QChar::toUpper(utf32)), pad};
    // A dead key types no character (utf32 0), so it gets key 0 and X_Key_Event makes no event of
    // it.
    return {};
}

std::unique_ptr<QKeyEvent> X_Key_Event(const void* xcbEvent)
{
    const xcb_key_press_event_t* e = keyEvent(xcbEvent);
    xcb_connection_t* connection = xConnection();
    if (!e || !connection)
        return nullptr;
    xkb_state* state = keymap().state(connection);
    if (!state)
        return nullptr;
    // The first eight modifiers of a keymap read from the server are the
    // core protocol's; the layout group sits in bits 13 and 14.
    xkb_state_update_mask(state, e->state & 0xff, 0, 0, 0, 0, (e->state >> 13) & 3);
    // e->detail is the X keycode; a keymap read from the X server uses the same keycode numbers,
    // so it is passed straight on.
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, e->detail);
    const XKeyCode code = Key_Of_Symbol(sym, xkb_keysym_to_utf32(sym));
    if (!code.key)
        return nullptr;
    // Shift, Control, Alt and Meta come from the event's own state bits, so they are those held
    // when the key was typed.
    Qt::KeyboardModifiers mods = code.modifiers;
    if (e->state & kShift)
        mods |= Qt::ShiftModifier;
    if (e->state & kControl)
        mods |= Qt::ControlModifier;
    if (e->state & kAlt)
        mods |= Qt::AltModifier;
    if (e->state & kMeta)
        mods |= Qt::MetaModifier;
    // xkb writes the text NUL-terminated and truncates anything longer than the buffer.
    char text[64] = {};
    xkb_state_key_get_utf8(state, e->detail, text, sizeof text);
    const bool press = (e->response_type & ~0x80) == XCB_KEY_PRESS;
    // The X keycode, the keysym and the raw state go in as the native scan code, virtual key and
    // modifiers.
    return std::make_unique<QKeyEvent>(press ? QEvent::KeyPress : QEvent::KeyRelease, code.key, mods, e->detail, sym,
                                       e->state, QString::fromUtf8(text));
}

}  // namespace vantor::ui
