// Response tables of the class library: a class maps window messages, child
// ids, notification codes and menu commands to its member functions.
//
//   class TMyWindow : public TWindow {
//       void WMSize(TMessage& msg);
//       void CmExit(TMessage& msg);
//       DECLARE_RESPONSE_TABLE(TMyWindow);
//   };
//   DEFINE_RESPONSE_TABLE(TMyWindow, TWindow)
//       RESPONSE(WM_FIRST + WM_SIZE, &TMyWindow::WMSize),
//       RESPONSE(CM_FIRST + 101, &TMyWindow::CmExit),
//   END_RESPONSE_TABLE
//
// A key not in a class's table is looked up in its base's table.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/wintypes.h"

class TWindowsObject;

// Keys. Differs from the 3.1 class library because every range holds all
// 65,536 values of its message, id, code or command.
constexpr uint32_t WM_FIRST = 0x00000;
constexpr uint32_t ID_FIRST = 0x10000;
constexpr uint32_t NF_FIRST = 0x20000;
constexpr uint32_t CM_FIRST = 0x30000;

struct TMessage {
    HWND Receiver = nullptr;
    UINT Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
    WORD LParamLo() const { return LOWORD(uint32_t(LParam)); }
    WORD LParamHi() const { return HIWORD(uint32_t(LParam)); }
};
using RTMessage = TMessage&;

using TResponseCall = void (*)(TWindowsObject*, TMessage&);
struct TResponseEntry {
    uint32_t key;
    TResponseCall call;
};

class TResponseTable {
public:
    TResponseTable(const TResponseTable* base, std::initializer_list<TResponseEntry> entries)
        : base_(base), entries_(entries) {}
    // The entry for key in this table or the nearest base that has one.
    const TResponseEntry* Find(uint32_t key) const;

private:
    const TResponseTable* base_;
    std::vector<TResponseEntry> entries_;
};

namespace owl_detail {
template <class>
struct HandlerClass;
template <class C>
struct HandlerClass<void (C::*)(TMessage&)> {
    using type = C;
};
template <auto F>
void Call(TWindowsObject* object, TMessage& msg) {
    using C = typename HandlerClass<decltype(F)>::type;
    (static_cast<C*>(object)->*F)(msg);
}
}  // namespace owl_detail

#define DECLARE_RESPONSE_TABLE(cls)                 \
public:                                             \
    static const TResponseTable& ResponseTable();   \
    const TResponseTable& GetResponseTable() const override { return cls::ResponseTable(); }

#define DEFINE_RESPONSE_TABLE(cls, base)                   \
    const TResponseTable& cls::ResponseTable() {           \
        static const TResponseTable table(&base::ResponseTable(), {
#define RESPONSE(key, handler) TResponseEntry{uint32_t(key), &owl_detail::Call<handler>}
#define END_RESPONSE_TABLE \
    });                    \
    return table;          \
    }
