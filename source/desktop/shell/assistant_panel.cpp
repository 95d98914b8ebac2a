#include "desktop/shell/assistant_panel.h"

#include <algorithm>
#include <initializer_list>

#include "desktop/shell/assistant_placement.h"
#include "resources/resource_ids.h"

namespace wl {

namespace {

using platform::colour;
using platform::rect;

platform::dialog_service& dialogs() { return platform::current_dialogs(); }

constexpr const char* setting_up_title = "Finish setting up the Wendlow Assistant";
constexpr const char* manual_link = "Download and install it manually";
constexpr const char* runtime_missing_body =
    "The Assistant window runs on Microsoft Edge WebView2, a free Windows component that isn't on this PC yet. ";

constexpr std::int32_t panel_controls[] = {IDC_PANEL_ICON,          IDC_PANEL_TITLE,         IDC_PANEL_BODY,
                                           IDC_PANEL_DETAIL,        IDC_PANEL_PROGRESS,      IDC_PANEL_DOWNLOAD_LINK,
                                           IDC_PANEL_SIGN_IN_LINK,  IDC_PANEL_PRIMARY,       IDC_PANEL_SECONDARY};

rect at(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return rect{x, y, x + width, y + height};
}

}  // namespace

panel_content content_for(std::int32_t state, bool signed_in, const std::string& detail) {
    const std::string tracking =
        signed_in ? "Wendlow is still tracking your time as usual; only the Assistant window is waiting on it."
                  : "Wendlow isn't tracking until you sign in; you can do that from your browser now, and the "
                    "Assistant window will work once WebView2 is installed.";
    const std::string sign_in = signed_in ? "" : "Sign in to Wendlow";
    panel_content shown;
    switch (state) {
    case PANEL_RUNTIME_MISSING:
        shown.title = setting_up_title;
        shown.body = runtime_missing_body + tracking;
        shown.detail = "Installing takes a few minutes and downloads about 150 MB from Microsoft. No administrator "
                       "password is needed.";
        shown.sign_in_link = sign_in;
        shown.primary = "Install now";
        shown.secondary = "Not now";
        break;
    case PANEL_RUNTIME_MISSING_NO_INSTALLER:
        shown.title = setting_up_title;
        shown.body = runtime_missing_body + tracking;
        shown.detail = "The WebView2 installer isn't included with this copy of Wendlow. Install it from Microsoft, "
                       "then open the Assistant again.";
        shown.download_link = manual_link;
        shown.sign_in_link = sign_in;
        shown.secondary = "Not now";
        break;
    case PANEL_INSTALLING:
        shown.title = "Installing Microsoft Edge WebView2...";
        shown.body = "Downloading from Microsoft. You can close this window; the Assistant will open on its own when "
                     "the install finishes.";
        shown.secondary = "Close";
        shown.progress = true;
        break;
    case PANEL_INSTALL_FAILED:
        shown.error_icon = true;
        shown.title = "The WebView2 download didn't finish";
        shown.body = "Check your internet connection and try again. On a work computer, your IT team may need to "
                     "allow this download; a blocked download is usually a company policy, not a fault on your PC.";
        shown.detail = detail;
        shown.download_link = manual_link;
        shown.sign_in_link = sign_in;
        shown.primary = "Try again";
        shown.secondary = "Not now";
        break;
    case PANEL_STARTING:
        shown.title = "Starting the Wendlow Assistant...";
        shown.body = "One moment.";
        shown.secondary = "Close";
        shown.progress = true;
        break;
    case PANEL_START_FAILED:
        shown.error_icon = true;
        shown.title = "The Assistant couldn't start";
        shown.body = std::string("Microsoft Edge WebView2 is installed, but Wendlow couldn't start it. This is usually "
                                 "temporary: try again, or quit and reopen Wendlow. ") +
                     (signed_in ? "Tracking is unaffected." : "Sign in from your browser meanwhile so tracking can start.");
        shown.detail = detail;
        shown.sign_in_link = sign_in;
        shown.primary = "Try again";
        shown.secondary = "Not now";
        break;
    default: break;
    }
    return shown;
}

panel_colours colours_for(bool dark) {
    if (dark) {
        return panel_colours{{10, 10, 10},    {28, 28, 28},    {52, 52, 52},   {120, 170, 255},
                             {230, 230, 230}, {160, 160, 160}, {100, 160, 255}};
    }
    return panel_colours{{253, 253, 253}, {240, 240, 240}, {223, 223, 223}, {0, 51, 153},
                         {26, 26, 26},    {90, 90, 90},    {0, 103, 192}};
}

panel_layout layout_for(std::int32_t client_width, std::int32_t client_height, std::uint32_t dpi,
                        bool primary_shown) {
    const auto px = [dpi](std::int32_t length) {
        return assistant_placement::scale_for_dpi(length, static_cast<std::int32_t>(dpi));
    };
    const std::int32_t margin = px(21);
    const std::int32_t footer_height = px(58);
    const std::int32_t text_left = px(21 + 32 + 16);
    const std::int32_t text_width = std::max(0, client_width - margin - text_left);
    const std::int32_t right_edge = client_width - margin;
    const std::int32_t button_width = px(120);
    const std::int32_t button_height = px(28);
    const std::int32_t link_height = px(18);

    panel_layout placed;
    placed.footer_top = client_height - footer_height;
    placed.icon = at(margin, margin, px(36), px(36));
    placed.title = at(text_left, margin, text_width, px(52));
    placed.body = at(text_left, px(79), text_width, px(64));
    placed.detail = at(text_left, px(151), text_width, px(36));
    placed.progress = at(text_left, px(155), text_width, px(14));
    placed.download_link = at(text_left, px(193), text_width, link_height);
    const std::int32_t button_top = placed.footer_top + (footer_height - button_height) / 2;
    placed.secondary = at(right_edge - button_width, button_top, button_width, button_height);
    placed.primary = at(right_edge - 2 * button_width - px(8), button_top, button_width, button_height);
    std::int32_t link_width = right_edge - button_width - margin - px(12);
    if (primary_shown) link_width -= px(128);
    placed.sign_in_link = at(margin, placed.footer_top + (footer_height - link_height) / 2, std::max(0, link_width),
                             link_height);
    return placed;
}

assistant_panel::~assistant_panel() { release(); }

void assistant_panel::make_fonts(std::uint32_t dpi) {
    if (dpi == font_dpi_ && title_font_) return;
    platform::dialog_service& system = dialogs();
    for (platform::font_handle* font : {&title_font_, &body_font_, &link_font_}) {
        if (*font) system.delete_font(*font);
    }
    title_font_ = system.create_font("Segoe UI", 12, dpi, false);
    body_font_ = system.create_font("Segoe UI", 9, dpi, false);
    link_font_ = system.create_font("Segoe UI", 9, dpi, true);
    font_dpi_ = dpi;
    // The icon follows the fonts' size.
    if (icon_) system.destroy_icon(icon_);
    icon_ = platform::icon_handle();
}

void assistant_panel::make_brushes(bool dark) {
    platform::dialog_service& system = dialogs();
    colours_ = colours_for(dark);
    const platform::brush_handle brush = system.create_solid_brush(colours_.background);
    const platform::brush_handle footer = system.create_solid_brush(colours_.footer);
    // The controls still hold the old ones until they repaint: replaced first, deleted after.
    if (brush_) system.delete_brush(brush_);
    if (footer_brush_) system.delete_brush(footer_brush_);
    brush_ = brush;
    footer_brush_ = footer;
}

void assistant_panel::update(platform::native_window window, std::int32_t state, const std::string& detail, bool dark,
                             bool signed_in) {
    if (state == PANEL_HIDDEN) return;
    platform::dialog_service& system = dialogs();
    const std::uint32_t dpi = system.dpi_of(window);
    make_fonts(dpi);
    system.set_control_font(window, IDC_PANEL_TITLE, title_font_);
    for (const std::int32_t id : {IDC_PANEL_BODY, IDC_PANEL_DETAIL, IDC_PANEL_PRIMARY, IDC_PANEL_SECONDARY}) {
        system.set_control_font(window, id, body_font_);
    }
    for (const std::int32_t id : {IDC_PANEL_DOWNLOAD_LINK, IDC_PANEL_SIGN_IN_LINK}) {
        system.set_control_font(window, id, link_font_);
    }
    make_brushes(dark);

    const panel_content shown = content_for(state, signed_in, detail);
    if (!icon_ || icon_is_error_ != shown.error_icon) {
        if (icon_) system.destroy_icon(icon_);
        const std::int32_t size = assistant_placement::scale_for_dpi(32, static_cast<std::int32_t>(dpi));
        icon_ = shown.error_icon ? system.load_error_icon(size) : system.load_icon(IDI_WENDLOW, size);
        icon_is_error_ = shown.error_icon;
    }
    system.set_control_icon(window, IDC_PANEL_ICON, icon_);
    const std::pair<std::int32_t, const std::string*> texts[] = {
        {IDC_PANEL_TITLE, &shown.title},          {IDC_PANEL_BODY, &shown.body},
        {IDC_PANEL_DETAIL, &shown.detail},        {IDC_PANEL_DOWNLOAD_LINK, &shown.download_link},
        {IDC_PANEL_SIGN_IN_LINK, &shown.sign_in_link}, {IDC_PANEL_PRIMARY, &shown.primary},
        {IDC_PANEL_SECONDARY, &shown.secondary}};
    for (const auto& text : texts) system.set_control_text(window, text.first, *text.second);

    for (const std::int32_t id : {IDC_PANEL_ICON, IDC_PANEL_TITLE, IDC_PANEL_BODY}) system.show_control(window, id, true);
    system.show_control(window, IDC_PANEL_DETAIL, !shown.progress && !shown.detail.empty());
    system.show_control(window, IDC_PANEL_DOWNLOAD_LINK, !shown.download_link.empty());
    system.show_control(window, IDC_PANEL_SIGN_IN_LINK, !shown.sign_in_link.empty());
    system.show_control(window, IDC_PANEL_PRIMARY, !shown.primary.empty());
    system.show_control(window, IDC_PANEL_SECONDARY, !shown.secondary.empty());
    system.set_marquee(window, IDC_PANEL_PROGRESS, shown.progress);
    system.show_control(window, IDC_PANEL_PROGRESS, shown.progress);

    primary_shown_ = !shown.primary.empty();
    const std::int32_t default_id = primary_shown_ ? IDC_PANEL_PRIMARY : IDC_PANEL_SECONDARY;
    system.set_default_id(window, default_id);
    system.set_default_button_style(window, IDC_PANEL_PRIMARY, default_id == IDC_PANEL_PRIMARY);
    system.set_default_button_style(window, IDC_PANEL_SECONDARY, default_id == IDC_PANEL_SECONDARY);
    const std::int32_t focused = system.focused_control(window);
    if (focused == 0 || !system.is_control_visible(window, focused)) system.focus_control(window, default_id);
    lay_out(window);
}

void assistant_panel::lay_out(platform::native_window window) {
    platform::dialog_service& system = dialogs();
    const rect client = system.client_rect(window);
    const panel_layout placed = layout_for(client.width(), client.height(), system.dpi_of(window), primary_shown_);
    footer_top_ = placed.footer_top;
    const std::pair<std::int32_t, rect> bounds[] = {
        {IDC_PANEL_ICON, placed.icon},          {IDC_PANEL_TITLE, placed.title},
        {IDC_PANEL_BODY, placed.body},          {IDC_PANEL_DETAIL, placed.detail},
        {IDC_PANEL_PROGRESS, placed.progress},  {IDC_PANEL_DOWNLOAD_LINK, placed.download_link},
        {IDC_PANEL_SIGN_IN_LINK, placed.sign_in_link}, {IDC_PANEL_PRIMARY, placed.primary},
        {IDC_PANEL_SECONDARY, placed.secondary}};
    for (const auto& each : bounds) system.set_control_bounds(window, each.first, each.second);
}

void assistant_panel::hide(platform::native_window window) {
    platform::dialog_service& system = dialogs();
    system.set_marquee(window, IDC_PANEL_PROGRESS, false);
    for (const std::int32_t id : panel_controls) system.show_control(window, id, false);
}

bool assistant_panel::paint_background(platform::native_window window, platform::painter& paint) const {
    const rect client = dialogs().client_rect(window);
    paint.fill(client, brush_);
    paint.fill(rect{0, footer_top_, client.right, client.bottom}, footer_brush_);
    paint.fill(rect{0, footer_top_, client.right, footer_top_ + 1}, colours_.separator);
    return true;
}

std::optional<platform::control_colours> assistant_panel::control_colour(std::int32_t control_id) const {
    platform::control_colours drawn;
    drawn.background = brush_;
    switch (control_id) {
    case IDC_PANEL_ICON: drawn.text = colours_.body; break;
    case IDC_PANEL_TITLE: drawn.text = colours_.title; break;
    case IDC_PANEL_BODY: drawn.text = colours_.body; break;
    case IDC_PANEL_DETAIL: drawn.text = colours_.detail; break;
    case IDC_PANEL_DOWNLOAD_LINK: drawn.text = colours_.link; break;
    case IDC_PANEL_SIGN_IN_LINK:
        drawn.text = colours_.link;
        drawn.background = footer_brush_;
        break;
    default: return std::nullopt;
    }
    return drawn;
}

platform::cursor_kind assistant_panel::cursor_over(std::int32_t control_id) {
    return control_id == IDC_PANEL_DOWNLOAD_LINK || control_id == IDC_PANEL_SIGN_IN_LINK ? platform::cursor_kind::hand
                                                                                         : platform::cursor_kind::standard;
}

void assistant_panel::release() {
    // Nothing to give back when nothing was made (and no service to ask).
    if (!title_font_ && !body_font_ && !link_font_ && !icon_ && !brush_ && !footer_brush_) {
        font_dpi_ = 0;
        return;
    }
    platform::dialog_service& system = dialogs();
    for (platform::font_handle* font : {&title_font_, &body_font_, &link_font_}) {
        if (*font) system.delete_font(*font);
        *font = platform::font_handle();
    }
    for (platform::brush_handle* brush : {&brush_, &footer_brush_}) {
        if (*brush) system.delete_brush(*brush);
        *brush = platform::brush_handle();
    }
    if (icon_) system.destroy_icon(icon_);
    icon_ = platform::icon_handle();
    font_dpi_ = 0;
}

}  // namespace wl
