// Readers of the standard controls for tests.
#include "platform/testing_controls.h"

#include "platform/ctl_common.h"

namespace ptest {
namespace {

// A longer class name is cut to 15 characters, which still cannot equal the eight of COMBOBOX.
bool IsCombo(HWND h) {
    char cls[16] = {};
    GetClassName(h, cls, sizeof cls);
    return ctl_detail::EqualNoCase(cls, "COMBOBOX");
}

// Whatever is not a combo box is asked with the list box messages. An error answer, such as for an
// index out of range, gives an empty string.
std::string ItemText(HWND h, int16_t i) {
    bool combo = IsCombo(h);
    LRESULT n = SendMessage(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0);
    if (n < 0) return "";
    // The length does not count the NUL, so the buffer has room beyond it; the final size comes
    // from the copy.
    std::string s(size_t(n) + 8, '\0');
    LRESULT got = SendMessage(h, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&s[0]));
    s.resize(got < 0 ? 0 : size_t(got));
    return s;
}

}  // namespace

std::vector<std::string> ListItems(HWND h) {
    std::vector<std::string> out;
    LRESULT n = SendMessage(h, IsCombo(h) ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (int16_t i = 0; i < n; ++i) out.push_back(ItemText(h, i));
    return out;
}

std::vector<int16_t> ListSelection(HWND h) {
    std::vector<int16_t> out;
    if (IsCombo(h)) {
        LRESULT c = SendMessage(h, CB_GETCURSEL, 0, 0);
        if (c >= 0) out.push_back(int16_t(c));
        return out;
    }
    LRESULT count = SendMessage(h, LB_GETSELCOUNT, 0, 0);
    // A single-selection list answers LB_ERR to the count, so its one selection is asked for
    // separately.
    if (count == LB_ERR) {
        LRESULT c = SendMessage(h, LB_GETCURSEL, 0, 0);
        if (c >= 0) out.push_back(int16_t(c));
        return out;
    }
    // Sized before the call because the list box writes the indexes straight into the vector.
    out.resize(size_t(count));
    if (count > 0) SendMessage(h, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(out.data()));
    return out;
}

// With several items selected, only the first reported one is used.
std::string SelectedText(HWND h) {
    std::vector<int16_t> sel = ListSelection(h);
    return sel.empty() ? "" : ItemText(h, sel[0]);
}

int16_t CheckState(HWND h) { return int16_t(SendMessage(h, BM_GETCHECK, 0, 0)); }

bool IsDropped(HWND h) { return SendMessage(h, CB_GETDROPPEDSTATE, 0, 0) != 0; }

}  // namespace ptest
