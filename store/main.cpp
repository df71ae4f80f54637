// The program's entry. It plays the run time's part: the module initialisers
// (this module's counters among them) have started the log, the diagnostic
// stream and the heap manager before main runs, and the finalisers stop them
// after it returns.
#include "core/modinit.h"

int main() { return 0; }
