#pragma once
// The Assistant page kept on disk: the Assistant window shows the page from
// the cache folder (folders.h: assistant_cache_folder), never from the
// network. The cache holds the page last downloaded from the service, or the
// program's own copy when none was downloaded or the cache was reset.

namespace wl {

class WebviewCacheManager {
public:
    // How long the page's download may take: as long as a slow line needs
    // (refreshes on a worker), or an ordinary call's limit (at start, where
    // tracking waits for it).
    enum class download_limit { slow_line, ordinary_call };

    // Downloads the current page into "wlx.html_tmp" and, when a whole page
    // arrived, puts it in place of "wlx.html" and queues a reload of the
    // Assistant window. False on any failure, with the old page kept. Two
    // refreshes never run at once: a second waits for the first.
    static bool refreshLocalAssistantCache(download_limit limit = download_limit::slow_line);

    // Writes each built-in file (the page, the icon font) that does not exist
    // yet; an existing file is never replaced.
    static void installBundledIfMissing();

    // Replaces the cached page with the built-in one; the font stays.
    static void resetAssistantCacheToBundled();
};

}  // namespace wl
