// The card's picture: a 100 by 100 view, disabled (it takes no clicks), that
// shows the middle 96 by 96 pixels of the card's bitmap in a 3-D frame.
#pragma once

#include <cstdint>

#include "gui/osguiext.h"
#include "platform/gdi.h"

class zGrafikView : public zBmpButton {
public:
    static constexpr int16_t kSize = 100;
    static constexpr int16_t kPictureLimit = 96;

    // picture: a device bitmap the view takes over (deleted with it; 0: none).
    zGrafikView(zWin* parent, HBITMAP picture, int16_t x, int16_t y);
    ~zGrafikView() override;

    // Takes over the picture in place of the one shown, and repaints.
    void SetPicture(HBITMAP picture);
    HBITMAP Picture() const { return mPicture; }

    void ODADrawEntire(DRAWITEMSTRUCT& dis) override;
    virtual void Draw(DRAWITEMSTRUCT& dis);
    // Light-grey inside, white top and left edges, grey bottom and right.
    void DrawFrame(HDC dc, const RECT& rect);

private:
    HBITMAP mPicture;
};
