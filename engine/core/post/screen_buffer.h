#pragma once
// The text screen. Every text the engine shows is composed here, cell by cell, and copied to
// ConOut only where it differs from what the console already shows (the shadow): console
// output through firmware is slow.

#include "platform/uefi/types.h"

inline constexpr UINTN kMaxTextColumns = 100;
inline constexpr UINTN kMaxTextRows = 31;
inline constexpr UINTN kScreenCells = kMaxTextColumns * kMaxTextRows;
// The grid every console offers (text mode 0), taken when a console does not answer.
inline constexpr UINTN kStandardTextColumns = 80;
inline constexpr UINTN kStandardTextRows = 24;
inline constexpr UINT8 kBlankAttribute = 0x07;
inline constexpr UINT8 kWhiteAttribute = 0x0F;
inline constexpr UINT64 kNoDirtyRow = 0xFFFF;
// Width units of MeasureStringWidth per text column.
inline constexpr UINT64 kCellWidthUnits = 19;

inline constexpr UINT32 kLiveScreenTag = 0x54434153;   // "SACT"
inline constexpr UINT32 kSavedScreenTag = 0x56415353;  // "SSAV"

struct SCREEN_BUFFER {
  UINT32 Tag;
  UINT8 Attributes[kScreenCells];
  CHAR16 Characters[kScreenCells];
};

extern SCREEN_BUFFER* gScreenBuffer;
extern SCREEN_BUFFER* gScreenShadow;
extern UINTN gTextColumns;
extern UINTN gTextRows;
extern UINT64 gDirtyFirstRow;
extern UINT64 gDirtyLastRow;

enum class TextAlignment : UINT8 { Centre = 0, Left = 1, Right = 2 };

EFI_STATUS AllocScreenBuffers();
void FreeScreenBuffers();
void ResetScreenBuffer();
void ClearTextScreen();
// The console now shows blank cells (it was cleared behind the buffer's back): the shadow says
// so, and every row that the buffer holds differently is written again at the next flush.
void NoteConsoleCleared();
SCREEN_BUFFER* SaveTextScreen();
void RestoreTextScreen(SCREEN_BUFFER* copy);

// Widens the dirty range over rows first..last.
void MarkScreenRowsDirty(UINT64 first, UINT64 last);
void MarkAllScreenRowsDirty();

void WriteScreenString(UINTN column, UINTN row, const CHAR16* text, UINT8 attribute);
void WriteAlignedScreenString(UINTN startColumn, UINTN endColumn, UINTN row, TextAlignment alignment,
                              const CHAR16* text, UINT8 attribute);
void PutScreenChar(CHAR16 character, UINTN cellIndex);
void DrawWrappedText(UINTN column, UINTN row, UINTN width, UINTN maxLines, const CHAR16* text, UINT8 attribute);
// A new LF-separated text (each line ends with LF), or NULL when out of memory.
CHAR16* WrapTextToWidth(const CHAR16* text, UINTN width, UINTN* lineCount);
UINTN CountCharsThatFit(const CHAR16* text, UINTN columns);
BOOLEAN IsWideGlyph(CHAR16 character);
void FillScreenRect(UINTN column, UINTN row, UINTN width, UINTN height, UINT8 attribute);
void DrawBoxFrame(UINTN column, UINTN row, UINTN width, UINTN height);
enum class BoxFrame : UINT8 { None, Single };
enum class BoxShadow : UINT8 { None, Dropped };
void DrawBox(UINTN column, UINTN row, UINTN width, UINTN height, UINT8 attribute, BoxFrame frame, BoxShadow shadow);

void FlushScreenBuffer();
void FlushScreenRowsSlowly(UINT64 firstRow, UINT64 lastRow);
EFI_STATUS SelectTextModeForGrid();
// The size of ConOut's current mode; false, with the grid set to the standard 80 x 24, when
// the console does not tell.
bool QueryConsoleSize(UINTN* columns, UINTN* rows);

// Fields of an escape; kNoEscapeField when empty.
inline constexpr UINT8 kNoEscapeField = 0xFF;
UINTN ParseAnsiColorEscape(const CHAR16* text, UINT8* intensity, UINT8* foreground, UINT8* background);
// A new copy without colour escapes of either form; NULL for NULL or out of memory.
CHAR16* StripColorEscapes(const CHAR16* text);
