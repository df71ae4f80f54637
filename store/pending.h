// Card commands whose work belongs to store features not built yet: the
// order (Order Now, Purchase) and the demonstrations. Each body here is the
// least honest one: it says the feature is not available.
#pragma once

class zQVCard;
class zProductCard;

// Order Now of a top or category card, and the end of a purchase.
void CardOrderNow(zQVCard& card);
// Purchase of a product card: licence, quantity, then Order Now.
void ProductPurchase(zProductCard& card);
// Demo of a product card: the demonstration archive or the trial program.
void ProductDemo(zProductCard& card);

// The texts of the alerts above.
extern const char* const kOrderNotAvailableText;
extern const char* const kDemoNotAvailableText;
