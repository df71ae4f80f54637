/*
 * Builds and runs the catalogue's card windows: a common card with title, description, picture and
 * navigation buttons, and the category, top and product cards derived from it. Constructors read
 * the catalogue's texts and create the control objects, so the catalogue files must be open by
 * then; CreateCard makes the windows, and Layout, run from SetupHook, sets fonts, positions and
 * the picture. Button presses arrive through the response tables and go to the catalogue, by card
 * index, or to the order, find, demo and help functions. A card that was given an index reports
 * its destruction to the catalogue.
 */
#include "store/cards.h"


#include "core/except.h"
#include "core/stdext.h"
#include "platform/gdi.h"
#include "platform/help.h"
#include "platform/owl_app.h"
#include "platform/user.h"
#include "storage/osfwin.h"
#include "store/catalog.h"
#include "store/features.h"
#include "store/instpath.h"
#include "store/pending.h"
#include "store/qvgrafik.h"
#include "store/qvicnbtn.h"

namespace {

const char kModule[] = "cards";

constexpr int16_t kFaceArial = 3;
constexpr uint16_t kBold = 32;
constexpr int16_t kTitleChars = 127;
constexpr int16_t kDescriptionChars = 1023;
constexpr int16_t kDescriptionLength = 1024;
constexpr int16_t kTitleLength = kTitleChars + 1;

// Text n of the catalogue's text file.
zStr CardText(int16_t n) {
    // Raises instead of returning an empty text, so no card is built before the text file is open.
    if (gpTextFile == nullptr) ReportError(kErrGeneral, kModule, int16_t(__LINE__), "The text file is not open.\n");
    return gpTextFile->Text(n);
}

// Titles below 22 characters get the large font.
int16_t TitleHeight(int16_t length) { return length < 22 ? 36 : 27; }
// Price summaries of 44 characters and more get the small font.
int16_t PriceHeight(int16_t length) { return length >= 44 ? 20 : 24; }

// A device context for a scope.
class ScopeDC {
public:
    // The window is kept because ReleaseDC needs the same one that GetDC was given; null stands
    // for the whole screen in both calls.
    explicit ScopeDC(HWND window) : mWindow(window), mDc(GetDC(window)) {}
    ~ScopeDC() {
        if (mDc != nullptr) ReleaseDC(mWindow, mDc);
    }
    ScopeDC(const ScopeDC&) = delete;
    ScopeDC& operator=(const ScopeDC&) = delete;
    HDC Get() const { return mDc; }

private:
    HWND mWindow;
    HDC mDc;
};

// The device bitmap of a bitmap file image (a 14-byte file header, then the
// DIB); 0 when the bytes are not one.
HBITMAP ImageToBitmap(HDC dc, const uint8_t* image, int32_t size) {
    constexpr int32_t kFileHeader = 14;
    // The size test comes first, so the signature bytes are read only when they exist and at least
    // one byte is left for the DIB.
    if (image == nullptr || size <= kFileHeader || image[0] != 'B' || image[1] != 'M') return nullptr;
    return DibToBitmap(dc, image + kFileHeader, size - kFileHeader);
}

// Draws at most maxChars of the static's window text in its own font,
// on a transparent background.
void DrawStaticText(zStatic& control, HDC dc, int16_t maxChars, UINT format) {
    char text[kDescriptionChars + 1];
    if (maxChars > kDescriptionChars) maxChars = kDescriptionChars;
    // The limit of GetWindowText includes the terminator, hence the + 1. With maxChars cut to
    // 1,023 it is at most 1,024, the size of the buffer.
    const int16_t n = GetWindowText(control.HWindow, text, int16_t(maxChars + 1));
    text[n < 0 ? 0 : n] = '\0';
    zScopeFont font(dc, control.Font(), true);
    SetBkMode(dc, TRANSPARENT);
    RECT client;
    ::GetClientRect(control.HWindow, &client);
    DrawText(dc, text, -1, &client, format);
}

}  // namespace

// ---------------------------------------------------------------- zQVStatic

zQVStatic::zQVStatic(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
                     int16_t textLen)
    : zStatic(parent, id, text, x, y, w, h, textLen) {
    Attr.ExStyle |= WS_EX_TRANSPARENT;
}

void zQVStatic::GetWindowClass(WNDCLASS& wc) {
    zStatic::GetWindowClass(wc);
    wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
}

void zQVStatic::Paint(HDC dc, PAINTSTRUCT&) {
    DrawStaticText(*this, dc, kDescriptionChars, DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
}

// ---------------------------------------------------------------- zQVTitle

zQVTitle::zQVTitle(zWin* parent, int16_t id, const char* text)
    : zBoldStatic(parent, id, text, 130, 10, 465, 40, kTitleLength) {
    Attr.ExStyle |= WS_EX_TRANSPARENT;
}

void zQVTitle::GetWindowClass(WNDCLASS& wc) {
    zBoldStatic::GetWindowClass(wc);
    wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
}

void zQVTitle::Paint(HDC dc, PAINTSTRUCT&) {
    DrawStaticText(*this, dc, kTitleChars, DT_NOPREFIX | DT_SINGLELINE | DT_WORDBREAK);
}

// ---------------------------------------------------------------- zCardButton, zSeparator

zCardButton::zCardButton(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y)
    : zButton(parent, id, text, x, y, 100, 25, false) {}

zSeparator::zSeparator(zWin* parent, int16_t x, int16_t y) : zButton(parent, -1, "", x, y, 100, 2, false) {
    // The low four bits hold the button type as a number, not as flags, so the old type must be
    // cleared before BS_OWNERDRAW is put in.
    Attr.Style = (Attr.Style & ~DWORD(0x0F)) | BS_OWNERDRAW;
}

void zSeparator::ODADrawEntire(DRAWITEMSTRUCT& dis) {
    // The control is 2 pixels high: both rows are filled grey, then the lower one white, which
    // leaves a grey line above a white one.
    RECT r = dis.rcItem;
    FillRect(dis.hDC, &r, HBRUSH(GetStockObject(GRAY_BRUSH)));
    r.top += 1;
    FillRect(dis.hDC, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
}

// ---------------------------------------------------------------- zQVCard

zQVCard::zQVCard(const char* title, const CardRecord& record, bool top)
    : zWindow(title, true),
      mpOrderButton(nullptr),
      mRecord(record),
      mTop(top ? 1 : 0),
      mpDescription(nullptr),
      mpTitle(nullptr),
      mpMainMenu(nullptr),
      mpFind(nullptr),
      mpPrevious(nullptr),
      mpUpperSeparator(nullptr),
      mpLowerSeparator(nullptr),
      mpPicture(nullptr),
      mPictureBitmap(nullptr),
      mOwnIndex(-1),
      mPreviousIndex(-1),
      mpCatalogue(nullptr) {
    // The user can neither maximise the card nor drag its border, which suits controls placed at
    // fixed positions.
    Attr.Style &= ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
    Attr.X = 0;
    Attr.Y = 0;
    Attr.W = kCardWidth;
    Attr.H = kCardHeight;
    // Each class's constructor calls its own CreateControls, and no override calls the one it
    // replaces. Calling the base version from an override would create the base's controls twice.
    zQVCard::CreateControls();
    const zStr name = CardText(mRecord.mName);
    mpTitle = new zQVTitle(this, kCardTitleId, name.CStr());
    const zStr description = CardText(mRecord.mDescription);
    mpDescription = new zQVStatic(this, kCardDescriptionId, description.CStr(), 130, 50, 400, 50, kDescriptionLength);
}

zQVCard::~zQVCard() {
    // The index stays -1 until SetCardIndex is called, so a card without one is not reported.
    if (mOwnIndex >= 0 && mpCatalogue != nullptr) mpCatalogue->CardDestroyed(mOwnIndex, this);
}

void zQVCard::GetWindowClass(WNDCLASS& wc) {
    zWindow::GetWindowClass(wc);
    wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
}

void zQVCard::CreateControls() {
    mpUpperSeparator = new zSeparator(this, 10, 110);
    mpLowerSeparator = new zSeparator(this, 10, 248);
    mpFind = new zCardButton(this, kCardFindId, GetResString(30060), 10, 260);
    mpOrderButton = new zPurchaseButton(this, kCardOrderNowId, GetResString(30062), 10, 196);
    // On the top card mpMainMenu and mpPrevious stay null, so code that uses them must test for
    // that.
    if (!mTop) {
        mpMainMenu = new zCardButton(this, kCardMainMenuId, GetResString(30061), 10, 297);
        mpPrevious = new zCardButton(this, kCardPreviousId, GetResString(30063), 10, 334);
    }
    mpPicture = new zGrafikView(this, nullptr, 5, 5);
}

void zQVCard::SetCardIndex(int16_t own, int16_t previous) {
    mOwnIndex = own;
    mPreviousIndex = previous;
}

void zQVCard::SetupHook() { Layout(); }

// The card paints nothing itself: the class brush gives the grey background and the controls draw
// the rest.
void zQVCard::Paint(HDC, PAINTSTRUCT&) {}

void zQVCard::Layout() {
    int16_t width = 0;
    int16_t height = 0;
    GetClientSize(width, height);
    // The width less 20 leaves a margin of 10 on each side: a client area 630 wide gets a line of
    // 610.
    mpUpperSeparator->Move(10, 110, int16_t(width - 20), 2, true);
    mpTitle->SetFont(kFaceArial, TitleHeight(int16_t(mpTitle->GetTextLength())), kBold);
    mpDescription->SetFont(kFaceArial, 14, kBold);

    if (gpGrafikFile == nullptr)
        ReportError(kErrGeneral, kModule, int16_t(__LINE__), "The picture file is not open.\n");
    ScopeDC dc(HWindow);
    zObjectBlock picture;
    // One device context serves both the lookup and the conversion. An image that is null or not a
    // bitmap file gives a null bitmap, which is handed to SetPicture all the same.
    const uint8_t* image = gpGrafikFile->GetPicture(dc.Get(), mRecord.PictureIndex(), picture);
    mPictureBitmap = ImageToBitmap(dc.Get(), image, picture.Size());
    mpPicture->SetPicture(mPictureBitmap);
    // A disabled window gets no mouse or keyboard input, so the picture cannot be clicked.
    mpPicture->Enable(false);
}

bool zQVCard::PlainMake() { return zWin::Create() != nullptr; }

// There are two ways to fail. When Create returns null, the result is false and nothing is shown
// or shut down here; when an error is raised, it is shown, the window is destroyed and
// ShutDownWindow follows.
bool zQVCard::GuardedMake() {
    zErrorContext context("Bad News");
    bool made = false;
    const int16_t caught = zTry([&] { made = zWin::Create() != nullptr; },
                                [&](int16_t) {
                                    // The inner zTry keeps an error raised by Destroy from leaving
                                    // the handler before the message box is shown.
                                    zTry([&] { Destroy(); });
                                    ShowContextBox(&context);
                                });
    if (caught == 0) return made;
    // Nothing half-made stays: the card object goes with its window.
    ShutDownWindow();
    return false;
}

bool zQVCard::CreateCard() {
    // After a failure the card object may already be gone, so no member may be touched from here
    // on.
    if (!GuardedMake()) return false;
    mpPicture->Show(SW_SHOW);
    return true;
}

// Goes straight to the default procedure. The controls are not laid out again when the size
// changes.
void zQVCard::WMSize(TMessage& msg) { DefWndProc(msg); }

void zQVCard::CmOrderNow(TMessage&) { CardOrderNow(*this); }

void zQVCard::CmFind(TMessage&) { RunQvFindUi(); }

void zQVCard::CmMainMenu(TMessage&) {
    if (mpCatalogue != nullptr) mpCatalogue->BringTopCardToFront();
}

void zQVCard::CmPrevious(TMessage&) {
    // The other card is shown before this one closes, and it is passed this card's index, as in
    // CmChild. With no previous card, this one just closes.
    if (mPreviousIndex >= 0 && mpCatalogue != nullptr) mpCatalogue->ShowCard(mPreviousIndex, mOwnIndex);
    // Closed while its handler runs: deleted once the dispatch returns.
    zWin::CloseWindow();
}

DEFINE_RESPONSE_TABLE(zQVCard, zWindow)
    RESPONSE(WM_FIRST + WM_SIZE, &zQVCard::WMSize),
    RESPONSE(ID_FIRST + kCardOrderNowId, &zQVCard::CmOrderNow),
    RESPONSE(ID_FIRST + kCardFindId, &zQVCard::CmFind),
    RESPONSE(ID_FIRST + kCardMainMenuId, &zQVCard::CmMainMenu),
    RESPONSE(ID_FIRST + kCardPreviousId, &zQVCard::CmPrevious),
END_RESPONSE_TABLE

// ---------------------------------------------------------------- zCategoryCard

zCategoryCard::zCategoryCard(const char* title, const CardRecord& record, bool top)
    : zQVCard(title, record, top), maIcons{}, mIconCount(0) {
    zCategoryCard::CreateControls();
}

void zCategoryCard::CreateControls() {
    if (gpIconFile == nullptr) ReportError(kErrGeneral, kModule, int16_t(__LINE__), "The icon file is not open.\n");
    // The card has no window of its own yet, so the icons are made for the screen's device
    // context.
    ScopeDC screen(nullptr);
    const CardRecord& r = Record();
    int16_t i = 0;
    // The first -1 ends the list, so a child stored after a gap gets no button.
    for (; i < CardRecord::kMaxChildren && r.maChildren[i] != -1; ++i) {
        const zStr label = CardText(r.maLabels[i]);
        HBITMAP icon = gpIconFile->GetIconBitmap(screen.Get(), r.maIcons[i]);
        const int16_t x = i < 5 ? 130 : 360;
        // The buttons fill two columns of five: i = 7 gives x = 360 and y = 120 + 50 * 2 = 220.
        const int16_t y = int16_t(120 + 50 * (i % 5));
        maIcons[i] = new zIconButton(this, int16_t(kCardChildFirstId + i), label.CStr(), icon, x, y);
    }
    mIconCount = i;
}

zIconButton* zCategoryCard::IconButton(int16_t i) const { return i >= 0 && i < mIconCount ? maIcons[i] : nullptr; }

// Unlike the base version, this one does not call Show for the picture.
bool zCategoryCard::CreateCard() { return GuardedMake(); }

void zCategoryCard::CmChild(int16_t i) {
    if (i < 0 || i >= CardRecord::kMaxChildren) return;
    // The number in the button's id is also the place in maChildren, so ids and children must keep
    // the same order.
    const int16_t child = Record().maChildren[i];
    if (child >= 0 && Catalogue() != nullptr) Catalogue()->ShowCard(child, CardIndex());
}

DEFINE_RESPONSE_TABLE(zCategoryCard, zQVCard)
    RESPONSE(ID_FIRST + kCardChildFirstId + 0, &zCategoryCard::CmChildN<0>),
    RESPONSE(ID_FIRST + kCardChildFirstId + 1, &zCategoryCard::CmChildN<1>),
    RESPONSE(ID_FIRST + kCardChildFirstId + 2, &zCategoryCard::CmChildN<2>),
    RESPONSE(ID_FIRST + kCardChildFirstId + 3, &zCategoryCard::CmChildN<3>),
    RESPONSE(ID_FIRST + kCardChildFirstId + 4, &zCategoryCard::CmChildN<4>),
    RESPONSE(ID_FIRST + kCardChildFirstId + 5, &zCategoryCard::CmChildN<5>),
    RESPONSE(ID_FIRST + kCardChildFirstId + 6, &zCategoryCard::CmChildN<6>),
    RESPONSE(ID_FIRST + kCardChildFirstId + 7, &zCategoryCard::CmChildN<7>),
    RESPONSE(ID_FIRST + kCardChildFirstId + 8, &zCategoryCard::CmChildN<8>),
    RESPONSE(ID_FIRST + kCardChildFirstId + 9, &zCategoryCard::CmChildN<9>),
END_RESPONSE_TABLE

// ---------------------------------------------------------------- zTopCard

zTopCard::zTopCard(const CardRecord& record) : zCategoryCard(GetResString(30083), record, true), mpExit(nullptr) {
    zTopCard::CreateControls();
}

void zTopCard::CreateControls() {
    mpExit = new zButton(this, kCardExitId, GetResString(30066), 10, 122, 100, 40, false);
}

// Without the guard, an error raised while the window is made goes on to the caller.
bool zTopCard::CreateCard() { return PlainMake(); }

void zTopCard::CmExit(TMessage&) {
    TApplication* app = GetApplication();
    // Closes the main window, not just this card.
    if (app != nullptr && app->MainWindow != nullptr) app->MainWindow->CloseWindow();
}

DEFINE_RESPONSE_TABLE(zTopCard, zCategoryCard)
    RESPONSE(ID_FIRST + kCardExitId, &zTopCard::CmExit),
END_RESPONSE_TABLE

// ---------------------------------------------------------------- zProductCard

zProductCard::zProductCard(const char* title, const CardRecord& record)
    : zQVCard(title, record, false), mpProductInfo(nullptr), mpDemo(nullptr), mpPublisher(nullptr), mpPrice(nullptr) {
    zProductCard::CreateControls();
    const zStr publisher = CardText(Record().mPublisher);
    mpPublisher = new zQVTitle(this, kCardPublisherId, publisher.CStr());
    PriceRecord price;
    ReadPriceRecord(price, Record().mPrice);
    mpPrice = new zQVTitle(this, kCardPriceId, price.mSummary);
}

void zProductCard::CreateControls() {
    mpProductInfo = new zCardButton(this, kCardProductInfoId, GetResString(30064), 10, 122);
    mpDemo = new zCardButton(this, kCardDemoId, GetResString(30065), 10, 159);
}

void zProductCard::Layout() {
    // The base comes first: it sets the title's and description's fonts and loads the picture, and
    // the moves below then replace the positions given in the constructors.
    zQVCard::Layout();
    // The description moves from y = 50 down to 122, which frees the space where the publisher (46
    // to 76) and the price (72 to 102) go.
    Description()->Move(130, 122, 400, 300, true);
    TitleControl()->Move(130, 10, 465, 40, true);

    zPurchaseButton* purchase = OrderButton();
    purchase->SetText(zStr(GetResString(30067)));
    POINT origin = purchase->TextOrigin();
    origin.x += 5;
    purchase->SetTextOrigin(origin);

    mpPublisher->SetFont(kFaceArial, 24, kBold);
    mpPublisher->Move(130, 46, 465, 30, true);
    mpPrice->SetFont(kFaceArial, PriceHeight(int16_t(mpPrice->GetTextLength())), kBold);
    mpPrice->Move(130, 72, 465, 30, true);

    const uint8_t demo = Record().mHasDemo;
    // Only 1 enables the demo button and 0 hides it; any other value leaves it visible but
    // disabled.
    mpDemo->Enable(demo == 1);
    if (demo == 0) mpDemo->Show(SW_HIDE);
    mpProductInfo->Enable(Record().mHasInfo == 1);

    // Without this file in the product's folder there is no purchase button. CreateCard enables
    // the button later, but enabling does not show a hidden window.
    if (!FileExists(FolderFile("applic.enc").CStr(), 0)) purchase->Show(SW_HIDE);
}

bool zProductCard::CreateCard() {
    if (!PlainMake()) return false;
    OrderButton()->Enable(true);
    return true;
}

void zProductCard::FolderPath(zStr& out, int16_t folderText, const char* fileName) {
    // No separator is put between the CD path and the folder text, so one of them must bring it:
    // "D:", "\GAMES" and "pitch.hlp" give "D:\GAMES\pitch.hlp".
    out = GetCDPath();
    out += CardText(folderText);
    out += "\\";
    out += fileName;
}

zStr zProductCard::FolderFile(const char* fileName) {
    zStr path;
    FolderPath(path, Record().mFolder, fileName);
    return path;
}

void zProductCard::CmPurchase(TMessage&) { ProductPurchase(*this); }

void zProductCard::CmProductInfo(TMessage&) { WinHelp(HWindow, FolderFile("pitch.hlp").CStr(), HELP_FORCEFILE, 0); }

void zProductCard::CmDemo(TMessage&) { ProductDemo(*this); }

// The order button keeps its id from the base card, but the entry here sends it to CmPurchase
// instead of CmOrderNow.
DEFINE_RESPONSE_TABLE(zProductCard, zQVCard)
    RESPONSE(ID_FIRST + kCardOrderNowId, &zProductCard::CmPurchase),
    RESPONSE(ID_FIRST + kCardProductInfoId, &zProductCard::CmProductInfo),
    RESPONSE(ID_FIRST + kCardDemoId, &zProductCard::CmDemo),
END_RESPONSE_TABLE
