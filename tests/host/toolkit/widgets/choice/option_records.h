#pragma once
// Option list records for the choice tests, laid out as the page code lays them out.

#include <string>
#include <vector>

#include "toolkit/widgets/base/value_types.h"

// The texts sit in the entries' block, after the entries, so that freeing the record by its
// kind frees everything.
DATA_RECORD* MakeOptions(const std::vector<std::u16string>& texts);
// "Option 0", "Option 1", ...
std::vector<std::u16string> Numbered(int count);
