"""Reads and writes the UEFI variables of a powered-off vars.fd.

The file is OVMF's non-volatile storage firmware volume (PI's FV header, its GUID
FFF12B8D-7696-4C8B-A985-2747075B4F50), whose data begins with a variable store header
(the authenticated store's GUID, the store size, "formatted" 0x5A, "healthy" 0xFE) and then
variable records one after another, each 4-byte aligned:

    StartId 0x55AA (u16), State (u8), reserved (u8), Attributes (u32), MonotonicCount (u64),
    TimeStamp (EFI_TIME, 16 bytes), PubKeyIndex (u32), NameSize (u32), DataSize (u32),
    VendorGuid (16 bytes), then the UTF-16 name with its NUL, then the data.

Flash bits only go from 1 to 0, so a record's state is cleared bit by bit: 0x3F is added and
valid, clearing 0x01 then 0x02 deletes it (0x3C). Free space reads 0xFF. Writing appends the new
record, then marks the old one deleted, as the firmware itself does.
"""

import struct
import uuid
from dataclasses import dataclass
from pathlib import Path

NV_STORAGE_FV = uuid.UUID("fff12b8d-7696-4c8b-a985-2747075b4f50")
AUTHENTICATED_STORE = uuid.UUID("aaf32c78-947b-439a-a180-2e144ec37792")
STORE_FORMATTED = 0x5A
STORE_HEALTHY = 0xFE

START_ID = 0x55AA
VAR_ADDED = 0x3F
VAR_IN_DELETED_TRANSITION = 0xFE  # masks: a state is and-ed with them
VAR_DELETED = 0xFD
VAR_HEADER_VALID_ONLY = 0x7F

NON_VOLATILE = 0x1
BOOTSERVICE_ACCESS = 0x2
RUNTIME_ACCESS = 0x4
NV_BS_RT = NON_VOLATILE | BOOTSERVICE_ACCESS | RUNTIME_ACCESS

GLOBAL_VARIABLE = uuid.UUID("8be4df61-93ca-11d2-aa0d-00e098032b8c")

_FV_HEADER = struct.Struct("<16s16sQ4sIHHHBB")   # up to the block map
_STORE_HEADER = struct.Struct("<16sIBBHI")
_RECORD = struct.Struct("<HBBIQ16sIII16s")
assert _FV_HEADER.size == 56 and _STORE_HEADER.size == 28 and _RECORD.size == 60


class VarStoreError(Exception):
    pass


@dataclass
class Variable:
    name: str
    guid: uuid.UUID
    attributes: int
    data: bytes
    offset: int = 0   # of its record in the file
    state: int = VAR_ADDED


def _align4(value):
    return (value + 3) & ~3


class VarStore:
    """The variables of one vars.fd held in memory; `save()` writes the file back."""

    def __init__(self, path):
        self.path = Path(path)
        self.image = bytearray(self.path.read_bytes())
        self._parse_headers()

    def _parse_headers(self):
        if len(self.image) < _FV_HEADER.size + _STORE_HEADER.size:
            raise VarStoreError(f"{self.path}: too small for a firmware volume")
        _, guid, length, signature, _, header_length, _, _, _, _ = _FV_HEADER.unpack_from(self.image)
        if signature != b"_FVH" or uuid.UUID(bytes_le=guid) != NV_STORAGE_FV:
            raise VarStoreError(f"{self.path}: not a non-volatile storage firmware volume")
        if length > len(self.image) or header_length >= length:
            raise VarStoreError(f"{self.path}: firmware volume length {length:#x} does not fit the file")
        store_guid, size, formatted, healthy, _, _ = _STORE_HEADER.unpack_from(self.image, header_length)
        if uuid.UUID(bytes_le=store_guid) != AUTHENTICATED_STORE:
            raise VarStoreError(f"{self.path}: the variable store is not the authenticated format")
        if formatted != STORE_FORMATTED or healthy != STORE_HEALTHY:
            raise VarStoreError(f"{self.path}: variable store not formatted and healthy ({formatted:#x}, {healthy:#x})")
        if header_length + size > length:
            raise VarStoreError(f"{self.path}: variable store size {size:#x} overruns the volume")
        self.first = header_length + _STORE_HEADER.size
        self.end = header_length + size

    def _walk(self):
        """(offset, header fields, end) of every complete record; stops at free space."""
        offset = self.first
        while offset + _RECORD.size <= self.end:
            fields = _RECORD.unpack_from(self.image, offset)
            name_size, data_size = fields[7], fields[8]
            if fields[0] != START_ID or offset + _RECORD.size + name_size + data_size > self.end:
                return  # free space, or a torn record at the end of a store being written
            following = _align4(offset + _RECORD.size + name_size + data_size)
            yield offset, fields, following
            offset = following

    def records(self):
        """Every record that has its name and data, whatever its state."""
        for offset, fields, _ in self._walk():
            _, state, _, attributes, _, _, _, name_size, data_size, guid = fields
            if state == VAR_HEADER_VALID_ONLY:
                continue
            name_at = offset + _RECORD.size
            data_at = name_at + name_size
            name = bytes(self.image[name_at:data_at]).decode("utf-16-le", errors="replace").rstrip("\0")
            yield Variable(name, uuid.UUID(bytes_le=bytes(guid)), attributes,
                           bytes(self.image[data_at:data_at + data_size]), offset, state)

    def free_offset(self):
        offset = self.first
        for _, _, following in self._walk():
            offset = following
        return offset

    def variables(self):
        """The live variables: records in state VAR_ADDED."""
        return [record for record in self.records() if record.state == VAR_ADDED]

    def get(self, name, guid=GLOBAL_VARIABLE):
        guid = uuid.UUID(str(guid))
        for variable in self.variables():
            if variable.name == name and variable.guid == guid:
                return variable
        return None

    def set(self, name, data, guid=GLOBAL_VARIABLE, attributes=NV_BS_RT):
        """Adds or replaces a variable: appends its record, then deletes the old one."""
        guid = uuid.UUID(str(guid))
        if not attributes & NON_VOLATILE:
            raise VarStoreError(f"{name}: only non-volatile variables live in vars.fd")
        old = self.get(name, guid)
        encoded_name = (name + "\0").encode("utf-16-le")
        record = _RECORD.pack(START_ID, VAR_ADDED, 0, attributes, 0, bytes(16), 0,
                              len(encoded_name), len(data), guid.bytes_le) + encoded_name + bytes(data)
        offset = self.free_offset()
        if offset + len(record) > self.end:
            raise VarStoreError(f"{self.path}: no room for {name} ({len(record)} bytes); the firmware reclaims space, we don't")
        self.image[offset:offset + len(record)] = record
        if old is not None:
            self._mark_deleted(old)
        return Variable(name, guid, attributes, bytes(data), offset)

    def delete(self, name, guid=GLOBAL_VARIABLE):
        old = self.get(name, guid)
        if old is None:
            raise VarStoreError(f"no variable {name} {guid}")
        self._mark_deleted(old)

    def _mark_deleted(self, variable):
        state_at = variable.offset + 2
        self.image[state_at] &= VAR_IN_DELETED_TRANSITION & VAR_DELETED

    def save(self, path=None):
        Path(path or self.path).write_bytes(self.image)


def read_variables(path):
    return VarStore(path).variables()


def set_variable(path, name, data, guid=GLOBAL_VARIABLE, attributes=NV_BS_RT):
    """Adds or replaces one variable in a powered-off vars.fd."""
    store = VarStore(path)
    store.set(name, data, guid, attributes)
    store.save()
