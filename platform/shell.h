// Dropped files: a window that accepts files gets WM_DROPFILES with an HDROP
// when files are dropped on it. Only files on a mapped DOS drive come, under
// their DOS paths; a drop with none of those sends nothing.
#pragma once

#include "platform/user.h"

void DragAcceptFiles(HWND hwnd, BOOL accept);
// Index 0xFFFF answers the count. Otherwise copies the path (cut to size - 1)
// and answers the characters copied; with no buffer, the path's length.
UINT DragQueryFile(HDROP drop, UINT index, char* buf, UINT size);
// The drop point in the client coordinates of the window; TRUE inside its client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);
