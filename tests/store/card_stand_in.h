// A plain popup with the window mix-in, standing in for a card: the parent of
// the picture view and the bitmap buttons in their tests. It keeps the
// commands its children send.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/osguiwin.h"
#include "platform/owl.h"

namespace storetest {

class CardStandIn : public TWindow, public zWin {
public:
    CardStandIn(int16_t x, int16_t y, int16_t w, int16_t h) : TWindow(nullptr, "card"), zWin(this) {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.X = x;
        Attr.Y = y;
        Attr.W = w;
        Attr.H = h;
    }
    void SetupWindow() override {
        TWindow::SetupWindow();
        zWin::Created();
    }
    void WMCommand(TMessage& msg) override {
        commands.push_back(msg.WParam);
        TWindow::WMCommand(msg);
    }
    std::vector<WPARAM> commands;
};

}  // namespace storetest
