#pragma once
// The host's side of the hardware seam: a machine of registers that the test sets. Every
// port, MSR, MMIO and PCI access is recorded; reads answer from the registers (or from a
// device function the test installs), and the time stamp follows the fake clock.

#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "platform/hardware/hardware.h"
#include "tests/fake/clock.h"

class FakeHardware {
 public:
  enum class Space { Io, Msr, Mmio, PciConfig, Cpuid };
  struct Access {
    Space space;
    bool write;
    UINT64 address;  // port, MSR index, physical address, or bus/device/function/offset packed
    UINT8 width;     // bytes
    UINT64 value;
  };
  // A device behind a port: called on each read, it answers the value.
  using PortRead = std::function<UINT32(UINT16 port, UINT8 width)>;
  using PortWrite = std::function<void(UINT16 port, UINT8 width, UINT32 value)>;

  explicit FakeHardware(const FakeClock& clock);
  ~FakeHardware();
  FakeHardware(const FakeHardware&) = delete;
  FakeHardware& operator=(const FakeHardware&) = delete;

  // Registers. Unset ports, MMIO and PCI read all ones (nothing answers); an unset MSR fails
  // the test, as reading it would fault on a real processor.
  void SetPort(UINT16 port, UINT32 value) { ports_[port] = value; }
  void OnPort(UINT16 port, PortRead read, PortWrite write = {});
  void SetMsr(UINT32 index, UINT64 value) { msrs_[index] = value; }
  void SetMmio(UINT64 address, UINT32 value, UINT8 width = 4);
  void SetPci(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset, UINT32 value);
  void SetCpuid(UINT32 leaf, UINT32 subleaf, CpuidResult result) { cpuid_[{leaf, subleaf}] = result; }

  UINT32 Port(UINT16 port) const;
  UINT64 Msr(UINT32 index) const;
  UINT32 Mmio(UINT64 address, UINT8 width) const;
  UINT32 Pci(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset) const;

  const std::vector<Access>& Accesses() const { return accesses_; }
  std::vector<Access> Writes(Space space) const;
  void ClearAccesses() { accesses_.clear(); }

  // The seam's calls land here.
  UINT32 ReadPort(UINT16 port, UINT8 width);
  void WritePort(UINT16 port, UINT8 width, UINT32 value);
  UINT64 ReadMsr(UINT32 index);
  void WriteMsr(UINT32 index, UINT64 value);
  CpuidResult ReadCpuid(UINT32 leaf, UINT32 subleaf);
  UINT32 ReadMmio(UINT64 address, UINT8 width);
  void WriteMmio(UINT64 address, UINT8 width, UINT32 value);
  UINT32 ReadPci(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset);
  void WritePci(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset, UINT32 value);
  UINT64 TimeStamp();

  static FakeHardware& Active();

 private:
  static UINT64 PciKey(UINT8 bus, UINT8 device, UINT8 function, UINT16 offset);

  const FakeClock& clock_;
  std::map<UINT16, UINT32> ports_;
  std::map<UINT16, std::pair<PortRead, PortWrite>> devices_;
  std::map<UINT32, UINT64> msrs_;
  std::map<UINT64, UINT8> mmio_;
  std::map<UINT64, UINT32> pci_;
  std::map<std::pair<UINT32, UINT32>, CpuidResult> cpuid_;
  std::vector<Access> accesses_;
  UINT64 stampsWithoutProgress_ = 0;
  UINT64 lastStampTicks_ = 0;
  FakeHardware* previous_;
};
