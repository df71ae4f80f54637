// The line provider: how a list window obtains the lines it shows, one at a
// time and on demand, so a list can hold any number of lines without copying
// them. A provider knows one client, the list that shows it, and tells it
// when its lines have changed.
//
// The interface lives in core because the list (gui) and the providers
// (storage, store) are sibling layers; the client is only named here.
#pragma once

#include <cstdint>

#include "core/object.h"

class zStr;

// The list that shows a provider's lines (the jumbo box): refreshed when the
// provider's lines change.
class zLineClient {
public:
    virtual ~zLineClient() = default;
    // Drops the selection, reloads the line count and repaints.
    virtual void Refresh() = 0;
};

// Filled by the list before each LineText call (-1, 0, the column, 0) and
// read back: a provider may pick one of the list's extra fonts (0 to 4;
// anything else the main font), an x indent and an alignment.
struct zLineStyle {
    int16_t font = -1;
    int16_t indent = 0;
    int16_t column = 0;
    int16_t align = 0;  // kAlignRight: right-aligned
    static constexpr int16_t kAlignRight = 2;
};

class zLineProvider : public zObject {
public:
    zLineProvider();
    ~zLineProvider() override;

    // The client is not owned; null clears it.
    virtual void SetClient(zLineClient* client);
    // Refreshes the client, when one is set.
    virtual void NotifyClient();
    virtual void LineText(int32_t line, zStr& text, zLineStyle* style = nullptr) = 0;
    // The line found for a search text; false when nothing matched (line
    // still names the line to select).
    virtual bool FindLine(const zStr& text, int32_t& line) = 0;
    virtual int32_t LineCount() = 0;
    // By default the line number itself.
    virtual int32_t LineToRecord(int32_t line);
    virtual int16_t ColumnCount();
    virtual int32_t ColumnValue(int32_t line, int16_t column);

    zLineClient* Client() const { return mClient; }

private:
    zLineClient* mClient;
};
