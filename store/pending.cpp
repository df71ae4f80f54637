/*
 * Passes the card commands on; Order Now hands over gpOrder, which is null until MakeOrder has
 * run.
 */
#include "store/pending.h"

#include "store/cards.h"
#include "store/demo.h"
#include "store/orders.h"

void CardOrderNow(zQVCard&) { RunOrderNow(gpOrder); }

void ProductPurchase(zProductCard& card) {
    RunProductPurchase(card.HWindow, card.FolderFile("license.hlp"), card.Record());
}

void ProductDemo(zProductCard& card) { RunProductDemo(card); }
