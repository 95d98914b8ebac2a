#pragma once
// The native panel the Assistant window shows in place of its page while
// the browser control is missing, being installed, starting or broken: an
// icon, a title, a body, a detail line, a marquee, two links and two
// buttons (controls 311 to 319 of dialog 124), in a light or dark scheme,
// laid out at the window's DPI.
//
// What the panel says in each state and where its controls go are plain
// functions (content_for, layout_for); assistant_panel holds the fonts,
// brushes and icon it draws with and puts the content on the window's
// controls. When a state is entered and what its buttons do is the
// window's (assistant_window.h).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dialogs.h"

namespace wl {

// The panel's states (0: hidden, the page is shown).
enum panel_state : std::int32_t {
    PANEL_HIDDEN = 0,
    PANEL_RUNTIME_MISSING = 1,          // the runtime's installer ships beside the program
    PANEL_RUNTIME_MISSING_NO_INSTALLER = 2,
    PANEL_INSTALLING = 3,
    PANEL_INSTALL_FAILED = 4,
    PANEL_STARTING = 5,
    PANEL_START_FAILED = 6,              // the runtime is there, the control did not start
};

// What one state shows; an empty text is a control not shown.
struct panel_content {
    bool error_icon = false;  // the system's error icon, else the program's
    std::string title;
    std::string body;
    std::string detail;
    std::string download_link;  // 316
    std::string sign_in_link;   // 317
    std::string primary;        // 318
    std::string secondary;      // 319
    bool progress = false;
};
panel_content content_for(std::int32_t state, bool signed_in, const std::string& detail);

struct panel_colours {
    platform::colour background;
    platform::colour footer;
    platform::colour separator;
    platform::colour title;
    platform::colour body;
    platform::colour detail;
    platform::colour link;
};
panel_colours colours_for(bool dark);

// Where the controls go in a client area of this size at this DPI.
struct panel_layout {
    std::int32_t footer_top = 0;
    platform::rect icon, title, body, detail, progress, download_link, sign_in_link, primary, secondary;
};
panel_layout layout_for(std::int32_t client_width, std::int32_t client_height, std::uint32_t dpi,
                        bool primary_shown);

class assistant_panel {
public:
    assistant_panel() = default;
    ~assistant_panel();
    assistant_panel(const assistant_panel&) = delete;
    assistant_panel& operator=(const assistant_panel&) = delete;

    // Puts a state's content on the window's controls: fonts for its DPI
    // (made again when it changed), new brushes for the scheme, texts, icon,
    // which controls show, the marquee, the default button and, when the
    // keyboard focus is on none of the window's visible controls, the focus.
    void update(platform::native_window window, std::int32_t state, const std::string& detail, bool dark,
                bool signed_in);
    // Places the controls for the window's client area and DPI.
    void lay_out(platform::native_window window);
    // Hides the nine controls and stops the marquee.
    void hide(platform::native_window window);

    // Painting while the panel is shown.
    bool paint_background(platform::native_window window, platform::painter& paint) const;
    std::optional<platform::control_colours> control_colour(std::int32_t control_id) const;
    static platform::cursor_kind cursor_over(std::int32_t control_id);

    // The window is going: every drawing object is deleted and the fonts'
    // DPI forgotten.
    void release();

private:
    void make_fonts(std::uint32_t dpi);
    void make_brushes(bool dark);

    platform::font_handle title_font_;
    platform::font_handle body_font_;
    platform::font_handle link_font_;
    std::uint32_t font_dpi_ = 0;
    platform::icon_handle icon_;
    bool icon_is_error_ = false;
    platform::brush_handle brush_;
    platform::brush_handle footer_brush_;
    panel_colours colours_ = colours_for(false);
    bool primary_shown_ = false;
    std::int32_t footer_top_ = 0;
};

}  // namespace wl
