#include "store/pending.h"

#include "core/except.h"

const char* const kOrderNotAvailableText = "Ordering is not available in this version of Arbolet.";
const char* const kDemoNotAvailableText = "Demonstrations are not available in this version of Arbolet.";

void CardOrderNow(zQVCard&) { CallAlert(kOrderNotAvailableText, 0); }

void ProductPurchase(zProductCard&) { CallAlert(kOrderNotAvailableText, 0); }

void ProductDemo(zProductCard&) { CallAlert(kDemoNotAvailableText, 0); }
