// The window tree: the store of windows and handles, classes, creation and
// destruction, the graveyard, and calls into window procedures.
#pragma once

#include "platform/user_internal.h"

namespace user_detail {

struct TreeState {
    std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
    // Windows destroyed while a procedure runs; freed when no call is under way.
    std::vector<std::unique_ptr<Window>> graveyard;
    std::map<std::string, std::shared_ptr<Class>> classes;  // upper-case names
    uintptr_t nextHwnd = 0x0100;
    Window* desktop = nullptr;
    int sendDepth = 0;
    int32_t cascade = 0;  // the next default place of an overlapped window
};
TreeState& Tree();

std::map<std::string, ClassRegistrar>& Registrars();
std::string Upper(const char* s);
Window* Live(HWND h);
bool IsTopLevel(const Window* w);
Window* TopLevelOf(Window* w);
bool IsDescendant(const Window* w, const Window* ancestor);
void FlushGraveyard();
// A call into a window procedure; exceptions pass through, the counters stay right.
struct DispatchScope {
    Window* w;
    explicit DispatchScope(Window* win);
    ~DispatchScope();
};
LRESULT Call(Window* w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT Send(Window* w, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
LPARAM Pack(int32_t lo, int32_t hi);
void Unlink(Window* w);
void LinkAt(Window* w, Window* parent, bool top);
// Raises a top-level window with the pop-ups it owns above it.
void RaiseOwned(Window* w);
void SendDestroy(Window* w);
void FreeTree(Window* w);
uintptr_t NewHwndValue();
std::shared_ptr<Class> FindClass(const char* name);

}  // namespace user_detail
