#pragma once
// The variable store: names under vendor GUIDs with attributes, kept in creation order.
// Writes can be made to fail; the test reads and writes the store directly.

#include <optional>
#include <string>
#include <vector>

#include "platform/uefi/system_table.h"

inline constexpr UINT32 kVariableAppendWrite = 0x40;

class FakeVariables {
 public:
  struct Variable {
    std::u16string name;
    EFI_GUID guid;
    UINT32 attributes;
    std::vector<UINT8> data;
  };

  FakeVariables();
  ~FakeVariables();
  FakeVariables(const FakeVariables&) = delete;
  FakeVariables& operator=(const FakeVariables&) = delete;

  void Install(EFI_RUNTIME_SERVICES& services);

  EFI_STATUS Get(const CHAR16* name, const EFI_GUID* guid, UINT32* attributes, UINTN* size, void* data);
  EFI_STATUS GetNextName(UINTN* nameSize, CHAR16* name, EFI_GUID* guid);
  EFI_STATUS Set(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINTN size, const void* data);

  // Test access, bypassing every check and the injected failures.
  void Write(std::u16string_view name, const EFI_GUID& guid, UINT32 attributes, std::vector<UINT8> data);
  std::optional<Variable> Read(std::u16string_view name, const EFI_GUID& guid) const;
  bool Erase(std::u16string_view name, const EFI_GUID& guid);
  void Clear() { store_.clear(); }
  const std::vector<Variable>& List() const { return store_; }
  // Every SetVariable from now fails with `status` (EFI_SUCCESS stops it); or only the Nth.
  void FailWrites(EFI_STATUS status) { failAll_ = status; }
  void FailNthWrite(UINTN n, EFI_STATUS status) {
    failCountdown_ = n;
    failNth_ = status;
  }
  UINTN WritesAttempted() const { return writes_; }
  // The name of every SetVariable that reached the store's checks, failed ones included.
  const std::vector<std::u16string>& WriteLog() const { return writeLog_; }
  void ClearWriteLog() { writeLog_.clear(); }

  static FakeVariables& Active();

 private:
  std::vector<Variable>::iterator FindVariable(std::u16string_view name, const EFI_GUID& guid);
  std::optional<EFI_STATUS> InjectedFailure();

  std::vector<Variable> store_;
  EFI_STATUS failAll_ = EFI_SUCCESS;
  EFI_STATUS failNth_ = EFI_SUCCESS;
  UINTN failCountdown_ = 0;
  UINTN writes_ = 0;
  std::vector<std::u16string> writeLog_;
  FakeVariables* previous_;
};
