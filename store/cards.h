// The catalogue cards: MDI children of the main frame showing one card
// record each (picture, title, description, the left column of buttons),
// with icon buttons to child cards on category and top cards and the
// publisher, price, Product Info and Demo on product cards; and the small
// controls they are made of.
#pragma once

#include <cstdint>

#include "core/str.h"
#include "gui/osguiext.h"
#include "gui/osguiwin.h"
#include "store/qvobjekt.h"

class zCatalogue;
class zGrafikView;
class zIconButton;
class zPurchaseButton;

// Child ids of the card controls.
constexpr int16_t kCardChildFirstId = 2580;  // icon buttons 2580 to 2589
constexpr int16_t kCardOrderNowId = 2590;    // Purchase on product cards
constexpr int16_t kCardFindId = 2591;
constexpr int16_t kCardMainMenuId = 2592;
constexpr int16_t kCardProductInfoId = 2593;
constexpr int16_t kCardPreviousId = 2594;
constexpr int16_t kCardDemoId = 2595;
constexpr int16_t kCardExitId = 2596;
constexpr int16_t kCardDescriptionId = 1001;
constexpr int16_t kCardTitleId = 1002;
constexpr int16_t kCardPublisherId = 1003;
constexpr int16_t kCardPriceId = 1004;

constexpr int16_t kCardWidth = 620;
constexpr int16_t kCardHeight = 410;

// ---------------------------------------------------------------- controls

// A static that draws its text word-wrapped on the card's gray.
class zQVStatic : public zStatic {
public:
    zQVStatic(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y, int16_t w, int16_t h,
              int16_t textLen);

    const char* GetClassName() override { return "zQVStatic"; }
    void GetWindowClass(WNDCLASS& wc) override;
    void Paint(HDC dc, PAINTSTRUCT& ps) override;
};

// A bold single-line title, 465 x 40 at (130, 10) until the card moves it.
class zQVTitle : public zBoldStatic {
public:
    zQVTitle(zWin* parent, int16_t id, const char* text);

    const char* GetClassName() override { return "zQVTitle"; }
    void GetWindowClass(WNDCLASS& wc) override;
    void Paint(HDC dc, PAINTSTRUCT& ps) override;
};

// A bold 100 x 25 push button.
class zCardButton : public zButton {
public:
    zCardButton(zWin* parent, int16_t id, const char* text, int16_t x, int16_t y);
};

// An etched 2-pixel line: gray above, white below.
class zSeparator : public zButton {
public:
    zSeparator(zWin* parent, int16_t x, int16_t y);
    void ODADrawEntire(DRAWITEMSTRUCT& dis) override;
};

// ---------------------------------------------------------------- cards

class zQVCard : public zWindow {
public:
    // A child of the main window; the controls are made as objects here,
    // their windows with the card's.
    zQVCard(const char* title, const CardRecord& record, bool top);
    ~zQVCard() override;

    void GetWindowClass(WNDCLASS& wc) override;
    const char* GetClassName() override { return "zQVCard"; }
    void SetupHook() override;
    void Paint(HDC dc, PAINTSTRUCT& ps) override;
    virtual void Layout();
    virtual void CreateControls();
    // Makes the card's window. True when it exists; false when it could not
    // be made, and then the card object is gone (deleted, or due to be).
    // (Not named Create: the class library's and the mix-in's Create share
    // its signature.)
    virtual bool CreateCard();

    void SetCardIndex(int16_t own, int16_t previous);
    int16_t CardIndex() const { return mOwnIndex; }
    int16_t PreviousIndex() const { return mPreviousIndex; }
    const CardRecord& Record() const { return mRecord; }
    bool IsTop() const { return mTop != 0; }
    // The catalogue that made the card; its slot is cleared when the card goes.
    void AttachCatalogue(zCatalogue* catalogue) { mpCatalogue = catalogue; }
    zCatalogue* Catalogue() const { return mpCatalogue; }

    zPurchaseButton* OrderButton() const { return mpOrderButton; }
    zQVStatic* Description() const { return mpDescription; }
    zQVTitle* TitleControl() const { return mpTitle; }
    zCardButton* MainMenuButton() const { return mpMainMenu; }
    zCardButton* FindButton() const { return mpFind; }
    zCardButton* PreviousButton() const { return mpPrevious; }
    zGrafikView* PictureView() const { return mpPicture; }
    HBITMAP PictureBitmap() const { return mPictureBitmap; }

    void WMSize(TMessage& msg) override;
    void CmOrderNow(TMessage& msg);
    void CmFind(TMessage& msg);
    void CmMainMenu(TMessage& msg);
    void CmPrevious(TMessage& msg);

    DECLARE_RESPONSE_TABLE(zQVCard);

protected:
    // The make under the "Bad News" error context: an error shows its box and
    // the card is closed.
    bool GuardedMake();
    // The application's make, unguarded.
    bool PlainMake();

private:
    zPurchaseButton* mpOrderButton;
    CardRecord mRecord;
    uint8_t mTop;
    zQVStatic* mpDescription;
    zQVTitle* mpTitle;
    zCardButton* mpMainMenu;
    zCardButton* mpFind;
    zCardButton* mpPrevious;
    zSeparator* mpUpperSeparator;
    zSeparator* mpLowerSeparator;
    zGrafikView* mpPicture;
    HBITMAP mPictureBitmap;  // owned by the picture view
    int16_t mOwnIndex;
    int16_t mPreviousIndex;
    zCatalogue* mpCatalogue;
};

class zCategoryCard : public zQVCard {
public:
    zCategoryCard(const char* title, const CardRecord& record, bool top);

    void CreateControls() override;
    bool CreateCard() override;

    int16_t IconCount() const { return mIconCount; }
    zIconButton* IconButton(int16_t i) const;

    // Opens child card i; this card stays open.
    void CmChild(int16_t i);
    template <int16_t I>
    void CmChildN(TMessage&) {
        CmChild(I);
    }

    DECLARE_RESPONSE_TABLE(zCategoryCard);

private:
    zIconButton* maIcons[CardRecord::kMaxChildren];
    int16_t mIconCount;
};

class zTopCard : public zCategoryCard {
public:
    // Window title string 30083 "Top/Main".
    explicit zTopCard(const CardRecord& record);

    void CreateControls() override;
    bool CreateCard() override;
    zButton* ExitButton() const { return mpExit; }

    // Closes the main window (ends the program when the frame agrees).
    void CmExit(TMessage& msg);

    DECLARE_RESPONSE_TABLE(zTopCard);

private:
    zButton* mpExit;
};

class zProductCard : public zQVCard {
public:
    zProductCard(const char* title, const CardRecord& record);

    void Layout() override;
    void CreateControls() override;
    bool CreateCard() override;
    // GetCDPath, the folder text (which begins with a backslash), a backslash
    // and the file name.
    virtual void FolderPath(zStr& out, int16_t folderText, const char* fileName);
    zStr FolderFile(const char* fileName);

    zCardButton* ProductInfoButton() const { return mpProductInfo; }
    zCardButton* DemoButton() const { return mpDemo; }
    zQVTitle* PublisherTitle() const { return mpPublisher; }
    zQVTitle* PriceTitle() const { return mpPrice; }

    void CmPurchase(TMessage& msg);
    void CmProductInfo(TMessage& msg);
    void CmDemo(TMessage& msg);

    DECLARE_RESPONSE_TABLE(zProductCard);

private:
    zCardButton* mpProductInfo;
    zCardButton* mpDemo;
    zQVTitle* mpPublisher;
    zQVTitle* mpPrice;
};
