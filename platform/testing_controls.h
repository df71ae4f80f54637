// Readers of the standard controls for tests: list and combo box contents,
// their selections, and the check state of buttons.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace ptest {

// The texts of a list box or combo box, in order.
std::vector<std::string> ListItems(HWND list);
// The selected indexes of a list box (one or none for a single-selection
// list), or the selection of a combo box.
std::vector<int16_t> ListSelection(HWND list);
// The text of the selected item ("" when none).
std::string SelectedText(HWND list);
// BM_GETCHECK: 0, 1 or 2.
int16_t CheckState(HWND button);
// Whether a combo box's list is dropped.
bool IsDropped(HWND combo);

}  // namespace ptest
