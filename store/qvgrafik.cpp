/*
 * Shows one bitmap in a small bevelled frame and owns it until SetPicture replaces it or the view
 * is destroyed. A repaint request arrives through ODADrawEntire, and Draw paints the frame first
 * because DrawFrame also fills the inside; the picture then goes on top.
 */
#include "store/qvgrafik.h"

#include "core/modinit.h"
#include "platform/user.h"
#include "store/qvicnbtn.h"

namespace {

HBRUSH Stock(int16_t brush) { return reinterpret_cast<HBRUSH>(GetStockObject(brush)); }

void Fill(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom, HBRUSH brush) {
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, brush);
}

}  // namespace

zGrafikView::zGrafikView(zWin* parent, HBITMAP picture, int16_t x, int16_t y)
    : zBmpButton(parent, 0, "", x, y, kSize, kSize, false, 0, POINT{-1, 100}), mPicture(picture) {
    SetDrawText(true);
    SetDrawFace(true);
    SetFrameWidth(1);
    Attr.Style |= WS_DISABLED;
}

zGrafikView::~zGrafikView() {
    if (mPicture) DeleteObject(mPicture);
}

void zGrafikView::SetPicture(HBITMAP picture) {
    // Handing in the handle already held has to stop here, or the next line would delete the
    // bitmap the view is about to keep.
    if (picture == mPicture) return;
    if (mPicture) DeleteObject(mPicture);
    mPicture = picture;
    if (HWindow) InvalidateRect(HWindow, nullptr, FALSE);
}

void zGrafikView::ODADrawEntire(DRAWITEMSTRUCT& dis) { Draw(dis); }

void zGrafikView::Draw(DRAWITEMSTRUCT& dis) {
    RECT control{0, 0, dis.rcItem.right, dis.rcItem.bottom};
    DrawFrame(dis.hDC, control);
    DrawBitmapCentred(dis.hDC, dis.rcItem, mPicture, kPictureLimit, true);
}

void zGrafikView::DrawFrame(HDC dc, const RECT& rect) {
    RECT inside = rect;
    InflateRect(&inside, -1, -1);
    FillRect(dc, &inside, Stock(LTGRAY_BRUSH));
    const int16_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    // The four edge strips stop one pixel short of each corner, so the corner pixels are left
    // unpainted.
    Fill(dc, int16_t(l + 1), t, int16_t(r - 1), int16_t(t + 1), Stock(WHITE_BRUSH));
    Fill(dc, l, int16_t(t + 1), int16_t(l + 1), int16_t(b - 1), Stock(WHITE_BRUSH));
    Fill(dc, int16_t(l + 1), int16_t(b - 1), int16_t(r - 1), b, Stock(GRAY_BRUSH));
    Fill(dc, int16_t(r - 1), int16_t(t + 1), r, int16_t(b - 1), Stock(GRAY_BRUSH));
}
