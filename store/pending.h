// The card commands that lead into the order and the demonstrations.
#pragma once

class zQVCard;
class zProductCard;

// Order Now of a top or category card, and the end of a purchase.
void CardOrderNow(zQVCard& card);
// Purchase of a product card: licence, quantity, then Order Now.
void ProductPurchase(zProductCard& card);
// Demo of a product card: the demonstration archive or the trial program.
void ProductDemo(zProductCard& card);
