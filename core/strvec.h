// A vector of owned NUL-terminated strings, in strcmp order.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/tvgen.h"

class zStr;
class zStream;

class zStrVec : public zVecBase {
public:
    zStrVec();
    zStrVec(int16_t count, bool growable);
    zStrVec(const char* const* strings, int16_t count, bool growable);
    // The pieces of text between separators; "\" before a separator keeps it.
    zStrVec(const zStr& text, char separator);
    // Every field of a text stream.
    zStrVec(zStream& stream, bool growable);
    // Word wordIndex of every line that has one.
    zStrVec(zStream& stream, int16_t wordIndex, bool growable);
    zStrVec(const zStrVec& other);
    zStrVec& operator=(const zStrVec& other);
    ~zStrVec() override;

    void LoadRecords(zStream& stream, int16_t recordLength, bool trim);
    void SetGrowable(bool on) { mItems.SetGrowable(on); }
    bool Growable() const { return mItems.Growable(); }
    void Append(const zStr& text);
    void Append(const char* text);
    void DeleteItem(int16_t i);
    void DeleteBlock(int16_t i, int16_t k);
    void InsertBlock(int16_t i, int16_t k);
    void InsertCopies(int16_t i, int16_t k, const zStr& text);
    void InsertVec(int16_t i, const zStrVec& other);
    void SetSize(int32_t n);
    void Sort(int16_t order = 0);
    bool Find(const zStr& text, int16_t& index) const;
    void Print(std::ostream& out) const;
    void FreeItems(int16_t i, int16_t k);
    void NullItems(int16_t i, int16_t k);

    void Swap(int32_t i, int32_t j) override;
    bool Less(int32_t i, int32_t j) const override;
    bool Greater(int32_t i, int32_t j) const override;
    bool Equal(int32_t i, int32_t j) const override;
    int32_t Compare(int32_t i, int32_t j) const override;

    int16_t Count() const { return mItems.Count(); }
    // String i (bounds-tested); null for a null item.
    const char* GetItem(int16_t i) const { return static_cast<const char*>(mItems.GetItem(i)); }
    // String i, or "" for a null item.
    const char* Text(int16_t i) const;
    // Frees string i and stores a copy of text (null: a null item).
    void Replace(int16_t i, const char* text);
    // The pointers; a pointer stored through them is handed over to the vector.
    zPVec& Items() { return mItems; }
    const zPVec& Items() const { return mItems; }
    zVecBase* Companion() const { return mCompanion; }
    void SetCompanion(zVecBase* v) { mCompanion = v; }
    zVecBase* TieBreak() const { return mTieBreak; }
    void SetTieBreak(zVecBase* v) { mTieBreak = v; }

    // A copy from the run time's allocator (null for null), and its release.
    static char* NewString(const char* text);
    static void FreeString(const void* text);

private:
    const char* At(int32_t i) const { return static_cast<const char*>(mItems.Items()[i]); }
    void CopyFrom(const zStrVec& other);
    void Sync() { mCount = mItems.Count(); }

    zPVec mItems;
    zVecBase* mCompanion;
    zVecBase* mTieBreak;
};
