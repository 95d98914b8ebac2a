#include "platform/input.h"

namespace wl {
namespace platform {

std::int16_t us_english_scan_key(wide_char unit) {
    constexpr std::int16_t shift = key_scan_shift;
    if (unit >= u'a' && unit <= u'z') return static_cast<std::int16_t>(0x41 + (unit - u'a'));
    if (unit >= u'A' && unit <= u'Z') return static_cast<std::int16_t>(shift | (0x41 + (unit - u'A')));
    if (unit >= u'0' && unit <= u'9') return static_cast<std::int16_t>(0x30 + (unit - u'0'));
    struct entry {
        wide_char unit;
        std::int16_t key;
    };
    static const entry table[] = {
        {u' ', 0x20},          {u'\t', 0x09},         {u'\r', 0x0D},         {u'\n', 0x20D},        {u'\b', 0x08},
        {u')', shift | 0x30},  {u'!', shift | 0x31},  {u'@', shift | 0x32},  {u'#', shift | 0x33},  {u'$', shift | 0x34},
        {u'%', shift | 0x35},  {u'^', shift | 0x36},  {u'&', shift | 0x37},  {u'*', shift | 0x38},  {u'(', shift | 0x39},
        {u';', 0xBA},          {u':', shift | 0xBA},  {u'=', 0xBB},          {u'+', shift | 0xBB},  {u',', 0xBC},
        {u'<', shift | 0xBC},  {u'-', 0xBD},          {u'_', shift | 0xBD},  {u'.', 0xBE},          {u'>', shift | 0xBE},
        {u'/', 0xBF},          {u'?', shift | 0xBF},  {u'`', 0xC0},          {u'~', shift | 0xC0},  {u'[', 0xDB},
        {u'{', shift | 0xDB},  {u'\\', 0xDC},         {u'|', shift | 0xDC},  {u']', 0xDD},          {u'}', shift | 0xDD},
        {u'\'', 0xDE},         {u'"', shift | 0xDE},
    };
    for (const entry& e : table) {
        if (e.unit == unit) return e.key;
    }
    return -1;
}

}  // namespace platform
}  // namespace wl
