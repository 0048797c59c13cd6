#include "update/net/update_index.h"

#include <string.h>

#include <string_view>

namespace update_index {
namespace {

constexpr std::string_view kVersionTag = "<version>";
constexpr std::string_view kDateTag = "<release-date>";
constexpr std::string_view kPathTag = "<path>";
constexpr size_t kNotFound = static_cast<size_t>(-1);

class Text {
 public:
  explicit Text(std::span<const UINT8> bytes) : text_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}

  size_t Find(std::string_view pattern, size_t from) const {
    if (from > text_.size()) return kNotFound;
    const size_t at = text_.find(pattern, from);
    return at == std::string_view::npos ? kNotFound : at;
  }

  // The value behind a tag: leading tabs and spaces skipped, up to the line feed (or the end),
  // without the carriage return and blanks before it.
  std::string_view ValueAfter(size_t tagEnd) const {
    size_t start = tagEnd;
    while (start < text_.size() && (text_[start] == ' ' || text_[start] == '\t')) ++start;
    size_t end = text_.find('\n', start);
    if (end == std::string_view::npos) end = text_.size();
    while (end > start && (text_[end - 1] == '\r' || text_[end - 1] == ' ' || text_[end - 1] == '\t')) --end;
    return text_.substr(start, end - start);
  }

 private:
  std::string_view text_;
};

// Decimal digits at the start, at most `limit`; nothing without a digit or above the limit.
std::optional<UINT64> ReadDecimal(std::string_view text, UINT64 limit, size_t* used) {
  UINT64 value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + static_cast<UINT64>(text[i] - '0');
    if (value > limit) return std::nullopt;
    ++i;
  }
  if (i == 0) return std::nullopt;
  if (used != nullptr) *used = i;
  return value;
}

// day/month/year; a missing part leaves the later fields 0, as a date without them reads.
bool ParseDate(std::string_view value, ReleaseDate* date) {
  size_t used = 0;
  const auto day = ReadDecimal(value, 31, &used);
  if (!day) return false;
  date->day = static_cast<UINT8>(*day);
  if (used >= value.size() || value[used] != '/') return true;
  value.remove_prefix(used + 1);
  const auto month = ReadDecimal(value, 12, &used);
  if (!month) return false;
  date->month = static_cast<UINT8>(*month);
  if (used >= value.size() || value[used] != '/') return true;
  value.remove_prefix(used + 1);
  const auto year = ReadDecimal(value, 0xFFFF, &used);
  if (!year) return false;
  date->year = static_cast<UINT16>((*year + 48) % 256);
  return true;
}

// The path starts at its first backslash, or at its first slash when it has none, and is split
// at the last separator of that kind: the folder keeps its leading separator.
bool ParsePath(std::string_view value, Record* record) {
  size_t start = value.find('\\');
  char separator = '\\';
  if (start == std::string_view::npos) {
    start = value.find('/');
    separator = '/';
  }
  if (start == std::string_view::npos) return false;
  const std::string_view path = value.substr(start);
  const size_t split = path.rfind(separator);
  const std::string_view folder = path.substr(0, split);
  const std::string_view name = path.substr(split + 1);
  // The download path is the folder, "/" and the name, and must fit its 100 characters.
  if (name.empty() || name.size() > kMaxNameLength || folder.size() + 1 + name.size() > kMaxPathLength) return false;
  memcpy(record->folder, folder.data(), folder.size());
  record->folder[folder.size()] = '\0';
  memcpy(record->name, name.data(), name.size());
  record->name[name.size()] = '\0';
  return true;
}

}  // namespace

void Parse(std::span<const UINT8> bytes, Index* index) {
  memset(index, 0, sizeof(*index));
  const Text text(bytes);
  size_t from = 0;
  while (index->count < kMaxRecords) {
    Record record{};
    const size_t version = text.Find(kVersionTag, from);
    if (version == kNotFound) return;
    const auto value = ReadDecimal(text.ValueAfter(version + kVersionTag.size()), kMaxVersion, nullptr);
    if (!value) return;
    record.version = *value;
    const size_t date = text.Find(kDateTag, version);
    if (date == kNotFound || !ParseDate(text.ValueAfter(date + kDateTag.size()), &record.date)) return;
    const size_t path = text.Find(kPathTag, date);
    if (path == kNotFound || !ParsePath(text.ValueAfter(path + kPathTag.size()), &record)) return;
    index->records[index->count++] = record;
    from = path + kPathTag.size();
  }
}

const Record* Newest(const Index& index) {
  const Record* newest = nullptr;
  for (size_t i = 0; i < index.count; ++i) {
    if (newest == nullptr || index.records[i].version > newest->version) newest = &index.records[i];
  }
  return newest;
}

}  // namespace update_index
