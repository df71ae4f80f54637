/*
 * Base behaviour of a line provider: each line is its own record, there are no columns, and
 * notifying without a client does nothing.
 */
#include "core/lineprov.h"

zLineProvider::zLineProvider() : mClient(nullptr) {}

zLineProvider::~zLineProvider() = default;

void zLineProvider::SetClient(zLineClient* client) { mClient = client; }

void zLineProvider::NotifyClient() {
    if (mClient != nullptr) mClient->Refresh();
}

int32_t zLineProvider::LineToRecord(int32_t line) { return line; }

int16_t zLineProvider::ColumnCount() { return 0; }

int32_t zLineProvider::ColumnValue(int32_t, int16_t) { return 0; }
