#pragma once
// A window of another program: a plain X window on a connection of its own,
// which the window manager manages as any program's, in the screen's lower
// right corner, clear of the program's windows. It counts the keys that
// reach it.

#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>

namespace vantor::test {

class OtherProgramWindow {
public:
    OtherProgramWindow()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const int16_t x = int16_t(screen->width_in_pixels - 220), y = int16_t(screen->height_in_pixels - 180);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, x, y, 180, 120, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        const char title[] = "Another program";
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        // Where it asked to be (USPosition, USSize), and it takes the keyboard.
        const uint32_t sizeHints[18] = {1 | 2, uint32_t(x), uint32_t(y), 180, 120};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
        const uint32_t wmHints[9] = {1, 1};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                            9, wmHints);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~OtherProgramWindow()
    {
        if (window_) {
            xcb_destroy_window(connection_, window_);
            xcb_flush(connection_);
        }
        xcb_disconnect(connection_);
    }
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

    bool made() const { return window_ != 0; }
    QString id() const { return QString::number(window_); }

    // Whether the X server has given this window the keyboard.
    bool hasKeyboard() const
    {
        if (!window_)
            return false;
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const bool has = r && r->focus == window_;
        std::free(r);
        return has;
    }

    // How many keys have been pressed in this window so far.
    int keysReceived()
    {
        while (xcb_generic_event_t* e = window_ ? xcb_poll_for_event(connection_) : nullptr) {
            if ((e->response_type & 0x7f) == XCB_KEY_PRESS)
                ++keys_;
            std::free(e);
        }
        return keys_;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    int keys_ = 0;
};

}  // namespace vantor::test
