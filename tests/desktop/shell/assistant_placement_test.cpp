#include "desktop/shell/assistant_placement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace wl {
namespace assistant_placement {

std::ostream& operator<<(std::ostream& out, const window_size& size) {
    return out << "{x " << size.x << ", y " << size.y << ", " << size.width << " x " << size.height << ", client "
               << size.client_width << " x " << size.client_height << "}";
}

namespace {

// Frames of a captioned dialog as the system reports them at each DPI.
constexpr frame_thickness frame_96{8, 31, 8, 8};
constexpr frame_thickness frame_144{11, 45, 11, 11};
constexpr frame_thickness frame_192{16, 61, 16, 16};

TEST(AssistantPlacementTest, LengthsScaleWithTheDpiRoundedToTheNearestPixel) {
    struct row {
        std::int32_t length, dpi, expected;
    };
    const std::vector<row> rows = {
        {20, 96, 20},   {20, 120, 25},  {20, 144, 30},  {20, 192, 40},  {20, 72, 15},
        {301, 144, 452},                   // 451.5 rounds up
        {1, 144, 2},    {-3, 144, -5},     // halves away from zero
        {300, 0, 300},  {300, -96, 300},   // a window whose DPI is unknown counts as 96
        {2000000000, 192, 2147483647},     // no overflow
    };
    for (const row& each : rows) {
        EXPECT_EQ(scale_for_dpi(each.length, each.dpi), each.expected) << each.length << " at " << each.dpi;
    }
}

TEST(AssistantPlacementTest, PlacesTheWindowInTheTopRightCornerOfItsWorkArea) {
    struct row {
        std::string name;
        rectangle work_area;
        std::int32_t dpi;
        std::int32_t page_width, page_height;  // 0: the page asked for nothing
        frame_thickness frame;
        window_size expected;
    };
    const std::vector<row> rows = {
        {"taskbar at the bottom", {0, 0, 1920, 1040}, 96, 0, 0, frame_96, {1584, 20, 316, 239, 300, 200}},
        {"taskbar at the top", {0, 40, 1920, 1080}, 96, 0, 0, frame_96, {1584, 60, 316, 239, 300, 200}},
        {"taskbar on the right", {0, 0, 1858, 1080}, 96, 0, 0, frame_96, {1522, 20, 316, 239, 300, 200}},
        {"taskbar on the left", {62, 0, 1920, 1080}, 96, 0, 0, frame_96, {1584, 20, 316, 239, 300, 200}},
        {"second monitor at 144 DPI", {1920, 0, 4480, 1380}, 144, 0, 0, frame_144, {3978, 30, 472, 356, 450, 300}},
        {"monitor left of the primary at 192 DPI", {-3840, 80, 0, 2160}, 192, 0, 0, frame_192,
         {-672, 120, 632, 477, 600, 400}},
        {"monitor above the primary", {0, -1080, 1920, -40}, 96, 0, 0, frame_96, {1584, -1060, 316, 239, 300, 200}},
        {"page size at 144 DPI", {0, 0, 2560, 1400}, 144, 500, 700, frame_144, {1758, 30, 772, 1106, 750, 1050}},
        {"odd page size at 144 DPI", {0, 0, 2560, 1400}, 144, 301, 201, frame_144, {2056, 30, 474, 358, 452, 302}},
        {"page larger than the work area", {0, 0, 1920, 1040}, 96, 3000, 2000, frame_96,
         {0, 20, 1900, 1020, 1884, 981}},
        {"page larger than the work area at 192 DPI", {-3840, 80, 0, 2160}, 192, 3000, 2000, frame_192,
         {-3840, 120, 3800, 2040, 3768, 1963}},
        {"negative page size counts as unset", {0, 0, 1920, 1040}, 96, -5, -1, frame_96,
         {1584, 20, 316, 239, 300, 200}},
        {"work area narrower than the margin", {0, 0, 10, 10}, 96, 0, 0, frame_96, {-11, 20, 1, 1, 1, 1}},
    };
    for (const row& each : rows) {
        EXPECT_EQ(place(each.work_area, each.dpi, each.page_width, each.page_height, each.frame), each.expected)
            << each.name;
    }
}

TEST(AssistantPlacementTest, AppliesThePageSizeInsideTheWorkArea) {
    const rectangle work{0, 0, 1920, 1040};
    const rectangle placed{1584, 20, 1900, 259};  // as placed at 96 DPI with no size from the page
    struct row {
        std::string name;
        std::int32_t width, height, dpi;
        rectangle work_area, current;
        frame_thickness frame;
        window_size expected;
        bool grows;
    };
    const std::vector<row> rows = {
        {"wider: moves left to end 20 pixels from the right edge", 500, 200, 96, work, placed, frame_96,
         {1384, 20, 516, 239, 500, 200}, true},
        {"height 0 gets height 1", 300, 0, 96, work, placed, frame_96, {1584, 20, 316, 40, 300, 1}, false},
        {"width 0 gets width 1", 0, 200, 96, work, placed, frame_96, {1584, 20, 17, 239, 1, 200}, false},
        {"taller than the work area less the margin is cut", 300, 5000, 96, work, placed, frame_96,
         {1584, 20, 316, 1020, 300, 981}, true},
        {"wider than the work area is cut and starts at its left edge", 3000, 200, 96, work, placed, frame_96,
         {0, 20, 1900, 239, 1884, 200}, true},
        {"taskbar on the left: never left of the work area", 3000, 200, 96, {62, 0, 1920, 1080}, placed, frame_96,
         {62, 20, 1838, 239, 1822, 200}, true},
        {"growing past the bottom moves up", 300, 400, 96, work, {100, 700, 416, 939}, frame_96,
         {100, 601, 316, 439, 300, 400}, true},
        {"a window dragged off the left edge comes back", 300, 200, 96, work, {-200, 20, 116, 259}, frame_96,
         {0, 20, 316, 239, 300, 200}, false},
        {"a window dragged above the top comes back", 300, 200, 96, work, {1584, -100, 1900, 139}, frame_96,
         {1584, 0, 316, 239, 300, 200}, false},
        {"144 DPI on a second monitor", 500, 700, 144, {1920, 0, 4480, 1380}, {3978, 30, 4450, 386}, frame_144,
         {3678, 30, 772, 1106, 750, 1050}, true},
        {"192 DPI, smaller", 250, 150, 192, {-3840, 80, 0, 2160}, {-672, 120, -40, 597}, frame_192,
         {-672, 120, 532, 377, 500, 300}, false},
        {"taller only", 300, 300, 96, work, placed, frame_96, {1584, 20, 316, 339, 300, 300}, true},
    };
    for (const row& each : rows) {
        const sizing sized = apply_size(each.width, each.height, each.dpi, each.work_area, each.current, each.frame);
        EXPECT_EQ(sized.size, each.expected) << each.name;
        EXPECT_EQ(sized.grows, each.grows) << each.name;
    }
}

sizing grown(std::int32_t client_width, std::int32_t client_height) {
    sizing sized;
    sized.size = {1000, 20, client_width + 16, client_height + 39, client_width, client_height};
    sized.grows = true;
    return sized;
}

TEST(AssistantPlacementTest, GrowingWaitsForThePageOrTheTimerShrinkingDoesNot) {
    resize_protocol protocol;
    EXPECT_TRUE(protocol.begin(grown(500, 200), true));
    EXPECT_TRUE(protocol.pending());
    EXPECT_FALSE(protocol.acknowledge(495, 200)) << "5 pixels off the pending client width";
    EXPECT_FALSE(protocol.acknowledge(500, 205));
    EXPECT_TRUE(protocol.pending());
    const auto by_timer = protocol.timer_expired();
    ASSERT_TRUE(by_timer);
    EXPECT_EQ(*by_timer, grown(500, 200).size);
    EXPECT_FALSE(protocol.pending());
    EXPECT_FALSE(protocol.timer_expired()) << "committed once";

    EXPECT_TRUE(protocol.begin(grown(600, 300), true));
    const auto by_page = protocol.acknowledge(604, 296);  // within 4 pixels each way
    ASSERT_TRUE(by_page);
    EXPECT_EQ(*by_page, grown(600, 300).size);
    EXPECT_FALSE(protocol.acknowledge(600, 300)) << "a late acknowledgement";

    sizing smaller = grown(200, 100);
    smaller.grows = false;
    EXPECT_FALSE(protocol.begin(smaller, true)) << "a shrinking window is sized at once";
    EXPECT_FALSE(protocol.pending());
    EXPECT_FALSE(protocol.begin(grown(800, 600), false)) << "without a view nothing waits for the page";
    EXPECT_FALSE(protocol.timer_expired());
}

TEST(AssistantPlacementTest, ANewerSizeReplacesTheOneStillWaiting) {
    resize_protocol protocol;
    ASSERT_TRUE(protocol.begin(grown(500, 200), true));
    const std::int32_t first = protocol.serial();
    ASSERT_TRUE(protocol.begin(grown(700, 400), true));
    EXPECT_FALSE(protocol.commit(first)) << "the first request's timer";
    EXPECT_FALSE(protocol.acknowledge(500, 200)) << "the page laid out at the first size";
    const auto latest = protocol.acknowledge(700, 400);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->client_width, 700);

    ASSERT_TRUE(protocol.begin(grown(900, 500), true));
    sizing smaller = grown(300, 200);
    smaller.grows = false;
    EXPECT_FALSE(protocol.begin(smaller, true));
    EXPECT_FALSE(protocol.timer_expired()) << "the shrink dropped the waiting growth";

    ASSERT_TRUE(protocol.begin(grown(900, 500), true));
    protocol.cancel();
    EXPECT_FALSE(protocol.acknowledge(900, 500)) << "the window went away";
    EXPECT_FALSE(protocol.timer_expired());
}

}  // namespace
}  // namespace assistant_placement
}  // namespace wl
