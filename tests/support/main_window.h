// The application's main window for tests: a plain overlapped window of the
// class library, made and visible (null when it could not be made), at the
// default place or at x, y.
#pragma once

#include <cstdint>

#include "platform/owl.h"

namespace testsupport {

inline TWindow* NewMainWindow(int16_t w, int16_t h) {
    auto* main = new TWindow(nullptr, "main");
    main->Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    main->Attr.W = w;
    main->Attr.H = h;
    return main;
}

inline TWindowsObject* MakeMainWindow(TApplication& app, int16_t w, int16_t h) {
    app.MainWindow = app.MakeWindow(NewMainWindow(w, h));
    return app.MainWindow;
}

inline TWindowsObject* MakeMainWindowAt(TApplication& app, int16_t x, int16_t y, int16_t w, int16_t h) {
    TWindow* main = NewMainWindow(w, h);
    main->Attr.X = x;
    main->Attr.Y = y;
    app.MainWindow = app.MakeWindow(main);
    return app.MainWindow;
}

}  // namespace testsupport
