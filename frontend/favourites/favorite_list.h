#pragma once
// The user's favourite settings: a list of (control identifiers, form id) entries kept in
// memory from setup entry and stored whole in "MyFav" when the change review is confirmed.
// Without "MyFav" a built-in list of defaults is used, unless the user deleted every favourite
// before ("CheckFavDelAll").

#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

#pragma pack(push, 1)
struct MY_FAV_ENTRY {
  UINT16 firstId;   // the control record's bytes 36..37
  UINT16 secondId;  // the control record's bytes 34..35
  UINT16 formId;    // the form id of the control's page
};
#pragma pack(pop)
static_assert(sizeof(MY_FAV_ENTRY) == 6);

// The form set of the boot-flow entries, which the favourites and the pages treat as links.
inline constexpr EFI_GUID kBootFlowFormSet = {
    0x80E1202E, 0x2697, 0x4264, {0x9C, 0xC9, 0x80, 0x76, 0x2C, 0x3E, 0x58, 0x63}};
inline constexpr EFI_GUID kFavoritesVariableGuid = {
    0x4034591C, 0x48EA, 0x4CDC, {0x86, 0x4F, 0xE7, 0xCB, 0x61, 0xCF, 0xD0, 0xF2}};
inline constexpr CHAR16 kFavoritesVariable[] = u"MyFav";
inline constexpr CHAR16 kDeleteAllVariable[] = u"CheckFavDelAll";
inline constexpr UINT32 kFavoritesAttributes = 7;
inline constexpr UINT32 kDeleteAllAttributes = 3;
// Room beyond the entries loaded; the list grows past it when needed.
inline constexpr UINT32 kFavoriteHeadroom = 100;
// "MyFav" is outside data: entries beyond this many are not read.
inline constexpr UINT32 kMaxStoredFavorites = 2048;

enum class FavoriteDefaults : UINT8 { Undecided = 0, Built = 1, Stored = 2 };

class FavoriteList {
 public:
  FavoriteList() = default;
  ~FavoriteList() { Clear(); }
  FavoriteList(const FavoriteList&) = delete;
  FavoriteList& operator=(const FavoriteList&) = delete;

  // Replaces the list by the whole entries of a stored variable (a trailing part is ignored).
  bool LoadBytes(const UINT8* bytes, UINTN size);
  // An empty list with room for the headroom.
  bool MakeEmpty();
  void Clear();
  // Appends unless an equal entry is there; false when it was there or the pool is short.
  bool Add(const MY_FAV_ENTRY& entry);
  bool Remove(const MY_FAV_ENTRY& entry);
  bool Contains(const MY_FAV_ENTRY& entry) const;
  bool Exists() const { return entries_ != nullptr; }
  UINT32 Count() const { return count_; }
  const MY_FAV_ENTRY& At(UINT32 i) const { return entries_[i]; }
  const MY_FAV_ENTRY* Data() const { return entries_; }

  // Set whenever the list is loaded or changed; the favourites tab rebuilds its rows then.
  bool changed = false;
  FavoriteDefaults defaults = FavoriteDefaults::Undecided;

 private:
  bool Reserve(UINT32 capacity);
  MY_FAV_ENTRY* entries_ = nullptr;
  UINT32 count_ = 0;
  UINT32 capacity_ = 0;
};

extern FavoriteList gFavorites;

// The entry that stands for an engine control on its page.
MY_FAV_ENTRY FavoriteEntryOf(const CONTROL_RECORD& control, UINT16 formId);
// The first control of the entry's page with both identifiers, unless it is a list's template.
CONTROL_RECORD* FindFavoriteControl(const MY_FAV_ENTRY& entry);

// Reads "MyFav" into the list when none is loaded yet, else keeps the list as it is.
void LoadFavoritesVariable();
// Appends the built-in defaults that exist in the forms (with the recover flag, again).
void LoadFavoriteDefaults(bool recover);
// Setup entry: defaults unless "CheckFavDelAll" reads 1, then "MyFav".
void EnterFavorites();
// The change review's commit: "MyFav" with every entry (an empty list deletes it).
EFI_STATUS WriteFavoritesVariable();
void WriteDeleteAllFlag(UINT8 value);
